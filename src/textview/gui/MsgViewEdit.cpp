// The message pane's editing in mode 2: typed characters, deletion, the
// clipboard, undo and redo, template fields, the input method, the line-end
// marks and the drops. Every edit goes through the composition with the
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
#include <QScrollBar>

#include "platform/Cp932.h"
#include "platform/UiServices.h"
#include "shell/gui/base/GuiText.h"
#include "store/DbcsText.h"
#include "store/NifDoc.h"
#include "textview/core/ComposeInput.h"
#include "textview/gui/MsgView.h"

using qvtext::TextPos;

namespace {

FieldChooser*& Chooser() {
  static FieldChooser* chooser = nullptr;
  return chooser;
}

// A paste of more than this shows the wait cursor.
constexpr size_t kLargePaste = 64 * 1024;

// The clipboard's text as the composition's paste reads it.
class PreparedText final : public ClipboardText {
 public:
  explicit PreparedText(std::string text) : text_(std::move(text)) {}
  std::optional<std::string> GetText() override { return text_; }

 private:
  std::string text_;
};

Qt::DropAction ToAction(qvtext::DropEffect effect) {
  switch (effect) {
    case qvtext::DropEffect::move: return Qt::MoveAction;
    case qvtext::DropEffect::copy: return Qt::CopyAction;
    default: return Qt::IgnoreAction;
  }
}

}  // namespace

void PutOnClipboard(const std::string& cp932) {
  auto* data = new QMimeData;
  data->setText(gui::FromCp932(cp932));
  data->setData(QString::fromLatin1(kCp932MimeType), QByteArray(cp932.data(), static_cast<qsizetype>(cp932.size())));
  QGuiApplication::clipboard()->setMimeData(data);
}

QPointer<CMsgView>& CMsgView::LastTyped() {
  static QPointer<CMsgView> pane;
  return pane;
}
CMsgView* CMsgView::LastTypedPane() { return LastTyped().data(); }
void CMsgView::SetFieldChooser(FieldChooser* chooser) { Chooser() = chooser; }

bool CMsgView::TakesTypingKey(const QKeyEvent& event) const {
  if (mode_ != 2) return false;
  const Qt::KeyboardModifiers m = event.modifiers();
  const QString text = event.text();
  const char32_t ch = text.size() == 1 ? text.at(0).unicode() : 0;
  return qvtext::TakesTypingKey(gui::VirtualKeyOfEvent(event), m & Qt::ShiftModifier, m & Qt::ControlModifier,
                                m & Qt::AltModifier, false, ch);
}

// ---------------------------------------------------------------------------
// Typing and deleting

void CMsgView::PlaceEditCaret(DisplayPosition at, bool evenWithoutFocus) {
  SetCaret({at.column, at.row});
  EnsureCaretVisible(evenWithoutFocus);
  rememberedColumn_ = at.column;
}

void CMsgView::RefuseText(const std::string& name, bool withBox) {
  const std::string text = CNifDoc::FormatString(IDS_CANNOT_TYPE_CHARACTER, name);
  if (withBox) {
    qv::Ui().MessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  qv::Ui().MessageBeep(MB_OK);
  statusText_ = text;
  qv::Ui().SetStatusText(statusText_);
}

bool CMsgView::TypeText(const QString& text) {
  if (mode_ != 2 || !composition_) return false;
  const qvtext::TypedInput in = qvtext::ClassifyTyping(text.toStdString());
  switch (in.kind) {
    case qvtext::TypedKind::ignored: return false;
    case qvtext::TypedKind::refused: RefuseText(in.refusedName, false); return true;
    case qvtext::TypedKind::backspace: OnChar(8); return true;
    default:
      for (uint32_t c : in.characters) OnChar(c);
      return true;
  }
}

void CMsgView::OnChar(uint32_t character) {
  if (mode_ != 2 || !composition_) return;
  if (character == '\r') character = '\n';
  TextPos a, b;
  if (GetSelectionRange(&a, &b)) {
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
  HideCaret();
  PlaceEditCaret(composition_->InsertFromGlobal(textPos_, cp932, caret_.column, caret_.line, keepTemplate));
  ShowCaret();
}

// ---------------------------------------------------------------------------
// Clipboard, undo and fields

std::optional<std::string> CMsgView::ReadDroppedText(const QMimeData* data) {
  if (!data) return std::nullopt;
  const QString type = QString::fromLatin1(kCp932MimeType);
  if (data->hasFormat(type)) {
    const QByteArray bytes = data->data(type);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
  }
  if (!data->hasText()) return std::nullopt;
  std::string bad;
  std::optional<std::string> text = qvtext::ToCp932Whole(data->text().toStdString(), &bad);
  if (!text) qv::Ui().MessageBox(CNifDoc::FormatString(IDS_CANNOT_TYPE_CHARACTER, bad), MB_OK | MB_ICONEXCLAMATION);
  return text;
}

void CMsgView::CutSelection() {
  TextPos a, b;
  if (mode_ != 2 || !composition_ || !GetSelectionRange(&a, &b)) return;
  // The text is on the clipboard before the selection goes.
  const std::optional<std::string> text = CopySelection(false);
  if (!text) return;
  PutOnClipboard(*text);
  DeleteSelection();
}

void CMsgView::PasteClipboard() {
  if (mode_ != 2 || !composition_) return;
  std::optional<std::string> text = ReadDroppedText(QGuiApplication::clipboard()->mimeData());
  if (!text) return;  // refused as a whole: nothing changes
  std::optional<qv::WaitCursor> wait;
  if (text->size() > kLargePaste) wait.emplace();
  DeleteSelection();
  PreparedText clipboard(std::move(*text));
  HideCaret();
  PlaceEditCaret(composition_->Paste(clipboard, textPos_, caret_.column, caret_.line));
  ShowCaret();
}

void CMsgView::RunUndo(bool redo) {
  if (mode_ != 2 || !composition_ || !(redo ? composition_->CanRedo() : composition_->CanUndo())) return;
  HideCaret();
  ClearSelection();
  PlaceEditCaret(composition_->ExecuteUndo(textPos_, redo));
  ShowCaret();
}

void CMsgView::InsertFieldAtCaret() {
  if (mode_ != 2 || !composition_ || !editingTemplate_ || !Chooser()) return;
  const std::optional<FieldChoice> choice = Chooser()->ChooseField(this);
  if (!choice || mode_ != 2 || !composition_) return;
  HideCaret();
  ClearSelection();
  PlaceEditCaret(composition_->InsertField(textPos_, choice->fieldIndex, choice->format, caret_.column, caret_.line));
  ShowCaret();
}

bool CMsgView::UpdateEditCommand(gui::CmdUI& ui) {
  TextPos a, b;
  switch (ui.id) {
    case ID_EDIT_CUT: ui.Enable(composition_ && GetSelectionRange(&a, &b)); return true;
    case ID_EDIT_PASTE: {
      const QMimeData* data = QGuiApplication::clipboard()->mimeData();
      ui.Enable(composition_ && data && (data->hasFormat(QString::fromLatin1(kCp932MimeType)) || data->hasText()));
      return true;
    }
    case ID_EDIT_UNDO: ui.Enable(composition_ && composition_->CanUndo()); return true;
    case ID_EDIT_REDO: ui.Enable(composition_ && composition_->CanRedo()); return true;
    case ID_INSERT_FIELD: ui.Enable(composition_ && editingTemplate_ && Chooser()); return true;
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
  if (mode_ == 2) return false;
  return CTextView::focusNextPrevChild(next);
}

void CMsgView::focusOutEvent(QFocusEvent* event) {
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
  imePreedit_.clear();
  imeCursor_ = -1;
  SetPreedit({}, {});
  ignoreImeCommits_ = true;
  QGuiApplication::inputMethod()->reset();
  ignoreImeCommits_ = false;
  if (mode_ != 2 || !composition_ || composition_ != imeComposition_) return;
  std::string bad;
  const std::optional<std::string> bytes = qvtext::ToCp932Whole(pending.toStdString(), &bad);
  if (!bytes) {
    RefuseText(bad, false);
    return;
  }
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
  if (!commit.isEmpty() && composing && (imePreedit_.isEmpty() || imeComposition_ == composition_)) {
    std::string bad;
    const std::optional<std::string> bytes = qvtext::ToCp932Whole(commit.toStdString(), &bad);
    if (bytes) {
      DeleteSelection();
      InsertText(*bytes, false);
    } else {
      RefuseText(bad, false);
    }
    LastTyped() = this;
  }
  // The pre-edit is drawn at the caret; it changes no paragraph.
  imePreedit_ = composing ? event->preeditString() : QString();
  imeCursor_ = -1;
  imeComposition_ = imePreedit_.isEmpty() ? nullptr : composition_;
  for (const auto& a : event->attributes())
    if (a.type == QInputMethodEvent::Cursor) imeCursor_ = a.start;
  SetPreedit(imePreedit_, composing ? event->attributes() : QList<QInputMethodEvent::Attribute>());
  if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

// ---------------------------------------------------------------------------
// Line-end marks

void CMsgView::DrawLineTail(QPainter& painter, int line) {
  if (mode_ != 2 || !composition_ || !composition_->RowEndsParagraph(line)) {
    CTextView::DrawLineTail(painter, line);
    return;
  }
  const Shared& s = Statics();
  const int length = static_cast<int>(ExpandTabs(0, GetLine(line)).size());
  const QRect cell = CellRect(length, line);
  const int attribute = CurrentAttribute() ? CurrentAttribute() : ATTR_NORMAL;
  painter.fillRect(cell, s.back[attribute]);
  const auto mark = line == GetLineCount() - 1 ? qvtext::LineEndMark::endOfText : qvtext::LineEndMark::lineBreak;
  QPen pen(ComposingPen().isValid() ? ComposingPen() : QColor(0, 128, 255), 1);
  pen.setCosmetic(true);
  painter.save();
  painter.setPen(pen);
  for (const qvtext::MarkStroke& k : qvtext::LineEndStrokes(cell.x(), cell.y(), s.cellWidth, s.lineHeight, mark))
    painter.drawLine(k.x1, k.y1, k.x2, k.y2);
  painter.restore();
}

// ---------------------------------------------------------------------------
// Drops and the drag out of the pane

Qt::DropAction CMsgView::QueryTextDrop(Qt::KeyboardModifiers keys, QPoint point, Qt::DropActions allowed,
                                       bool fromThisPane) {
  const bool composing = mode_ == 2 && composition_;
  if (!composing) return Qt::IgnoreAction;
  if (!dragTimer_.isActive()) dragTimer_.start();
  dragPoint_ = point;
  if (const int lines = qvtext::DropScrollLines(point.y(), viewport()->height()); lines != 0)
    verticalScrollBar()->setValue(VerticalPos() + lines);
  const Shared& s = Statics();
  SetCaret(ClampPosition(
      qvtext::PixelToCell(point.x(), point.y(), HorizontalPos(), VerticalPos(), {s.cellWidth, s.lineHeight})));
  SetDragCaret(2);
  return ToAction(qvtext::ChooseDropEffect(composing, allowed.testFlag(Qt::MoveAction), keys & Qt::ShiftModifier,
                                           keys & Qt::ControlModifier, fromThisPane));
}

void CMsgView::DragScrollTick() {
  if (mode_ != 2 || !composition_) {
    dragTimer_.stop();
    return;
  }
  const int lines = qvtext::DropScrollLines(dragPoint_.y(), viewport()->height());
  if (lines != 0) verticalScrollBar()->setValue(VerticalPos() + lines);
}

void CMsgView::EndDrop() {
  SetDragCaret(0);
  dragTimer_.stop();
}

Qt::DropAction CMsgView::DropComposedText(const std::string& cp932, Qt::DropAction effect, QPoint point,
                                          bool fromThisPane) {
  dragTimer_.stop();
  if (mode_ != 2 || !composition_ || (effect != Qt::CopyAction && effect != Qt::MoveAction)) {
    SetDragCaret(0);
    return Qt::IgnoreAction;
  }
  if (!fromThisPane) ClearSelection();
  const Shared& s = Statics();
  const TextPos drop = ClampPosition(
      qvtext::PixelToCell(point.x(), point.y(), HorizontalPos(), VerticalPos(), {s.cellWidth, s.lineHeight}));
  SetCaret(drop);
  TextPos a, b;
  const bool selected = GetSelectionRange(&a, &b);
  const auto step =
      qvtext::ChooseDropStep(effect == Qt::MoveAction ? qvtext::DropEffect::move : qvtext::DropEffect::copy,
                             fromThisPane && selected, selected && IsInSelection(drop));
  if (step == qvtext::DropStep::refuse) {
    ClearSelection();
    SetDragCaret(0);
    return Qt::IgnoreAction;
  }
  HideCaret();
  DisplayPosition at;
  if (step == qvtext::DropStep::moveBlock)
    at = composition_->MoveBlock(textPos_, cp932, drop.column, drop.line, {a.column, a.line}, {b.column, b.line});
  else at = composition_->InsertFromGlobal(textPos_, cp932, drop.column, drop.line);
  draggingOwnText_ = false;
  ClearSelection();
  PlaceEditCaret(at, true);
  ShowCaret();
  window()->activateWindow();
  SetDragCaret(0);
  return effect;
}

Qt::DropAction CMsgView::QueryDrop(Qt::KeyboardModifiers keys, QPoint screen, Qt::DropAction proposed) {
  const Qt::DropActions allowed = proposed == Qt::MoveAction ? (Qt::MoveAction | Qt::CopyAction) : Qt::CopyAction;
  return QueryTextDrop(keys, viewport()->mapFromGlobal(screen), allowed, draggingOwnText_);
}

void CMsgView::DropText(const QMimeData* data, Qt::DropAction* action, QPoint screen) {
  std::optional<std::string> text = ReadDroppedText(data);
  if (!text) {
    EndDrop();
    if (action) *action = Qt::IgnoreAction;
    return;
  }
  const Qt::DropAction done =
      DropComposedText(*text, action ? *action : Qt::CopyAction, viewport()->mapFromGlobal(screen), draggingOwnText_);
  if (action) *action = done;
}

std::optional<std::string> CMsgView::BeginDragOut() {
  TextPos a, b;
  if (mode_ == 0 || !GetSelectionRange(&a, &b)) return std::nullopt;
  std::optional<std::string> text = CopySelection(false);
  if (!text) return std::nullopt;
  draggingOwnText_ = true;
  dragStart_ = a;
  dragEnd_ = b;
  dragBytes_ = *text;
  dragComposition_ = mode_ == 2 ? composition_ : nullptr;
  return text;
}

void CMsgView::OnDragFinished(Qt::DropAction action) {
  const bool wentElsewhere = draggingOwnText_;
  draggingOwnText_ = false;
  SetDragCaret(0);
  dragTimer_.stop();
  if (action == Qt::IgnoreAction) {
    // Cancelled: the solid caret, no selection, the caret where it stood.
    ClearSelection();
    if (mode_ != 0) SetCaret(ClampPosition(caret_));
  } else if (wentElsewhere) {
    // A move to another window takes the text out, only while the range
    // still holds what was dragged: a hint or a send may have changed it.
    const bool unchanged = mode_ == 2 && composition_ && composition_ == dragComposition_ &&
                           composition_->CopyRangeToGlobal(dragStart_.column, dragStart_.line, dragEnd_.column,
                                                           dragEnd_.line, false) == dragBytes_;
    if (action == Qt::MoveAction) {
      if (unchanged) {
        SetSelection(dragStart_, dragEnd_);
        DeleteSelection(true);
      }
      ClearSelection();
    }
    if (mode_ != 0) SetCaret(ClampPosition(dragStart_));
  }
  dragBytes_.clear();
  dragComposition_ = nullptr;
}
