/*
 * Checks the rules behind the customize pages: log file names, time-outs, length limits of folders
 * and words, reset values, quotes in command lines and what a changed browser display must update.
 * Most tests run small tables of inputs through one function. The limits are tested on both sides,
 * with the longest accepted value next to the shortest refused one.
 */
#include <gtest/gtest.h>

#include "dialogs/core/CustomizeRules.h"

using namespace customize;

namespace {

// The braces set the fields not given here to zero, so the results do not depend on leftover
// memory.
SYSTEMTIME Day(int year, int month, int day) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  return st;
}

TEST(CustomizeRules, LogExampleAndFields) {
  const SYSTEMTIME may1 = Day(1997, 5, 1);
  // The example is the prefix up to its first dot, followed by year, month and day with two digits
  // each: "NI.X" on 1 May 1997 gives "NI970501". An empty prefix gives no example at all, while
  // ".LOG" still gives the bare date.
  struct Case {
    const char* prefix;
    const char* example;
  } cases[] = {{"NI", "NI970501"}, {"NI.X", "NI970501"}, {"", ""}, {".LOG", "970501"}};
  for (const Case& c : cases) EXPECT_EQ(LogExample(c.prefix, may1), c.example) << c.prefix;
  EXPECT_EQ(LogExample("A", Day(2003, 12, 31)), "A031231");

  EXPECT_FALSE(ShowModeFieldsFor(0).fileName);
  EXPECT_FALSE(ShowModeFieldsFor(0).prefix);
  EXPECT_TRUE(ShowModeFieldsFor(1).fileName);
  EXPECT_FALSE(ShowModeFieldsFor(1).prefix);
  EXPECT_FALSE(ShowModeFieldsFor(2).fileName);
  EXPECT_TRUE(ShowModeFieldsFor(2).prefix);

  for (const char* bad : {"a/b", "..", ".", "x\x01", "\t"}) EXPECT_FALSE(LogPrefixSafe(bad)) << bad;
  for (const char* good : {"", "NI", "NI.X", "\x83\x6D"}) EXPECT_TRUE(LogPrefixSafe(good)) << good;
}

TEST(CustomizeRules, TimeoutIsWrittenBackOnlyWhenChanged) {
  EXPECT_EQ(TimeoutToSeconds(1500), 1);
  // The page shows whole seconds, so 1500 ms appears as 1. Leaving the 1 alone must keep 1500 and
  // not round it to 1000; a new value of 30 is stored as 30000.
  EXPECT_EQ(TimeoutAfterOk(1500, TimeoutToSeconds(1500), 1), 1500);
  EXPECT_EQ(TimeoutAfterOk(1500, 1, 30), 30000);
  EXPECT_EQ(TimeoutAfterOk(120000, 120, 120), 120000);
}

TEST(CustomizeRules, LimitsOfFoldersAndWords) {
  EXPECT_TRUE(FolderFits(std::string(259, 'a')));
  EXPECT_FALSE(FolderFits(std::string(260, 'a')));

  const std::string kanji7 = "\x8A\xBF\x8A\xBF\x8A\xBF\x8A\xBF\x8A\xBF\x8A\xBF\x8A\xBF";  // 14 bytes
  // Lengths count bytes, not characters: 14 + 1 = 15 bytes pass and 16 are refused. The result is
  // the index of the first bad word, or nullopt when all are valid.
  EXPECT_EQ(FaceWrapWordsValid({"ok", kanji7 + "a"}), std::nullopt);
  EXPECT_EQ(FaceWrapWordsValid({"ok", kanji7 + "\x8A\xBF", "x"}), 1u);
  // The literal is split because a hex escape takes every hex digit that follows: "\x02b" would be
  // the single byte 0x2B.
  EXPECT_EQ(FaceWrapWordsValid({"a\x02"
                                "b"}),
            0u);
  EXPECT_EQ(HighlightWordsValid({std::string(79, 'w')}), std::nullopt);
  EXPECT_EQ(HighlightWordsValid({"a", "b", std::string(80, 'w')}), 2u);
  EXPECT_EQ(HighlightWordsValid({"a\x01"}), 0u);
  EXPECT_EQ(NonEmptyWords({"", "a", "", "b", ""}), (std::vector<std::string>{"a", "b"}));
}

TEST(CustomizeRules, ResetValues) {
  const std::array<bool, 12> misc = MiscResetValues();
  for (size_t i = 0; i < misc.size(); ++i) {
    // The two arrays run in parallel, and the controls 257 and 258 are the ones expected to reset
    // to false.
    const bool asks = kMiscControls[i] == 257 || kMiscControls[i] == 258;
    EXPECT_EQ(misc[i], !asks) << kMiscControls[i];
  }
  EXPECT_EQ(EditorResetValues(), (EditorValues{70, 78, 8, ">", true}));
  EXPECT_EQ(LinkResetValues(), (LinkSwitches{true, true, true, false, true}));
  EXPECT_EQ(AdvancedResetValues(), (AdvancedValues{120, 800, true, false}));
  // The values match 12, 10 and 9 points times dpi / 72, rounded: 10 points give 13.33 at 96 dpi
  // and 16.67 at 120, hence 13 and 17. A negative height asks for character height rather than
  // cell height.
  EXPECT_EQ(DefaultFontHeights(96), (FontHeights{-16, -13, -12}));
  EXPECT_EQ(DefaultFontHeights(120), (FontHeights{-20, -17, -15}));
}

TEST(CustomizeRules, CommandLineQuotes) {
  for (const char* good : {"", "firefox %1", "\"/opt/my browser/b\" \"%1\""}) EXPECT_TRUE(CommandLineBalanced(good));
  // These hold one and three quotes; the accepted ones hold none or four.
  for (const char* bad : {"\"/opt/b %1", "b \"%1\" \""}) EXPECT_FALSE(CommandLineBalanced(bad));
}

TEST(CustomizeRules, BrowserDisplayDecision) {
  BrowserDisplayValues frame;
  frame.layout = 1;
  frame.place = {0, 1, 1, 0, 0};
  frame.subject = {2, 0, 1, 1, 1, 0, 0, 1, 0};
  BrowserDisplayValues same = frame;
  BrowserDisplayValues place = frame;
  place.place[2] = 0;
  BrowserDisplayValues subject = frame;
  subject.subject[0] = 5;
  // Differs from frame in both subject and layout, yet only the third flag is expected: a layout
  // change takes the place of the separate place and subject updates.
  BrowserDisplayValues moved = subject;
  moved.layout = 3;
  struct Case {
    const BrowserDisplayValues& page;
    BrowserDisplayOutcome outcome;
  } cases[] = {
      {same, {}}, {place, {true, false, false}}, {subject, {false, true, false}}, {moved, {false, false, true}}};
  for (const Case& c : cases) EXPECT_EQ(BrowserDisplayDecision(frame, c.page, 1), c.outcome);
}

}  // namespace
