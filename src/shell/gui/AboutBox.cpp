/*
 * Shows a dialog with the icon, version and user ID in a grid, and paints the icon button itself.
 * The button's side is derived from the style's large icon size, and paintEvent relies on that:
 * with 8 pixels taken off for frame and shadow, the picture area is exactly twice the icon.
 */
#include "shell/gui/AboutBox.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include "shell/gui/base/GuiText.h"

namespace {

constexpr UINT kIdsAboutTitle = 100;
constexpr int kIconButtonId = 1008;
constexpr int kVersionId = 445;
constexpr int kUserIdId = 446;

}  // namespace

CIconButton::CIconButton(const QPixmap& icon, QWidget* parent) : QAbstractButton(parent), icon_(icon) {
  // The face is painted whole: no background is erased first.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  // Keeps the keyboard focus off the picture, so clicks and the Tab key do not move it there.
  setFocusPolicy(Qt::NoFocus);
  // An icon size of 32 gives 72: 64 for the doubled picture and 8 for frame and shadow. sizeHint
  // repeats the formula, so both must change together.
  const int side = 2 * IconSize(this) + 8;
  setFixedSize(side, side);
}

int CIconButton::IconSize(const QWidget* widget) { return widget->style()->pixelMetric(QStyle::PM_LargeIconSize); }

QSize CIconButton::sizeHint() const {
  const int side = 2 * IconSize(this) + 8;
  return {side, side};
}

void CIconButton::paintEvent(QPaintEvent*) {
  if (icon_.isNull()) return;
  const int w = width();
  const int h = height();
  const int icon = IconSize(this);
  // The part of the face under the picture, at icon size, with the icon over it.
  QPixmap picture(icon, icon);
  {
    // The icon is laid over the face colour before scaling, so its transparent parts show that
    // colour. The inner block ends this painter before the picture is drawn by the next one.
    QPixmap face(size());
    face.fill(palette().color(QPalette::Button));
    QPainter p(&picture);
    p.drawPixmap(QRect(0, 0, icon, icon), face, QRect(2, 2, w - 8, h - 8));
    p.drawPixmap(QRect(0, 0, icon, icon), icon_);
  }
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  p.setPen(Qt::black);
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRect(0, 0, w - 5, h - 5));  // the outline covers (0, 0) to (w - 4, h - 4), exclusive
  // For a side of 72 the shadow takes pixels 68 to 71 and starts 4 in from the corner, so it looks
  // offset from the outline, which ends at 67.
  p.fillRect(QRect(QPoint(w - 4, 4), QPoint(w - 1, h - 1)), Qt::darkGray);
  p.fillRect(QRect(QPoint(4, h - 4), QPoint(w - 1, h - 1)), Qt::darkGray);
  p.drawPixmap(QRect(2, 2, w - 8, h - 8), picture);
}

CAboutBox::CAboutBox(const QPixmap& icon, const std::string& userId, QWidget* parent) : gui::CMyDialog(parent) {
  setWindowTitle(gui::LoadText(kIdsAboutTitle));
  auto* grid = new QGridLayout(this);
  // The dialog is the parent of its widgets and deletes them; button_ only points at one.
  button_ = new CIconButton(icon, this);
  gui::SetControlId(button_, kIconButtonId);
  grid->addWidget(button_, 0, 0, 3, 1, Qt::AlignTop);
  grid->addWidget(new QLabel(QStringLiteral("Quorvel"), this), 0, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Version"), this), 1, 1);
  auto* version = new QLabel(QStringLiteral("1.03"), this);
  gui::SetControlId(version, kVersionId);
  grid->addWidget(version, 1, 2);
  grid->addWidget(new QLabel(QString::fromUtf8("ﾕｰｻﾞｰID:"), this), 2, 1);
  auto* user = new QLabel(gui::FromCp932(userId), this);
  gui::SetControlId(user, kUserIdId);
  grid->addWidget(user, 2, 2);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  gui::SetControlId(buttons->button(QDialogButtonBox::Ok), IDOK);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  grid->addWidget(buttons, 0, 3, 3, 1, Qt::AlignTop);
}
