// What the terminal view decides without a window: the terminal hints
// decoded into an operation with its column, logical line and count; the
// scrolled-back arithmetic of a ring scroll; whether typing, a paste or a
// drop may go to the host; and which keys bypass the accelerators.
#pragma once

#include <cstdint>

namespace qvtext {

enum class TermOp {
  none,        // not a terminal hint: ignored
  redrawAll,   // follow the end, repaint, place the caret
  showCaret,   // place the caret, show it again
  linesMoved,  // follow the end
  scroll,      // the oldest `count` lines were dropped
  line,        // one line changed from `column`
  lineBatch,   // as line, but nothing drawn while the vertical bar is shown
  eraseCell,   // one blank at `column`
  initDrop,    // register for drops
};

struct TermHintAction {
  TermOp op = TermOp::none;
  int column = 0;
  int line = 0;   // logical line of the line operations
  int count = 0;  // lines of linesMoved and scroll
};

// The hint as an action. Line hints carry only the low 16 bits of the
// logical line; it is taken as the nearest line at or before `currentLine`
// with those bits, so a ring of more than 65,536 lines names the right one.
TermHintAction DecodeTermHint(uint32_t hint, int currentLine);

// A ring scroll of `count` lines seen while scrolled back at `position`:
// the position goes down by what it can so that the same text stays in
// view; what is left of the count still moves the contents.
struct ScrollBackStep {
  int position = 0;
  int remaining = 0;
};
ScrollBackStep ScrollWhileScrolledBack(int position, int count);

// The conditions under which the terminal sends what the user gives it.
struct TermInputState {
  bool autoPatrol = false;     // an auto patrol runs
  bool typingAllowed = false;  // the option to type during an auto patrol
  bool lineOpen = false;       // port or socket open
  bool transfer = false;       // a B Plus transfer runs on the line
  bool textSend = false;       // a text send runs
};

enum class TermInputVerdict {
  send,           // go ahead
  patrolRefused,  // event 1058 and a beep
  transferBusy,   // a beep: the bytes would break the transfer's packets
  unavailable,    // nothing (the line refuses, or a send runs)
};

// Typing: the line itself refuses a byte when it is closed.
TermInputVerdict TypingVerdict(const TermInputState& s);
// A paste or a drop handed to the text send (also the paste's enabling).
TermInputVerdict TextInputVerdict(const TermInputState& s);

// Whether a key goes straight to the terminal rather than to the key table:
// Backspace, Tab, Enter, Space through Down, Delete, "0"-"Z" and the keypad
// (virtual keys), with no modifier; with Shift alone except Backspace, Tab,
// Enter, Delete and Space; with Ctrl alone Home and End. Alt: never.
bool TermTakesTypingKey(uint16_t virtualKey, bool shift, bool ctrl, bool alt);

}  // namespace qvtext
