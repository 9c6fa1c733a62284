/*
 * Runs the service-password change on screen: two modal dialogs collect the passwords, and a
 * main-frame command starts the change. RegisterPasswordChange hands both dialogs to the
 * password-change core as callbacks, so the core decides when each one opens. In each dialog,
 * accept copies the edits into public strings, done empties the edits, the callback copies the
 * strings out, and the destructor overwrites them. That order matters, because the edits are
 * already empty when DoModal returns.
 */
#include "dialogs/gui/PasswordDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "dialogs/core/PasswordChange.h"
#include "dialogs/gui/kit/ByteLimitValidator.h"
#include "line/NifLine.h"
#include "platform/UiServices.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/base/GuiText.h"

namespace {

constexpr UINT kCmdChangePassword = 32863;
constexpr int kPasswordBytes = 24;

QLineEdit* MaskedEdit(QWidget* parent, int id) {
  auto* edit = new QLineEdit(parent);
  edit->setValidator(new CByteLimitValidator(kPasswordBytes, edit));
  edit->setEchoMode(QLineEdit::Password);
  edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
  // With the input method off, keys go straight into the masked edit and no composition text is
  // shown.
  edit->setAttribute(Qt::WA_InputMethodEnabled, false);
  gui::SetControlId(edit, id);
  return edit;
}

QDialogButtonBox* OkCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(gui::LoadText(gui::kIdsButtonOk));
  buttons->button(QDialogButtonBox::Cancel)->setText(gui::LoadText(gui::kIdsButtonCancel));
  gui::SetControlId(buttons->button(QDialogButtonBox::Ok), IDOK);
  gui::SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
  // QDialog::accept is virtual, so OK runs the accept override of the dialog passed in.
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

// Overwrites the characters before clearing, since clear alone resets the length and leaves them
// in the buffer.
void Wipe(std::string& text) {
  std::fill(text.begin(), text.end(), '\0');
  text.clear();
}

// Text that CP932 cannot express comes back as an empty string, the same as an empty edit.
std::string Bytes(const QLineEdit* edit) { return gui::ToCp932(edit->text()).value_or(std::string()); }

}  // namespace

CChangePasswordDialog::CChangePasswordDialog(QWidget* parent) : gui::CHelpDialog(parent) {
  setWindowTitle(gui::LoadText(70501));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  current_ = MaskedEdit(this, kIdCurrent);
  new_ = MaskedEdit(this, kIdNew);
  auto* currentLabel = new QLabel(QString::fromUtf8("現在のﾊﾟｽﾜｰﾄﾞ(&C):"), this);
  currentLabel->setBuddy(current_);
  auto* newLabel = new QLabel(QString::fromUtf8("新しいﾊﾟｽﾜｰﾄﾞ(&N):"), this);
  newLabel->setBuddy(new_);
  form->addRow(currentLabel, current_);
  form->addRow(newLabel, new_);
  layout->addLayout(form);
  changed_ = new QCheckBox(QString::fromUtf8("NIFTY-Serveのﾊﾟｽﾜｰﾄﾞは既に変更済(&A)"), this);
  gui::SetControlId(changed_, kIdAlreadyChanged);
  layout->addWidget(changed_);
  layout->addWidget(OkCancel(this));
}

// Runs after the callback has copied the strings out, so they must not be read through a reference
// kept beyond the dialog.
CChangePasswordDialog::~CChangePasswordDialog() {
  Wipe(m_strCurrent);
  Wipe(m_strNew);
}

// The three controls share one help id, 0x20000 + 128 = 0x20080; the pair of zeros ends the table.
const gui::HelpIdPair* CChangePasswordDialog::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {{kIdCurrent, 0x20000 + kTemplateId},
                                          {kIdNew, 0x20000 + kTemplateId},
                                          {kIdAlreadyChanged, 0x20000 + kTemplateId},
                                          {0, 0}};
  return table;
}

void CChangePasswordDialog::accept() {
  m_strCurrent = Bytes(current_);
  m_strNew = Bytes(new_);
  m_bAlreadyChanged = changed_->isChecked() ? 1 : 0;
  // A refused new password leaves the dialog open with the texts still in the edits, because done
  // has not run.
  if (!qvdialogs::AcceptNewServicePassword(m_strNew)) {
    new_->setFocus(Qt::OtherFocusReason);
    return;
  }
  gui::CHelpDialog::accept();
}

// OK and Cancel both end here, so the edits are emptied either way; the strings taken by accept
// stay for the caller.
void CChangePasswordDialog::done(int result) {
  current_->clear();
  new_->clear();
  gui::CHelpDialog::done(result);
}

CConfirmPasswordDialog::CConfirmPasswordDialog(QWidget* parent) : gui::CHelpDialog(parent) {
  setWindowTitle(gui::LoadText(70502));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QString::fromUtf8("確認のためﾊﾟｽﾜｰﾄﾞをもう一度入力してください。"), this));
  auto* form = new QFormLayout;
  password_ = MaskedEdit(this, kIdPassword);
  auto* label = new QLabel(QString::fromUtf8("ﾊﾟｽﾜｰﾄﾞ(&P):"), this);
  label->setBuddy(password_);
  form->addRow(label, password_);
  layout->addLayout(form);
  layout->addWidget(OkCancel(this));
}

CConfirmPasswordDialog::~CConfirmPasswordDialog() { Wipe(m_strPassword); }

const gui::HelpIdPair* CConfirmPasswordDialog::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {{kIdPassword, 0x20000 + kTemplateId}, {0, 0}};
  return table;
}

// Takes the text without comparing it to the new password; the callback passes it on to the core.
void CConfirmPasswordDialog::accept() {
  m_strPassword = Bytes(password_);
  gui::CHelpDialog::accept();
}

void CConfirmPasswordDialog::done(int result) {
  password_->clear();
  gui::CHelpDialog::done(result);
}

void RegisterPasswordChange() {
  qvdialogs::PasswordChangeDialogs dialogs;
  dialogs.change = [](qvdialogs::PasswordChangeInput& input) {
    CChangePasswordDialog dialog(QApplication::activeWindow());
    // On Cancel the input is left untouched and false is returned.
    if (dialog.DoModal() != QDialog::Accepted) return false;
    input.current = dialog.m_strCurrent;
    input.newPassword = dialog.m_strNew;
    input.alreadyChanged = dialog.m_bAlreadyChanged != 0;
    return true;
  };
  dialogs.confirm = [](std::string& confirmation) {
    CConfirmPasswordDialog dialog(QApplication::activeWindow());
    if (dialog.DoModal() != QDialog::Accepted) return false;
    confirmation = dialog.m_strPassword;
    return true;
  };
  qvdialogs::SetPasswordChangeDialogs(std::move(dialogs));
  CMainFrame::RegisterDocumentCommand(kCmdChangePassword, [](CNifDoc& doc, QWidget*) {
    CQuorvelApp* app = CQuorvelApp::Instance();
    // Each step tolerates a null from the one before, so a missing application or frame also ends
    // as a null line.
    CMainFrame* frame = app ? app->MainFrame() : nullptr;
    CNifLine* line = frame ? frame->Line() : nullptr;
    if (!app || !line) return;
    // The patrol thread reads the reserved password while a session runs.
    if (line->HasSessionThread()) {
      qv::Ui().MessageBeep(MB_OK);
      return;
    }
    CPatrolContext& context = line->Context();
    // sizeof measures the member itself, so newPassword has to be an array here; a pointer would
    // give only the pointer's size.
    qvdialogs::PasswordChangeTarget target{app->m_strPassword, doc, context.newPassword, sizeof context.newPassword};
    qvdialogs::ChangeServicePassword(target);
  });
}
