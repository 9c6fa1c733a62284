// The browser window: a child frame whose panes (place tree, subject tree,
// message pane and, for an entry with attachments, the enclosure list) sit
// in nested splitters in one of four layouts. It owns what it shows: the
// current place and entry, the entry's display lines and enclosures, the
// back and forward history and the sizes zoom keeps. The panes are made by
// a factory, so the frame works with any views that meet BrowserPanes.h.
#pragma once

#include <QPointer>
#include <QSplitter>

#include <functional>
#include <string>

#include "shell/core/BrowserHistory.h"
#include "shell/core/BrowserState.h"
#include "shell/core/MessageLoader.h"
#include "shell/gui/BrowserPanes.h"
#include "shell/gui/MyChildFrame.h"
#include "shell/gui/base/CommandRouter.h"

struct TextPosition;
class CItem;
class CItemArray;
class ComposedDocument;
class QMenu;

class CSplitterFrame final : public CMyChildFrame, public gui::CommandTarget {
 public:
  static constexpr UINT kCmdPlacePane = 32990;
  static constexpr UINT kCmdSubjectPane = 32991;
  static constexpr UINT kCmdMessagePane = 32992;
  static constexpr UINT kCmdEnclosurePane = 32993;
  static constexpr UINT kCmdBack = 32921;
  static constexpr UINT kCmdForward = 32920;
  static constexpr UINT kCmdZoom = 32927;
  static constexpr UINT kCmdBrowserDisplay = 32864;
  // What the browser display command runs (the display sheet); always enabled.
  static std::function<void(CSplitterFrame& frame)> displaySheet;

  // createHeight: the frame's height at creation (layout 0's default).
  CSplitterFrame(CNifDoc* doc, BrowserPaneFactory& panes, int createHeight, QWidget* parent = nullptr);
  ~CSplitterFrame() override;
  // Builds the panes of the class-wide layout; false when a pane cannot be made.
  bool OnCreateClient();

  // The class-wide state of the open document: its twenty defaults and the
  // last selection, which only the frames keep.
  static CBrowserState ClassState(const CNifDoc* doc);
  static void SetClassState(CNifDoc* doc, const CBrowserState& state);

  QWidget* GetPlaceView() const { return place_; }
  QWidget* GetSubjectView() const { return subject_; }
  QWidget* GetMessageView() const { return message_; }
  QWidget* GetEnclosureView() const { return enclosure_; }
  QSplitter* OuterSplitter() const { return outer_; }
  QSplitter* EnclosureSplitter() const { return enclosureSplitter_; }
  int Layout() const { return layout_; }
  CItemArray* GetCurrentPlace() const { return list_; }
  CItem* GetCurrentItem() const;
  int GetCurrentIndex() const { return currentIndex_; }
  // The subject tree renumbers the shown entry when one before it goes.
  void SetCurrentIndex(int index) { currentIndex_ = index; }
  int GetTreeIndex() const { return treeIndex_; }
  int GetActivePaneCode() const;
  void ActivatePane(int code);
  void GetPaneSizes(int* first, int* second) const;

  void SetCurrentPlace(const std::string& placeId, int kind, int number, CItemArray* list, int treeIndex);
  bool SelectPlaceAndEntry(int treeIndex, int entryIndex);
  void SaveFrameState();
  void StoreBrowserState(std::vector<DWORD>* record) const;
  void ActivateFrame(int show) override;
  void OnUpdateFrameTitle() override;

  // The shown entry.
  void LoadMessage(int index);
  int GetDisplayMode() const { return displayMode_; }
  ComposedDocument* GetComposition() const { return composition_; }
  bool IsEditingTemplate() const;
  std::string GetLine(int line) const;
  int GetLineCount() const;
  void MoveCaret(int* outColumn, int* outLine, int column, int line, int pageSize, UINT command) const;
  // In compose mode the composition's own clamp, which also gives the text
  // position (when one is asked for).
  void ClampPosition(int* outColumn, int* outLine, int column, int line, TextPosition* position = nullptr) const;
  int PrepareComposition();
  void RefreshComposition();
  void StoreCompositionLineCount();
  void DetachComposition();
  const EnclosureList& Enclosures() const { return enclosures_; }
  void FreeEnclosures() { enclosures_.clear(); }

  // The enclosure list under the message pane.
  bool HasEnclosures() const;
  void UpdateEnclosurePane();
  bool CreateEnclosurePane();
  void RemoveEnclosurePane();
  // Tells the subject tree, the message pane and the enclosure list that the
  // current entry's attachments or downloaded file changed.
  void NotifyEnclosuresChanged();
  // Renames the downloaded file (or takes newPath as it); TRUE on success,
  // FALSE after the user was told why.
  BOOL RenameDownloadedFile(const std::string& oldPath, const std::string& newPath);

  // Mail folders, export and attachments (SplitterFrameMail.cpp).
  static constexpr UINT kCmdMoveFirst = 35072;
  static constexpr UINT kCmdMoveLast = 36095;
  static constexpr UINT kCmdBackToReceived = 32954;
  static constexpr UINT kCmdExportMarked = 32959;
  static constexpr UINT kCmdExportAll = 32960;
  static constexpr UINT kCmdDeleteMarked = 32961;
  static constexpr UINT kCmdAddAttachment = 32977;
  bool IsMovingAllowed() const;
  // The move-to-folder menu, rebuilt from the place tree each time it opens.
  QMenu* MoveToFolderMenu();
  void FillMoveMenu(QMenu* menu);
  const std::vector<int>& FolderIds() const { return folderIds_; }
  bool HasMailCommand(UINT id) const;
  bool OnUpdateMailCommand(gui::CmdUI& ui);
  void OnMailCommand(UINT id);
  void OnExport(bool markedOnly);
  void OnDeleteMarked();
  void OnAddAttachment();

  // History.
  bool GoToHistoryEntry(const CHistoryEntry& entry);
  bool GoBack();
  bool GoForward();
  const CBrowserHistory& History() const { return history_; }

  // Zoom: both tree panes to 0, or back to the saved sizes.
  void OnZoom();
  bool IsZoomed() const;

  // The frame's commands: pane, history and zoom.
  bool HasCommand(UINT id) const override;
  void OnCommand(UINT id) override;
  bool OnUpdateCommand(gui::CmdUI& ui) override;
  // enabled / checked for a command of HasCommand.
  void CommandState(UINT id, bool* enabled, bool* checked) const;

  // The browser's reading, walking and reserving commands
  // (SplitterFrameCommands.cpp).
  static bool IsBrowserCommand(UINT id);
  void RunBrowserCommand(UINT id);
  // *radio: the command shows a radio mark rather than a check.
  void BrowserCommandState(UINT id, bool* enabled, bool* checked, bool* radio) const;
  void ReserveMail(bool newMail, bool binary, const std::string& destination);
  bool JumpToNumber(int number);
  void ReserveDownload(int number);
  // The Space key or middle button of the message pane: flags 4 Shift, 8 Ctrl.
  bool OnSpaceKey(UINT flags);
  // One find step of the find dialog or of find next / previous (CP932 text).
  void FindInBrowser(const std::string& text, bool down, bool matchCase);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QSplitter* MakeSplitter(Qt::Orientation orientation, bool framed, QWidget* parent);
  void ApplyPaneSizes(int first, int second);
  bool ApplyPendingSizes();
  QSplitter* MessageParent(int* index) const;
  CItemArray* PlaceTreeList() const;
  // SplitterFrameCommands.cpp
  struct EntryWalk;
  bool Walk(const EntryWalk& walk);
  bool WalkReservedPlace(bool forward);
  void ReadingKey(UINT id);
  void OpenFindDialog();
  void ReservePostOrComment(bool comment);
  // The frame the entry is shown in: this one or a new browser.
  CSplitterFrame* ShowNewEntry(int treeIndex, int entry, bool activatePane);
  CItemArray* EnsureList();
  void ToggleSubjectOption(UINT id);
  void ChangePlaceOption(UINT id);
  void RunJumpSheet(bool library);
  void AddFavorite();
  void AddToAddressBook();

  BrowserPaneFactory& factory_;
  int createHeight_;
  QSplitter* outer_ = nullptr;
  QSplitter* innerA_ = nullptr;
  QSplitter* innerB_ = nullptr;
  QPointer<QSplitter> enclosureSplitter_;
  QPointer<QWidget> place_;
  QPointer<QWidget> subject_;
  QPointer<QWidget> message_;
  QPointer<QWidget> enclosure_;
  CItemArray* list_ = nullptr;
  int placeKind_ = 0;
  CLineStore lines_;
  int treeIndex_ = -1;
  ComposedDocument* composition_ = nullptr;
  int displayMode_ = 0;
  int placeNumber_ = 0;
  std::string placeId_;
  CBrowserHistory history_;
  int savedFirst_ = 100;
  int savedSecond_ = 100;
  int currentIndex_ = -1;
  int layout_ = 0;
  EnclosureList enclosures_;
  int activePane_ = 0;
  bool pendingSizes_ = false;
  int pendingFirst_ = -1;
  int pendingSecond_ = -1;
  QMetaObject::Connection focusWatch_;
  std::vector<int> folderIds_;
  QPointer<QMenu> moveMenu_;
};
