// The terminal's screen memory: a ring of 80-byte NUL-filled rows with the
// write position, the pending Shift-JIS lead byte and the per-chunk counters
// the receive filter keeps. Plain data with the ring's own rules (new line,
// resizing, clearing, restoring from the user archive); what is written into
// it and which view hints follow belong to the line's receive filter.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

class CTerminalRing {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kMinLines = 10;
  static constexpr int kMaxLines = 100000;
  static constexpr int kDefaultLines = 3000;

  // The line count is clamped to kMinLines..kMaxLines.
  explicit CTerminalRing(int lines = kDefaultLines);
  CTerminalRing(const CTerminalRing&) = delete;
  CTerminalRing& operator=(const CTerminalRing&) = delete;

  static int ClampLines(int64_t lines);

  int GetLineCount() const { return count_; }
  int GetStart() const { return start_; }
  // The logical index (from the oldest line) of the line being written.
  int GetCurrentLine() const { return current_; }
  // The row of logical line `line` (start + line, modulo the count); 80 bytes.
  const char* GetTerminalLine(int line) const;
  char* CurrentRow() { return RowAt(current_); }
  const char* CurrentRow() const { return RowAt(current_); }

  // Moves to a new line: down one while the ring has room, else the oldest
  // row is reused (the start moves on). The new row is cleared; the caller
  // decides the column. Counts into linesAdded or linesScrolled. Returns the
  // new row.
  char* NewLine() {
    if (current_ + 1 < count_) {
      ++current_;
      ++linesAdded;
    } else {
      if (++start_ == count_) start_ = 0;
      ++linesScrolled;
    }
    char* row = RowAt(current_);
    std::memset(row, 0, kColumns);
    return row;
  }

  // A new size (clamped): the newest lines are kept in order and logical line
  // 0 becomes row 0. Nothing happens when the size is unchanged. Returns
  // whether the storage changed.
  bool Resize(int lines);
  // Every row zeroed; the position stays.
  void ZeroRows();
  // Every row zeroed and the position back at the first column of row 0.
  void Reset();

  // From the user archive: a ring of at least `lines` rows (raised to the
  // stored line count when that is larger) whose first rows are the stored
  // ones, with the current line and column clamped into them.
  void Restore(int lines, int storedLines, const char* rows, int currentLine, int column);

  // Written by the receive filter.
  int column = 0;                 // 0..79
  int dirtyFrom = 0;              // first column of the current line changed since its last hint
  unsigned char pendingLead = 0;  // a Shift-JIS lead byte waiting for its trail byte, 0 none
  int linesAdded = 0;             // in the current chunk
  int linesScrolled = 0;          // in the current chunk
  bool repaintPending = false;    // a caret hint is due

 private:
  char* RowAt(int line) const {
    int row = start_ + line;
    if (row >= count_) row -= count_;
    return rows_.get() + static_cast<size_t>(row) * kColumns;
  }
  void Allocate(int lines);

  std::unique_ptr<char[]> rows_;
  int count_ = 0;
  int start_ = 0;
  int current_ = 0;
};
