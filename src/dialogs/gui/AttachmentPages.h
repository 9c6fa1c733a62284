// The pages after the main page of some entries: the attachments of an item
// being composed and of a message that was read, the downloaded file, the
// character conversion of a received mail and where an entry's text lies in
// its body file. Edits go into the shown item at once.
#pragma once

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/gui/ItemPageParts.h"
#include "dialogs/gui/ModelessPropSheet.h"
#include "store/Item.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTreeView;

namespace attachment_ids {
inline constexpr int kList = 119;
inline constexpr int kAdd = 123;
inline constexpr int kDelete = 121;
inline constexpr int kChange = 120;
inline constexpr int kOpen = 339;
inline constexpr int kSave = 340;
inline constexpr int kFileName = 126;
inline constexpr int kConversion = 343;
inline constexpr int kBodyFile = 426;
inline constexpr int kOffset = 424;
inline constexpr int kSize = 425;
inline constexpr int kConfirm = 222;
}  // namespace attachment_ids

// The list of both attachment pages: three columns, image 5 of the small
// list images on every row, the selection always shown.
class AttachmentListPage : public CPropertyItemPage {
 public:
  bool OnSetActive() override;
  void Refresh() override { Reload(); }
  QTreeView* List() const { return list_; }
  // The selected row; -1 for none.
  int SelectedRow() const;
  void SelectRow(int row);

 protected:
  AttachmentListPage(UINT templateId, UINT captionId);
  virtual void Reload() = 0;
  void SetRows(const std::vector<struct AttachmentRow>& rows);
  virtual void OnSelectionChanged() {}

  QTreeView* list_;
  QStandardItemModel* model_;
};

class CPropWriteEnclosure final : public AttachmentListPage {
 public:
  static constexpr UINT kTemplate = 20624;
  CPropWriteEnclosure();
  void Fill(CModelessPropSheet& sheet) override;
  const gui::HelpIdPair* GetHelpIds() const override;
  void OnAdd();
  void OnDelete();

 protected:
  void Reload() override;
  void OnSelectionChanged() override;

 private:
  CModelessPropSheet* sheet_ = nullptr;
  QPointer<QWidget> caller_;
  std::string filePath_;
  std::vector<std::string> paths_;
  QPushButton* add_;
  QPushButton* delete_;
};

class CPropReadEnclosure final : public AttachmentListPage {
 public:
  static constexpr UINT kTemplate = 20625;
  CPropReadEnclosure();
  void Fill(CModelessPropSheet& sheet) override;
  const gui::HelpIdPair* GetHelpIds() const override;
  void OnOpen();
  void OnSave();

 protected:
  void Reload() override;
  void OnSelectionChanged() override;

 private:
  QPointer<QWidget> caller_;
  std::vector<CEnclosure> records_;
  QPushButton* open_;
  QPushButton* save_;
};

class CPropFileDown final : public CPropertyItemPage {
 public:
  static constexpr UINT kTemplate = 20626;
  CPropFileDown();
  void Fill(CModelessPropSheet& sheet) override;
  void Refresh() override;
  bool OnSetActive() override;
  const gui::HelpIdPair* GetHelpIds() const override;
  void OnChange();
  void OnDelete();

 private:
  CModelessPropSheet* sheet_ = nullptr;
  QPointer<QWidget> caller_;
  std::string path_;
  QLineEdit* edit_;
  QPushButton* change_;
  QPushButton* delete_;
};

class CPropMailReceivedDetail final : public CPropertyItemPage {
 public:
  static constexpr UINT kTemplate = 20627;
  CPropMailReceivedDetail();
  void Fill(CModelessPropSheet& sheet) override;
  void Refresh() override;
  bool OnSetActive() override;
  const gui::HelpIdPair* GetHelpIds() const override;

 private:
  void OnChosen(int index);

  CModelessPropSheet* sheet_ = nullptr;
  int conversion_ = -1;
  bool enabled_ = false;
  bool loading_ = false;
  QComboBox* combo_;
};

class CPropAdvanced final : public CPropertyItemPage {
 public:
  static constexpr UINT kTemplate = 20639;
  CPropAdvanced();
  void Fill(CModelessPropSheet& sheet) override;
  void Refresh() override;
  bool OnSetActive() override;
  const gui::HelpIdPair* GetHelpIds() const override;
  void OnConfirm();

 private:
  CModelessPropSheet* sheet_ = nullptr;
  int offset_ = 0;
  int size_ = 0;
  std::string bodyFile_;
  QLineEdit* file_;
  QLineEdit* offsetEdit_;
  QLineEdit* sizeEdit_;
};

// Registers the five pages with the properties window.
void RegisterAttachmentPages();
