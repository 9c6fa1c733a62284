// The address book: the sheet of the address-book window with its one page,
// which edits the open document's entries in place (no OK or Cancel). Every
// edit is stored when the focus leaves a field or another entry is chosen.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/gui/kit/ModelessSheet.h"
#include "store/IDInfo.h"

class QListWidget;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class CNifDoc;

using AddressBookArray = std::vector<std::unique_ptr<CIDInfo>>;

class CIDCommon final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplate = 20594;
  static constexpr int kIdList = 119;
  static constexpr int kIdName = 269;
  static constexpr int kIdId = 168;
  static constexpr int kIdMemo = 245;
  static constexpr int kIdAdd = 123;
  static constexpr int kIdDelete = 121;
  static constexpr int kIdUp = 153;
  static constexpr int kIdDown = 154;
  static constexpr int kIdInsert = 646;

  CIDCommon();
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;

  // The array shown (none: the list and fields are emptied and disabled);
  // modified is called after each stored edit.
  void SetArray(AddressBookArray* array, std::function<void()> modified);
  AddressBookArray* Array() const { return array_; }
  void AddEntry(const CIDInfo& entry);
  // The three fields into the edited entry and its list line.
  void Commit();
  int EditedIndex() const { return edited_; }
  // The name handed on by insert and a double click.
  std::function<void(const std::string& name)> onInsert;

  QListWidget* List() const { return list_; }
  QLineEdit* NameEdit() const { return name_; }
  QLineEdit* IdEdit() const { return id_; }
  QPlainTextEdit* MemoEdit() const { return memo_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Refill();
  void ShowEntry(int index);
  void UpdateButtons();
  void OnSelectionChanged();
  void OnAdd();
  void OnDelete();
  void OnMove(int direction);
  void OnInsert();
  void OnMemoChanged();

  AddressBookArray* array_ = nullptr;
  std::function<void()> modified_;
  int edited_ = -1;
  bool filling_ = false;
  QString memoBefore_;
  QListWidget* list_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* id_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* up_ = nullptr;
  QPushButton* down_ = nullptr;
  QPushButton* insert_ = nullptr;
};

class CIDListSheet final : public CMyModelessSheet {
 public:
  CIDListSheet(QWidget* frame, QWidget* parent);
  ~CIDListSheet() override;
  // A new array refills the page; none empties it and tells cleared.
  void SetIDArray(AddressBookArray* array, std::function<void()> modified = {});
  void AddEntry(const CIDInfo& entry);
  CIDCommon* Page() const { return page_.get(); }
  std::function<void()> onCleared;
  // Where insert hands the name (the main frame's paste by default).
  std::function<void(const std::string& name)> onPaste;

 private:
  void Insert(const std::string& name);
  std::unique_ptr<CIDCommon> page_;
};

// The program's address-book window: its sheet, given the open document's
// entries when the window is made and whenever the main frame passes them.
void RegisterAddressBookWindow(std::function<CNifDoc*()> document);
