// The new-user wizard: on the first run the data folder, then the user ID
// and password, the handle name (whose Next creates and opens the user's
// store), forums added one after another, and the closing page. The forum
// pages join the sheet once the store is open.
#pragma once

#include <QLabel>

#include <functional>
#include <string>

#include "dialogs/gui/kit/PropertyPage.h"
#include "line/ConnectionSettings.h"

class CQuorvelApp;
class QCheckBox;
class QLineEdit;

class CNewUser final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplateId = 20611;
  CNewUser();
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnSetActive() override;
};

class CNewUserBase final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplateId = 20615;
  static constexpr int kIdFolder = 227;
  static constexpr int kIdUseExisting = 324;
  explicit CNewUserBase(CQuorvelApp& app);
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  int OnWizardNext() override;

  QLineEdit* FolderEdit() const { return folder_; }
  QCheckBox* UseExistingBox() const { return useExisting_; }

  std::string m_strFolder;
  int m_bUseExisting = 0;

 private:
  CQuorvelApp& app_;
  bool ending_ = false;
  QLineEdit* folder_;
  QCheckBox* useExisting_;
};

class CNewUserID final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplateId = 20612;
  static constexpr int kIdUserId = 168;
  static constexpr int kIdPassword = 116;
  static constexpr int kIdConfirmation = 117;
  explicit CNewUserID(CQuorvelApp& app);
  ~CNewUserID() override;
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnSetActive() override;
  int OnWizardNext() override;

  QLineEdit* IdEdit() const { return id_; }
  QLineEdit* PasswordEdit() const { return password_; }
  QLineEdit* ConfirmationEdit() const { return confirmation_; }

  std::string m_strUserID;

 private:
  CQuorvelApp& app_;
  QLineEdit* id_;
  QLineEdit* password_;
  QLineEdit* confirmation_;
};

class CNewUserHandleName final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplateId = 20616;
  static constexpr int kIdHandleName = 193;
  static constexpr int kIdNote = 140;
  // storeOpened runs once, after the store is made and its windows are open.
  CNewUserHandleName(CQuorvelApp& app, std::function<void()> storeOpened);
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnSetActive() override;
  int OnWizardNext() override;

  QLineEdit* HandleEdit() const { return handle_; }
  QLabel* Note() const { return note_; }

  std::string m_strHandleName;

 private:
  CQuorvelApp& app_;
  std::function<void()> storeOpened_;
  QLineEdit* handle_;
  QLabel* note_;
};

class CNewUserAddForum final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplateId = 20617;
  static constexpr int kIdAddForum = 315;
  static constexpr int kIdNote = 140;
  CNewUserAddForum();
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  // The closing page's id, once the sheet has it.
  void SetFinishPage(int id) { finishPage_ = id; }

  QCheckBox* AddBox() const { return add_; }
  QLabel* Note() const { return note_; }

  int m_bAddForum = 0;
  int m_bFirstActivation = 1;

 private:
  QCheckBox* add_;
  QLabel* note_;
  int finishPage_ = -1;
};

class CNewUserFinish final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplateId = 20613;
  static constexpr int kIdPicture = 158;
  explicit CNewUserFinish(const QPixmap& patrolButton);
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnSetActive() override;
};

// The wizard's answer: 12325 Finish (handleName then holds the handle name),
// 324 an existing data file chosen, anything else cancelled.
int RunNewUserWizard(CQuorvelApp& app, std::string& handleName);

// The connection sheet the wizard opens when no access point exists yet.
void SetNewUserConnectionSheet(CConnectionSettings::SheetRunner sheet);

// Gives the application its new-user wizard.
void RegisterNewUserWizard(CQuorvelApp& app);
