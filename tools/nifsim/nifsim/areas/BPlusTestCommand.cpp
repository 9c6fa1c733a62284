/*
 * Copies the switch and the file's bytes out of the world in a short block, so the world handle is
 * gone before the name question waits for an answer; BPlusHost then does the transfer.
 */
#include "nifsim/areas/BPlusTestCommand.h"

#include "nifsim/BPlusHost.h"
#include "nifsim/Session.h"

namespace nifsim {

void BPlusTestCommand::Download(Session& s, const std::string& file) {
  std::string content;
  bool on = false, found = false;
  {
    auto w = s.world();
    on = w->bplus.testCommands;
    auto it = w->bplus.files.find(file);
    if (it != w->bplus.files.end()) {
      found = true;
      content = it->second;
    }
  }
  // Tested before the file, so with the switch off even a missing file looks like an unknown
  // command.
  if (!on) return s.refuse(Text::UnknownCommand);
  if (!found) return s.refuse(Text::NoSuchFile);
  std::string name = s.ask(Text::FileNameAsk);
  // An empty answer falls back to the name the file has in the world.
  BPlusHost::Download(s, name.empty() ? file : name, content);
}

void BPlusTestCommand::Upload(Session& s, const std::string&) {
  if (!s.world()->bplus.testCommands) return s.refuse(Text::UnknownCommand);
  std::string name = s.ask(Text::FileNameAsk);
  BPlusHost::Upload(s, name);
}

}  // namespace nifsim
