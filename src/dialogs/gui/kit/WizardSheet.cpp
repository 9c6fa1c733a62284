/*
 * Runs CMyPropertyPage objects in a QWizard by wrapping each one in a CWizardPage, whose index in
 * wrappers_ is also its QWizard id. When the user goes on, QWizard calls validatePage, which asks
 * the page to let go and then to finish or name a successor; that choice is kept for nextId, which
 * QWizard reads afterwards. Arrival at a page, forward or back, comes through currentIdChanged and
 * ends in Activate. The wrapper turns the page's button flags into QWizard's final and complete
 * states, while Back is corrected separately by the sheet.
 */
#include "dialogs/gui/kit/WizardSheet.h"

#include <QAbstractButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWizardPage>

#include "shell/gui/base/GuiText.h"

namespace {

constexpr UINT kIdsBack = 65155;
constexpr UINT kIdsNext = 65156;
constexpr UINT kIdsFinish = 65157;

}  // namespace

// A CMyPropertyPage in the frame of a QWizardPage.
class CWizardPage final : public QWizardPage {
 public:
  CWizardPage(CMyPropertyPage* page, CWizardSheet* wizard) : page_(page), wizard_(wizard) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
  }
  CMyPropertyPage* Page() const { return page_; }

  // QWizard calls this on a page reached by Next, so a successor chosen on an earlier pass is
  // forgotten. Coming back does not clear it; the next validatePage overwrites it.
  void initializePage() override { chosenNext_ = -1; }
  // Forward or back: the page is made once and told each time it is shown.
  void Activate() {
    page_->CreatePage();
    page_->OnSetActive();
    if (!page_->Caption().isEmpty()) wizard_->setWindowTitle(page_->Caption());
    ButtonsChanged();
  }
  // Back keeps the values the page holds (no reset).
  void cleanupPage() override {}
  // Either flag is enough, because QWizard applies completeness to whichever of Next and Finish
  // the page shows.
  bool isComplete() const override { return (page_->WizardButtons() & (PSWIZB_NEXT | PSWIZB_FINISH)) != 0; }
  // Clearing refused_ first keeps a control named in an earlier refusal from taking the focus now.
  // OnWizardNext answers with a negative number to stay, 0 for the normal order, or a positive
  // page id: -1 stays, 0 stores -1 so that nextId falls back to the base class, and 3 leads to
  // page 3. Page 0 therefore cannot be chosen this way.
  bool validatePage() override {
    page_->refused_ = nullptr;
    if (!page_->OnKillActive()) return Refused();
    if (isFinalPage()) return page_->OnWizardFinish() || Refused();
    const int next = page_->OnWizardNext();
    if (next < 0) return Refused();
    chosenNext_ = next == 0 ? -1 : next;
    return true;
  }
  int nextId() const override { return chosenNext_ >= 0 ? chosenNext_ : QWizardPage::nextId(); }

  void ButtonsChanged() {
    setFinalPage((page_->WizardButtons() & PSWIZB_FINISH) != 0);
    emit completeChanged();
  }

 private:
  // Always returns false, so validatePage can return it directly or after ||, moving the focus on
  // the way.
  bool Refused() {
    if (page_->refused_) page_->refused_->setFocus(Qt::OtherFocusReason);
    return false;
  }
  CMyPropertyPage* page_;
  CWizardSheet* wizard_;
  int chosenNext_ = -1;
};

CWizardSheet::CWizardSheet(UINT captionId, QWidget* parent) : QWizard(parent) {
  Build(captionId ? gui::LoadText(captionId) : QString());
}

CWizardSheet::CWizardSheet(const QString& caption, QWidget* parent) : QWizard(parent) { Build(caption); }

void CWizardSheet::Build(const QString& caption) {
  setWindowTitle(caption);
  setWizardStyle(QWizard::ClassicStyle);
  setOption(QWizard::NoBackButtonOnStartPage, false);
  setButtonText(QWizard::BackButton, gui::LoadText(kIdsBack));
  setButtonText(QWizard::NextButton, gui::LoadText(kIdsNext));
  // The commit button takes the place of Next on a commit page, hence the shared text here and the
  // shared control id below.
  setButtonText(QWizard::CommitButton, gui::LoadText(kIdsNext));
  setButtonText(QWizard::FinishButton, gui::LoadText(kIdsFinish));
  setButtonText(QWizard::CancelButton, gui::LoadText(gui::kIdsButtonCancel));
  // The buttons' control ids, for their context help.
  ownHelp_ = new SheetControlHelp(this, nullptr);
  const std::pair<QWizard::WizardButton, int> ids[] = {{QWizard::BackButton, kIdBack},
                                                       {QWizard::NextButton, kIdNext},
                                                       {QWizard::CommitButton, kIdNext},
                                                       {QWizard::FinishButton, kIdFinish},
                                                       {QWizard::CancelButton, IDCANCEL}};
  for (const auto& [which, id] : ids) {
    QAbstractButton* b = button(which);
    gui::SetControlId(b, id);
    ownHelp_->Watch(b);
  }
  connect(this, &QWizard::currentIdChanged, this, [this](int id) {
    // QWizard also reports -1 when there is no current page, so the id is checked before it
    // indexes wrappers_.
    if (id >= 0 && id < static_cast<int>(wrappers_.size())) wrappers_[static_cast<size_t>(id)]->Activate();
    ApplyBackButton();
  });
}

// Setting the page as the wrapper's layout widget made it a child of the wrapper. Without the
// detaching here, Qt would delete it along with the wrapper when the QWizard base is destroyed.
CWizardSheet::~CWizardSheet() {
  for (CWizardPage* wrapper : wrappers_) {
    wrapper->Page()->wizard_ = nullptr;
    wrapper->Page()->setParent(nullptr);
  }
}

int CWizardSheet::AddPage(CMyPropertyPage* page) {
  auto* wrapper = new CWizardPage(page, this);
  page->wizard_ = this;
  // Taken before the push, so the first page gets 0 and the ids stay equal to the positions in
  // wrappers_.
  const int id = static_cast<int>(wrappers_.size());
  wrappers_.push_back(wrapper);
  setPage(id, wrapper);
  return id;
}

int CWizardSheet::PageId(const CMyPropertyPage* page) const {
  for (size_t i = 0; i < wrappers_.size(); ++i) {
    if (wrappers_[i]->Page() == page) return static_cast<int>(i);
  }
  return -1;
}

CMyPropertyPage* CWizardSheet::Page(int id) const {
  return id >= 0 && id < static_cast<int>(wrappers_.size()) ? wrappers_[static_cast<size_t>(id)]->Page() : nullptr;
}

void CWizardSheet::SetCommitPage(CMyPropertyPage* page, bool commit) {
  const int id = PageId(page);
  if (id >= 0) wrappers_[static_cast<size_t>(id)]->setCommitPage(commit);
}

void CWizardSheet::PressButton(int button) {
  switch (button) {
    case kBack: back(); break;
    case kNext: next(); break;
    case kFinish:
      if (currentPage() && currentPage()->isFinalPage() && currentPage()->validatePage()) accept();
      break;
    default: break;
  }
}

bool CWizardSheet::ReturnToPage(int id) {
  // The loop below ends only at the wanted page, so the page must be in the history. With a
  // history of 0, 2, 5, going to 0 also activates page 2 on the way.
  if (!visitedIds().contains(id)) return false;
  while (currentId() != id) back();
  return true;
}

void CWizardSheet::PageButtonsChanged(CMyPropertyPage* page) {
  const int id = PageId(page);
  if (id < 0) return;
  wrappers_[static_cast<size_t>(id)]->ButtonsChanged();
  ApplyBackButton();
}

void CWizardSheet::ApplyBackButton() {
  // After the wizard's own update of its buttons: a page without Back has none.
  QTimer::singleShot(0, this, [this] {
    // The page is looked up when the timer fires, not when it was started, so the flags of the
    // page current by then count. This only disables Back; enabling it is left to QWizard.
    CMyPropertyPage* page = ActivePage();
    QAbstractButton* backButton = button(QWizard::BackButton);
    if (page && backButton && !(page->WizardButtons() & PSWIZB_BACK)) backButton->setEnabled(false);
  });
}
