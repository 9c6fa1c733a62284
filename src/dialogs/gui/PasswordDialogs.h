// The two dialogs of the service-password change: the change itself (the
// current and the new password, and whether the service already has the new
// one) and the confirmation of the new one. Their edits are masked, and
// their texts are wiped when the dialogs close.
#pragma once

#include <string>

#include "shell/gui/base/HelpDialog.h"

class QCheckBox;
class QLineEdit;

class CChangePasswordDialog final : public gui::CHelpDialog {
 public:
  static constexpr UINT kTemplateId = 128;
  static constexpr int kIdCurrent = 203;
  static constexpr int kIdNew = 204;
  static constexpr int kIdAlreadyChanged = 205;

  explicit CChangePasswordDialog(QWidget* parent = nullptr);
  ~CChangePasswordDialog() override;

  const gui::HelpIdPair* GetHelpIds() const override;
  int DoModal() { return exec(); }
  void accept() override;
  void done(int result) override;

  QLineEdit* CurrentEdit() const { return current_; }
  QLineEdit* NewEdit() const { return new_; }
  QCheckBox* AlreadyChangedBox() const { return changed_; }

  std::string m_strCurrent;
  std::string m_strNew;
  int m_bAlreadyChanged = 0;

 private:
  QLineEdit* current_;
  QLineEdit* new_;
  QCheckBox* changed_;
};

class CConfirmPasswordDialog final : public gui::CHelpDialog {
 public:
  static constexpr UINT kTemplateId = 125;
  static constexpr int kIdPassword = 116;

  explicit CConfirmPasswordDialog(QWidget* parent = nullptr);
  ~CConfirmPasswordDialog() override;

  const gui::HelpIdPair* GetHelpIds() const override;
  int DoModal() { return exec(); }
  void accept() override;
  void done(int result) override;

  QLineEdit* PasswordEdit() const { return password_; }

  std::string m_strPassword;

 private:
  QLineEdit* password_;
};

// Gives the password change its two dialogs and the main frame its command
// "ﾊﾟｽﾜｰﾄﾞの変更(&C)..." (32863).
void RegisterPasswordChange();
