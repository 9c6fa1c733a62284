/*
 * Opens, tracks, arranges, saves and restores the child windows of one document inside a QMdiArea.
 * New windows pass through Add, which lists them in frames_ and hooks their destruction, so the
 * list and the document's counts follow however a window goes. Saved windows come back through
 * state shared by the frame classes: placement, restoring flag and browser state are set before
 * the frame is made. SetDocument closes the old document's windows before restoring those of the
 * new one. Several other windows are reached through callbacks that may be unset.
 */
#include "shell/gui/ChildFrameShell.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "shell/core/BrowserState.h"
#include "shell/core/Placement.h"
#include "shell/gui/EventLogFrame.h"
#include "shell/gui/EventLogView.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/TermFrame.h"
#include "shell/gui/UiFont.h"
#include "shell/gui/base/GuiText.h"
#include "store/NifDoc.h"

namespace {
constexpr UINT kIdsCannotCreateFrame = 61700;
}

ChildFrameShell::ChildFrameShell(QMdiArea& mdi) : mdi_(mdi) {
  // Qt sends a null window when no child is active any more. The callback is looked up at each
  // signal, so it may be set later.
  connect(&mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* now) {
    if (!now && onEmptySelection) onEmptySelection();
  });
}

ChildFrameShell::~ChildFrameShell() { CloseAllFrames(); }

void ChildFrameShell::SetDocument(CNifDoc* doc) {
  if (doc_ == doc) return;
  if (doc_) {
    // The old document is still in doc_ here, as the destroyed handler from Add updates its frame
    // counts.
    CloseAllFrames();
    doc_->SetDocumentShell(nullptr);
  }
  unopened_.clear();
  doc_ = doc;
  if (!doc_) return;
  doc_->SetDocumentShell(this);
  RestoreWindows();
}

CMyChildFrame* ChildFrameShell::Add(CMyChildFrame* frame) {
  mdi_.addSubWindow(frame);
  // A new window takes two thirds of the area; a restored one its placement.
  const QSize area = mdi_.viewport()->size();
  // An area of 900 by 600 gives a window of 600 by 400; an area with no size yet would shrink it
  // to nothing.
  if (!CMyChildFrame::IsRestoring() && area.width() > 0 && area.height() > 0)
    frame->resize(area.width() * 2 / 3, area.height() * 2 / 3);
  frames_.emplace_back(frame);
  // Still listed while its QWidget part is destroyed: taken out by address.
  connect(frame, &QObject::destroyed, this, [this](QObject* gone) {
    std::erase_if(frames_, [gone](const QPointer<CMyChildFrame>& f) {
      return f.isNull() || static_cast<QObject*>(f.data()) == gone;
    });
    // Comes after the erase, so Frames() no longer holds the gone window when the document is
    // told.
    if (doc_) doc_->UpdateFrameCounts();
  });
  frame->ActivateFrame(-1);
  if (doc_) doc_->UpdateFrameCounts();
  return frame;
}

CSplitterFrame* ChildFrameShell::NewBrowser() {
  if (!CanOpenBrowser()) return nullptr;
  const int height = mdi_.viewport()->height() > 0 ? mdi_.viewport()->height() * 2 / 3 : 300;
  auto* frame = new CSplitterFrame(doc_, *panes_, height);
  if (!frame->OnCreateClient()) {
    // Not yet handed to the MDI area, so it has to be deleted here.
    delete frame;
    qv::Ui().MessageBox(qv::LoadString(kIdsCannotCreateFrame), MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  Add(frame);
  return frame;
}

CMyChildFrame* ChildFrameShell::NewTerminal() {
  if (!doc_) return nullptr;
  return Add(new CTermFrame(doc_, makeTerminalView ? makeTerminalView(doc_) : nullptr));
}
CMyChildFrame* ChildFrameShell::NewEventLog() {
  if (!doc_) return nullptr;
  return Add(new CEventLogFrame(doc_, CEventLogView::CreateForFrame(doc_, nullptr)));
}

CMyChildFrame* ChildFrameShell::ActivateOrOpen(int kind) {
  // The oldest window of the kind wins, as frames_ is in order of creation.
  for (CMyChildFrame* f : Frames())
    if (f->Kind() == kind) {
      f->ActivateFrame(-1);
      return f;
    }
  switch (kind) {
    case kBrowserFrame: return NewBrowser();
    case kTerminalFrame: return NewTerminal();
    default: return NewEventLog();
  }
}

std::vector<CMyChildFrame*> ChildFrameShell::Frames() const {
  // A copy, so a caller such as CloseAllFrames can delete frames while walking it, although each
  // deletion erases from frames_.
  std::vector<CMyChildFrame*> out;
  for (const auto& f : frames_)
    if (f) out.push_back(f.data());
  return out;
}

CMyChildFrame* ChildFrameShell::ActiveFrame() const { return dynamic_cast<CMyChildFrame*>(mdi_.activeSubWindow()); }
CSplitterFrame* ChildFrameShell::ActiveBrowser() const { return dynamic_cast<CSplitterFrame*>(ActiveFrame()); }

// ---------------------------------------------------------------------------
// Window menu

void ChildFrameShell::TileHorizontally() {
  std::vector<QMdiSubWindow*> shown;
  for (QMdiSubWindow* w : mdi_.subWindowList(QMdiArea::StackingOrder))
    if (w->isVisible() && !w->isMinimized()) shown.push_back(w);
  if (shown.empty()) return;
  const QRect area = mdi_.viewport()->rect();
  const int n = static_cast<int>(shown.size());
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* w = shown[static_cast<size_t>(n - 1 - i)];  // topmost first
    if (w->isMaximized()) w->showNormal();
    // Both edges come from the same formula, so rounding leaves no gap or overlap: a height of 100
    // with 3 windows gives 0-33, 33-66 and 66-100.
    const int top = area.height() * i / n;
    const int bottom = area.height() * (i + 1) / n;
    w->setGeometry(0, top, area.width(), bottom - top);
  }
}

void ChildFrameShell::TileVertically() {
  std::vector<QMdiSubWindow*> shown;
  for (QMdiSubWindow* w : mdi_.subWindowList(QMdiArea::StackingOrder))
    if (w->isVisible() && !w->isMinimized()) shown.push_back(w);
  if (shown.empty()) return;
  const QRect area = mdi_.viewport()->rect();
  const int n = static_cast<int>(shown.size());
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* w = shown[static_cast<size_t>(n - 1 - i)];
    if (w->isMaximized()) w->showNormal();
    // As in TileHorizontally, but across: a width of 200 with 3 windows gives columns of 66, 67
    // and 67.
    const int left = area.width() * i / n;
    const int right = area.width() * (i + 1) / n;
    w->setGeometry(left, 0, right - left, area.height());
  }
}

void ChildFrameShell::ArrangeIcons() {
  const QRect area = mdi_.viewport()->rect();
  int x = 0;
  int row = 0;
  for (QMdiSubWindow* w : mdi_.subWindowList(QMdiArea::CreationOrder)) {
    if (!w->isMinimized()) continue;
    const QSize size = w->size();
    // Icons fill rows from the bottom left upwards. In a width of 500, icons of 200 sit at 0 and
    // 200 and the third starts a new row; x > 0 keeps an icon wider than the area from leaving a
    // row empty.
    if (x > 0 && x + size.width() > area.width()) {
      x = 0;
      ++row;
    }
    w->move(x, area.height() - (row + 1) * size.height());
    x += size.width();
  }
}

// ---------------------------------------------------------------------------
// Re-creating the active browser

bool ChildFrameShell::GetActiveChildPlacement(WINDOWPLACEMENT* placement, bool* zoomed) {
  CMyChildFrame* active = ActiveFrame();
  if (!active) return false;
  *placement = active->GetPlacement();
  *zoomed = false;
  if (CSplitterFrame* browser = ActiveBrowser()) {
    *zoomed = browser->IsZoomed();
    // The new browser opens with the same active pane.
    CBrowserState state = CSplitterFrame::ClassState(doc_);
    state.m_nActivePane = browser->GetActivePaneCode();
    CSplitterFrame::SetClassState(doc_, state);
  }
  return true;
}

void ChildFrameShell::CloseActiveChild() {
  if (CMyChildFrame* active = ActiveFrame()) delete active;
}

// The flag is shared by the frames: while it is set, Add leaves out the two-thirds size, so it
// must be reset once the restored window is made.
void ChildFrameShell::SetChildRestoring(bool restoring) { CMyChildFrame::SetRestoring(restoring); }
void ChildFrameShell::SetNextChildPlacement(const WINDOWPLACEMENT& placement) {
  CMyChildFrame::SetSharedPlacement(placement);
}

void ChildFrameShell::SetBrowserZoom(bool zoomed) {
  // The whole state is read first so that its other fields keep their values.
  CBrowserState state = CSplitterFrame::ClassState(doc_);
  state.m_bZoomed = zoomed ? 1 : 0;
  CSplitterFrame::SetClassState(doc_, state);
}

// ---------------------------------------------------------------------------
// DocumentShell

void ChildFrameShell::CloseAllFrames() {
  // Browsers first let go of their lists (their destructor), then all go.
  for (CMyChildFrame* f : Frames()) delete f;
  frames_.clear();
}

std::vector<int> ChildFrameShell::GetFrameKinds() const {
  std::vector<int> kinds;
  // SetFrameNumbers matches numbers to windows by position in this same list, so no window may
  // open or close between the two calls.
  for (CMyChildFrame* f : Frames()) kinds.push_back(f->Kind());
  return kinds;
}

void ChildFrameShell::SetFrameNumbers(const std::vector<int>& numbers) {
  const std::vector<CMyChildFrame*> frames = Frames();
  for (size_t i = 0; i < frames.size() && i < numbers.size(); ++i) frames[i]->SetTitleNumber(numbers[i]);
}

std::vector<DocumentShell::SavedFrame> ChildFrameShell::GetFramesToSave() const {
  // Numbered in stacking order, topmost first, from 1.
  const QList<QMdiSubWindow*> stacking = mdi_.subWindowList(QMdiArea::StackingOrder);
  // Qt lists the topmost window last, hence the reverse walk below. The counter runs on into
  // unopened_, so those records are numbered after the open windows.
  int counter = 1;
  std::vector<SavedFrame> out;
  for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
    auto* frame = dynamic_cast<CMyChildFrame*>(*it);
    if (!frame || frame->Document() != doc_) continue;
    frame->SetWindowNumber(&counter);
    SavedFrame saved;
    saved.frame = frame;
    saved.windowNumber = frame->WindowNumber();
    saved.record.m_nType = frame->Kind();
    saved.record.m_placement = frame->GetPlacement();
    if (auto* browser = dynamic_cast<CSplitterFrame*>(frame)) browser->StoreBrowserState(&saved.record.m_layout);
    frame->ResetWindowNumber();
    out.push_back(std::move(saved));
  }
  // Records of browsers that could not be opened are saved again, so they are not lost.
  for (const CWindowRecord& record : unopened_) {
    SavedFrame saved;
    saved.windowNumber = counter++;
    saved.record = record;
    out.push_back(std::move(saved));
  }
  return out;
}

void ChildFrameShell::OnWindowRecordsLoaded() { RestoreWindows(); }

bool ChildFrameShell::GetPropertiesWindow(BOOL* shown, POINT* position) const {
  return propertiesWindow && propertiesWindow(shown, position);
}

bool ChildFrameShell::GetAddressBookWindow(BOOL* shown, POINT* position) const {
  return addressBookWindow && addressBookWindow(shown, position);
}

void ChildFrameShell::RestoreWindows() {
  if (!doc_) return;
  std::vector<CWindowRecord> records(doc_->m_windowRecords.begin(), doc_->m_windowRecords.end());
  doc_->ClearWindowRecords();
  unopened_.clear();
  // The archive lists the topmost window first: the last one made ends on top.
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    const CWindowRecord& record = *it;
    if (record.m_nType == kBrowserFrame && !CanOpenBrowser()) {
      // The walk runs backwards, so inserting at the front brings back the archive order: C, then
      // B C, then A B C.
      unopened_.insert(unopened_.begin(), record);
      continue;
    }
    CMyChildFrame::SetRestoring(true);
    CMyChildFrame::SetSharedPlacement(record.m_placement);
    if (record.m_nType == kBrowserFrame) {
      CBrowserState state = CSplitterFrame::ClassState(doc_);
      state.FromRecord(record.m_layout);
      CSplitterFrame::SetClassState(doc_, state);
      NewBrowser();
    } else if (record.m_nType == kTerminalFrame) {
      NewTerminal();
    } else if (record.m_nType == kEventLogFrame) {
      NewEventLog();
    }
    CMyChildFrame::SetRestoring(false);
  }
  // Clears the shared placement, so that the last record's does not stay behind for a window
  // opened later.
  CMyChildFrame::SetSharedPlacement(WINDOWPLACEMENT{});
}

void ChildFrameShell::OnFontsChanged() {
  if (doc_) gui::CreateUiFont(doc_->m_lfTree);
}

namespace {
ChildFrameShell::QuerySheetRunner& QueryRunner() {
  // One runner for all shells, made on first use and empty until SetQuerySheetRunner is called.
  static ChildFrameShell::QuerySheetRunner runner;
  return runner;
}
}  // namespace

void ChildFrameShell::SetQuerySheetRunner(QuerySheetRunner runner) { QueryRunner() = std::move(runner); }

bool ChildFrameShell::RunQuerySheet() {
  if (!doc_ || !QueryRunner()) return false;
  return QueryRunner()(*doc_, mdi_.window());
}

// The first argument of queryResults picks the action: 0 asks for the rectangle, 1 hides, 2 shows
// and 3 refreshes. Just 0 passes a rectangle and uses the result.
bool ChildFrameShell::GetQueryResultsWindow(RECT* rect) const { return queryResults && queryResults(0, rect); }

void ChildFrameShell::HideQueryResults() {
  if (queryResults) queryResults(1, nullptr);
}

void ChildFrameShell::ShowQueryResults() {
  if (queryResults) queryResults(2, nullptr);
}

void ChildFrameShell::RefreshQueryResults() {
  if (queryResults) queryResults(3, nullptr);
}
