// CMainFrame: the tool bars, their saved state, the tool-bar popup and list,
// the drop-down buttons, and the patrol-status bar.
#include <QAction>
#include <QCursor>
#include <QLayout>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>

#include "line/NifLine.h"
#include "platform/Settings.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "shell/core/ToolBarTable.h"
#include "shell/core/UserLineBlock.h"
#include "shell/gui/DocumentCommandTarget.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/MainToolBar.h"
#include "shell/gui/PatrolStatusBar.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/ToolBarCustomizeDialog.h"
#include "shell/gui/ToolBarListDialog.h"
#include "shell/gui/base/GuiText.h"
#include "store/NifDoc.h"

namespace {

// Saved bar state is split between two sections: this one holds the layout blob and its version,
// while kToolBarSection holds the bar count and, for each bar, a title and a button list.
constexpr char kSettings[] = "Settings";
constexpr char kToolBarSection[] = "ToolBar";
constexpr char kVersionValue[] = "ControlBarsVersion";
constexpr char kCountValue[] = "ToolBarsCount";
constexpr char kLayoutValue[] = "ControlBars";
constexpr UINT kCmdToolBarList = 32907;
constexpr UINT kCmdPatrolStatus = 33009;
constexpr UINT kCmdStatusBar = 59393;
constexpr UINT kIdsNone = 63121;
constexpr UINT kIdsPopupTitle = 63122;
constexpr UINT kIdsUnavailable = 1149;
constexpr int kSameRowRoom = 340;  // pixels to the frame's right edge
constexpr QPoint kPatrolBarFirstPlace{120, 160};

// Builds the value name of one bar's setting from its index, counted from 0: Key("Title", 2) gives
// "Title2".
std::string Key(const char* name, int n) { return name + std::to_string(n); }

// Tests only the id range, which has one id for each of the kMaxToolBars possible slots. A slot
// may have no bar, so callers also check ToolBarCount() or a null from ToolBarAt.
bool IsBarToggle(UINT id) { return id >= kToolBarFirstId && id < kToolBarFirstId + static_cast<UINT>(kMaxToolBars); }

}  // namespace

CMainToolBar* CMainFrame::ToolBarAt(int index) const {
  return index >= 0 && index < ToolBarCount() ? bars_[static_cast<size_t>(index)] : nullptr;
}

// Drops the cached geometry and lays the window out at once instead of at the next event, so that
// positions read straight afterwards are current. CreateToolBar depends on this.
void CMainFrame::RecalcLayout() {
  if (QLayout* l = layout()) {
    l->invalidate();
    l->activate();
  }
}

// Returns the new bar's index, or -1 when kMaxToolBars bars exist. The index is the bar's position
// in bars_, and it also selects its toggle command and its saved values.
int CMainFrame::CreateToolBar(const std::string& title, const std::vector<int>& buttons) {
  const int n = ToolBarCount();
  if (n >= kMaxToolBars) return -1;
  if (!barImages_) {
    barImages_ = std::make_unique<ToolBarImages>();
    barImages_->Load(QString::fromStdString(app_.GetProgramFolder() + "images"));
  }
  auto* bar = new CMainToolBar(this, *commands_, *barImages_,
                               [this](UINT id, const QString& tip) { return ToolTipFor(id, tip); });
  bar->SetIndex(n);
  bar->SetTitle(title);
  bar->SetButtons(buttons);
  bar->setVisible(true);
  bool sameRow = false;
  if (n >= 1) {
    // The row rule needs the previous bar where the layout puts it now.
    RecalcLayout();
    const CMainToolBar* previous = bars_.back();
    // isHidden is true only for a bar hidden explicitly, so the test also works before the main
    // window itself is on screen.
    if (toolBarArea(previous) == Qt::TopToolBarArea && !previous->isHidden()) {
      // The last bar of a row stretches to the frame's edge; its own end is
      // where its buttons end.
      const int previousRight = previous->mapTo(this, QPoint(0, 0)).x() + previous->sizeHint().width();
      // In a window 1000 pixels wide, a previous bar whose buttons end at 600 leaves 400, and the
      // new bar joins its row. If they end at 660, the 340 left is not more than the limit and a
      // new row starts.
      sameRow = width() - previousRight > kSameRowRoom;
    }
  }
  // The break must be added before the bar, because it makes the next bar added to the area start
  // a new row.
  if (n >= 1 && !sameRow) addToolBarBreak(Qt::TopToolBarArea);
  addToolBar(Qt::TopToolBarArea, bar);
  bars_.push_back(bar);
  return n;
}

// The bar is deleted at once, so pointers to it must not be kept. Later bars move down: after bar
// 1 of 0, 1, 2 goes, the former bar 2 has index 1 and answers to that slot's toggle command.
void CMainFrame::DeleteToolBar(int index) {
  CMainToolBar* bar = ToolBarAt(index);
  if (!bar) return;
  bar->hide();
  removeToolBar(bar);
  delete bar;
  bars_.erase(bars_.begin() + index);
  for (int i = 0; i < ToolBarCount(); ++i) bars_[static_cast<size_t>(i)]->SetIndex(i);
}

int CMainFrame::CreateDefaultBars() {
  for (const DefaultToolBar& d : DefaultToolBars()) {
    const int n = CreateToolBar(qv::LoadString(d.titleId), d.buttons);
    if (n < 0) return -1;
    // CreateToolBar shows each bar it makes, so the table's choice is applied afterwards. A bar
    // hidden here fails the row test, so the next one starts its own row.
    bars_[static_cast<size_t>(n)]->setVisible(d.shown);
  }
  return 0;
}

void CMainFrame::ResetToolBars() {
  while (ToolBarCount() > 0) DeleteToolBar(ToolBarCount() - 1);
  CreateDefaultBars();
  RecalcLayout();
}

// Does its work once, and only with a user attached and the window not minimized. Returning early
// for those reasons leaves barsBuilt_ false, so a later call can still build the bars.
void CMainFrame::BuildBars() {
  if (barsBuilt_ || !user_ || isMinimized()) return;
  barsBuilt_ = true;
  qv::Settings& settings = qv::Settings::App();
  // A missing version counts as the current one, but a missing count reads as -1 and leads to the
  // default bars. A saved count of 0 is valid and gives a window without tool bars.
  const int version = settings.GetInt(kSettings, kVersionValue, kControlBarsVersion);
  const int count = settings.GetInt(kToolBarSection, kCountValue, -1);
  const bool valid = version == kControlBarsVersion && count >= 0 && count <= kMaxToolBars;
  if (valid) {
    for (int n = 0; n < count; ++n) {
      const std::string title = settings.GetString(kToolBarSection, Key("Title", n));
      const std::vector<int> buttons = ParseToolBarState(settings.GetString(kToolBarSection, Key("State", n)));
      if (CreateToolBar(title, buttons) < 0) return;
    }
  } else if (CreateDefaultBars() < 0) {
    return;
  }
  statusBar()->show();
  const QString images = QString::fromStdString(app_.GetProgramFolder() + "images");
  patrolBar_ = new CPatrolStatusBar(
      this, images, [this] { commands_->Execute(CPatrolStatusBar::kStopCommand); },
      [this](UINT id, const QString& tip) { return ToolTipFor(id, tip); });
  patrolBar_->onTextChanged = [this] {
    if (!isMinimized()) RecalcLayout();
  };
  // The order matters: the bar is hidden before it is floated so that it does not appear as a
  // window, and moved last because only a floating bar takes a screen position.
  addDockWidget(Qt::TopDockWidgetArea, patrolBar_);
  patrolBar_->hide();
  patrolBar_->setFloating(true);
  patrolBar_->move(kPatrolBarFirstPlace);
  if (valid) {
    // A layout the window refuses leaves the bars where they were made.
    if (auto layout = settings.GetBinary(kSettings, kLayoutValue)) {
      // Restoring comes last because Qt matches saved places to bars that already exist. The
      // version must equal the one given to saveState, or the layout is refused.
      restoreState(QByteArray(reinterpret_cast<const char*>(layout->data()), static_cast<qsizetype>(layout->size())),
                   kControlBarsVersion);
    }
  }
}

void CMainFrame::SaveBarState() {
  if (!isMinimized()) SaveBarStateNow();
}

void CMainFrame::SaveBarStateNow() {
  // Minimising saves first (the window's bars still stand where they were).
  if (!barsBuilt_) return;
  qv::Settings& settings = qv::Settings::App();
  settings.Batch([&] {
    const QByteArray layout = saveState(kControlBarsVersion);
    settings.WriteBinary(kSettings, kLayoutValue, layout.constData(), static_cast<size_t>(layout.size()));
    settings.WriteInt(kSettings, kVersionValue, kControlBarsVersion);
    settings.WriteInt(kToolBarSection, kCountValue, ToolBarCount());
    for (int n = 0; n < ToolBarCount(); ++n) {
      const CMainToolBar* bar = bars_[static_cast<size_t>(n)];
      settings.WriteString(kToolBarSection, Key("Title", n), bar->Title());
      settings.WriteString(kToolBarSection, Key("State", n), FormatToolBarState(bar->Buttons()));
    }
    // The values of bars that no longer exist go.
    for (int n = ToolBarCount();
         settings.Has(kToolBarSection, Key("Title", n)) || settings.Has(kToolBarSection, Key("State", n)); ++n) {
      // If five bars were saved before and three remain, this removes the values numbered 3 and 4
      // and stops at 5, the first number with neither value.
      settings.DeleteValue(kToolBarSection, Key("Title", n));
      settings.DeleteValue(kToolBarSection, Key("State", n));
    }
  });
}

void CMainFrame::SetPatrolStatusText(const QString& text) {
  if (patrolBar_) patrolBar_->SetText(text);
}

// Returns 1 if the bar was already shown, 0 if it was hidden, and -1 if nothing could be shown
// now. While minimized, the request is kept in pendingPatrolBar_ for ApplyPendingPatrolBar.
int CMainFrame::ShowPatrolStatus() {
  pendingPatrolBar_ = -1;
  if (isMinimized()) {
    pendingPatrolBar_ = 1;
    return -1;
  }
  if (!patrolBar_) return -1;
  const int before = patrolBar_->isHidden() ? 0 : 1;
  patrolBar_->show();
  patrolBar_->UpdateText();
  return before;
}

int CMainFrame::HidePatrolStatus(bool stopAnimation) {
  if (!patrolBar_) return -1;
  // The animation stops even while the window is minimized; only the hiding is put off.
  if (stopAnimation) patrolBar_->StopAnimation();
  if (isMinimized()) {
    pendingPatrolBar_ = 0;
    return -1;
  }
  const int before = patrolBar_->isHidden() ? 0 : 1;
  patrolBar_->hide();
  return before;
}

// Carries out the last request made while minimized: 1 shows, 0 hides, -1 means none. Resetting to
// -1 keeps an old request from being applied twice.
void CMainFrame::ApplyPendingPatrolBar() {
  if (patrolBar_ && pendingPatrolBar_ == 1) patrolBar_->show();
  if (patrolBar_ && pendingPatrolBar_ == 0) patrolBar_->hide();
  pendingPatrolBar_ = -1;
}

QMenu* CMainFrame::DropDownMenu(UINT menuId) {
  // A reference to the map's slot, so the assignment below stores the menu and later calls return
  // the same one. The lambda's capture copies the pointer, not the reference.
  QMenu*& menu = dropDowns_[menuId];
  if (!menu) {
    menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menu%1").arg(menuId));
    // What the menu lists comes with its owner; until it fills the menu on
    // aboutToShow it holds the grayed placeholder.
    // The dynamic menus' placeholder is the command of their range's first id.
    const UINT first = DynamicMenuFirstId(menuId);
    QAction* none = first ? commands_->Action(first) : new QAction(menu);
    none->setText(gui::LoadText(kIdsNone));
    menu->addAction(none);
    none->setEnabled(false);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
      // Entries are rebuilt first, so that the state update and the key names apply to the new
      // ones. Without an open user the menu is not refilled.
      if (documentTarget_) documentTarget_->RebuildMenu(menu);
      commands_->UpdateMenu(menu);
      ApplyKeyNames(menu);
    });
  }
  return menu;
}

void CMainFrame::ShowDropDown(UINT command) {
  // Only a click on a button opens the menu; from a key nothing happens.
  const QPoint cursor = QCursor::pos();
  // More than one bar may carry the same command, so the button under the cursor decides where the
  // menu opens.
  for (CMainToolBar* bar : bars_) {
    if (!bar->isVisible()) continue;
    QToolButton* button = bar->ButtonOf(command);
    if (!button || !button->isVisible()) continue;
    const QRect global(button->mapToGlobal(QPoint(0, 0)), button->size());
    if (!global.contains(cursor)) continue;
    // QRect's bottom is the last row inside the button, hence the extra pixel: a button at y 100
    // with height 24 ends at 123 and the menu opens at 124.
    DropDownMenu(DropDownMenuOf(command))->popup(global.bottomLeft() + QPoint(0, 1));
    return;
  }
}

// Makes a new menu on each call; by Qt's contract for this override, the caller owns it.
QMenu* CMainFrame::createPopupMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("menu163"));
  menu->setTitle(gui::LoadText(kIdsPopupTitle));
  if (bars_.empty()) {
    menu->addAction(gui::LoadText(kIdsNone))->setEnabled(false);
  }
  for (const CMainToolBar* bar : bars_) {
    QAction* toggle = commands_->Action(bar->ControlId());
    // The toggle action belongs to a slot, not to a bar, so its text is set again each time in
    // case another bar now holds that slot.
    toggle->setText(gui::FromCp932(bar->Title()));
    toggle->setCheckable(true);
    toggle->setChecked(!bar->isHidden());
    menu->addAction(toggle);
  }
  for (UINT id : {kCmdStatusBar, kCmdPatrolStatus, kCmdToolBarList}) menu->addAction(commands_->Action(id));
  commands_->UpdateMenu(menu);
  return menu;
}

// Toggle ids are accepted only for bars that exist: with three bars, kToolBarFirstId + 2 is a
// command here and kToolBarFirstId + 3 is not.
bool CMainFrame::HasBarCommand(UINT id) const {
  if (id == kCmdToolBarList || id == kCmdPatrolStatus || DropDownMenuOf(id) != 0) return true;
  return IsBarToggle(id) && static_cast<int>(id - kToolBarFirstId) < ToolBarCount();
}

bool CMainFrame::OnUpdateBarCommand(gui::CmdUI& ui) const {
  if (ui.id == kCmdPatrolStatus) {
    CNifLine* line = Line();
    // The patrol bar can be toggled only while the line is connecting or has a session thread. Its
    // check mark follows its visibility alone.
    ui.Enable(patrolBar_ && line && (line->HasSessionThread() || line->IsConnecting()));
    ui.SetCheck(patrolBar_ && !patrolBar_->isHidden());
    return true;
  }
  if (IsBarToggle(ui.id)) {
    const CMainToolBar* bar = ToolBarAt(static_cast<int>(ui.id - kToolBarFirstId));
    ui.Enable(bar != nullptr);
    ui.SetCheck(bar && !bar->isHidden());
    return true;
  }
  // The tool-bar list and the drop-down commands get no state here, although HasBarCommand accepts
  // them.
  return false;
}

void CMainFrame::OnBarCommand(UINT id) {
  if (id == kCmdToolBarList) {
    RunToolBarList();
  } else if (id == kCmdPatrolStatus) {
    if (patrolBar_) patrolBar_->setVisible(patrolBar_->isHidden());
  } else if (DropDownMenuOf(id) != 0) {
    ShowDropDown(id);
  } else if (CMainToolBar* bar = IsBarToggle(id) ? ToolBarAt(static_cast<int>(id - kToolBarFirstId)) : nullptr) {
    bar->setVisible(bar->isHidden());
  }
}

void CMainFrame::RunToolBarList() {
  CToolBarListDialog dialog(*this, app_.m_images.get());
  // Customising starts after the list dialog has closed, and the index is read from the dialog
  // object, which is still alive.
  if (dialog.exec() == CToolBarListDialog::kCustomize) CustomizeToolBar(dialog.CustomizeIndex());
  RecalcLayout();
}

void CMainFrame::CustomizeToolBar(int index) {
  CMainToolBar* bar = ToolBarAt(index);
  if (!bar || !barImages_) return;
  // The dialog works on the bar itself, so the bar must not be deleted before exec returns. Each
  // reported change lays the window out again while the dialog is open.
  ToolBarCustomizeDialog dialog(this, *bar, *barImages_);
  dialog.onChanged = [this] { RecalcLayout(); };
  dialog.onUnavailable = [this] { ReportUnavailable(); };
  dialog.exec();
  bar->update();
}

void CMainFrame::ReportUnavailable() {
  // The event goes into the open user's document, so without a user only the beep is given.
  if (user_) user_->Document().AddEvent(kIdsUnavailable);
  qv::Ui().MessageBeep(MB_OK);
}
