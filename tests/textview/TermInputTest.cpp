/*
 * Checks the decisions a terminal view takes on hints, scrolling and keys by calling plain
 * functions with values, so no window or line is needed. A packed hint is decoded into an action,
 * a scrolled-back position is adjusted for new lines, and the state of the line decides whether
 * typed keys and whole texts may be sent. Most of the checks are tables in which a row holds the
 * arguments and the expected answer, and a trace names the row that fails.
 */
#include <gtest/gtest.h>

#include "store/ViewHints.h"
#include "textview/core/TermInput.h"

using namespace qvtext;

// A hint packs an operation, a column and a row into 32 bits, and the row has only 16 of them. The
// decoder therefore needs the current line to find the full line number.
TEST(TermHintDecode, Table) {
  struct Row {
    uint32_t hint;
    int current;
    TermOp op;
    int column, line, count;
  };
  const Row rows[] = {
      {HINT_REDRAW_ALL, 5, TermOp::redrawAll, 0, 0, 0},
      {MakeTermHint(TERM_HINT_REDRAW), 5, TermOp::redrawAll, 0, 0, 0},
      {MakeTermHint(TERM_HINT_SHOW_CARET), 5, TermOp::showCaret, 0, 0, 0},
      {HINT_INIT_DROP_TARGET, 5, TermOp::initDrop, 0, 0, 0},
      {MakeTermHint(TERM_HINT_LINES_MOVED, 0, 3), 9, TermOp::linesMoved, 0, 0, 3},
      {MakeTermHint(TERM_HINT_SCROLL, 0, 40000), 9, TermOp::scroll, 0, 0, 40000},
      {MakeTermHint(TERM_HINT_LINE, 12, 7), 7, TermOp::line, 12, 7, 0},
      {MakeTermHint(TERM_HINT_LINE_BATCH, 0, 6), 7, TermOp::lineBatch, 0, 6, 0},
      {MakeTermHint(TERM_HINT_ERASE_CELL, 79, 7), 7, TermOp::eraseCell, 79, 7, 0},
      // The top bit of the operation is ignored.
      {MakeTermHint(TERM_HINT_LINE, 3, 2) | 0x80000000u, 2, TermOp::line, 3, 2, 0},
      // Past 65,535 the 16-bit row names the nearest line at or before the current one.
      {MakeTermHint(TERM_HINT_LINE, 0, 70000 & 0xFFFF), 70000, TermOp::line, 0, 70000, 0},
      {MakeTermHint(TERM_HINT_LINE, 0, 69999 & 0xFFFF), 70000, TermOp::line, 0, 69999, 0},
      {MakeTermHint(TERM_HINT_LINE, 0, 65535), 65536, TermOp::line, 0, 65535, 0},
      {MakeTermHint(TERM_HINT_LINE, 0, 99999 & 0xFFFF), 99999, TermOp::line, 0, 99999, 0},
      // Other values and the document's own hints are no terminal hint.
      {0x03000000u, 5, TermOp::none, 0, 0, 0},
      {HINT_EVENT_APPENDED, 5, TermOp::none, 0, 0, 0},
  };
  // The fields an operation does not use are compared too and must be 0, so a decoder that leaves
  // stray bits in them fails.
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.hint << " current " << std::dec << r.current);
    const TermHintAction a = DecodeTermHint(r.hint, r.current);
    EXPECT_EQ(a.op, r.op);
    EXPECT_EQ(a.column, r.column);
    EXPECT_EQ(a.line, r.line);
    EXPECT_EQ(a.count, r.count);
  }
}

// When lines scroll off, the position moves up by the same number so that the same text stays in
// view. From 10 with 3 lines it becomes 7 and nothing is left over. From 1 only one line can be
// absorbed, so the position stops at 0 and the other 2 are returned for the caller to handle.
TEST(TermScrollBack, KeepsTheTextInViewWhileItCan) {
  EXPECT_EQ(ScrollWhileScrolledBack(10, 3).position, 7);
  EXPECT_EQ(ScrollWhileScrolledBack(10, 3).remaining, 0);
  EXPECT_EQ(ScrollWhileScrolledBack(1, 3).position, 0);
  EXPECT_EQ(ScrollWhileScrolledBack(1, 3).remaining, 2);
  EXPECT_EQ(ScrollWhileScrolledBack(0, 3).remaining, 3);
}

// Typed keys and whole texts get separate verdicts for the same state. A patrol without permission
// to type is decided first: in the last row it wins over a running transfer. A whole text also
// needs an open line and no other text being sent, while a typed key still gets the send verdict
// in those two states.
TEST(TermInputVerdicts, Table) {
  using V = TermInputVerdict;
  struct Row {
    TermInputState s;  // patrol, allowed, open, transfer, send
    V typing, text;
  };
  const Row rows[] = {
      {{false, false, true, false, false}, V::send, V::send},
      {{true, false, true, false, false}, V::patrolRefused, V::unavailable},
      {{true, true, true, false, false}, V::send, V::send},
      {{false, false, false, false, false}, V::send, V::unavailable},  // the line refuses the byte
      {{false, false, true, true, false}, V::transferBusy, V::transferBusy},
      {{true, true, true, true, false}, V::transferBusy, V::transferBusy},
      {{false, false, true, false, true}, V::send, V::unavailable},
      {{true, false, true, true, true}, V::patrolRefused, V::unavailable},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.s.autoPatrol << r.s.typingAllowed << r.s.lineOpen << r.s.transfer
                                    << r.s.textSend);
    EXPECT_EQ(TypingVerdict(r.s), r.typing);
    EXPECT_EQ(TextInputVerdict(r.s), r.text);
  }
}

// The same key can change sides with its modifiers. Shift leaves 'A' as typing but takes 0x20 and
// 0x0D away, and Ctrl takes 'A' away but leaves 0x24 and 0x23, though not 0x26.
TEST(TermTypingKeys, Table) {
  struct Row {
    uint16_t vk;
    bool shift, ctrl, alt, typing;
  };
  const Row rows[] = {
      {'A', false, false, false, true},  {'A', true, false, false, true},   {'A', false, true, false, false},
      {'A', false, false, true, false},  {0x20, false, false, false, true}, {0x20, true, false, false, false},
      {0x0D, false, false, false, true}, {0x0D, true, false, false, false}, {0x24, false, true, false, true},
      {0x23, false, true, false, true},  {0x26, false, true, false, false}, {0x70, false, false, false, false},
      {0x60, false, false, false, true}, {0x2E, true, false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.vk << r.shift << r.ctrl << r.alt);
    EXPECT_EQ(TermTakesTypingKey(r.vk, r.shift, r.ctrl, r.alt), r.typing);
  }
}
