// The arithmetic and text building of the fixed-pitch text view, without a
// window: the view's lines as a source, the draw items of one line, the cell
// and scroll arithmetic, the stream selection, word classes, the copy
// builders and the line search. Every byte is one cell; a lead byte and the
// byte after it are one character over two cells. It draws nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textview/core/TextAttributes.h"

namespace qvtext {

// The text a view shows, as lines of CP932 bytes.
class TextLineSource {
 public:
  virtual ~TextLineSource() = default;
  virtual std::string GetLine(int line) const = 0;
  virtual int GetLineCount() const = 0;
};

// A cell position: column 0..79 (80 just after a full line), line 0..count-1.
struct TextPos {
  int column = 0;
  int line = 0;
  friend bool operator==(const TextPos&, const TextPos&) = default;
};
// Text order: by line, then by column.
inline bool Before(const TextPos& a, const TextPos& b) {
  return a.line < b.line || (a.line == b.line && a.column < b.column);
}

// ---- One line on the grid ----

// One colour run: from byte offset `offset` on, attribute `attribute`
// (1 = the line's base attribute). A list ends with attribute 0.
struct AttributeRun {
  int offset = 0;
  int attribute = ATTR_END;
};
inline constexpr int kMaxAttributeRuns = 80;

struct GridItem {
  int column = 0;  // first cell
  int cells = 1;   // 1 or 2
  int attribute = ATTR_NORMAL;
  char32_t ch = U' ';    // what to show
  bool swapped = false;  // a control byte: text and background swapped
  friend bool operator==(const GridItem&, const GridItem&) = default;
};

// The draw items of an expanded line (tabs already expanded) from startColumn
// up to endColumn (exclusive; -1 = to the end), in column order. With
// uniformAttribute non-zero every item takes it (the selection pass);
// otherwise the runs (at most kMaxAttributeRuns, ended by attribute 0) give
// the attributes over baseAttribute. A character whose first byte lies before
// startColumn is left out; one that starts before endColumn is kept whole.
std::vector<GridItem> LayoutGridLine(std::string_view expanded, const std::vector<AttributeRun>& runs,
                                     int baseAttribute, int startColumn, int endColumn, int uniformAttribute = 0);

// The byte roles of a line, by position from its start: 0 single, 1 lead,
// 2 trail. A lead byte at the end, or before a control byte, is single.
std::vector<unsigned char> ByteRoles(std::string_view text);

// ---- Cell arithmetic ----

struct CellMetrics {
  int cellWidth = 8;
  int lineHeight = 16;
};
// Left pixel of a column and top pixel of a line (one margin column left).
inline int CellX(int column, int horizontalPos, const CellMetrics& m) {
  return (column - horizontalPos + 1) * m.cellWidth;
}
inline int CellY(int line, int verticalPos, const CellMetrics& m) { return (line - verticalPos) * m.lineHeight; }
// The cell nearer the pointer: a click lands on the nearer cell boundary.
TextPos PixelToCell(int x, int y, int horizontalPos, int verticalPos, const CellMetrics& m);

struct ScrollLayout {
  bool horizontalBar = false;
  bool verticalBar = false;
  int pageColumns = 0;
  int pageLines = 0;
  int maxHorizontal = 0;  // range - page + 1, 0 without the bar
  int maxVertical = 0;
};
// From the client size without bars and the bars' thickness: which bars show
// (each allowing for the other) and the pages and maxima.
ScrollLayout ComputeScrollLayout(int clientWidth, int clientHeight, int verticalBarWidth, int horizontalBarHeight,
                                 const CellMetrics& m, int scrollWidth, int lineCount);

// The positions that bring the caret cell into the page: a caret below the
// page becomes its last line, above it the first; a horizontal move rounds to
// a multiple of 8 columns (up moving right, down moving left), limited.
void EnsureVisiblePositions(const TextPos& caret, const ScrollLayout& layout, int* horizontalPos, int* verticalPos);

// The wheel: adds delta to *remainder and returns the change of the vertical
// position (lines x whole notches, negative = up); the remainder keeps what is
// below one notch. linesPerNotch -1 means one page. 0 without a vertical bar.
int WheelScroll(int* remainder, int delta, int linesPerNotch, const ScrollLayout& layout);

// ScrollTo moves pixels only for a move inside a page in both directions.
inline bool MoveWithinPage(int dx, int dy, const ScrollLayout& layout) {
  return (dx < 0 ? -dx : dx) < layout.pageColumns && (dy < 0 ? -dy : dy) < layout.pageLines;
}

// ---- Selection ----

struct Selection {
  TextPos start;
  TextPos end;  // exclusive
};
inline Selection OrderSelection(const TextPos& anchor, const TextPos& end) {
  return Before(end, anchor) ? Selection{end, anchor} : Selection{anchor, end};
}
inline bool InSelection(const Selection& s, const TextPos& p) { return !Before(p, s.start) && Before(p, s.end); }
// Whole lines between the two lines: column 0 of the first to column 0 after the last.
inline Selection LineSelection(int anchorLine, int currentLine) {
  const int a = anchorLine < currentLine ? anchorLine : currentLine;
  const int b = anchorLine < currentLine ? currentLine : anchorLine;
  return {{0, a}, {0, b + 1}};
}
// A position moved off a trail byte, one column left.
int StepOffTrail(std::string_view line, int column);
// Limited to 0..lineCount and 0..the length of that line.
TextPos ClampToSource(const TextLineSource& source, TextPos p);

// The word class of the byte at column (0 at column 80 or beyond, or past the end).
int WordClass(std::string_view line, int column);
// The word around column: [*start, *end).
void WordBounds(std::string_view line, int column, int* start, int* end);
// A word-selection drag: the first word [wordStart, wordEnd) stays inside;
// the pointer's word extends it to the right or left.
Selection ExtendByWord(const TextLineSource& source, const TextPos& wordStart, const TextPos& wordEnd,
                       const TextPos& pointer);

// The selected part of the first selected line.
std::string SelectionText(const TextLineSource& source, const Selection& s);

// ---- Copy builders (CP932 bytes) ----

// The selection with CR LF between lines, each part after `quote` when quoting.
std::string CopySelectionText(const TextLineSource& source, const Selection& s, std::string_view quote);
// The lines from fromLine on, each after the quote mark; nothing past the end.
std::optional<std::string> CopyQuotedLines(const TextLineSource& source, int fromLine, std::string_view quote);

// ---- Search ----

struct FindRequest {
  std::string text;
  bool down = true;
  bool matchCase = false;
};
// What the view knows when a search starts.
struct FindContext {
  bool hasSelection = false;
  Selection selection;
  bool selectionVisible = false;
  bool scrolledBack = false;
  bool verticalBar = false;
  int firstVisibleLine = 0;
  int pageLines = 0;
};
struct FindResult {
  bool found = false;
  Selection range;
  bool onStartLine = false;  // found on the start line: no scroll
};
FindResult FindInSource(const TextLineSource& source, const FindRequest& request, const FindContext& context);
// The vertical position that puts a found line half a page from the top.
int FindScrollPosition(int line, const ScrollLayout& layout);

}  // namespace qvtext
