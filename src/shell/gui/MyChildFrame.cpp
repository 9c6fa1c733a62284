/*
 * Shows, places and titles the MDI child windows and converts their position to and from a
 * WINDOWPLACEMENT. Three static members are shared by all children: the last state used, the
 * restoring flag and the placement to restore. For a restore, the flag and the placement must be
 * set before ActivateFrame, which applies them. The move, resize and show events keep the normal
 * rectangle current for GetPlacement.
 */
#include "shell/gui/MyChildFrame.h"

#include <QMdiArea>
#include <QMoveEvent>
#include <QResizeEvent>

#include "shell/core/Placement.h"
#include "shell/gui/base/GuiText.h"
#include "store/NifDoc.h"

int CMyChildFrame::remembered_ = SW_SHOWNORMAL;
int CMyChildFrame::restoring_ = 0;
// ActivateFrame ignores this while its showCmd is 0.
WINDOWPLACEMENT CMyChildFrame::shared_{};

namespace {
constexpr UINT kSetMinPosition = 0x0001;
}

CMyChildFrame::CMyChildFrame(int kind, CNifDoc* doc, QWidget* parent) : QMdiSubWindow(parent), kind_(kind), doc_(doc) {
  setAttribute(Qt::WA_DeleteOnClose);
  connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates, Qt::WindowStates now) {
    // Hidden and minimised frames are not remembered, so the next child doesn't open minimised
    // because the last one was.
    if (!isVisible() || (now & Qt::WindowMinimized)) return;
    remembered_ = (now & Qt::WindowMaximized) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  });
}

CMyChildFrame::~CMyChildFrame() = default;

void CMyChildFrame::ResetChildState() {
  remembered_ = SW_SHOWNORMAL;
  restoring_ = 0;
  shared_ = WINDOWPLACEMENT{};
}

void CMyChildFrame::ActivateFrame(int show) {
  if (restoring_ == -1 && shared_.showCmd != 0) {
    // Applied before the state changes below, so that a maximised frame has a normal rectangle to
    // return to and a minimised one knows its position. The saved show command then replaces the
    // one passed in.
    ApplyPlacement(shared_);
    show = static_cast<int>(shared_.showCmd);
  } else if (show == -1) {
    show = remembered_;
  }
  switch (static_cast<UINT>(show)) {
    case SW_SHOWMAXIMIZED: showMaximized(); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      showMinimized();
      // A coordinate of -1 means that no position is stored, and the icon stays where Qt puts it.
      if (minPosition_.x() >= 0 && minPosition_.y() >= 0) move(minPosition_);
      break;
    case SW_HIDE: hide(); break;
    default: showNormal(); break;
  }
  if (show != static_cast<int>(SW_HIDE) && show != static_cast<int>(SW_SHOWMINNOACTIVE) && mdiArea())
    mdiArea()->setActiveSubWindow(this);
  OnUpdateFrameTitle();
}

void CMyChildFrame::OnUpdateFrameTitle() {
  if (doc_) setWindowTitle(gui::FromCp932(doc_->GetTitle()));
}

void CMyChildFrame::SetTitleNumber(int number) {
  if (number < 0) return;
  titleNumber_ = number;
  OnUpdateFrameTitle();
}

WINDOWPLACEMENT CMyChildFrame::GetPlacement() const {
  WINDOWPLACEMENT p;
  p.showCmd = isMinimized() ? SW_SHOWMINIMIZED : isMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  // A maximised or minimised frame's geometry is not its normal one, so the kept rectangle comes
  // first. The current geometry serves only until one has been kept.
  const QRect r = normal_.isValid() ? normal_ : geometry();
  p.rcNormalPosition = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  const QPoint min = isMinimized() ? pos() : minPosition_;
  p.ptMinPosition = POINT{min.x(), min.y()};
  p.ptMaxPosition = POINT{-1, -1};
  if (min.x() >= 0 && min.y() >= 0) p.flags = kSetMinPosition;
  return p;
}

void CMyChildFrame::ApplyPlacement(const WINDOWPLACEMENT& placement) {
  const RECT& r = placement.rcNormalPosition;
  const QRect rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
  if (rect.width() > 0 && rect.height() > 0) {
    // The frame goes back to normal first, so that the rectangle isn't applied to its maximised or
    // minimised state.
    if (isMaximized() || isMinimized()) showNormal();
    setGeometry(rect);
    // Set here directly, because Qt holds back the move and resize events of a hidden widget until
    // it is shown.
    normal_ = rect;
  }
  if (placement.flags & kSetMinPosition) minPosition_ = QPoint(placement.ptMinPosition.x, placement.ptMinPosition.y);
}

void CMyChildFrame::KeepNormalRect() {
  // Qt sets WA_Resized once a widget has been given a size, so a default geometry is not taken for
  // the user's rectangle.
  if (isMaximized() || isMinimized() || !testAttribute(Qt::WA_Resized)) return;
  normal_ = geometry();
}

void CMyChildFrame::moveEvent(QMoveEvent* event) {
  QMdiSubWindow::moveEvent(event);
  KeepNormalRect();
}

void CMyChildFrame::resizeEvent(QResizeEvent* event) {
  QMdiSubWindow::resizeEvent(event);
  KeepNormalRect();
}

void CMyChildFrame::showEvent(QShowEvent* event) {
  QMdiSubWindow::showEvent(event);
  KeepNormalRect();
}
