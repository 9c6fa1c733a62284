/*
 * Manages a circular block of fixed-width rows addressed by logical line, counted from the oldest.
 * Resizing and restoring both lay the kept lines out from row 0, so the start returns to 0.
 */
#include "store/TerminalRing.h"

#include <algorithm>
#include <cstring>

CTerminalRing::CTerminalRing(int lines) { Allocate(ClampLines(lines)); }

int CTerminalRing::ClampLines(int64_t lines) {
  return static_cast<int>(std::clamp<int64_t>(lines, kMinLines, kMaxLines));
}

void CTerminalRing::Allocate(int lines) {
  // At most kMaxLines * 80 bytes: no overflow in the size.
  rows_ = std::make_unique<char[]>(static_cast<size_t>(lines) * kColumns);
  count_ = lines;
  start_ = 0;
  current_ = 0;
}

const char* CTerminalRing::GetTerminalLine(int line) const {
  if (line < 0 || line >= count_) return nullptr;
  return RowAt(line);
}

bool CTerminalRing::Resize(int lines) {
  const int n = ClampLines(lines);
  if (n == count_) return false;
  auto rows = std::make_unique<char[]>(static_cast<size_t>(n) * kColumns);
  // The newest min(n, current + 1) lines, oldest first, into rows 0 upwards.
  const int keep = std::min(n, current_ + 1);
  const int first = current_ + 1 - keep;
  for (int i = 0; i < keep; ++i) {
    std::memcpy(rows.get() + static_cast<size_t>(i) * kColumns, RowAt(first + i), kColumns);
  }
  // Replaced only after the copy, because RowAt reads the old rows, start and count.
  rows_ = std::move(rows);
  count_ = n;
  start_ = 0;
  current_ = keep - 1;
  return true;
}

void CTerminalRing::ZeroRows() { std::memset(rows_.get(), 0, static_cast<size_t>(count_) * kColumns); }

void CTerminalRing::Reset() {
  ZeroRows();
  start_ = 0;
  current_ = 0;
  column = 0;
  dirtyFrom = 0;
  pendingLead = 0;
  linesAdded = 0;
  linesScrolled = 0;
}

void CTerminalRing::Restore(int lines, int storedLines, const char* rows, int currentLine, int column_) {
  const int stored = std::clamp(storedLines, 0, kMaxLines);
  // Sized for the larger count so that the copy of the stored rows below fits.
  Allocate(ClampLines(std::max(lines, stored)));
  if (rows && stored > 0) std::memcpy(rows_.get(), rows, static_cast<size_t>(stored) * kColumns);
  current_ = std::clamp(currentLine, 0, count_ - 1);
  column = std::clamp(column_, 0, kColumns - 1);
  // Columns before the restored one do not count as changed.
  dirtyFrom = column;
  pendingLead = 0;
  linesAdded = 0;
  linesScrolled = 0;
}
