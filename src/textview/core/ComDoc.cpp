/*
 * Holds a text as a list of paragraphs, each broken into display rows, and translates between
 * screen positions and byte offsets inside a paragraph. Renumber stores the first row of the
 * paragraphs and fills firstRows_, which the row search reads, so it has to run after a change to
 * the list or to a row count. Screen positions enter through PositionMap and come back through
 * TextToDisplay; caret moves and copying build on them. PushUndo files the records, whose
 * paragraph numbers count from the body, and Send passes hints to the attached panes.
 */
#include "textview/core/ComDoc.h"

#include <algorithm>

#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "textview/core/TextChars.h"
#include "textview/core/TextSearch.h"

using qvtext::CTextParagraph;

CComDoc::CComDoc() : settings_(CurrentEditorSettings()) { OnNewDocument(); }

// The list is emptied before the panes are told. A pane that calls DetachWindow from its callback
// then finds nothing to remove, so the loop stays valid and no save starts in the middle of
// destruction.
CComDoc::~CComDoc() {
  std::vector<CompositionView*> views;
  views.swap(views_);
  for (CompositionView* view : views) view->OnCompositionClosing(this);
}

// Replaces the shared settings that wrapping and tab mapping read. The callers here rebuild or
// rebreak the paragraphs afterwards, because row counts made with the old settings would no longer
// fit.
void CComDoc::UseCurrentSettings() { settings_ = CurrentEditorSettings(); }

// ---------------------------------------------------------------------------
// Structure

void CComDoc::OnNewDocument() {
  DeleteContents();
  UseCurrentSettings();
  paragraphs_.push_back(std::make_unique<CTextParagraph>(std::string(), 0, Settings()));
  Renumber(0);
  modified_ = false;
}

// Leaves no paragraph at all, and neither tells the panes nor touches the modified flag.
// OnNewDocument and SetLines add at least one paragraph right after it and then call Renumber.
void CComDoc::DeleteContents() {
  templateAttached_ = false;
  template_ = TemplateBlock{};
  paragraphs_.clear();
  firstRows_.clear();
  undo_.clear();
  redo_.clear();
  rowTotal_ = 0;
}

bool CComDoc::IsEmpty() const {
  return paragraphs_.empty() || (paragraphs_.size() == 1 && paragraphs_[0]->GetLength() == 0);
}

void CComDoc::SetLines(const std::vector<std::string>& lines) {
  DeleteContents();
  UseCurrentSettings();
  for (const std::string& line : lines) {
    std::string_view rest = line;
    // The test comes last so that an empty line still makes one empty paragraph. The loop relies
    // on CutPosition giving more than 0 for a non-empty rest.
    do {
      const size_t cut = qvtext::CutPosition(rest, qvtext::kMaxParagraphBytes, true);
      paragraphs_.push_back(std::make_unique<CTextParagraph>(std::string(rest.substr(0, cut)), 0, Settings()));
      rest.remove_prefix(cut);
    } while (!rest.empty());
  }
  if (paragraphs_.empty()) paragraphs_.push_back(std::make_unique<CTextParagraph>(std::string(), 0, Settings()));
  Renumber(0);
  modified_ = false;
  SendRedrawAll();
}

void CComDoc::EnsureParagraph() {
  if (paragraphs_.empty()) {
    paragraphs_.push_back(std::make_unique<CTextParagraph>(std::string(), 0, Settings()));
    Renumber(0);
  }
}

// Returns null after telling the user when the row limit is passed, so callers must test the
// result. The pointer belongs to the document and stays good while that paragraph is in the list,
// even if the list itself moves in memory.
CTextParagraph* CComDoc::InsertEmptyParagraph(int index) {
  if (RowLimitReached()) {
    TellRowLimit();
    return nullptr;
  }
  index = std::clamp(index, 0, GetParagraphCount());
  auto it =
      paragraphs_.insert(paragraphs_.begin() + index, std::make_unique<CTextParagraph>(std::string(), 0, Settings()));
  // The new paragraph has first row 0 until this runs. Starting one paragraph early is enough, as
  // Renumber takes its start from the paragraph before that: for index 5 it begins at 4 and reads
  // 3.
  Renumber(index < 2 ? 0 : index - 1);
  return it->get();
}

// Everything before fromIndex must already be numbered correctly, since the running row starts
// from the preceding paragraph. Row counts 1, 3 and 2 give first rows 0, 1 and 4 and a total of 6.
// The sum is kept in 64 bits and capped, so a huge text cannot turn row numbers negative.
void CComDoc::Renumber(int fromIndex) {
  const int count = GetParagraphCount();
  firstRows_.resize(static_cast<size_t>(count));
  if (count == 0) {
    rowTotal_ = 0;
    return;
  }
  int i = std::clamp(fromIndex, 0, count - 1);
  long long row = i == 0 ? 0
                         : static_cast<long long>(paragraphs_[static_cast<size_t>(i) - 1]->GetFirstRow()) +
                               paragraphs_[static_cast<size_t>(i) - 1]->GetRowCount();
  for (; i < count; ++i) {
    CTextParagraph& p = *paragraphs_[static_cast<size_t>(i)];
    p.SetFirstRow(static_cast<int>(std::min<long long>(row, 0x7FFFFFFF)));
    firstRows_[static_cast<size_t>(i)] = p.GetFirstRow();
    row += p.GetRowCount();
  }
  rowTotal_ = static_cast<int>(std::min<long long>(row, 0x7FFFFFFF));
}

void CComDoc::RecountRows() {
  UseCurrentSettings();
  for (auto& p : paragraphs_) p->Rebreak(Settings());
  Renumber(0);
  SendRedrawAll();
}

// An index outside the list gives a shared empty string, so the returned reference is valid in
// either case.
const std::string& CComDoc::GetParagraphText(int index) const {
  static const std::string empty;
  if (index < 0 || index >= GetParagraphCount()) return empty;
  return paragraphs_[static_cast<size_t>(index)]->GetText();
}

void CComDoc::TellRowLimit() { qv::Ui().MessageBox(qv::LoadString(IDS_TOO_MANY_ROWS), MB_OK | MB_ICONEXCLAMATION); }

// ---------------------------------------------------------------------------
// Positions

int CComDoc::FindParagraphOfRow(int row, int hint) const {
  const int count = GetParagraphCount();
  // The hint saves the search when the caller already knows a likely paragraph; a wrong or
  // negative one just falls through.
  if (hint >= 0 && hint < count) {
    const CTextParagraph& p = *paragraphs_[static_cast<size_t>(hint)];
    if (p.GetFirstRow() <= row && row < p.GetFirstRow() + p.GetRowCount()) return hint;
  }
  // Finds the first paragraph that starts after the row and steps back one. With first rows 0, 1
  // and 4, row 3 stops at index 2 and gives 1. A row past the end gives the last paragraph.
  auto it = std::upper_bound(firstRows_.begin(), firstRows_.end(), row);
  return std::clamp(static_cast<int>(it - firstRows_.begin()) - 1, 0, std::max(count - 1, 0));
}

TextPosition CComDoc::PositionMap(int column, int row, int mode, int paragraphHint) const {
  (void)mode;  // every mapped offset is a character start
  if (rowTotal_ <= 0 || paragraphs_.empty()) return {};
  // Rows above or below the text land on the first or last row, so a point outside the text still
  // maps to a position.
  row = std::clamp(row, 0, rowTotal_ - 1);
  const int index = FindParagraphOfRow(row, paragraphHint);
  const CTextParagraph& p = *paragraphs_[static_cast<size_t>(index)];
  const int offset = p.ColumnToOffset(column, row - p.GetFirstRow(), 0, Settings().tabSpace);
  return {offset, index};
}

TextPosition CComDoc::ValidatePosition(TextPosition position, int column, int row) const {
  if (paragraphs_.empty()) return {};
  if (position.paragraph < 0 || position.paragraph >= GetParagraphCount()) return PositionMap(column, row);
  const CTextParagraph& p = *paragraphs_[static_cast<size_t>(position.paragraph)];
  position.offset = p.ClampToCharStart(position.offset);
  return position;
}

DisplayPosition CComDoc::TextToDisplay(TextPosition position) const {
  if (paragraphs_.empty()) return {};
  position.paragraph = std::clamp(position.paragraph, 0, GetParagraphCount() - 1);
  const CTextParagraph& p = *paragraphs_[static_cast<size_t>(position.paragraph)];
  const qvtext::ColumnRow cr = p.OffsetToColumnRow(position.offset, Settings().tabSpace);
  return {cr.column, p.GetFirstRow() + cr.row};
}

// The incoming position is ignored and overwritten. The way back through TextToDisplay gives the
// column of the character start that was found, which may differ from the column asked for.
DisplayPosition CComDoc::ClampPosition(TextPosition& position, int column, int row) const {
  position = PositionMap(column, row, MAP_CARET);
  return TextToDisplay(position);
}

DisplayPosition CComDoc::MoveCaretHorizontal(TextPosition& position, UINT command) const {
  if (paragraphs_.empty()) return {};
  // TextToDisplay clamps the paragraph number, so this is a usable place for ValidatePosition to
  // fall back on when the paragraph is gone.
  const DisplayPosition at = TextToDisplay(position);
  position = ValidatePosition(position, at.column, at.row);
  const CTextParagraph& p = *paragraphs_[static_cast<size_t>(position.paragraph)];
  switch (command) {
    case CMD_CARET_RIGHT:
    case CMD_SELECT_RIGHT:
      // A false result means there was no further character in this paragraph, so the caret
      // crosses to the start of the next one; in the last paragraph it stays put.
      if (!p.NextCharOffset(position.offset) && position.paragraph + 1 < GetParagraphCount()) {
        ++position.paragraph;
        position.offset = 0;
      }
      break;
    case CMD_CARET_LEFT:
    case CMD_SELECT_LEFT:
      if (!p.PrevCharOffset(position.offset) && position.paragraph > 0) {
        --position.paragraph;
        position.offset = paragraphs_[static_cast<size_t>(position.paragraph)]->GetLength();
      }
      break;
    case CMD_CARET_HOME:
    case CMD_SELECT_HOME:
      // Home and End work on the display row, so in a wrapped paragraph they stop at the edges of
      // that row.
      position.offset = p.GetRowStart(p.OffsetToColumnRow(position.offset, Settings().tabSpace).row);
      break;
    case CMD_CARET_END:
    case CMD_SELECT_END:
      position.offset = p.GetRowEnd(p.OffsetToColumnRow(position.offset, Settings().tabSpace).row);
      break;
    default: break;
  }
  return TextToDisplay(position);
}

DisplayPosition CComDoc::MoveCaretVertical(TextPosition& position, int column, int row, int pageColumns, int pageLines,
                                           UINT command) const {
  (void)pageColumns;
  if (rowTotal_ <= 0) return {};
  const int page = std::max(pageLines, 1);
  // Kept in 64 bits so that adding or subtracting a page cannot overflow before the clamp. Row 5
  // of 8 with a page of 10 becomes 15 and then 7.
  long long target = row;
  switch (command) {
    case CMD_CARET_DOWN:
    case CMD_SELECT_DOWN: target = static_cast<long long>(row) + 1; break;
    case CMD_CARET_UP:
    case CMD_SELECT_UP: target = static_cast<long long>(row) - 1; break;
    case CMD_CARET_PAGE_DOWN:
    case CMD_SELECT_PAGE_DOWN: target = static_cast<long long>(row) + page; break;
    case CMD_CARET_PAGE_UP:
    case CMD_SELECT_PAGE_UP: target = static_cast<long long>(row) - page; break;
    case CMD_CARET_DOC_START:
    case CMD_SELECT_DOC_START:
      column = 0;
      target = 0;
      break;
    case CMD_CARET_DOC_END:
    case CMD_SELECT_DOC_END: target = rowTotal_ - 1; break;
    default: break;
  }
  target = std::clamp<long long>(target, 0, rowTotal_ - 1);
  position = PositionMap(column, static_cast<int>(target), MAP_CARET, position.paragraph);
  return TextToDisplay(position);
}

// Tells a real paragraph end from a row that merely wraps into the next one; a row outside the
// text gives false.
bool CComDoc::RowEndsParagraph(int row) const {
  if (row < 0 || row >= rowTotal_) return false;
  const CTextParagraph& p = *paragraphs_[static_cast<size_t>(FindParagraphOfRow(row, -1))];
  return row == p.GetFirstRow() + p.GetRowCount() - 1;
}

void CComDoc::GetRowText(std::string& out, int startColumn, int row) const {
  out.clear();
  if (row < 0 || row >= rowTotal_) return;
  const CTextParagraph& p = *paragraphs_[static_cast<size_t>(FindParagraphOfRow(row, -1))];
  const std::string text = p.GetRowText(p.GetRowStart(row - p.GetFirstRow()));
  const long long tab = Settings().tabSpace;
  long long column = std::max(startColumn, 0);
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\t') {
      // A tab fills up to the next multiple of the tab width: at column 3 with a width of 8 it
      // becomes 5 blanks. The column advances by one for each other byte.
      const long long blanks = tab - column % tab;
      out.append(static_cast<size_t>(blanks), ' ');
      column += blanks;
    } else {
      out += c;
      ++column;
    }
  }
}

std::string CComDoc::GetRowTextFromStart(int row) const {
  std::string out;
  GetRowText(out, 0, row);
  return out;
}

std::vector<std::string> CComDoc::GetRowSnapshot() const {
  std::vector<std::string> rows;
  rows.reserve(static_cast<size_t>(rowTotal_));
  for (int r = 0; r < rowTotal_; ++r) rows.push_back(GetRowTextFromStart(r));
  return rows;
}

// ---------------------------------------------------------------------------
// Copying and finding

std::string CComDoc::TextBetween(TextPosition start, TextPosition end) const {
  // When the paragraphs differ, start must be the earlier one. Start offsets must lie within their
  // paragraph, because substr throws beyond the end.
  std::string out;
  if (start.paragraph != end.paragraph) {
    size_t size = 0;
    for (int i = start.paragraph; i <= end.paragraph; ++i) size += GetParagraphText(i).size() + 2;
    out.reserve(size);
  }
  if (start.paragraph == end.paragraph) {
    const std::string& t = GetParagraphText(start.paragraph);
    // A reversed range in one paragraph gives an empty string; without the max, the negative
    // length would turn into a huge unsigned one.
    return t.substr(static_cast<size_t>(start.offset), static_cast<size_t>(std::max(end.offset - start.offset, 0)));
  }
  out += GetParagraphText(start.paragraph).substr(static_cast<size_t>(start.offset));
  for (int i = start.paragraph + 1; i < end.paragraph; ++i) {
    out += "\r\n";
    out += GetParagraphText(i);
  }
  out += "\r\n";
  out += GetParagraphText(end.paragraph).substr(0, static_cast<size_t>(end.offset));
  return out;
}

std::string CComDoc::CopyRangeToGlobal(int startColumn, int startRow, int endColumn, int endRow, bool quote) const {
  if (paragraphs_.empty()) return {};
  TextPosition start = PositionMap(startColumn, startRow, MAP_CARET);
  TextPosition end;
  // An end row past the last one means the whole rest of the text. PositionMap would clamp it to
  // the last row and cut that row at endColumn.
  if (endRow >= rowTotal_) {
    end = {GetParagraph(GetParagraphCount() - 1).GetLength(), GetParagraphCount() - 1};
  } else {
    end = PositionMap(endColumn, endRow, MAP_CARET);
  }
  // A selection dragged backwards arrives with its ends reversed; the loop below needs them in
  // text order.
  if (end.paragraph < start.paragraph || (end.paragraph == start.paragraph && end.offset < start.offset))
    std::swap(start, end);
  const std::string mark = quote ? Settings().prefix : std::string();
  std::string out;
  for (int i = start.paragraph; i <= end.paragraph; ++i) {
    const std::string& t = GetParagraphText(i);
    const size_t from = i == start.paragraph ? static_cast<size_t>(start.offset) : 0;
    const size_t to = i == end.paragraph ? static_cast<size_t>(end.offset) : t.size();
    // The mark goes before each paragraph rather than each display row, and also before a first
    // paragraph copied from its middle. With the prefix "> ", copying "abc" from offset 1 gives ">
    // bc".
    out += mark;
    if (to > from) out.append(t, from, to - from);
    if (i != end.paragraph) out += "\r\n";
  }
  return out;
}

std::vector<std::string> CComDoc::GetParagraphTexts() const {
  std::vector<std::string> texts;
  texts.reserve(paragraphs_.size());
  for (const auto& p : paragraphs_) texts.push_back(p->GetText());
  return texts;
}

// Searches one paragraph at a time, so a text that runs across a paragraph break is not found.
bool CComDoc::FindText(std::string_view text, bool matchCase) const {
  for (const auto& p : paragraphs_)
    if (qvtext::TextContains(p->GetText(), text, matchCase)) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Undo records

UndoPosition CComDoc::ToUndoPosition(TextPosition position) const {
  // Takes the header paragraphs off: with 3 of them, paragraph 5 is stored as 2. The record then
  // fits the same body line whether or not the template is attached when FromUndoPosition reads
  // it.
  return {position.offset, position.paragraph - GetTemplateHeaderCount()};
}

TextPosition CComDoc::FromUndoPosition(UndoPosition position) const {
  return {position.offset, position.paragraph + GetTemplateHeaderCount()};
}

void CComDoc::PushUndo(UndoPosition caret, UndoPosition start, UndoPosition end, uint32_t kind, uint32_t character,
                       std::string block, std::string text) {
  CUndoRecord record;
  record.caret = caret;
  record.start = start;
  record.end = end;
  // Keeps the modified state from before the edit, so that undoing it can bring that state back.
  record.kind = kind | (modified_ ? UNDO_WAS_MODIFIED : 0);
  record.character = character;
  record.block = std::move(block);
  record.text = std::move(text);
  // While an undo runs, its inverse edit is filed as the step to redo.
  if (inUndo_) {
    redo_.push_front(std::move(record));
    return;
  }
  // A fresh edit makes the undone steps meaningless, but a redo must keep the ones still waiting.
  if (!inRedo_) redo_.clear();
  undo_.push_front(std::move(record));
  while (undo_.size() > undoLimit_) undo_.pop_back();
}

// ---------------------------------------------------------------------------
// Template block

void CComDoc::SetTemplateBlock(const TemplateBlock& block) {
  // Marks paragraphs that are already in the list and inserts none. The footer is clamped to what
  // the header leaves, so the two cannot overlap: of 10 paragraphs, a header of 8 and a footer of
  // 5 become 8 and 2.
  template_ = block;
  template_.headerCount = std::clamp(block.headerCount, 0, GetParagraphCount());
  template_.footerCount = std::clamp(block.footerCount, 0, GetParagraphCount() - template_.headerCount);
  templateAttached_ = true;
  SendRedrawAll();
}

bool CComDoc::IsTemplateRow(int row) const {
  if (!templateAttached_ || paragraphs_.empty()) return false;
  const int count = GetParagraphCount();
  const int h = template_.headerCount;
  const int f = template_.footerCount;
  // With no paragraph after the header, every row belongs to the template; this also keeps h a
  // valid index below.
  if (h >= count) return true;
  if (h > 0 && row < paragraphs_[static_cast<size_t>(h)]->GetFirstRow()) return true;
  // The footer begins at paragraph count - f, so with 10 paragraphs and a footer of 2 the rows
  // from paragraph 8 on belong to it.
  if (f > 0 && row >= paragraphs_[static_cast<size_t>(count - f)]->GetFirstRow()) return true;
  return false;
}

void CComDoc::DetachTemplateKeepText() {
  if (!templateAttached_) return;
  // The header lines become body: records keep pointing at the same text.
  ShiftRecordParagraphs(template_.headerCount);
  // From here the header count reads as 0 and records count from the first paragraph, which the
  // shift has prepared for: behind a header of 3, body paragraph 2 is now 5.
  templateAttached_ = false;
  template_ = TemplateBlock{};
  CComDocHint hint;
  hint.kind = 6;
  Send(hint);
}

// Meant to run before an edit at this row. Template lines that become ordinary text are no longer
// removed when the last pane closes.
void CComDoc::ProtectTemplate(int row) {
  if (IsTemplateRow(row)) DetachTemplateKeepText();
}

// ---------------------------------------------------------------------------
// Panes

void CComDoc::AttachWindow(CompositionView* view) {
  // The document keeps the pointer without owning it, so a pane must detach before it dies. A pane
  // listed twice would get each hint twice.
  if (view && std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void CComDoc::DetachWindow(CompositionView* view) {
  // The earlier count tells a real last detach from a call on an empty list, which must not start
  // a save.
  const size_t before = views_.size();
  views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
  // The last pane is gone: the template's lines go and a changed text is
  // written (a failed save is told and the composition stays modified).
  if (before > 0 && views_.empty()) {
    DetachTemplate();
    if (modified_) DoFileSave();
  }
}

void CComDoc::Send(const CComDocHint& hint) {
  // Works on a copy because a pane may attach or detach during its callback, and changing views_
  // would invalidate the loop.
  const std::vector<CompositionView*> views = views_;
  for (CompositionView* view : views) view->OnTextChanged(hint);
}

void CComDoc::SendRedrawAll() {
  CComDocHint hint;
  Send(hint);
}

// Belongs after PushUndo in an edit, as PushUndo reads the flag to record the state before the
// change.
void CComDoc::MarkChanged() { modified_ = true; }
