#include "dialogs/gui/wizards/ForumReserve.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "dialogs/gui/kit/ByteLimitValidator.h"
#include "dialogs/gui/kit/WizardSheet.h"
#include "dialogs/gui/wizards/NewForum.h"
#include "dialogs/gui/wizards/ReserveCombo.h"
#include "shell/gui/base/GuiText.h"
#include "store/Item.h"
#include "store/KindMaps.h"
#include "store/NifDoc.h"
#include "store/ViewHints.h"

namespace {

constexpr int kHandleBytes = 39;
constexpr int kForumFolderIndex = 5;

}  // namespace

CForumReserve::CForumReserve(CNifDoc& doc, const ImageStrip* stateImages, bool newUserWizard, int listPage)
    : CMyPropertyPage(kTemplateId, 1081), m_bNewUserWizard(newUserWizard ? 1 : 0), m_nListPage(listPage), doc_(doc) {
  auto* layout = new QVBoxLayout(this);
  auto* handleRow = new QFormLayout;
  handle_ = new QLineEdit(this);
  handle_->setValidator(new CByteLimitValidator(kHandleBytes, handle_));
  gui::SetControlId(handle_, kIdHandleName);
  auto* handleLabel = new QLabel(QString::fromUtf8("ﾊﾝﾄﾞﾙ名(&N):"), this);
  handleLabel->setBuddy(handle_);
  handleRow->addRow(handleLabel, handle_);
  handleRow->addRow(QString(), new QLabel(QString::fromUtf8("(空白時は通常のﾊﾝﾄﾞﾙ名を使用)"), this));
  layout->addLayout(handleRow);

  auto* group = new QGroupBox(QString::fromUtf8("予約の選択"), this);
  auto* lists = new QFormLayout(group);
  const char* labels[] = {"お知らせ(&A):", "掲示板(&B):", "電子会議(&M):", "ﾗｲﾌﾞﾗﾘ(&L):"};
  const int ids[] = {kIdNotices, kIdBoard, kIdConference, kIdLibrary};
  for (size_t i = 0; i < lists_.size(); ++i) {
    lists_[i] = new ReserveCombo(stateImages, group);
    gui::SetControlId(lists_[i], ids[i]);
    auto* label = new QLabel(QString::fromUtf8(labels[i]), group);
    label->setBuddy(lists_[i]);
    lists->addRow(label, lists_[i]);
  }
  layout->addWidget(group);
  layout->addStretch(1);
}

const gui::HelpIdPair* CForumReserve::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {
      {kIdHandleName, 0x20000 + kTemplateId}, {kIdNotices, 0x20000 + kTemplateId}, {kIdBoard, 0x20000 + kTemplateId},
      {kIdConference, 0x20000 + kTemplateId}, {kIdLibrary, 0x20000 + kTemplateId}, {0, 0}};
  return table;
}

bool CForumReserve::OnInitDialog() {
  for (int i = 0; i < 4; ++i) {
    // The bulletin board starts without a reservation.
    lists_[static_cast<size_t>(i)]->Fill(doc_.GetReserveArrayForKind(ForumSubPlaceKind(i)), i != 1);
  }
  return true;
}

bool CForumReserve::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | (m_bNewUserWizard ? PSWIZB_NEXT : PSWIZB_FINISH));
  return true;
}

void CForumReserve::ReadChoices() {
  for (size_t i = 0; i < lists_.size(); ++i) m_nReserve[i] = lists_[i]->Chosen();
  m_strHandleName = gui::ToCp932(handle_->text()).value_or(std::string());
}

bool CForumReserve::OnWizardFinish() {
  ReadChoices();
  return true;
}

int CForumReserve::OnWizardNext() {
  if (!m_bNewUserWizard) return 0;
  ReadChoices();
  CWizardSheet* wizard = Wizard();
  auto* list = wizard ? dynamic_cast<CNewForum*>(wizard->Page(m_nListPage)) : nullptr;
  if (!list) return -1;
  CNifDoc::ForumChoice choice{list->m_strShortName, list->m_strName, m_strHandleName, m_nReserve};
  doc_.InsertForum(kForumFolderIndex, choice);
  // Back through the history once this page's Next has been answered; the
  // list page's reset is asked for after the way back, which passes it.
  int target = -1;
  for (int id = 0; wizard->Page(id); ++id)
    if (wizard->Page(id)->TemplateId() == kAddForumsTemplateId) target = id;
  QTimer::singleShot(0, wizard, [wizard, target, list] {
    wizard->ReturnToPage(target);
    list->m_bResetOnActivation = 1;
  });
  return -1;
}
