/*
 * Turns the tool bar table into images, command lookups, default layouts and the saved text of a
 * bar. Buttons are named by their index in kButtons, so the default bars, FormatToolBarState and
 * ParseToolBarState all depend on the table's order. The last two functions map command and
 * animation ids to menu and string ids, with 0 for none.
 */
#include "shell/core/ToolBarTable.h"

#include <array>
#include <charconv>

#include "platform/FrameMessages.h"

namespace {

// An entry's position is its identity: saved bars and DefaultToolBars hold indexes, so inserting
// or moving an entry would put other buttons into them. A new one belongs at the end, with
// kToolButtonCount raised.
constexpr std::array<ToolButtonEntry, kToolButtonCount> kButtons{{
    {32783, 1, 7},  {57603, 1, 8},  {32768, 0, 0},  {32789, 0, 1},  {57607, 1, 14}, {32790, 0, 2},  {32884, 0, 3},
    {32795, 0, 4},  {165, 0, 5},    {32875, 0, 6},  {32876, 0, 7},  {32880, 0, 8},  {32881, 0, 9},  {32882, 0, 10},
    {32796, 0, 11}, {32791, 0, 12}, {32831, 0, 13}, {32833, 0, 14}, {32923, 0, 15}, {32846, 0, 16}, {32781, 0, 17},
    {32842, 0, 18}, {57669, 1, 11}, {57635, 1, 0},  {57634, 1, 1},  {57637, 1, 2},  {32825, 0, 19}, {57643, 1, 3},
    {57644, 1, 4},  {57636, 1, 12}, {32982, 0, 20}, {57640, 0, 21}, {32996, 0, 22}, {32995, 0, 23}, {32998, 0, 24},
    {32997, 0, 25}, {32999, 0, 26}, {32829, 1, 10}, {32926, 0, 27}, {32938, 0, 28}, {32945, 0, 29}, {32921, 0, 30},
    {32920, 0, 31}, {144, 0, 32},   {32909, 0, 33}, {32908, 2, 8},  {32962, 0, 34}, {32841, 2, 11}, {32956, 0, 35},
    {32771, 1, 5},  {32864, 0, 36}, {32940, 0, 37}, {32843, 0, 38}, {32947, 0, 39}, {32946, 0, 40}, {152, 0, 41},
    {32823, 0, 42}, {32822, 0, 43}, {32824, 0, 44}, {32888, 0, 45}, {32887, 0, 46}, {145, 0, 47},   {32942, 0, 48},
    {32941, 0, 49}, {150, 0, 50},   {32835, 0, 51}, {32840, 0, 52}, {32838, 0, 53}, {32872, 0, 54}, {32785, 0, 55},
    {32786, 0, 56}, {32988, 0, 57}, {32883, 0, 58}, {32915, 0, 59}, {32844, 0, 60}, {32977, 0, 61}, {32890, 2, 7},
    {32994, 0, 62}, {32892, 2, 4},  {32893, 0, 63}, {32894, 0, 64}, {32891, 2, 6},  {32896, 0, 65}, {32897, 0, 66},
    {32898, 0, 67}, {32950, 0, 68}, {32951, 0, 69}, {32895, 0, 70}, {32899, 0, 71}, {32927, 0, 72}, {32912, 0, 73},
    {32936, 0, 74}, {32914, 0, 75}, {32913, 0, 76}, {151, 0, 77},
}};

// Titles: project string ids 63100-63106.
constexpr UINT kIdsDefaultTitles = 63100;

}  // namespace

std::span<const ToolButtonEntry> ToolButtonTable() { return kButtons; }

int ToolButtonImageNumber(const ToolButtonEntry& entry) {
  // The offset is the size of the sets placed before: {32908, 2, 8} gives 15 + 8 = 23, and {32789,
  // 0, 1} gives 15 + 12 + 1 = 28.
  switch (entry.imageSet) {
    case 1: return entry.image;
    case 2: return kStandardImageCount + entry.image;
    default: return kStandardImageCount + kViewImageCount + entry.image;
  }
}

int ToolButtonIndexOf(UINT command) {
  for (size_t i = 0; i < kButtons.size(); ++i) {
    if (kButtons[i].command == command) return static_cast<int>(i);
  }
  // The same value as kToolSeparator, so a caller must test for it before putting the result into
  // a button list.
  return -1;
}

const std::vector<DefaultToolBar>& DefaultToolBars() {
  constexpr int S = kToolSeparator;
  // Built on the first call and shared afterwards. The numbers index kButtons: the second bar's 23
  // is command 57635.
  static const std::vector<DefaultToolBar> bars{
      {kIdsDefaultTitles + 0, true, {0,  S,  2, 4,  S,  5, 6,  7,  S, 8,  S,  9,  10, 11,
                                     12, 13, S, 14, 15, S, 16, 17, S, 18, 19, 20, 21}},
      {kIdsDefaultTitles + 1, true, {23, 24, 25, 26, S, 27, 28, S, 29, 30, 31, S, 32, 33, 34, 35, S, 37, 39}},
      {kIdsDefaultTitles + 2, true, {41, 42, S, 43, S, 44, 46, S, 47, 48, 49, S, 51, 52, S, 53, 54, S, 55}},
      {kIdsDefaultTitles + 3, true, {56, 57, 58, S, 59, 60, 61, S, 62, 63, S, 64}},
      {kIdsDefaultTitles + 4, true, {65, 66, 67, S, 68, 69, S, 70, 71, 72, 73, S, 74, S, 75}},
      {kIdsDefaultTitles + 5, true, {76, 77, 78, 79, 80, 81, S, 82, 83, 84, 85, 86, S, 87, 88, 89}},
      {kIdsDefaultTitles + 6, false, {90, 91, S, 92, 93, S, 94}},
  };
  return bars;
}

std::string FormatToolBarState(std::span<const int> buttons) {
  std::string text;
  for (int b : buttons) {
    if (!text.empty()) text += ',';
    text += std::to_string(b);
  }
  return text;
}

std::vector<int> ParseToolBarState(std::string_view text) {
  // Unusable items are dropped one by one and the rest kept: "3, x,95,-1" gives 3 and -1, as x is
  // no number and 95 is past the last index, 94.
  std::vector<int> buttons;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
    // The end test refuses trailing characters such as in "7x", where from_chars succeeds on the 7
    // alone.
    if (ec == std::errc() && end == item.data() + item.size() &&
        (value == kToolSeparator || (value >= 0 && value < kToolButtonCount))) {
      buttons.push_back(value);
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return buttons;
}

UINT DropDownMenuOf(UINT command) {
  // Command and menu ids overlap: 151 is the menu of command 145 and also a command with menu 161,
  // so a result must not be looked up again.
  switch (command) {
    case 144: return 149;
    case 145: return 151;
    case 150: return 160;
    case 151: return 161;
    case 152: return 162;
    case 165: return 168;
    default: return 0;
  }
}

UINT PatrolStateTextId(int animationId) {
  switch (animationId) {
    case PATROL_STATE_CONNECTING: return 63110;
    case PATROL_STATE_LOGGING_IN: return 63111;
    case PATROL_STATE_PATROLLING: return 63112;
    default: return 0;
  }
}
