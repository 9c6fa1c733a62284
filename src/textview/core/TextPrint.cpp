/*
 * Computes margins, page counts and line texts for printing, holding no state between calls.
 * Paginate turns clamped margins into pixels and divides the remaining height into lines. AllLines
 * or SelectedLines picks a range, and PrintedLine takes that same range because it reads the
 * selection's columns back from it.
 */
#include "textview/core/TextPrint.h"

#include <algorithm>

#include "store/DbcsText.h"

namespace qvtext {

int ClampPrintMargin(int millimetres) { return std::clamp(millimetres, kPrintMarginMin, kPrintMarginMax); }

int64_t MarginPixels(int pixelsPerInch, int millimetres) {
  // Widened before multiplying so the product cannot overflow an int. The division truncates: 600
  // dpi and 12 mm give 7200 / 25 = 288 pixels.
  return static_cast<int64_t>(pixelsPerInch) * ClampPrintMargin(millimetres) / 25;
}

Pagination Paginate(const PageGeometry& page) {
  Pagination p;
  const int64_t top = MarginPixels(page.dpiY, page.marginTop);
  const int64_t left = MarginPixels(page.dpiX, page.marginLeft);
  // Both margins are added before the one division: at 72 dpi 12 + 12 mm give 69 pixels, where two
  // truncated halves would give 68.
  const int64_t vertical =
      static_cast<int64_t>(page.dpiY) * (ClampPrintMargin(page.marginTop) + ClampPrintMargin(page.marginBottom)) / 25;
  if (page.lineHeight <= 0) return p;
  int64_t lines = (static_cast<int64_t>(page.pageHeight) - vertical) / page.lineHeight;
  if (page.pageNumbers) lines -= 2;
  if (lines < 1) return p;
  p.fits = true;
  p.topOffset = static_cast<int>(top);
  p.leftOffset = static_cast<int>(left);
  p.linesPerPage = static_cast<int>(std::min<int64_t>(lines, INT32_MAX));
  const int64_t count = std::max<int64_t>(page.lineCount, 0);
  // Rounds up: 61 lines at 60 per page give 120 / 60 = 2 pages, and no lines give 0.
  p.pages = (count + p.linesPerPage - 1) / p.linesPerPage;
  return p;
}

std::string PrintJobName(std::string_view title) { return CopyTextDbcsSafe(title, kPrintJobNameBytes + 1); }

PrintRange AllLines(const TextLineSource& source) { return {0, std::max(source.GetLineCount(), 0), false, {}}; }

PrintRange SelectedLines(const TextLineSource& source, const Selection& s) {
  PrintRange r;
  r.selection = true;
  r.sel = s;
  const int count = std::max(source.GetLineCount(), 0);
  // A start past the end gives first = count while last stays at count - 1, so the line count
  // becomes 0.
  const int first = std::clamp(s.start.line, 0, count);
  int last = s.end.line;
  if (s.end.column <= 0 && s.end.line > s.start.line) --last;
  last = std::min(last, count - 1);
  r.firstLine = first;
  r.lineCount = std::max(last - first + 1, 0);
  return r;
}

std::string PrintedLine(const TextLineSource& source, const PrintRange& range, int line) {
  std::string text = ExpandTabs(0, source.GetLine(line));
  if (range.selection) {
    // Roles come from the whole expanded line, before slicing could separate a pair's bytes.
    const auto roles = ByteRoles(text);
    const int size = static_cast<int>(text.size());
    int begin = 0, end = size;
    if (line == range.sel.start.line) {
      begin = std::clamp(range.sel.start.column, 0, size);
      if (begin < size && roles[static_cast<size_t>(begin)] == 2) ++begin;
    }
    if (line == range.sel.end.line) {
      end = std::clamp(range.sel.end.column, 0, size);
      if (end < size && roles[static_cast<size_t>(end)] == 2) ++end;
    }
    text = end > begin ? text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)) : std::string();
  }
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = ' ';
  }
  return text;
}

}  // namespace qvtext
