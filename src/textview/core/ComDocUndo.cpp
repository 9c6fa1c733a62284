// Undo and redo of a composition: a record is run through the ordinary
// editing operations, which leave their own records in the other list.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "textview/core/ComDoc.h"
#include "textview/core/ParagraphCut.h"
#include "textview/core/TextChars.h"

using qvtext::CTextParagraph;

namespace {

bool Before(TextPosition a, TextPosition b) {
  return a.paragraph < b.paragraph || (a.paragraph == b.paragraph && a.offset < b.offset);
}

}  // namespace

TextPosition CComDoc::InsertRawAt(TextPosition at, std::string_view text) {
  CTextParagraph& p = *paragraphs_[static_cast<size_t>(at.paragraph)];
  const size_t lineEnd = text.find("\r\n");
  if (lineEnd == std::string_view::npos && p.GetText().size() + text.size() <= qvtext::kMaxParagraphBytes) {
    // Within one paragraph.
    std::string joined = p.GetText();
    joined.insert(static_cast<size_t>(at.offset), text);
    p.SetText(std::move(joined), Settings());
    Renumber(at.paragraph);
    return {at.offset + static_cast<int>(text.size()), at.paragraph};
  }
  // Lines: the head with the first, the middle ones, the last with the tail;
  // each line cut into paragraphs that fit.
  const std::string tail = p.GetText().substr(static_cast<size_t>(at.offset));
  std::vector<std::unique_ptr<CTextParagraph>> made;
  auto emit = [&](std::string line) {
    made.push_back(std::make_unique<CTextParagraph>(std::move(line), 0, Settings()));
  };
  TextPosition end;
  size_t from = 0;
  bool first = true;
  while (true) {
    const size_t cut = text.find("\r\n", from);
    const bool last = cut == std::string_view::npos;
    std::string_view piece = text.substr(from, last ? std::string_view::npos : cut - from);
    std::string line;
    if (first) line = p.GetText().substr(0, static_cast<size_t>(at.offset));
    line += piece;
    if (last) {
      // The caret goes behind the inserted text, before the tail.
      const size_t before = made.size();
      const size_t headBytes = line.size();
      line += tail;
      qvtext::CutIntoParagraphs(line, emit);
      size_t offset = headBytes;
      size_t index = before;
      while (index + 1 < made.size() && offset > made[index]->GetText().size()) {
        offset -= made[index]->GetText().size();
        ++index;
      }
      end = {static_cast<int>(offset), at.paragraph + static_cast<int>(index)};
      break;
    }
    qvtext::CutIntoParagraphs(line, emit);
    first = false;
    from = cut + 2;
  }
  // The first made paragraph replaces the one inserted into.
  paragraphs_[static_cast<size_t>(at.paragraph)] = std::move(made.front());
  paragraphs_.insert(paragraphs_.begin() + at.paragraph + 1, std::make_move_iterator(made.begin() + 1),
                     std::make_move_iterator(made.end()));
  Renumber(at.paragraph);
  return end;
}

void CComDoc::TakeRange(TextPosition start, TextPosition end) {
  std::string removed;
  CTextParagraph& p = *paragraphs_[static_cast<size_t>(start.paragraph)];
  if (start.paragraph == end.paragraph) {
    removed = p.GetText().substr(static_cast<size_t>(start.offset), static_cast<size_t>(end.offset - start.offset));
    p.DeleteRange(start.offset, end.offset, Settings());
  } else {
    size_t size = 0;
    for (int i = start.paragraph; i <= end.paragraph; ++i) size += GetParagraphText(i).size() + 2;
    removed.reserve(size);
    removed.append(p.GetText(), static_cast<size_t>(start.offset));
    for (int i = start.paragraph + 1; i < end.paragraph; ++i) {
      removed += "\r\n";
      removed += paragraphs_[static_cast<size_t>(i)]->GetText();
      paragraphs_[static_cast<size_t>(i)].reset();  // freed as it goes
    }
    removed += "\r\n";
    const std::string& lastText = paragraphs_[static_cast<size_t>(end.paragraph)]->GetText();
    removed.append(lastText, 0, static_cast<size_t>(end.offset));
    std::string joined = p.GetText().substr(0, static_cast<size_t>(start.offset));
    joined.append(lastText, static_cast<size_t>(end.offset));
    paragraphs_.erase(paragraphs_.begin() + start.paragraph + 1, paragraphs_.begin() + end.paragraph + 1);
    std::vector<std::unique_ptr<CTextParagraph>> made;
    qvtext::CutIntoParagraphs(joined, [&](std::string line) {
      made.push_back(std::make_unique<CTextParagraph>(std::move(line), 0, Settings()));
    });
    paragraphs_[static_cast<size_t>(start.paragraph)] = std::move(made.front());
    paragraphs_.insert(paragraphs_.begin() + start.paragraph + 1, std::make_move_iterator(made.begin() + 1),
                       std::make_move_iterator(made.end()));
  }
  Renumber(start.paragraph);
  if (removed.size() >= kUndoBlockBytes)
    PushUndo(ToUndoPosition(start), {}, {}, UNDO_DELETED_BLOCK, 0, std::move(removed), {});
  else PushUndo(ToUndoPosition(start), {}, {}, UNDO_DELETED_TEXT, 0, {}, std::move(removed));
  MarkChanged();
}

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
    position = from;
    if (Before(from, to)) {
      TakeRange(from, to);
      SendRedrawAll();
    }
  } else if (!insert.empty()) {
    const TextPosition end = InsertRawAt(at, insert);
    PushUndo(ToUndoPosition(end), ToUndoPosition(at), ToUndoPosition(end), UNDO_INSERTED, 0, {}, {});
    MarkChanged();
    SendRedrawAll();
    // Delete leaves the caret where it was; every other insert behind the text.
    if (kind != UNDO_DELETE) position = end;
  }
  caret = TextToDisplay(position);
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
