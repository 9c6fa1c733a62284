/*
 * Runs the tabs, page changes and ending of a property sheet. SetActivePage is the one route by
 * which a page becomes active: it asks the page being left, moves the tab, then creates and
 * activates the new page. User clicks arrive there through OnTabChanged, and guard_ marks the tab
 * changes the sheet makes itself so that they don't come back as clicks. The order of pages_
 * matches that of the tabs, and active_ indexes both, with -1 for no active page. OK and Cancel
 * consult the active page first, then notify the created pages and end in done.
 */
#include "dialogs/gui/kit/PropertySheet.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "shell/gui/base/GuiText.h"

namespace {

constexpr UINT kIdsClose = 65154;

}  // namespace

CMyPropertySheet::CMyPropertySheet(UINT captionId, QWidget* parent, UINT firstPage) : QDialog(parent) {
  Build(captionId ? gui::LoadText(captionId) : QString(), firstPage);
}

CMyPropertySheet::CMyPropertySheet(const QString& caption, QWidget* parent, UINT firstPage) : QDialog(parent) {
  Build(caption, firstPage);
}

void CMyPropertySheet::Build(const QString& caption, UINT firstPage) {
  firstPage_ = firstPage;
  setWindowTitle(caption);
  setWindowFlag(Qt::WindowContextHelpButtonHint, true);
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  layout->addWidget(tabs_);
  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(gui::LoadText(gui::kIdsButtonOk), QDialogButtonBox::AcceptRole);
  cancel_ = buttons->addButton(gui::LoadText(gui::kIdsButtonCancel), QDialogButtonBox::RejectRole);
  gui::SetControlId(ok_, IDOK);
  gui::SetControlId(cancel_, IDCANCEL);
  ok_->setDefault(true);
  layout->addWidget(buttons);
  ownHelp_ = new SheetControlHelp(this, [this] { OnHelpActive(); });
  ownHelp_->Watch(ok_);
  ownHelp_->Watch(cancel_);
  connect(ok_, &QPushButton::clicked, this, &CMyPropertySheet::accept);
  connect(cancel_, &QPushButton::clicked, this, &CMyPropertySheet::reject);
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this, &CMyPropertySheet::OnHelpCommand);
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
}

CMyPropertySheet::~CMyPropertySheet() {
  // The pages are the caller's: take them out before the children go.
  guard_ = true;
  for (CMyPropertyPage* page : pages_) {
    page->sheet_ = nullptr;
    page->setParent(nullptr);
  }
}

void CMyPropertySheet::AddPage(CMyPropertyPage* page) {
  if (!page || GetPageIndex(page) >= 0) return;
  page->sheet_ = this;
  pages_.push_back(page);
  // Adding the first tab makes it current and emits currentChanged; unguarded, that would activate
  // and create the page before the sheet is shown.
  guard_ = true;
  tabs_->addTab(page, page->Caption());
  guard_ = false;
  // Before the sheet is shown, activation is left to showEvent, which honours the requested first
  // page.
  if (active_ < 0 && isVisible()) SetActivePage(0);
}

void CMyPropertySheet::RemovePage(int index) {
  // This also covers removal by pointer of a page that is not on the sheet, since its index is -1.
  if (index < 0 || index >= GetPageCount()) return;
  CMyPropertyPage* page = pages_[static_cast<size_t>(index)];
  guard_ = true;
  tabs_->removeTab(index);
  guard_ = false;
  pages_.erase(pages_.begin() + index);
  page->sheet_ = nullptr;
  page->hide();
  page->setParent(nullptr);
  if (index == active_) {
    active_ = -1;
    // The page that moved into the gap takes over, or the new last one: removing index 2 of three
    // pages activates index 1. The removed page is not asked through OnKillActive.
    if (!pages_.empty() && isVisible()) SetActivePage(std::min(index, GetPageCount() - 1));
  } else if (index < active_) {
    // The active page stays the same but moves down: with page 2 active, removing page 0 makes it
    // index 1.
    --active_;
  }
}

void CMyPropertySheet::RemovePage(CMyPropertyPage* page) { RemovePage(GetPageIndex(page)); }

void CMyPropertySheet::RemoveAllPages() {
  while (!pages_.empty()) RemovePage(GetPageCount() - 1);
}

CMyPropertyPage* CMyPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

int CMyPropertySheet::GetPageIndex(const CMyPropertyPage* page) const {
  const auto at = std::find(pages_.begin(), pages_.end(), page);
  return at == pages_.end() ? -1 : static_cast<int>(at - pages_.begin());
}

CMyPropertyPage* CMyPropertySheet::GetActivePage() const { return GetPage(active_); }

bool CMyPropertySheet::SetActivePage(int index) {
  CMyPropertyPage* next = GetPage(index);
  if (!next) return false;
  if (index == active_) return true;
  if (CMyPropertyPage* leaving = GetActivePage()) {
    // Clears what an earlier refusal left, so that a refusal without a named control doesn't move
    // the focus to an old one.
    leaving->refused_ = nullptr;
    if (!leaving->OnKillActive()) {
      // The tab widget cannot veto: put the old tab back, focus where the page put it.
      guard_ = true;
      tabs_->setCurrentIndex(active_);
      guard_ = false;
      if (leaving->refused_) leaving->refused_->setFocus(Qt::OtherFocusReason);
      return false;
    }
  }
  // Updated only after the page being left has agreed; until then active_ still names the tab to
  // put back.
  active_ = index;
  guard_ = true;
  tabs_->setCurrentIndex(index);
  guard_ = false;
  // Creation must come before OnSetActive, which may rely on the controls made in OnInitDialog. On
  // later visits CreatePage does nothing.
  next->CreatePage();
  next->OnSetActive();
  return true;
}

void CMyPropertySheet::OnTabChanged(int index) {
  if (guard_) return;
  SetActivePage(index);
}

void CMyPropertySheet::showEvent(QShowEvent* event) {
  if (active_ < 0 && !pages_.empty()) {
    // A first page beyond the end is clamped: 5 with three pages opens page 2. When the sheet is
    // shown again, active_ is already set and the page is kept.
    SetActivePage(std::min(static_cast<int>(firstPage_), GetPageCount() - 1));
  }
  QDialog::showEvent(event);
}

int CMyPropertySheet::DoModal() { return exec(); }

void CMyPropertySheet::CancelToClose() {
  if (closeLabel_) return;
  closeLabel_ = true;
  cancel_->setText(gui::LoadText(kIdsClose));
}

void CMyPropertySheet::OnHelpCommand() {
  // The sheet's own buttons come first because the active page answers only for its own
  // descendants.
  if (ownHelp_->ShowFocusHelp()) return;
  if (CMyPropertyPage* page = GetActivePage()) page->ShowFocusHelp();
}

void CMyPropertySheet::accept() {
  if (CMyPropertyPage* page = GetActivePage()) {
    page->refused_ = nullptr;
    // Only the active page is checked here; the others passed OnKillActive when they were left. A
    // refusal keeps the sheet open before any page has had OnOK.
    if (!page->OnKillActive()) {
      if (page->refused_) page->refused_->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  for (CMyPropertyPage* page : pages_) {
    // A page that was never visited has not run OnInitDialog, so it has no edits to store and is
    // skipped.
    if (page->IsCreated()) page->OnOK();
  }
  done(IDOK);
}

void CMyPropertySheet::reject() {
  // Only the active page can stop the cancel, and it does so before any page has had OnCancel.
  if (CMyPropertyPage* page = GetActivePage(); page && !page->OnQueryCancel()) return;
  for (CMyPropertyPage* page : pages_) {
    if (page->IsCreated()) page->OnCancel();
  }
  done(IDCANCEL);
}

void CMyPropertySheet::done(int code) {
  // With no active page, -1 is stored as 0, so the result can serve as a first page next time.
  lastActive_ = std::max(active_, 0);
  QDialog::done(code);
}

void CMyPropertySheet::closeEvent(QCloseEvent* event) {
  // The close event is refused so that closing the window takes the same path as Cancel, where a
  // page may object and an override of reject applies.
  event->ignore();
  reject();
}
