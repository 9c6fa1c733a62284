// Undo and redo of a composition: a record is run through the ordinary
// editing operations, which leave their own records in the other list.
#include <algorithm>

#include "textview/core/ComDoc.h"
#include "textview/core/TextChars.h"

namespace {

// The character is in InsertChar's form, lead byte low and trail byte high, so 0xA082 is read as
// lead 0x82 with trail 0xA0 and passes. A lone lead byte or a control other than tab and LF fails,
// which sends RunRecord to InsertRawText instead.
bool IsTypableByte(uint32_t character) {
  if (character == '\t' || character == '\n') return true;
  if (character > 0xFFFF) return false;
  if (character > 0xFF) {
    const unsigned char trail = static_cast<unsigned char>(character >> 8);
    return qv::IsDBCSLeadByte(static_cast<unsigned char>(character & 0xFF)) && trail >= 0x40 && trail <= 0xFC &&
           trail != 0x7F;
  }
  return character >= 0x20 && character != 0x7F && !qv::IsDBCSLeadByte(static_cast<unsigned char>(character));
}

}  // namespace

// Clamps a recorded position to the paragraphs between template header and footer. With 6
// paragraphs, 2 of header and 1 of footer, the body is 2 to 4: anything earlier becomes the start
// of 2, anything later the end of 4. There must be at least one paragraph, which ExecuteUndo
// checks.
TextPosition CComDoc::BodyPosition(UndoPosition position) const {
  const int count = GetParagraphCount();
  const int first = std::min(GetTemplateHeaderCount(), std::max(count - 1, 0));
  const int last = std::max(first, count - 1 - GetTemplateFooterCount());
  TextPosition at = FromUndoPosition(position);
  if (at.paragraph < first) at = {0, first};
  if (at.paragraph > last) at = {paragraphs_[static_cast<size_t>(last)]->GetLength(), last};
  at.offset = paragraphs_[static_cast<size_t>(at.paragraph)]->ClampToCharStart(std::max(at.offset, 0));
  return at;
}

void CComDoc::RunRecord(const CUndoRecord& record, TextPosition& position, DisplayPosition& caret) {
  TextPosition at = BodyPosition(record.caret);
  DisplayPosition shown = TextToDisplay(at);
  switch (record.kind & UNDO_KIND_MASK) {
    case UNDO_TYPED:
      // Backspace at the body's first position would reach into the header.
      if (at.offset == 0 && at.paragraph == GetTemplateHeaderCount()) {
        position = at;
        caret = shown;
        return;
      }
      caret = Backspace(at, shown.column, shown.row);
      position = at;
      return;
    case UNDO_BACKSPACE:
    case UNDO_DELETE: {
      const TextPosition start = at;
      if (IsTypableByte(record.character)) {
        caret = InsertChar(at, record.character, shown.column, shown.row);
      } else {
        // A byte the keyboard cannot type (read from a file): put it back as it was.
        caret = InsertRawText(at, qvtext::CharBytes(record.character), shown.column, shown.row);
      }
      // Undoing a forward delete leaves the caret in front of the restored character, so the
      // position saved before the insertion is used again; a restored backspace keeps the caret
      // after it.
      if ((record.kind & UNDO_KIND_MASK) == UNDO_DELETE) {
        at = ValidatePosition(start, shown.column, shown.row);
        caret = TextToDisplay(at);
      }
      position = at;
      return;
    }
    case UNDO_INSERTED: {
      TextPosition start = BodyPosition(record.start);
      TextPosition end = BodyPosition(record.end);
      if (end.paragraph < start.paragraph || (end.paragraph == start.paragraph && end.offset < start.offset))
        std::swap(start, end);
      // Clamping to the body can bring both ends together, and then there is nothing to delete.
      if (start == end) {
        position = start;
        caret = TextToDisplay(start);
        return;
      }
      UseCurrentSettings();
      caret = DoDeleteRange(at, start, end, TextToDisplay(start).row);
      position = at;
      return;
    }
    case UNDO_DELETED_TEXT:
    case UNDO_DELETED_BLOCK: {
      const std::string& text = (record.kind & UNDO_KIND_MASK) == UNDO_DELETED_BLOCK ? record.block : record.text;
      caret = InsertRawText(at, text, shown.column, shown.row);
      position = at;
      return;
    }
    default:
      position = at;
      caret = shown;
      return;
  }
}

DisplayPosition CComDoc::ExecuteUndo(TextPosition& position, bool redo) {
  std::deque<CUndoRecord>& list = redo ? redo_ : undo_;
  if (list.empty() || paragraphs_.empty()) return TextToDisplay(position);
  // The record leaves its list before it runs, because the edits it triggers add records
  // themselves.
  CUndoRecord record = std::move(list.front());
  list.pop_front();
  if (redo) inRedo_ = true;
  else inUndo_ = true;
  DisplayPosition caret;
  RunRecord(record, position, caret);
  inUndo_ = false;
  inRedo_ = false;
  // Set after the run, so that the state stored in the record outlasts whatever the edits did to
  // the flag.
  modified_ = (record.kind & UNDO_WAS_MODIFIED) != 0;
  return caret;
}

// Once all records carry the bit, ExecuteUndo leaves modified_ true whichever of them it runs.
void CComDoc::MarkRecordsModified() {
  for (CUndoRecord& r : undo_) r.kind |= UNDO_WAS_MODIFIED;
  for (CUndoRecord& r : redo_) r.kind |= UNDO_WAS_MODIFIED;
}
