// The fixed-column texts of the host's mail area, taken apart without the
// line: one line of the mail list, the header line of a mail read (with the
// forwarded-mail rule), the "From:" line of an Internet mail and the MIME
// boundary over the stored lines. Everything is Shift-JIS bytes; a field that
// the columns cut inside a double-byte character loses the half character,
// and nothing is read past the end of a line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Win32Types.h"

namespace mailtext {

// The bytes of [start, start + width) of line, clamped to the line; a trail
// byte at its start and a lead byte at its end (by their position in the
// whole line) are dropped.
std::string Field(std::string_view line, size_t start, size_t width);
// Trailing (and with both, leading) ASCII and full-width blanks removed.
std::string TrimBlanks(std::string_view text, bool both);

inline constexpr size_t kListLineLength = 79;

// One line of the mail list.
struct ListLine {
  std::string key;     // 8 characters of '0'-'9' and 'A'-'Z'
  std::string sender;  // empty for Internet mail
  bool internet = false;
  std::string date;        // "MM/DD" as listed
  DWORD contentFlags = 0;  // CONTENT_BINARY, CONTENT_NAPLPS or 0
  std::string subject;
};
// False when the line is shorter than 79 bytes or its key is malformed.
bool ParseListLine(std::string_view line, ListLine* out);
bool IsMailKey(std::string_view key);

// The header line of a mail read.
struct Header {
  std::string name;  // empty for Internet mail
  bool internet = false;
  std::string id;
  std::string dateTime;  // "YY/MM/DD HH:MM" as given
};
// A line of 18 bytes or more that begins with "回送": the next line is the header.
bool IsForwardedLine(std::string_view line);
Header SplitHeader(std::string_view line);

// The "From:" line of an Internet mail: name and address.
struct FromLine {
  std::string name;
  std::string address;
};
bool IsFromLine(std::string_view line);
FromLine SplitFromLine(std::string_view line);

// The MIME boundary of the stored lines (index 0 is the header line): the
// last line from index 4 on that ends in "--", without those two bytes,
// when that text also stands as a line from index 3 on and a "Content-Type:"
// line (any ASCII case) lies between the two. Empty otherwise.
std::string FindMimeBoundary(const std::vector<std::string>& lines);

// The uuencode watch over the lines of one mail: a begin line (lines of 10
// bytes or more starting with 'b'), then a line that is exactly "end".
class UuWatch {
 public:
  void Feed(std::string_view line);
  bool Complete() const { return complete_; }

 private:
  bool begun_ = false;
  bool complete_ = false;
};

}  // namespace mailtext
