// The editing operations of a composition: each validates the pane's text
// position, protects the template block, edits, leaves one undo record and
// sends one hint.
#include <algorithm>

#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "textview/core/ComDoc.h"
#include "textview/core/TextChars.h"

using qv::IsDBCSLeadByte;
using qvtext::CTextParagraph;

namespace {

// Turns a pane's insert, delete, paste and move requests into changes of paragraphs_, the list of
// paragraph objects that hold the text. Text insertions run through DoInsertText into InsertPieces
// and range deletions through DoDeleteRange, while a typed character, Backspace and DeleteChar
// change their paragraphs directly. Row starts and display rows are noted before the edit and
// compared afterwards, which decides how narrow a redraw the hint may ask for. Renumber has to run
// between a paragraph change and the next TextToDisplay, because display rows rest on the
// paragraphs' first rows. The position argument goes in as the pane's caret and comes back as the
// new one, with its display place as the result.
bool IsTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// A typed character: tab, LF, a printable single byte that is not a lead
// byte, or a lead byte with a valid trail byte (low byte first).
bool IsTypable(uint32_t ch) {
  if (ch > 0xFFFF) return false;
  const unsigned char low = static_cast<unsigned char>(ch & 0xFF);
  // The bytes 82 60 arrive as 0x6082: the low byte 0x82 is the lead and the high byte 0x60 the
  // trail.
  if (ch > 0xFF) return IsDBCSLeadByte(low) && IsTrailByte(static_cast<unsigned char>(ch >> 8));
  if (ch == '\t' || ch == '\n') return true;
  if (low < 0x20 || low == 0x7F) return false;
  // A lead byte on its own is refused, because once stored it would pair with whatever byte
  // follows it.
  return !IsDBCSLeadByte(low);
}

// The rows before the edit row kept their starts.
bool SameRowsBefore(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, int editRow) {
  // The edit row's own start is compared too, later rows are not: with editRow 1, {0,40,80} and
  // {0,40,78} count as the same. A differing number of rows is no difference in itself.
  const size_t common = std::min(before.size(), after.size());
  for (size_t k = 0; k < common && static_cast<long long>(k) <= editRow; ++k)
    if (before[k] != after[k]) return false;
  return true;
}

void Beep() { qv::Ui().MessageBeep(MB_OK); }

}  // namespace

// Returns one piece more than there are line breaks, so the result is not empty even for empty
// text: "a\r\nb\n" gives "a", "b" and "". Callers read a second piece as a new paragraph. keepTags
// lets the bytes 0x01 and 0x02 through, which are otherwise dropped with the other control bytes.
std::vector<std::string> CComDoc::SplitInsertedText(std::string_view text, bool keepTags) const {
  std::vector<std::string> pieces(1);
  pieces.back().reserve(std::min<size_t>(text.size(), qvtext::kMaxParagraphBytes));
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' || c == '\n') {
      // CR LF counts as one break; a lone CR or LF, or each byte of LF CR, makes its own.
      i += c == '\r' && i + 1 < n && text[i + 1] == '\n' ? 2 : 1;
      pieces.emplace_back();
      continue;
    }
    // Pairs are taken whole before the single-byte test, so a trail byte is not judged as a
    // character of its own. When the next byte is no valid trail, just the lead is dropped and
    // that next byte is looked at again, so a line break after a stray lead byte still splits.
    if (IsDBCSLeadByte(c)) {
      if (i + 1 < n && IsTrailByte(static_cast<unsigned char>(text[i + 1]))) {
        pieces.back().append(text.data() + i, 2);
        i += 2;
      } else {
        ++i;  // a lone lead byte would take the next byte as its trail
      }
      continue;
    }
    const bool keep = c == '\t' || (c >= 0x20 && c != 0x7F) || (keepTags && (c == 0x01 || c == 0x02));
    if (keep) pieces.back() += static_cast<char>(c);
    ++i;
  }
  return pieces;
}

// ---------------------------------------------------------------------------
// Inserting

CComDoc::InsertResult CComDoc::InsertPieces(TextPosition at, const std::vector<std::string>& pieces) {
  // Changes the paragraphs and reports the end of the insertion and a redraw code; undo and hint
  // are left to DoInsertText. It needs a validated position and at least one piece. One piece that
  // fits is inserted in place; otherwise the paragraph is rebuilt and new ones are added behind
  // it.
  InsertResult result;
  CTextParagraph& p = *paragraphs_[static_cast<size_t>(at.paragraph)];
  // Taken before the edit, since SetText and InsertText replace the rows these are compared with.
  // The reference p stays good throughout, because inserting into paragraphs_ moves the pointers
  // and not the paragraphs.
  const std::vector<uint32_t> oldStarts = p.GetRowStarts();
  const int oldRow = p.OffsetToColumnRow(at.offset, Settings().tabSpace).row;
  if (pieces.size() == 1 && p.GetText().size() + pieces[0].size() <= qvtext::kMaxParagraphBytes) {
    // An unchanged result tells DoInsertText to leave out the undo record and the hint.
    if (pieces[0].empty()) return result;
    int offset = at.offset;
    result.code = p.InsertText(pieces[0], offset, Settings());
    Renumber(at.paragraph);
    result.changed = true;
    result.end = {offset, at.paragraph};
    return result;
  }

  // Lines: the head with the first piece, the middle pieces, the last piece;
  // each cut into paragraphs of at most 3,999 bytes. The tail follows the last.
  const std::string tail = p.GetText().substr(static_cast<size_t>(at.offset));
  // Head and tail are copies because the first emit overwrites the paragraph they come from.
  std::string firstLine = p.GetText().substr(0, static_cast<size_t>(at.offset));
  firstLine += pieces[0];

  // Make the paragraphs while the row limit allows; a line that is too long
  // continues in the next paragraph.
  std::vector<std::unique_ptr<CTextParagraph>> made;
  // The rows of all the other paragraphs; the first emit adds this paragraph's new count, so its
  // old rows are not counted twice.
  long long rows = static_cast<long long>(rowTotal_) - p.GetRowCount();
  bool first = true;
  // The first call rewrites the existing paragraph and cannot be refused; later calls collect new
  // ones in made, so indexes into paragraphs_ hold until the end.
  auto emit = [&](std::string_view text) {
    if (first) {
      p.SetText(std::string(text), Settings());
      rows += p.GetRowCount();
      first = false;
      return true;
    }
    // Tested before a paragraph is made, so the one that passes the limit is kept and the next is
    // refused. What was accepted before the refusal stays in the text, and the tail is still
    // joined to it.
    if (rows > rowLimit_) {
      TellRowLimit();
      return false;
    }
    made.push_back(std::make_unique<CTextParagraph>(std::string(text), 0, Settings()));
    rows += made.back()->GetRowCount();
    return true;
  };
  auto addLine = [&](std::string_view line) {
    // The test comes last so that an empty piece still gives its empty paragraph, as between the
    // two breaks of "a\n\nb". For a line that is not empty CutPosition must return more than 0, or
    // the loop would not end.
    do {
      const size_t cut = qvtext::CutPosition(line, qvtext::kMaxParagraphBytes, true);
      if (!emit(line.substr(0, cut))) return false;
      line.remove_prefix(cut);
    } while (!line.empty());
    return true;
  };
  addLine(firstLine);
  for (size_t i = 1; i < pieces.size(); ++i)
    if (!addLine(pieces[i])) break;
  CTextParagraph& last = made.empty() ? p : *made.back();
  // The caret belongs behind the inserted text, so its offset is read before the tail lengthens
  // this paragraph. The index counts from the edited paragraph, which is 0.
  const int caretOffset = last.GetLength();
  int caretIndex = static_cast<int>(made.size());
  // The tail goes behind the last kept piece; when they do not fit together
  // the rest continues in further paragraphs.
  if (!tail.empty()) {
    std::string joined = last.GetText() + tail;
    if (joined.size() <= qvtext::kMaxParagraphBytes) {
      last.SetText(std::move(joined), Settings());
    } else {
      std::vector<std::string> tailChunks;
      std::string_view rest = joined;
      // The row limit is not tested for these chunks: the tail was in the document before, and a
      // refusal here would lose it.
      do {
        const size_t cut = qvtext::CutPosition(rest, qvtext::kMaxParagraphBytes, true);
        tailChunks.emplace_back(rest.substr(0, cut));
        rest.remove_prefix(cut);
      } while (!rest.empty());
      last.SetText(std::move(tailChunks[0]), Settings());
      for (size_t i = 1; i < tailChunks.size(); ++i)
        made.push_back(std::make_unique<CTextParagraph>(std::move(tailChunks[i]), 0, Settings()));
    }
  }
  const int insertedParagraphs = static_cast<int>(made.size());
  paragraphs_.insert(paragraphs_.begin() + at.paragraph + 1, std::make_move_iterator(made.begin()),
                     std::make_move_iterator(made.end()));
  // The new paragraphs were made with first row 0 and get their real rows here, before anything
  // asks for a display position.
  Renumber(at.paragraph);
  // The caret offset may lie past a cut made with the tail.
  TextPosition end{caretOffset, at.paragraph + caretIndex};
  // With the caret at 3,999 and the cut at 3,998, the caret becomes offset 1 of the next
  // paragraph. The last paragraph ends the walk.
  while (end.offset > paragraphs_[static_cast<size_t>(end.paragraph)]->GetLength() &&
         end.paragraph + 1 < GetParagraphCount()) {
    end.offset -= paragraphs_[static_cast<size_t>(end.paragraph)]->GetLength();
    ++end.paragraph;
  }
  result.changed = true;
  result.split = insertedParagraphs > 0;
  // Compares the edited paragraph alone; rows added in new paragraphs are reported through split.
  result.code =
      qvtext::CompareRowStarts(oldStarts, paragraphs_[static_cast<size_t>(at.paragraph)]->GetRowStarts(), oldRow);
  result.end = end;
  return result;
}

DisplayPosition CComDoc::DoInsertText(TextPosition& position, std::vector<std::string> pieces, int row,
                                      bool keepTemplate) {
  // Nothing to insert returns before ProtectTemplate, so an empty insertion leaves the template
  // block, the undo records and the panes as they were.
  if (pieces.empty() || (pieces.size() == 1 && pieces[0].empty())) return TextToDisplay(position);
  if (!keepTemplate) ProtectTemplate(TextToDisplay(position).row);
  // Noted after ProtectTemplate and before the edit, so the later comparison shows what the
  // insertion itself moved.
  const DisplayPosition before = TextToDisplay(position);
  const std::vector<uint32_t> oldStarts = paragraphs_[static_cast<size_t>(position.paragraph)]->GetRowStarts();
  const int firstRow = paragraphs_[static_cast<size_t>(position.paragraph)]->GetFirstRow();
  const InsertResult r = InsertPieces(position, pieces);
  if (!r.changed) return before;
  // The record holds the range from the old position to the end of the insertion, not the inserted
  // text.
  PushUndo(ToUndoPosition(r.end), ToUndoPosition(position), ToUndoPosition(r.end), UNDO_INSERTED, 0, {}, {});
  MarkChanged();

  const CTextParagraph& p = *paragraphs_[static_cast<size_t>(position.paragraph)];
  CComDocHint hint;
  const DisplayPosition at = TextToDisplay(position);
  hint.column = at.column;
  hint.row = at.row;
  // Rows left in the paragraph below the edit row: first row 10 with 4 rows and the edit on row 11
  // gives 10 + 4 - 1 - 11 = 2, so rows 11 to 13 are redrawn.
  hint.count = p.GetFirstRow() + p.GetRowCount() - 1 - at.row;
  hint.kind = r.split ? 2 : r.code;
  // A partial redraw counts from the caller's row. If the start is shown on another row than the
  // caller gave, or the edit moved it to another row, everything is redrawn.
  if (at.row != row || at.row != before.row) hint.kind = 0;
  // Redrawing from the edit row down is enough only while the rows down to it begin where they
  // did.
  if (hint.kind == 2 && !SameRowsBefore(oldStarts, p.GetRowStarts(), before.row - firstRow)) hint.kind = 0;
  Send(hint);
  // Moved after the hint, which describes the start of the insertion and not its end.
  position = r.end;
  return TextToDisplay(position);
}

DisplayPosition CComDoc::InsertText(TextPosition& position, std::string_view text, int column, int row,
                                    bool keepTemplate) {
  UseCurrentSettings();
  EnsureParagraph();
  position = ValidatePosition(position, column, row);
  if (text.empty()) return TextToDisplay(position);
  // Tag bytes in the text survive only when this composition is itself a template.
  return DoInsertText(position, SplitInsertedText(text, isTemplate_), row, keepTemplate);
}

DisplayPosition CComDoc::InsertRawText(TextPosition& position, std::string_view text, int column, int row) {
  UseCurrentSettings();
  EnsureParagraph();
  position = ValidatePosition(position, column, row);
  // Other bytes go in as they are; a line break (CR LF, or a lone CR or LF,
  // which no paragraph holds) ends a piece.
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < text.size(); ++i) {
    // Looking at single bytes is enough here, since CR and LF lie below 0x40 and so cannot be
    // trail bytes.
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      pieces.emplace_back();
    } else {
      pieces.back() += text[i];
    }
  }
  // The last argument skips ProtectTemplate, so raw text can go into the template rows without
  // that step.
  return DoInsertText(position, std::move(pieces), row, true);
}

DisplayPosition CComDoc::InsertFromGlobal(TextPosition& position, const std::string& block, int column, int row,
                                          bool keepTemplate) {
  return InsertText(position, block, column, row, keepTemplate);
}

DisplayPosition CComDoc::Paste(ClipboardText& clipboard, TextPosition& position, int column, int row,
                               bool keepTemplate) {
  std::optional<std::string> text = clipboard.GetText();
  // No text is not the same as empty text: here the caret is still validated without an edit,
  // while an empty string goes on to InsertText and stops there.
  if (!text) {
    EnsureParagraph();
    position = ValidatePosition(position, column, row);
    return TextToDisplay(position);
  }
  return InsertFromGlobal(position, *text, column, row, keepTemplate);
}

DisplayPosition CComDoc::InsertField(TextPosition& position, int fieldIndex, std::string_view format, int column,
                                     int row) {
  UseCurrentSettings();
  EnsureParagraph();
  position = ValidatePosition(position, column, row);
  // An unknown field inserts nothing, and the caller still gets a valid caret.
  if (fieldIndex < 0 || fieldIndex >= kTemplateFieldCount) return TextToDisplay(position);
  std::string tag(1, qvtext::kTagOpen);
  tag += qv::LoadString(IDS_TEMPLATE_FIELD_FIRST + static_cast<UINT>(fieldIndex));
  std::string cleanFormat;
  // Line breaks in the format are closed up and tag bytes dropped, so the tag stays a single piece
  // and cannot end before its own closing byte.
  for (const std::string& piece : SplitInsertedText(format, false)) cleanFormat += piece;
  if (!cleanFormat.empty()) tag += ' ' + cleanFormat;
  tag += qvtext::kTagClose;
  return DoInsertText(position, {tag}, row, false);
}

DisplayPosition CComDoc::InsertChar(TextPosition& position, uint32_t character, int column, int row) {
  UseCurrentSettings();
  EnsureParagraph();
  position = ValidatePosition(position, column, row);
  // Refused without a beep, unlike a character that does not fit.
  if (!IsTypable(character)) return TextToDisplay(position);
  CTextParagraph& p = *paragraphs_[static_cast<size_t>(position.paragraph)];
  // A refused character changes nothing, the template block included.
  if (character == '\n' ? RowLimitReached()
                        : p.GetText().size() + (character > 0xFF ? 2 : 1) > qvtext::kMaxParagraphBytes) {
    // A line break is limited by rows, other characters by bytes: a paragraph of 3,998 bytes still
    // takes a single byte (3,999) but beeps at a two-byte character (4,000).
    if (character == '\n') TellRowLimit();
    else Beep();
    return TextToDisplay(position);
  }
  ProtectTemplate(TextToDisplay(position).row);
  const DisplayPosition before = TextToDisplay(position);
  const std::vector<uint32_t> oldStarts = p.GetRowStarts();
  const int firstRow = p.GetFirstRow();
  CComDocHint hint;
  // A copy that moves past the character, while position keeps the start for the hint.
  TextPosition after = position;
  if (character == '\n') {
    // SplitAt leaves the head in p and hands back the text behind the caret, which becomes the
    // next paragraph.
    std::string tail = p.SplitAt(position.offset, Settings());
    paragraphs_.insert(paragraphs_.begin() + position.paragraph + 1,
                       std::make_unique<CTextParagraph>(std::move(tail), 0, Settings()));
    Renumber(position.paragraph);
    after = {0, position.paragraph + 1};
    hint.kind = 2;
  } else {
    hint.kind = p.InsertChar(character, after.offset, Settings());
    Renumber(position.paragraph);
  }
  // Recorded at the caret behind the character; a line break is recorded as the start of the new
  // paragraph.
  PushUndo(ToUndoPosition(after), {}, {}, UNDO_TYPED, character, {}, {});
  MarkChanged();
  const DisplayPosition at = TextToDisplay(position);
  hint.column = at.column;
  hint.row = at.row;
  hint.count = p.GetFirstRow() + p.GetRowCount() - 1 - at.row;
  if (at.row != row || at.row != before.row) hint.kind = 0;
  if (hint.kind == 2 && !SameRowsBefore(oldStarts, p.GetRowStarts(), before.row - firstRow)) hint.kind = 0;
  Send(hint);
  position = after;
  return TextToDisplay(position);
}

// ---------------------------------------------------------------------------
// Deleting

DisplayPosition CComDoc::Backspace(TextPosition& position, int column, int row) {
  UseCurrentSettings();
  EnsureParagraph();
  position = ValidatePosition(position, column, row);
  if (position.offset == 0 && position.paragraph == 0) {
    Beep();
    return TextToDisplay(position);
  }
  const DisplayPosition caret = TextToDisplay(position);
  CComDocHint hint;
  // At the start of a paragraph the line break goes: the paragraph is joined to the one before it.
  if (position.offset == 0) {
    CTextParagraph& prev = *paragraphs_[static_cast<size_t>(position.paragraph) - 1];
    const CTextParagraph& cur = *paragraphs_[static_cast<size_t>(position.paragraph)];
    // The joined text must fit in one paragraph. The test comes before ProtectTemplate and any
    // change, so a refusal leaves everything as it was.
    if (prev.GetText().size() + cur.GetText().size() > qvtext::kMaxParagraphBytes) {
      Beep();
      return caret;
    }
    ProtectTemplate(caret.row);
    ProtectTemplate(caret.row - 1);
    // The old end of the previous paragraph is where the caret lands; after Append its length
    // would include the joined text.
    const TextPosition joint{prev.GetLength(), position.paragraph - 1};
    const DisplayPosition jointBefore = TextToDisplay(joint);
    const std::vector<uint32_t> oldStarts = prev.GetRowStarts();
    // Append has to come before the erase, which destroys the paragraph cur refers to.
    prev.Append(cur, Settings());
    paragraphs_.erase(paragraphs_.begin() + position.paragraph);
    Renumber(joint.paragraph);
    PushUndo(ToUndoPosition(joint), {}, {}, UNDO_BACKSPACE, '\n', {}, {});
    MarkChanged();
    position = joint;
    const DisplayPosition at = TextToDisplay(position);
    // A join redraws from its row down, which is the caller's row only when
    // the joint begins a row; otherwise all is redrawn.
    const int jointRow = at.row - prev.GetFirstRow();
    hint.kind = at.row == row && prev.GetRowStart(jointRow) == joint.offset &&
                        SameRowsBefore(oldStarts, prev.GetRowStarts(), jointBefore.row - prev.GetFirstRow())
                    ? 2
                    : 0;
    // The count stays 0, since neither a redraw from this row down nor a full one uses it.
    hint.column = at.column;
    hint.row = at.row;
    Send(hint);
    return at;
  }
  CTextParagraph& p = *paragraphs_[static_cast<size_t>(position.paragraph)];
  int from = position.offset;
  // Finds where the character before the caret begins. With the caret at a row start that is on
  // the row above, so both rows are protected, and SendRemovalHint can tell that the removal began
  // on another row.
  p.PrevCharOffset(from);
  const DisplayPosition before = TextToDisplay({from, position.paragraph});
  ProtectTemplate(caret.row);
  ProtectTemplate(before.row);
  uint32_t character = 0;
  std::string tagText;
  int offset = position.offset;
  hint.kind = p.DeleteCharBefore(character, offset, tagText, Settings());
  Renumber(position.paragraph);
  position.offset = offset;
  PushRemovedCharUndo(position, UNDO_BACKSPACE, character, std::move(tagText));
  return SendRemovalHint(hint, p, position, row, before.row);
}

DisplayPosition CComDoc::DeleteChar(TextPosition& position, int column, int row) {
  UseCurrentSettings();
  EnsureParagraph();
  position = ValidatePosition(position, column, row);
  CTextParagraph& p = *paragraphs_[static_cast<size_t>(position.paragraph)];
  const bool atEnd = position.offset >= p.GetLength();
  if (atEnd && position.paragraph + 1 >= GetParagraphCount()) {
    Beep();
    return TextToDisplay(position);
  }
  const DisplayPosition before = TextToDisplay(position);
  const std::vector<uint32_t> oldStarts = p.GetRowStarts();
  const int firstRow = p.GetFirstRow();
  CComDocHint hint;
  // Behind the last character the line break goes: the next paragraph is joined to this one and
  // the caret stays where it is.
  if (atEnd) {
    const CTextParagraph& next = *paragraphs_[static_cast<size_t>(position.paragraph) + 1];
    if (p.GetText().size() + next.GetText().size() > qvtext::kMaxParagraphBytes) {
      Beep();
      return before;
    }
    ProtectTemplate(before.row);
    ProtectTemplate(before.row + 1);
    // The text of next is taken over before the erase below destroys it.
    p.Append(next, Settings());
    paragraphs_.erase(paragraphs_.begin() + position.paragraph + 1);
    Renumber(position.paragraph);
    PushUndo(ToUndoPosition(position), {}, {}, UNDO_DELETE, '\n', {}, {});
    hint.kind = 2;
  } else {
    ProtectTemplate(before.row);
    uint32_t character = 0;
    std::string tagText;
    hint.kind = p.DeleteCharAt(character, position.offset, tagText, Settings());
    Renumber(position.paragraph);
    PushRemovedCharUndo(position, UNDO_DELETE, character, std::move(tagText));
  }
  // Covers both branches: a shorter word can move up into an earlier row, and then a redraw from
  // the caret's row down would miss it.
  if (hint.kind == 2 && !SameRowsBefore(oldStarts, p.GetRowStarts(), before.row - firstRow)) hint.kind = 0;
  return SendRemovalHint(hint, p, position, row, before.row);
}

void CComDoc::PushRemovedCharUndo(TextPosition position, uint32_t kind, uint32_t character, std::string tagText) {
  // A tag is removed as a whole and reported as character 1 with its text. One character code
  // cannot hold it, so it is recorded as deleted text.
  if (character == 1 && !tagText.empty())
    PushUndo(ToUndoPosition(position), {}, {}, UNDO_DELETED_TEXT, 0, {}, std::move(tagText));
  else PushUndo(ToUndoPosition(position), {}, {}, kind, character, {}, {});
}

DisplayPosition CComDoc::SendRemovalHint(CComDocHint hint, const CTextParagraph& p, TextPosition position,
                                         int callerRow, int beginRow) {
  // Shared end of Backspace and DeleteChar, called once the paragraph is renumbered and the undo
  // record pushed. The given kind survives only if the caret's row is both the caller's row and
  // the row the removal began on.
  MarkChanged();
  const DisplayPosition at = TextToDisplay(position);
  hint.column = at.column;
  hint.row = at.row;
  hint.count = p.GetFirstRow() + p.GetRowCount() - 1 - at.row;
  if (at.row != callerRow || at.row != beginRow) hint.kind = 0;
  Send(hint);
  return at;
}

DisplayPosition CComDoc::DeleteRange(TextPosition& position, int startColumn, int startRow, int endColumn, int endRow) {
  UseCurrentSettings();
  EnsureParagraph();
  position = ValidatePosition(position, startColumn, startRow);
  // A selection made upwards arrives with its ends reversed; the code below needs the start first.
  if (endRow < startRow || (endRow == startRow && endColumn < startColumn)) {
    std::swap(startRow, endRow);
    std::swap(startColumn, endColumn);
  }
  if (startRow == endRow && startColumn == endColumn) return TextToDisplay(position);
  TextPosition start = PositionMap(startColumn, startRow, MAP_CARET);
  TextPosition end;
  // A selection that ends below the last row runs to the end of the last paragraph.
  if (endRow >= rowTotal_) {
    end = {paragraphs_.back()->GetLength(), GetParagraphCount() - 1};
    // To the end of the text, the last line break included.
    if (start.offset == 0 && start.paragraph > 0)
      start = {paragraphs_[static_cast<size_t>(start.paragraph) - 1]->GetLength(), start.paragraph - 1};
  } else {
    end = PositionMap(endColumn, endRow, MAP_CARET);
  }
  // Different columns can map to the same offset, so the range is tested again after mapping; an
  // empty one changes nothing.
  if (end.paragraph < start.paragraph || (end.paragraph == start.paragraph && end.offset <= start.offset))
    return TextToDisplay(position);
  ProtectTemplate(TextToDisplay(start).row);
  ProtectTemplate(TextToDisplay(end).row);
  return DoDeleteRange(position, start, end, startRow);
}

DisplayPosition CComDoc::DoDeleteRange(TextPosition& position, TextPosition start, TextPosition end, int callerRow) {
  // Copied out first because the undo record needs the text after it is gone. start must lie
  // before end, which both callers check.
  std::string removed = TextBetween(start, end);
  CTextParagraph& p = *paragraphs_[static_cast<size_t>(start.paragraph)];
  const DisplayPosition before = TextToDisplay(start);
  const std::vector<uint32_t> oldStarts = p.GetRowStarts();
  const int firstRow = p.GetFirstRow();
  const int oldRow = before.row - firstRow;
  bool joined = false;
  int code = qvtext::PARA_ROWS_SAME;
  if (start.paragraph == end.paragraph) {
    code = p.DeleteRange(start.offset, end.offset, Settings());
    Renumber(start.paragraph);
  } else {
    // Head and tail are put together before the erase, which removes the end paragraph. The start
    // paragraph is not erased, so p stays good.
    std::string combined = p.GetText().substr(0, static_cast<size_t>(start.offset));
    combined += paragraphs_[static_cast<size_t>(end.paragraph)]->GetText().substr(static_cast<size_t>(end.offset));
    paragraphs_.erase(paragraphs_.begin() + start.paragraph + 1, paragraphs_.begin() + end.paragraph + 1);
    if (combined.size() <= qvtext::kMaxParagraphBytes) {
      p.SetText(std::move(combined), Settings());
    } else {
      // Head and tail together are too long for one paragraph: the rest
      // continues in the next.
      const size_t cut = qvtext::CutPosition(combined, qvtext::kMaxParagraphBytes, true);
      // A head of 3,000 and a tail of 2,000 bytes make 5,000, so at least 1,001 go into the new
      // paragraph. They must be copied before resize cuts them off.
      paragraphs_.insert(paragraphs_.begin() + start.paragraph + 1,
                         std::make_unique<CTextParagraph>(combined.substr(cut), 0, Settings()));
      combined.resize(cut);
      p.SetText(std::move(combined), Settings());
    }
    Renumber(start.paragraph);
    joined = true;
    code = qvtext::CompareRowStarts(oldStarts, p.GetRowStarts(), oldRow);
  }
  // Text from kUndoBlockBytes up is handed over as a block, shorter text as plain deleted text.
  if (removed.size() >= kUndoBlockBytes)
    PushUndo(ToUndoPosition(start), {}, {}, UNDO_DELETED_BLOCK, 0, std::move(removed), {});
  else PushUndo(ToUndoPosition(start), {}, {}, UNDO_DELETED_TEXT, 0, {}, std::move(removed));
  MarkChanged();
  position = start;
  const DisplayPosition at = TextToDisplay(start);
  CComDocHint hint;
  hint.column = at.column;
  hint.row = at.row;
  hint.count = p.GetFirstRow() + p.GetRowCount() - 1 - at.row;
  if (at.row != callerRow || at.row != before.row || code == qvtext::PARA_EARLIER_ROWS) {
    hint.kind = 0;
  } else if (joined || code == qvtext::PARA_COUNT_CHANGED) {
    // A changed number of rows shifts everything below, so the redraw runs to the bottom, or
    // covers all if a row down to the start moved too.
    hint.kind = SameRowsBefore(oldStarts, p.GetRowStarts(), oldRow) ? 2 : 0;
  } else {
    hint.kind = code;  // 1, or 4 and 5 when rows before the start moved as well
  }
  Send(hint);
  return at;
}

// ---------------------------------------------------------------------------
// Moving

DisplayPosition CComDoc::MoveBlock(TextPosition& position, const std::string& block, int dropColumn, int dropRow,
                                   DisplayPosition sourceStart, DisplayPosition sourceEnd) {
  UseCurrentSettings();
  EnsureParagraph();
  position = ValidatePosition(position, dropColumn, dropRow);
  if (block.empty()) return TextToDisplay(position);
  if (sourceEnd.row < sourceStart.row || (sourceEnd.row == sourceStart.row && sourceEnd.column < sourceStart.column))
    std::swap(sourceStart, sourceEnd);
  const TextPosition s = PositionMap(sourceStart.column, sourceStart.row, MAP_CARET);
  const TextPosition e = sourceEnd.row >= rowTotal_
                             ? TextPosition{paragraphs_.back()->GetLength(), GetParagraphCount() - 1}
                             : PositionMap(sourceEnd.column, sourceEnd.row, MAP_CARET);
  TextPosition drop = PositionMap(dropColumn, dropRow, MAP_CARET);
  auto less = [](TextPosition a, TextPosition b) {
    return a.paragraph < b.paragraph || (a.paragraph == b.paragraph && a.offset < b.offset);
  };
  // Both edges count as inside: dropping a block at its own start or end changes nothing.
  if (!less(drop, s) && !less(e, drop)) return TextToDisplay(position);  // inside the source
  // The text may have changed since the block was taken, so nothing is deleted unless the source
  // range still holds exactly the block.
  const bool sourceIsBlock = less(s, e) && TextBetween(s, e) == block;
  if (!sourceIsBlock) {
    // The block is not the source any more: insert it as a copy.
    position = drop;
    return DoInsertText(position, SplitInsertedText(block, isTemplate_), TextToDisplay(drop).row, false);
  }
  // Split at CR LF alone and without the filter of SplitInsertedText, so the moved bytes, tags
  // included, go back in as they were.
  std::vector<std::string> pieces;
  {
    size_t from = 0;
    while (true) {
      const size_t at = block.find("\r\n", from);
      if (at == std::string::npos) {
        pieces.emplace_back(block.substr(from));
        break;
      }
      pieces.emplace_back(block.substr(from, at - from));
      from = at + 2;
    }
  }
  // From here the move is one DoDeleteRange and one DoInsertText, each with its own undo record
  // and hint. The part further down the text is edited first, so the positions before it stay
  // valid.
  ProtectTemplate(TextToDisplay(s).row);
  ProtectTemplate(TextToDisplay(e).row);
  if (less(drop, s)) {
    // DoDeleteRange writes the caret into its first argument; the scratch copy keeps that apart
    // from the caller's position.
    TextPosition scratch = s;
    DoDeleteRange(scratch, s, e, TextToDisplay(s).row);
    position = drop;
    return DoInsertText(position, std::move(pieces), TextToDisplay(drop).row, false);
  }
  position = drop;
  DoInsertText(position, std::move(pieces), TextToDisplay(drop).row, false);
  // The end of the inserted block. It lies behind the source and has to be moved back by what the
  // deletion takes away.
  TextPosition caret = position;
  TextPosition scratch = s;
  DoDeleteRange(scratch, s, e, TextToDisplay(s).row);
  if (caret.paragraph > e.paragraph) {
    // With a source from paragraph 1 to 3, a caret in paragraph 6 moves to 4 and keeps its offset.
    caret.paragraph -= e.paragraph - s.paragraph;
  } else if (caret.paragraph == e.paragraph) {
    if (s.paragraph == e.paragraph) {
      // A source from offset 2 to 5 in the caret's paragraph takes a caret at 9 back to 6.
      caret.offset -= e.offset - s.offset;
    } else {
      // The end paragraph's rest now follows the source start: with s at offset 2 of paragraph 1
      // and e at offset 4 of paragraph 3, a caret at offset 7 of paragraph 3 becomes offset 2 + (7
      // - 4) = 5 of paragraph 1.
      caret = {s.offset + (caret.offset - e.offset), s.paragraph};
    }
  }
  position = ValidatePosition(caret, 0, 0);
  return TextToDisplay(position);
}
