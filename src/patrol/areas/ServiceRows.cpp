/*
 * Turns fixed-column host rows into numbers, titles and dates. The columns cut by Slice are
 * clipped to the text, so a short row yields empty fields instead of an exception. Each row parser
 * resets its output before the first check, so a false result leaves default values behind.
 */
#include "patrol/areas/ServiceRows.h"

#include <algorithm>

#include "patrol/areas/RoomRows.h"
#include "store/Dates.h"

namespace {

// The end is exclusive: Slice("abcdef", 4, 9) gives "ef". A start at or past the end gives an
// empty view, where substr could throw.
std::string_view Slice(std::string_view text, size_t from, size_t to) {
  if (from >= text.size()) return {};
  return text.substr(from, std::min(text.size(), to) - from);
}

std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

std::string_view TrimBlanks(std::string_view text) {
  text = TrimEnd(text);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool CServiceRows::ParseCategoryRow(std::string_view row, Category* out) {
  *out = Category{};
  if (row.empty() || row[0] < '1' || row[0] > '9') return false;
  out->number = row[0] - '0';
  std::string_view name = TrimEnd(Slice(row, 3, row.size()));
  // The search runs from the end so that earlier brackets stay in the name: "Tools (old) (12)"
  // gives "Tools (old)" with count 12, while "Tools (old)" has no digits there and stays whole.
  const size_t open = name.rfind(" (");
  if (open != std::string_view::npos) {
    std::string_view count = name.substr(open + 2);
    if (!count.empty() && count.back() == ')') count.remove_suffix(1);
    bool digits = !count.empty();
    for (char c : count) digits = digits && IsDigit(c);
    if (digits) {
      out->count = CRoomRows::Decimal(count, 0, static_cast<int>(count.size()));
      name = name.substr(0, open);
    }
  }
  out->name = std::string(name);
  return true;
}

bool CServiceRows::ParseArticleLine(std::string_view line, Article* out) {
  *out = Article{};
  if (line.size() <= 2) return false;
  out->number = CRoomRows::Decimal(line, 0, 3);
  const std::string_view date = TrimBlanks(Slice(line, 6, 17));
  if (!date.empty()) out->time = ParseDateText(date, DATE_TEXT_NO_YEAR);
  out->title = std::string(TrimEnd(Slice(line, 18, line.size())));
  return true;
}

bool CServiceRows::ParseNoticeRow(std::string_view row, Notice* out) {
  *out = Notice{};
  if (row.size() < 3) return false;
  out->number = CRoomRows::Decimal(row, 1, 3);
  out->title = std::string(TrimEnd(Slice(row, 5, row.size())));
  return true;
}

FILETIME CServiceRows::NoticeTextDate(std::string_view text) {
  const std::string_view date = TrimBlanks(Slice(text, 6, 14));
  return date.empty() ? FILETIME{} : ParseDateText(date, 0x2);
}
