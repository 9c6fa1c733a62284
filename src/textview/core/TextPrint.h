// What printing a text view computes without a printer: the page-setup
// margins kept in range, the pagination of a page in printer pixels, the job
// name cut on a character boundary and the printed text of each line, whole
// or sliced by the selection. It draws nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "textview/core/TextGrid.h"

namespace qvtext {

inline constexpr int kPrintMarginMin = 0;
inline constexpr int kPrintMarginMax = 200;  // millimetres
// The job name holds at most this many bytes.
inline constexpr size_t kPrintJobNameBytes = 31;

// A margin of the page setup in 0..200 mm, whatever the archive held.
int ClampPrintMargin(int millimetres);
// Millimetres to printer pixels the way the page setup counts them: ÷ 25.
int64_t MarginPixels(int pixelsPerInch, int millimetres);

struct PageGeometry {
  int pageWidth = 0;  // the printable area, printer pixels
  int pageHeight = 0;
  int dpiX = 0;  // printer pixels per inch
  int dpiY = 0;
  int marginTop = 12;  // millimetres (clamped here)
  int marginBottom = 12;
  int marginLeft = 12;
  int64_t lineHeight = 1;  // printer pixels
  bool pageNumbers = false;
  int64_t lineCount = 0;
};

struct Pagination {
  bool fits = false;  // false: no line fits on the page
  int topOffset = 0;
  int leftOffset = 0;
  int linesPerPage = 0;  // text lines, the page-number header taken off
  int64_t pages = 0;
};
Pagination Paginate(const PageGeometry& page);

// The print title cut to the job name's size without splitting a pair.
std::string PrintJobName(std::string_view title);

// Which lines print: all, or the selection's lines sliced by its columns.
struct PrintRange {
  int firstLine = 0;
  int lineCount = 0;
  bool selection = false;
  Selection sel;
};
PrintRange AllLines(const TextLineSource& source);
// A selection ending at column 0 of a later line leaves that line out: none
// of it is selected.
PrintRange SelectedLines(const TextLineSource& source, const Selection& s);

// The text of line `line` as printed: tabs expanded as on the screen, cut
// to the selection's columns on its first and last line, control bytes as
// blanks. A cut inside a pair goes as the screen draws the selection: a
// pair begun before the start column is left out, one begun before the end
// column is kept whole.
std::string PrintedLine(const TextLineSource& source, const PrintRange& range, int line);

}  // namespace qvtext
