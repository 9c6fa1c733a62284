// The text view's side of drag and drop: registering for drops, the drag
// events on the viewport handed to the view's drop operations, and the drag
// of the selection started by a press inside it.
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include "textview/gui/TextDragDrop.h"
#include "textview/gui/TextView.h"

using qvtext::TextPos;

namespace {

CTextView::DragExecHook& ExecHook() {
  static CTextView::DragExecHook hook;
  return hook;
}

}  // namespace

void CTextView::SetDragExecHook(DragExecHook hook) { ExecHook() = std::move(hook); }

void CTextView::RegisterDropTarget() {
  if (hasDropSource_) return;
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  hasDropSource_ = true;
}

void CTextView::OnDragFinished(Qt::DropAction) {}

Qt::DropActions CTextView::DragActions() const { return Qt::CopyAction; }

bool CTextView::IsOverDragSelection(QPoint point) const {
  if (!hasDropSource_) return false;
  const Shared& s = Statics();
  return IsInSelection(qvtext::PixelToCell(point.x(), point.y(), hpos_, vpos_, {s.cellWidth, s.lineHeight}));
}

// ---------------------------------------------------------------------------
// The drag source

bool CTextView::BeginDragPress(QPoint point) {
  if (!hasDropSource_) return false;
  const Shared& s = Statics();
  TextPos cell = qvtext::PixelToCell(point.x(), point.y(), hpos_, vpos_, {s.cellWidth, s.lineHeight});
  cell = IsCaretLocked(cell.line) ? GetCaretCell() : ClampPosition(cell);
  if (!IsInSelection(cell)) return false;
  // The drag waits for the start-drag distance: a click must still place the caret.
  dragPress_ = true;
  dragPressPoint_ = point;
  dragPressCell_ = cell;
  tracking_ = false;
  setFocus(Qt::MouseFocusReason);
  return true;
}

void CTextView::StartTextDrag() {
  const std::optional<std::string> text = CopySelection(false);
  if (!text || text->empty()) return;
  OnDragStarting();
  auto* drag = new QDrag(this);
  QMimeData* data = MakeTextDragData(*text);
  drag->setMimeData(data);
  ownDragData_ = data;
  const Qt::DropActions allowed = DragActions();
  QPointer<CTextView> self(this);
  QPointer<QDrag> guard(drag);
  // Modal until the drop or the cancel; the view may go meanwhile.
  const Qt::DropAction result = ExecHook() ? ExecHook()(*drag, allowed) : drag->exec(allowed, Qt::CopyAction);
  if (guard) guard->deleteLater();
  if (!self) return;
  ownDragData_ = nullptr;
  OnDragFinished(result);
}

// ---------------------------------------------------------------------------
// The drop target

Qt::DropAction CTextView::DecideDrop(QDropEvent* event) {
  if (dropKind_ == static_cast<int>(TextDropKind::files)) return Qt::CopyAction;
  const Qt::DropActions possible = event->possibleActions();
  if (!(possible & (Qt::MoveAction | Qt::CopyAction))) return Qt::IgnoreAction;
  const Qt::DropAction proposed = (possible & Qt::MoveAction) ? Qt::MoveAction : Qt::CopyAction;
  const Qt::DropAction action =
      QueryDrop(event->modifiers(), viewport()->mapToGlobal(event->position().toPoint()), proposed);
  return (possible & action) ? action : Qt::IgnoreAction;
}

namespace {

void Answer(QDropEvent* event, Qt::DropAction action) {
  if (action == Qt::IgnoreAction) {
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
    return;
  }
  event->setDropAction(action);
  event->accept();
}

}  // namespace

void CTextView::dragEnterEvent(QDragEnterEvent* event) {
  dropKind_ = static_cast<int>(hasDropSource_ ? ClassifyTextDrop(event->mimeData()) : TextDropKind::none);
  ownDrop_ = event->source() == this || (ownDragData_ && event->mimeData() == ownDragData_);
  if (dropKind_ == static_cast<int>(TextDropKind::none)) {
    event->ignore();
    return;
  }
  Answer(event, DecideDrop(event));
}

void CTextView::dragMoveEvent(QDragMoveEvent* event) {
  if (dropKind_ == static_cast<int>(TextDropKind::none)) {
    event->ignore();
    return;
  }
  Answer(event, DecideDrop(event));
}

void CTextView::dragLeaveEvent(QDragLeaveEvent* event) {
  if (dropKind_ == static_cast<int>(TextDropKind::text)) EndDrop();
  dropKind_ = static_cast<int>(TextDropKind::none);
  ownDrop_ = false;
  event->accept();
}

void CTextView::dropEvent(QDropEvent* event) {
  const auto kind = static_cast<TextDropKind>(dropKind_);
  dropKind_ = static_cast<int>(TextDropKind::none);
  const QMimeData* data = event->mimeData();
  if (kind == TextDropKind::files && data) {
    Answer(event, Qt::CopyAction);
    DropFiles(LocalFileUrls(*data));
  } else if (kind == TextDropKind::text && data) {
    // Read before anything changes: a refused text leaves the view as it was.
    std::string refused;
    const std::optional<std::string> text = DecodeTextDrop(*data, &refused);
    Qt::DropAction action = text ? DecideDrop(event) : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction) {
      EndDrop();
    } else {
      DropText(*text, &action, viewport()->mapToGlobal(event->position().toPoint()));
    }
    Answer(event, action);
    // Told once the drop is answered: a modal box here would hold the source's drag.
    if (!text && !refused.empty()) QTimer::singleShot(0, this, [refused] { TellRefusedDrop(refused); });
  } else {
    event->ignore();
  }
  ownDrop_ = false;
}
