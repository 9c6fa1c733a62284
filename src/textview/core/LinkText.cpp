/*
 * Turns a recognized link into text and numbers: LinkAt finds the run under a column and copies
 * its bytes along with the run's attribute. That attribute is the kind LinkStatusText chooses its
 * wording by, and the copied bytes are what the parse functions read. A malformed link gives no
 * value rather than a partial one, and nothing is kept between calls.
 */
#include "textview/core/LinkText.h"

#include <cstring>

#include "platform/StringTable.h"
#include "textview/core/LinkStrings.h"
#include "textview/core/TextAttributes.h"

namespace {

// Decimal digits only, at least one, from 1 to 2^31 - 1.
std::optional<int> ParsePositive(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  long long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Tested after each digit, so value never grows far past the limit and cannot overflow however
    // many digits follow: "2147483648" fails at its last digit.
    if (value > 0x7FFFFFFF) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<int>(value);
}

// The prefix must be given in capitals, since only the letters of the text are raised before the
// comparison.
bool StartsNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<LinkHit> LinkAt(std::string_view line, const LineRuns& runs, int column) {
  // The runs end at the first NUL, so the line needs the same cut for its last run to end where
  // the text does.
  if (const void* nul = std::memchr(line.data(), '\0', line.size()))
    line = line.substr(0, static_cast<const char*>(nul) - line.data());
  if (column < 0) return std::nullopt;
  for (int k = 0; k < runs.count; ++k) {
    const int start = runs.runs[k].offset;
    // A run stores no length: it reaches to the next run's offset, the last one to the end of the
    // line. With offsets 0, 5 and 12, column 7 gives bytes 5 to 11.
    const int end = k + 1 < runs.count ? runs.runs[k + 1].offset : static_cast<int>(line.size());
    if (start <= column && column < end) {
      if (!IsLinkAttribute(runs.runs[k].attribute) || static_cast<size_t>(end) > line.size()) return std::nullopt;
      return LinkHit{std::string(line.substr(start, end - start)), runs.runs[k].attribute};
    }
  }
  return std::nullopt;
}

std::optional<LibraryReference> ParseLibraryReference(std::string_view text) {
  if (StartsNoCase(text, "DL#")) text.remove_prefix(3);
  else if (StartsNoCase(text, "LIB#")) text.remove_prefix(4);
  else return std::nullopt;
  // The first dash splits the numbers, and a second one fails as a non-digit in the file part:
  // "LIB#3-12" gives 3 and 12, "LIB#3-1-2" gives none.
  const size_t dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::optional<int> library = ParsePositive(text.substr(0, dash));
  const std::optional<int> file = ParsePositive(text.substr(dash + 1));
  if (!library || !file) return std::nullopt;
  return LibraryReference{*library, *file};
}

std::optional<int> ParseMessageNumber(std::string_view text) {
  if (text.empty() || text[0] != '#') return std::nullopt;
  return ParsePositive(text.substr(1));
}

std::string LinkStatusText(std::string_view text, int kind) {
  UINT suffix = 0;
  switch (kind) {
    case ATTR_URL: suffix = IDS_LINK_SHOW_URL; break;
    case ATTR_MESSAGE_NUMBER: suffix = IDS_LINK_JUMP_NUMBER; break;
    case ATTR_MAIL_ADDRESS: suffix = IDS_LINK_RESERVE_MAIL; break;
    case ATTR_LIBRARY_FILE: suffix = IDS_LINK_RESERVE_FILE; break;
    default: return {};
  }
  return std::string(text) + qv::LoadString(suffix);
}

std::string LinkCopyLabel(std::string_view text) { return std::string(text) + qv::LoadString(IDS_LINK_COPY); }
