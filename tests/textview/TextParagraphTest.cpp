/*
 * Checks one paragraph of the text editor, held as CP932 bytes and split into display rows.
 * Positions come in two forms, byte offsets and column with row, and the tests convert between
 * them across tabs, double-byte characters and field tags. Edits take an offset, update it where
 * the caret moves, and return a code that says how far the rows changed. Throughout, an offset has
 * to stay on the start of a character, where a closed tag counts as a single character. Row widths
 * and wrapping come from the default editor settings passed to the calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/TempDir.h"
#include "textview/TextviewTestSupport.h"
#include "textview/core/TextChars.h"
#include "textview/core/TextParagraph.h"

namespace {

using qvtest::Sjis;
using qvtext::CTextParagraph;

// Counts repetitions, not bytes: 34 copies of a kanji are 68 bytes.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(TextParagraph, CharactersStepOverPairsAndWholeTags) {
  const EditorSettings s = qvtest::Defaults();
  // The offsets are "a" at 0, the kana at 1, the tag at 3 to 6, "b" at 7, the 0x01 at 8 and "c" at
  // 9, with the end at 10. The last 0x01 has no 0x02 after it, so it counts as a character of one
  // byte instead of taking in the rest of the text.
  const std::string text = "a" + Sjis("あ") +
                           "\x01"
                           "AB\x02"
                           "b\x01"
                           "c";
  CTextParagraph p(text, 0, s);
  std::vector<int> forward;
  // Each call moves the offset by one character and returns false at the end of the text, which
  // stops the loop. The way back visits the same places in reverse.
  int offset = 0;
  while (p.NextCharOffset(offset)) forward.push_back(offset);
  EXPECT_EQ(forward, (std::vector<int>{1, 3, 7, 8, 9, 10}));
  std::vector<int> back;
  offset = p.GetLength();
  while (p.PrevCharOffset(offset)) back.push_back(offset);
  EXPECT_EQ(back, (std::vector<int>{9, 8, 7, 3, 1, 0}));
  EXPECT_EQ(p.ClampToCharStart(2), 1) << "a trail byte offset goes back to its lead";
  EXPECT_EQ(p.ClampToCharStart(5), 3) << "an offset inside a tag goes back to its 0x01";
  EXPECT_EQ(p.ClampToCharStart(99), p.GetLength());
}

TEST(TextParagraph, ColumnsAndOffsets) {
  const EditorSettings s = qvtest::Defaults();
  // a, tab to column 8, あ (8-9), tag (10-13), b (14); then a second row.
  const std::string text = "a\t" + Sjis("あ") +
                           "\x01"
                           "AB\x02"
                           "b";
  CTextParagraph p(text, 0, s);
  EXPECT_EQ(p.OffsetToColumnRow(2, 8).column, 8);
  EXPECT_EQ(p.OffsetToColumnRow(4, 8).column, 10);
  EXPECT_EQ(p.OffsetToColumnRow(8, 8).column, 14);
  // With rounding 0 a column gives the character that covers it, so column 3, inside the tab,
  // gives offset 1. With rounding 1 the same column goes on to offset 2, and column 9, the second
  // half of the kana, goes on to 4. Column 11 is near the front of the tag and stays at its start.
  // A column past the row gives the end of the text, 9.
  struct {
    int column, rounding, offset;
  } cases[] = {{0, 0, 0}, {3, 0, 1},  {3, 1, 2},  {8, 0, 2},  {9, 0, 2},
               {9, 1, 4}, {11, 1, 4}, {13, 0, 4}, {14, 0, 8}, {40, 0, 9}};
  for (auto c : cases) {
    SCOPED_TRACE(c.column);
    EXPECT_EQ(p.ColumnToOffset(c.column, 0, c.rounding, 8), c.offset);
  }
  // A row followed by another ends at its last character.
  CTextParagraph two(Repeat("a", 75), 0, s);
  // Rows are 70 columns wide. An offset of 70 would already belong to row 1, so row 0 ends at 69,
  // while the last row can end after its last character, at 75.
  EXPECT_EQ(two.GetRowEnd(0), 69);
  EXPECT_EQ(two.GetRowEnd(1), 75);
  EXPECT_EQ(two.ColumnToOffset(100, 0, 0, 8), 69);
  EXPECT_EQ(two.GetRowStart(1), 70);
  // A row that does not exist gives -1, which callers must check before they use it as an offset.
  EXPECT_EQ(two.GetRowStart(2), -1);
  EXPECT_EQ(two.GetRowText(70), "aaaaa");
}

TEST(TextParagraph, EditsReportTheirCodes) {
  const EditorSettings s = qvtest::Defaults();
  const std::string kanji = Sjis("漢");
  {
    SCOPED_TRACE("a full paragraph refuses a character with code 1");
    CTextParagraph p(std::string(3999, 'a'), 0, s);
    int offset = 5;
    EXPECT_EQ(p.InsertChar('b', offset, s), qvtext::PARA_ROWS_SAME);
    EXPECT_EQ(p.GetLength(), 3999);
    EXPECT_EQ(offset, 5);
  }
  {
    SCOPED_TRACE("a kinsoku character typed at a row start is pulled back: code 4");
    // 34 kanji and "+" fill 69 columns, and the next kanji does not fit in the one that is left,
    // so row 1 starts at 69. The closing bracket may not begin a row, so it joins row 0, past the
    // usual width, and row 1 then starts at 71.
    CTextParagraph p(Repeat(kanji, 34) + "+" + Repeat(Sjis("次"), 2), 0, s);
    ASSERT_EQ(p.GetRowStart(1), 69);
    int offset = 69;
    EXPECT_EQ(p.InsertChar(qvtext::CharValue(Sjis("」")), offset, s), qvtext::PARA_ROW_MOVED);
    EXPECT_EQ(p.GetRowStart(1), 71);
  }
  {
    SCOPED_TRACE("typing inside a row that stays: code 1; past the width: code 2");
    CTextParagraph p(Repeat("a", 60), 0, s);
    int offset = 3;
    EXPECT_EQ(p.InsertChar(' ', offset, s), qvtext::PARA_ROWS_SAME);
    // The 140 bytes fill two rows of 70, so one more character changes the number of rows.
    p.SetText(Repeat("a ", 35), s);
    offset = 70;
    EXPECT_EQ(p.InsertChar('b', offset, s), qvtext::PARA_COUNT_CHANGED);
  }
  {
    SCOPED_TRACE("deleting reports a pair low byte first, a tag as 1 with its text");
    CTextParagraph p("a" + Sjis("あ") +
                         "\x01"
                         "AB\x02",
                     0, s);
    uint32_t ch = 0;
    std::string tag;
    int offset = p.GetLength();
    p.DeleteCharBefore(ch, offset, tag, s);
    EXPECT_EQ(ch, 1u);
    EXPECT_EQ(tag,
              "\x01"
              "AB\x02");
    EXPECT_EQ(offset, 3);
    p.DeleteCharAt(ch, 1, tag, s);
    // The kana is 0x82 0xA0 in CP932, and its lead byte is in the low half of the value, hence
    // 0xA082.
    EXPECT_EQ(ch, 0xA082u);
    EXPECT_EQ(p.GetText(), "a");
  }
  {
    SCOPED_TRACE("inserted text is cut on a character boundary at 3,999 bytes");
    // There is room for 3 bytes, which holds one pair but not two. The length becomes 3,998, and
    // the offset moves by the 2 bytes that went in, not by the 6 that were asked for.
    CTextParagraph p(std::string(3996, 'a'), 0, s);
    int offset = 0;
    p.InsertText(Repeat(Sjis("あ"), 3), offset, s);
    EXPECT_EQ(p.GetLength(), 3998);
    EXPECT_EQ(offset, 2);
  }
  {
    SCOPED_TRACE("split, append, range");
    CTextParagraph p("abcdef", 0, s);
    // The paragraph keeps the part before the offset, "ab", and hands back the rest.
    EXPECT_EQ(p.SplitAt(2, s), "cdef");
    CTextParagraph q("XYZ", 0, s);
    p.Append(q, s);
    EXPECT_EQ(p.GetText(), "abXYZ");
    // The end of the range is not included: offsets 1 and 2 go, which are "b" and "X".
    p.DeleteRange(1, 3, s);
    EXPECT_EQ(p.GetText(), "aYZ");
    // A range wholly after the end leaves the text as it is.
    p.DeleteRange(5, 9, s);
    EXPECT_EQ(p.GetText(), "aYZ");
  }
}

TEST(TextParagraph, ContainsMatchesOnlyAtCharacterStarts) {
  const EditorSettings s = qvtest::Defaults();
  CTextParagraph p("Hello " + Sjis("表示"), 0, s);
  EXPECT_TRUE(p.Contains("hello", false));
  EXPECT_FALSE(p.Contains("hello", true));
  // The bytes of the kanji are 0x95 0x5C, so a plain byte search would find a backslash here.
  EXPECT_FALSE(p.Contains("\\", true)) << "the trail byte 0x5C of 表 is no backslash";
}

}  // namespace
