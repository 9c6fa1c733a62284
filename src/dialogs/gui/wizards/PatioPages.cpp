/*
 * Builds the two pages of the wizard that adds a patio or a home party and leaves the answers in
 * the pages' public members. On the entry page a text change in an edit re-reads all three fields
 * and decides whether Next is offered; leaving the page then tests the id's form and looks for it
 * in the document. The reservation page fills its list from the document's table for the same kind
 * of place and reads its two controls only on Finish. Neither page changes the document here: it
 * is only asked for existing places and reservations.
 */
#include "dialogs/gui/wizards/PatioPages.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "dialogs/gui/kit/ByteLimitValidator.h"
#include "dialogs/gui/kit/WizardSheet.h"
#include "dialogs/gui/wizards/ReserveCombo.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "shell/gui/base/GuiText.h"
#include "store/Item.h"
#include "store/NifDoc.h"
#include "store/Syntax.h"

namespace {

constexpr UINT kIdsInsertHomeParty = 1083;
constexpr UINT kIdsInsertPatio = 1082;
constexpr UINT kIdsExists = 1046;
constexpr UINT kIdsBadPatioId = 66790;
constexpr int kIdBytes = 8;
constexpr int kPasswordBytes = 8;
constexpr int kHandleBytes = 39;

UINT CaptionOf(bool homeParty) { return homeParty ? kIdsInsertHomeParty : kIdsInsertPatio; }

// Adds one labelled edit row whose validator gets a limit in bytes, not characters, since the text
// is stored as CP932, where a kanji takes two: 8 bytes hold eight ASCII letters or four kanji. The
// validator is a child of the edit and goes with it.
QLineEdit* AddEdit(QFormLayout* form, QWidget* parent, const char* label, int id, int bytes) {
  auto* edit = new QLineEdit(parent);
  edit->setValidator(new CByteLimitValidator(bytes, edit));
  gui::SetControlId(edit, id);
  auto* text = new QLabel(QString::fromUtf8(label), parent);
  text->setBuddy(edit);
  form->addRow(text, edit);
  return edit;
}

}  // namespace

CPatioEntry::CPatioEntry(CNifDoc& doc, bool homeParty)
    : CMyPropertyPage(kTemplateId, CaptionOf(homeParty)), m_bHomeParty(homeParty ? 1 : 0), doc_(doc) {
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  // The name may take one byte less than ITEM_TITLE_SIZE.
  name_ = AddEdit(form, this, "名称(&N):", kIdName, static_cast<int>(ITEM_TITLE_SIZE) - 1);
  id_ = AddEdit(form, this, "ID(&I):", kIdId, kIdBytes);
  password_ = AddEdit(form, this, "ﾊﾟｽﾜｰﾄﾞ(&W):", kIdPassword, kPasswordBytes);
  password_->setEchoMode(QLineEdit::Password);
  password_->setAttribute(Qt::WA_InputMethodEnabled, false);
  layout->addLayout(form);
  layout->addStretch(1);
  // Connected only after all three edits exist, because the handler reads every one of them
  // whichever changed.
  for (QLineEdit* edit : {name_, id_, password_})
    connect(edit, &QLineEdit::textChanged, this, [this] { ReadAndSetButtons(); });
}

const gui::HelpIdPair* CPatioEntry::GetHelpIds() const {
  // The table goes out as a bare pointer without a count, so the {0, 0} pair has to stay last.
  // Every control of the page shares one help id, here 0x20000 + 20553 = 151625.
  static const gui::HelpIdPair table[] = {
      {kIdName, 0x20000 + kTemplateId}, {kIdId, 0x20000 + kTemplateId}, {kIdPassword, 0x20000 + kTemplateId}, {0, 0}};
  return table;
}

bool CPatioEntry::OnInitDialog() {
  // The title belongs to the sheet, not to the page, so it can be set only when the page sits in a
  // wizard.
  if (Wizard()) Wizard()->setWindowTitle(gui::LoadText(CaptionOf(m_bHomeParty != 0)));
  return true;
}

void CPatioEntry::ReadAndSetButtons() {
  // Text without a CP932 form is read as empty, so it keeps Next disabled just as a blank field
  // does.
  m_strName = gui::ToCp932(name_->text()).value_or(std::string());
  m_strId = gui::ToCp932(id_->text()).value_or(std::string());
  m_strPassword = gui::ToCp932(password_->text()).value_or(std::string());
  const bool complete = !m_strName.empty() && !m_strId.empty() && !m_strPassword.empty();
  SetWizardButtons(complete ? PSWIZB_NEXT : 0);
}

bool CPatioEntry::OnSetActive() {
  // Coming back from the second page has to set the buttons again, since that page put Back and
  // Finish there.
  ReadAndSetButtons();
  return true;
}

bool CPatioEntry::OnKillActive() {
  // Read once more so that the checks below, and whoever uses the members later, see exactly what
  // the edits hold now.
  ReadAndSetButtons();
  // The id becomes the place's file names and the command that enters it.
  if (!IsPatioIdSyntax(m_strId)) {
    qv::Ui().MessageBox(qv::LoadString(kIdsBadPatioId), MB_OK | MB_ICONEXCLAMATION);
    return Refuse(id_);
  }
  // The id needs to be free only among places of the same kind: one used by a patio does not stop
  // a home party from taking it.
  if (doc_.HasPlaceOfKind(m_strId, m_bHomeParty ? KIND_HOME_PARTY : KIND_PATIO)) {
    qv::Ui().MessageBox(qv::LoadString(kIdsExists), MB_OK | MB_ICONEXCLAMATION);
    return Refuse(id_);
  }
  return true;
}

CPatioReserve::CPatioReserve(CNifDoc& doc, const ImageStrip* stateImages, bool homeParty)
    : CMyPropertyPage(kTemplateId, CaptionOf(homeParty)), m_bHomeParty(homeParty ? 1 : 0), doc_(doc) {
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  handle_ = AddEdit(form, this, "ﾊﾝﾄﾞﾙ名(&N):", kIdHandleName, kHandleBytes);
  form->addRow(QString(), new QLabel(QString::fromUtf8("(空白時は通常のﾊﾝﾄﾞﾙ名を使用)"), this));
  layout->addLayout(form);
  auto* group = new QGroupBox(QString::fromUtf8("予約の選択"), this);
  auto* groupLayout = new QVBoxLayout(group);
  list_ = new ReserveCombo(stateImages, group);
  gui::SetControlId(list_, kIdReserve);
  groupLayout->addWidget(list_);
  layout->addWidget(group);
  layout->addStretch(1);
}

const gui::HelpIdPair* CPatioReserve::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {
      {kIdHandleName, 0x20000 + kTemplateId}, {kIdReserve, 0x20000 + kTemplateId}, {0, 0}};
  return table;
}

bool CPatioReserve::OnInitDialog() {
  // No definition is preselected, so a user who leaves the list alone gets reservation 0, none.
  list_->Fill(doc_.GetReserveArrayForKind(m_bHomeParty ? KIND_HOME_PARTY : KIND_PATIO), false);
  return true;
}

bool CPatioReserve::OnSetActive() {
  // Finish is offered at once because both answers are optional: a blank handle name means the
  // usual one, and the list starts at none.
  SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
  return true;
}

bool CPatioReserve::OnWizardFinish() {
  m_nReserve = list_->Chosen();
  // A handle name that CP932 cannot hold comes out empty and so counts as the usual handle name.
  m_strHandleName = gui::ToCp932(handle_->text()).value_or(std::string());
  return true;
}
