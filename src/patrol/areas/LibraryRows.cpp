/*
 * Turns the host's file rows and labelled data headers into values, and store values into the
 * words its commands take. ParseFileLine cuts a row at fixed byte columns, while ParseDataHeader
 * walks a text line by line and lets ReadLabel recognise each label. Numbers in the wrong form are
 * refused and too large ones clamped, so a damaged line cannot overflow a field. The functions
 * share no state and can be called in any order.
 */
#include "patrol/areas/LibraryRows.h"

#include <climits>

#include "patrol/areas/RoomRows.h"
#include "platform/Locale.h"
#include "store/Dates.h"
#include "store/DbcsText.h"
#include "store/Item.h"

namespace {

// The end is clamped to the text, and a start beyond it gives an empty view: columns 6 to 14 of a
// 10-byte text yield its last 4 bytes.
std::string_view Slice(std::string_view text, size_t from, size_t to) {
  if (from >= text.size() || to <= from) return {};
  return text.substr(from, std::min(text.size(), to) - from);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal value with blanks around it, nothing else; false otherwise.
bool StrictDecimal(std::string_view text, long long limit, long long* out) {
  const std::string t = TrimSpaces(text);
  if (t.empty()) return false;
  long long n = 0;
  for (char c : t) {
    if (!IsDigit(c)) return false;
    // With a limit of 2147483647 and n at 214748364, a digit of 7 still fits exactly, while 8
    // gives the limit. Once there, n stays at the limit for all further digits.
    const int digit = c - '0';
    // Clamped before the step could pass the limit (or overflow).
    n = n > (limit - digit) / 10 ? limit : n * 10 + digit;
  }
  *out = n;
  return true;
}

// Each label is exactly 10 bytes in CP932, the short ones padded with full-width blanks. ReadLabel
// compares the first 10 bytes of a line, so a label of another length would never match.
constexpr std::string_view kTitle = "\x83\x66\x81\x5b\x83\x5e\x96\xbc\x81\x46";       // データ名：
constexpr std::string_view kId = "\x81\x40\x81\x40\x81\x40ID\x81\x46";                // 　　　ID：
constexpr std::string_view kDate = "\x93\x6f\x98\x5e\x93\xfa\x95\x74\x81\x46";        // 登録日付：
constexpr std::string_view kKind = "\x81\x40\x81\x40\x91\xae\x90\xab\x81\x46";        // 　　属性：
constexpr std::string_view kSize = "\x81\x40\x83\x6f\x83\x43\x83\x67\x81\x46";        // 　バイト：
constexpr std::string_view kReferences = "\x81\x40\x8e\x51\x8f\xc6\x90\x94\x81\x46";  // 　参照数：
constexpr std::string_view kText = "\x83\x65\x83\x4c\x83\x58\x83\x67";                // テキスト
constexpr std::string_view kBinary = "\x83\x6f\x83\x43\x83\x69\x83\x8a";              // バイナリ

// The line must have at least 10 bytes, which ParseDataHeader's length test ensures. It runs on to
// the end of the whole text, so the value is cut at the first CR or LF.
void ReadLabel(std::string_view line, CLibraryRows::DataHeader* h) {
  const std::string_view label = line.substr(0, 10);
  std::string_view value = line.substr(10);
  const size_t cr = value.find_first_of("\r\n");
  if (cr != std::string_view::npos) value = value.substr(0, cr);
  const std::string v = TrimSpaces(value);
  long long n = 0;
  if (label == kTitle) {
    if (!v.empty()) h->title = CopyTextDbcsSafe(v, 64);
  } else if (label == kId) {
    if (!v.empty()) h->id = CopyTextDbcsSafe(v, 13);
  } else if (label == kDate) {
    if (!v.empty()) {
      const FILETIME t = ParseDateText(v, qv::VAR_DATEVALUEONLY);
      if (IsFileTimeSet(t)) h->time = t;
    }
  } else if (label == kKind) {
    // A word other than the three known ones counts as NAPLPS, unlike KindOfLetter, where an
    // unknown letter counts as binary.
    if (!v.empty())
      h->kind = v == kText     ? KIND_LIB_TEXT
                : v == kBinary ? KIND_LIB_BINARY
                : v == "JPEG"  ? KIND_LIB_JPEG
                               : KIND_LIB_NAPLPS;
  } else if (label == kSize) {
    if (StrictDecimal(v, LLONG_MAX / 10, &n)) h->size = n;
  } else if (label == kReferences) {
    if (StrictDecimal(v, INT_MAX, &n)) h->references = static_cast<int>(n);
  }
}

}  // namespace

int CLibraryRows::KindOfLetter(char letter) {
  switch (letter) {
    case 'T': return KIND_LIB_TEXT;
    case 'J': return KIND_LIB_JPEG;
    case 'N': return KIND_LIB_NAPLPS;
    default: return KIND_LIB_BINARY;
  }
}

bool CLibraryRows::ParseFileLine(std::string_view line, FileLine* out) {
  // This length makes the fixed accesses below valid: the type letter at column 37 exists, and the
  // name from column 39 may be empty but not out of range.
  if (line.size() < 39) return false;
  long long number = 0;
  if (!StrictDecimal(line.substr(0, 4), INT_MAX, &number) || number < 1) return false;
  *out = FileLine{};
  out->number = static_cast<int>(number);
  out->star = line[4] == '*';
  out->id = std::string(TrimSpacesView(Slice(line, 6, 14)));
  const std::string_view date = TrimSpacesView(Slice(line, 15, 23));
  // A blank date "  /  /  " shrinks to the 4 bytes "/  /" when trimmed, fails the length test and
  // leaves the time at zero.
  if (date.size() == 8 && date.find_first_of("0123456789") != std::string_view::npos)
    out->time = ParseDateText(date, qv::VAR_DATEVALUEONLY);
  out->size = CRoomRows::Decimal(line, 24, 31);
  out->references = CRoomRows::Decimal(line, 32, 36);
  out->kind = KindOfLetter(line[37]);
  // Blanks can stand on both sides of the line end, so the name is trimmed before and after CR and
  // LF are removed.
  std::string_view name = TrimRightSpacesView(line.substr(39));
  while (!name.empty() && (name.back() == '\r' || name.back() == '\n')) name.remove_suffix(1);
  out->name = std::string(TrimRightSpacesView(name));
  return true;
}

void CLibraryRows::ParseDataHeader(std::string_view text, DataHeader* header) {
  // A label is looked at only when more than 11 bytes follow the newline
  // before it; the first line counts as following one.
  size_t start = 0;
  while (start < text.size()) {
    const std::string_view rest = text.substr(start);
    if (rest.size() > 11) ReadLabel(rest, header);
    const size_t nl = rest.find('\n');
    if (nl == std::string_view::npos) break;
    start += nl + 1;
  }
}

// The three days make listings overlap: after one on the 10th the next asks from the 7th.
// SearchLibrary recognises the files listed twice by their numbers.
std::string CLibraryRows::SinceDate(const FILETIME& lastListing) {
  if (!IsFileTimeSet(lastListing)) return {};
  return FormatFileTime(SubtractDays(lastListing, 3), 12);
}

// The order decides when several flags are set: binary wins over NAPLPS, and NAPLPS over JPEG.
// Without any of them the type is text.
const char* CLibraryRows::UploadType(DWORD flags) {
  if (flags & CONTENT_BINARY) return "BIN";
  if (flags & CONTENT_NAPLPS) return "NAP";
  if (flags & CONTENT_JPEG) return "JPG";
  return "TXT";
}
