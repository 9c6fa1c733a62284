/*
 * Builds the program's main window and joins the one open user to its menus, bars, timers and MDI
 * children. A command from a menu, a key or OnCommand goes through the CommandRouter to a list of
 * targets made afresh from the focused pane, the active view, the user's targets, the frame and
 * the application. AttachDocument swaps the objects that hang on the user, and code that needs a
 * user tests user_ or the pointer from Line() first. Qt timers are turned back into WM_TIMER
 * messages, and the line timer also refreshes the clock and caret panes.
 */
#include "shell/gui/MainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QWhatsThis>
#include <QWindow>

#include <cstdio>

#include "line/NifLine.h"
#include "platform/FrameMessages.h"
#include "platform/Settings.h"
#include "platform/StringTable.h"
#include "shell/core/LogImport.h"
#include "shell/core/MainMenu.h"
#include "shell/core/NifDocPatrolDocument.h"
#include "shell/core/Placement.h"
#include "shell/core/UserCommands.h"
#include "shell/core/UserLineBlock.h"
#include "shell/gui/BrowserViews.h"
#include "shell/gui/ChildFrameShell.h"
#include "shell/gui/DocumentCommandTarget.h"
#include "shell/gui/FloatingFrames.h"
#include "shell/gui/FrameSessionHooks.h"
#include "shell/gui/InsertCommandTarget.h"
#include "shell/gui/MainToolBar.h"
#include "shell/gui/PatrolStatusBar.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/SubView.h"
#include "shell/gui/TerminalHost.h"
#include "shell/gui/UserCommandTarget.h"
#include "shell/gui/base/AcceleratorTranslator.h"
#include "shell/gui/base/CaretSource.h"
#include "shell/gui/base/GuiText.h"
#include "store/DbcsText.h"
#include "store/NifDoc.h"
#include "textview/gui/MsgView.h"

namespace {

// Process-wide, so commands can be registered before a frame exists. A second registration of an
// ID replaces the first, and an ID in this table is handled before the frame's own switch
// statements see it.
std::map<UINT, CMainFrame::DocumentCommand>& DocumentCommands() {
  static std::map<UINT, CMainFrame::DocumentCommand> table;
  return table;
}

constexpr char kSettings[] = "Settings";
constexpr char kMainFrameValue[] = "MainFrame";
constexpr UINT kCmdCommLog = 32789;
constexpr UINT kCmdAutoPatrol = 32790;
constexpr UINT kCmdAbortPatrol = 32795;
constexpr UINT kCmdLoginOnly = 32796;
constexpr UINT kCmdSkipAccessPoint = 32916;
constexpr UINT kCmdSendBreak = 32791;
constexpr UINT kCmdImportAll = 32768;
constexpr UINT kCmdStatusBar = 59393;
constexpr UINT kCmdCascade = 57650;
constexpr UINT kCmdTileHorz = 57651;
constexpr UINT kCmdTileVert = 57652;
constexpr UINT kCmdArrange = 57649;
constexpr UINT kCmdHideProperties = 32926;
constexpr UINT kCmdShowAddressBook = 32938;
constexpr UINT kCmdHideAddressBook = 32945;
constexpr size_t kToolTipBytes = 80;
constexpr UINT kCmdConnectionSettings = 32831;

// Read at the moment a sheet is wanted, so the maker may be registered after the frame or the
// user's line is set up.
CMainFrame::ConnectionSheetMaker& ConnectionSheetMakerSlot() {
  static CMainFrame::ConnectionSheetMaker maker;
  return maker;
}

// printf with a format of the string table (the program's own bytes).
template <typename... Args>
QString FormatId(UINT id, Args... args) {
  // The format is data, so the compiler can't check it: the arguments' types and number must match
  // the table's text. Output beyond 127 bytes is cut.
  const std::string format = qv::LoadString(id);
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format.c_str(), args...);
  return gui::FromCp932(buffer);
}

}  // namespace

// Forwards the router's calls to the frame's own methods. It holds a plain reference, so it must
// not outlive the frame, which owns it through target_.
class CMainFrame::FrameTarget final : public gui::CommandTarget {
 public:
  explicit FrameTarget(CMainFrame& f) : f_(f) {}
  bool HasCommand(UINT id) const override { return f_.HasFrameCommand(id); }
  void OnCommand(UINT id) override { f_.OnFrameCommand(id); }
  bool OnUpdateCommand(gui::CmdUI& ui) override { return f_.OnUpdateFrameCommand(ui); }

 private:
  CMainFrame& f_;
};

CMainFrame::CMainFrame(CQuorvelApp& app) : app_(app) {
  setObjectName(QStringLiteral("QuorvelMainFrame"));
  setWindowTitle(gui::LoadText(gui::kIdsAppName));
  mdi_ = new QMdiArea(this);
  mdi_->setViewMode(QMdiArea::SubWindowView);
  setCentralWidget(mdi_);
  children_ = std::make_unique<ChildFrameShell>(*mdi_);
  browserViews_ = std::make_unique<BrowserViews>(app_.m_images.get());
  children_->SetPaneFactory(browserViews_.get());
  children_->onEmptySelection = [this] { ShowEmptySelection(); };
  showActiveSelection = [this] { return ShowActiveViewSelection(); };
  // A static slot shared by the CSubView class, not a member of this frame. The lambda holds this,
  // so the destructor has to clear it.
  CSubView::showProperties = [this](CSplitterFrame& frame, int index, CItem* entry, CItemArray* list) {
    ShowEntryProperties(frame, index, entry, list);
  };
  children_->propertiesWindow = [this](BOOL* shown, POINT* at) { return GetPropertiesWindow(shown, at); };
  children_->addressBookWindow = [this](BOOL* shown, POINT* at) { return GetAddressBookWindow(shown, at); };
  children_->queryResults = [this](int call, RECT* rect) { return QueryResultsCall(call, rect); };
  children_->showProperties = [this] { ShowProperties(); };
  // terminalHost_ exists while a user is attached; without one no terminal view is made.
  children_->makeTerminalView = [this](CNifDoc* doc) -> QWidget* {
    return terminalHost_ ? new CTermView(doc, terminalHost_.get()) : nullptr;
  };

  channel_ = std::make_unique<QtUiChannel>(&timers_);
  qv::InstallMainFrameChannel(channel_.get());
  router_.SetTelephony(&app_.Tapi());

  // Status bar: the message pane stretches; the caret and clock panes keep
  // the width of their widest text.
  pane0_ = new QLabel(this);
  pane0_->setObjectName(QStringLiteral("pane0"));
  statusBar()->addWidget(pane0_, 1);
  paneCaret_ = new QLabel(this);
  paneCaret_->setObjectName(QStringLiteral("pane2566"));
  paneClock_ = new QLabel(this);
  paneClock_->setObjectName(QStringLiteral("pane2565"));
  const QFontMetrics fm(paneCaret_->font());
  // Measures the widest caret text: 99999 and 99 are formatted and their nines become zeros, so
  // the width is that of seven zero digits plus the format's own text, with 8 pixels to spare.
  paneCaret_->setMinimumWidth(
      fm.horizontalAdvance(FormatId(kPaneCaret, 99999, 99).replace(QLatin1Char('9'), QLatin1Char('0'))) + 8);
  // Blanks in the formatted text count as digits, so padding in the format reserves room for
  // longer times.
  paneClock_->setMinimumWidth(
      fm.horizontalAdvance(FormatId(kPaneConnectTime, 0u, 0u).replace(QLatin1Char(' '), QLatin1Char('0'))) + 8);
  paneCaret_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  paneClock_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  statusBar()->addPermanentWidget(paneCaret_);
  statusBar()->addPermanentWidget(paneClock_);
  clock_.start();

  commands_ = new gui::CommandRouter(this);
  target_ = std::make_unique<FrameTarget>(*this);
  insertTarget_ = std::make_unique<InsertCommandTarget>(
      [this]() -> CNifDoc* { return user_ ? &user_->Document() : nullptr; }, this);
  // The list is rebuilt at each call, because the active child, the focus and the user change. It
  // runs from the most particular target to the most general, so a new target's place decides
  // which others it comes before. The raw pointers are good for the current call and shouldn't be
  // stored.
  commands_->SetTargets([this] {
    std::vector<gui::CommandTarget*> targets;
    // The active browser's commands and the user's document commands; the
    // active view comes with the views.
    if (CSplitterFrame* browser = children_->ActiveBrowser()) {
      // The message pane with the focus first: its editing commands.
      if (auto* pane = dynamic_cast<CMsgView*>(browser->focusWidget())) targets.push_back(pane);
      targets.push_back(browser);
    } else if (CMyChildFrame* child = children_->ActiveFrame())
      if (auto* view = dynamic_cast<gui::CommandTarget*>(child->widget())) targets.push_back(view);
    if (userTarget_) targets.push_back(userTarget_.get());
    if (user_) targets.push_back(insertTarget_.get());
    if (documentTarget_) targets.push_back(documentTarget_.get());
    targets.push_back(target_.get());
    targets.push_back(&app_);
    return targets;
  });
  keys_ = new gui::AcceleratorTranslator(
      *commands_,
      [this]() -> gui::AcceleratorTranslator::Table {
        // Without a user there is no key table.
        return user_ ? user_->Document().GetDefaultAccelerator() : nullptr;
      },
      this);
  qApp->installEventFilter(keys_);
  // Qt runs the filter installed last first, so the Escape rule sees a key before the accelerators
  // do. Swapping these two calls would let a key table that uses Escape act first.
  qApp->installEventFilter(this);  // the Escape rule
  BuildMenus();

  // Timer 3 runs while the frame lives.
  lineTimer_ = new QTimer(this);
  lineTimer_->setInterval(kLineTimerMs);
  connect(lineTimer_, &QTimer::timeout, this, [this] { DeliverTimer(ID_TIMER_LINE); });
  lineTimer_->start();
}

CMainFrame::~CMainFrame() {
  // The order matters. The static slot and the application's filters hold pointers to this frame
  // and go first. AttachDocument(nullptr) still uses children_, and the user's block was built on
  // the channel, so both must outlast that call.
  CSubView::showProperties = nullptr;
  qApp->removeEventFilter(keys_);
  qApp->removeEventFilter(this);
  AttachDocument(nullptr);
  children_.reset();
  channel_->Close();
  qv::InstallMainFrameChannel(nullptr);
}

gui::CommandTarget& CMainFrame::Target() { return *target_; }

// An index outside the top menus gives null.
QMenu* CMainFrame::MenuOf(int topIndex) const {
  return topIndex >= 0 && topIndex < static_cast<int>(topMenus_.size()) ? topMenus_[static_cast<size_t>(topIndex)]
                                                                        : nullptr;
}

// Turns the flat menu table into nested menus. The stack holds the open popups, and an item's
// depth says how many of them enclose it. After a popup at depth 1 the stack has two entries; a
// next item of depth 1 cuts it back to one, so the item lands in the top menu. An item that isn't
// a popup and has no parent is skipped.
void CMainFrame::BuildMenus() {
  std::vector<QMenu*> stack;
  for (const MainMenuItem& item : MainMenuTable()) {
    stack.resize(static_cast<size_t>(item.depth));
    QMenu* parent = stack.empty() ? nullptr : stack.back();
    if (item.kind == MainMenuItem::kPopup) {
      const QString title = gui::MenuText(qv::LoadString(item.textId));
      QMenu* menu = parent ? parent->addMenu(title) : menuBar()->addMenu(title);
      connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // The order matters: the document's changing entries are put in first, so that the update
        // and the key names also cover them. The targets are read when the menu opens, so the
        // menus outlive a change of user.
        if (documentTarget_) documentTarget_->RebuildMenu(menu);
        commands_->UpdateMenu(menu);
        ApplyKeyNames(menu);
      });
      connect(menu, &QMenu::hovered, this, [this](QAction* action) {
        // Every favourite shows the prompt of the first.
        const UINT id = gui::CommandRouter::IdOf(action);
        if (id >= kCmdFavoritesFirst && id <= kCmdFavoritesLast) SetStatusText(gui::LoadText(kCmdFavoritesFirst));
      });
      if (!parent) topMenus_.push_back(menu);
      stack.push_back(menu);
      continue;
    }
    if (!parent) continue;
    if (item.kind == MainMenuItem::kSeparator) {
      parent->addSeparator();
      continue;
    }
    QAction* action = commands_->Action(item.id);
    const QString text = gui::MenuText(qv::LoadString(item.textId));
    action->setText(text);
    // Keeps the text of the string table apart from the shown text, so ApplyKeyNames can start
    // from it after another user with other keys is opened.
    action->setProperty("baseText", text);
    parent->addAction(action);
    if (item.grayed) action->setEnabled(false);
  }
}

// Replaces the part after the tab with the user's own key names. "Save\tCtrl+S" with the names
// "F2" becomes "Save\tF2", and a text without a tab gets one. With no names the base text comes
// back whole, including its own key. Separators and submenus are left alone.
void CMainFrame::ApplyKeyNames(QMenu* menu) {
  for (QAction* a : menu->actions()) {
    const UINT id = gui::CommandRouter::IdOf(a);
    if (id == 0 || a->isSeparator() || a->menu()) continue;
    QString text = a->property("baseText").toString();
    if (text.isEmpty()) text = a->text();
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    const QString names = user_ ? gui::FromCp932(user_->Document().GetCommandKeyNames(id)) : QString();
    if (names.isEmpty()) {
      a->setText(text);
      continue;
    }
    a->setText((tab < 0 ? text : text.left(tab)) + QLatin1Char('\t') + names);
  }
}

QString CMainFrame::ToolTipFor(UINT id, const QString& tip) const {
  if (!user_) return tip;
  const std::string names = user_->Document().GetCommandKeyNames(id);
  if (names.empty()) return tip;
  auto bytes = gui::ToCp932(tip);
  // The limit of 80 counts CP932 bytes, in which a kanji takes two, so the text is joined and cut
  // in that encoding. A tip that can't be converted leaves just the key names in brackets.
  std::string full = (bytes ? *bytes : std::string()) + " (" + names + ")";
  return gui::FromCp932(CopyTextDbcsSafe(full, kToolTipBytes));
}

// Detaches the current user and then attaches doc; null just detaches. The objects go in the
// reverse order of their making: the terminal host was built from the user target, that from the
// user commands, and those from the line inside user_. Resetting user_ earlier would leave them
// with dangling references.
void CMainFrame::AttachDocument(CNifDoc* doc) {
  children_->SetDocument(nullptr);
  children_->showItem = nullptr;
  documentTarget_.reset();
  terminalHost_.reset();
  userTarget_.reset();
  userCommands_.reset();
  // The hooks object belongs to the frame and is kept for the next user, so the line has to let go
  // of it before it is destroyed.
  if (user_) user_->Line().SetSessionHooks(nullptr);
  user_.reset();
  if (addressFrame_) addressFrame_->SetDocument(doc);  // its close box clears this user's flag
  AttachQueryResults(doc);                             // the hits are the document's
  // The address book never keeps the entries of a closed document.
  SetAddressBookList(doc ? &doc->m_addressBook : nullptr);
  // The properties window lets go of what it shows while the old user is open.
  ShowEmptySelection();
  if (!doc) return;
  // The line block comes first, as the commands, the target and the terminal host below take
  // references into it.
  user_ = std::make_unique<UserLineBlock>(*doc, *this, *channel_, router_, timers_);
  if (!sessionHooks_) sessionHooks_ = std::make_unique<FrameSessionHooks>(*this, app_.Idle());
  user_->Line().SetSessionHooks(sessionHooks_.get());
  userCommands_ = std::make_unique<UserCommands>(*doc, user_->Line(), user_->TextSend());
  userTarget_ = std::make_unique<UserCommandTarget>(*userCommands_, user_->TextSend(), *commands_, this);
  terminalHost_ = std::make_unique<TerminalHost>(*doc, user_->Line(), user_->TerminalRing(), user_->TextSend(),
                                                 *userTarget_, *commands_);
  user_->Rest().onSessionEnded = [this] {
    if (onSessionEnded) onSessionEnded();
  };
  documentTarget_ = std::make_unique<DocumentCommandTarget>(*doc, *children_, *commands_,
                                                            [this](UINT id) { commands_->Execute(id); });
  // A notice that the session stays online brings the terminal forward.
  user_->Rest().onStayOnline = [this] { documentTarget_->ActivateTerminal(); };
  user_->Rest().onGoToEntry = [this](int treeIndex, int entryIndex) {
    documentTarget_->GoToEntry(treeIndex, entryIndex);
  };
  children_->showItem = [this](int treeIndex, int entry, BOOL properties) {
    if (documentTarget_) documentTarget_->ShowItem(treeIndex, entry, properties != FALSE, false);
  };
  CNifLine& line = user_->Line();
  line.SetConnectionSettings(&app_.Connections());
  line.SetConnectionSheet([this](ConnectionSheetData& data) {
    // Looked up when the line asks for the sheet; without a registered maker the answer is false,
    // the same as a sheet that wasn't confirmed.
    const ConnectionSheetMaker& maker = ConnectionSheetMakerSlot();
    return maker ? maker(data, this) : false;
  });
  line.SetTelephony(&app_.Tapi());
  // Comes last, so that views the children make for the document find terminalHost_ and showItem
  // in place.
  children_->SetDocument(doc);
}

bool CMainFrame::GetActiveChildPlacement(WINDOWPLACEMENT* placement, bool* zoomed) {
  return children_->GetActiveChildPlacement(placement, zoomed);
}
void CMainFrame::CloseActiveChild() { children_->CloseActiveChild(); }
void CMainFrame::SetChildRestoring(bool restoring) { children_->SetChildRestoring(restoring); }
void CMainFrame::SetNextChildPlacement(const WINDOWPLACEMENT& placement) {
  children_->SetNextChildPlacement(placement);
}
void CMainFrame::SetBrowserZoom(bool zoomed) { children_->SetBrowserZoom(zoomed); }

void CMainFrame::SetConnectionSheetMaker(ConnectionSheetMaker maker) { ConnectionSheetMakerSlot() = std::move(maker); }

void CMainFrame::EditConnectionSettings() {
  const ConnectionSheetMaker& maker = ConnectionSheetMakerSlot();
  if (!maker) return;
  // maker refers to the static slot, not to a local object, so capturing it by reference doesn't
  // leave it dangling.
  app_.Connections().EditConnectionSettings([this, &maker](ConnectionSheetData& data) { return maker(data, this); });
}

// Null while no user is attached; callers must test it at each use, as AttachDocument destroys the
// line.
CNifLine* CMainFrame::Line() const { return user_ ? &user_->Line() : nullptr; }
NifDocPatrolDocument* CMainFrame::Patrol() const { return user_ ? &user_->Patrol() : nullptr; }

void CMainFrame::SetStatusText(const QString& text) {
  pane0_->setText(text);
  // Paints at once, so the text shows even when the caller goes on working without returning to
  // the event loop.
  pane0_->repaint();
}

void CMainFrame::SetStatusTextId(UINT id) { SetStatusText(gui::LoadText(id)); }
QString CMainFrame::StatusText() const { return pane0_->text(); }

QString CMainFrame::PaneText(UINT pane) const {
  if (pane == kPaneCaret) return paneCaret_->text();
  if (pane == kPaneConnectTime) return paneClock_->text();
  return pane0_->text();
}

// Writes a pane when its text differs, which spares a repaint on the frequent calls from the timer
// and from idle time. Without a connection the clock pane is emptied, and without a caret source
// the caret pane is.
void CMainFrame::UpdatePanes() {
  QString clock;
  if (connected_) {
    const qint64 now = clockForTests_ ? clockForTests_() : clock_.elapsed();
    const auto elapsed = static_cast<unsigned long long>(now - connectStart_);
    // Milliseconds become whole minutes and the seconds left over: 125000 gives 2 and 5. Minutes
    // aren't carried into hours, so 90 minutes show as 90.
    clock = FormatId(kPaneConnectTime, static_cast<unsigned>(elapsed / 60000),
                     static_cast<unsigned>((elapsed / 1000) % 60));
  }
  if (paneClock_->text() != clock) paneClock_->setText(clock);
  QString caret;
  if (QMdiSubWindow* sub = mdi_->activeSubWindow()) {
    QWidget* view = sub->widget() ? sub->widget()->focusWidget() : nullptr;
    // A child whose parts don't hold the focus is asked for the caret itself.
    if (!view) view = sub->widget();
    int lineNo = 0;
    int column = 0;
    if (auto* source = dynamic_cast<CaretSource*>(view); source && source->GetCaretPosition(&lineNo, &column)) {
      // The source counts line and column from 0, the pane shows them from 1.
      caret = FormatId(kPaneCaret, lineNo + 1, column + 1);
    }
  }
  if (paneCaret_->text() != caret) paneCaret_->setText(caret);
}

void CMainFrame::UpdateIdleUi() {
  // The bars' buttons share the commands' actions.
  commands_->UpdateAll();
  UpdatePanes();
}

void CMainFrame::StartConnectTime() {
  // The start is taken before connected_ is set, because UpdatePanes computes the time from it. A
  // second call starts the clock again from zero.
  connectStart_ = clockForTests_ ? clockForTests_() : clock_.elapsed();
  connected_ = true;
  UpdatePanes();
}

void CMainFrame::StopConnectTime() {
  connected_ = false;
  UpdatePanes();
}

void CMainFrame::DeliverTimer(UINT id) {
  // Addressed to any document, since these timers belong to the frame. The receivers tell them
  // apart by the ID in the first argument.
  timers_.OnMessage(qv::Message(WM_TIMER, qv::kAnyDocument, qv::IntArgs{static_cast<intptr_t>(id), 0}));
  if (id == ID_TIMER_LINE) UpdatePanes();
}

// Works like the Win32 call: setting a timer that runs restarts it with the new interval. The line
// timer is made in the constructor and kept outside the map.
void CMainFrame::SetTimer(UINT id, UINT milliseconds) {
  if (id == ID_TIMER_LINE) {
    lineTimer_->start(static_cast<int>(milliseconds));
    return;
  }
  // A reference into the map: a new ID gets a null entry, and the assignment below fills it. The
  // timer is then used again for that ID, so its signal is connected once.
  QTimer*& timer = frameTimers_[id];
  if (!timer) {
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, id] { DeliverTimer(id); });
  }
  timer->start(static_cast<int>(milliseconds));
}

void CMainFrame::KillTimer(UINT id) {
  if (id == ID_TIMER_LINE) {
    lineTimer_->stop();
    return;
  }
  // The stopped timer stays in the map for the next SetTimer; an ID that was never set is ignored.
  if (auto it = frameTimers_.find(id); it != frameTimers_.end()) it->second->stop();
}

void CMainFrame::StartBreakTimer() { SetTimer(ID_TIMER_BREAK, kBreakMs); }

void CMainFrame::SetPatrolState(int animationId) {
  if (patrolBar_) patrolBar_->SetAnimation(animationId);
}

void CMainFrame::RestartTelephony() {
  // Shuts down before initialising again, with the same channel the frame installed at its start.
  app_.Tapi().LineShutdown();
  app_.Tapi().LineInitialize(channel_.get());
}

void CMainFrame::OnCommand(UINT id) { commands_->Execute(id); }

// Sets the geometry, then builds the bars, then shows the window, so the bars are there when it
// first appears. A start in the minimised state leaves the bars to changeEvent.
void CMainFrame::RestorePlacement(UINT showCmd) {
  UINT state = showCmd;
  if (!placedOnce_) {
    // Without a saved placement the window takes most of the screen's free area.
    placedOnce_ = true;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect free = screen->availableGeometry();
      // A free area of 1920 by 1040 gives a window of 1440 by 780. A usable saved rectangle below
      // replaces this size.
      resize(free.width() * 3 / 4, free.height() * 3 / 4);
    }
  }
  if (auto bytes = qv::Settings::App().GetBinary(kSettings, kMainFrameValue)) {
    if (auto saved = placement::Decode(*bytes)) {
      state = placement::ResultingShowCommand(saved->showCmd, showCmd);
      const RECT& r = saved->rcNormalPosition;
      const QRect rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
      // An empty or inverted saved rectangle is ignored, and the window keeps its present size.
      if (rect.width() > 0 && rect.height() > 0) setGeometry(rect);
    }
  }
  if (!placement::IsMinimized(state)) BuildBars();
  if (state == SW_SHOWMAXIMIZED) {
    showMaximized();
  } else if (placement::IsMinimized(state)) {
    showMinimized();
  } else {
    show();
  }
}

void CMainFrame::SavePlacement() {
  WINDOWPLACEMENT p;
  // For a maximised or minimised window this is the rectangle it returns to, so the next start
  // doesn't take the full screen for the normal size.
  const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
  // RECT's right and bottom lie just outside the area, while QRect::right() is the last pixel
  // inside. Left 100 and width 800 must be stored as 900, not 899, or the window would shrink by a
  // pixel at every save and restore.
  p.rcNormalPosition = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  p.showCmd = isMaximized() ? SW_SHOWMAXIMIZED : isMinimized() ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
  p.ptMinPosition = {-1, -1};
  p.ptMaxPosition = {-1, -1};
  const auto bytes = placement::Encode(p);
  qv::Settings::App().WriteBinary(kSettings, kMainFrameValue, bytes.data(), bytes.size());
}

void CMainFrame::ComeForward() {
  showNormal();
  raise();
  activateWindow();
  // Raised after the main window, which would otherwise cover the dialog that is blocking its
  // input.
  if (QWidget* modal = QApplication::activeModalWidget()) {
    modal->raise();
    modal->activateWindow();
  }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // Asked before anything is stopped or stored, so a refused close leaves the frame running as it
  // was.
  if (!app_.SaveAllModified()) {
    event->ignore();
    return;
  }
  lineTimer_->stop();
  SavePlacement();
  event->accept();
  // The program ends with its main window, whatever other windows stay open.
  QCoreApplication::quit();
}

void CMainFrame::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange) {
    auto* change = static_cast<QWindowStateChangeEvent*>(event);
    // Acts on the change into the minimised state, not on other state changes while minimised, so
    // the bars' layout is stored once per minimising.
    if (isMinimized() && !(change->oldState() & Qt::WindowMinimized)) {
      SaveBarStateNow();
    } else if (!isMinimized()) {
      // Makes up for a start in the minimised state, where RestorePlacement left out the bars.
      // barsBuilt_ keeps later restores from building them again.
      if (user_ && !barsBuilt_) BuildBars();
      ApplyPendingPatrolBar();
    }
  }
  QMainWindow::changeEvent(event);
}

void CMainFrame::SetFloatingWindows(QWidget* queryResults, QWidget* addressBook, QWidget* properties) {
  queryResults_ = queryResults;
  addressBook_ = addressBook;
  properties_ = properties;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  // Escape without Shift and Ctrl hides the first visible floating window:
  // the query results, else the address book (its position kept by its
  // owner), else the properties window.
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Escape || (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) return false;
  // A modal dialog keeps Escape for its own cancel.
  if (QApplication::activeModalWidget()) return false;
  for (QWidget* w : {queryResults_.data(), addressBook_.data(), properties_.data()}) {
    if (w && w->isVisible()) {
      if (w == addressFrame_.data()) {
        HideAddressBook();  // remembering its position
      } else {
        w->hide();
      }
      // The key is used up here: one press hides one window, and neither the accelerators nor the
      // focused widget get it.
      return true;
    }
  }
  return false;
}

// False without a user or while a session thread exists. The result and the patrol mode are set
// before the start, so the session begins with them in place.
bool CMainFrame::StartSession(bool autoPatrol) {
  CNifLine* line = Line();
  if (!line || line->HasSessionThread()) return false;
  line->Context().result = 0;
  line->Context().autoPatrol = autoPatrol ? 1 : 0;
  return line->StartSession() != FALSE;
}

void CMainFrame::RegisterDocumentCommand(UINT id, DocumentCommand run) { DocumentCommands()[id] = std::move(run); }

// Names the commands the frame answers for. A new built-in command needs a case here and in
// OnFrameCommand, and one in OnUpdateFrameCommand if its state can change.
bool CMainFrame::HasFrameCommand(UINT id) const {
  if (DocumentCommands().count(id)) return true;
  // The definitions sheet, once the dialogs have registered it.
  if (id == kCmdDefinitions) return user_ && CNifDoc::HasDefinitionsSheet();
  switch (id) {
    case kCmdSaveAll:
    case kCmdCommLog:
    case kCmdAutoPatrol:
    case kCmdAbortPatrol:
    case kCmdLoginOnly:
    case kCmdSkipAccessPoint:
    case kCmdSendBreak:
    case kCmdImportAll:
    case kCmdProperties:
    case kCmdHideProperties:
    case kCmdShowAddressBook:
    case kCmdHideAddressBook:
    case kCmdAppExit:
    case kCmdHelp:
    case kCmdHelpIndex:
    case kCmdHelpFinder:
    case kCmdDefaultHelp:
    case kCmdContextHelp:
    case kCmdStatusBar:
    case kCmdCascade:
    case kCmdTileHorz:
    case kCmdTileVert:
    case kCmdArrange:
    case kCmdConnectionSettings: return true;
    default: return HasQueryCommand(id) || HasBarCommand(id);
  }
}

// The tests of line come first in each condition, so these commands are greyed without a user. An
// ID unknown to the switch goes to the query and bar handlers, whose answer tells whether the
// state was set.
bool CMainFrame::OnUpdateFrameCommand(gui::CmdUI& ui) const {
  CNifLine* line = Line();
  if (DocumentCommands().count(ui.id)) {
    ui.Enable(user_ != nullptr);
    return true;
  }
  switch (ui.id) {
    case kCmdCommLog:
      ui.Enable(line && line->IsCommLogCommandEnabled());
      ui.SetCheck(line && line->IsCommLogOpen());
      return true;
    case kCmdAutoPatrol: ui.Enable(line && line->CanStartSession()); return true;
    case kCmdSkipAccessPoint: ui.Enable(line && line->IsConnecting()); return true;
    case kCmdAbortPatrol: ui.Enable(line && line->HasSessionThread()); return true;
    case kCmdLoginOnly:
      ui.Enable(line && line->IsLoginOnlyEnabled());
      ui.SetCheck(line && line->IsLoginOnlyChecked());
      return true;
    case kCmdSendBreak: ui.Enable(line && line->CanSendBreak()); return true;
    case kCmdImportAll:
      // Importing is closed while a session thread exists, and the same test is made again when
      // the command runs.
      ui.Enable(user_ && !(line && line->HasSessionThread()) && CanImportLog(&user_->Document()));
      return true;
    case kCmdStatusBar:
      ui.Enable(true);
      // isHidden tells whether the bar itself was switched off; isVisible would also be false
      // while the frame isn't shown.
      ui.SetCheck(!statusBar()->isHidden());
      return true;
    case CNifDoc::ID_SORT_RECEIVED_MAIL: ui.Enable(user_ && !user_->Document().IsAutoPatrol()); return true;
    default: return OnUpdateQueryCommand(ui) || OnUpdateBarCommand(ui);
  }
}

void CMainFrame::OnFrameCommand(UINT id) {
  CNifLine* line = Line();
  CNifDoc* doc = user_ ? &user_->Document() : nullptr;
  // Registered commands come first and end the call even without a document, so a built-in case
  // with the same ID doesn't run as well.
  if (auto command = DocumentCommands().find(id); command != DocumentCommands().end()) {
    if (doc && command->second) command->second(*doc, this);
    return;
  }
  switch (id) {
    case kCmdSaveAll:
      if (doc) doc->OnSaveDocument(doc->GetPathName());
      break;
    case kCmdDefinitions:
      if (doc) doc->EditDefinitions(doc->m_nDefinitionsPage, -1);
      break;
    case CNifDoc::ID_SORT_RECEIVED_MAIL:
      if (doc) doc->OnSortReceivedMail();
      break;
    case kCmdCommLog:
      // Toggles the log. The cast makes both arms void, as the conditional operator needs when
      // CloseCommLog returns nothing.
      if (line) line->IsCommLogOpen() ? line->CloseCommLog() : (void)line->OpenCommLog();
      break;
    case kCmdAutoPatrol:
      if (line) line->OnAutoPatrol();
      break;
    case kCmdAbortPatrol:
      if (line) line->OnAbortCommand();
      break;
    case kCmdLoginOnly:
      if (line) line->LoginOnlyOrDisconnect();
      break;
    case kCmdSkipAccessPoint:
      if (line) line->SkipAccessPoint();
      break;
    case kCmdSendBreak:
      if (line) line->SendBreak();
      break;
    case kCmdImportAll:
      if (doc && !(line && line->HasSessionThread())) ImportAllLogs(*doc);
      break;
    case kCmdProperties: ShowProperties(); break;
    case kCmdConnectionSettings: EditConnectionSettings(); break;
    case kCmdHideProperties: HideProperties(); break;
    case kCmdShowAddressBook: ShowAddressBook(); break;
    case kCmdHideAddressBook: HideAddressBook(); break;
    // Goes through closeEvent, so unsaved documents can still stop the exit.
    case kCmdAppExit: close(); break;
    // Sent through the router again as the index command, rather than handled here a second time.
    case kCmdHelp: commands_->Execute(kCmdHelpIndex); break;
    case kCmdHelpIndex: app_.WinHelp(0, HELP_INDEX); break;
    case kCmdHelpFinder:
    case kCmdDefaultHelp: app_.WinHelp(0, HELP_FINDER); break;
    case kCmdContextHelp: QWhatsThis::enterWhatsThisMode(); break;
    case kCmdStatusBar: statusBar()->setVisible(statusBar()->isHidden()); break;
    case kCmdCascade: mdi_->cascadeSubWindows(); break;
    case kCmdTileHorz: children_->TileHorizontally(); break;
    case kCmdTileVert: children_->TileVertically(); break;
    case kCmdArrange: children_->ArrangeIcons(); break;
    default:
      // Query commands are tested first, so an ID known to both groups goes to them.
      if (HasQueryCommand(id)) {
        OnQueryCommand(id);
      } else {
        OnBarCommand(id);
      }
      break;
  }
}
