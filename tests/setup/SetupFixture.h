// A scratch world for the setup: HOME, the XDG folders and the settings
// folder inside one temporary folder, and a payload folder with a manifest
// whose program is a stub that records its arguments.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "setup/core/Manifest.h"
#include "setup/core/SetupStrings.h"
#include "support/TempDir.h"

namespace qvtest {

class SetupWorld {
 public:
  SetupWorld();
  ~SetupWorld();

  const std::string& root() const { return dir_.path(); }
  std::string home() const { return root() + "/home"; }
  std::string dataHome() const { return root() + "/data"; }
  std::string configHome() const { return root() + "/xdgconfig"; }
  std::string desktop() const { return home() + "/Desktop"; }
  // The payload folder, with its trailing "/".
  std::string source() const { return root() + "/payload/"; }
  std::string argvFile() const { return root() + "/stub-argv"; }
  const std::vector<qv::setup::PayloadFile>& manifest() const { return manifest_; }

  // Points XDG_DESKTOP_DIR at ~/Desktop in user-dirs.dirs.
  void SetDesktopDir();
  // Rewrites the manifest after the payload was changed by a test.
  void WriteManifest();
  // Every path under the scratch folder with its size and mode, for
  // before/after comparisons.
  std::set<std::string> Listing() const;

 private:
  TempDir dir_;
  std::vector<std::pair<std::string, std::string>> saved_;
  std::vector<qv::setup::PayloadFile> manifest_;
};

// Answers prompts from a queue (the preselected answer once it is empty)
// and keeps every prompt it saw.
class ScriptedPrompts : public qv::setup::SetupPrompts {
 public:
  ScriptedPrompts();
  ~ScriptedPrompts() override;
  qv::setup::Answer Ask(const qv::setup::Prompt& prompt) override;
  std::vector<qv::setup::Answer> answers;
  std::vector<qv::setup::Prompt> seen;
  std::vector<int> ids() const;
};

// The arguments of an Exec line read back by the Desktop Entry rules.
std::vector<std::string> ParseExec(const std::string& value);
// The value of key in a desktop entry's text, value escapes undone.
std::string EntryValue(const std::string& text, const std::string& key);

}  // namespace qvtest
