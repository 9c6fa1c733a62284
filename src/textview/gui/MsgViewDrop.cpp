// The message pane's drops and drags. A drop edits the composition in mode 2
// only: own text moves by default (Ctrl copies), foreign text is copied (Shift
// moves it); a drop onto the selection changes nothing. A move out of the
// pane deletes the dragged text only while the composition still holds it
// where it was.
#include "textview/core/ComposeInput.h"
#include "textview/gui/MsgView.h"
#include "textview/gui/TextDragDrop.h"

using qvtext::TextPos;

void CMsgView::InitDragDrop() {
  dropScroll_.setInterval(100);
  dropScroll_.callOnTimeout(this, [this] { DropScrollTick(); });
  if (IsTextDragDropOn()) RegisterDropTarget();
}

Qt::DropActions CMsgView::DragActions() const { return Qt::MoveAction | Qt::CopyAction; }

// ---------------------------------------------------------------------------
// Text dragged over the pane

void CMsgView::DropScrollTick() {
  // Within 9 pixels of the top one line up, within 10 of the bottom one down.
  if (const int lines = qvtext::DropScrollLines(dropPoint_.y(), viewport()->height()); lines != 0)
    ScrollTo(HorizontalPos(), VerticalPos() + lines);
}

Qt::DropAction CMsgView::QueryDrop(Qt::KeyboardModifiers keys, QPoint screen, Qt::DropAction proposed) {
  if (mode_ != 2 || !composition_) return Qt::IgnoreAction;
  if (!dropScroll_.isActive()) dropScroll_.start();
  dropPoint_ = viewport()->mapFromGlobal(screen);
  DropScrollTick();
  SetCaret(ClampPosition(CellAt(dropPoint_)));
  SetDragCaret(2);
  const bool own = IsOwnDrop() && draggingOwn_ && dragComposition_ == composition_;
  const qvtext::DropEffect effect = qvtext::ChooseDropEffect(true, proposed == Qt::MoveAction, keys & Qt::ShiftModifier,
                                                             keys & Qt::ControlModifier, own);
  return effect == qvtext::DropEffect::move ? Qt::MoveAction : Qt::CopyAction;
}

void CMsgView::EndDrop() {
  SetDragCaret(0);
  dropScroll_.stop();
}

// The one place where dropped text goes into the composition.
DisplayPosition CMsgView::InsertDroppedText(const std::string& text) {
  return composition_->InsertFromGlobal(textPos_, text, caret_.column, caret_.line);
}

void CMsgView::DropText(const std::string& text, Qt::DropAction* action, QPoint screen) {
  dropScroll_.stop();
  if (mode_ != 2 || !composition_ || (*action != Qt::MoveAction && *action != Qt::CopyAction)) {
    *action = Qt::IgnoreAction;
    SetDragCaret(0);
    return;
  }
  const bool own = IsOwnDrop() && draggingOwn_ && dragComposition_ == composition_;
  if (!own) ClearSelection();
  SetCaret(ClampPosition(CellAt(viewport()->mapFromGlobal(screen))));
  TextPos a, b;
  const bool selected = GetSelectionRange(&a, &b);
  if (selected && IsInSelection(caret_)) {
    // Onto its own selection: nothing moves.
    ClearSelection();
    SetDragCaret(0);
    *action = Qt::IgnoreAction;
    return;
  }
  DisplayPosition at;
  if (own && selected && *action == Qt::MoveAction)
    at = composition_->MoveBlock(textPos_, text, caret_.column, caret_.line, {a.column, a.line}, {b.column, b.line});
  else at = InsertDroppedText(text);
  draggingOwn_ = false;
  rememberedColumn_ = at.column;
  ClearSelection();
  SetCaret({at.column, at.row});
  window()->activateWindow();
  setFocus(Qt::OtherFocusReason);
  SetDragCaret(0);
  EnsureCaretVisible();
}

// ---------------------------------------------------------------------------
// Text dragged out of the pane

void CMsgView::OnDragStarting() {
  TextPos a, b;
  if (!GetSelectionRange(&a, &b)) return;
  draggingOwn_ = true;
  dragComposition_ = mode_ == 2 ? composition_ : nullptr;
  dragStart_ = a;
  dragEnd_ = b;
  draggedText_ =
      dragComposition_ ? dragComposition_->CopyRangeToGlobal(a.column, a.line, b.column, b.line, false) : std::string();
}

void CMsgView::OnDragFinished(Qt::DropAction action) {
  SetDragCaret(0);
  if (action == Qt::IgnoreAction) {
    draggingOwn_ = false;
    ClearSelection();
    SetCaret(caret_);
    return;
  }
  if (!draggingOwn_) return;  // dropped into this pane, which did the edit
  draggingOwn_ = false;
  // The text went to another window. A move takes it out of the composition,
  // but only where the composition still holds it: while the drag ran,
  // another pane or a patrol may have changed the text.
  const bool stillThere = mode_ == 2 && composition_ && composition_ == dragComposition_ && !draggedText_.empty() &&
                          composition_->CopyRangeToGlobal(dragStart_.column, dragStart_.line, dragEnd_.column,
                                                          dragEnd_.line, false) == draggedText_;
  if (action == Qt::MoveAction && stillThere) {
    ClearSelection();
    const DisplayPosition at =
        composition_->DeleteRange(textPos_, dragStart_.column, dragStart_.line, dragEnd_.column, dragEnd_.line);
    rememberedColumn_ = at.column;
    SetCaret({at.column, at.row});
  } else {
    if (action == Qt::MoveAction) ClearSelection();
    SetCaret(ClampPosition(dragStart_));
  }
  dragComposition_ = nullptr;
  draggedText_.clear();
  EnsureCaretVisible();
}
