// The insert commands of the running program, offscreen: the forum wizard
// on the shipped forum list and the patio wizard through the main frame's
// commands, the place tree read back, and the next patrol against the
// simulated host entering the new forum.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ProgramConnection.h"
#include "dialogs/gui/kit/WizardSheet.h"
#include "dialogs/gui/wizards/InsertWizards.h"
#include "dialogs/gui/wizards/NewForum.h"
#include "dialogs/gui/wizards/PatioPages.h"
#include "nifsim/Sim.h"
#include "nifsim/TranscriptOnFailure.h"
#include "platform/File.h"
#include "platform/Settings.h"
#include "shell/gui/ChildFrameShell.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/base/QtUiServices.h"
#include "store/DocumentView.h"
#include "store/NifDoc.h"
#include "store/ProgramUser.h"
#include "store/ViewHints.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
constexpr char kUser[] = "ABC12345";
constexpr char kPassword[] = "pw-1";
const std::string kBuild = QUORVEL_BUILD_DIR;

// One QApplication for the whole process, made on the first call and never deleted, so it outlasts
// each test. The arguments are static because Qt keeps referring to them.
QApplication& App() {
  static int argc = 1;
  static char name[] = "dialogs_insert_command_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Notes the tree index of each added place. A hint of another type, or one that carries no tree
// index, is passed over, so comparing the vector with a single index also proves that the place
// was announced just once.
class AddedHints final : public DocumentView {
 public:
  void OnHint(uint32_t hint, const HintObject& object) override {
    const auto* tree = std::get_if<HintTreeIndex>(&object);
    if (hint == HINT_PLACE_ADDED && tree) added.push_back(tree->index);
  }
  std::vector<int> added;
};

class InsertCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    data_ = dir_.file("data");
    qv::File::CreateFolder(data_);
    ::mkdir(dir_.file("run").c_str(), 0700);
    // Both XDG folders point into the temporary folder. The patrol process started later inherits
    // the environment, so it works on the same private folders as the test does.
    setenv("XDG_RUNTIME_DIR", dir_.file("run").c_str(), 1);
    setenv("XDG_DATA_HOME", dir_.file("share").c_str(), 1);
    qv::Settings::ResetAppForTesting();
    // Written after the reset, which would otherwise drop it. It leads the program to data_, where
    // MakeUserStore puts the user's store.
    qv::Settings::App().WriteString("Settings", "BasePath", data_);
    qv::Settings::App().WriteInt("Load", "TAPI", 0);
    ASSERT_TRUE(qvtest::MakeUserStore(data_, kUser, kPassword, 50));
    RegisterInsertWizards();
    gui::QtUiServices::SetTestHook([](const gui::BoxRecord& box) {
      ADD_FAILURE() << "unexpected box: " << box.text.toStdString();
      return gui::QtUiServices::DefaultAnswer(box.type);
    });
  }
  void TearDown() override {
    // Stops the program while the hook is still installed, so an unexpected box during shutdown is
    // reported like one during the test.
    Stop();
    gui::QtUiServices::SetTestHook(nullptr);
    qv::Settings::ResetAppForTesting();
  }
  std::string Archive() const { return data_ + "/" + kUser + "/" + kUser + ".NIF"; }
  // Starts the program with the user and password as its one argument, "ABC12345;pw-1". The
  // strings are members because argv_ points into them and must stay valid until Stop.
  void Start() {
    argc_ = 2;
    arg0_ = "quorvel";
    arg1_ = std::string(kUser) + ";" + kPassword;
    argv_[0] = arg0_.data();
    argv_[1] = arg1_.data();
    argv_[2] = nullptr;
    app_ = std::make_unique<CQuorvelApp>(argc_, argv_, CQuorvelApp::Options{kBuild});
    ASSERT_TRUE(app_->InitInstance());
    app_->MainFrame()->resize(900, 600);
    app_->MainFrame()->show();
    QApplication::processEvents();
  }
  void Stop() {
    // A second call does nothing. The forum test stops the program itself before the patrol, and
    // TearDown calls this again.
    if (!app_) return;
    QApplication::processEvents();
    app_->ExitInstance();
    app_.reset();
  }
  // The wizard that the next command opens, driven inside its modal loop.
  template <class Drive>
  void WhenWizardOpens(Drive drive) {
    // The function returns before the timer fires, so drive is captured by value. Call it just
    // before the command: the timer runs inside the wizard's modal loop, and without a wizard the
    // cast gives null and the test fails.
    QTimer::singleShot(0, [drive] {
      auto* sheet = dynamic_cast<CWizardSheet*>(QApplication::activeModalWidget());
      ASSERT_NE(sheet, nullptr);
      drive(*sheet);
    });
  }

  qvtest::TempDir dir_;
  std::string data_;
  std::unique_ptr<CQuorvelApp> app_;
  int argc_ = 2;
  std::string arg0_, arg1_;
  char* argv_[3] = {};
};

TEST_F(InsertCommandsTest, TheForumCommandInsertsAndTheNextPatrolEntersTheForum) {
  Start();
  CNifDoc& doc = *app_->Document();
  gui::CommandRouter& commands = app_->MainFrame()->Commands();
  AddedHints hints;
  doc.Views().AddView(&hints);
  ASSERT_TRUE(commands.Query(32835).enabled);
  WhenWizardOpens([](CWizardSheet& sheet) {
    // The shipped list: the forum the simulated host knows.
    auto* list = static_cast<CNewForum*>(sheet.Page(0));
    // The row is looked up by short name in column 1, since its place depends on the list's
    // contents and sorting. It stays -1 when the forum is not listed.
    ForumListModel* model = list->Model();
    int row = -1;
    for (int r = 0; r < model->rowCount(); ++r)
      if (model->index(r, 1).data().toString() == QStringLiteral("FPCUG")) row = r;
    ASSERT_GE(row, 0);
    list->List()->setCurrentIndex(model->index(row, 0));
    // The reservation page is passed with the choices it opens on: Finish is pressed without
    // touching it.
    sheet.next();
    sheet.PressButton(CWizardSheet::kFinish);
  });
  // Execute returns only after the wizard has closed, so the tree and the hints can be read at
  // once.
  ASSERT_TRUE(commands.Execute(32835));
  const int forum = doc.FindPlace(5, "FPCUG", KIND_FORUM);
  ASSERT_GE(forum, 0);
  EXPECT_EQ(hints.added, std::vector<int>{forum});
  EXPECT_TRUE(doc.HasPlaceOfKind("FPCUG", KIND_FORUM));

  // The patio command puts a patio into its folder.
  WhenWizardOpens([](CWizardSheet& sheet) {
    auto* entry = static_cast<CPatioEntry*>(sheet.Page(0));
    static_cast<QLineEdit*>(entry->Control(CPatioEntry::kIdName))->setText(QStringLiteral("Patio"));
    static_cast<QLineEdit*>(entry->Control(CPatioEntry::kIdId))->setText(QStringLiteral("PT01"));
    static_cast<QLineEdit*>(entry->Control(CPatioEntry::kIdPassword))->setText(QStringLiteral("pw"));
    sheet.next();
    sheet.PressButton(CWizardSheet::kFinish);
  });
  ASSERT_TRUE(commands.Execute(32840));
  EXPECT_GE(doc.FindPlace(6, "PT01", KIND_PATIO), 0);
  // The view is a local of this test and the document belongs to the program, so it is
  // unregistered before Stop destroys the document.
  doc.Views().RemoveView(&hints);
  // The patrol is a separate process and sees only what is on disk. The tree is therefore saved,
  // and this program stopped, before the other one opens the same archive.
  ASSERT_TRUE(doc.OnSaveDocument(Archive()));
  Stop();

  // The next patrol, as the program run from the command line, enters it.
  nifsim::World world;
  world.user(kUser, kPassword);
  // pc refers into world, so the rooms and libraries are added before world is moved into the
  // simulator below.
  nifsim::Forum& pc = world.forum("FPCUG", "パソコン通信フォーラム").member(kUser).menuAtEntry(false);
  pc.room(1, "雑談");
  pc.library(1, "ソフト");
  nifsim::SimOptions options;
  options.telnet = true;
  options.ptyLines = 0;
  options.bound = nifsim::Millis(60000);
  nifsim::Sim sim(std::move(world), options);
  nifsim::TranscriptOnFailure dump(sim);
  // Done after the simulator exists, because only then is its port known. The program started from
  // the same build folder is to dial this local connection.
  ASSERT_TRUE(linetest::SaveLocalTelnetConnection(kBuild + "/MODEMDAT.INI", sim.telnetPort()));
  // Both strings are built before the fork and stay alive in the child, where argv points into
  // them until execv replaces the process.
  const std::string program = kBuild + "/quorvel";
  const std::string login = std::string(kUser) + ";" + kPassword;
  const pid_t pid = ::fork();
  // Only the child enters here. It must not return into the test framework, so if execv fails it
  // leaves with 127, which the parent's check for exit code 0 turns into a failure.
  if (pid == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("-x"),
                            const_cast<char*>(login.c_str()), nullptr};
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = -1;
  const auto end = std::chrono::steady_clock::now() + 90s;
  // With WNOHANG waitpid returns 0 while the child runs, so the loop looks every 20 ms instead of
  // blocking. After 90 seconds the child is killed and then waited for, so that no zombie is left.
  while (::waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() >= end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      FAIL() << "the patrol did not end";
    }
    std::this_thread::sleep_for(20ms);
  }
  // A child ended by a signal fails as well, since WIFEXITED is false for it.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // These are the lines the host received. "GO FPCUG" among them shows that the patrol took the
  // forum from the saved tree, not merely that it ran to its end.
  const std::vector<std::string> lines = sim.commandLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "GO FPCUG"), lines.end());
}

TEST_F(InsertCommandsTest, WithoutTheFixedFolderOptionOutsideThePlaceTreeTheCommandsAreOff) {
  Start();
  CNifDoc& doc = *app_->Document();
  doc.m_bInsertAtDefaultPosition = FALSE;
  gui::CommandRouter& commands = app_->MainFrame()->Commands();
  // The place tree, when it is the active view, has its own rule (the caret).
  if (app_->MainFrame()->Children().ActiveBrowser()) GTEST_SKIP() << "a browser is active";
  for (UINT id : {32835u, 32838u, 32840u}) EXPECT_FALSE(commands.Query(id).enabled) << id;
  // The counterpart with nothing else changed: the three commands come back with the flag alone.
  // Query works the state out anew, so no restart or refresh is needed in between.
  doc.m_bInsertAtDefaultPosition = TRUE;
  for (UINT id : {32835u, 32838u, 32840u}) EXPECT_TRUE(commands.Query(id).enabled) << id;
}

}  // namespace
