// The program's main window: a QMainWindow around a QMdiArea, with the status
// bar (message pane, caret pane, connect-time pane), the line's timers, the
// main menu and the command handlers of the frame. It is the one window
// worker threads address: its QtUiChannel hands every private message to the
// line's timer route and the main frame's router, whose document is the open
// user's while one is open.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/core/LineFrame.h"
#include "shell/core/LineTimerRouter.h"
#include "shell/core/MainFrameHooks.h"
#include "shell/core/MainFrameRouter.h"
#include "shell/gui/QtUiChannel.h"
#include "shell/gui/base/CommandRouter.h"

class CIDInfo;
class CIDListFrame;
class CItem;
class CItemArray;
class CSplitterFrame;
class CMainToolBar;
class CNifDoc;
class CNifLine;
struct ConnectionSheetData;
class CPatrolStatusBar;
class CPropertyFrame;
class CQueryFrame;
class BrowserViews;
class ChildFrameShell;
class CQuorvelApp;
class FrameSessionHooks;
class TerminalHost;
class UserCommandTarget;
class InsertCommandTarget;
class DocumentCommandTarget;
class UserCommands;
class NifDocPatrolDocument;
class QLabel;
class QMdiArea;
class QMenu;
class QTimer;
class UserLineBlock;
struct ToolBarImages;

namespace gui {
class AcceleratorTranslator;
}

class CMainFrame final : public QMainWindow, public MainFrameHooks, public LineFrame {
 public:
  static constexpr UINT kPaneCaret = 2566;
  static constexpr UINT kPaneConnectTime = 2565;
  static constexpr int kBreakMs = 600;
  static constexpr int kLineTimerMs = 1000;

  explicit CMainFrame(CQuorvelApp& app);
  ~CMainFrame() override;

  // The connection sheet, made by the dialogs: it edits data over parent;
  // true on OK. Without one the sheet is never shown.
  using ConnectionSheetMaker = std::function<bool(ConnectionSheetData& data, QWidget* parent)>;
  static void SetConnectionSheetMaker(ConnectionSheetMaker maker);
  // The access points edited in the connection sheet (command 32831).
  void EditConnectionSettings();

  QMdiArea* MdiArea() const { return mdi_; }
  QtUiChannel& Channel() { return *channel_; }
  MainFrameRouter& Router() { return router_; }
  gui::CommandRouter& Commands() { return *commands_; }
  QMenu* MenuOf(int topIndex) const;

  // The open user: the line block, the routes and the patrol's side of the
  // document are made for it; null takes them down (the session has ended).
  void AttachDocument(CNifDoc* doc);
  CNifLine* Line() const;
  NifDocPatrolDocument* Patrol() const;
  // The open user's document commands (level, 'new', text send); null without a user.
  UserCommandTarget* UserTarget() const { return userTarget_.get(); }
  // The open user's dynamic menus, mark commands and window look-ups; null without a user.
  DocumentCommandTarget* DocumentTarget() const { return documentTarget_.get(); }
  FrameSessionHooks* SessionWindowHooks() const { return sessionHooks_.get(); }
  // Told when a session has ended (after the line joined it).
  std::function<void()> onSessionEnded;

  void SetStatusText(const QString& text);
  void SetStatusTextId(UINT id);
  QString StatusText() const;
  QString PaneText(UINT pane) const;
  void StartBreakTimer();
  void RestorePlacement(UINT showCmd);
  void SavePlacement();
  void BuildBars();
  void SaveBarState();
  bool BarsBuilt() const { return barsBuilt_; }
  int ShowPatrolStatus();
  int HidePatrolStatus(bool stopAnimation);
  int PendingPatrolBar() const { return pendingPatrolBar_; }
  void SetPatrolStatusText(const QString& text);
  CPatrolStatusBar* PatrolStatusBar() const { return patrolBar_; }

  // The tool bars (MainFrameBars.cpp). A title is CP932 bytes; buttons are
  // indexes of the button table, -1 a separator.
  int CreateToolBar(const std::string& title, const std::vector<int>& buttons);
  void DeleteToolBar(int index);
  int CreateDefaultBars();
  void ResetToolBars();
  int ToolBarCount() const { return static_cast<int>(bars_.size()); }
  CMainToolBar* ToolBarAt(int index) const;
  // The drop-down menu of a bar button (149, 151, 160, 161, 162, 168); its
  // owner fills it on aboutToShow.
  QMenu* DropDownMenu(UINT menuId);
  // The customise dialog of one bar (modal).
  void CustomizeToolBar(int index);
  // The tool-bar popup (right click on any bar).
  QMenu* createPopupMenu() override;

  // Applies the commands' state to the bars and the panes (idle pass).
  void UpdateIdleUi();
  // The main menu's key names after a menu update; a tool tip with the keys.
  void ApplyKeyNames(QMenu* menu);
  QString ToolTipFor(UINT id, const QString& tip) const;
  // The connect clock reads this in place of the monotonic clock (tests).
  void SetClockForTests(std::function<qint64()> elapsedMs) { clockForTests_ = std::move(elapsedMs); }
  // The floating windows the Escape rule hides, in its order (null: not made yet).
  void SetFloatingWindows(QWidget* queryResults, QWidget* addressBook, QWidget* properties);
  // Asks the holder of the main window to come forward.
  void ComeForward();

  // The floating properties window and address book (made at first use).
  void ShowProperties();
  void HideProperties();
  bool IsPropertiesVisible() const;
  // No child is active: the properties window shows no selection.
  void ShowEmptySelection();
  // The active view of the active child shows its selection in the
  // properties window; false when no view there can.
  bool ShowActiveViewSelection();
  // A browser's subject tree shows its entry there (the active browser only).
  void ShowEntryProperties(CSplitterFrame& frame, int index, CItem* entry, CItemArray* list);
  // Commands of the open user's document whose dialogs live in the libraries
  // above the shell: the program registers them before the frame is made.
  // Each is enabled while a user's document is open.
  using DocumentCommand = std::function<void(CNifDoc& doc, QWidget* parent)>;
  static void RegisterDocumentCommand(UINT id, DocumentCommand run);

  void ShowAddressBook();
  void HideAddressBook();
  bool IsAddressBookVisible() const;
  void SetAddressBookList(std::vector<std::unique_ptr<CIDInfo>>* entries);
  void AddToAddressBook(const std::string& name, const std::string& id, const std::string& memo);
  void PasteAddressToProperties(const std::string& address);
  CPropertyFrame* PropertiesWindow() const;
  CIDListFrame* AddressBookWindow() const;
  // For the archive: FALSE when the window does not exist.
  bool GetPropertiesWindow(BOOL* shown, POINT* position) const;
  bool GetAddressBookWindow(BOOL* shown, POINT* position) const;
  // The query results window (made at first use, then only hidden): shown
  // without activation, the list rebuilt first when asked.
  static constexpr UINT kCmdQueryResults = 32995;
  static constexpr UINT kCmdNextQueryResult = 32997;
  static constexpr UINT kCmdPrevQueryResult = 32998;
  static constexpr UINT kCmdClearQueryHighlight = 32999;
  void ShowQueryResults(bool refresh);
  void RefreshQueryResults();
  void HideQueryResults();
  bool IsQueryResultsVisible() const;
  bool GetQueryResultsWindow(RECT* rect) const;
  CQueryFrame* QueryResultsWindow() const;
  // Shows the active child's selection in the properties window; false when
  // no child is active (the child frames set it).
  std::function<bool()> showActiveSelection;

  // MainFrameHooks.
  bool IsConnected() const override { return connected_; }
  void SetPatrolState(int animationId) override;
  void RestartTelephony() override;
  void OnCommand(UINT id) override;
  bool GetActiveChildPlacement(WINDOWPLACEMENT* placement, bool* zoomed) override;
  void CloseActiveChild() override;
  void SetChildRestoring(bool restoring) override;
  void SetNextChildPlacement(const WINDOWPLACEMENT& placement) override;
  void SetBrowserZoom(bool zoomed) override;

  // The child windows of the open user.
  ChildFrameShell& Children() { return *children_; }

  // LineFrame.
  void StartConnectTime() override;
  void StopConnectTime() override;
  void SetTimer(UINT id, UINT milliseconds) override;
  void KillTimer(UINT id) override;

  // The frame's own commands (its part of the command route).
  bool HasFrameCommand(UINT id) const;
  void OnFrameCommand(UINT id);
  bool OnUpdateFrameCommand(gui::CmdUI& ui) const;
  gui::CommandTarget& Target();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class FrameTarget;
  void BuildMenus();
  bool HasQueryCommand(UINT id) const;
  void AttachQueryResults(CNifDoc* doc);
  bool QueryResultsCall(int call, RECT* rect);
  bool OnUpdateQueryCommand(gui::CmdUI& ui) const;
  void OnQueryCommand(UINT id);
  bool HasBarCommand(UINT id) const;
  bool OnUpdateBarCommand(gui::CmdUI& ui) const;
  void OnBarCommand(UINT id);
  void ShowDropDown(UINT command);
  void RunToolBarList();
  void ReportUnavailable();
  void SaveBarStateNow();
  void ApplyPendingPatrolBar();
  void RecalcLayout();
  void UpdatePanes();
  void DeliverTimer(UINT id);
  bool StartSession(bool autoPatrol);

  CQuorvelApp& app_;
  QMdiArea* mdi_ = nullptr;
  QLabel* pane0_ = nullptr;
  QLabel* paneCaret_ = nullptr;
  QLabel* paneClock_ = nullptr;
  std::unique_ptr<QtUiChannel> channel_;
  MainFrameRouter router_{*this};
  LineTimerRouter timers_{router_};
  gui::CommandRouter* commands_ = nullptr;
  gui::AcceleratorTranslator* keys_ = nullptr;
  std::unique_ptr<FrameTarget> target_;
  std::unique_ptr<UserLineBlock> user_;
  std::unique_ptr<BrowserViews> browserViews_;  // the panes of every browser (outlives the frames)
  std::unique_ptr<ChildFrameShell> children_;
  std::unique_ptr<FrameSessionHooks> sessionHooks_;
  std::unique_ptr<UserCommands> userCommands_;
  std::unique_ptr<UserCommandTarget> userTarget_;
  std::unique_ptr<InsertCommandTarget> insertTarget_;
  std::unique_ptr<DocumentCommandTarget> documentTarget_;  // the insert commands outside the place tree
  std::unique_ptr<TerminalHost> terminalHost_;
  std::map<UINT, QTimer*> frameTimers_;
  QTimer* lineTimer_ = nullptr;
  QElapsedTimer clock_;
  std::function<qint64()> clockForTests_;
  qint64 connectStart_ = 0;
  bool connected_ = false;
  bool barsBuilt_ = false;
  bool placedOnce_ = false;
  int pendingPatrolBar_ = -1;
  std::vector<CMainToolBar*> bars_;
  CPatrolStatusBar* patrolBar_ = nullptr;
  std::unique_ptr<ToolBarImages> barImages_;
  std::map<UINT, QMenu*> dropDowns_;
  std::vector<QMenu*> topMenus_;
  QPointer<QWidget> queryResults_;
  QPointer<QWidget> addressBook_;
  QPointer<QWidget> properties_;
  QPointer<CPropertyFrame> propertyFrame_;
  QPointer<CIDListFrame> addressFrame_;
  QPointer<CQueryFrame> queryFrame_;
};
