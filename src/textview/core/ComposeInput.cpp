/*
 * Turns typed UTF-8 into the CP932 character codes a composition takes, and settles key, drop and
 * drawing choices from the arguments alone, with no state kept between calls. In ClassifyTyping
 * the first code point separates a control key from text; text then loses its control characters,
 * is converted as a whole by ToCp932Whole and is split into codes by Cp932Characters. For a drop,
 * the effect is chosen first and the step follows from it.
 */
#include "textview/core/ComposeInput.h"

#include <algorithm>
#include <cstdio>

#include "platform/Cp932.h"

namespace qvtext {

namespace {

// The code point at a byte offset of UTF-8 text (an invalid byte as itself).
char32_t CodePointAt(std::string_view s, size_t at) {
  if (at >= s.size()) return 0;
  const auto b0 = static_cast<unsigned char>(s[at]);
  const size_t extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : 0;
  // A sequence cut off by the end of the text yields its first byte, as does a stray continuation
  // byte.
  if (extra == 0 || at + extra >= s.size()) return b0;
  // The mask keeps the payload bits of the lead byte: E3 81 82 has two extra bytes, so 0xE3 & 0x0F
  // gives 3, and the loop makes 0xC1 and then 0x3042.
  char32_t cp = b0 & (0x3F >> extra);
  for (size_t k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[at + k]);
    if ((b & 0xC0) != 0x80) return b0;
    cp = (cp << 6) | (b & 0x3F);
  }
  return cp;
}

bool IsControl(char32_t ch) { return ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch <= 0x9F); }

}  // namespace

bool TakesTypingKey(uint16_t vk, bool shift, bool ctrl, bool alt, bool terminal, char32_t character) {
  constexpr uint16_t kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kSpace = 0x20, kEnd = 0x23, kHome = 0x24, kDown = 0x28,
                     kDelete = 0x2E;
  if (alt) return false;
  const bool listed = vk == kBack || vk == kTab || vk == kReturn || (vk >= kSpace && vk <= kDown) || vk == kDelete ||
                      (vk >= '0' && vk <= 'Z') || (vk >= 0x60 && vk <= 0x6F);
  // A listed key is decided here and never reaches the character test below: Ctrl+A is refused
  // even if a character comes with it.
  if (listed) {
    if (!shift && !ctrl) return true;
    if (shift && !ctrl)
      return vk != kBack && vk != kTab && vk != kReturn && vk != kDelete && !(terminal && vk == kSpace);
    if (ctrl && !shift) return vk == kHome || vk == kEnd;
    return false;
  }
  return !ctrl && character >= 32 && character <= 127;
}

std::string CodePointName(char32_t ch) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(ch));
  return buffer;
}

std::optional<std::string> ToCp932Whole(std::string_view utf8, std::string* firstBad) {
  size_t bad = 0;
  std::optional<std::string> out = qv::Utf8ToCp932Strict(utf8, &bad);
  // The strict conversion reports the byte offset where it stopped, from which the character is
  // decoded again for its name.
  if (!out && firstBad) *firstBad = CodePointName(CodePointAt(utf8, bad));
  return out;
}

std::vector<uint32_t> Cp932Characters(std::string_view cp932) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < cp932.size(); ++i) {
    const auto b = static_cast<unsigned char>(cp932[i]);
    // A lead byte with no byte after it is stored alone; the pair 82 A0 becomes 0xA082.
    if (qv::IsDBCSLeadByte(b) && i + 1 < cp932.size()) {
      out.push_back(b | (static_cast<uint32_t>(static_cast<unsigned char>(cp932[i + 1])) << 8));
      ++i;
    } else {
      out.push_back(b);
    }
  }
  return out;
}

TypedInput ClassifyTyping(std::string_view utf8) {
  TypedInput in;
  if (utf8.empty()) return in;
  const char32_t first = CodePointAt(utf8, 0);
  if (IsControl(first)) {
    // Qt gives a control key alone; the rest of such a text is ignored.
    switch (first) {
      case '\r':
      case '\n':
        in.kind = TypedKind::lineBreak;
        in.characters = {'\n'};
        break;
      case '\t':
        in.kind = TypedKind::tab;
        in.characters = {'\t'};
        break;
      case 8: in.kind = TypedKind::backspace; break;
      default: break;
    }
    return in;
  }
  // Printable ASCII, the common case, needs no conversion.
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
    in.kind = TypedKind::text;
    in.characters.assign(utf8.begin(), utf8.end());
    return in;
  }
  // Printable text: control characters inside it are left out.
  std::string printable;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // The width comes from the lead byte alone; if it reaches past the end, substr shortens the
    // piece and the loop stops.
    const size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    const char32_t ch = CodePointAt(utf8, i);
    if (!IsControl(ch)) printable.append(utf8.substr(i, n));
    i += n;
  }
  // One unconvertible character refuses the whole text and leaves characters empty, so no part of
  // it is inserted.
  std::optional<std::string> bytes = ToCp932Whole(printable, &in.refusedName);
  if (!bytes) {
    in.kind = TypedKind::refused;
    return in;
  }
  in.kind = TypedKind::text;
  in.characters = Cp932Characters(*bytes);
  return in;
}

DropEffect ChooseDropEffect(bool composing, bool allowsMove, bool shift, bool ctrl, bool fromThisPane) {
  if (!composing) return DropEffect::none;
  // Shift is tested first, so Shift and Ctrl together still move.
  if (allowsMove && (shift || (!ctrl && fromThisPane))) return DropEffect::move;
  return DropEffect::copy;
}

DropStep ChooseDropStep(DropEffect effect, bool fromThisPane, bool dropInSelection) {
  if (effect == DropEffect::none) return DropStep::refuse;
  // A drop onto the own selection: only this pane's text keeps a selection.
  if (fromThisPane && dropInSelection) return DropStep::refuse;
  // A move from another source is only an insertion on this side.
  return fromThisPane && effect == DropEffect::move ? DropStep::moveBlock : DropStep::insert;
}

int DropScrollLines(int y, int viewportHeight) {
  // In a viewport 100 high, y 0 to 8 scrolls up and 90 or more scrolls down; where the zones
  // overlap in a very low viewport, up wins.
  if (y < 9) return -1;
  if (y >= viewportHeight - 10) return 1;
  return 0;
}

std::array<MarkStroke, 3> LineEndStrokes(int x, int y, int cellWidth, int lineHeight, LineEndMark mark) {
  // Integer division: a line height of 16 and a cell width of 8 give q = 4 and h = 4, so the
  // end-of-text shaft runs from (x, y + 8) to (x + 8, y + 8).
  const int q = lineHeight / 4, h = cellWidth / 2;
  if (mark == LineEndMark::endOfText)
    return {{{x, y + 2 * q, x + 2 * h, y + 2 * q}, {x, y + 2 * q, x + h, y + q}, {x, y + 2 * q, x + h, y + 3 * q}}};
  return {
      {{x + h, y + q, x + h, y + 3 * q}, {x + h, y + 3 * q, x, y + 2 * q}, {x + h, y + 3 * q, x + 2 * h, y + 2 * q}}};
}

}  // namespace qvtext
