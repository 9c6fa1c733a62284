// The new-user wizard in the real program object offscreen: the data folder
// of a first run, the ID page's refusals, the store the handle-name page
// makes, forums added in a row and the names written after Finish.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/core/PasswordChange.h"
#include "dialogs/gui/PasswordDialogs.h"
#include "dialogs/gui/kit/WizardSheet.h"
#include "dialogs/gui/wizards/ForumReserve.h"
#include "dialogs/gui/wizards/NewForum.h"
#include "dialogs/gui/wizards/NewUserWizard.h"
#include "line/NifLine.h"
#include "nifsim/Sim.h"
#include "nifsim/TranscriptOnFailure.h"
#include "patrol/AccessPoint.h"
#include "platform/File.h"
#include "platform/Settings.h"
#include "platform/StringTable.h"
#include "shell/gui/ChildFrameShell.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/base/CommandRouter.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/QtUiServices.h"
#include "store/Item.h"
#include "store/NifDoc.h"
#include "store/ProgramUser.h"
#include "support/TempDir.h"

namespace {

// kUser owns the store that SetUpTestSuite prepares and starts the program with. kNew has no store
// until the wizard makes one. Both have eight characters, since the ID page refuses seven with
// message 1066.
constexpr char kUser[] = "ABC12345";
constexpr char kNew[] = "NEW00001";
constexpr char kPassword[] = "pw-1";

// Tests the condition before the deadline, so one that already holds succeeds without running
// events. Between tests it handles pending events for up to 20 ms, which lets timers and window
// changes queued by the program make the condition true. The deadline is looked at between passes,
// so a slow handler can stretch the wait past ms.
bool WaitFor(const std::function<bool()>& done, int ms = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Gives the permission bits alone, without the file type. A failed stat gives -1, which no mode
// equals, so a missing file fails a comparison instead of passing by chance.
int Mode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

std::string Cwd() {
  char buffer[4096];
  return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

// For scripts/screenshots: the shown page into QUORVEL_SHOTS_DIR.
void Shot(QWidget* widget, const char* name) {
  // Without the variable the tests save no pictures. Pending events run first so that a page just
  // switched to is laid out before it is grabbed.
  if (const char* shots = std::getenv("QUORVEL_SHOTS_DIR")) {
    QApplication::processEvents();
    widget->grab().save(QString::fromLocal8Bit(shots) + QLatin1Char('/') + QLatin1String(name) + ".png");
  }
}

// The tests share one program object, one data folder and one list of box texts, so what one test
// leaves behind is there for the next. That is why the first puts m_strBasePath back and the last
// opens a store when no document is open.
class NewUserWizardTest : public ::testing::Test {
 protected:
  // The settings are reset and the user's store is written before the program object starts,
  // because InitInstance runs with that user's login. The argument count and strings are static so
  // that they stay alive as long as app_, which outlives this function.
  static void SetUpTestSuite() {
    dir_ = new qvtest::TempDir;
    qv::Settings::ResetAppForTesting();
    const std::string data = dir_->file("data");
    ASSERT_TRUE(qvtest::PrepareProgramUser(data, kUser, kPassword));
    static int argc = 2;
    static std::string arg0 = "quorvel";
    // The login is the ID and the password joined by a semicolon, here "ABC12345;pw-1".
    static std::string arg1 = std::string(kUser) + ";" + kPassword;
    static char* argv[] = {arg0.data(), arg1.data(), nullptr};
    // Records the text of a message box and answers it with the default for its type, so no box
    // waits for a user. It is set before InitInstance so that boxes raised during start-up go the
    // same way.
    gui::QtUiServices::SetTestHook([](const gui::BoxRecord& box) {
      boxes_.push_back(box.text);
      return gui::QtUiServices::DefaultAnswer(box.type);
    });
    app_ = new CQuorvelApp(argc, argv, CQuorvelApp::Options{QUORVEL_BUILD_DIR});
    ASSERT_TRUE(app_->InitInstance());
    RegisterNewUserWizard(*app_);
  }
  // The box hook stays in place until the program object is gone, so boxes raised while it shuts
  // down are still answered. The temporary folder goes last because the user's data lies inside
  // it.
  static void TearDownTestSuite() {
    app_->ExitInstance();
    delete app_;
    gui::QtUiServices::SetTestHook(nullptr);
    SetNewUserConnectionSheet(nullptr);
    delete dir_;
  }

  // Waits up to three seconds for a wizard to become the active modal window and gives null when
  // none does. A modal window of another type does not count.
  static CWizardSheet* Sheet() {
    CWizardSheet* sheet = nullptr;
    WaitFor([&] { return (sheet = dynamic_cast<CWizardSheet*>(QApplication::activeModalWidget())) != nullptr; });
    return sheet;
  }
  // A driver that gave up leaves no wizard behind.
  static void CloseModal() {
    // With no modal window open there is nothing to close, so a timer that fires after the wizard
    // has ended does nothing here.
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  }
  // The message shown since the last call (empty for none).
  static QString TakeBox() {
    // When several boxes came up, the last text is returned and the earlier ones are dropped too,
    // so the next check starts from an empty list.
    const QString text = boxes_.empty() ? QString() : boxes_.back();
    boxes_.clear();
    return text;
  }
  // String-table text is CP932 bytes and is converted here so that it compares equal with the
  // QString texts the hook records.
  static QString Text(UINT id) { return gui::FromCp932(qv::LoadString(id)); }

  static qvtest::TempDir* dir_;
  static CQuorvelApp* app_;
  static std::vector<QString> boxes_;
};

qvtest::TempDir* NewUserWizardTest::dir_ = nullptr;
CQuorvelApp* NewUserWizardTest::app_ = nullptr;
std::vector<QString> NewUserWizardTest::boxes_;

// RunNewUserWizard does not return while the wizard is open, so the driver is queued first as a
// zero timer and runs inside the wizard's own event loop.
TEST_F(NewUserWizardTest, UseExistingEndsWith324AndTakesTheFolder) {
  const std::string other = dir_->file("other");
  // With the flag set, the page after the welcome page is the data-folder page that the driver
  // looks for. The wizard has to clear it again, which is checked below.
  app_->m_bFirstRun = 1;
  bool driven = false;
  QTimer::singleShot(0, [&] {
    CWizardSheet* sheet = Sheet();
    ASSERT_NE(sheet, nullptr);
    sheet->next();
    auto* base = dynamic_cast<CNewUserBase*>(sheet->ActivePage());
    ASSERT_NE(base, nullptr);
    base->FolderEdit()->setText(QString::fromStdString(other));
    base->UseExistingBox()->setChecked(true);
    // Set before the last step, as that step can end the wizard. A failed ASSERT inside the lambda
    // leaves just the lambda, so this flag shows that the driver got all the way through.
    driven = true;
    sheet->next();
  });
  // If the driver gives up early the wizard would stay open and the call below would not return,
  // so this timer closes it.
  QTimer::singleShot(5000, [] { CloseModal(); });
  std::string handle;
  EXPECT_EQ(RunNewUserWizard(*app_, handle), 324);
  EXPECT_TRUE(driven);
  EXPECT_TRUE(qv::File::IsDirectory(other)) << "the folder is made";
  // The typed folder has no trailing slash; the program stores it with one.
  EXPECT_EQ(app_->m_strBasePath, other + "/");
  EXPECT_EQ(app_->m_bFirstRun, 0);
  // Puts the prepared data folder back for the tests that follow.
  app_->m_strBasePath = dir_->file("data");
}

// The whole first run: every refusal keeps its page, the handle-name page
// makes the store and the windows, two forums go in through the loop, and
// Finish names the root and remembers the user.
TEST_F(NewUserWizardTest, FirstRunMakesTheStoreAndAddsForumsInARow) {
  const std::string data = dir_->file("newdata");
  const std::string cwd = Cwd();
  // The host the new user patrols afterwards, with the password typed in the wizard.
  nifsim::World world;
  world.user(kNew, "secret-9");
  nifsim::SimOptions options;
  // The simulator is reached over its telnet port, with no pseudo-terminal lines. The port is read
  // back with telnetPort() and put into the access point below.
  options.telnet = true;
  options.ptyLines = 0;
  options.bound = nifsim::Millis(60000);
  nifsim::Sim sim(std::move(world), options);
  // Declared after sim, so it is destroyed first, while the simulator it refers to still exists.
  nifsim::TranscriptOnFailure dump(sim);
  int sheetRuns = 0;
  // Replaces the connection dialog: it adds one telnet access point on the local machine and
  // returns true as if the sheet had been accepted. It captures by reference, so it may run only
  // while the locals of this test exist.
  SetNewUserConnectionSheet([&](ConnectionSheetData& sheet) {
    ++sheetRuns;
    CAccessPoint ap = app_->Connections().NewAccessPoint();
    ap.m_nLine = ACCESS_LINE_TELNET;
    ap.m_nRoute = ROUTE_TELNET;
    ap.m_strTelnetName = "127.0.0.1";
    ap.m_strTelnetPort = std::to_string(sim.telnetPort());
    sheet.accessPoints.push_back(ap);
    return true;
  });
  // Emptied so that a count of one after the handle-name page proves that the point came from the
  // sheet.
  app_->Connections().m_accessPoints.clear();
  app_->m_bFirstRun = 1;
  boxes_.clear();
  // The driver collects its failures here and they are reported once RunLogin has returned. check
  // hands its condition back, so the driver can stop where later steps need the page in question
  // and carry on where they do not.
  std::vector<std::string> failures;
  auto check = [&](bool ok, const std::string& what) {
    if (!ok) failures.push_back(what);
    return ok;
  };
  QTimer::singleShot(0, [&] {
    CWizardSheet* sheet = Sheet();
    if (!check(sheet != nullptr, "the wizard is shown")) return;
    check(sheet->windowTitle() == QString::fromUtf8("新規作成のｳｨｻﾞｰﾄﾞ"), "caption");
    Shot(sheet, "new-user-welcome");
    sheet->next();
    auto* base = dynamic_cast<CNewUserBase*>(sheet->ActivePage());
    if (!check(base != nullptr, "the data-folder page on a first run")) return;
    Shot(sheet, "new-user-data-folder");
    // A regular file is no folder: the page stays.
    base->FolderEdit()->setText(QString::fromStdString(dir_->file("afile")));
    // The file appears after its name is typed but before Next is pressed, so the refusal comes
    // from the test made when leaving the page.
    qvtest::WriteFileBytes(dir_->file("afile"), "x");
    sheet->next();
    // Asking for the box also empties the list, so the next refusal is not confused with this one.
    check(sheet->ActivePage() == base && !TakeBox().isEmpty(), "a file refused as the data folder");
    base->FolderEdit()->setText(QString::fromStdString(data));
    sheet->next();
    auto* id = dynamic_cast<CNewUserID*>(sheet->ActivePage());
    if (!check(id != nullptr, "the ID page")) return;
    // The refusals in their order, each keeping the page and its focus.
    sheet->next();
    check(TakeBox() == Text(1138), "1138 for empty edits");
    // Sent as key presses and not with setText, because the conversion to upper case is expected
    // for typed input. The name has seven characters, one too few.
    QTest::keyClicks(id->IdEdit(), "new0001");
    check(id->IdEdit()->text() == "NEW0001", "upper-cased as typed");
    id->PasswordEdit()->setText("secret-9");
    id->ConfirmationEdit()->setText("secret-8");
    sheet->next();
    // The passwords differ already at this point, so getting 1066 shows that the ID is tested
    // before them.
    check(TakeBox() == Text(1066) && sheet->focusWidget() == id->IdEdit(), "1066 for 7 characters, focus on the ID");
    // The ID is now long enough, but its folder name is taken by a link whose target does not
    // exist. A test that follows links would find nothing there, while the page has to see that
    // the name is in use.
    id->IdEdit()->setText(kNew);
    ::symlink("/nonexistent", (data + "/" + kNew).c_str());
    sheet->next();
    check(TakeBox() == Text(1086) && sheet->focusWidget() == id->IdEdit(), "1086 for a dangling link of that name");
    ::unlink((data + "/" + kNew).c_str());
    // With the link gone the ID passes, and the mismatch that was there all along is what remains
    // to be reported.
    sheet->next();
    check(TakeBox() == Text(1036) && sheet->focusWidget() == id->PasswordEdit(),
          "1036 for a mismatch, focus on the password");
    id->ConfirmationEdit()->setText("secret-9");
    Shot(sheet, "new-user-id");
    sheet->next();
    auto* handle = dynamic_cast<CNewUserHandleName*>(sheet->ActivePage());
    if (!check(handle != nullptr, "the handle-name page")) return;
    check(handle->Note()->text().contains(QString::fromUtf8("ｱｸｾｽﾎﾟｲﾝﾄ")), "the access-point note");
    handle->HandleEdit()->setText(QStringLiteral("Handle"));
    Shot(sheet, "new-user-handle-name");
    // This step does the real work: when it returns, the store, the program windows and the access
    // point are expected to exist.
    sheet->next();
    check(app_->Document() != nullptr, "the store is open");
    check(app_->MainFrame()->Children().GetFrameKinds().size() == 3, "event log, terminal and browser");
    check(sheetRuns == 1 && app_->Connections().GetCount() == 1, "the connection sheet ran and its point was taken");
    const std::string folder = data + "/" + kNew;
    // Mode gives -1 for a missing path, so this also proves that folder and archive exist. The
    // failure text shows the modes in decimal: 448 for 0700 and 384 for 0600.
    check(Mode(folder) == 0700 && Mode(folder + "/" + kNew + ".NIF") == 0600,
          "user folder 0700, archive 0600: " + std::to_string(Mode(folder)) + " " +
              std::to_string(Mode(folder + "/" + kNew + ".NIF")));
    auto* add = dynamic_cast<CNewUserAddForum*>(sheet->ActivePage());
    if (!check(add != nullptr, "the add-forums page")) return;
    check(add->AddBox()->isChecked(), "checked on the first activation");
    // The button may change after the page does, so the state is waited for. The result of the
    // wait is ignored because the next line records a failure.
    WaitFor([&] { return !sheet->button(QWizard::BackButton)->isEnabled(); }, 1000);
    check(!sheet->button(QWizard::BackButton)->isEnabled(), "no way back once the store is made");
    Shot(sheet, "new-user-add-forums");
    // The first round uses the box as the page checked it. The second has to check it again, since
    // the page clears it after a forum.
    for (int round = 0; round < 2; ++round) {
      if (round > 0) {
        check(!add->AddBox()->isChecked(), "unchecked after a forum");
        add->AddBox()->setChecked(true);
      }
      sheet->next();
      auto* list = dynamic_cast<CNewForum*>(sheet->ActivePage());
      if (!check(list != nullptr && sheet->currentId() == 5,
                 "the forum list at index 5: " + std::to_string(sheet->currentId())))
        return;
      // Round 0 needs one row and round 1 needs two, as the row number picked is the round number.
      // Picking different rows makes the two forums distinct.
      if (!check(WaitFor([&] { return list->Model()->rowCount() > round; }), "the shipped list is read")) return;
      list->List()->setCurrentIndex(list->Model()->index(round, 0));
      sheet->next();
      if (!check(dynamic_cast<CForumReserve*>(sheet->ActivePage()) != nullptr, "the reservation page")) return;
      check(sheet->button(QWizard::NextButton)->isVisible(), "Next, not Finish, on the reservation page");
      sheet->next();
      // Compares with the pointer taken before the loop, so the wizard must come back to the same
      // page object and not make another.
      if (!check(WaitFor([&] { return sheet->ActivePage() == add; }), "back to the add-forums page")) return;
    }
    check(!add->AddBox()->isChecked(), "unchecked after a forum");
    check(add->Note()->text().startsWith(QString::fromUtf8("他にも挿入したいﾌｫｰﾗﾑ")), "the second text");
    // With the box unchecked, Next leads to the closing page and not to the forum list.
    sheet->next();
    if (!check(dynamic_cast<CNewUserFinish*>(sheet->ActivePage()) != nullptr, "the closing page")) return;
    Shot(sheet, "new-user-finish");
    sheet->PressButton(CWizardSheet::kFinish);
  });
  // Closes the wizard if the driver stopped early, which would otherwise keep RunLogin waiting.
  QTimer::singleShot(20000, [] { CloseModal(); });
  const BOOL ran = app_->RunLogin(nullptr);
  // Reported before the result of RunLogin is asserted, so the driver's reasons are seen even when
  // the login failed.
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
  ASSERT_TRUE(ran);
  ASSERT_NE(app_->Document(), nullptr);
  CNifDoc& doc = *app_->Document();
  EXPECT_EQ(doc.GetTitle(), kNew);
  EXPECT_EQ(std::string(doc.GetPlaceItem(0)->m_szName), "Handle");
  int forums = 0;
  // GetPlaceItem gives null past the last place, which ends the loop.
  for (int i = 0; doc.GetPlaceItem(i); ++i) forums += doc.GetPlaceItem(i)->m_nKind == KIND_FORUM ? 1 : 0;
  EXPECT_EQ(forums, 2);
  EXPECT_EQ(qv::Settings::App().GetString("Settings", "RecentUserID"), kNew);
  EXPECT_EQ(app_->m_strPassword, "secret-9");
  EXPECT_EQ(Cwd(), cwd) << "the current folder is left alone";

  // The new user's first patrol, as the program run from the command line,
  // logs in with the entered password through the access point of the wizard.
  ASSERT_TRUE(app_->Connections().SaveConnectionSettings(qv::Settings::App()));
  // The program started below is a separate process and knows just what is on disk, so settings
  // and documents are saved and the store is closed before it opens the same archive.
  ASSERT_TRUE(app_->SaveAllModified());
  app_->CloseUserDocument();
  const std::string program = std::string(QUORVEL_BUILD_DIR) + "/quorvel";
  const std::string login = std::string(kNew) + ";secret-9";
  const pid_t pid = ::fork();
  if (pid == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // execv wants an array of non-const pointers ending in null. It does not write through them,
    // so casting const away is harmless.
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("-x"),
                            const_cast<char*>(login.c_str()), nullptr};
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  // Polls without blocking, so that a program that hangs can be killed at the deadline and
  // collected.
  while (::waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() >= end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      FAIL() << "the patrol did not end";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::vector<std::string> lines = sim.commandLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "BYE"), lines.end()) << "logged in and out";
}

// The main frame's command reaches the open user's document and the line's
// reserved password.
TEST_F(NewUserWizardTest, ThePasswordCommandReservesOnTheOpenUsersLine) {
  RegisterPasswordChange();
  // The first callback fills in the current password, the new one and a false flag. The second
  // returns the same new password again as the confirmation text.
  qvdialogs::SetPasswordChangeDialogs({[](qvdialogs::PasswordChangeInput& in) {
                                         in = {kPassword, "new-pw-2", false};
                                         return true;
                                       },
                                       [](std::string& text) {
                                         text = "new-pw-2";
                                         return true;
                                       }});
  // The previous test closes its document, so a store is opened here when none is. The archive
  // path follows the layout folder, ID, then ID with .NIF.
  if (!app_->Document()) {
    app_->m_strUserID = kUser;
    app_->m_strPassword = kPassword;
    const std::string data = dir_->file("data");
    app_->m_strBasePath = data;
    app_->OpenUserDocument(data + "/" + kUser + "/" + kUser + ".NIF");
  }
  ASSERT_NE(app_->Document(), nullptr);
  // Set even when the document was open already, because the dialog callback gives kPassword as
  // the current password.
  app_->m_strPassword = kPassword;
  app_->SendCommand(32863);
  qvdialogs::SetPasswordChangeDialogs({});
  // The new password waits on the line, while m_strPassword must still be the old one.
  EXPECT_EQ(std::string(app_->MainFrame()->Line()->Context().newPassword), "new-pw-2");
  EXPECT_EQ(TakeBox(), Text(18302));
  EXPECT_EQ(app_->m_strPassword, kPassword);
  // The line context outlives this test, so the reserved password is emptied by ending the string
  // at its first character.
  app_->MainFrame()->Line()->Context().newPassword[0] = '\0';
}

}  // namespace
