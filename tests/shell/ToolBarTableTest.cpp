// The button table, the default bars and the saved button lists.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/StringTable.h"
#include "shell/core/ToolBarTable.h"

namespace {

TEST(ToolBarTable, EveryEntryNamesItsOwnImageInItsSet) {
  const auto table = ToolButtonTable();
  ASSERT_EQ(table.size(), 95u);
  std::set<int> numbers;
  std::set<UINT> commands;
  // Indexed by imageSet: 0 is the program's images, 1 the standard and 2 the view images.
  const int sizes[] = {kProgramImageCount, kStandardImageCount, kViewImageCount};
  for (const ToolButtonEntry& e : table) {
    // ASSERT rather than EXPECT, because the value is used as an index into sizes just below.
    ASSERT_GE(e.imageSet, 0);
    ASSERT_LE(e.imageSet, 2);
    EXPECT_GE(e.image, 0);
    EXPECT_LT(e.image, sizes[e.imageSet]) << e.command;
    // insert reports false for a value already present, which exposes a duplicate.
    EXPECT_TRUE(numbers.insert(ToolButtonImageNumber(e)).second) << "two buttons share image of " << e.command;
    EXPECT_TRUE(commands.insert(e.command).second) << e.command;
  }
  // The list holds the standard images, then the view images, then the program's.
  EXPECT_EQ(ToolButtonImageNumber({32783, 1, 7}), 7);
  // The 15 standard images come first, so view image 8 is 15 + 8 = 23. With 12 view images after
  // them, program image 77 is 27 + 77 = 104.
  EXPECT_EQ(ToolButtonImageNumber({32908, 2, 8}), 23);
  EXPECT_EQ(ToolButtonImageNumber({151, 0, 77}), 104);
  EXPECT_EQ(ToolButtonIndexOf(32795), 7);
  EXPECT_EQ(ToolButtonIndexOf(151), 94);
  // A command without a button gives -1.
  EXPECT_EQ(ToolButtonIndexOf(1), -1);
}

TEST(ToolBarTable, TheDefaultBarsAreTheSevenTitledBarsWithTheMarkBarHidden) {
  const auto& bars = DefaultToolBars();
  ASSERT_EQ(bars.size(), 7u);
  const char* titles[] = {"ｽﾀﾝﾀﾞｰﾄﾞ", "編集", "ﾌﾞﾗｳｻﾞ", "移動", "挿入", "表示", "ﾏｰｸ"};
  for (size_t i = 0; i < bars.size(); ++i) {
    EXPECT_EQ(bars[i].shown, i != 6) << i;
    // The titles here only label a failure; the check is that the string table has a text.
    EXPECT_FALSE(qv::LoadString(bars[i].titleId).empty()) << titles[i];
    for (int b : bars[i].buttons) {
      // A bar holds indexes into the button table, with -1 as the separator.
      EXPECT_TRUE(b == kToolSeparator || (b >= 0 && b < kToolButtonCount)) << b;
    }
  }
  EXPECT_EQ(bars[0].buttons.size(), 27u);
  EXPECT_EQ(bars[6].buttons, (std::vector<int>{90, 91, -1, 92, 93, -1, 94}));
}

TEST(ToolBarTable, TheSavedListKeepsOnlyValuesThatNameAButton) {
  struct Case {
    const char* text;
    std::vector<int> buttons;
  } cases[] = {
      {"", {}},
      {"0,-1,94", {0, -1, 94}},
      {" 3 , 7 ", {3, 7}},
      {"95,-2,3", {3}},                 // outside the table
      {"x,1e2,,5,7x,2", {5, 2}},        // values that do not parse
      {"99999999999999999999,4", {4}},  // overflow
      {"-1,-1", {-1, -1}},
  };
  // A value must parse as a whole: "1e2" and "7x" are dropped, not read as 1 and 7. Blanks around
  // a number are accepted, and a bad value does not end the list.
  for (const Case& c : cases) EXPECT_EQ(ParseToolBarState(c.text), c.buttons) << c.text;
  const std::vector<int> list{0, -1, 2, 94};
  // Writing a list and reading it back must give the same list, separators included.
  EXPECT_EQ(ParseToolBarState(FormatToolBarState(list)), list);
}

TEST(ToolBarTable, DropDownsAndPatrolStatesMapToTheirMenusAndTexts) {
  const std::pair<UINT, UINT> menus[] = {{144, 149}, {145, 151}, {150, 160}, {151, 161},
                                         {152, 162}, {165, 168}, {32790, 0}};
  // 0 stands for a command that has no drop-down menu, as with 32790.
  for (auto [command, menu] : menus) EXPECT_EQ(DropDownMenuOf(command), menu) << command;
  EXPECT_EQ(qv::LoadString(PatrolStateTextId(182)), std::string("\x90\xda\x91\xb1\x92\x86"));  // 接続中
  EXPECT_NE(PatrolStateTextId(183), 0u);
  EXPECT_NE(PatrolStateTextId(185), 0u);
  // 184 lies between known states but is not one itself, so the lookup can't be a plain range
  // test.
  EXPECT_EQ(PatrolStateTextId(184), 0u);
  EXPECT_EQ(PatrolStateTextId(0), 0u);
}

}  // namespace
