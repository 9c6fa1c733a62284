// The password-change dialogs: masked edits of 24 bytes, the new-password
// check of OK, and no entered text left in an edit once a dialog closes.
#include "dialogs/gui/PasswordDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>

#include <cstdlib>

#include "platform/StringTable.h"
#include "support/RecordingUi.h"

namespace {

// QApplication keeps references to argc and argv for its whole life, so both are static. A process
// may hold just one such object, so the tests share this one, which is created on the first call
// and not deleted.
QApplication& App() {
  static int argc = 1;
  static char name[] = "dialogs_password_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

TEST(PasswordDialogs, ChangeDialogRefusesABadNewPasswordAndWipesOnClose) {
  App();
  qvtest::RecordingUi ui;
  CChangePasswordDialog dialog;
  for (QLineEdit* edit : {dialog.CurrentEdit(), dialog.NewEdit()}) {
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(edit->inputMethodHints() & Qt::ImhHiddenText);
  }
  dialog.open();
  dialog.CurrentEdit()->setText(QStringLiteral("old-pw1"));
  dialog.NewEdit()->setText(QStringLiteral("letters123"));
  // Pictures are written only if the variable is set, and the grab comes before accept() because
  // closing the dialog empties the edits.
  if (const char* shots = std::getenv("QUORVEL_SHOTS_DIR")) {
    dialog.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/change-password.png"));
  }
  // "letters123" has letters and digits but no symbol, so OK stops at one message box. "new-pw2"
  // below passes, its hyphen being the symbol.
  dialog.accept();
  EXPECT_TRUE(dialog.isVisible()) << "a new password without a symbol keeps the dialog";
  // ASSERT rather than EXPECT, because the next line reads the first box.
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, qv::LoadString(18304));
  dialog.NewEdit()->setText(QStringLiteral("new-pw2"));
  dialog.AlreadyChangedBox()->setChecked(true);
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The members hold the entered text although both edits are empty by now, so accept() must copy
  // before it wipes.
  EXPECT_EQ(dialog.m_strCurrent, "old-pw1");
  EXPECT_EQ(dialog.m_strNew, "new-pw2");
  EXPECT_EQ(dialog.m_bAlreadyChanged, 1);
  EXPECT_TRUE(dialog.CurrentEdit()->text().isEmpty());
  EXPECT_TRUE(dialog.NewEdit()->text().isEmpty());
}

TEST(PasswordDialogs, ConfirmDialogIsMaskedAndWipedOnCancelToo) {
  App();
  CConfirmPasswordDialog dialog;
  EXPECT_EQ(dialog.PasswordEdit()->echoMode(), QLineEdit::Password);
  dialog.open();
  dialog.PasswordEdit()->setText(QStringLiteral("new-pw2"));
  if (const char* shots = std::getenv("QUORVEL_SHOTS_DIR")) {
    dialog.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/confirm-password.png"));
  }
  dialog.reject();
  EXPECT_TRUE(dialog.PasswordEdit()->text().isEmpty());
  // Cancel must not pass the typed text on to the caller through the member.
  EXPECT_TRUE(dialog.m_strPassword.empty());
}

}  // namespace
