/*
 * Cuts a paragraph into display rows that break only between characters or whole tags. A Breaker,
 * built for each call, first marks where characters and tags start; its Run then finds the width
 * limit of each row and passes that break through word wrap, kinsoku and face marks, in this
 * order, each working on the result of the one before. The Breaker only refers to the text and
 * settings, so both must outlive it.
 */
#include "textview/core/LineBreak.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "textview/core/TextChars.h"

namespace qvtext {

// The set is walked character by character, so a single byte never matches the trail byte of a
// pair: "A" (0x41) is not found in the pair 81 41.
bool IsInKinsokuSet(std::string_view character, std::string_view set) {
  if (character.empty()) return false;
  size_t i = 0;
  while (i < set.size()) {
    const bool pair = IsDBCSLeadByte(set[i]) && i + 1 < set.size();
    const size_t width = pair ? 2 : 1;
    if (character.size() == width && std::memcmp(character.data(), set.data() + i, width) == 0) return true;
    i += width;
  }
  return false;
}

bool IsKinsokuBegin(std::string_view character, const EditorSettings& settings) {
  return IsInKinsokuSet(character, settings.kinsokuBegin);
}
bool IsKinsokuEnd(std::string_view character, const EditorSettings& settings) {
  return IsInKinsokuSet(character, settings.kinsokuEnd);
}

namespace {

constexpr uint8_t kStart = 1;  // a character begins here
constexpr uint8_t kTag = 2;    // ... and it is a whole tag

class Breaker {
 public:
  Breaker(std::string_view text, const EditorSettings& s) : text_(text), s_(s), walker_(text) {
    flags_.assign(text.size(), 0);
    size_t i = 0;
    while (i < text.size()) {
      const size_t end = walker_.End(i);
      // A tag-open byte that the walker gives a length of one is not a whole tag and is treated as
      // an ordinary character.
      flags_[i] = static_cast<uint8_t>(kStart | (text[i] == kTagOpen && end - i > 1 ? kTag : 0));
      i = end;
    }
    for (const std::string& mark : s_.faceMarks)
      if (mark.size() > 1) {
        // One-byte marks are skipped because no break can split them. The pointers refer to the
        // strings in the settings.
        marks_.push_back(&mark);
        firstBytes_[static_cast<unsigned char>(mark[0])] = true;
        longestMark_ = std::max(longestMark_, mark.size());
      }
  }

  void Run(std::vector<uint32_t>& rows) {
    rows.clear();
    rows.push_back(0);
    const size_t n = text_.size();
    // The text must be longer than the prefix to count as quoted, and only the first row gets the
    // quote margin.
    const bool quoted = !s_.prefix.empty() && s_.prefix.size() < n && text_.substr(0, s_.prefix.size()) == s_.prefix;
    size_t rowStart = 0;
    bool firstRow = true;
    while (true) {
      const int width = firstRow && quoted ? s_.marginQuote : s_.marginNormal;
      size_t brk = WrapPosition(rowStart, width);
      if (brk >= n) break;
      if (s_.wordWrap) brk = WordWrap(rowStart, brk);
      if (s_.kinsokuWrap && brk < n) brk = Kinsoku(rowStart, brk);
      if (s_.faceWrap && brk < n && !marks_.empty()) brk = FaceMarks(brk);
      // Each row must take at least one character, or the loop would not end: a zero width, or a
      // rule that moved the break back to the row's start, is overridden here.
      if (brk <= rowStart) brk = End(rowStart);
      if (brk >= n) break;
      rows.push_back(static_cast<uint32_t>(brk));
      rowStart = brk;
      firstRow = false;
    }
  }

 private:
  size_t End(size_t pos) {
    if (flags_[pos] & kTag) return walker_.End(pos);
    return IsDBCSLeadByte(text_[pos]) && pos + 1 < text_.size() ? pos + 2 : pos + 1;
  }
  // Steps back by the start flags, since a CP932 byte seen from behind may be either a trail byte
  // or a character of its own.
  size_t PrevStart(size_t pos) const {
    while (pos > 0) {
      --pos;
      if (flags_[pos] & kStart) return pos;
    }
    return 0;
  }
  std::string_view CharAt(size_t pos) { return text_.substr(pos, End(pos) - pos); }
  bool IsAlnumAt(size_t pos) { return End(pos) == pos + 1 && IsAsciiAlnum(static_cast<unsigned char>(text_[pos])); }

  // The first character that would end beyond width columns, or the tag's
  // 0x01 when the width is exceeded inside a tag; the text size when the
  // rest fits.
  size_t WrapPosition(size_t rowStart, int width) {
    const long long tab = s_.tabSpace;
    long long column = 0;
    size_t i = rowStart;
    const size_t n = text_.size();
    while (i < n) {
      const unsigned char c = static_cast<unsigned char>(text_[i]);
      const size_t end = End(i);
      if (flags_[i] & kTag) {
        // The tag's text counts byte by byte without its opening and closing bytes. Overflow
        // returns the tag's start, so the whole tag goes to the next row.
        for (size_t j = i + 1; j + 1 < end; ++j) {
          const unsigned char b = static_cast<unsigned char>(text_[j]);
          if (b == '\t') column += tab - column % tab;
          else if (b != 0x01) column += 1;
          if (column > width) return i;
        }
      } else if (c == '\t') {
        // Advances to the next tab stop: with a tab of 8, column 5 becomes 8 and column 8 becomes
        // 16.
        column += tab - column % tab;
      } else if (c == 0x01 || c == 0x02) {
        // no column
      } else {
        column += static_cast<long long>(end - i);
      }
      if (column > width) return i;
      i = end;
    }
    return n;
  }

  // Moves the break back to the start of the ASCII word it would split. For "hello world" at width
  // 8 the break found is 8, on "r", and becomes 6, on "w". If the search gets back to the row's
  // first character, the original break stands and the word is cut.
  size_t WordWrap(size_t rowStart, size_t found) {
    size_t brk = found;
    while (IsAlnumAt(brk)) {
      if (brk == 0) return found;
      const size_t prev = PrevStart(brk);
      if (prev <= rowStart) return found;
      if (!IsAlnumAt(prev)) break;
      brk = prev;
    }
    return brk;
  }

  // A character that may not end a row moves down with the break; then a character that may not
  // begin a row is pulled up, which can make the row wider than its margin. Each test runs once,
  // the second on the adjusted break.
  size_t Kinsoku(size_t rowStart, size_t brk) {
    if (brk > rowStart) {
      const size_t prev = PrevStart(brk);
      if (IsKinsokuEnd(CharAt(prev), s_)) brk = prev;
    }
    if (brk < text_.size() && IsKinsokuBegin(CharAt(brk), s_)) brk = End(brk);
    return brk;
  }

  size_t FaceMarks(size_t brk) {
    const size_t n = text_.size();
    // Quick test: no first byte of any mark near the break.
    {
      const size_t lo = brk >= longestMark_ - 1 ? brk - (longestMark_ - 1) : 0;
      const size_t hi = std::min(brk + longestMark_ - 2, n - 1);
      bool any = false;
      for (size_t i = lo; i <= hi && !any; ++i) any = firstBytes_[static_cast<unsigned char>(text_[i])];
      if (!any) return brk;
    }
    for (const std::string* mark : marks_) {
      if (brk >= n) break;
      const size_t m = mark->size();
      // The window holds just the places where the mark would straddle the break: for 3 bytes and
      // a break at 10 it is bytes 8 to 11, so starts 8 and 9 are tried.
      const size_t lo = brk >= m - 1 ? brk - (m - 1) : 0;
      const size_t hi = std::min(brk + m - 2, n - 1);  // inclusive
      if (hi + 1 < lo + m) continue;
      for (size_t s = lo; s + m <= hi + 1; ++s) {
        // A match must begin on a character, not on a trail byte.
        if (!(flags_[s] & kStart)) continue;
        if (std::memcmp(text_.data() + s, mark->data(), m) == 0) {
          // Later marks are tested against the moved break, so their order in the settings can
          // matter. The start may lie before the current row; Run then forces progress.
          brk = s;
          break;
        }
      }
    }
    return brk;
  }

  std::string_view text_;
  const EditorSettings& s_;
  CharWalker walker_;
  std::vector<uint8_t> flags_;
  std::vector<const std::string*> marks_;
  std::array<bool, 256> firstBytes_{};
  size_t longestMark_ = 0;
};

}  // namespace

int ComputeLineBreaks(std::string_view text, const EditorSettings& settings, std::vector<uint32_t>& rowStarts) {
  // Empty text still has one row, starting at 0.
  if (text.empty()) {
    rowStarts.assign(1, 0);
    return 1;
  }
  Breaker breaker(text, settings);
  breaker.Run(rowStarts);
  return static_cast<int>(rowStarts.size());
}

}  // namespace qvtext
