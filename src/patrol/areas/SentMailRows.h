// The texts of sending mail, taken apart without the line: the keyword of a
// question the host asks while a mail is sent, the absence-notice test, the
// destination list, the sent-mail log's line pairs and the cancel list's
// lines. Everything is Shift-JIS bytes and nothing is read past a text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sentmail {

// The keyword of a captured question (what came before "\n："): one leading
// "\n" is dropped when the text is longer than one byte; then the first 4
// bytes of its last line when that line is longer than 5 bytes (those of the
// line before when they are " (1:"), else the first 4 bytes of the text.
std::string_view PromptKeyword(std::string_view text);
// The question text with its one leading "\n" dropped, as the rules above see it.
std::string_view PromptText(std::string_view text);
// Longer than 18 bytes with "不在通知：" at bytes 8 to 17.
bool IsAbsenceNotice(std::string_view text);
// The notice as stored: the text through its last "\n" (all of it without one).
std::string_view AbsenceNoticeBody(std::string_view text);

// The expanded destinations split at ","; empty pieces are passed over.
std::vector<std::string> SplitDestinations(std::string_view list);
// An Internet address that the host must be told is one: it holds '@' and
// does not begin with "INET:".
bool NeedsInetPrefix(std::string_view destination);

// The text cut at each CR, the next line starting 2 bytes after it.
std::vector<std::string_view> CutAtCr(std::string_view text);

// One mail of the sent-mail log ("SDL").
struct LogPair {
  std::string sendDate;  // "MM/DD"
  std::string readAt;    // "MM/DD HH:MM"; empty while unread or when deleted
  bool deleted = false;
  std::string recipient;
  std::string name;
  std::string subject;
};
// The log's pairs in the host's order; false when a first line lacks '/' at
// byte 2 (the pairs before it are kept in *out).
bool ParseSentLog(std::string_view text, std::vector<LogPair>* out);

// One line of the cancel list ("CAN").
struct CancelLine {
  int number = 0;
  std::string sendDate;  // "MM/DD"
  std::string subject;
};
// False for lines of 14 bytes or less and for lines without a number.
bool ParseCancelLine(std::string_view line, CancelLine* out);

}  // namespace sentmail
