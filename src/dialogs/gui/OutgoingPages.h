// The main pages of outgoing items (mail, forward, post, binary mail,
// upload) and of a message template. Each edit is written into the shown
// item at once and announced as the views expect; the title rules are in
// dialogs/core/OutgoingTitles.
#pragma once

#include <QPointer>

#include <string>
#include <vector>

#include "dialogs/core/OutgoingTitles.h"
#include "dialogs/gui/ModelessPropSheet.h"
#include "store/Item.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;

// Control ids of the outgoing pages.
namespace outgoing_ids {
inline constexpr int kTitle = 167;
inline constexpr int kDestinations = 179;
inline constexpr int kAddressBook = 246;
inline constexpr int kSender = 178;
inline constexpr int kCreated = 113;
inline constexpr int kTemplate = 197;
inline constexpr int kAutoTitle = 192;
inline constexpr int kType = 135;
inline constexpr int kFile = 180;
inline constexpr int kChooseFile = 247;
inline constexpr int kSearchKeys = 291;
inline constexpr int kMessageTitle = 455;
inline constexpr int kInsertLine = 195;
inline constexpr int kQuote = 336;
}  // namespace outgoing_ids

// What the outgoing pages share: the copy of the shown item, the controls a
// page has (null where it has none) and their write-backs.
class OutgoingItemPage : public CPropertyItemPage {
 public:
  void Fill(CModelessPropSheet& sheet) override;
  void Refresh() override;
  bool OnSetActive() override;
  bool AppendAddress(const std::string& id) override;
  const gui::HelpIdPair* GetHelpIds() const override;

  // The page's controls (tests).
  QLineEdit* TitleEdit() const { return title_; }
  QComboBox* TemplateCombo() const { return templates_; }

 protected:
  enum class Kind { Write, ForwardMail, WriteMes, SendBinMail, UploadFile };
  OutgoingItemPage(UINT templateId, Kind kind);

  void AddTitle(const QString& label, bool limited);
  void AddDestinations(const QString& label);
  void AddSender();
  void AddCreated();
  void AddTemplates();
  void AddAutoTitle();
  void AddPostKind();
  void AddType(const QStringList& items);
  void AddFile();
  void AddSearchKeys();

 private:
  OutgoingPage Rule() const;
  bool Templated() const { return item_.m_nTemplate != 0; }
  void Write(UINT notice, const std::function<void(CItemArray&, int)>& write);
  void Post(UINT notice);
  void Apply(const TitleOutcome& outcome);
  TitleFacts Facts() const;
  void NotifyCaller();

  void OnTitleEdited(const QString& text);
  void OnDestinationsEdited(const QString& text);
  void OnSenderEdited(const QString& text);
  void OnTemplateChosen(int index);
  void OnAutoTitle(bool checked);
  void OnTypeChosen(int index);
  void OnFileEdited(const QString& text);
  void OnChooseFile();
  void OnSearchKeysEdited(const QString& text);
  void OnAddressBook();

  Kind kind_;
  QGridLayout* grid_;
  CModelessPropSheet* sheet_ = nullptr;
  QPointer<QWidget> caller_;
  CItem item_;
  std::vector<TemplateChoice> choices_;
  bool choicesLoaded_ = false;
  bool loading_ = false;
  mutable std::vector<gui::HelpIdPair> help_;
  QLineEdit* title_ = nullptr;
  QLineEdit* destinations_ = nullptr;
  QLineEdit* sender_ = nullptr;
  QLineEdit* created_ = nullptr;
  QComboBox* templates_ = nullptr;
  QCheckBox* autoTitle_ = nullptr;
  QLineEdit* postKind_ = nullptr;
  QComboBox* type_ = nullptr;
  QLineEdit* file_ = nullptr;
  QLineEdit* searchKeys_ = nullptr;
};

class CPropWrite final : public OutgoingItemPage {
 public:
  static constexpr UINT kTemplate = 20562;
  CPropWrite();
};

class CPropForwardMail final : public OutgoingItemPage {
 public:
  static constexpr UINT kTemplate = 20593;
  CPropForwardMail();
};

class CPropWriteMes final : public OutgoingItemPage {
 public:
  static constexpr UINT kTemplate = 20574;
  CPropWriteMes();
};

class CPropSendBinMail final : public OutgoingItemPage {
 public:
  static constexpr UINT kTemplate = 20603;
  CPropSendBinMail();
};

class CPropUploadFile final : public OutgoingItemPage {
 public:
  static constexpr UINT kTemplate = 20605;
  CPropUploadFile();
};

// A message template of the templates place.
class CPropTemplate final : public CPropertyItemPage {
 public:
  static constexpr UINT kTemplate = 20578;
  CPropTemplate();
  void Fill(CModelessPropSheet& sheet) override;
  void Refresh() override;
  bool OnSetActive() override;
  const gui::HelpIdPair* GetHelpIds() const override;

 private:
  void OnNameEdited(const QString& text);
  void OnMessageTitleEdited(const QString& text);
  void OnInsertLineEdited(const QString& text);
  void OnQuote(bool checked);

  CModelessPropSheet* sheet_ = nullptr;
  CItem item_;
  bool loading_ = false;
  QLineEdit* name_;
  QLineEdit* messageTitle_;
  QLineEdit* insertLine_;
  QCheckBox* quote_;
};

// Registers the six pages with the properties window.
void RegisterOutgoingPages();
