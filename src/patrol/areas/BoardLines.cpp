/*
 * Cuts the host's fixed-column lines into fields and builds the subject line a home-party post
 * sends. Column bounds are half-open byte offsets, so number column 0-2 is asked for as 0 to 3.
 * The two title parsers fill a local and move it to the caller at the end, so a refused line
 * leaves *out as it was. Nothing is kept between calls.
 */
#include "patrol/areas/BoardLines.h"

#include <algorithm>

#include "patrol/areas/MailLines.h"
#include "platform/Locale.h"
#include "store/Dates.h"
#include "store/DbcsText.h"

namespace {

// The size check comes first because substr throws when from lies past the end. The caller must
// keep to at or above from, or the unsigned length wraps.
std::string_view Column(std::string_view line, size_t from, size_t to) {
  if (from >= line.size()) return {};
  return line.substr(from, std::min(to, line.size()) - from);
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// A decimal number, blanks around it allowed; false for anything else.
bool Decimal(std::string_view text, int* out) {
  text = TrimBlanks(text);
  // Nine digits at most keep n within an int: 999999999 fits, while ten digits could overflow.
  if (text.empty() || text.size() > 9) return false;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  *out = n;
  return true;
}

// Leading blanks stay in the title; only the end is trimmed.
std::string TitleFrom(std::string_view line, size_t column) {
  std::string_view t = Column(line, column, line.size());
  while (!t.empty() && (t.back() == ' ' || t.back() == '\r' || t.back() == '\n')) t.remove_suffix(1);
  return std::string(t);
}

}  // namespace

bool CBoardLines::ParseNoticeTitle(std::string_view line, int titleColumn, Title* out) {
  // With column 18 a line of 18 bytes is refused and one of 19 goes on.
  if (line.size() <= static_cast<size_t>(titleColumn)) return false;
  Title t;
  if (!Decimal(Column(line, 0, 3), &t.number)) return false;
  t.time = ParseDateText(Column(line, 6, 14), qv::VAR_DATEVALUEONLY);
  t.title = TitleFrom(line, titleColumn);
  *out = std::move(t);
  return true;
}

bool CBoardLines::ParseBoardTitle(std::string_view line, Title* out) {
  if (line.size() <= static_cast<size_t>(kBoardTitleColumn)) return false;
  Title t;
  if (!Decimal(Column(line, 0, 3), &t.number)) return false;
  t.id = std::string(TrimBlanks(Column(line, 6, 14)));
  t.time = ParseDateText(Column(line, 16, 21), DATE_TEXT_NO_YEAR | qv::VAR_DATEVALUEONLY);
  t.title = TitleFrom(line, kBoardTitleColumn);
  *out = std::move(t);
  return true;
}

void CBoardLines::SplitHomePartyHeader(std::string_view line, bool splitHandle, std::string_view separators,
                                       HomePartyHeader* out) {
  HomePartyHeader h;
  // A bad number does not refuse the line here, unlike in the title lists; it becomes 0.
  if (!Decimal(Column(line, 0, 5), &h.number)) h.number = 0;
  h.time = ParseDateText(Column(line, 6, 20), 0);
  // Field takes a start and a width, so 23 and 8 cover columns 23-30.
  h.id = std::string(TrimBlanks(mailtext::Field(line, 23, 8)));
  // The subject keeps whole characters where column 37 falls inside a pair.
  h.subject = std::string(TrimBlanks(mailtext::Field(line, 37, line.size())));
  ParseSubject(h.subject, splitHandle ? separators : std::string_view(), &h.title, &h.handle, &h.answered);
  *out = std::move(h);
}

std::string CBoardLines::HomePartySubjectLine(std::string_view handle, std::string_view separator, bool putHandle,
                                              int parentNumber, std::string_view title) {
  // One line: a line end inside a stored text (a reply title taken from the
  // host) would end the answer early and send the rest as a command.
  auto oneLine = [](std::string_view text) {
    std::string out(text);
    // Going byte by byte is enough: the second byte of a CP932 pair is never CR or LF.
    for (char& c : out)
      if (c == '\r' || c == '\n') c = ' ';
    return out;
  };
  std::string s;
  if (putHandle && !handle.empty()) {
    s += oneLine(handle);
    s += oneLine(separator);
  }
  // Handle "A", separator "/", parent 12 and title "Hi" give "A/RE:12 Hi\r".
  if (parentNumber > 0) s += "RE:" + std::to_string(parentNumber) + " ";
  s += oneLine(title);
  s += '\r';
  return s;
}
