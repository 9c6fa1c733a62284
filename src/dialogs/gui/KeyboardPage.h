// The definitions sheet's page "ｷｰﾎﾞｰﾄﾞ": binds key combinations to the
// commands of the catalogue in the sheet's working key table, with the
// capture field CHotKeyEdit that turns a key press into a table entry.
#pragma once

#include <QLineEdit>

#include <functional>
#include <vector>

#include "dialogs/gui/kit/PropertyPage.h"

struct DefinitionsCopy;
class QLabel;
class QListWidget;
class QPushButton;

// Takes the key presses (Tab and Backtab too) and shows the captured
// combination; answers every shortcut override so that no shortcut of the
// program fires while it has the focus. A key that is not captured empties it.
class CHotKeyEdit final : public QLineEdit {
 public:
  explicit CHotKeyEdit(QWidget* parent);
  BYTE CapturedFlags() const { return flags_; }
  WORD CapturedKey() const { return key_; }
  // Told after every key press the field handled.
  std::function<void()> onChanged;

 protected:
  bool event(QEvent* event) override;

 private:
  BYTE flags_ = 0;
  WORD key_ = 0;
};

class CKeyboardPage final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplate = 20631;

  explicit CKeyboardPage(DefinitionsCopy& copy);

  bool OnInitDialog() override;
  void OnReset() override;
  const gui::HelpIdPair* GetHelpIds() const override;

  QListWidget* CategoryList() const { return categories_; }
  QListWidget* CommandList() const { return commands_; }
  CHotKeyEdit* HotKey() const { return hotKey_; }
  QLabel* AssignmentLabel() const { return assignmentLabel_; }
  QLabel* Assignment() const { return assignment_; }
  QListWidget* CurrentKeys() const { return current_; }
  QLabel* Description() const { return description_; }
  QPushButton* AssignButton() const { return assign_; }
  QPushButton* DeleteButton() const { return delete_; }
  QPushButton* ResetButton() const { return reset_; }
  // The command of the selection; 0 without one.
  UINT SelectedCommand() const;

  void OnAssign();
  void OnDelete();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillCommands();
  void OnCommandChanged();
  void ShowCurrentKeys();
  void OnCaptureChanged();

  DefinitionsCopy& copy_;
  QListWidget* categories_ = nullptr;
  QListWidget* commands_ = nullptr;
  CHotKeyEdit* hotKey_ = nullptr;
  QLabel* assignmentLabel_ = nullptr;
  QLabel* assignment_ = nullptr;
  QListWidget* current_ = nullptr;
  QLabel* description_ = nullptr;
  QPushButton* assign_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* reset_ = nullptr;
  std::vector<int> keyIndex_;
};
