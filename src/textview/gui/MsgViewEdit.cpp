// The message pane's editing in mode 2: typed characters, deletion, the
// clipboard, undo and redo, template fields, the input method and the
// line-end marks (the drops are in MsgViewDrop.cpp). Every edit goes through the composition with the
// pane's text position; the pane then places the caret, keeps it visible and
// remembers its column.
#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>

#include "platform/UiServices.h"
#include "store/DbcsText.h"
#include "store/NifDoc.h"
#include "textview/core/ComposeInput.h"
#include "textview/gui/InsertFieldChooser.h"
#include "textview/gui/MsgView.h"
#include "textview/gui/TextDragDrop.h"

using qvtext::TextPos;

namespace {

// A paste of more than this shows the wait cursor.
constexpr size_t kLargePaste = 64 * 1024;

// The clipboard's text as the composition's paste reads it.
class PreparedText final : public ClipboardText {
 public:
  explicit PreparedText(std::string text) : text_(std::move(text)) {}
  // Returns a copy, so text_ stays whole and a second call would give the same bytes.
  std::optional<std::string> GetText() override { return text_; }

 private:
  std::string text_;
};

// The clipboard's text as CP932 bytes, as a drop is read: nothing when it
// holds none, or after the message when a character has no CP932 form.
std::optional<std::string> ReadClipboard() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return std::nullopt;
  std::string refused;
  // The two empty results differ in refused: it names a character when the text has no CP932 form,
  // and stays empty when there is simply nothing to read, which passes without a message.
  std::optional<std::string> text = DecodeTextDrop(*data, &refused);
  if (!text && !refused.empty()) TellRefusedDrop(refused);
  return text;
}

}  // namespace

// One pointer shared by all message panes, held in a function static. QPointer turns null when its
// pane is destroyed, so LastTypedPane() then returns null and not a dangling pointer.
QPointer<CMsgView>& CMsgView::LastTyped() {
  static QPointer<CMsgView> pane;
  return pane;
}
CMsgView* CMsgView::LastTypedPane() { return LastTyped().data(); }

bool CMsgView::TakesTypingKey(const QKeyEvent& event) const {
  if (mode_ != 2) return false;
  const Qt::KeyboardModifiers m = event.modifiers();
  const QString text = event.text();
  // Only a key that yields exactly one UTF-16 unit has a character here; no text, or a surrogate
  // pair, counts as 0.
  const char32_t ch = text.size() == 1 ? text.at(0).unicode() : 0;
  return qvtext::TakesTypingKey(gui::VirtualKeyOfEvent(event), m & Qt::ShiftModifier, m & Qt::ControlModifier,
                                m & Qt::AltModifier, false, ch);
}

// ---------------------------------------------------------------------------
// Typing and deleting

void CMsgView::PlaceEditCaret(DisplayPosition at, bool evenWithoutFocus) {
  // The caret is set before the scrolling, because EnsureCaretVisible works from where the caret
  // now stands.
  SetCaret({at.column, at.row});
  EnsureCaretVisible(evenWithoutFocus);
  rememberedColumn_ = at.column;
}

// Typing and commits: a beep and the status text name the refused character.
void CMsgView::RefuseText(const std::string& name) {
  qv::Ui().MessageBeep(MB_OK);
  statusText_ = CNifDoc::FormatString(kIdsDropNoCp932Form, name);
  qv::Ui().SetStatusText(statusText_);
}

bool CMsgView::TypeText(const QString& text) {
  if (mode_ != 2 || !composition_) return false;
  // The whole text is classified before anything is inserted, so a refused character leaves the
  // composition as it was. A refusal still returns true, since the input has been dealt with;
  // false means that the input was ignored or that the pane is not composing.
  const qvtext::TypedInput in = qvtext::ClassifyTyping(text.toStdString());
  switch (in.kind) {
    case qvtext::TypedKind::ignored: return false;
    case qvtext::TypedKind::refused: RefuseText(in.refusedName); return true;
    case qvtext::TypedKind::backspace: OnChar(8); return true;
    default:
      for (uint32_t c : in.characters) OnChar(c);
      return true;
  }
}

void CMsgView::OnChar(uint32_t character) {
  if (mode_ != 2 || !composition_) return;
  // A return comes in as a carriage return and is stored as a line feed.
  if (character == '\r') character = '\n';
  TextPos a, b;
  if (GetSelectionRange(&a, &b)) {
    // DeleteSelection also moves caret_ to where the text was cut out, so the insertion below
    // lands in the place of the selection.
    DeleteSelection();
    if (character == 8) {
      LastTyped() = this;
      return;  // Backspace deletes only the selection
    }
  }
  HideCaret();
  const DisplayPosition at = character == 8 ? composition_->Backspace(textPos_, caret_.column, caret_.line)
                                            : composition_->InsertChar(textPos_, character, caret_.column, caret_.line);
  PlaceEditCaret(at);
  ShowCaret();
  LastTyped() = this;
}

void CMsgView::DeleteSelection(bool evenWithoutFocus) {
  TextPos a, b;
  if (mode_ != 2 || !composition_ || !GetSelectionRange(&a, &b)) return;
  // The range was copied into a and b above, because ClearSelection drops it before DeleteRange
  // needs it. The caret goes to the start of the range for the moment; the position that
  // DeleteRange returns then replaces it, as the rows may have been laid out anew.
  HideCaret();
  SetCaret(ClampPosition(a));
  ClearSelection();
  rememberedColumn_ = caret_.column;
  PlaceEditCaret(composition_->DeleteRange(textPos_, a.column, a.line, b.column, b.line), evenWithoutFocus);
  ShowCaret();
}

void CMsgView::DeleteOrBackspace(UINT command) {
  if (mode_ != 2 || !composition_) return;
  TextPos a, b;
  // With a selection both commands do the same and remove just that. Without one, ID_BACKSPACE_KEY
  // takes the path of a typed backspace, and a different command deletes at the caret.
  if (GetSelectionRange(&a, &b)) {
    DeleteSelection();
    return;
  }
  if (command == ID_BACKSPACE_KEY) {
    OnChar(8);
    return;
  }
  HideCaret();
  PlaceEditCaret(composition_->DeleteChar(textPos_, caret_.column, caret_.line));
  ShowCaret();
}

void CMsgView::InsertText(const std::string& cp932, bool keepTemplate) {
  if (mode_ != 2 || !composition_) return;
  // The bytes must already be CP932; nothing is converted here. A selection is not removed either,
  // so a caller that wants it replaced calls DeleteSelection first, as inputMethodEvent does.
  HideCaret();
  PlaceEditCaret(composition_->InsertFromGlobal(textPos_, cp932, caret_.column, caret_.line, keepTemplate));
  ShowCaret();
}

// ---------------------------------------------------------------------------
// Clipboard, undo and fields

void CMsgView::CutSelection() {
  TextPos a, b;
  if (mode_ != 2 || !composition_ || !GetSelectionRange(&a, &b)) return;
  // The text is on the clipboard before the selection goes.
  const std::optional<std::string> text = CopySelection(false);
  // If the copy yields nothing the selection stays, so a cut cannot lose text that never reached
  // the clipboard.
  if (!text) return;
  QGuiApplication::clipboard()->setMimeData(MakeTextDragData(*text));
  DeleteSelection();
}

void CMsgView::PasteClipboard() {
  if (mode_ != 2 || !composition_) return;
  std::optional<std::string> text = ReadClipboard();
  if (!text) return;  // refused as a whole: nothing changes
  std::optional<qv::WaitCursor> wait;
  // The optional keeps the wait cursor until the function returns, and so through the whole paste.
  // A text of exactly 65536 bytes does not show it; one byte more does.
  if (text->size() > kLargePaste) wait.emplace();
  // The selection goes only after the clipboard was read, and the caret is then at its start,
  // where the paste begins.
  DeleteSelection();
  PreparedText clipboard(std::move(*text));
  HideCaret();
  PlaceEditCaret(composition_->Paste(clipboard, textPos_, caret_.column, caret_.line));
  ShowCaret();
}

void CMsgView::RunUndo(bool redo) {
  // Undo and redo share this path. The flag picks which of the two must be available, and
  // ExecuteUndo gets the same flag and returns the caret's new place.
  if (mode_ != 2 || !composition_ || !(redo ? composition_->CanRedo() : composition_->CanUndo())) return;
  HideCaret();
  // The selection's positions belong to the text before the step and could point elsewhere after
  // it.
  ClearSelection();
  PlaceEditCaret(composition_->ExecuteUndo(textPos_, redo));
  ShowCaret();
}

void CMsgView::InsertFieldAtCaret() {
  const InsertFieldChooser chooser = RegisteredInsertFieldChooser();
  if (mode_ != 2 || !composition_ || !editingTemplate_ || !chooser) return;
  const std::optional<InsertFieldChoice> choice = chooser(this);
  // The chooser had control in between, so the mode and the composition are tested again before
  // the insertion uses them.
  if (!choice || mode_ != 2 || !composition_) return;
  HideCaret();
  ClearSelection();
  PlaceEditCaret(composition_->InsertField(textPos_, choice->field, choice->format, caret_.column, caret_.line));
  ShowCaret();
}

// Returns true when the command is one of those listed and its state was set; false leaves it to
// the caller.
bool CMsgView::UpdateEditCommand(gui::CmdUI& ui) {
  TextPos a, b;
  switch (ui.id) {
    case ID_EDIT_CUT: ui.Enable(composition_ && GetSelectionRange(&a, &b)); return true;
    case ID_EDIT_PASTE: {
      const QMimeData* data = QGuiApplication::clipboard()->mimeData();
      // Only the formats on offer are looked at, not the text itself. A paste can therefore be
      // enabled and still be refused when a character has no CP932 form.
      ui.Enable(composition_ && data && (data->hasFormat(QString::fromLatin1(kCp932MimeType)) || data->hasText()));
      return true;
    }
    case ID_EDIT_UNDO: ui.Enable(composition_ && composition_->CanUndo()); return true;
    case ID_EDIT_REDO: ui.Enable(composition_ && composition_->CanRedo()); return true;
    case ID_INSERT_FIELD:
      ui.Enable(composition_ && editingTemplate_ && RegisteredInsertFieldChooser() != nullptr);
      return true;
    case ID_DELETE_KEY:
    case ID_BACKSPACE_KEY: ui.Enable(composition_ != nullptr); return true;
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// Keys, focus and the input method

bool CMsgView::event(QEvent* event) {
  // Tab is typed while composing; the focus stays.
  if (event->type() == QEvent::KeyPress && mode_ == 2) {
    // QWidget::event would use Tab and Backtab to move the focus before keyPressEvent saw them, so
    // they are handed over directly. With Ctrl or Alt held they go the usual way.
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      keyPressEvent(key);
      return true;
    }
  }
  return CTextView::event(event);
}

bool CMsgView::focusNextPrevChild(bool next) {
  // False tells Qt that the focus did not move.
  if (mode_ == 2) return false;
  return CTextView::focusNextPrevChild(next);
}

void CMsgView::focusOutEvent(QFocusEvent* event) {
  // The pending text is put in before the base class handles the loss of focus.
  CommitPendingPreedit();
  CTextView::focusOutEvent(event);
}

void CMsgView::CommitPendingPreedit() {
  if (imePreedit_.isEmpty()) return;
  // An input method that commits at once sends the text here now.
  if (hasFocus()) QGuiApplication::inputMethod()->commit();
  if (imePreedit_.isEmpty()) return;
  // One that does not: the pane puts the pre-edit in itself, once, and the
  // input method forgets it.
  const QString pending = imePreedit_;
  // The text was copied to pending and the members are cleared first. While reset() runs,
  // ignoreImeCommits_ makes inputMethodEvent return early, so text which the input method sends in
  // answer is not inserted as well.
  imePreedit_.clear();
  imeCursor_ = -1;
  SetPreedit({}, {});
  ignoreImeCommits_ = true;
  QGuiApplication::inputMethod()->reset();
  ignoreImeCommits_ = false;
  // The pre-edit belongs to the composition it was begun in. If the pane now shows another one, or
  // has left mode 2, the text is dropped.
  if (mode_ != 2 || !composition_ || composition_ != imeComposition_) return;
  std::string bad;
  const std::optional<std::string> bytes = qvtext::ToCp932Whole(pending.toStdString(), &bad);
  if (!bytes) {
    RefuseText(bad);
    return;
  }
  // Here and below, true has the caret brought into view even though the pane may have lost the
  // focus already.
  DeleteSelection(true);
  HideCaret();
  PlaceEditCaret(composition_->InsertFromGlobal(textPos_, *bytes, caret_.column, caret_.line, false), true);
  ShowCaret();
  LastTyped() = this;
}

void CMsgView::inputMethodEvent(QInputMethodEvent* event) {
  event->accept();
  if (ignoreImeCommits_) return;
  const bool composing = mode_ == 2 && composition_;
  const QString commit = event->commitString();
  // imePreedit_ and imeComposition_ still describe the state before this event. A commit that ends
  // a pre-edit must go into the composition where that began; one without a pre-edit goes into the
  // current composition.
  if (!commit.isEmpty() && composing && (imePreedit_.isEmpty() || imeComposition_ == composition_)) {
    std::string bad;
    // Converted as a whole before the selection is deleted, so a refused commit leaves the
    // selection and the text alone.
    const std::optional<std::string> bytes = qvtext::ToCp932Whole(commit.toStdString(), &bad);
    if (bytes) {
      DeleteSelection();
      InsertText(*bytes, false);
    } else {
      RefuseText(bad);
    }
    LastTyped() = this;
  }
  // The pre-edit is drawn at the caret; it changes no paragraph.
  imePreedit_ = composing ? event->preeditString() : QString();
  // Stays -1 unless the event has a cursor attribute.
  imeCursor_ = -1;
  imeComposition_ = imePreedit_.isEmpty() ? nullptr : composition_;
  for (const auto& a : event->attributes())
    if (a.type == QInputMethodEvent::Cursor) imeCursor_ = a.start;
  SetPreedit(imePreedit_, composing ? event->attributes() : QList<QInputMethodEvent::Attribute>());
  // Tells the input method that the caret's rectangle may have moved, so that its own windows can
  // follow.
  if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

// ---------------------------------------------------------------------------
// Line-end marks

void CMsgView::DrawLineTail(QPainter& painter, int line) {
  // A row that is merely wrapped does not end a paragraph and gets no mark.
  if (mode_ != 2 || !composition_ || !composition_->RowEndsParagraph(line)) {
    CTextView::DrawLineTail(painter, line);
    return;
  }
  const Shared& s = Statics();
  // Tabs are expanded first, so the mark sits in the first cell after the text as drawn: a row
  // that expands to 5 cells has it in column 5, counted from 0.
  const int length = static_cast<int>(ExpandTabs(0, GetLine(line)).size());
  const QRect cell = CellRect(length, line);
  const int attribute = CurrentAttribute() ? CurrentAttribute() : ATTR_NORMAL;
  painter.fillRect(cell, s.back[attribute]);
  // The last row ends the text and has its own mark; the other paragraph ends get the line-break
  // mark.
  const auto mark = line == GetLineCount() - 1 ? qvtext::LineEndMark::endOfText : qvtext::LineEndMark::lineBreak;
  QPen pen(ComposingPen().isValid() ? ComposingPen() : QColor(0, 128, 255), 1);
  // A cosmetic pen stays one pixel wide whatever scaling the painter has.
  pen.setCosmetic(true);
  painter.save();
  painter.setPen(pen);
  for (const qvtext::MarkStroke& k : qvtext::LineEndStrokes(cell.x(), cell.y(), s.cellWidth, s.lineHeight, mark))
    painter.drawLine(k.x1, k.y1, k.x2, k.y2);
  painter.restore();
}
