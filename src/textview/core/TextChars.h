// The one character rule of the editor: a lead byte and the byte after it are
// one character (a lead byte at the very end stands alone); a tag, 0x01 up to
// and including the next 0x02, is one character; a lone 0x01 is one byte.
// Breaking, caret movement, deletion, search and copying all step by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Cp932.h"

namespace qvtext {

using qv::IsDBCSLeadByte;

inline constexpr size_t kMaxParagraphBytes = 3999;
inline constexpr char kTagOpen = '\x01';
inline constexpr char kTagClose = '\x02';

// Steps through one text by characters. Remembers where the next 0x02 is, so
// a walk from the start to the end stays linear however many lone 0x01 it meets.
class CharWalker {
 public:
  explicit CharWalker(std::string_view text) : text_(text) {}

  // The offset after the character that starts at pos (pos < size).
  size_t End(size_t pos) {
    const unsigned char c = static_cast<unsigned char>(text_[pos]);
    if (c == 0x01) {
      size_t close = NextClose(pos + 1);
      return close == std::string_view::npos ? pos + 1 : close + 1;
    }
    if (IsDBCSLeadByte(c) && pos + 1 < text_.size()) return pos + 2;
    return pos + 1;
  }
  bool IsTagAt(size_t pos) { return text_[pos] == kTagOpen && NextClose(pos + 1) != std::string_view::npos; }
  // The start of the character that holds pos (pos <= size), walking from
  // from, a known character start at or before pos.
  size_t StartAtOrBefore(size_t pos, size_t from = 0) {
    size_t at = from;
    while (at < pos) {
      size_t end = End(at);
      if (end > pos) return at;
      at = end;
    }
    return at;
  }
  std::string_view text() const { return text_; }

 private:
  size_t NextClose(size_t from) {
    if (knownClose_ != std::string_view::npos && knownClose_ >= from && from >= knownFrom_) return knownClose_;
    if (noneFrom_ <= from) return std::string_view::npos;
    size_t found = text_.find(kTagClose, from);
    if (found == std::string_view::npos) {
      noneFrom_ = from;
    } else {
      knownFrom_ = from;
      knownClose_ = found;
    }
    return found;
  }

  std::string_view text_;
  size_t knownFrom_ = 0;
  size_t knownClose_ = std::string_view::npos;
  size_t noneFrom_ = std::string_view::npos;
};

// The bytes of a character value as typed: one byte, or two bytes low byte first.
inline std::string CharBytes(uint32_t character) {
  std::string bytes(1, static_cast<char>(character & 0xFF));
  if (character > 0xFF) bytes += static_cast<char>((character >> 8) & 0xFF);
  return bytes;
}
// The value of the character bytes (one or two).
inline uint32_t CharValue(std::string_view bytes) {
  uint32_t v = static_cast<unsigned char>(bytes[0]);
  if (bytes.size() > 1) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[1])) << 8;
  return v;
}

inline bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline unsigned char AsciiUpper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

}  // namespace qvtext
