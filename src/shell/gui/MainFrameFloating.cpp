// The main frame's floating windows: the properties window and the address
// book, made at first use and kept (hidden) after that.
#include <QApplication>
#include <QScreen>

#include "platform/UiServices.h"
#include "shell/core/UserLineBlock.h"
#include "shell/gui/ChildFrameShell.h"
#include "shell/gui/EventLogView.h"
#include "shell/gui/FloatingFrames.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/PlaceView.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/SubView.h"
#include "store/ItemRecord.h"
#include "store/NifDoc.h"
#include "textview/gui/TermView.h"

namespace {

// Falls back in two steps: the primary screen when the window has none of its own, then a fixed
// 1024 by 768 area, so that callers always get a non-empty rectangle to place against.
QRect WorkArea(const QWidget& window) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// A saved left-top corner is used only when it leaves the window reachable.
bool UsablePosition(const QRect& work, const POINT& at) {
  // On a work area of 1920 by 1040 at 0,0 the left edge may be at most 1887 and the top at most
  // 1023, which keeps a corner of at least 33 by 17 pixels on the screen to drag the window by.
  return at.x < work.x() + work.width() - 32 && at.y < work.y() + work.height() - 16;
}

// Measures with the frame included, so the title bar counts. A 400 by 300 window on a 1920 by 1040
// area at 0,0 has the centre 959,519 and moves to 759,369.
void CentreOn(QWidget& window, const QRect& work) {
  const QSize size = window.frameGeometry().size();
  window.move(work.center() - QPoint(size.width() / 2, size.height() / 2));
}

}  // namespace

CPropertyFrame* CMainFrame::PropertiesWindow() const { return propertyFrame_.data(); }
CIDListFrame* CMainFrame::AddressBookWindow() const { return addressFrame_.data(); }

void CMainFrame::ShowProperties() {
  CNifDoc* doc = user_ ? &user_->Document() : nullptr;
  // -1 means there is nothing saved to restore, and it also stands for no open user. Any other
  // value therefore implies that doc is not null.
  const int saved = doc ? doc->m_nPropertiesShown : -1;
  bool made = false;
  if (propertyFrame_) {
    // A window kept from earlier is pinned through its sheet, while a new one gets the same wish
    // as an argument of Create.
    if (saved == 1 && propertyFrame_->Sheet()) propertyFrame_->Sheet()->PinAndShow();
  } else {
    propertyFrame_ = CPropertyFrame::Create(this, saved == 1 ? 1 : 0);
    if (!propertyFrame_) return;
    made = true;
    // The call takes all three floating windows at once, so the other two are handed on from their
    // members.
    SetFloatingWindows(queryResults_, addressBook_, propertyFrame_);
  }
  const QRect work = WorkArea(*this);
  bool placed = false;
  if (saved != -1) {
    if (UsablePosition(work, doc->m_ptProperties)) {
      propertyFrame_->move(doc->m_ptProperties.x, doc->m_ptProperties.y);
      placed = true;
    }
    // The saved state is used once. Without this reset each later call would move the window back
    // to the saved corner, over wherever the user has put it since.
    doc->m_nPropertiesShown = -1;
  }
  // Only a window made by this call is centred; one that already existed stays where it is.
  if (made && !placed) CentreOn(*propertyFrame_, work);
  // The hook may be unset, and it returns false when it had nothing to show. Either way the sheet
  // is emptied, so it doesn't keep an entry from an earlier selection.
  if (!showActiveSelection || !showActiveSelection()) ShowEmptySelection();
  if (propertyFrame_->isHidden()) propertyFrame_->show();
  propertyFrame_->raise();
  propertyFrame_->activateWindow();
  // The window is open now, so a pending request to open it at idle time is withdrawn.
  app_.Idle().openPropertiesAtIdle = false;
}

void CMainFrame::HideProperties() {
  if (propertyFrame_) propertyFrame_->hide();
}

bool CMainFrame::IsPropertiesVisible() const { return propertyFrame_ && propertyFrame_->isVisible(); }

void CMainFrame::ShowEmptySelection() {
  if (propertyFrame_ && propertyFrame_->Sheet()) propertyFrame_->Sheet()->ShowEmptySelection();
}

void CMainFrame::ShowEntryProperties(CSplitterFrame& frame, int index, CItem* entry, CItemArray* list) {
  // Only the active child frame may fill the sheet, so a change in a background frame can't
  // replace what the user is looking at.
  if (!propertyFrame_ || !propertyFrame_->Sheet() || children_->ActiveFrame() != &frame || !entry) return;
  // The record is a local and is passed by address, so the pointer is good only until
  // ShowItemProperties returns.
  CItemRecord request;
  request.m_nIndex = index;
  request.m_pItem = entry;
  request.m_pList = list;
  request.m_nMode = 1;
  propertyFrame_->Sheet()->ShowItemProperties(&request, &frame);
}

// Picks the source by the type of the active child and, in a browser, by its active pane. True
// means that a view was asked to fill the sheet; false leaves the sheet untouched, so the caller
// can show something else.
bool CMainFrame::ShowActiveViewSelection() {
  CMyChildFrame* child = children_->ActiveFrame();
  if (!child || !propertyFrame_ || !propertyFrame_->Sheet()) return false;
  if (auto* browser = dynamic_cast<CSplitterFrame*>(child)) {
    if (browser->GetActivePaneCode() == kPlacePane) {
      auto* place = dynamic_cast<CPlaceView*>(browser->GetPlaceView());
      if (!place) return false;
      place->UpdatePropertyWindow();
      return true;
    }
    // The subject tree, the message pane and the enclosure list show the entry.
    auto* subject = dynamic_cast<CSubView*>(browser->GetSubjectView());
    // A negative caret index means that no entry is selected.
    if (!subject || subject->GetCaretIndex() < 0) return false;
    subject->UpdatePropertyWindow(subject->GetCaretIndex());
    return true;
  }
  if (auto* term = dynamic_cast<CTermView*>(child->widget())) {
    term->UpdatePropertyWindow();
    return true;
  }
  if (dynamic_cast<CEventLogView*>(child->widget())) {
    propertyFrame_->Sheet()->ShowEventLogProperties();
    return true;
  }
  return false;
}

void CMainFrame::ShowAddressBook() {
  CNifDoc* doc = user_ ? &user_->Document() : nullptr;
  if (!addressFrame_) {
    addressFrame_ = CIDListFrame::Create(this, doc);
    if (!addressFrame_) return;
    SetFloatingWindows(queryResults_, addressFrame_, propertyFrame_);
    // Must follow the creation, because SetAddressBookList does nothing while there is no window.
    SetAddressBookList(doc ? &doc->m_addressBook : nullptr);
    // The saved corner is read only when the window is made; a hidden window shown again keeps its
    // own position.
    if (doc && UsablePosition(WorkArea(*this), doc->m_ptAddressBook)) {
      addressFrame_->move(doc->m_ptAddressBook.x, doc->m_ptAddressBook.y);
    } else {
      CentreOn(*addressFrame_, WorkArea(*this));
    }
  }
  // Done at each call and not just at creation, since the window is kept while the open user, and
  // so the document, can change. Null is passed when no user is open.
  addressFrame_->SetDocument(doc);
  if (addressFrame_->isHidden()) {
    // The attribute holds for show() alone. Activation is asked for below, once the window has
    // been raised.
    addressFrame_->setAttribute(Qt::WA_ShowWithoutActivating, true);
    addressFrame_->show();
    addressFrame_->setAttribute(Qt::WA_ShowWithoutActivating, false);
  }
  addressFrame_->raise();
  addressFrame_->activateWindow();
  if (doc) doc->m_bAddressBookShown = TRUE;
}

void CMainFrame::HideAddressBook() {
  if (!addressFrame_) return;
  if (user_) {
    // pos() includes the window frame, as move() does, so the stored corner brings a newly made
    // window back to the same place.
    const QPoint at = addressFrame_->pos();
    user_->Document().m_ptAddressBook = POINT{static_cast<LONG>(at.x()), static_cast<LONG>(at.y())};
  }
  addressFrame_->hide();
}

bool CMainFrame::IsAddressBookVisible() const { return addressFrame_ && addressFrame_->isVisible(); }

void CMainFrame::SetAddressBookList(std::vector<std::unique_ptr<CIDInfo>>* entries) {
  if (addressFrame_ && addressFrame_->Sheet()) addressFrame_->Sheet()->SetList(entries);
}

void CMainFrame::AddToAddressBook(const std::string& name, const std::string& id, const std::string& memo) {
  if (addressFrame_ && addressFrame_->Sheet()) addressFrame_->Sheet()->AddEntry(name, id, memo);
}

void CMainFrame::PasteAddressToProperties(const std::string& address) {
  // Without a sheet there is nowhere to insert the address, and the beep tells the user so.
  if (!propertyFrame_ || !propertyFrame_->Sheet()) {
    qv::Ui().MessageBeep(MB_OK);
    return;
  }
  propertyFrame_->Sheet()->InsertAddress(address);
}

// Returns false before the window is first made and then leaves both outputs unwritten, so the
// caller must test the result before reading them. A hidden window still reports its position.
bool CMainFrame::GetPropertiesWindow(BOOL* shown, POINT* position) const {
  if (!propertyFrame_) return false;
  *shown = propertyFrame_->isVisible() ? TRUE : FALSE;
  *position = POINT{static_cast<LONG>(propertyFrame_->x()), static_cast<LONG>(propertyFrame_->y())};
  return true;
}

bool CMainFrame::GetAddressBookWindow(BOOL* shown, POINT* position) const {
  if (!addressFrame_) return false;
  *shown = addressFrame_->isVisible() ? TRUE : FALSE;
  *position = POINT{static_cast<LONG>(addressFrame_->x()), static_cast<LONG>(addressFrame_->y())};
  return true;
}
