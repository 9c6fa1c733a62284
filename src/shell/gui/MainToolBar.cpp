/*
 * Builds tool bars out of the command layer's shared actions, with an index into the tool button
 * table as the key to each button's command, image and text. SetButtons turns a list of indexes
 * into actions and leaves the index on each action as a property. The event filter it puts on the
 * buttons reads that property back when a tip is due, and has ToolButtonText and the tip rule make
 * the text.
 */
#include "shell/gui/MainToolBar.h"

#include <QAction>
#include <QEvent>
#include <QToolButton>

#include "platform/StringTable.h"
#include "shell/core/ToolBarTable.h"
#include "shell/gui/base/CommandRouter.h"
#include "shell/gui/base/GuiText.h"

namespace {

constexpr UINT kIdsButtonNames = 63000;  // + the table index

}  // namespace

bool ToolBarImages::Load(const QString& folder) {
  bool ok = standard.Load(folder + QStringLiteral("/toolbar-standard.png"));
  // Load stands before ok in the expression, so all three strips are tried even after a failure,
  // and one failure still makes the result false.
  ok = view.Load(folder + QStringLiteral("/toolbar-view.png")) && ok;
  return program.Load(folder + QStringLiteral("/toolbar-program.png")) && ok;
}

QPixmap ToolBarImages::ButtonImage(int tableIndex) const {
  if (tableIndex < 0 || tableIndex >= kToolButtonCount) return {};
  const ToolButtonEntry& e = ToolButtonTable()[static_cast<size_t>(tableIndex)];
  switch (e.imageSet) {
    case 1: return standard.Image(e.image);
    case 2: return view.Image(e.image);
    default: return program.Image(e.image);
  }
}

QString ToolButtonText(int tableIndex) {
  if (tableIndex < 0 || tableIndex >= kToolButtonCount) return {};
  const UINT command = ToolButtonTable()[static_cast<size_t>(tableIndex)].command;
  if (qv::HasString(command)) {
    const QString text = gui::LoadText(command);
    const qsizetype nl = text.indexOf(QLatin1Char('\n'));
    // A string such as "Opens a file\nOpen" gives "Open". With no newline, or nothing after it,
    // the button's own name is loaded instead: for table index 5 that is string 63005.
    if (nl >= 0 && nl + 1 < text.size()) return text.mid(nl + 1);
  }
  return gui::LoadText(kIdsButtonNames + static_cast<UINT>(tableIndex));
}

// The router and the images are kept as references and must outlive the bar. The tip rule may be
// empty, in which case the plain text is shown.
CMainToolBar::CMainToolBar(QWidget* frame, gui::CommandRouter& commands, const ToolBarImages& images,
                           ToolTipRule toolTips)
    : QToolBar(frame), commands_(commands), images_(images), toolTips_(std::move(toolTips)) {
  setAllowedAreas(Qt::AllToolBarAreas);
  setFloatable(true);
  setMovable(true);
  setIconSize(QSize(ImageStrip::kCell, ImageStrip::kCell));
}

void CMainToolBar::SetIndex(int index) {
  setObjectName(QStringLiteral("ToolBar%1").arg(index));
  controlId_ = kToolBarFirstId + static_cast<UINT>(index);
}

void CMainToolBar::SetTitle(const std::string& cp932) {
  title_ = cp932;
  setWindowTitle(gui::FromCp932(cp932));
}

void CMainToolBar::SetButtons(const std::vector<int>& buttons) {
  clear();
  buttons_.clear();
  for (int b : buttons) {
    // Tested before the range check, which would otherwise drop the separator as a negative index.
    if (b == kToolSeparator) {
      addSeparator();
      buttons_.push_back(b);
      continue;
    }
    // An index outside the table is left out of buttons_ too, so Buttons() can be shorter than the
    // list passed in.
    if (b < 0 || b >= kToolButtonCount) continue;
    const UINT command = ToolButtonTable()[static_cast<size_t>(b)].command;
    QAction* action = commands_.Action(command);
    // The action belongs to the command layer and can already have its icon from another bar, so
    // the image is made once. It is kept out of menus that show the same action.
    if (action->icon().isNull()) {
      action->setIcon(QIcon(images_.ButtonImage(b)));
      action->setIconVisibleInMenu(false);
    }
    action->setProperty("toolButton", b);
    addAction(action);
    // The tool tip event goes to the button and not to the bar, hence a filter on each one.
    if (QWidget* button = widgetForAction(action)) button->installEventFilter(this);
    buttons_.push_back(b);
  }
}

QToolButton* CMainToolBar::ButtonOf(UINT command) const {
  for (QAction* a : actions()) {
    if (gui::CommandRouter::IdOf(a) == command) return qobject_cast<QToolButton*>(widgetForAction(a));
  }
  return nullptr;
}

bool CMainToolBar::eventFilter(QObject* watched, QEvent* event) {
  // The tip is made as it shows, so that it names the keys bound now.
  if (event->type() == QEvent::ToolTip) {
    if (auto* button = qobject_cast<QToolButton*>(watched); button && button->defaultAction()) {
      QAction* action = button->defaultAction();
      const int index = action->property("toolButton").toInt();
      const QString tip = ToolButtonText(index);
      button->setToolTip(toolTips_ ? toolTips_(gui::CommandRouter::IdOf(action), tip) : tip);
    }
  }
  // The event is passed on after the text is set, so the button then shows the fresh tip itself.
  return QToolBar::eventFilter(watched, event);
}
