// The main frame's query results window: made at first use, placed by the
// document's saved rectangle when that leaves it reachable, titled with the
// query's word and count, and the next / previous result commands.
#include <QApplication>
#include <QScreen>

#include "platform/UiServices.h"
#include "shell/core/UserLineBlock.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/QueryFrame.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/base/CommandRouter.h"
#include "shell/gui/base/GuiText.h"
#include "store/NifDoc.h"
#include "store/ViewHints.h"

namespace {

// The saved rectangle is used only when the window stays reachable on the work area.
bool UsableRect(const QRect& work, const RECT& rc) {
  // Also rejects a rectangle that was never filled in: with all four values 0 the first test
  // fails. One from -300,10 to 10,400 fails as well, since just 10 pixels of its width would show.
  return rc.right > 16 && rc.bottom > 16 && rc.left < work.x() + work.width() - 32 &&
         rc.top < work.y() + work.height() - 16 && rc.right - rc.left > 20 && rc.bottom - rc.top > 20;
}

}  // namespace

CQueryFrame* CMainFrame::QueryResultsWindow() const { return queryFrame_.data(); }

// Makes the window or brings the kept one forward, then turns the highlight on in the views.
// refresh matters only for a window that already exists.
void CMainFrame::ShowQueryResults(bool refresh) {
  CNifDoc* doc = user_ ? &user_->Document() : nullptr;
  // Must be matched by EndWaitCursor below, so a return added in between has to end the wait
  // cursor first.
  qv::Ui().BeginWaitCursor();
  if (!queryFrame_) {
    queryFrame_ = new CQueryFrame(doc, app_.m_images.get(), this);
    SetFloatingWindows(queryFrame_, addressBook_, properties_);
    if (doc) {
      const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
      const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
      const RECT& rc = doc->m_rcQueryResults;
      // The right and bottom edges are exclusive: left 100 and right 500 give a width of 400. An
      // unusable rectangle leaves the window with its default geometry.
      if (UsableRect(work, rc)) queryFrame_->setGeometry(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    }
  } else if (refresh) {
    queryFrame_->List()->Refill();
  }
  const int count = doc ? static_cast<int>(doc->m_queryResults.size()) : 0;
  // Rebuilt at each call, since the word and the count may belong to a newer query than the one
  // the window last showed.
  queryFrame_->setWindowTitle(gui::FromCp932(QueryResultsTitle(doc ? doc->m_strLastSearchWord : "", count)));
  if (queryFrame_->isHidden()) {
    // The window is shown and raised but never activated here, so the keyboard focus can stay in
    // the view the user works in.
    queryFrame_->setAttribute(Qt::WA_ShowWithoutActivating, true);
    queryFrame_->show();
    queryFrame_->setAttribute(Qt::WA_ShowWithoutActivating, false);
  }
  queryFrame_->raise();
  qv::Ui().EndWaitCursor();
  if (doc) {
    // Set before the update, so that views reading the flag while they handle the hint find the
    // new value.
    doc->m_bQueryHighlight = TRUE;
    doc->UpdateAllViews(HINT_QUERY_HIGHLIGHT, HintObject{});
  }
}

void CMainFrame::RefreshQueryResults() {
  // A hidden window stays hidden, because ShowQueryResults would bring it back up.
  if (IsQueryResultsVisible()) ShowQueryResults(true);
}

void CMainFrame::HideQueryResults() {
  if (queryFrame_) queryFrame_->hide();
}

bool CMainFrame::IsQueryResultsVisible() const { return queryFrame_ && queryFrame_->isVisible(); }

bool CMainFrame::GetQueryResultsWindow(RECT* rect) const {
  if (!queryFrame_) return false;
  // Uses geometry(), which leaves out the window frame, to match the setGeometry call that
  // restores it. The far edges are computed because QRect::right() is left + width - 1, one less
  // than a RECT needs.
  const QRect g = queryFrame_->geometry();
  *rect = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
  return true;
}

void CMainFrame::AttachQueryResults(CNifDoc* doc) {
  if (!queryFrame_) return;
  // Hidden before the list changes document, so the user doesn't see the results being swapped.
  // The next ShowQueryResults shows the window again.
  queryFrame_->hide();
  queryFrame_->List()->SetDocument(doc);
}

// rect is used by call 0 alone, which returns false while there is no window. Calls 1 to 3 report
// true even if they had nothing to do.
bool CMainFrame::QueryResultsCall(int call, RECT* rect) {
  switch (call) {
    case 0: return GetQueryResultsWindow(rect);
    case 1: HideQueryResults(); return true;
    case 2: ShowQueryResults(true); return true;
    case 3: RefreshQueryResults(); return true;
    default: return false;
  }
}

// The same four ids are handled in OnUpdateQueryCommand and OnQueryCommand, so a new command has
// to be added in all three.
bool CMainFrame::HasQueryCommand(UINT id) const {
  return id == kCmdQueryResults || id == kCmdNextQueryResult || id == kCmdPrevQueryResult ||
         id == kCmdClearQueryHighlight;
}

bool CMainFrame::OnUpdateQueryCommand(gui::CmdUI& ui) const {
  const CNifDoc* doc = user_ ? &user_->Document() : nullptr;
  const CQueryResultList* list = queryFrame_ ? queryFrame_->List() : nullptr;
  switch (ui.id) {
    case kCmdQueryResults: ui.Enable(true); return true;
    // Before the window is first made there is no list to step through, so both step commands are
    // disabled.
    case kCmdNextQueryResult: ui.Enable(list && list->HasNext()); return true;
    case kCmdPrevQueryResult: ui.Enable(list && list->HasPrev()); return true;
    case kCmdClearQueryHighlight: ui.Enable(doc && doc->m_bQueryHighlight); return true;
    default: return false;
  }
}

void CMainFrame::OnQueryCommand(UINT id) {
  CNifDoc* doc = user_ ? &user_->Document() : nullptr;
  switch (id) {
    case kCmdQueryResults: ShowQueryResults(false); break;
    case kCmdNextQueryResult:
    case kCmdPrevQueryResult:
      // The argument is the direction: true steps to the next result, false to the previous one.
      if (queryFrame_) queryFrame_->List()->Step(id == kCmdNextQueryResult);
      break;
    case kCmdClearQueryHighlight:
      if (doc) {
        doc->m_bQueryHighlight = FALSE;
        doc->UpdateAllViews(HINT_QUERY_HIGHLIGHT, HintObject{});
      }
      break;
    default: break;
  }
}
