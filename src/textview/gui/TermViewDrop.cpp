// The terminal view's drops: dropped text goes to the host as a text send,
// when the line is open and no send runs; a drop onto the view's own
// selection only drops the selection. A drag of the selection offers copy.
#include <QWidget>

#include "platform/UiServices.h"
#include "textview/gui/TermView.h"

using qvtext::TermInputVerdict;
using qvtext::TextPos;

Qt::DropAction CTermView::QueryDrop(Qt::KeyboardModifiers keys, QPoint, Qt::DropAction proposed) {
  if (!host_ || qvtext::TextInputVerdict(host_->InputState()) == TermInputVerdict::unavailable) return Qt::IgnoreAction;
  return proposed == Qt::MoveAction && (keys & Qt::ShiftModifier) ? Qt::MoveAction : Qt::CopyAction;
}

void CTermView::RestoreCaret() {
  PlaceCaret();
  if (!caretShown_) {
    ShowCaret();
    caretShown_ = true;
  }
}

void CTermView::DropText(const std::string& text, Qt::DropAction* action, QPoint screen) {
  const Shared& s = Statics();
  const QPoint p = viewport()->mapFromGlobal(screen);
  const TextPos cell =
      ClampPosition(qvtext::PixelToCell(p.x(), p.y(), HorizontalPos(), VerticalPos(), {s.cellWidth, s.lineHeight}));
  if (IsInSelection(cell)) {
    ClearSelection();
    *action = Qt::IgnoreAction;
    RestoreCaret();
    return;
  }
  const TermInputVerdict verdict =
      host_ ? qvtext::TextInputVerdict(host_->InputState()) : TermInputVerdict::unavailable;
  // During a transfer the bytes would break its packets.
  if (verdict == TermInputVerdict::transferBusy) qv::Ui().MessageBeep(0);
  if (verdict != TermInputVerdict::send || text.empty()) {
    *action = Qt::IgnoreAction;
    RestoreCaret();
    return;
  }
  host_->SendText(text, false);
  ClearSelection();
  window()->activateWindow();
  RestoreCaret();
}

void CTermView::EndDrop() { HideCaretForHint(); }

void CTermView::OnDragFinished(Qt::DropAction action) {
  if (action != Qt::IgnoreAction) return;
  ClearSelection();
  RestoreCaret();
}
