// The login dialog (dialog 102): the user IDs of the data folder, the
// password, and the ways to a new user or another data folder.
#pragma once

#include <functional>
#include <string>

#include "shell/gui/base/HelpDialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class CLoginDialog final : public gui::CHelpDialog {
 public:
  static constexpr int kIdUserList = 104;
  static constexpr int kIdPassword = 116;
  static constexpr int kIdNewUser = 204;
  static constexpr int kIdCustomise = 224;
  static constexpr int kPasswordBytes = 24;

  CLoginDialog(const std::string& dataFolder, const std::string* initialId, bool advancedOptions,
               QWidget* parent = nullptr);

  const gui::HelpIdPair* GetHelpIds() const override;

  // Edits a copy of the data folder; true on OK. Null: the button is disabled.
  using FolderEditor = std::function<bool(QWidget* parent, std::string& folder)>;
  static void SetFolderEditor(FolderEditor editor);
  // Whether a new user can be made (the new-user button is enabled).
  static void SetNewUserAvailable(bool available);

  void OnOK();
  void OnCustomise();
  void Refill();

  std::string m_strUserID;
  std::string m_strPassword;
  std::string m_strBasePath;
  std::string m_strInitialID;

  QComboBox* UserList() const { return list_; }
  QLineEdit* PasswordEdit() const { return password_; }
  QPushButton* OkButton() const { return ok_; }

 private:
  void UpdateOk();

  QComboBox* list_ = nullptr;
  QLineEdit* password_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* customise_ = nullptr;
};
