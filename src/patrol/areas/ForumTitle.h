// The title line of a forum's opening: which line it is, the forum's name
// and its current short name, and the opening text before it. Pure text
// work on the captured opening; nothing here talks to the host.
#pragma once

#include <string>
#include <string_view>

struct CForumTitle {
  // How the opening ended.
  static constexpr int kEndedByForumPrompt = 0;  // "\r\nFORUM>": the last line is the title line
  static constexpr int kEndedByMenu = 2;         // "\r\n＞" after a menu: the fourth line from the end

  std::string name;       // between "＜" and "＞    "
  std::string shortName;  // after "＞    ", blanks trimmed
  std::string opening;    // the text before the title line

  // False when the text holds no well-formed title line: too few lines, a
  // line of 9 bytes or fewer, no leading "＜", no "＞    " on a character
  // boundary after it, or a short name that is not 1 to 8 bytes of 0-9 and A-Z.
  static bool Split(std::string_view text, int endIndex, CForumTitle* out);
  // 1 to 8 bytes, each 0-9 or A-Z (no message is shown).
  static bool IsShortNameForm(std::string_view name);
};
