/*
 * Turns the property sheet into a child widget of a floating frame that is hidden and shown again
 * instead of ended. Deactivation of the frame reaches the sheet through an event filter, which
 * hides the frame unless the pin or a pending help action holds it. The pin state lives in
 * keepShown_, and the pin button follows it and sets it. Esc, Cancel and the close path all lead
 * to HideSheet, which also drops the pin.
 */
#include "dialogs/gui/kit/ModelessSheet.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QWhatsThis>

#include "shell/gui/base/CommandRouter.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"

namespace {

constexpr UINT kCmdContextHelp = 57669;
constexpr UINT kIdsHelpTip = 65160;
constexpr UINT kIdsPinTip = 65161;

QString& ImageFolder() {
  static QString folder;
  return folder;
}

}  // namespace

void CMyModelessSheet::SetImageFolder(const QString& folder) { ImageFolder() = folder; }

CMyModelessSheet::CMyModelessSheet(QWidget* frame, QWidget* parent)
    : CMyPropertySheet(gui::kIdsAppName, parent ? parent : frame), frame_(frame) {
  // Plain widget flags strip the dialog's window flags, so the sheet is embedded in its parent
  // instead of opening as a window.
  setWindowFlags(Qt::Widget);
  if (parentWidget()) show();  // a changed flag hides; the frame shows it with itself
  ok_->hide();
  cancel_->hide();
  toolBar_ = new QWidget(this);
  gui::SetControlId(toolBar_, kIdToolBar);
  auto* row = new QHBoxLayout(toolBar_);
  row->setContentsMargins(0, 2, 0, 2);
  row->setSpacing(0);
  const auto makeButton = [this, row](int id, UINT tip) {
    auto* button = new QToolButton(toolBar_);
    gui::SetControlId(button, id);
    button->setFixedSize(21, 20);
    button->setIconSize(QSize(14, 13));
    button->setAutoRaise(true);
    button->setToolTip(gui::LoadText(tip));
    row->addWidget(button);
    return button;
  };
  help_ = makeButton(kIdHelp, kIdsHelpTip);
  pin_ = makeButton(kIdPin, kIdsPinTip);
  help_->setCheckable(true);
  pin_->setCheckable(true);
  OwnControlHelp().Watch(help_);
  OwnControlHelp().Watch(pin_);
  const QString folder =
      ImageFolder().isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/images") : ImageFolder();
  const QPixmap strip(folder + QStringLiteral("/sheet-buttons.png"));
  if (!strip.isNull()) {
    // The strip holds cells of 14 x 13 pixels: help at x 0, the unpinned pin at 14 and the pinned
    // one at 28. Without the strip the buttons stay usable but have no icons.
    help_->setIcon(QIcon(strip.copy(0, 0, 14, 13)));
    QIcon pinIcon(strip.copy(14, 0, 14, 13));
    pinIcon.addPixmap(strip.copy(28, 0, 14, 13), QIcon::Normal, QIcon::On);
    pin_->setIcon(pinIcon);
  }
  connect(pin_, &QToolButton::toggled, this, [this](bool on) { keepShown_ = on; });
  connect(help_, &QToolButton::clicked, this, [this] { OnHelpButton(); });
  // A null active window means that no window of this application is active, so switching to
  // another program leaves the sheet shown.
  hidesFor_ = [this](const QWidget* active) {
    QWidget* owner = frame_ ? frame_->parentWidget() : nullptr;
    return active && owner && active == owner->window();
  };
  if (frame_) frame_->installEventFilter(this);
  PlaceToolBar();
}

CMyModelessSheet::~CMyModelessSheet() = default;

void CMyModelessSheet::SetPinned() {
  keepShown_ = true;
  pin_->setChecked(true);
}

void CMyModelessSheet::HideSheet() {
  if (frame_) frame_->hide();
  keepShown_ = false;
  pin_->setChecked(false);
}

void CMyModelessSheet::UpdateHelpButton() { help_->setChecked(QWhatsThis::inWhatsThisMode()); }

void CMyModelessSheet::OnHelpButton() {
  // Entering help can deactivate the frame; the flag must be set before the mode starts, or that
  // deactivation would hide the sheet.
  keepOnDeactivation_ = true;
  QWidget* owner = frame_ ? frame_->parentWidget() : nullptr;
  QAction* contextHelp = nullptr;
  if (owner) {
    for (QAction* action : owner->window()->findChildren<QAction*>()) {
      if (gui::CommandRouter::IdOf(action) == kCmdContextHelp) contextHelp = action;
    }
  }
  if (contextHelp) {
    contextHelp->trigger();
  } else {
    QWhatsThis::enterWhatsThisMode();
  }
  // The click has already flipped the checkable button, so its state is set again from the mode
  // actually in force.
  UpdateHelpButton();
}

void CMyModelessSheet::PlaceToolBar() {
  // From 52 to 10 pixels left of the right edge, 24 pixels high at the top.
  toolBar_->setGeometry(width() - 52, 0, 42, 24);
  // The bar is outside the sheet's layout and overlaps its other widgets, so it has to stay on top
  // to be seen and clicked.
  toolBar_->raise();
}

void CMyModelessSheet::resizeEvent(QResizeEvent* event) {
  CMyPropertySheet::resizeEvent(event);
  PlaceToolBar();
}

bool CMyModelessSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == frame_ && event->type() == QEvent::WindowDeactivate) {
    if (!keepShown_ && !keepOnDeactivation_ && hidesFor_(QApplication::activeWindow())) HideSheet();
    // The help hold lasts for one deactivation, whether or not the sheet was pinned; the next one
    // is judged afresh.
    keepOnDeactivation_ = false;
    UpdateHelpButton();
  }
  return CMyPropertySheet::eventFilter(watched, event);
}

void CMyModelessSheet::keyPressEvent(QKeyEvent* event) {
  // Esc alone hides; with Shift or Ctrl it is passed on.
  if (event->key() == Qt::Key_Escape) {
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
      event->ignore();
      return;
    }
    HideSheet();
    event->accept();
    return;
  }
  CMyPropertySheet::keyPressEvent(event);
}
