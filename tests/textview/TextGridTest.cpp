// The text view's arithmetic without a window: the draw items of a line, the
// cell and scroll arithmetic, word classes, the copy builders and the search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/DbcsText.h"
#include "support/CaseName.h"
#include "textview/LineSourceFixture.h"
#include "textview/core/TextGrid.h"

using namespace qvtext;
using qvtest::Sjis;
using qvtest::VectorLineSource;

namespace {

// Takes the bytes as integers, so a zero byte is kept, and a letter after a byte such as 0x40
// cannot be read as part of a hex escape.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

// One layout call with its expected items. The fault text also names the test case, through
// ByFault().
struct GridRow {
  const char* fault;
  std::string line;
  std::vector<AttributeRun> runs;
  // The attribute for cells that no run covers. A run with attribute 1 also leads back to it.
  int base;
  // Columns of the part to draw, where an end of -1 means up to the end of the line. With uniform
  // at 0 the runs decide the attributes; another value, 2 in the selection row, replaces them for
  // all items.
  int start, end, uniform;
  std::vector<GridItem> want;
};

class GridLayout : public testing::TestWithParam<GridRow> {};

// The whole vector is compared, so an extra item, a missing one or a different order fails as well
// as a wrong character.
TEST_P(GridLayout, ItemsInColumnOrder) {
  const GridRow& r = GetParam();
  EXPECT_EQ(LayoutGridLine(r.line, r.runs, r.base, r.start, r.end, r.uniform), r.want);
}

// A run is a column and the attribute that starts there, and {0, 0} ends the list. A list with
// just the marker draws the line in the base attribute. The pair {0, 3} is no marker: it is a run
// that starts at column 0.
const std::vector<AttributeRun> kNoRuns = {{0, 0}};

// An expected item lists column, cells, attribute, character and, where given, the swapped flag.
// Control bytes mostly show the character 0x40 above them, so 0x07 gives 'G' and 0x00 gives '@',
// but 0x1E gives a tilde. In the tab row "a" is followed by blanks in columns 1 to 7, and the
// start of 7 leaves the last blank and the "b". In the row with start 1 and end 3, the pair in
// columns 0-1 is dropped, while the pair in columns 2-3 begins before the end and is kept whole.
INSTANTIATE_TEST_SUITE_P(
    Table, GridLayout,
    testing::Values(
        GridRow{"ascii is one cell per byte", "Ab", kNoRuns, 1, 0, -1, 0, {{0, 1, 1, U'A'}, {1, 1, 1, U'b'}}},
        GridRow{"a kanji covers two cells", Sjis("漢a"), kNoRuns, 1, 0, -1, 0, {{0, 2, 1, U'漢'}, {2, 1, 1, U'a'}}},
        GridRow{"half width katakana is one cell", Sjis("ｱ"), kNoRuns, 1, 0, -1, 0, {{0, 1, 1, U'ｱ'}}},
        GridRow{"a tab expands to blanks up to column 8",
                ExpandTabs(0, "a\tb"),
                kNoRuns,
                1,
                7,
                -1,
                0,
                {{7, 1, 1, U' '}, {8, 1, 1, U'b'}}},
        GridRow{"bell shows G swapped", "a\x07", kNoRuns, 1, 0, -1, 0, {{0, 1, 1, U'a'}, {1, 1, 1, U'G', true}}},
        GridRow{"0x1E shows a tilde and 0x7F a question mark, swapped",
                Bytes({0x1E, 0x7F, 0x00}),
                kNoRuns,
                1,
                0,
                -1,
                0,
                {{0, 1, 1, U'~', true}, {1, 1, 1, U'?', true}, {2, 1, 1, U'@', true}}},
        GridRow{"a field tag shows its name in brackets",
                "\x01na\x02",
                kNoRuns,
                1,
                0,
                -1,
                0,
                {{0, 1, 1, U'['}, {1, 1, 1, U'n'}, {2, 1, 1, U'a'}, {3, 1, 1, U']'}}},
        GridRow{"a lone lead byte at the end is one question mark",
                "a\x88",
                kNoRuns,
                1,
                0,
                -1,
                0,
                {{0, 1, 1, U'a'}, {1, 1, 1, U'?'}}},
        GridRow{"a lead byte before a control byte does not swallow it",
                "\x88\x07",
                kNoRuns,
                1,
                0,
                -1,
                0,
                {{0, 1, 1, U'?'}, {1, 1, 1, U'G', true}}},
        GridRow{"a pair cp932 lacks shows the geta mark over two cells",
                Bytes({0x85, 0x40, 'x'}),
                kNoRuns,
                1,
                0,
                -1,
                0,
                {{0, 2, 1, U'〓'}, {2, 1, 1, U'x'}}},
        GridRow{"a user defined pair shows its private code point",
                Bytes({0xF0, 0x40}),
                kNoRuns,
                1,
                0,
                -1,
                0,
                {{0, 2, 1, U'\uE000'}}},
        GridRow{"single bytes cp932 lacks show question marks unswapped",
                Bytes({0x80, 0xA0, 0xFD}),
                kNoRuns,
                1,
                0,
                -1,
                0,
                {{0, 1, 1, U'?'}, {1, 1, 1, U'?'}, {2, 1, 1, U'?'}}},
        GridRow{"a run starting inside a pair takes effect at its first byte",
                Sjis("漢字ab"),
                {{1, 3}, {4, 1}, {0, 0}},
                1,
                0,
                -1,
                0,
                {{0, 2, 3, U'漢'}, {2, 2, 3, U'字'}, {4, 1, 1, U'a'}, {5, 1, 1, U'b'}}},
        GridRow{"attribute 1 in a run means the dimmed base",
                "abc",
                {{1, 4}, {2, 1}, {0, 0}},
                5,
                0,
                -1,
                0,
                {{0, 1, 5, U'a'}, {1, 1, 4, U'b'}, {2, 1, 5, U'c'}}},
        GridRow{"runs after the end marker are ignored",
                "ab",
                {{0, 0}, {1, 3}},
                1,
                0,
                -1,
                0,
                {{0, 1, 1, U'a'}, {1, 1, 1, U'b'}}},
        GridRow{"a start inside a pair skips the pair and an end inside one keeps it",
                Sjis("漢字ab"),
                kNoRuns,
                1,
                1,
                3,
                0,
                {{2, 2, 1, U'字'}}},
        GridRow{"the selection pass draws every item in attribute 2",
                Sjis("a漢\x07"),
                {{0, 3}, {0, 0}},
                1,
                0,
                -1,
                2,
                {{0, 1, 2, U'a'}, {1, 2, 2, U'漢'}, {3, 1, 2, U'G', true}}}),
    qvtest::ByFault());

// The 256 values in order mix control bytes, lone lead bytes, pairs and single bytes on one line,
// so it reaches combinations the table does not list.
TEST(GridLayoutBytes, EveryByteValueOnOneLineStaysInsideTheLine) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const auto items = LayoutGridLine(all, kNoRuns, 1, 0, -1);
  int next = 0;
  for (const GridItem& it : items) {
    // An item may not begin before the previous one ends, so no two items share a cell.
    ASSERT_GE(it.column, next);
    next = it.column + it.cells;
  }
  // The last item must end exactly at the line's length. A lead byte counted as two cells at the
  // end would give 257.
  EXPECT_EQ(next, 256);
}

// Text starts one cell in from the left edge: CellX(3, 1) is (3 - 1) * 8 + 8 = 24. Column 0
// therefore begins at pixel 8 and column 1 at 16, and the halfway point is 12, so x = 11 gives
// column 0 and x = 12 gives column 1. Rows have no margin and are not rounded, so y = 15 is still
// row 0. The scroll positions are added last: 1 + 5 = 6 and 1 + 3 = 4.
TEST(CellArithmetic, PixelToCellTakesTheNearerBoundary) {
  const CellMetrics m{8, 16};
  struct Row {
    int x, y, h, v;
    TextPos want;
  };
  for (const Row& r :
       std::vector<Row>{{0, 0, 0, 0, {0, 0}}, {11, 15, 0, 0, {0, 0}}, {12, 16, 0, 0, {1, 1}}, {12, 16, 5, 3, {6, 4}}}) {
    EXPECT_EQ(PixelToCell(r.x, r.y, r.h, r.v, m), r.want) << r.x << "," << r.y;
  }
  EXPECT_EQ(CellX(3, 1, m), 24);
  EXPECT_EQ(CellY(5, 2, m), 48);
}

// A bar takes 15 pixels from the other direction, so the need for one bar cannot be settled
// without the other. The first case fits to the pixel and must show neither.
TEST(CellArithmetic, BarsAllowForEachOther) {
  const CellMetrics m{8, 16};
  // 81 columns need 648 pixels; 10 lines need 160.
  auto l = ComputeScrollLayout(648, 160, 15, 15, m, 81, 10);
  EXPECT_FALSE(l.horizontalBar);
  EXPECT_FALSE(l.verticalBar);
  EXPECT_EQ(l.pageColumns, 81);
  // One line more: the vertical bar takes width, which makes the horizontal bar.
  l = ComputeScrollLayout(648, 160, 15, 15, m, 81, 11);
  EXPECT_TRUE(l.verticalBar);
  EXPECT_TRUE(l.horizontalBar);
  // The pages come to 633 / 8 = 79 columns and 145 / 16 = 9 lines, since cells that are partly
  // hidden do not count. Both maximum positions are then 2.
  EXPECT_EQ(l.pageColumns, (648 - 15) / 8);
  EXPECT_EQ(l.pageLines, (160 - 15) / 16);
  EXPECT_EQ(l.maxVertical, 11 - l.pageLines);
  EXPECT_EQ(l.maxHorizontal, 81 - l.pageColumns);
  // A scroll width of 0 never scrolls horizontally.
  EXPECT_FALSE(ComputeScrollLayout(100, 100, 15, 15, m, 0, 3).horizontalBar);
}

// The positions h and v carry over from one call to the next, so the order of the three calls
// matters. Each call scrolls from where the last one stopped.
TEST(CellArithmetic, EnsureVisibleRoundsToEightColumns) {
  const CellMetrics m{8, 16};
  const auto l = ComputeScrollLayout(330, 160, 15, 15, m, 81, 100);  // pages of 39 columns, 9 lines
  int h = 0, v = 0;
  EnsureVisiblePositions({50, 20}, l, &h, &v);
  EXPECT_EQ(v, 20 - l.pageLines + 1);
  EXPECT_EQ(h % 8, 0);
  // Column 50 needs a position of at least 50 - 37 = 13, and the next multiple of 8 is 16.
  EXPECT_GE(h, 50 - (l.pageColumns - 2));
  EnsureVisiblePositions({13, 2}, l, &h, &v);
  EXPECT_EQ(v, 2);
  // Column 13 is now left of the view, so the position goes down to the multiple of 8 at or before
  // it.
  EXPECT_EQ(h, 8);
  EnsureVisiblePositions({79, 99}, l, &h, &v);
  // The maximum is 81 - 39 = 42, which is no multiple of 8, so the limit wins over the rounding.
  EXPECT_EQ(h, l.maxHorizontal);
  EXPECT_EQ(v, l.maxVertical);
}

// A full notch is 120 units. Half notches of -60 add up in rest, so the second and the fourth call
// each move 3 lines and the others none. A negative turn moves down, which is a positive result.
TEST(CellArithmetic, WheelTurnsWholeNotchesAndKeepsTheRest) {
  const CellMetrics m{8, 16};
  const auto l = ComputeScrollLayout(700, 160, 15, 15, m, 81, 100);
  int rest = 0;
  std::vector<int> moves;
  for (int i = 0; i < 4; ++i) moves.push_back(WheelScroll(&rest, -60, 3, l));
  EXPECT_EQ(moves, (std::vector<int>{0, 3, 0, 3}));
  // A setting of -1 lines means one page per notch, and 0 lines turns wheel scrolling off.
  EXPECT_EQ(WheelScroll(&rest, 120, -1, l), -l.pageLines);
  EXPECT_EQ(WheelScroll(&rest, 120, 0, l), 0);
  // Two lines fit in the window, so there is no vertical bar and the wheel has nothing to move.
  const auto noBar = ComputeScrollLayout(700, 160, 15, 15, m, 81, 2);
  EXPECT_EQ(WheelScroll(&rest, 120, 3, noBar), 0);
}

// Class 0 means no character at the column, as for column 1 of "a". A kanji has two classes, 8 on
// its first cell and 9 on its second, so a caller can tell which half it is on. Hiragana and
// katakana share class 7, while Greek letters and line-drawing characters count as symbols.
TEST(WordClasses, FollowTheTable) {
  struct Row {
    const char* utf8;
    int column;
    int want;
  };
  for (const Row& r : std::vector<Row>{{"a", 0, 3},
                                       {"_", 0, 3},
                                       {"7", 0, 3},
                                       {" ", 0, 1},
                                       {"-", 0, 2},
                                       {"ｱ", 0, 2},
                                       {"　", 0, 4},
                                       {"、", 0, 5},
                                       {"Ａ", 0, 6},
                                       {"あ", 0, 7},
                                       {"ア", 0, 7},
                                       {"ヴ", 0, 7},
                                       {"α", 0, 5},
                                       {"─", 0, 5},
                                       {"漢", 0, 8},
                                       {"漢", 1, 9},
                                       {"a", 1, 0}}) {
    EXPECT_EQ(WordClass(Sjis(r.utf8), r.column), r.want) << r.utf8 << " @" << r.column;
  }
  // Column 80 is outside the area that has classes, even though this line has 90 bytes. A zero
  // byte also gets class 0.
  EXPECT_EQ(WordClass(std::string(90, 'a'), 80), 0);
  EXPECT_EQ(WordClass(std::string(1, '\0'), 0), 0);
}

// Both kana kinds join into one word because they share a class, while a change from kanji to kana
// ends it. The column may be on the second half of a character: column 3 of the first row is the
// trail byte of its first kanji.
TEST(WordClasses, WordBoundsJoinKanaAndStopAtClassChanges) {
  struct Row {
    const char* utf8;
    int column;
    const char* want;
  };
  for (const Row& r : std::vector<Row>{{"ab漢字仮名です", 3, "漢字仮名"},
                                       {"漢字ひらがなカタカナ。", 8, "ひらがなカタカナ"},
                                       {"語　語", 2, "　"},
                                       {"foo_bar baz", 1, "foo_bar"},
                                       {"漢字", 3, "漢字"}}) {
    const std::string line = Sjis(r.utf8);
    int s = 0, e = 0;
    WordBounds(line, r.column, &s, &e);
    // The bounds are half open, so the end is the first column after the word and e - s is its
    // length in bytes.
    EXPECT_EQ(line.substr(s, e - s), Sjis(r.want)) << r.utf8;
  }
}

// Positions are column first, then line. The two ends of a selection may be given in either order,
// and the ordered result includes its start but not its end.
TEST(Selection, OrderLinesAndTrailStep) {
  const Selection s = OrderSelection({5, 3}, {2, 1});
  EXPECT_EQ(s.start, (TextPos{2, 1}));
  EXPECT_TRUE(InSelection(s, {2, 1}));
  EXPECT_TRUE(InSelection(s, {79, 2}));
  EXPECT_FALSE(InSelection(s, {5, 3}));
  // A line selection ends at column 0 of the line after the lower one, here 5, so it takes in that
  // line's end.
  EXPECT_EQ(LineSelection(4, 2).end, (TextPos{0, 5}));
  // In "a漢" the kanji covers columns 1 and 2. Column 2 steps back to 1, and column 1 is already a
  // character start and stays.
  EXPECT_EQ(StepOffTrail(Sjis("a漢"), 2), 1);
  EXPECT_EQ(StepOffTrail(Sjis("a漢"), 1), 1);
  const auto src = VectorLineSource::FromUtf8({"abc", "x"});
  // A position may be one line past the last, with column 0, so that a selection can end after the
  // final line. Within a line the column may equal the line's length.
  EXPECT_EQ(ClampToSource(src, {-3, 9}), (TextPos{0, 2}));
  EXPECT_EQ(ClampToSource(src, {9, 0}), (TextPos{3, 0}));
  // SelectionText gives no line end: a selection that runs on to the next line is cut at the end
  // of its first line.
  EXPECT_EQ(SelectionText(src, {{1, 0}, {0, 1}}), "bc");
  EXPECT_EQ(SelectionText(src, {{1, 0}, {2, 0}}), "b");
}

// The first two positions are the word where the drag began, "two" in columns 4 to 7, and the
// third is the pointer. Dragging right takes in the whole of "three", so the end becomes 13.
// Dragging left moves the start to 0 and keeps the end at 7, so the first word stays selected in
// both directions.
TEST(Selection, WordDragKeepsTheFirstWord) {
  const auto src = VectorLineSource::FromUtf8({"one two three"});
  EXPECT_EQ(ExtendByWord(src, {4, 0}, {7, 0}, {9, 0}).end, (TextPos{13, 0}));
  const Selection left = ExtendByWord(src, {4, 0}, {7, 0}, {1, 0});
  EXPECT_EQ(left.start, (TextPos{0, 0}));
  EXPECT_EQ(left.end, (TextPos{7, 0}));
}

// A selection within one line gives bare text. As soon as it reaches another line, each copied
// part ends with CR LF, the last partial one included. The quote mark goes before each part, even
// one that starts in the middle of a line.
TEST(CopyBuilders, SelectionPartsAndLineEnds) {
  const auto src = VectorLineSource::FromUtf8({"漢字abc", "middle", "end line"});
  struct Row {
    const char* fault;
    Selection s;
    const char* quote;
    std::string want;
  };
  for (const Row& r : std::vector<Row>{
           {"one line has no line end", {{2, 0}, {5, 0}}, "", Sjis("字a")},
           {"an end at column 0 adds no empty last part", {{4, 0}, {0, 2}}, "", "abc\r\nmiddle\r\n"},
           {"an end mid line copies that part with CR LF", {{4, 0}, {3, 2}}, "> ", "> abc\r\n> middle\r\n> end\r\n"},
           {"a selection past the last line stops there", {{0, 1}, {0, 9}}, "", "middle\r\nend line\r\n"}}) {
    EXPECT_EQ(CopySelectionText(src, r.s, r.quote), r.want) << r.fault;
  }
}

// The second line has 81 bytes, and a cut at 80 would split its kanji, so the whole pair is left
// out and 79 bytes remain. Lines are joined by CR LF, and the last one has none after it.
TEST(CopyBuilders, QuotedLinesCutOnACharacterBoundary) {
  VectorLineSource src;
  src.lines = {"first", std::string(79, 'x') + Sjis("漢")};
  EXPECT_EQ(CopyQuotedLines(src, 0, ">"), ">first\r\n>" + std::string(79, 'x') + "\r\n");
  EXPECT_EQ(CopyQuotedLines(src, 1, ">"), ">" + std::string(79, 'x'));
  // A start after the last line gives no value at all, which a caller can tell apart from a copy
  // that is empty.
  EXPECT_FALSE(CopyQuotedLines(src, 2, ">").has_value());
  // An empty last line gets no quote mark of its own, but the CR LF before it stays.
  src.lines = {"a", ""};
  EXPECT_EQ(CopyQuotedLines(src, 0, ">"), ">a\r\n");
}

// 80 bytes and CR LF make 82 per line, 8,200,000 bytes in all, so a fixed buffer or a size limit
// in the builder would show. The end position is the line after the last.
TEST(CopyBuilders, HundredThousandLinesInOneString) {
  VectorLineSource src;
  src.lines.assign(100000, std::string(80, 'q'));
  const std::string text = CopySelectionText(src, {{0, 0}, {0, 100000}}, "");
  EXPECT_EQ(text.size(), 100000u * 82);
}

// One search over the fixed five-line source. The expected position is compared only when a match
// is both expected and found, so the rows that expect none leave it empty.
struct FindRow {
  const char* fault;
  std::string word;  // CP932
  bool down, matchCase;
  FindContext context;
  bool found;
  TextPos at;
};

class Find : public testing::TestWithParam<FindRow> {};

TEST_P(Find, StartRuleAndDirection) {
  const FindRow& r = GetParam();
  VectorLineSource src = VectorLineSource::FromUtf8({"alpha Beta", "gamma beta", "ｱ漢字", "none", "zzz"});
  // 75 dots put "delta" in columns 75 to 79, so the match ends exactly at column 80.
  src.lines[3] = std::string(75, '.') + "delta";  // the end-of-line match
  // The bytes 0x9F and 'z' do stand side by side here, but 0x9F is the second half of the pair
  // that starts at column 0. A plain byte search would report a match in the middle of a
  // character.
  src.lines[4] = Bytes({0x88, 0x9F, 'z', 'z'});   // a trail byte equal to a lead byte
  const FindResult got = FindInSource(src, {r.word, r.down, r.matchCase}, r.context);
  EXPECT_EQ(got.found, r.found);
  if (r.found && got.found) {
    EXPECT_EQ(got.range.start, r.at);
  }
}

// A visible selection makes the search start from it instead of from the top or the bottom of the
// text.
FindContext Selected(TextPos a, TextPos b) {
  FindContext c;
  c.hasSelection = true;
  c.selectionVisible = true;
  c.selection = {a, b};
  return c;
}
// There is no selection here, so the first visible line is the starting point. The page has one
// line.
FindContext ScrolledBack(int first) {
  FindContext c;
  c.scrolledBack = true;
  c.verticalBar = true;
  c.firstVisibleLine = first;
  c.pageLines = 1;
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Find,
    testing::Values(
        FindRow{"down from the top ignores ascii case", "beta", true, false, {}, true, {6, 0}},
        FindRow{"match case skips the capital", "beta", true, true, {}, true, {6, 1}},
        FindRow{"a selected match steps to the next", "beta", true, false, Selected({6, 0}, {10, 0}), true, {6, 1}},
        FindRow{"up from a selection finds the earlier line",
                "beta",
                false,
                false,
                Selected({6, 1}, {10, 1}),
                true,
                {6, 0}},
        FindRow{"up from the text start on its line moves to earlier lines",
                "alpha",
                false,
                false,
                Selected({0, 0}, {5, 0}),
                false,
                {}},
        FindRow{"up without a selection searches the whole last line", "zz", false, true, {}, true, {2, 4}},
        FindRow{"a kanji match counts", Sjis("漢字"), true, false, {}, true, {1, 2}},
        FindRow{"a match on a trail byte is refused",
                "\x9F"
                "z",
                true,
                true,
                {},
                false,
                {}},
        FindRow{"a match ending at column 80 on the start line is found",
                "delta",
                true,
                false,
                Selected({70, 3}, {75, 3}),
                true,
                {75, 3}},
        FindRow{"scrolled back starts at the first visible line", "beta", true, false, ScrolledBack(1), true, {6, 1}},
        FindRow{"the search never wraps", "alpha", true, false, Selected({0, 0}, {5, 0}), false, {}}),
    qvtest::ByFault());

}  // namespace
