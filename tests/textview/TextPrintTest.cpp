// Printing without a printer: the pagination of a page, the job name and the
// printed text of whole and selected lines.
#include <gtest/gtest.h>

#include <string>

#include "support/CaseName.h"
#include "textview/LineSourceFixture.h"
#include "textview/core/TextPrint.h"

using namespace qvtext;
using qvtest::Sjis;
using qvtest::VectorLineSource;

namespace {

// One row is a page and what Paginate must make of it. When fits is false the numbers after it are
// only fillers, because the test stops before it compares them.
struct PageRow {
  const char* fault;
  PageGeometry page;
  bool fits;
  int top, left, linesPerPage;
  int64_t pages;
};

// The page is square and has the same resolution both ways, so a row names one size and one dpi,
// and equal margins give equal top and left offsets. Margins are in millimetres, height and
// lineHeight in pixels.
PageGeometry Page(int height, int dpi, int top, int bottom, int left, int lineHeight, bool numbers, int64_t lines) {
  PageGeometry g;
  g.pageWidth = height;
  g.pageHeight = height;
  g.dpiX = g.dpiY = dpi;
  g.marginTop = top;
  g.marginBottom = bottom;
  g.marginLeft = left;
  g.lineHeight = lineHeight;
  g.pageNumbers = numbers;
  g.lineCount = lines;
  return g;
}

class PaginationTable : public testing::TestWithParam<PageRow> {};

// The expected values follow from whole-number division. At 600 dpi, 12 mm is 12 * 600 / 25 = 288
// pixels; 7016 - 2 * 288 leaves 6440, which holds 64 lines of 100. With page numbers, 1000 / 20 =
// 50 lines lose two to the header, so 48 remain.
TEST_P(PaginationTable, GivesOffsetsLinesAndPages) {
  const PageRow& row = GetParam();
  const Pagination p = Paginate(row.page);
  // A wrong answer here ends the row, since offsets and counts mean nothing when both sides
  // disagree on whether the page fits.
  ASSERT_EQ(p.fits, row.fits);
  if (!row.fits) return;
  EXPECT_EQ(p.topOffset, row.top);
  EXPECT_EQ(p.leftOffset, row.left);
  EXPECT_EQ(p.linesPerPage, row.linesPerPage);
  // Pages are rounded up: 101 lines at 50 a page need 3, 100 need exactly 2, and 100000 at 48 a
  // page need 2084. Zero lines give zero pages although the page itself fits.
  EXPECT_EQ(p.pages, row.pages);
}

// A4 at 600 dpi is 7016 pixels high.
INSTANTIATE_TEST_SUITE_P(
    TextPrint, PaginationTable,
    testing::Values(
        PageRow{"page numbers take two of fifty lines", Page(1000, 100, 0, 0, 0, 20, true, 96), true, 0, 0, 48, 2},
        PageRow{"twelve mm at 600 dpi is 288 pixels, divided by 25", Page(7016, 600, 12, 12, 12, 100, false, 10), true,
                288, 288, 64, 1},
        PageRow{"200 mm top and bottom on A4 leave no line", Page(7016, 600, 200, 200, 12, 100, false, 10), false, 0, 0,
                0, 0},
        PageRow{"a partial last page counts", Page(1000, 100, 0, 0, 0, 20, false, 101), true, 0, 0, 50, 3},
        PageRow{"an exact fill has no empty page", Page(1000, 100, 0, 0, 0, 20, false, 100), true, 0, 0, 50, 2},
        PageRow{"no lines, no pages", Page(1000, 100, 0, 0, 0, 20, false, 0), true, 0, 0, 50, 0},
        PageRow{"a page of two lines has none left under the header", Page(40, 100, 0, 0, 0, 20, true, 5), false, 0, 0,
                0, 0},
        PageRow{"a line higher than the page fits nowhere", Page(1000, 100, 0, 0, 0, 1001, false, 5), false, 0, 0, 0,
                0},
        PageRow{"negative margins count as none", Page(1000, 100, -40, -40, -5, 20, false, 50), true, 0, 0, 50, 1},
        PageRow{"margins beyond 200 mm count as 200 without overflow",
                Page(40000, 100, 100000, 100000, 100000, 20, false, 1), true, 800, 800, 1920, 1},
        PageRow{"a ring of 100,000 lines makes thousands of pages", Page(1000, 100, 0, 0, 0, 20, true, 100000), true, 0,
                0, 48, 2084}),
    qvtest::ByFault());

// The name holds at most 31 bytes. After thirty single bytes a two-byte character would fill bytes
// 31 and 32, so both are dropped and 30 bytes remain; after 29 it ends exactly at 31 and stays.
TEST(TextPrint, TheJobNameIsCutOnACharacterBoundary) {
  const std::string thirty(30, 'a');
  const std::string pair = Sjis("漢");
  struct Row {
    const char* fault;
    std::string title;
    std::string expected;
  } rows[] = {
      {"a lead byte at byte 31 is left out with its trail", thirty + pair, thirty},
      {"a pair ending at byte 31 stays", std::string(29, 'a') + pair + "b", std::string(29, 'a') + pair},
      {"a short title stays whole", Sjis("ﾀｰﾐﾅﾙ"), Sjis("ﾀｰﾐﾅﾙ")},
      {"single bytes are cut at 31", std::string(40, 'x'), std::string(31, 'x')},
  };
  for (const Row& r : rows) EXPECT_EQ(PrintJobName(r.title), r.expected) << r.fault;
}

// Positions are written as column, then line, and columns count bytes from zero. In "ab漢字cd" the
// pair 漢 covers columns 2 and 3 and 字 covers 4 and 5, so columns 4 to 7 give "字c": the end column
// itself is not included.
TEST(TextPrint, ASelectionPrintsItsTailHeadAndWholeLinesBetween) {
  const auto source =
      VectorLineSource::FromUtf8({"line zero", "line one", "ab漢字cd", "whole line", "日本語text", "after"});
  struct Row {
    const char* fault;
    Selection sel;
    std::vector<std::string> expected;  // UTF-8
  } rows[] = {
      {"middle of line 2 to the middle of line 4", {{2, 2}, {4, 4}}, {"漢字cd", "whole line", "日本"}},
      {"one line prints only the selected part", {{4, 2}, {7, 2}}, {"字c"}},
      {"a start inside a pair leaves that pair out", {{3, 2}, {0, 3}}, {"字cd"}},
      {"an end inside a pair keeps the pair whole", {{0, 4}, {3, 4}}, {"日本"}},
      {"an end at column 0 of a later line leaves that line out", {{0, 0}, {0, 2}}, {"line zero", "line one"}},
      {"an end past the last line stops at the last line", {{0, 5}, {0, 6}}, {"after"}},
  };
  // A boundary inside a pair is moved to the right at either end: a start at column 3 goes on to 字
  // at column 4, while an end at column 3 grows to 4 and keeps 本 whole.
  for (const Row& r : rows) {
    const PrintRange range = SelectedLines(source, r.sel);
    std::vector<std::string> got;
    // PrintedLine takes the line number of the source, not an index into the range, hence the
    // added firstLine.
    for (int i = 0; i < range.lineCount; ++i) got.push_back(PrintedLine(source, range, range.firstLine + i));
    std::vector<std::string> want;
    // The printed text is in Shift_JIS, so the UTF-8 expectations are converted before the
    // comparison.
    for (const auto& u : r.expected) want.push_back(Sjis(u));
    EXPECT_EQ(got, want) << r.fault;
  }
}

TEST(TextPrint, LinesPrintWithTabsExpandedAndControlBytesAsBlanks) {
  VectorLineSource source;
  // Explicit lengths fix how many bytes each string takes. The third line is one complete pair
  // followed by a lead byte without its trail, which must come through unchanged.
  source.lines = {"a\tb", std::string("x\x07y\x01z\x7f", 6), std::string("\x88\x9f\x82", 3), ""};
  const PrintRange all = AllLines(source);
  ASSERT_EQ(all.lineCount, 4);
  // The tab runs to the next multiple of eight: after "a" at column 0 it fills columns 1 to 7, and
  // "b" lands on column 8.
  EXPECT_EQ(PrintedLine(source, all, 0), "a       b");
  EXPECT_EQ(PrintedLine(source, all, 1), "x y z ");
  EXPECT_EQ(PrintedLine(source, all, 2), std::string("\x88\x9f\x82", 3)) << "bytes stay as they are";
  EXPECT_EQ(PrintedLine(source, all, 3), "");
}

}  // namespace
