// The receive filter on the terminal ring: one table of received chunks and
// the rows, position and output they must leave, then the hints it sends,
// the Telnet gate's bytes, and the line's own answers to BEL and ENQ.
#include "line/ReceiveFilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LineHarness.h"
#include "line/LineStrings.h"
#include "store/TerminalRing.h"
#include "store/ViewHints.h"
#include "support/CaseName.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {

// Keeps the hints in the order of the calls and only counts BEL and ENQ. A test that looks at one
// chunk at a time has to clear the hints in between.
class RecordingFilterSink : public ReceiveFilterSink {
 public:
  void OnTermHint(uint32_t hint) override { hints.push_back(hint); }
  void OnBell() override { ++bells; }
  void OnEnquiry() override { ++enquiries; }
  std::vector<uint32_t> hints;
  int bells = 0;
  int enquiries = 0;
};

// A full row may have no NUL within its columns, so the length is bounded by kColumns. Cells after
// the text do not show up in the result, but blanks written by a BS or skipped by a bare LF do.
std::string Row(const CTerminalRing& ring, int line) {
  const char* row = ring.GetTerminalLine(line);
  return std::string(row, strnlen(row, CTerminalRing::kColumns));
}

// The chunks of a case go through one filter in order, so what it carries from one chunk to the
// next counts. Cases without BEL or ENQ leave the trailing counters at zero.
struct FilterCase {
  const char* fault;
  std::vector<std::string> chunks;
  std::vector<std::string> rows;  // logical lines 0.. up to the current one
  int column;
  std::string output;  // all chunks' output together
  int bells = 0;
  int enquiries = 0;
  int ringLines = 10;
};

class ReceiveFilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ReceiveFilterTable, LeavesTheRowsPositionAndOutputItShould) {
  const FilterCase& c = GetParam();
  CTerminalRing ring(c.ringLines);
  RecordingFilterSink sink;
  CReceiveFilter filter(ring, sink);
  std::string output;
  for (const std::string& chunk : c.chunks) {
    // One byte more than the size told to the filter: the text is closed with a NUL at out[n], and
    // n may be as large as that size.
    char out[CReceiveFilter::kOutputSize + 1];
    const int n = filter.Filter(out, CReceiveFilter::kOutputSize, chunk.data(), static_cast<int>(chunk.size()));
    // A chunk can give one byte more than it holds. Of the split pair, "ab" and the lead byte are
    // 3 bytes in and 2 out; the trail byte and "c" are 2 in and 3 out, because the held lead byte
    // goes out with its trail.
    ASSERT_LE(n, static_cast<int>(chunk.size()) + 1) << "a pending lead byte is the only byte carried over";
    EXPECT_EQ(out[n], '\0');
    output.append(out, static_cast<size_t>(n));
  }
  std::vector<std::string> rows;
  // The current line is included even when it is still empty. Twelve lines sent to the ring of 10
  // leave ten rows here, "2" to "B".
  for (int i = 0; i <= ring.GetCurrentLine(); ++i) rows.push_back(Row(ring, i));
  EXPECT_EQ(rows, c.rows);
  EXPECT_EQ(ring.column, c.column);
  EXPECT_EQ(output, c.output);
  EXPECT_EQ(sink.bells, c.bells);
  EXPECT_EQ(sink.enquiries, c.enquiries);
}

// Takes two cells and is kept on one row: after 78 cells it fills the 80 columns exactly, after 79
// it moves down whole and leaves the last cell empty.
const std::string kPair = "\x82\xa0";  // a Shift-JIS pair

// Three cases worth tracing. In "abcde\nX" and eight BS, X lands at column 5 and the position
// becomes 6, so six BS are output and the last two, at column 0, are not. In "ab", a lead byte, CR
// and "cd", the CR goes back to column 0 and "cd" overwrites "ab", leaving the lead byte in the
// third cell. The case with a NUL gives its length, 8, because a plain literal would end at the
// NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiveFilterTable,
    ::testing::Values(
        FilterCase{"a pair arriving at column 79 moves to the next line whole",
                   {std::string(79, 'a') + kPair},
                   {std::string(79, 'a'), kPair},
                   2,
                   std::string(79, 'a') + kPair},
        FilterCase{"a pair split across two chunks is written whole",
                   {"ab\x82",
                    "\xa0"
                    "c"},
                   {"ab" + kPair + "c"},
                   5,
                   "ab" + kPair + "c"},
        FilterCase{"a lead byte as the last byte of a chunk stays pending", {"ab\x82"}, {"ab"}, 2, "ab"},
        FilterCase{"ENQ in the middle of a chunk is dropped",
                   {"a\x05"
                    "b"},
                   {"ab"},
                   2,
                   "ab"},
        FilterCase{"ENQ as the last byte of a chunk is answered", {"ab\x05"}, {"ab"}, 2, "ab", 0, 1},
        FilterCase{"a BS at column 0 is not output and changes nothing",
                   {"\b"
                    "abc"},
                   {"abc"},
                   3,
                   "abc"},
        FilterCase{"a BS blanks the cell before and is output", {"abc\b"}, {"ab "}, 2, "abc\b"},
        FilterCase{
            "after a bare LF text lands at the kept column of the new row", {"abc\nd"}, {"abc", "   d"}, 4, "abc\nd"},
        FilterCase{"after a bare LF a BS never reaches into the row before",
                   {"abcde\nX\b\b\b\b\b\b\b\b"},
                   {"abcde", "      "},
                   0,
                   "abcde\nX\b\b\b\b\b\b"},
        FilterCase{"CR LF starts the next line at column 0", {"abc\r\ndef"}, {"abc", "def"}, 3, "abc\r\ndef"},
        FilterCase{"a row that fills wraps to column 0 of the next line",
                   {std::string(85, 'x')},
                   {std::string(80, 'x'), "xxxxx"},
                   5,
                   std::string(85, 'x')},
        FilterCase{"a pair that fills the row exactly wraps after it",
                   {std::string(78, 'y') + kPair + "z"},
                   {std::string(78, 'y') + kPair, "z"},
                   1,
                   std::string(78, 'y') + kPair + "z"},
        FilterCase{
            "a lead byte before CR stands alone and the CR still acts", {"ab\x82\rcd"}, {"cd\x82"}, 2, "ab\x82\rcd"},
        FilterCase{
            "a lead byte before LF stands alone and the LF is not swallowed", {"\x82\n"}, {"\x82", " "}, 1, "\x82\n"},
        FilterCase{"a lead byte before BS stands alone and the BS erases it", {"a\x82\b"}, {"a "}, 1, "a\x82\b"},
        FilterCase{"a lead byte before ENQ at the end stands alone and ENQ is answered",
                   {"a\x82\x05"},
                   {"a\x82"},
                   2,
                   "a\x82",
                   0,
                   1},
        FilterCase{"a lead byte before a byte above 0xFC gives two cells", {"\x82\xfd"}, {"\x82\xfd"}, 2, "\x82\xfd"},
        FilterCase{
            "a lone byte of the trail range is a single cell", {"\xa0\x40\x80"}, {"\xa0\x40\x80"}, 3, "\xa0\x40\x80"},
        FilterCase{"NUL, other control bytes and ESC are dropped; the rest of a sequence is shown",
                   {std::string("a\0\x01\x1b[1mb", 8)},
                   {"a[1mb"},
                   5,
                   "a[1mb"},
        FilterCase{"DEL is a cell of its own",
                   {"a\x7f"
                    "b"},
                   {"a\x7f"
                    "b"},
                   3,
                   "a\x7f"
                   "b"},
        FilterCase{"BEL is reported and not output",
                   {"a\x07"
                    "b"},
                   {"ab"},
                   2,
                   "ab",
                   1},
        FilterCase{"a full ring keeps its newest lines",
                   {"0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\nA\r\nB"},
                   {"2", "3", "4", "5", "6", "7", "8", "9", "A", "B"},
                   1,
                   "0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\nA\r\nB"}),
    qvtest::ByFault());

// A line hint carries the first changed column and the lines added so far in the same chunk. The
// count starts again with each chunk, while the column goes on: the first chunk ends at column 2,
// where "cd" then begins.
TEST(ReceiveFilter, TellsTheViewsTheChangedColumnsAndTheLineCountsOfAChunk) {
  CTerminalRing ring(3);  // 10 rows
  RecordingFilterSink sink;
  CReceiveFilter filter(ring, sink);
  char out[64];
  filter.Filter(out, sizeof out - 1, "ab", 2);
  EXPECT_EQ(sink.hints, std::vector<uint32_t>{MakeTermHint(TERM_HINT_LINE, 0, 0)});
  EXPECT_TRUE(ring.repaintPending);
  sink.hints.clear();
  filter.Filter(out, sizeof out - 1, "cd\r\nef\r\ngh\b", 11);
  EXPECT_EQ(sink.hints, (std::vector<uint32_t>{
                            MakeTermHint(TERM_HINT_LINE, 2, 0),        // "cd" after "ab", at the CR
                            MakeTermHint(TERM_HINT_LINE, 0, 1),        // "ef", one line added so far
                            MakeTermHint(TERM_HINT_LINE_BATCH, 0, 2),  // "gh" once two lines were added
                            MakeTermHint(TERM_HINT_ERASE_CELL, 1, 2),  // the BS
                            MakeTermHint(TERM_HINT_LINES_MOVED, 0, 2),
                        }))
      << "after the BS nothing is left to tell for the current line";
  sink.hints.clear();
  // A full ring: the lines scroll out.
  std::string many;
  for (int i = 0; i < 12; ++i) many += "x\r\n";
  filter.Filter(out, sizeof out - 1, many.data(), static_cast<int>(many.size()));
  const std::vector<uint32_t>& h = sink.hints;
  ASSERT_GE(h.size(), 2u);
  // The ring stood at row 2 of 10. Seven of the twelve line ends move the current line down to row
  // 9, and the other five push old rows out.
  EXPECT_EQ(h[h.size() - 2], MakeTermHint(TERM_HINT_LINES_MOVED, 0, 7));
  EXPECT_EQ(h.back(), MakeTermHint(TERM_HINT_SCROLL, 0, 5));
}

// The smallest gate with a memory: what a byte means depends on the one before, so the filter has
// to ask it for the bytes one by one and in order.
class TestGate : public ReceiveByteGate {
 public:
  // 0xFF 0xFF is a literal 0xFF; 0xFF and any other byte are swallowed.
  Outcome Filter(unsigned char b) override {
    // The flag is cleared before the answer, so the second 0xFF of a pair does not begin a new
    // command.
    if (inCommand_) {
      inCommand_ = false;
      return b == 0xFF ? literalFF : swallow;
    }
    if (b == 0xFF) {
      inCommand_ = true;
      return swallow;
    }
    return pass;
  }

 private:
  bool inCommand_ = false;
};

TEST(ReceiveFilter, ALiteral0xFFFromTheTelnetGateGoesToTheTextButNotToTheRing) {
  CTerminalRing ring(10);
  RecordingFilterSink sink;
  CReceiveFilter filter(ring, sink);
  TestGate gate;
  char out[64];
  // The literal is split because a hex escape takes in the hex digits that follow: "\xffb" would
  // be read as one escape.
  const std::string in =
      "a\xff\xff"
      "b\xff\xf9"
      "c";
  // Seven bytes go in. The first 0xFF is swallowed and the second comes back as a literal, then
  // 0xFF 0xF9 disappears as a command. That leaves four bytes of text, but only three cells in the
  // ring.
  const int n = filter.Filter(out, sizeof out - 1, in.data(), static_cast<int>(in.size()), &gate);
  EXPECT_EQ(std::string(out, static_cast<size_t>(n)),
            "a\xff"
            "bc");
  EXPECT_EQ(Row(ring, 0), "abc");
}

TEST(ReceiveFilter, AFullOutputDropsBytesWhileTheRingStillGetsThem) {
  CTerminalRing ring(10);
  RecordingFilterSink sink;
  CReceiveFilter filter(ring, sink);
  char out[8];
  const std::string in = "abcde" + kPair + kPair;
  // With room for 6, one byte is free after "abcde". Neither pair goes out, not even half of one,
  // while the ring takes all nine cells.
  const int n = filter.Filter(out, 6, in.data(), static_cast<int>(in.size()));
  EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "abcde") << "a pair needs two bytes of room";
  EXPECT_EQ(Row(ring, 0), "abcde" + kPair + kPair);
}

// --- Through the document's line.

using linetest::Harness;

TEST(LineReceive, BelIsAnEventAndEnqAtTheEndIsAnsweredOnTheLineAndStartsATransfer) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("enq");
  Harness h;
  auto port = h.UseFakePort();
  h.Connect(*port);
  const auto transfers = [&] { return h.doc.CountEvent(IDS_BPLUS_STARTED); };
  port->Feed("ring\x07\r\n");
  ASSERT_TRUE(h.ServeUntil([&] { return h.doc.CountEvent(IDS_BELL) == 1; }));
  port->Feed("x\x05y");
  // That nothing happens cannot be waited for, so the loop serves for 50 ms to give a transfer
  // time to show up.
  h.Serve(50);
  EXPECT_EQ(transfers(), 0) << "ENQ inside a chunk is dropped";
  EXPECT_FALSE(h.line().IsTransferRunning());
  port->Feed("z\x05");
  ASSERT_TRUE(h.ServeUntil([&] { return transfers() == 1; }));
  // The length is given and the digit stands in a literal of its own, since "\x100" would be read
  // as a single escape. The answer is five bytes long.
  EXPECT_EQ(port->Written(), std::string("\x10++\x10"
                                         "0",
                                         5));
  EXPECT_TRUE(h.line().IsTransferRunning());
  // Binary mode keeps the bytes of the transfer out of the terminal text from here on.
  EXPECT_EQ(h.line().Line().binaryMode.load(), 1);
  // The harness's end stops the transfer that waits for the host.
}

TEST(LineTerminal, ResizingRedrawsUnderTheWaitCursorAndClearingAsksFirst) {
  qvtest::TempDir dir;
  qvtest::RecordingUi ui;
  Harness h;
  char out[64];
  h.line().FilterReceived(out, 63, "first\r\nsecond", 13);
  // Filtering the two lines left hints of its own, which would mix with those of the resize.
  h.doc.hints.clear();
  // The ring already has this size, so the call must leave it alone. The 500 below is a real
  // change, and the text has to survive it.
  h.line().SetTerminalLines(3000);
  EXPECT_TRUE(h.doc.hints.empty()) << "the same size changes nothing";
  h.line().SetTerminalLines(500);
  EXPECT_EQ(h.doc.ring.GetLineCount(), 500);
  EXPECT_EQ(ui.waitCursorsShown(), 1);
  EXPECT_EQ(h.doc.hints, std::vector<uint32_t>{MakeTermHint(TERM_HINT_REDRAW)});
  EXPECT_EQ(std::string(h.line().GetTerminalLine(1)), "second");

  h.doc.hints.clear();
  h.doc.answers[IDS_CLEAR_TERMINAL] = IDNO;
  h.line().OnClearTerminal();
  EXPECT_EQ(std::string(h.line().GetTerminalLine(1)), "second") << "'no' keeps the terminal";
  EXPECT_TRUE(h.doc.hints.empty());
  h.doc.answers[IDS_CLEAR_TERMINAL] = IDYES;
  h.line().OnClearTerminal();
  EXPECT_EQ(h.doc.ring.GetCurrentLine(), 0);
  EXPECT_EQ(h.doc.ring.column, 0);
  EXPECT_EQ(std::string(h.line().GetTerminalLine(0)), "");
  EXPECT_EQ(h.doc.hints, std::vector<uint32_t>{MakeTermHint(TERM_HINT_REDRAW)});
  // One box for each of the two clear commands; the resizes asked nothing.
  ASSERT_EQ(h.doc.boxes.size(), 2u);
  EXPECT_EQ(h.doc.boxes[1], (std::pair<UINT, UINT>{IDS_CLEAR_TERMINAL, static_cast<UINT>(MB_YESNO)}));
}

TEST(LineTerminal, IdleSendsAPendingRepaintOnce) {
  qvtest::TempDir dir;
  Harness h;
  h.line().OnIdle();
  EXPECT_TRUE(h.doc.hints.empty());
  h.line().SetPendingRepaint(HintViewTag{7});
  // The first idle call sends the request and uses it up, so the second adds no hint. The view's
  // tag travels along as the hint's object.
  h.line().OnIdle();
  h.line().OnIdle();
  ASSERT_EQ(h.doc.hints, std::vector<uint32_t>{HINT_REPAINT_VIEW});
  EXPECT_EQ(std::get<HintViewTag>(h.doc.hintObjects[0]).tag, 7);
}

}  // namespace
