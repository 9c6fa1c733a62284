// What the customize sheet, the login folder sheet and the browser display
// sheet decide without a window: the log page's example and fields, the
// time-out write-back, the folder and word limits, the pages' reset values,
// the default font heights and what OK of the display sheet must redo.
// Plain C++20 on CP932 bytes.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Win32Types.h"

namespace customize {

// The folders as the archive's fields hold them: at most 259 bytes.
inline constexpr size_t kMaxFolderBytes = 259;
// Every face-wrap word is shorter than 16 bytes, every highlight word shorter than 80.
inline constexpr size_t kFaceWrapWordLimit = 16;
inline constexpr size_t kHighlightWordLimit = 80;

// The log page's example: the prefix up to its first ".", then the date as
// yymmdd; empty without a prefix.
std::string LogExample(std::string_view prefix, const SYSTEMTIME& date);
// The daily log file is named from the prefix: no "/" and no control bytes,
// not "." or "..". An empty prefix is fine (mode 2 then names no file).
bool LogPrefixSafe(std::string_view prefix);

struct LogModeFields {
  bool fileName = false;  // edit 153, label 160
  bool prefix = false;    // edit 156, labels 162 and 163, example 158
};
LogModeFields ShowModeFieldsFor(int mode);

// The advanced page shows the stored milliseconds as whole seconds; OK writes
// seconds x 1000 back only when the seconds were changed, so a time-out the
// user never touched keeps its milliseconds.
int TimeoutToSeconds(int milliseconds);
int TimeoutAfterOk(int storedMilliseconds, int filledSeconds, int pageSeconds);

// A folder fits the archive's field (it is refused, never cut).
bool FolderFits(std::string_view cp932Path);

// The first word at or over limit bytes, or holding a control byte; none
// when every word is good.
std::optional<size_t> FaceWrapWordsValid(const std::vector<std::string>& words);
std::optional<size_t> HighlightWordsValid(const std::vector<std::string>& words);
std::vector<std::string> NonEmptyWords(const std::vector<std::string>& words);

// The miscellaneous page's twelve check boxes in page order and their reset values.
inline constexpr std::array<int, 12> kMiscControls = {201, 202, 207, 217, 257, 259, 258, 287, 305, 316, 384, 423};
std::array<bool, 12> MiscResetValues();

struct EditorValues {
  int marginNormal = 0;
  int marginQuote = 0;
  int tabSpace = 0;
  std::string prefix;
  bool wordWrap = false;
  bool operator==(const EditorValues&) const = default;
};
EditorValues EditorResetValues();

struct LinkSwitches {
  bool url = false;
  bool mailAddress = false;
  bool number = false;
  bool doubleClickOnly = false;
  bool download = false;
  bool operator==(const LinkSwitches&) const = default;
};
LinkSwitches LinkResetValues();

struct AdvancedValues {
  int timeoutSeconds = 0;
  int idleTime = 0;
  bool placeTip = false;
  bool subTip = false;
  bool operator==(const AdvancedValues&) const = default;
};
AdvancedValues AdvancedResetValues();

// A web-browser command line: its double quotes pair up.
bool CommandLineBalanced(std::string_view command);

// The reset heights of the text, print and tree fonts at dpi.
struct FontHeights {
  int text = 0;
  int print = 0;
  int tree = 0;
  bool operator==(const FontHeights&) const = default;
};
FontHeights DefaultFontHeights(int dpi);

// The display sheet's values: the layout, the five place-tree options
// (order, numbers first, mail first, show number, show id) and the nine
// subject-tree options (sort key, reverse, handle, number, date, size,
// references, comment tree, always allow delete).
struct BrowserDisplayValues {
  int layout = 0;
  std::array<int, 5> place{};
  std::array<int, 9> subject{};
};
struct BrowserDisplayOutcome {
  bool rebuildPlaceTree = false;
  bool refillSubjectTree = false;
  bool reopen = false;
  bool operator==(const BrowserDisplayOutcome&) const = default;
};
// frame: this frame's values; page: the sheet's; classLayout: the class-wide
// layout after the frame state was saved.
BrowserDisplayOutcome BrowserDisplayDecision(const BrowserDisplayValues& frame, const BrowserDisplayValues& page,
                                             int classLayout);

}  // namespace customize
