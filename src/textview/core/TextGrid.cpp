/*
 * Turns CP932 lines into draw items and turns pixels, wheel steps, selections and searches into
 * cell positions. A byte's meaning depends on the bytes before it, so the line scans start at
 * column 0 and pair a lead byte with its successor unless that is a control byte; layout,
 * StepOffTrail and ByteRoles must agree on this rule. WordClass and WordBounds build on
 * StepOffTrail, and ExtendByWord builds on them. FindInSource takes its start from the selection
 * or the scroll state, then goes line by line through SearchLine and MatchesAt. Apart from the
 * pair table, made once, no state is kept between calls.
 */
#include "textview/core/TextGrid.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>

#include "platform/Cp932.h"
#include "store/DbcsText.h"

namespace qvtext {
namespace {

// Lies above the last Unicode code point, so it can't be mistaken for a decoded character.
constexpr char32_t kNoCharacter = 0xFFFFFFFF;
constexpr char32_t kBadPair = U'\u3013';  // 〓
constexpr int kMaxColumns = 80;

// Accepts exactly one character and gives kNoCharacter for an empty string or a longer one. The
// lead byte sets n, the number of following bytes, and 0x3F >> n masks its payload bits: E3 80 93
// has n = 2, keeps 3 from the lead byte, and 3, 0, 0x13 shifted together give U+3013. The
// following bytes aren't checked for their form.
char32_t DecodeUtf8(const std::string& s) {
  if (s.empty()) return kNoCharacter;
  const unsigned char c = static_cast<unsigned char>(s[0]);
  if (c < 0x80) return s.size() == 1 ? c : kNoCharacter;
  int n = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
  if (s.size() != static_cast<size_t>(n + 1)) return kNoCharacter;  // more than one character
  char32_t cp = c & (0x3F >> n);
  for (int i = 1; i <= n; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return cp;
}

// The code point of every pair CP932 holds, kNoCharacter for the others; made once.
const std::vector<char32_t>& PairTable() {
  static std::vector<char32_t> table;
  static std::once_flag once;
  // call_once lets several threads ask for the table at the same time; after it the table is only
  // read, so the returned reference needs no lock.
  std::call_once(once, [] {
    table.assign(65536, kNoCharacter);
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!qv::IsDBCSLeadByte(static_cast<unsigned char>(lead))) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        // The index is the pair read as one big-endian number, lead 0x82 and trail 0xA0 at 0x82A0.
        // LayoutGridLine must build its index the same way. A pair that can't be converted keeps
        // kNoCharacter.
        if (auto u = qv::Cp932ToUtf8Strict(std::string_view(pair, 2))) table[lead << 8 | trail] = DecodeUtf8(*u);
      }
    }
  });
  return table;
}

// Besides choosing the swapped look, this decides pairing: a lead byte before a control byte stays
// single, so the control byte keeps a cell of its own.
bool IsControl(unsigned char b) { return b < 0x20 || b == 0x7F; }

// What a single byte shows, and whether it is a swapped control cell.
char32_t SingleByteShape(unsigned char b, bool* swapped) {
  *swapped = false;
  // Must come before the IsControl test, which would show these two as swapped 'A' and 'B'.
  if (b == 0x01) return U'[';
  if (b == 0x02) return U']';
  if (IsControl(b)) {
    *swapped = true;
    if (b == 0x1E) return U'~';
    if (b == 0x7F) return U'?';
    // Moves a control byte to the letter 0x40 above it, so 0x03 shows as a swapped 'C'.
    return static_cast<char32_t>(b + 0x40);
  }
  if (b < 0x80) return b;
  // The half-width katakana lie in the same order in both sets: 0xB1 gives 0xFF61 + 0x10 = U+FF71.
  if (b >= 0xA1 && b <= 0xDF) return static_cast<char32_t>(0xFF61 + (b - 0xA1));
  return U'?';  // 0x80, 0xA0, 0xFD-0xFF and a lead byte without its trail
}

}  // namespace

std::vector<unsigned char> ByteRoles(std::string_view text) {
  std::vector<unsigned char> roles(text.size(), 0);
  // Trail bytes can have the values of ASCII letters or of lead bytes, so a role is known only by
  // walking from the start. 82 A0 41 gives 1, 2, 0.
  for (size_t i = 0; i < text.size();) {
    if (qv::IsDBCSLeadByte(text[i]) && i + 1 < text.size() && !IsControl(static_cast<unsigned char>(text[i + 1]))) {
      roles[i] = 1;
      roles[i + 1] = 2;
      i += 2;
    } else {
      ++i;
    }
  }
  return roles;
}

std::vector<GridItem> LayoutGridLine(std::string_view expanded, const std::vector<AttributeRun>& runs,
                                     int baseAttribute, int startColumn, int endColumn, int uniformAttribute) {
  std::vector<GridItem> items;
  const int size = static_cast<int>(expanded.size());
  // A negative endColumn means the line's end, and a larger one is cut to it, so the loop below
  // never reads past the bytes.
  const int end = endColumn < 0 ? size : std::min(endColumn, size);
  const int start = std::max(startColumn, 0);
  if (start >= end) return items;
  if (baseAttribute < ATTR_NORMAL || baseAttribute > ATTR_QUERY_HIT) baseAttribute = ATTR_NORMAL;
  // The runs in force, limited as a run list is and checked.
  std::vector<AttributeRun> live;
  for (const AttributeRun& r : runs) {
    // Copying stops at ATTR_END or at the limit, whichever comes first; later runs have no effect.
    if (r.attribute == ATTR_END || static_cast<int>(live.size()) == kMaxAttributeRuns) break;
    int a = r.attribute == ATTR_NORMAL ? baseAttribute : r.attribute;
    // An attribute outside the known range falls back to the base, which was itself brought into
    // range above.
    if (a < ATTR_NORMAL || a > ATTR_QUERY_HIT) a = baseAttribute;
    live.push_back({r.offset, a});
  }
  const auto& pairs = PairTable();
  // The cursor moves only forward, so runs must be in ascending offset order: one with a large
  // offset holds back those after it. Of several runs that start within the same character, the
  // last one wins.
  size_t run = 0;
  int attribute = baseAttribute;
  items.reserve(static_cast<size_t>(end - start));
  // Starts at 0 even when startColumn is larger: the skipped bytes still settle where pairs begin
  // and which run is in force at the first item.
  for (int i = 0; i < end;) {
    const unsigned char b = static_cast<unsigned char>(expanded[i]);
    int cells = 1;
    // Looks ahead to size, not end, so a pair that straddles endColumn still becomes one item of
    // two cells.
    if (qv::IsDBCSLeadByte(b) && i + 1 < size && !IsControl(static_cast<unsigned char>(expanded[i + 1]))) cells = 2;
    // A run that starts inside the pair takes effect at its first byte.
    while (run < live.size() && live[run].offset < i + cells) attribute = live[run++].attribute;
    if (i >= start) {
      GridItem item;
      item.column = i;
      item.cells = cells;
      item.attribute = uniformAttribute ? uniformAttribute : attribute;
      if (cells == 2) {
        const char32_t cp = pairs[b << 8 | static_cast<unsigned char>(expanded[i + 1])];
        item.ch = cp == kNoCharacter ? kBadPair : cp;
      } else {
        item.ch = SingleByteShape(b, &item.swapped);
      }
      items.push_back(item);
    }
    i += cells;
  }
  return items;
}

// Undoes CellX and its margin column, shifted by half a cell. With a width of 8 and no scrolling,
// column 0 covers pixels 8 to 15: x = 11 gives 7 / 8 = 0, x = 12 gives 8 / 8 = 1. The result can
// lie outside the text; ClampToSource limits it.
TextPos PixelToCell(int x, int y, int horizontalPos, int verticalPos, const CellMetrics& m) {
  const int w = std::max(m.cellWidth, 1), h = std::max(m.lineHeight, 1);
  return {horizontalPos + (x - w / 2) / w, verticalPos + y / h};
}

ScrollLayout ComputeScrollLayout(int clientWidth, int clientHeight, int verticalBarWidth, int horizontalBarHeight,
                                 const CellMetrics& m, int scrollWidth, int lineCount) {
  // Keeps the divisions below from dividing by zero when the metrics are 0.
  const int w = std::max(m.cellWidth, 1), h = std::max(m.lineHeight, 1);
  ScrollLayout l;
  // Each bar can make the other necessary: settle in two passes.
  for (int pass = 0; pass < 2; ++pass) {
    const int width = clientWidth - (l.verticalBar ? verticalBarWidth : 0);
    const int height = clientHeight - (l.horizontalBar ? horizontalBarHeight : 0);
    l.pageColumns = std::max(width / w, 0);
    l.pageLines = std::max(height / h, 0);
    l.horizontalBar = scrollWidth > l.pageColumns;
    l.verticalBar = lineCount > l.pageLines;
  }
  // Measured again because a bar found in the second pass isn't yet taken off the page. With a
  // client of 656 x 320, bars of 16, cells of 8 x 16, 83 columns and 20 lines, the first pass
  // wants the horizontal bar only. That leaves 19 lines, so the second adds the vertical one, and
  // here the page becomes 80 x 19 with maxima 3 and 1.
  const int width = clientWidth - (l.verticalBar ? verticalBarWidth : 0);
  const int height = clientHeight - (l.horizontalBar ? horizontalBarHeight : 0);
  l.pageColumns = std::max(width / w, 0);
  l.pageLines = std::max(height / h, 0);
  l.maxHorizontal = l.horizontalBar ? std::max(scrollWidth - l.pageColumns, 0) : 0;
  l.maxVertical = l.verticalBar ? std::max(lineCount - l.pageLines, 0) : 0;
  return l;
}

void EnsureVisiblePositions(const TextPos& caret, const ScrollLayout& layout, int* horizontalPos, int* verticalPos) {
  // Without its bar a position is left as it is, not reset to 0.
  if (layout.verticalBar) {
    if (caret.line >= *verticalPos + layout.pageLines) *verticalPos = caret.line - layout.pageLines + 1;
    // Must follow the test above: with pageLines 0 that one puts the position one line past the
    // caret, and this one brings it back.
    if (caret.line < *verticalPos) *verticalPos = caret.line;
    *verticalPos = std::clamp(*verticalPos, 0, layout.maxVertical);
  }
  if (layout.horizontalBar) {
    // Text columns hpos .. hpos + pageColumns - 2 are on the page (the margin takes one).
    const int lastVisible = *horizontalPos + layout.pageColumns - 2;
    if (caret.column > lastVisible) {
      // The smallest position that still shows the caret, before rounding up. With pageColumns 20
      // and position 0, columns 0 to 18 are visible; a caret at 30 gives 30 - 18 = 12, rounded to
      // 16.
      int h = caret.column - (layout.pageColumns - 2);
      *horizontalPos = (h + 7) / 8 * 8;
    } else if (caret.column < *horizontalPos) {
      *horizontalPos = std::max(caret.column, 0) / 8 * 8;
    }
    *horizontalPos = std::clamp(*horizontalPos, 0, layout.maxHorizontal);
  }
}

int WheelScroll(int* remainder, int delta, int linesPerNotch, const ScrollLayout& layout) {
  // Leaves *remainder untouched, so a delta that can't scroll isn't saved up for later.
  if (!layout.verticalBar || linesPerNotch == 0) return 0;
  int lines = linesPerNotch;
  if (lines < 0) {
    if (layout.pageLines <= 0) return 0;
    lines = layout.pageLines;
  }
  *remainder += delta;
  // Division and remainder both round toward zero, so the rest keeps its sign. At 3 lines a notch,
  // two deltas of 60 return 0 and then -3; a single -150 returns 3 and leaves -30.
  const int notches = *remainder / 120;
  *remainder %= 120;
  return -lines * notches;
}

int StepOffTrail(std::string_view line, int column) {
  // Column 0 can't be a trail byte, and a column at or past the end has no byte to test, so both
  // come back unchanged.
  if (column <= 0 || column >= static_cast<int>(line.size())) return column;
  // Pair roles from the line start (a NUL does not end the scan here).
  int i = 0;
  while (i < column) {
    const int n = (qv::IsDBCSLeadByte(line[i]) && i + 1 < static_cast<int>(line.size()) &&
                   !IsControl(static_cast<unsigned char>(line[i + 1])))
                      ? 2
                      : 1;
    // The character at i reaches past column, so column is its second byte and i its lead.
    if (i + n > column) return i;
    i += n;
  }
  return column;
}

TextPos ClampToSource(const TextLineSource& source, TextPos p) {
  const int count = std::max(source.GetLineCount(), 0);
  // count itself is allowed: it is the position after the last line, where the length is 0 and the
  // column becomes 0. The column may still fall on a trail byte.
  p.line = std::clamp(p.line, 0, count);
  const int length = p.line < count ? static_cast<int>(source.GetLine(p.line).size()) : 0;
  p.column = std::clamp(p.column, 0, length);
  return p;
}

// Neighbouring characters of equal class form a word; the numbers matter only for equality, except
// 0, which ends a word, and 9, a trail byte that goes with its lead. Hiragana (lead 0x82) and
// katakana (lead 0x83) share class 7, so mixed kana stay together, while the full-width space 81
// 40 has class 4 to itself.
int WordClass(std::string_view line, int column) {
  if (column < 0 || column >= kMaxColumns || column >= static_cast<int>(line.size())) return 0;
  const int start = StepOffTrail(line, column);
  const unsigned char b = static_cast<unsigned char>(line[column]);
  if (start != column) return 9;  // trail byte
  if (qv::IsDBCSLeadByte(b) && column + 1 < static_cast<int>(line.size()) &&
      !IsControl(static_cast<unsigned char>(line[column + 1]))) {
    const unsigned char t = static_cast<unsigned char>(line[column + 1]);
    if (b == 0x81) return t == 0x40 ? 4 : 5;
    if (b == 0x82) return (t >= 0x40 && t <= 0x9A) ? 6 : 7;
    if (b == 0x83) return (t >= 0x40 && t <= 0x96) ? 7 : 5;
    if (b >= 0x84 && b <= 0x87) return 5;
    return 8;
  }
  // The test against 0x80 comes first so that the locale can't make high bytes count as letters.
  if ((b < 0x80 && std::isalnum(b)) || b == '_') return 3;
  if (b == ' ') return 1;
  if (b == 0) return 0;
  return 2;
}

void WordBounds(std::string_view line, int column, int* start, int* end) {
  // A column past the end becomes the length, where the class is 0, and the result is then an
  // empty range at that column.
  column = StepOffTrail(line, std::clamp(column, 0, static_cast<int>(line.size())));
  const int cls = WordClass(line, column);
  int right = column;
  int left = column;
  if (cls != 0) {
    // Goes by bytes: for a pair, column + 1 is its trail, whose class 9 is passed over. In "ab cd"
    // column 4 gives right = 5, and the loop below takes left to 3.
    right = column + 1;
    while (right < kMaxColumns) {
      const int c = WordClass(line, right);
      if (c == 0 || (c != cls && c != 9)) break;
      ++right;
    }
    // Leftwards by whole characters: a trail byte belongs to the character it ends.
    while (left > 0) {
      const int previous = StepOffTrail(line, left - 1);
      const int c = WordClass(line, previous);
      if (c == 0 || c != cls) break;
      left = previous;
    }
  }
  *start = left;
  *end = right;
}

Selection ExtendByWord(const TextLineSource& source, const TextPos& wordStart, const TextPos& wordEnd,
                       const TextPos& pointer) {
  const int count = source.GetLineCount();
  // A pointer above or below the text gets an empty line, so s and e stay at its own column.
  std::string line = pointer.line >= 0 && pointer.line < count ? source.GetLine(pointer.line) : std::string();
  int s = pointer.column, e = pointer.column;
  if (!line.empty()) WordBounds(line, pointer.column, &s, &e);
  // e can be smaller than the pointer's column when the pointer is past the end of its line,
  // because WordBounds limits the column; max keeps the selection reaching the pointer.
  if (!Before(pointer, wordEnd)) return {wordStart, {std::max(e, pointer.column), pointer.line}};
  // Leftwards the fixed end is wordEnd, not wordStart, which is how the first word stays selected.
  if (Before(pointer, wordStart)) return {{s, pointer.line}, wordEnd};
  return {wordStart, wordEnd};
}

std::string SelectionText(const TextLineSource& source, const Selection& s) {
  if (s.start.line < 0 || s.start.line >= source.GetLineCount()) return {};
  const std::string line = source.GetLine(s.start.line);
  const size_t from = std::min<size_t>(static_cast<size_t>(std::max(s.start.column, 0)), line.size());
  if (s.end.line == s.start.line) {
    // The lower limit is from, so an end before the start gives an empty string instead of a huge
    // length in substr.
    const size_t to = std::clamp<size_t>(static_cast<size_t>(std::max(s.end.column, 0)), from, line.size());
    return line.substr(from, to - from);
  }
  return line.substr(from);
}

std::string CopySelectionText(const TextLineSource& source, const Selection& s, std::string_view quote) {
  std::string out;
  const int count = source.GetLineCount();
  // A negative to means up to the line's end. Lines outside the source give an empty string, so a
  // selection may end on the line after the last.
  auto part = [&](int lineNo, int from, int to) {
    if (lineNo < 0 || lineNo >= count) return std::string();
    const std::string line = source.GetLine(lineNo);
    const size_t f = std::min<size_t>(static_cast<size_t>(std::max(from, 0)), line.size());
    const size_t t = to < 0 ? line.size() : std::clamp<size_t>(static_cast<size_t>(to), f, line.size());
    return line.substr(f, t - f);
  };
  if (s.start.line == s.end.line) {
    out.append(quote);
    out += part(s.start.line, s.start.column, s.end.column);
    return out;
  }
  out.append(quote);
  out += part(s.start.line, s.start.column, -1);
  out += "\r\n";
  const int lastWhole = std::min(s.end.line, count);
  for (int l = s.start.line + 1; l < lastWhole; ++l) {
    out.append(quote);
    out += source.GetLine(l);
    out += "\r\n";
  }
  const std::string last = part(s.end.line, 0, s.end.column);
  if (!last.empty()) {
    out.append(quote);
    out += last;
    out += "\r\n";
  }
  return out;
}

std::optional<std::string> CopyQuotedLines(const TextLineSource& source, int fromLine, std::string_view quote) {
  const int count = source.GetLineCount();
  if (fromLine < 0 || fromLine >= count) return std::nullopt;
  std::string out;
  out.append(quote);
  // When the last line is the only one copied, it gets no CR LF, unlike in the longer copy below.
  if (fromLine == count - 1) {
    out += CopyTextDbcsSafe(source.GetLine(fromLine), kMaxColumns + 1);
    return out;
  }
  // The loop writes a quote mark before each line itself; the one already in out would be doubled.
  out.clear();
  for (int l = fromLine; l < count - 1; ++l) {
    out.append(quote);
    out += source.GetLine(l);
    out += "\r\n";
  }
  const std::string last = CopyTextDbcsSafe(source.GetLine(count - 1), kMaxColumns + 1);
  if (!last.empty()) {
    out.append(quote);
    out += last;
    out += "\r\n";
  }
  return out;
}

namespace {

bool MatchesAt(std::string_view line, const std::vector<unsigned char>& roles, size_t pos, std::string_view word,
               bool matchCase) {
  // The length test must come first, as it keeps roles[pos] inside the line. That holds only for a
  // non-empty word, which FindInSource makes sure of. A match can't start on a trail byte.
  if (pos + word.size() > line.size() || roles[pos] == 2) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    const unsigned char a = static_cast<unsigned char>(line[pos + i]);
    const unsigned char b = static_cast<unsigned char>(word[i]);
    if (a == b) continue;
    // Case is ignored only for single ASCII bytes. A trail byte may have the value of 'A' or 'a',
    // and there the two values belong to different characters.
    if (matchCase || roles[pos + i] != 0 || a >= 0x80 || b >= 0x80) return false;
    if (!std::isalpha(a) || std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

// The first match at from, from+1 ... (down) or from, from-1 ... 0 (up).
int SearchLine(std::string_view line, int from, std::string_view word, bool down, bool matchCase) {
  // The last position where the word still fits; negative when the word is longer than the line.
  const int last = static_cast<int>(line.size()) - static_cast<int>(word.size());
  if (last < 0) return -1;
  const auto roles = ByteRoles(line);
  if (down) {
    for (int p = std::max(from, 0); p <= last; ++p)
      if (MatchesAt(line, roles, static_cast<size_t>(p), word, matchCase)) return p;
  } else {
    for (int p = std::min(from, last); p >= 0; --p)
      if (MatchesAt(line, roles, static_cast<size_t>(p), word, matchCase)) return p;
  }
  return -1;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto roles = ByteRoles(a);
  return MatchesAt(a, roles, 0, b, false);
}

}  // namespace

FindResult FindInSource(const TextLineSource& source, const FindRequest& request, const FindContext& context) {
  FindResult result;
  const std::string_view word = request.text;
  const int count = source.GetLineCount();
  if (word.empty() || count <= 0) return result;
  const int length = static_cast<int>(word.size());
  int startLine = 0;
  int startColumn = 0;
  bool fromSelection = false;
  if (context.hasSelection && context.selectionVisible) {
    const std::string selected = SelectionText(source, context.selection);
    if (selected == word || EqualsIgnoringAsciiCase(selected, word)) {
      startLine = context.selection.start.line;
      // When the selection already is the word, the search goes on beside it, without overlap. For
      // a word of 3 selected at column 10, down starts at 13 and up at 7.
      startColumn = context.selection.start.column + (request.down ? length : -length);
      fromSelection = true;
    }
  }
  if (!fromSelection) {
    if (context.scrolledBack)
      startLine = request.down ? context.firstVisibleLine : context.firstVisibleLine + context.pageLines;
    else if (!request.down) startLine = count - 1;
    else startLine = context.verticalBar ? context.firstVisibleLine : 0;
    startLine = std::clamp(startLine, 0, count - 1);
    // Upwards the whole start line is searched from its last position.
    startColumn = request.down ? 0 : kMaxColumns - length;
  }
  startLine = std::clamp(startLine, 0, count - 1);
  auto found = [&](int line, int column, bool onStart) {
    result.found = true;
    result.range = {{column, line}, {column + length, line}};
    result.onStartLine = onStart;
    return result;
  };
  // The start column can leave the line after a step from the selection: up from column 1 with a
  // word of 3 gives -2. The start line is then skipped and the search goes on with the next line
  // in its direction.
  if (startColumn >= 0 && startColumn <= kMaxColumns - length) {
    const std::string line = source.GetLine(startLine);
    const std::string_view head = std::string_view(line).substr(0, std::min<size_t>(line.size(), 95));
    const int p = SearchLine(head, startColumn, word, request.down, request.matchCase);
    if (p >= 0) return found(startLine, p, true);
  }
  if (request.down) {
    for (int l = startLine + 1; l < source.GetLineCount(); ++l) {
      const int p = SearchLine(source.GetLine(l), 0, word, true, request.matchCase);
      if (p >= 0) return found(l, p, false);
    }
  } else {
    for (int l = std::min(startLine, source.GetLineCount()) - 1; l >= 0; --l) {
      const std::string line = source.GetLine(l);
      const int p = SearchLine(line, static_cast<int>(line.size()), word, false, request.matchCase);
      if (p >= 0) return found(l, p, false);
    }
  }
  return result;
}

int FindScrollPosition(int line, const ScrollLayout& layout) {
  return std::clamp(line - layout.pageLines / 2, 0, layout.maxVertical);
}

}  // namespace qvtext
