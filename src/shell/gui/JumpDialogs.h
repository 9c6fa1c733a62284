// The two small dialogs of the browser's commands: the number page (a jump
// to a message number in a room, or a download number in a library) and
// the dialog that names a new favourite.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

#include "shell/gui/base/HelpDialog.h"

class QLabel;
class QLineEdit;

// The page "番号": number and room (or library) as whole numbers.
class CJumpNumber final : public QWidget {
 public:
  static constexpr int kTemplate = 162;
  static constexpr int kNumberEdit = 112;
  static constexpr int kRoomEdit = 113;
  static constexpr int kRoomLabel = 453;

  explicit CJumpNumber(QWidget* parent = nullptr);

  int m_nNumber = 0;
  int m_nRoom = 0;
  bool m_bLibrary = false;

  // Fills the edits from the fields (and the label from the mode).
  void OnInitDialog();
  // The edits into the fields; false (fields kept) when one is not a whole number.
  bool Exchange();

  QLineEdit* NumberEdit() const { return number_; }
  QLineEdit* RoomEdit() const { return room_; }
  QLabel* RoomLabel() const { return roomLabel_; }

 private:
  QLineEdit* number_;
  QLineEdit* room_;
  QLabel* roomLabel_;
};

// The one-page dialog the number page runs in, titled by the caller.
class CJumpSheet final : public QDialog {
 public:
  CJumpSheet(const QString& title, QWidget* parent = nullptr);
  CJumpNumber& Page() { return *page_; }
  // Starts the page; the answer of exec() (QDialog::Accepted for OK).
  int DoModal();
  // Where a test answers the sheet in place of exec().
  static void SetAnswerHook(std::function<int(CJumpSheet&)> hook);
  void accept() override;

 private:
  CJumpNumber* page_;
};

class CAddFavoriteDialog final : public gui::CHelpDialog {
 public:
  static constexpr int kTemplate = 148;
  static constexpr int kTitleEdit = 177;

  explicit CAddFavoriteDialog(QWidget* parent = nullptr);
  const gui::HelpIdPair* GetHelpIds() const override;

  QString m_strTitle;  // in before the dialog runs, out after OK

  int DoModal();
  static void SetAnswerHook(std::function<int(CAddFavoriteDialog&)> hook);
  void accept() override;
  QLineEdit* TitleEdit() const { return title_; }

 private:
  QLineEdit* title_;
};
