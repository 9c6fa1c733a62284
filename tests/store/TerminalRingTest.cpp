// The terminal ring's own rules: new lines and scrolling of a full ring,
// resizing that keeps the newest lines in order, and restoring a stored
// buffer whose values may be anything.
#include "store/TerminalRing.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "support/CaseName.h"

namespace {

// Writes "L<n>" into the current row, then a new line, count times.
void WriteNumberedLines(CTerminalRing& ring, int first, int count) {
  // Leaves the ring on the last line written: count lines take count - 1 calls of NewLine. Ten
  // lines in a ring of ten therefore fill it without scrolling, with linesAdded at 9.
  for (int i = 0; i < count; ++i) {
    const std::string text = "L" + std::to_string(first + i);
    // No terminator is copied, so reading the text back relies on the rest of the row being zero.
    std::copy(text.begin(), text.end(), ring.CurrentRow());
    if (i + 1 < count) ring.NewLine();
  }
}

std::string Line(const CTerminalRing& ring, int line) {
  const char* row = ring.GetTerminalLine(line);
  return row ? std::string(row, strnlen(row, CTerminalRing::kColumns)) : "<none>";
}

TEST(TerminalRing, FullRingReusesItsOldestRowAndCountsTheScroll) {
  CTerminalRing ring(10);
  WriteNumberedLines(ring, 0, 10);
  EXPECT_EQ(ring.GetCurrentLine(), 9);
  EXPECT_EQ(ring.linesAdded, 9);
  EXPECT_EQ(ring.GetStart(), 0);
  ring.NewLine();
  EXPECT_EQ(ring.GetCurrentLine(), 9) << "a full ring stays on its last line";
  EXPECT_EQ(ring.GetStart(), 1);
  EXPECT_EQ(ring.linesScrolled, 1);
  EXPECT_EQ(Line(ring, 9), "") << "the reused row is cleared";
  EXPECT_EQ(Line(ring, 0), "L1");
  EXPECT_EQ(ring.GetTerminalLine(10), nullptr);
}

struct ResizeCase {
  const char* fault;
  int lines;    // ring size
  int written;  // numbered lines written (L0 ..)
  int newSize;
  // Index of the last line kept, the smallest of written, lines and newSize, less one. For 13
  // lines in a ring of 10 grown to 30 that is 9.
  int expectCurrent;
  // The number in the first text is written minus the lines kept: 37 written and 12 kept give L25.
  const char* expectFirst;
  const char* expectLast;
};

class TerminalRingResize : public ::testing::TestWithParam<ResizeCase> {};

// A wrapped ring starts at written minus lines, so 37 lines in a ring of 20 start at row 17.
// Shrinking that to 12 puts the old start outside the new buffer, so the rows must be copied out
// in logical order and the start set to 0.
TEST_P(TerminalRingResize, KeepsTheNewestLinesInOrderFromRowZero) {
  const ResizeCase& c = GetParam();
  CTerminalRing ring(c.lines);
  WriteNumberedLines(ring, 0, c.written);
  ASSERT_TRUE(ring.Resize(c.newSize));
  EXPECT_EQ(ring.GetLineCount(), c.newSize);
  EXPECT_EQ(ring.GetStart(), 0);
  EXPECT_EQ(ring.GetCurrentLine(), c.expectCurrent);
  EXPECT_EQ(Line(ring, 0), c.expectFirst);
  EXPECT_EQ(Line(ring, c.expectCurrent), c.expectLast);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalRingResize,
    ::testing::Values(
        ResizeCase{"growing an unwrapped ring keeps every line", 10, 4, 20, 3, "L0", "L3"},
        ResizeCase{"shrinking an unwrapped ring that still fits keeps every line", 20, 5, 10, 4, "L0", "L4"},
        ResizeCase{"shrinking an unwrapped ring below its lines keeps the last ones", 20, 15, 10, 9, "L5", "L14"},
        ResizeCase{"shrinking a wrapped ring below its start index keeps the newest", 20, 37, 12, 11, "L25", "L36"},
        ResizeCase{"shrinking a wrapped ring far below its start index", 30, 55, 10, 9, "L45", "L54"},
        ResizeCase{"growing a wrapped ring keeps all of it in order", 10, 13, 30, 9, "L3", "L12"}),
    qvtest::ByFault());

TEST(TerminalRing, SizesOutsideTheRangeAreClampedAndAnEqualSizeChangesNothing) {
  CTerminalRing ring(3);
  EXPECT_EQ(ring.GetLineCount(), CTerminalRing::kMinLines);
  EXPECT_FALSE(ring.Resize(5)) << "5 clamps to the current 10";
  EXPECT_TRUE(ring.Resize(2'000'000'000));
  EXPECT_EQ(ring.GetLineCount(), CTerminalRing::kMaxLines);
  EXPECT_EQ(CTerminalRing::ClampLines(-7), CTerminalRing::kMinLines);
  // Needs a 64-bit parameter: cut to 32 bits, 1 << 40 becomes 0 and would clamp to the minimum
  // instead.
  EXPECT_EQ(CTerminalRing::ClampLines(int64_t{1} << 40), CTerminalRing::kMaxLines);
}

TEST(TerminalRing, RestoreRaisesTheSizeToTheStoredLinesAndClampsThePosition) {
  std::vector<char> rows(40 * CTerminalRing::kColumns, 0);
  rows[0] = 'a';
  rows[39 * CTerminalRing::kColumns] = 'z';
  CTerminalRing ring(3000);
  // The stored size of 30 is below the 40 rows supplied, so the row count wins, and the ring's
  // former size plays no part. Positions past the end clamp to the last row, 39, and the last
  // column, 79.
  ring.Restore(30, 40, rows.data(), 99, 200);
  EXPECT_EQ(ring.GetLineCount(), 40) << "a stored buffer larger than the maximum raises it";
  EXPECT_EQ(ring.GetCurrentLine(), 39);
  EXPECT_EQ(ring.column, 79);
  EXPECT_EQ(Line(ring, 0), "a");
  EXPECT_EQ(Line(ring, 39), "z");

  // Negative counts and a null row pointer must still leave a usable ring of the minimum size.
  ring.Restore(-5, -1, nullptr, -3, -3);
  EXPECT_EQ(ring.GetLineCount(), CTerminalRing::kMinLines);
  EXPECT_EQ(ring.GetCurrentLine(), 0);
  EXPECT_EQ(ring.column, 0);
}

TEST(TerminalRing, ResetClearsRowsAndPositionWhileZeroRowsKeepsThePosition) {
  CTerminalRing ring(10);
  // Fourteen lines wrap a ring of ten and move its start to 4, so the start of 0 after Reset is a
  // real change.
  WriteNumberedLines(ring, 0, 14);
  ring.column = 12;
  ring.ZeroRows();
  EXPECT_EQ(ring.GetCurrentLine(), 9);
  EXPECT_EQ(ring.column, 12);
  EXPECT_EQ(Line(ring, 9), "");
  ring.Reset();
  EXPECT_EQ(ring.GetCurrentLine(), 0);
  EXPECT_EQ(ring.GetStart(), 0);
  EXPECT_EQ(ring.column, 0);
}

}  // namespace
