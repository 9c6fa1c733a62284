// The definitions sheet from the real main window's command on a first-run
// user: a key bound on the keyboard page runs its command at once and shows
// in the menu, and the sheet opens again where it was closed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <string>

#include "dialogs/core/KeyTable.h"
#include "dialogs/gui/DefinitionsSheet.h"
#include "dialogs/gui/KeyboardPage.h"
#include "dialogs/gui/kit/PropertySheet.h"
#include "platform/File.h"
#include "platform/Settings.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/base/CommandRouter.h"
#include "shell/gui/base/QtUiServices.h"
#include "store/NifDoc.h"
#include "store/ProgramUser.h"
#include "support/TempDir.h"

namespace {

constexpr char kUser[] = "ABC12345";
constexpr char kPassword[] = "pw-1";
constexpr UINT kDefinitions = 32910;
constexpr UINT kStatusBar = 59393;

// Runs one program instance for the whole suite: the folder, the program and its document are
// static, so what one test changes is still there for the next.
class DefinitionsWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new qvtest::TempDir;
    qv::Settings::ResetAppForTesting();
    const std::string data = dir_->file("data");
    ASSERT_TRUE(qvtest::PrepareProgramUser(data, kUser, kPassword));
    // Qt goes on referring to argc and argv for as long as the application lives, so they and the
    // strings behind them are static rather than locals of this function.
    static int argc = 2;
    static std::string arg0 = "quorvel";
    static std::string arg1 = std::string(kUser) + ";" + kPassword;
    static char* argv[] = {arg0.data(), arg1.data(), nullptr};
    // Installed before the program starts, so a box during startup counts as a failure too. It
    // still gets its default answer, which keeps a modal box from blocking the run.
    gui::QtUiServices::SetTestHook([](const gui::BoxRecord& box) {
      ADD_FAILURE() << "unexpected box: " << box.text.toStdString();
      return gui::QtUiServices::DefaultAnswer(box.type);
    });
    app_ = new CQuorvelApp(argc, argv, CQuorvelApp::Options{QUORVEL_BUILD_DIR});
    RegisterDefinitionsSheet();
    ASSERT_TRUE(app_->InitInstance());
  }
  static void TearDownTestSuite() {
    // The program shuts down while the hook is still in place, so boxes on exit are reported as
    // well. The temporary folder goes last because the user's data lie in it.
    app_->ExitInstance();
    delete app_;
    CNifDoc::SetDefinitionsSheet(nullptr);
    gui::QtUiServices::SetTestHook(nullptr);
    delete dir_;
  }

  CMainFrame& Frame() { return *app_->MainFrame(); }
  CNifDoc& Doc() { return *app_->Document(); }

  static qvtest::TempDir* dir_;
  static CQuorvelApp* app_;
};

qvtest::TempDir* DefinitionsWindowTest::dir_ = nullptr;
CQuorvelApp* DefinitionsWindowTest::app_ = nullptr;

// Gives null when no modal window is open or when it is not a property sheet, so callers check the
// result before they use it.
CMyPropertySheet* OpenSheet() { return dynamic_cast<CMyPropertySheet*>(QApplication::activeModalWidget()); }

// Two rounds on the same document: the first binds the key and accepts, the second resets the keys
// and cancels. The second relies on the page and the key table that the first one left.
TEST_F(DefinitionsWindowTest, AKeyBoundOnTheKeyboardPageRunsItsCommandAtOnce) {
  ASSERT_TRUE(Frame().Commands().Query(kDefinitions).enabled);
  bool ran = false;
  // Queued before the command is executed: Execute stays inside the sheet's modal loop, and the
  // zero timer fires in that loop, when the sheet is the active modal window.
  QTimer::singleShot(0, [&] {
    CMyPropertySheet* sheet = OpenSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("定義"));
    ASSERT_EQ(sheet->GetPageCount(), 3);
    ASSERT_TRUE(sheet->SetActivePage(2));
    auto* keys = dynamic_cast<CKeyboardPage*>(sheet->GetPage(2));
    ASSERT_NE(keys, nullptr);
    keys->CategoryList()->setCurrentRow(2);
    const std::vector<UINT> view = CategoryCommands(2);
    // The list shows the category's commands in the order of CategoryCommands, so the position
    // found there is the row. A command missing from it would give a row past the end, which the
    // check of SelectedCommand below is there to catch.
    keys->CommandList()->setCurrentRow(
        static_cast<int>(std::find(view.begin(), view.end(), kStatusBar) - view.begin()));
    ASSERT_EQ(keys->SelectedCommand(), kStatusBar);
    keys->HotKey()->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(keys->HotKey(), &press);
    EXPECT_EQ(keys->HotKey()->text(), QStringLiteral("Ctrl+Shift+Z"));
    keys->AssignButton()->click();
    ran = true;
    sheet->accept();
  });
  Frame().Commands().Execute(kDefinitions);
  ASSERT_TRUE(ran);
  EXPECT_EQ(Doc().m_nDefinitionsPage, 2);

  // The modal sheet held the activation. The frame takes it back, with the focus, before keys are
  // sent, because Qt matches shortcuts against the active window.
  Frame().activateWindow();
  QApplication::setActiveWindow(&Frame());
  Frame().setFocus();
  QApplication::processEvents();
  ASSERT_FALSE(Frame().statusBar()->isHidden());
  // The command toggles: the first press hides the status bar and the second brings it back, so
  // both directions are checked and the window ends as it began.
  QTest::keyClick(&Frame(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(Frame().statusBar()->isHidden()) << "the new key ran the status-bar command";
  QTest::keyClick(&Frame(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(Frame().statusBar()->isHidden());

  QMenu* menu = Frame().MenuOf(2);
  // Emitted by hand in place of opening the menu, which would need a popup. The item's text is
  // read only after it, when the menu has had its chance to update.
  emit menu->aboutToShow();
  QAction* item = Frame().Commands().FindAction(kStatusBar);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->text().endsWith(QStringLiteral("\tCtrl+Shift+Z"))) << item->text().toStdString();

  // Cancel leaves the keys and the sheet opens where it was closed.
  const size_t count = Doc().m_accelerators.size();
  int opened = -1;
  QTimer::singleShot(0, [&] {
    CMyPropertySheet* sheet = OpenSheet();
    ASSERT_NE(sheet, nullptr);
    opened = sheet->GetActiveIndex();
    auto* keys = dynamic_cast<CKeyboardPage*>(sheet->GetPage(2));
    // The reset acts on the sheet's own keys and is dropped by reject, while the page index is
    // kept even on Cancel: the sheet opens on 2, as accepted before, and leaves 1 behind.
    keys->ResetButton()->click();
    sheet->SetActivePage(1);
    sheet->reject();
  });
  Frame().Commands().Execute(kDefinitions);
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(Doc().m_accelerators.size(), count) << "the reset went with Cancel";
  EXPECT_EQ(Doc().m_nDefinitionsPage, 1);
}

}  // namespace
