// Undo and redo of a composition: a record is run through the ordinary
// editing operations, which leave their own records in the other list.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "textview/core/ComDoc.h"
#include "textview/core/TextChars.h"

namespace {

// The pieces of a text to put back as it stands: split only at CR LF, the
// line break the range copies use.
std::vector<std::string> RawPieces(std::string_view text) {
  std::vector<std::string> pieces;
  size_t from = 0;
  while (true) {
    const size_t at = text.find("\r\n", from);
    if (at == std::string_view::npos) {
      pieces.emplace_back(text.substr(from));
      return pieces;
    }
    pieces.emplace_back(text.substr(from, at - from));
    from = at + 2;
  }
}

bool Before(TextPosition a, TextPosition b) {
  return a.paragraph < b.paragraph || (a.paragraph == b.paragraph && a.offset < b.offset);
}

}  // namespace

// Records hold exact byte positions: they are only kept inside the body
// and the text, never moved to a character start, so that undoing puts back
// exactly the bytes an edit took, whatever the bytes around them.
TextPosition CComDoc::BodyPosition(UndoPosition position) const {
  const int count = GetParagraphCount();
  const int first = std::min(GetTemplateHeaderCount(), std::max(count - 1, 0));
  const int last = std::max(first, count - 1 - GetTemplateFooterCount());
  TextPosition at = FromUndoPosition(position);
  if (at.paragraph < first) at = {0, first};
  if (at.paragraph > last) at = {paragraphs_[static_cast<size_t>(last)]->GetLength(), last};
  at.offset = std::clamp(at.offset, 0, paragraphs_[static_cast<size_t>(at.paragraph)]->GetLength());
  return at;
}

void CComDoc::RunRecord(const CUndoRecord& record, TextPosition& position, DisplayPosition& caret) {
  UseCurrentSettings();
  EnsureParagraph();
  const TextPosition at = BodyPosition(record.caret);
  const uint32_t kind = record.kind & UNDO_KIND_MASK;
  TextPosition from = at;
  TextPosition to = at;
  std::string insert;
  bool deleting = false;
  switch (kind) {
    case UNDO_TYPED:
      // Backspace over what was typed: the character's bytes, or the line break.
      deleting = true;
      if (record.character == '\n') {
        if (at.paragraph > GetTemplateHeaderCount() && at.offset == 0)
          from = {paragraphs_[static_cast<size_t>(at.paragraph) - 1]->GetLength(), at.paragraph - 1};
      } else {
        from.offset = std::max(at.offset - static_cast<int>(qvtext::CharBytes(record.character).size()), 0);
      }
      break;
    case UNDO_BACKSPACE:
    case UNDO_DELETE:
      insert = record.character == '\n' ? std::string("\r\n") : qvtext::CharBytes(record.character);
      break;
    case UNDO_INSERTED:
      deleting = true;
      from = BodyPosition(record.start);
      to = BodyPosition(record.end);
      if (Before(to, from)) std::swap(from, to);
      break;
    case UNDO_DELETED_TEXT: insert = record.text; break;
    case UNDO_DELETED_BLOCK: insert = record.block; break;
    default: break;
  }
  position = at;
  if (deleting) {
    if (Before(from, to)) {
      caret = DoDeleteRange(position, from, to, TextToDisplay(from).row);
    } else {
      position = from;
      caret = TextToDisplay(from);
    }
    return;
  }
  if (insert.empty()) {
    caret = TextToDisplay(at);
    return;
  }
  caret = DoInsertText(position, RawPieces(insert), TextToDisplay(at).row, true);
  if (kind == UNDO_DELETE) {
    // Delete leaves the caret where it was.
    position = at;
    caret = TextToDisplay(at);
  }
}

DisplayPosition CComDoc::ExecuteUndo(TextPosition& position, bool redo) {
  std::deque<CUndoRecord>& list = redo ? redo_ : undo_;
  if (list.empty() || paragraphs_.empty()) return TextToDisplay(position);
  CUndoRecord record = std::move(list.front());
  list.pop_front();
  if (redo) inRedo_ = true;
  else inUndo_ = true;
  DisplayPosition caret;
  RunRecord(record, position, caret);
  inUndo_ = false;
  inRedo_ = false;
  modified_ = (record.kind & UNDO_WAS_MODIFIED) != 0;
  return caret;
}

void CComDoc::ShiftRecordParagraphs(int count) {
  if (count == 0) return;
  for (std::deque<CUndoRecord>* list : {&undo_, &redo_})
    for (CUndoRecord& r : *list) {
      r.caret.paragraph += count;
      r.start.paragraph += count;
      r.end.paragraph += count;
    }
}

void CComDoc::MarkRecordsModified() {
  for (CUndoRecord& r : undo_) r.kind |= UNDO_WAS_MODIFIED;
  for (CUndoRecord& r : redo_) r.kind |= UNDO_WAS_MODIFIED;
}
