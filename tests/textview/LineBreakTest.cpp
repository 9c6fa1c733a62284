/*
 * Checks at which byte offsets ComputeLineBreaks starts the rows of CP932 text. A table runs each
 * text with default settings, changed by an optional tweak and then normalised, and compares both
 * the returned row count and the offsets. Two further tests cover the kinsoku character sets and
 * the limits that normalising puts on the settings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempDir.h"
#include "textview/TextviewTestSupport.h"
#include "textview/core/LineBreak.h"

namespace {

using qvtest::Sjis;
using qvtext::ComputeLineBreaks;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The rows are byte offsets of the row starts, so the first is 0 and an empty text still has {0}.
// A kanji takes two bytes and two columns, so 34 of them end at 68. The tweak is a plain function
// pointer, so its lambda can capture nothing; null keeps the defaults.
struct BreakCase {
  const char* name;
  std::string text;
  std::vector<uint32_t> rows;
  void (*tweak)(EditorSettings&) = nullptr;
};

// Two rows traced: 60 letters and a blank fill 61 columns, and 12 more letters would end at 73,
// past the width of 70, so the second word starts its row at 61. In the trail byte case 表 is 95 5C
// at bytes 67 and 68, and 5C is also the backslash that begins the face mark; a match from byte 68
// would pull the break into the pair, so it stays at 70.
TEST(LineBreak, Table) {
  const std::string kanji = Sjis("漢");
  const std::string next = Sjis("次");
  const std::vector<BreakCase> cases = {
      {"71 letters without a blank fill the row and break at column 70", Repeat("a", 71), {0, 70}},
      {"a second word straddling the width moves whole to the next row",
       Repeat("a", 60) + " " + Repeat("b", 12),
       {0, 61}},
      {"a closing bracket that would begin a row stays one column beyond the width",
       Repeat(kanji, 34) + "+" + Sjis("」") + next,
       {0, 71}},
      {"an opening bracket that would end a row moves to the next row", Repeat(kanji, 34) + Sjis("「") + next, {0, 68}},
      {"a quoted paragraph: first row 78 columns, the rest 70", ">" + Repeat("a", 199), {0, 78, 148}},
      {"the quote mark alone is not a quoted paragraph", ">", {0}},
      {"a five-byte face mark straddling the break moves whole",
       Repeat(kanji, 34) + "<^_^>" + next,
       {0, 68},
       [](EditorSettings& s) { s.faceMarks = {"<^_^>"}; }},
      {"a face mark found from a trail byte does not move the break into a pair",
       "y" + Repeat(kanji, 33) + Sjis("表") + "o/" + next,
       {0, 70},
       [](EditorSettings& s) { s.faceMarks = {"\\o/"}; }},
      {"later face marks see the break the earlier ones moved",
       Repeat(kanji, 34) + "<^_^>" + next,
       {0, 68},
       [](EditorSettings& s) {
         // The order matters here: ^_ lies at bytes 69 and 70, so the break at 70 moves to 69.
         // That is still inside <^_^>, which spans 68 to 72, so the second mark moves it on to 68.
         s.faceMarks = {"^_", "<^_^>"};
       }},
      {"face wrap off leaves the break inside the mark",
       Repeat(kanji, 34) + "<^_^>" + next,
       {0, 70},
       [](EditorSettings& s) {
         // The mark stays in the list so that the switch alone is what leaves the break at 70, in
         // front of the underscore.
         s.faceMarks = {"<^_^>"};
         s.faceWrap = false;
       }},
      {"a tab counts to the next stop from the row start", "a\t" + Repeat("b", 63), {0, 2}},
      {"tab width 4", "a\t" + Repeat("b", 67), {0, 2}, [](EditorSettings& s) { s.tabSpace = 4; }},
      {"tag bytes take no column",
       Repeat(kanji, 34) +
           "\x01"
           "AB\x02" +
           kanji,
       {0, 72}},
      {"a width exceeded inside a tag breaks at its 0x01",
       Repeat(kanji, 34) + "\x01"
                           "ABCD\x02z",
       {0, 68}},
      {"a tag wider than the row fills a row of its own",
       "\x01" + Repeat("A", 100) +
           "\x02"
           "b",
       {0, 102}},
      {"half-width kana are one column each", Repeat("\xB1", 71), {0, 70}},
      {"a half-width kinsoku character stays on the row", Repeat("\xB1", 70) + "\xA1\xB2", {0, 71}},
      {"word wrap off breaks inside the word",
       Repeat("a", 60) + " " + Repeat("b", 12),
       {0, 70},
       [](EditorSettings& s) { s.wordWrap = false; }},
      {"kinsoku off lets a closing bracket begin a row",
       Repeat(kanji, 34) + "+" + Sjis("」") + next,
       {0, 69},
       [](EditorSettings& s) { s.kinsokuWrap = false; }},
      {"a NUL is one column", std::string(71, '\0'), {0, 70}},
      {"a lead byte at the very end stands alone",
       Repeat("a", 70) + "\x82",
       {0, 70},
       [](EditorSettings& s) { s.wordWrap = false; }},
      {"a lone 0x01 is one byte and the row may break after it",
       Repeat(kanji, 34) + "\x01" + "ABC",
       {0, 71},
       [](EditorSettings& s) { s.wordWrap = false; }},
      {"an empty text is one row", "", {0}},
  };
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh settings for each case keep one tweak from leaking into the next.
    EditorSettings s = qvtest::Defaults();
    if (c.tweak) c.tweak(s);
    // Normalising has to follow the tweak, since the tweak writes raw values into the settings.
    NormalizeEditorSettings(&s);
    std::vector<uint32_t> rows;
    EXPECT_EQ(ComputeLineBreaks(c.text, s, rows), static_cast<int>(c.rows.size()));
    EXPECT_EQ(rows, c.rows);
  }
}

TEST(LineBreak, KinsokuSetsComparePairsAsPairs) {
  EditorSettings s = qvtest::Defaults();
  EXPECT_TRUE(qvtext::IsKinsokuBegin(Sjis("」"), s));
  EXPECT_TRUE(qvtext::IsKinsokuBegin(")", s));
  EXPECT_FALSE(qvtext::IsKinsokuBegin("(", s));
  EXPECT_TRUE(qvtext::IsKinsokuEnd(Sjis("「"), s));
  // The trail byte of a set entry is not an entry of its own: 」 is 81 76, and 'v' is 0x76.
  EXPECT_FALSE(qvtext::IsKinsokuBegin("v", s));
  s.kinsokuBegin = "\x81";  // a lone lead byte at the end is dropped by normalising
  NormalizeEditorSettings(&s);
  EXPECT_EQ(s.kinsokuBegin, "");
}

// Margins are pulled into 16 to 79 and a tab is at least one column. The prefix keeps eight bytes,
// six digits and one pair, and loses the x. Empty and one-byte face marks are dropped, and the
// 16-byte mark loses its last pair whole, leaving 14 letters.
TEST(LineBreak, SettingsAreNormalised) {
  EditorSettings s = qvtest::Defaults();
  s.marginNormal = 5;
  s.marginQuote = 200;
  s.tabSpace = 0;
  s.prefix = "123456" + Sjis("あ") + "x";  // the pair would straddle byte 8
  s.faceMarks = {"", "x", "(^^)", Repeat("a", 14) + Sjis("顔")};
  NormalizeEditorSettings(&s);
  EXPECT_EQ(s.marginNormal, 16);
  EXPECT_EQ(s.marginQuote, 79);
  EXPECT_EQ(s.tabSpace, 1);
  EXPECT_EQ(s.prefix, "123456" + Sjis("あ"));
  EXPECT_EQ(s.faceMarks, (std::vector<std::string>{"(^^)", Repeat("a", 14)}));
  EXPECT_EQ(qvtest::Defaults().kinsokuEnd, Sjis("「『（｛〔［【(["));
}

}  // namespace
