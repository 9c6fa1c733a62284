// Where a line longer than a paragraph is cut: at character starts, never
// inside a tag unless one tag alone is longer than a paragraph (then on a
// pair boundary inside it). One walk over the line however long it is.
#pragma once

#include <string>
#include <string_view>

#include "textview/core/TextChars.h"

namespace qvtext {

// Calls emit(std::string) for each paragraph of the line, in order; an empty
// line gives one empty paragraph.
template <typename Emit>
void CutIntoParagraphs(std::string_view line, Emit&& emit) {
  const size_t max = kMaxParagraphBytes;
  if (line.size() <= max) {
    emit(std::string(line));
    return;
  }
  CharWalker walker(line);
  const size_t n = line.size();
  size_t start = 0;
  while (start < n) {
    if (n - start <= max) {
      emit(std::string(line.substr(start)));
      break;
    }
    size_t at = start;
    while (at < n) {
      const size_t end = walker.End(at);
      if (end - start > max) break;
      at = end;
    }
    if (at == start) {
      while (at < n) {
        const size_t width = IsDBCSLeadByte(line[at]) && at + 1 < n ? 2 : 1;
        if (at + width - start > max) break;
        at += width;
      }
    }
    emit(std::string(line.substr(start, at - start)));
    start = at;
  }
}

}  // namespace qvtext
