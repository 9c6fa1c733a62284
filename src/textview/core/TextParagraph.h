// One logical line of a composition: its Shift-JIS bytes (no line break, at
// most 3,999 bytes), the offsets at which its display rows begin, and its
// first display row inside the composition (kept by the composition). Every
// edit breaks the paragraph again with the settings it is given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/EditorSettings.h"

namespace qvtext {

// Result codes of a single-paragraph edit, from the row starts before and
// after at the row that held the edit offset.
enum ParagraphCode : int {
  PARA_EARLIER_ROWS = 0,   // rows before the previous row moved too: redraw all
  PARA_ROWS_SAME = 1,      // only the rows from the edit row on changed
  PARA_COUNT_CHANGED = 2,  // the row count changed
  PARA_ROW_MOVED = 4,      // the edit row's start moved
  PARA_PREV_MOVED = 5,     // the previous row's start moved as well
};

struct ColumnRow {
  int column = 0;
  int row = 0;
};

class CTextParagraph {
 public:
  CTextParagraph(std::string text, int firstRow, const EditorSettings& settings);

  int Rebreak(const EditorSettings& settings);
  void SetText(std::string text, const EditorSettings& settings);
  const std::string& GetText() const { return text_; }
  int GetLength() const { return static_cast<int>(text_.size()); }

  int GetRowCount() const { return static_cast<int>(rows_.size()); }
  const std::vector<uint32_t>& GetRowStarts() const { return rows_; }
  int GetFirstRow() const { return firstRow_; }
  void SetFirstRow(int row) { firstRow_ = row; }

  // The offset of a row's first byte; -1 for the row count (and any row outside).
  int GetRowStart(int row) const;
  // A row followed by another: the offset of its last character; the last row: the length.
  int GetRowEnd(int row) const;
  // The row holding offset and the display column of offset in it.
  ColumnRow OffsetToColumnRow(int offset, int tabSpace) const;
  // The offset of the character covering column in row (see the source).
  int ColumnToOffset(int column, int row, int rounding, int tabSpace) const;

  bool NextCharOffset(int& offset) const;
  bool PrevCharOffset(int& offset) const;
  // The character start at or before offset, offset clamped to the text.
  int ClampToCharStart(int offset) const;
  // The whole tag that starts at offset, when one does.
  bool IsTagAt(int offset) const;

  // Inserts one or two bytes (low byte first); refused with code 1 when the
  // text would pass 3,999 bytes.
  int InsertChar(uint32_t character, int& offset, const EditorSettings& settings);
  // Removes the character before offset: character gets its value (1 for a
  // whole tag or a pair whose second byte is NUL, whose bytes go to
  // tagText). Code 1 and nothing at offset 0.
  int DeleteCharBefore(uint32_t& character, int& offset, std::string& tagText, const EditorSettings& settings);
  int DeleteCharAt(uint32_t& character, int offset, std::string& tagText, const EditorSettings& settings);
  // Inserts as much of text as keeps the paragraph within 3,999 bytes, cut on
  // a character boundary; offset moves behind it.
  int InsertText(std::string_view text, int& offset, const EditorSettings& settings);
  // Removes [from, to); nothing when from >= length or from >= to.
  int DeleteRange(int from, int to, const EditorSettings& settings);
  void Append(const CTextParagraph& other, const EditorSettings& settings);
  // Keeps the head and returns the tail from offset.
  std::string SplitAt(int offset, const EditorSettings& settings);

  // The bytes from a row start to the next row's start (or to the end).
  std::string GetRowText(int rowStartOffset) const;
  bool Contains(std::string_view text, bool matchCase) const;

 private:
  int RowOf(int offset) const;
  int Code(const std::vector<uint32_t>& before, int editRow) const;

  std::string text_;
  std::vector<uint32_t> rows_;
  int firstRow_ = 0;
};

// The code of an edit from the row starts before and after it.
int CompareRowStarts(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, int editRow);

// Where a text of any size may be cut so that the head has at most max bytes:
// a character start, never inside a pair or a tag. A first tag longer than
// max gives 0, or with insideLongTag a cut inside it on a pair boundary.
size_t CutPosition(std::string_view text, size_t max, bool insideLongTag);

}  // namespace qvtext
