// The setup program's own string table (UTF-8) and its message boxes: the
// core asks through SetupPrompts, which the wizard implements with Qt boxes
// and tests with a script.
#pragma once

#include <string>

namespace qv::setup {

inline constexpr const char* kSetupCaption = "Quorvel ｾｯﾄｱｯﾌﾟ";

enum SetupStringId {
  IDS_FOLDER_UNUSABLE = 502,
  IDS_CANNOT_COPY_CONTINUE = 503,
  IDS_MENU_ENTRY_FAILED = 508,
  IDS_CANCEL_SETUP = 509,
  IDS_COPY_UNKNOWN = 513,
  IDS_COPY_IN_USE = 514,
  IDS_COPY_WRITE_PROTECTED = 515,
  IDS_COPY_ACCESS_DENIED = 516,
  IDS_COPY_NEWER_EXISTS = 517,
  IDS_COPY_OTHER_KIND = 518,
  IDS_QUORVEL_RUNNING = 519,
  IDS_SAME_AS_SOURCE = 522,
  // Texts of this program with no number of their own.
  IDS_REQUIRED_MISSING = 530,
  IDS_MANIFEST_UNREADABLE = 531,
  IDS_RECORD_UNWRITABLE = 532,
  IDS_SETTINGS_UNWRITABLE = 533,
};

// The text of a string; empty for an unknown id.
std::string SetupString(int id);
// The text with its "%s" replaced by the argument.
std::string FormatSetupString(int id, const std::string& argument);

enum class Answer { ok, yes, no, abort, retry, ignore };
enum class Buttons { ok, yesNo, abortRetryIgnore };
enum class BoxIcon { stop, warning, information };

struct Prompt {
  int id = 0;
  std::string text;
  Buttons buttons = Buttons::ok;
  BoxIcon icon = BoxIcon::warning;
  Answer preselected = Answer::ok;
};

class SetupPrompts {
 public:
  virtual ~SetupPrompts() = default;
  virtual Answer Ask(const Prompt& prompt) = 0;
};

// The installed prompts (never null). The default writes the text to stderr
// and answers the preselected button. Install(nullptr) restores it.
SetupPrompts& Prompts();
void InstallPrompts(SetupPrompts* prompts);

// Shorthands.
Answer Ask(int id, const std::string& text, Buttons buttons, BoxIcon icon, Answer preselected);
Answer AskFormatted(int id, const std::string& argument, Buttons buttons, BoxIcon icon, Answer preselected);

}  // namespace qv::setup
