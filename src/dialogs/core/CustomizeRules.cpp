/*
 * Supplies the customize sheets with their input checks, reset values and the decision on what to
 * refresh after OK. The functions work on the values passed in and keep no state. The word checks
 * return the index of the first bad word, so the caller can point at it, and both share one helper
 * that differs only in the length limit.
 */
#include "dialogs/core/CustomizeRules.h"

#include "platform/FileTime.h"
#include "platform/ScreenMetrics.h"
#include "store/Dates.h"

namespace customize {

namespace {

constexpr int kFileDateStyle = 12;

std::optional<size_t> FirstBadWord(const std::vector<std::string>& words, size_t limit) {
  for (size_t i = 0; i < words.size(); ++i) {
    // The limit is exclusive: for face-wrap words 15 bytes pass and 16 do not. Length is counted
    // in bytes, so a double-byte character counts twice.
    if (words[i].size() >= limit) return i;
    for (unsigned char c : words[i]) {
      if (c < 0x20 || c == 0x7F) return i;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string LogExample(std::string_view prefix, const SYSTEMTIME& date) {
  if (prefix.empty()) return {};
  // Without a dot this is npos, and substr then takes the whole prefix. "log.txt" gives "log"
  // followed by the date, so the extension is dropped.
  const size_t dot = prefix.find('.');
  FILETIME time{};
  // A date that can't be converted leaves just the stem, without a date.
  if (!qv::SystemTimeToFileTime(date, &time)) return std::string(prefix.substr(0, dot));
  return std::string(prefix.substr(0, dot)) + FormatFileTime(time, kFileDateStyle);
}

bool LogPrefixSafe(std::string_view prefix) {
  if (prefix == "." || prefix == "..") return false;
  for (unsigned char c : prefix) {
    if (c < 0x20 || c == 0x7F || c == '/') return false;
  }
  return true;
}

LogModeFields ShowModeFieldsFor(int mode) { return {mode == 1, mode == 2}; }

int TimeoutToSeconds(int milliseconds) { return milliseconds / 1000; }

int TimeoutAfterOk(int storedMilliseconds, int filledSeconds, int pageSeconds) {
  // With 2500 ms stored the page shows 2; leaving it at 2 keeps 2500, while entering 3 stores
  // 3000.
  return pageSeconds == filledSeconds ? storedMilliseconds : pageSeconds * 1000;
}

bool FolderFits(std::string_view cp932Path) { return cp932Path.size() <= kMaxFolderBytes; }

std::optional<size_t> FaceWrapWordsValid(const std::vector<std::string>& words) {
  return FirstBadWord(words, kFaceWrapWordLimit);
}

std::optional<size_t> HighlightWordsValid(const std::vector<std::string>& words) {
  return FirstBadWord(words, kHighlightWordLimit);
}

std::vector<std::string> NonEmptyWords(const std::vector<std::string>& words) {
  std::vector<std::string> kept;
  for (const std::string& word : words) {
    if (!word.empty()) kept.push_back(word);
  }
  return kept;
}

std::array<bool, 12> MiscResetValues() {
  std::array<bool, 12> values{};
  // All boxes reset to on except 257 and 258. The result follows the order of kMiscControls, so
  // both arrays must keep the same length.
  for (size_t i = 0; i < kMiscControls.size(); ++i) values[i] = kMiscControls[i] != 257 && kMiscControls[i] != 258;
  return values;
}

EditorValues EditorResetValues() { return {70, 78, 8, ">", true}; }

LinkSwitches LinkResetValues() { return {true, true, true, false, true}; }

AdvancedValues AdvancedResetValues() { return {120, 800, true, false}; }

bool CommandLineBalanced(std::string_view command) {
  bool open = false;
  for (char c : command) {
    // Every quote toggles the state, one after a backslash included, since no escapes are
    // recognised.
    if (c == '"') open = !open;
  }
  return !open;
}

FontHeights DefaultFontHeights(int dpi) {
  // Points become pixels at 72 points to the inch: 12 points at 96 dpi give -16. In a Windows font
  // height the minus sign asks for character height rather than cell height.
  return {-qv::MulDiv(12, dpi, 72), -qv::MulDiv(10, dpi, 72), -qv::MulDiv(9, dpi, 72)};
}

BrowserDisplayOutcome BrowserDisplayDecision(const BrowserDisplayValues& frame, const BrowserDisplayValues& page,
                                             int classLayout) {
  BrowserDisplayOutcome outcome;
  // The layout is compared with the class-wide value, not with frame.layout. A reopen returns
  // early with both refresh flags off, even if tree options changed too.
  if (page.layout != classLayout) {
    outcome.reopen = true;
    return outcome;
  }
  outcome.rebuildPlaceTree = page.place != frame.place;
  outcome.refillSubjectTree = page.subject != frame.subject;
  return outcome;
}

}  // namespace customize
