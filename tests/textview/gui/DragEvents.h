// Drags as the tests of the text views send them: the drag events of one
// drop on a viewport, the pixel of a cell, and a drag started from a press
// inside the selection, run by a hook in place of QDrag::exec.
#pragma once

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include "textview/gui/TextView.h"

namespace qvtest {

// The target's answer to a drop; Qt::IgnoreAction when not taken. Without
// the drop the drag leaves, and the answer is the move's.
inline Qt::DropAction DragAndDrop(QWidget* target, const QMimeData* data, QPoint at, Qt::DropActions possible,
                                  Qt::KeyboardModifiers mods, bool drop = true) {
  QDragEnterEvent enter(at, possible, data, Qt::LeftButton, mods);
  QApplication::sendEvent(target, &enter);
  QDragMoveEvent move(at, possible, data, Qt::LeftButton, mods);
  QApplication::sendEvent(target, &move);
  if (!drop) {
    QDragLeaveEvent leave;
    QApplication::sendEvent(target, &leave);
    return move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
  }
  QDropEvent dropEvent(QPointF(at), possible, data, Qt::LeftButton, mods);
  QApplication::sendEvent(target, &dropEvent);
  QApplication::processEvents();  // what the drop left for the event loop
  return dropEvent.isAccepted() ? dropEvent.dropAction() : Qt::IgnoreAction;
}

// The middle of a cell in the viewport (the first cell column is the margin).
inline QPoint CellPoint(const CTextView& view, qvtext::TextPos p) {
  const int cw = CTextView::Statics().cellWidth, lh = CTextView::Statics().lineHeight;
  return QPoint((p.column - view.HorizontalPos() + 1) * cw + cw / 2 - 1, (p.line - view.VerticalPos()) * lh + lh / 2);
}

// A press at `from` and a move of `distance` pixels (-1: past the start-drag
// distance) with the button held; `during` runs in place of QDrag::exec.
inline void DragOut(CTextView& view, qvtext::TextPos from, CTextView::DragExecHook during, int distance = -1) {
  CTextView::SetDragExecHook(std::move(during));
  const QPoint start = CellPoint(view, from);
  QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, start);
  const QPoint to = start + QPoint(distance < 0 ? QApplication::startDragDistance() + 2 : distance, 0);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), view.viewport()->mapToGlobal(QPointF(to)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view.viewport(), &move);
}

}  // namespace qvtest
