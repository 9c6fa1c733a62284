/*
 * Makes the terminal view's decisions from the arguments alone, keeping no state: a packed hint
 * becomes an operation, a scroll count is split between position and contents, and the input flags
 * become a verdict. An action has only the fields its operation uses filled in; the others stay 0.
 */
#include "textview/core/TermInput.h"

#include <algorithm>

#include "store/ViewHints.h"
#include "textview/core/ComposeInput.h"

namespace qvtext {

TermHintAction DecodeTermHint(uint32_t hint, int currentLine) {
  TermHintAction a;
  // The two hints compared as whole values come first, before the bits are split into operation,
  // column and row.
  if (hint == HINT_REDRAW_ALL) {
    a.op = TermOp::redrawAll;
    return a;
  }
  if (hint == HINT_INIT_DROP_TARGET) {
    a.op = TermOp::initDrop;
    return a;
  }
  const uint32_t op = (hint >> 24) & 0x7Fu;  // the top bit is ignored
  const int column = static_cast<int>(TermHintColumn(hint));
  const int low = static_cast<int>(TermHintRow(hint));
  const int current = std::max(currentLine, 0);
  const int line = current - ((current - low) & 0xFFFF);
  switch (op) {
    case TERM_HINT_SHOW_CARET: a.op = TermOp::showCaret; break;
    case TERM_HINT_REDRAW: a.op = TermOp::redrawAll; break;
    case TERM_HINT_LINES_MOVED:
      a.op = TermOp::linesMoved;
      a.count = low;
      break;
    case TERM_HINT_SCROLL:
      a.op = TermOp::scroll;
      a.count = low;
      break;
    case TERM_HINT_LINE:
    case TERM_HINT_LINE_BATCH:
    case TERM_HINT_ERASE_CELL:
      a.op = op == TERM_HINT_LINE ? TermOp::line : op == TERM_HINT_LINE_BATCH ? TermOp::lineBatch : TermOp::eraseCell;
      a.column = column;
      a.line = line;
      break;
    default: break;
  }
  return a;
}

ScrollBackStep ScrollWhileScrolledBack(int position, int count) {
  // With position 3 and count 5, the position becomes 0 and 2 lines remain. A negative count or
  // position takes nothing.
  const int take = std::max(0, std::min(count, position));
  return {position - take, count - take};
}

TermInputVerdict TypingVerdict(const TermInputState& s) {
  // The patrol is tested first, so its refusal is reported even while a transfer runs.
  if (s.autoPatrol && !s.typingAllowed) return TermInputVerdict::patrolRefused;
  if (s.transfer) return TermInputVerdict::transferBusy;
  return TermInputVerdict::send;
}

TermInputVerdict TextInputVerdict(const TermInputState& s) {
  // Unlike typing, a closed line is refused here, and before the transfer test, so it gives no
  // beep.
  if (s.textSend || !s.lineOpen) return TermInputVerdict::unavailable;
  if (s.autoPatrol && !s.typingAllowed) return TermInputVerdict::unavailable;
  if (s.transfer) return TermInputVerdict::transferBusy;
  return TermInputVerdict::send;
}

bool TermTakesTypingKey(uint16_t vk, bool shift, bool ctrl, bool alt) {
  return TakesTypingKey(vk, shift, ctrl, alt, true);
}

}  // namespace qvtext
