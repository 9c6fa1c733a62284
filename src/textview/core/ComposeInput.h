// What the message pane decides without a window while it edits a
// composition: which keys bypass the key table, what a typed text becomes
// (the characters CComDoc::InsertChar takes, or a refusal), the effect and
// the step of a drop, the auto-scroll of a drag and the strokes of the
// line-end marks. Nothing here edits; the pane does that.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvtext {

// Whether a key goes straight to the view rather than to the key table:
// Backspace, Tab, Enter, Space through Down, Delete, "0"-"Z" and the keypad
// (virtual keys) with no modifier; with Shift alone except Backspace, Tab,
// Enter and Delete (the terminal also leaves Shift+Space to the table); with
// Ctrl alone Home and End; Alt never. Another key whose character is 32-127
// is taken with no modifier or Shift alone.
bool TakesTypingKey(uint16_t virtualKey, bool shift, bool ctrl, bool alt, bool terminal = false,
                    char32_t character = 0);

// "U+XXXX" (at least four hex digits) of a character.
std::string CodePointName(char32_t ch);

// UTF-8 text as CP932 bytes, strictly; nothing, with *firstBad set to the
// CodePointName of the first character CP932 cannot hold (or of the first
// invalid byte), when the text does not convert as a whole.
std::optional<std::string> ToCp932Whole(std::string_view utf8, std::string* firstBad = nullptr);

// What one typed text does in a composition.
enum class TypedKind {
  ignored,    // empty, or a control character other than the three below
  lineBreak,  // Enter (CR or LF): LF
  tab,
  backspace,
  text,     // printable characters
  refused,  // printable, but CP932 cannot hold one of them
};
struct TypedInput {
  TypedKind kind = TypedKind::ignored;
  // For InsertChar: one or two bytes each, lead byte low and trail byte high.
  std::vector<uint32_t> characters;
  std::string refusedName;  // CodePointName of the first character refused
  // Only these delete the selection first; other control characters leave it.
  bool DeletesSelection() const { return kind != TypedKind::ignored && kind != TypedKind::refused; }
};
TypedInput ClassifyTyping(std::string_view utf8);

// The characters of CP932 text in InsertChar's form.
std::vector<uint32_t> Cp932Characters(std::string_view cp932);

// The effect of text dragged over a composing pane.
enum class DropEffect { none, copy, move };
// Move when the source allows it and either Shift is held or (Ctrl is not
// held and the text comes from this pane); else copy. None when not composing.
DropEffect ChooseDropEffect(bool composing, bool allowsMove, bool shift, bool ctrl, bool fromThisPane);

// What a drop at the caret does.
enum class DropStep { refuse, moveBlock, insert };
DropStep ChooseDropStep(DropEffect effect, bool fromThisPane, bool dropInSelection);

// The lines a drag scrolls at a height of the viewport: -1 within 9 pixels of
// the top, 1 within 10 of the bottom, else 0.
int DropScrollLines(int y, int viewportHeight);

// The marks after a paragraph's last row, drawn in the cell after its text.
enum class LineEndMark { endOfText, lineBreak };
struct MarkStroke {
  int x1, y1, x2, y2;
  bool operator==(const MarkStroke&) const = default;
};
// With q = lineHeight / 4 and h = cellWidth / 2: the end of text is a
// left-pointing arrow, a line break a down arrow.
std::array<MarkStroke, 3> LineEndStrokes(int x, int y, int cellWidth, int lineHeight, LineEndMark mark);

}  // namespace qvtext
