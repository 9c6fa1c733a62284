/*
 * Keeps one paragraph's bytes in text_ and the offsets where its display rows begin in rows_.
 * Edits share one course: bring the offset into range, remember the old row starts and the edited
 * row, change text_, rebuild rows_ with Rebreak, and let CompareRowStarts say how the rows differ.
 * Offset and column lookups find the row first and walk characters from its start with a
 * CharWalker, since pairs and tags can't be recognised from the middle. They rely on rows_
 * matching text_, so a change to text_ must be followed by Rebreak before the next lookup.
 */
#include "textview/core/TextParagraph.h"

#include <algorithm>

#include "textview/core/LineBreak.h"
#include "textview/core/TextChars.h"
#include "textview/core/TextSearch.h"

namespace qvtext {

// Judges by the first row whose start differs. With {0, 10, 20} before and {0, 9, 20} after, that
// is row 1: edit row 1 gives PARA_ROW_MOVED, edit row 2 gives PARA_PREV_MOVED and edit row 3 gives
// PARA_EARLIER_ROWS.
int CompareRowStarts(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, int editRow) {
  const size_t common = std::min(before.size(), after.size());
  size_t diff = 0;
  while (diff < common && before[diff] == after[diff]) ++diff;
  const long long r = editRow;
  // With a new row count, only a difference after the edited row counts as a plain count change.
  // {0, 10} becoming {0, 10, 20} differs first at row 2, so edit row 1 gives PARA_COUNT_CHANGED.
  if (before.size() != after.size()) return static_cast<long long>(diff) <= r ? PARA_EARLIER_ROWS : PARA_COUNT_CHANGED;
  if (diff == common || static_cast<long long>(diff) > r) return PARA_ROWS_SAME;
  if (static_cast<long long>(diff) == r) return PARA_ROW_MOVED;
  if (static_cast<long long>(diff) == r - 1) return PARA_PREV_MOVED;
  return PARA_EARLIER_ROWS;
}

size_t CutPosition(std::string_view text, size_t max, bool insideLongTag) {
  if (text.size() <= max) return text.size();
  CharWalker walker(text);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = walker.End(at);
    // Stops before the character that would pass max. If that is the first one the result is 0,
    // unless insideLongTag allows cutting into it.
    if (end > max) break;
    at = end;
  }
  if (at == 0 && insideLongTag) {
    // One character (a tag) is longer than max: cut it at a pair boundary.
    while (at < max) {
      size_t w = qv::Cp932CharLength(text, at);
      if (at + w > max) break;
      at += w;
    }
    // Gives at least one byte even when a pair doesn't fit into max, so in this mode the result is
    // never 0.
    if (at == 0) at = std::min<size_t>(1, text.size());
  }
  return at;
}

CTextParagraph::CTextParagraph(std::string text, int firstRow, const EditorSettings& settings)
    : text_(std::move(text)), firstRow_(firstRow) {
  Rebreak(settings);
}

// Works out the rows of the whole text anew and replaces rows_; callers that compare must copy the
// old rows first.
int CTextParagraph::Rebreak(const EditorSettings& settings) { return ComputeLineBreaks(text_, settings, rows_); }

void CTextParagraph::SetText(std::string text, const EditorSettings& settings) {
  text_ = std::move(text);
  Rebreak(settings);
}

int CTextParagraph::GetRowStart(int row) const {
  // The -1 also serves GetRowText as the sign that no row follows.
  if (row < 0 || row >= GetRowCount()) return -1;
  return static_cast<int>(rows_[static_cast<size_t>(row)]);
}

int CTextParagraph::GetRowEnd(int row) const {
  if (row < 0) row = 0;
  if (row + 1 >= GetRowCount()) return GetLength();
  int next = static_cast<int>(rows_[static_cast<size_t>(row) + 1]);
  int offset = next;
  // For a row with a successor, the end is the start of its last character, not the offset after
  // it, because that offset already belongs to the next row. Rows {0, 10} of single bytes give 9
  // for row 0.
  PrevCharOffset(offset);
  return std::max(offset, static_cast<int>(rows_[static_cast<size_t>(row)]));
}

int CTextParagraph::RowOf(int offset) const {
  // Finds the first row that starts after offset and takes the one before it. With rows {0, 10,
  // 20}, offset 10 gives row 1, so a boundary belongs to the later row. rows_ must begin with 0,
  // or offset 0 would give -1.
  auto it = std::upper_bound(rows_.begin(), rows_.end(), static_cast<uint32_t>(std::max(offset, 0)));
  return static_cast<int>(it - rows_.begin()) - 1;
}

int CTextParagraph::ClampToCharStart(int offset) const {
  if (offset <= 0) return 0;
  if (offset >= GetLength()) return GetLength();
  const int row = RowOf(offset);
  CharWalker walker(text_);
  return static_cast<int>(walker.StartAtOrBefore(static_cast<size_t>(offset), rows_[static_cast<size_t>(row)]));
}

bool CTextParagraph::IsTagAt(int offset) const {
  if (offset < 0 || offset >= GetLength()) return false;
  CharWalker walker(text_);
  return walker.IsTagAt(static_cast<size_t>(offset));
}

namespace {
// A tab reaches to the next multiple of tab: at column 5 with tab 4 it takes 4 - 1 = 3 columns.
// Other characters take one column per byte, so a pair takes two. tab must be at least 1, which
// both callers ensure.
long long CharColumns(std::string_view text, size_t at, size_t end, long long column, long long tab) {
  if (text[at] == '\t') return tab - column % tab;
  return static_cast<long long>(end - at);
}
}  // namespace

ColumnRow CTextParagraph::OffsetToColumnRow(int offset, int tabSpace) const {
  offset = std::clamp(offset, 0, GetLength());
  const int row = RowOf(offset);
  const long long tab = std::max(tabSpace, 1);
  CharWalker walker(text_);
  size_t at = rows_[static_cast<size_t>(row)];
  long long column = 0;
  // An offset inside a character counts the whole character, giving the column after it.
  while (at < static_cast<size_t>(offset)) {
    size_t end = walker.End(at);
    column += CharColumns(text_, at, end, column, tab);
    at = end;
  }
  return {static_cast<int>(std::min<long long>(column, 0x7FFFFFFF)), row};
}

int CTextParagraph::ColumnToOffset(int column, int row, int rounding, int tabSpace) const {
  row = std::clamp(row, 0, GetRowCount() - 1);
  const size_t start = rows_[static_cast<size_t>(row)];
  const bool lastRow = row + 1 >= GetRowCount();
  const size_t limit = lastRow ? text_.size() : rows_[static_cast<size_t>(row) + 1];
  if (column <= 0) return static_cast<int>(start);
  const long long tab = std::max(tabSpace, 1);
  CharWalker walker(text_);
  size_t at = start;
  size_t lastStart = start;
  long long col = 0;
  while (at < limit) {
    const size_t end = walker.End(at);
    const long long w = CharColumns(text_, at, end, col, tab);
    if (column < col + w) {
      // Inside this character: a tag gives its first byte; rounding up never
      // passes the row's end.
      if (column == col || rounding <= 0 || walker.IsTagAt(at) || (!lastRow && end >= limit))
        return static_cast<int>(at);
      return static_cast<int>(end);
    }
    col += w;
    lastStart = at;
    at = end;
  }
  // Past the row: the text's end on the last row, else the row's last character.
  return static_cast<int>(lastRow ? text_.size() : lastStart);
}

// Moves offset to a character start even when it returns false, so at the end of the text it holds
// the length. From inside a character it goes to that character's end.
bool CTextParagraph::NextCharOffset(int& offset) const {
  offset = ClampToCharStart(offset);
  if (offset >= GetLength()) return false;
  CharWalker walker(text_);
  offset = static_cast<int>(walker.End(static_cast<size_t>(offset)));
  return true;
}

bool CTextParagraph::PrevCharOffset(int& offset) const {
  offset = std::clamp(offset, 0, GetLength());
  if (offset == 0) return false;
  // Walk from the start of the row holding offset - 1: rows begin at
  // character starts, never inside a pair or a tag.
  CharWalker walker(text_);
  const size_t target = static_cast<size_t>(offset);
  // Uses offset - 1 because an offset at a row's start must step back into the row before.
  size_t at = rows_[static_cast<size_t>(RowOf(offset - 1))];
  size_t prev = at;
  // prev ends as the start of the last character that begins before offset; from inside a pair or
  // tag that is its own first byte.
  while (at < target) {
    prev = at;
    at = walker.End(at);
  }
  offset = static_cast<int>(prev);
  return true;
}

int CTextParagraph::Code(const std::vector<uint32_t>& before, int editRow) const {
  return CompareRowStarts(before, rows_, editRow);
}

int CTextParagraph::InsertChar(uint32_t character, int& offset, const EditorSettings& settings) {
  offset = ClampToCharStart(offset);
  const std::string bytes = CharBytes(character);
  // A full paragraph refuses the character with the same code as an edit that moved no row; a
  // caller can tell them apart by offset, which then doesn't advance.
  if (text_.size() + bytes.size() > kMaxParagraphBytes) return PARA_ROWS_SAME;
  const std::vector<uint32_t> before = rows_;
  // Taken before the insertion, while rows_ and text_ still match.
  const int row = RowOf(offset);
  text_.insert(static_cast<size_t>(offset), bytes);
  offset += static_cast<int>(bytes.size());
  Rebreak(settings);
  return Code(before, row);
}

int CTextParagraph::DeleteCharBefore(uint32_t& character, int& offset, std::string& tagText,
                                     const EditorSettings& settings) {
  offset = ClampToCharStart(offset);
  int from = offset;
  // At the start of the text nothing changes, and character and tagText keep what the caller put
  // there.
  if (!PrevCharOffset(from)) return PARA_ROWS_SAME;
  int code = DeleteCharAt(character, from, tagText, settings);
  // The text after the removed character has moved up to from, so the caret belongs there.
  offset = from;
  return code;
}

int CTextParagraph::DeleteCharAt(uint32_t& character, int offset, std::string& tagText,
                                 const EditorSettings& settings) {
  offset = ClampToCharStart(offset);
  int end = offset;
  if (!NextCharOffset(end)) return PARA_ROWS_SAME;
  const std::string removed = text_.substr(static_cast<size_t>(offset), static_cast<size_t>(end - offset));
  // A pair whose second byte is NUL has no value of its own (it would be
  // the first byte's): it is kept as its bytes, as a tag is.
  if (IsTagAt(offset) || (removed.size() == 2 && removed[1] == '\0')) {
    // The value 1 tells the caller to take the bytes from tagText; for other characters tagText
    // isn't written.
    character = 1;
    tagText = removed;
  } else {
    character = CharValue(removed);
  }
  const std::vector<uint32_t> before = rows_;
  const int row = RowOf(offset);
  text_.erase(static_cast<size_t>(offset), static_cast<size_t>(end - offset));
  Rebreak(settings);
  return Code(before, row);
}

int CTextParagraph::InsertText(std::string_view text, int& offset, const EditorSettings& settings) {
  offset = ClampToCharStart(offset);
  // The inner min keeps the unsigned subtraction from wrapping when the text is already over the
  // limit.
  const size_t room = kMaxParagraphBytes - std::min(kMaxParagraphBytes, text_.size());
  // What doesn't fit is dropped without a sign in the return code, cut between characters; a tag
  // too long for the room is left out whole.
  text = text.substr(0, CutPosition(text, room, false));
  if (text.empty()) return PARA_ROWS_SAME;
  const std::vector<uint32_t> before = rows_;
  const int row = RowOf(offset);
  text_.insert(static_cast<size_t>(offset), text);
  offset += static_cast<int>(text.size());
  Rebreak(settings);
  return Code(before, row);
}

int CTextParagraph::DeleteRange(int from, int to, const EditorSettings& settings) {
  // The ends are limited to the text but not moved to character starts, so callers must pass
  // character boundaries or half a pair stays behind.
  from = std::max(from, 0);
  to = std::min(to, GetLength());
  if (from >= GetLength() || from >= to) return PARA_ROWS_SAME;
  const std::vector<uint32_t> before = rows_;
  const int row = RowOf(from);
  text_.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
  Rebreak(settings);
  return Code(before, row);
}

void CTextParagraph::Append(const CTextParagraph& other, const EditorSettings& settings) {
  text_ += other.text_;
  // The whole text is broken anew, since the joined text can change where the old last row ends.
  Rebreak(settings);
}

std::string CTextParagraph::SplitAt(int offset, const EditorSettings& settings) {
  offset = std::clamp(offset, 0, GetLength());
  // Copied before resize cuts it off. The caller receives the tail and must keep it, as this
  // paragraph no longer holds it. Like DeleteRange, this takes offset as a character boundary
  // without checking.
  std::string tail = text_.substr(static_cast<size_t>(offset));
  text_.resize(static_cast<size_t>(offset));
  Rebreak(settings);
  return tail;
}

std::string CTextParagraph::GetRowText(int rowStartOffset) const {
  rowStartOffset = std::clamp(rowStartOffset, 0, GetLength());
  const int row = RowOf(rowStartOffset);
  // The text runs from the given offset, which may lie inside a row, to the start of the next row,
  // or to the text's end on the last one.
  const int next = GetRowStart(row + 1);
  const size_t end = next < 0 ? text_.size() : static_cast<size_t>(next);
  return text_.substr(static_cast<size_t>(rowStartOffset), end - static_cast<size_t>(rowStartOffset));
}

bool CTextParagraph::Contains(std::string_view text, bool matchCase) const {
  return TextContains(text_, text, matchCase);
}

}  // namespace qvtext
