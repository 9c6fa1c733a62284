#include "nifsim/areas/RoomArea.h"

#include "nifsim/Session.h"

namespace nifsim {

RoomArea::RoomArea(std::string shortName, char mode, bool readOnly) : mode_(mode), readOnly_(readOnly) {
  command("RX", [shortName](Session& s, const std::string& arg) {
    int n = 0;
    if (!Number(arg, &n)) return s.refuse(Text::UnknownCommand);
    Enter(s, shortName, n);
  });
}

void RoomArea::Enter(Session& s, const std::string& shortName, int number) {
  Room room;
  bool found = false;
  {
    auto w = s.world();
    if (const Forum* f = w->findForum(shortName))
      if (const Room* r = f->findRoom(number)) {
        room = *r;
        found = true;
      }
  }
  if (!found) {
    s.line(T(Text::NoSuchRoom));
    s.line(T(Text::PromptTop));
    return;
  }
  s.popTo("forum");
  s.push(std::make_unique<RoomArea>(shortName, room.mode, room.readOnly));
  std::vector<std::string> lines = room.opening;
  if (lines.empty()) lines.push_back(HostText::Fill(Text::RoomText, {std::to_string(number), room.name}));
  s.page(lines, PagerSpec{});
  s.prompt();
}

std::string RoomArea::prompt(Session&) const {
  std::string p = "\r\n";
  if (readOnly_) p += T(Text::ReadOnly) + "\r\n";
  return p + T(mode_ == 'P' ? Text::PromptCcsP : Text::PromptCcsN);
}

}  // namespace nifsim
