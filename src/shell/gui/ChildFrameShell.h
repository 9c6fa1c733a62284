// The child windows of the open user inside the main frame's MDI area: it
// makes browser, terminal and event-log frames, numbers their titles,
// re-creates them from the archive's window records and lists them for a
// save (topmost first), and arranges them for the Window menu. It is the
// frame side of what the document asks of its windows.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

#include "store/DocumentShell.h"

class CMyChildFrame;
class CNifDoc;
class CSplitterFrame;
class BrowserPaneFactory;
class QMdiArea;

class ChildFrameShell final : public QObject, public DocumentShell {
 public:
  explicit ChildFrameShell(QMdiArea& mdi);
  ~ChildFrameShell() override;

  // The open user (null: none); its saved windows are re-created.
  void SetDocument(CNifDoc* doc);
  CNifDoc* Document() const { return doc_; }
  // The views of a browser; without a factory no browser can be made.
  void SetPaneFactory(BrowserPaneFactory* factory) { panes_ = factory; }
  bool CanOpenBrowser() const { return doc_ && panes_; }
  // The view of a new terminal window; without it the window stays empty.
  std::function<QWidget*(CNifDoc*)> makeTerminalView;

  // New frames, shown with the remembered state; null when none can be made.
  CSplitterFrame* NewBrowser();
  CMyChildFrame* NewTerminal();
  CMyChildFrame* NewEventLog();
  // The first frame of a kind brought forward, or a new one.
  CMyChildFrame* ActivateOrOpen(int kind);

  // The document's frames in the order they were made.
  std::vector<CMyChildFrame*> Frames() const;
  CMyChildFrame* ActiveFrame() const;
  CSplitterFrame* ActiveBrowser() const;

  // Told when no child is active any more (the properties window empties).
  std::function<void()> onEmptySelection;
  // The floating windows' state, asked when the document saves (the main
  // frame keeps those windows).
  std::function<bool(BOOL*, POINT*)> propertiesWindow;
  std::function<bool(BOOL*, POINT*)> addressBookWindow;
  // The query results window: call 0 its rectangle, 1 hide, 2 show
  // (rebuilt), 3 refresh when shown.
  std::function<bool(int, RECT*)> queryResults;

  // The Window menu: children one above the other at full width, side by
  // side at full height, and minimised ones lined up along the bottom.
  void TileHorizontally();
  void TileVertically();
  void ArrangeIcons();

  // The main frame's child calls (re-creating the active browser).
  bool GetActiveChildPlacement(WINDOWPLACEMENT* placement, bool* zoomed);
  void CloseActiveChild();
  void SetChildRestoring(bool restoring);
  void SetNextChildPlacement(const WINDOWPLACEMENT& placement);
  void SetBrowserZoom(bool zoomed);

  // DocumentShell.
  void CloseAllFrames() override;
  std::vector<int> GetFrameKinds() const override;
  void SetFrameNumbers(const std::vector<int>& numbers) override;
  std::vector<SavedFrame> GetFramesToSave() const override;
  void OnWindowRecordsLoaded() override;
  bool GetPropertiesWindow(BOOL* shown, POINT* position) const override;
  bool GetAddressBookWindow(BOOL* shown, POINT* position) const override;
  bool GetQueryResultsWindow(RECT* rect) const override;
  std::function<void()> showProperties;
  void HideQueryResults() override;
  void ShowQueryResults() override;
  void RefreshQueryResults() override;
  // The trees' font made again from the document's description.
  void OnFontsChanged() override;
  // The query sheet, once the dialogs have registered it: true when it
  // closed with OK.
  using QuerySheetRunner = std::function<bool(CNifDoc& doc, QWidget* parent)>;
  static void SetQuerySheetRunner(QuerySheetRunner runner);
  bool RunQuerySheet() override;
  // The browser shows the place and entry (the main frame's look-up).
  void ShowItem(int treeIndex, int entry, BOOL properties) override {
    if (showItem) showItem(treeIndex, entry, properties);
  }
  std::function<void(int treeIndex, int entry, BOOL properties)> showItem;

 private:
  CMyChildFrame* Add(CMyChildFrame* frame);
  void RestoreWindows();

  QMdiArea& mdi_;
  CNifDoc* doc_ = nullptr;
  BrowserPaneFactory* panes_ = nullptr;
  std::vector<QPointer<CMyChildFrame>> frames_;
  // Saved browser windows that could not be re-created: kept for the next save.
  std::vector<CWindowRecord> unopened_;
};
