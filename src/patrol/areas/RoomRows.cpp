#include "patrol/areas/RoomRows.h"

#include <algorithm>
#include <climits>

#include "patrol/areas/MailLines.h"
#include "store/Dates.h"
#include "store/DbcsText.h"

namespace {

// The bytes of text in [from, to), clipped to the text; empty outside it.
std::string_view Slice(std::string_view text, int from, int to) {
  if (from < 0) from = 0;
  if (to < 0 || static_cast<size_t>(from) >= text.size() || to <= from) return {};
  const size_t end = std::min(text.size(), static_cast<size_t>(to));
  return text.substr(static_cast<size_t>(from), end - static_cast<size_t>(from));
}

std::string_view From(std::string_view text, int from) {
  if (from < 0 || static_cast<size_t>(from) >= text.size()) return {};
  return text.substr(static_cast<size_t>(from));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

FILETIME ListDate(std::string_view text) {
  const std::string t = TrimSpaces(text);
  return t.empty() ? FILETIME{} : ParseDateText(t, DATE_TEXT_NO_YEAR);
}

// Both kinds of list rows share their columns after the number.
void ReadCounts(std::string_view row, int count, int countEnd, int fresh, int freshEnd, CRoomRows::Row* out) {
  out->count = CRoomRows::Decimal(row, count, countEnd);
  out->fresh = CRoomRows::Decimal(row, fresh, freshEnd);
  out->time = ListDate(Slice(row, 19, 24));
  out->name = TrimRightSpaces(From(row, 27));
}

}  // namespace

int CRoomRows::Decimal(std::string_view text, int from, int to) {
  std::string_view s = Slice(text, from, to);
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  long long n = 0;
  bool any = false;
  while (i < s.size() && IsDigit(s[i])) {
    if (n < INT_MAX / 10) n = n * 10 + (s[i] - '0');
    any = true;
    ++i;
  }
  if (!any) return 0;
  return static_cast<int>(std::min<long long>(n, INT_MAX));
}

int CRoomRows::RoomTens(char tens) { return IsDigit(tens) ? (tens - '0') * 10 : 0; }

bool CRoomRows::ParseRoomRow(std::string_view columns, char tens, Row* out) {
  if (columns.empty() || !IsDigit(columns[0])) return false;
  *out = Row{};
  out->number = RoomTens(tens) + (columns[0] - '0');
  ReadCounts(columns, 2, 9, 11, 15, out);
  return true;
}

bool CRoomRows::ParseLibraryRow(std::string_view columns, Row* out) {
  if (columns.size() < 3 || !IsDigit(columns[2])) return false;
  *out = Row{};
  out->number = Decimal(columns, 1, 3);
  ReadCounts(columns, 4, 9, 12, 16, out);
  return true;
}

CRoomRows::TitleColumns CRoomRows::ParseTitleHeader(std::string_view between) {
  TitleColumns c;
  // "番号" stands at 0-3 of the header line: the text after it starts at 4.
  constexpr int kHead = 4;
  c.title = static_cast<int>(between.size()) + kHead;
  auto at = [&](std::string_view name) {
    const size_t p = between.find(name);
    return p == std::string_view::npos ? -1 : static_cast<int>(p) + kHead;
  };
  c.id = at("ID");
  c.to = at("TO");
  c.co = at("CO");
  return c;
}

bool CRoomRows::ParseTitleLine(std::string_view line, const TitleColumns& c, TitleLine* out) {
  *out = TitleLine{};
  const int numberEnd = c.id >= 0 ? c.id : (c.to >= 0 ? c.to : 6);
  std::string_view digits = Slice(line, 0, numberEnd);
  if (digits.find_first_of("0123456789") == std::string_view::npos) return false;
  out->number = Decimal(line, 0, numberEnd);
  if (out->number <= 0) return false;
  if (c.id >= 0) out->id = TrimRightSpaces(Slice(line, c.id, c.id + 8));
  // A column whose end lies before its start reads nothing.
  if (c.to >= 0) out->link = Decimal(line, c.to, c.co >= 0 ? c.co : c.title);
  if (c.co >= 0) out->comments = Decimal(line, c.co, c.title);
  if (line.size() > 32) out->title = TrimSpaces(From(line, c.title));
  std::string_view date;
  if (line.size() > 18 && line[18] == '/') {
    date = Slice(line, 16, 27);
  } else if (line.size() > 16 && line[16] == '/') {
    date = Slice(line, 14, 25);
  }
  if (!date.empty()) {
    out->hasDate = true;
    out->time = ListDate(date);
  }
  return true;
}

bool CRoomRows::ParseMessageHead(std::string_view line, MessageHead* out) {
  if (line.size() < 16) return false;
  int id = -1, handle = -1, title = -1;
  if (line[3] == '/') id = 10, handle = 20, title = 38;
  if (line[5] == '/') id = 12, handle = 22, title = 39;
  if (id < 0) return false;
  *out = MessageHead{};
  out->number = Decimal(line, 0, id);
  // Fixed columns that a pair may straddle: the fields keep whole characters.
  out->id = TrimRightSpaces(mailtext::Field(line, static_cast<size_t>(id), 8));
  out->handle = TrimRightSpaces(mailtext::Field(line, static_cast<size_t>(handle), 16));
  out->title = TrimSpaces(mailtext::Field(line, static_cast<size_t>(title), line.size()));
  return true;
}

void CRoomRows::ParseMessageInfo(std::string_view line, MessageInfo* out) {
  *out = MessageInfo{};
  if (line.size() >= 5 && line[0] == '(' && IsDigit(line[1]) && IsDigit(line[2]) && line[3] == ')')
    out->room = (line[1] - '0') * 10 + (line[2] - '0');
  const std::string date = TrimSpaces(Slice(line, 7, 21));
  if (!date.empty()) out->time = ParseDateText(date, 0);
  if (line.size() > 24) out->link = Decimal(line, 23, 54);
  if (line.size() >= 55) out->comments = Decimal(line, 54, static_cast<int>(line.size()));
}
