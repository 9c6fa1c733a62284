// The setup run offscreen: the wizard driven by clicks, message boxes
// answered by a script, the payload from the scratch world.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <deque>
#include <filesystem>
#include <functional>

#include "SetupFixture.h"
#include "platform/Settings.h"
#include "setup/Backdrop.h"
#include "setup/QtPrompts.h"
#include "setup/SetupApp.h"
#include "setup/SetupWizard.h"
#include "setup/core/FolderPath.h"
#include "setup/core/Install.h"
#include "setup/core/RunningLock.h"
#include "setup/core/SetupState.h"
#include "setup/core/Sha256.h"

namespace fs = std::filesystem;
using namespace qv::setup;
using qvtest::ReadFileBytes;

namespace {

// Owns the one QApplication that the tests share. It is built in SetUp, before the first test, and
// deleted in TearDown after the last, so no widget can be made during static initialization.
class QtEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    // The platform must be chosen before the QApplication is constructed, because the constructor
    // reads the variable. A value set from outside wins; only an unset or empty one is replaced.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = new QApplication(argc_, argv_);
  }
  void TearDown() override { delete app_; }

 private:
  // QApplication keeps a reference to the count and the pointer to the arguments, so these are
  // members that outlive app_ and not locals of SetUp.
  int argc_ = 1;
  char arg0_[16] = "setup_gui_tests";
  char* argv_[2] = {arg0_, nullptr};
  QApplication* app_ = nullptr;
};
// The initializer registers the environment before main runs. Google Test takes ownership and
// deletes it, so nothing here frees it.
const auto* const g_env = testing::AddGlobalTestEnvironment(new QtEnvironment);

// Polls the condition and runs the event loop for 10 ms between checks, so timers and queued
// events of the setup go on meanwhile. The condition is tested before the clock: one that already
// holds returns true without any wait. After ms milliseconds the answer is false.
bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QTest::qWait(10);
  }
  return true;
}

// Gives an empty name when the wizard has no current page, so a comparison fails plainly instead
// of following a null pointer.
QString PageOf(SetupWizard* w) { return w->currentPage() ? w->currentPage()->objectName() : QString(); }

// A hidden button counts as not enabled, so EXPECT_FALSE on this holds for a hidden button as well
// as a greyed one.
bool Enabled(SetupWizard* w, QWizard::WizardButton b) { return w->button(b)->isVisible() && w->button(b)->isEnabled(); }

// One setup run with its scripted answers.
class SetupRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each prompt is recorded first, then shown to onPrompt_, then answered with the front of
    // answers_. When the queue is empty the prompt's preselected answer is given, so a test queues
    // only the answers that matter, in the order the prompts come.
    QtPrompts::SetScript([this](const Prompt& p) {
      seen_.push_back(p);
      if (onPrompt_) onPrompt_(p);
      if (answers_.empty()) return p.preselected;
      Answer a = answers_.front();
      answers_.pop_front();
      return a;
    });
  }
  // The script captures this fixture, so it has to be taken out before the fixture is destroyed.
  void TearDown() override { QtPrompts::SetScript(nullptr); }

  // Reduces the recorded prompts to their ids in order, which lets one comparison prove both which
  // prompts came and that no other did.
  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (auto& p : seen_) ids.push_back(p.id);
    return ids;
  }

  // Starts the setup and brings the wizard to the folder page.
  void StartToFolderPage() {
    // Any answers or payload changes for a test have to be in place before this call, unless they
    // concern later pages.
    app_ = std::make_unique<SetupApp>(world_.source());
    ASSERT_TRUE(app_->InitSetup());
    // The wizard may appear only after InitSetup has returned, so the event loop is run until it
    // is there and visible.
    ASSERT_TRUE(WaitFor([&] { return app_->wizard() && app_->wizard()->isVisible(); }));
    wizard_ = app_->wizard();
    EXPECT_EQ(PageOf(wizard_), "page200");
    EXPECT_TRUE(Enabled(wizard_, QWizard::NextButton));
    EXPECT_FALSE(Enabled(wizard_, QWizard::BackButton));
    QTest::mouseClick(wizard_->button(QWizard::NextButton), Qt::LeftButton);
    ASSERT_EQ(PageOf(wizard_), "page118");
    EXPECT_TRUE(Enabled(wizard_, QWizard::BackButton));
  }
  QLineEdit* Edit() { return wizard_->findChild<QLineEdit*>("edit100"); }
  // The field can already hold a proposed folder, and key clicks add to what is there, so it is
  // cleared first.
  void TypeFolder(const std::string& text) {
    Edit()->clear();
    QTest::keyClicks(Edit(), QString::fromStdString(text));
  }
  void Next() { QTest::mouseClick(wizard_->button(QWizard::NextButton), Qt::LeftButton); }
  // Also stops waiting when the setup has finished, so a run that cancels itself does not use up
  // the whole time limit. True therefore does not prove the finish page; callers check the page
  // afterwards.
  bool ReachFinishPage() {
    return WaitFor([&] { return PageOf(wizard_) == "page103" || app_->finished(); });
  }
  // Needs the finish page to be current. The check box is set explicitly, whatever its state was,
  // before the click that ends the run.
  void Finish(bool runNow) {
    wizard_->findChild<QCheckBox*>("check1037")->setChecked(runNow);
    QTest::mouseClick(wizard_->button(QWizard::FinishButton), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return app_->finished(); }));
  }
  // Looks for the menu entry, the install record, the icon and the ModulePath setting. It does not
  // look at the destination folder, so files already copied there would not make it false.
  bool NothingRecorded() {
    return !fs::exists(MenuEntryPath()) && !fs::exists(InstallRecordPath()) && !fs::exists(IconPngPath()) &&
           !qv::Settings(SettingsFilePath()).Has("Settings", "ModulePath");
  }

  // Declared before app_, so it is destroyed after it and the scratch folders outlast the setup
  // that uses them.
  qvtest::SetupWorld world_;
  std::unique_ptr<SetupApp> app_;
  // Borrowed from app_ and null until StartToFolderPage has run; the helpers that use it must not
  // be called earlier.
  SetupWizard* wizard_ = nullptr;
  std::deque<Answer> answers_;
  std::vector<Prompt> seen_;
  std::function<void(const Prompt&)> onPrompt_;
};

// The environment variable wins over the folder compiled in; an empty variable counts as unset.
std::string ShotsFolder() {
  QByteArray env = qgetenv("QUORVEL_SHOTS_DIR");
  return env.isEmpty() ? std::string(QUORVEL_DEFAULT_SHOTS_DIR) : env.toStdString();
}

}  // namespace

TEST_F(SetupRun, FullRunInstallsEverythingAndTheExecLineSurvivesAHostileFolder) {
  world_.SetDesktopDir();
  // Two settings are seeded: BasePath must come through the install unchanged, while ModulePath is
  // first offered on the folder page and then overwritten.
  qv::Settings(SettingsFilePath()).WriteString("Settings", "BasePath", "/keep/me");
  qv::Settings(SettingsFilePath()).WriteString("Settings", "ModulePath", world_.root() + "/old place/");
  std::string shots = ShotsFolder();
  fs::create_directories(shots);
  auto shoot = [&](QWidget* w, const char* name) {
    EXPECT_TRUE(w->grab().save(QString::fromStdString(shots + "/" + name + ".png"))) << name;
  };

  StartToFolderPage();
  // The stored path ends in a slash and the proposed text does not.
  EXPECT_EQ(Edit()->text().toStdString(), world_.root() + "/old place");
  shoot(app_->backdrop(), "setup-backdrop");
  // Goes back only to take the picture of the first page, then forward again to the folder page.
  wizard_->back();
  shoot(wizard_, "setup-welcome");
  wizard_->next();
  // The blank, the quotes, the dollar, the percent sign and the backquotes all have a meaning in a
  // desktop entry's Exec line. ParseExec must still give back exactly one argument, the full
  // program path.
  std::string dest = world_.root() + "/my \"Q\" $% `x`/Quorvel";
  TypeFolder(dest);
  shoot(wizard_, "setup-folder");
  // Set only now, so that from the copy to the end of the run any prompt fails the test.
  onPrompt_ = [](const Prompt& p) { ADD_FAILURE() << "unexpected prompt " << p.id << ": " << p.text; };
  Next();
  ASSERT_EQ(PageOf(wizard_), "page102");
  EXPECT_FALSE(Enabled(wizard_, QWizard::BackButton));
  EXPECT_FALSE(Enabled(wizard_, QWizard::NextButton));
  shoot(wizard_, "setup-copy");
  ASSERT_TRUE(ReachFinishPage());
  ASSERT_EQ(PageOf(wizard_), "page103");
  EXPECT_TRUE(wizard_->findChild<QCheckBox*>("check1037")->isChecked());
  EXPECT_TRUE(Enabled(wizard_, QWizard::FinishButton));
  EXPECT_FALSE(Enabled(wizard_, QWizard::BackButton));
  shoot(wizard_, "setup-finish");
  Finish(false);
  EXPECT_FALSE(app_->RunQuorvelIfAsked());

  // The setup records the destination with a closing slash, so the slash is added before the
  // comparisons below.
  dest += "/";
  for (auto& f : world_.manifest()) {
    struct stat st;
    ASSERT_EQ(::stat((dest + f.name).c_str(), &st), 0) << f.name;
    // The mask leaves out the file type bits of st_mode, so only the permission bits are compared
    // with the manifest.
    EXPECT_EQ(st.st_mode & 07777, f.mode) << f.name;
    EXPECT_EQ(FileSha256(dest + f.name), f.sha256) << f.name;
  }
  std::string entry = ReadFileBytes(MenuEntryPath());
  EXPECT_EQ(qvtest::ParseExec(qvtest::EntryValue(entry, "Exec")), std::vector<std::string>{dest + "quorvel"});
  EXPECT_EQ(qvtest::EntryValue(entry, "Icon"), IconPngPath());
  EXPECT_EQ(ReadFileBytes(world_.desktop() + "/quorvel.desktop"), entry);
  struct stat st;
  ASSERT_EQ(::stat((world_.desktop() + "/quorvel.desktop").c_str(), &st), 0);
  // The desktop copy must have the owner's execute bit besides the same bytes as the menu entry.
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  EXPECT_EQ(ReadFileBytes(IconPngPath()), BuiltInIcons().png48);
  EXPECT_FALSE(BuiltInIcons().png48.empty());
  qv::Settings settings(SettingsFilePath());
  EXPECT_EQ(settings.GetString("Settings", "ModulePath"), dest);
  EXPECT_EQ(settings.GetString("Settings", "BasePath"), "/keep/me");
  auto record = LoadInstallRecord();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->destination, dest);
  EXPECT_EQ(record->log.files.size(), world_.manifest().size() + 4);  // two icons, two entries
  // The outside validator is consulted only where it is installed; elsewhere the test passes
  // without it.
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
    std::string cmd = "desktop-file-validate '" + MenuEntryPath() + "' >/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << entry;
  }
  for (auto* name : {"setup-backdrop", "setup-welcome", "setup-folder", "setup-copy", "setup-finish"})
    EXPECT_GT(fs::file_size(shots + "/" + name + ".png"), 0u) << name;
}

TEST_F(SetupRun, FolderPageRefusesBadTextsAndTheOwnFolderAndStays) {
  // The link has another name but leads to the source folder, so a plain comparison of path texts
  // would not notice that the destination is the setup's own folder.
  fs::create_directory_symlink(world_.source(), world_.root() + "/via-link");
  StartToFolderPage();
  struct {
    std::string text;
    int id;
  } cases[] = {{"", 502}, {"/a", 502}, {"$QV_SURELY_UNSET/x", 502}, {world_.root() + "/via-link", 522}};
  // The prompts are cleared for each case, so the id list holds exactly the one refusal, and the
  // page must still be the folder page for the next case to type into.
  for (auto& c : cases) {
    seen_.clear();
    TypeFolder(c.text);
    Next();
    EXPECT_EQ(Ids(), std::vector<int>{c.id}) << c.text;
    EXPECT_EQ(PageOf(wizard_), "page118") << c.text;
  }
  EXPECT_NE(seen_.empty() ? std::string() : seen_[0].text, "");
  // Cancel asks 509; No keeps the wizard.
  seen_.clear();
  answers_ = {Answer::no};
  QTest::mouseClick(wizard_->button(QWizard::CancelButton), Qt::LeftButton);
  EXPECT_EQ(Ids(), std::vector<int>{509});
  EXPECT_TRUE(wizard_->isVisible());
  answers_ = {Answer::yes};
  QTest::mouseClick(wizard_->button(QWizard::CancelButton), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return app_->finished(); }));
  EXPECT_TRUE(NothingRecorded());
}

// Next returns with the copy page still showing, and no wait lies between it and the click on
// Cancel. The question therefore comes up while the copy is unfinished, and after No the run must
// still reach the finish page.
TEST_F(SetupRun, CancelOnTheCopyPageAnsweredNoGoesOnWithTheNextTick) {
  StartToFolderPage();
  TypeFolder(world_.root() + "/dest");
  Next();
  ASSERT_EQ(PageOf(wizard_), "page102");
  answers_ = {Answer::no};
  QTest::mouseClick(wizard_->button(QWizard::CancelButton), Qt::LeftButton);
  EXPECT_EQ(Ids(), std::vector<int>{509});
  ASSERT_TRUE(ReachFinishPage());
  EXPECT_EQ(PageOf(wizard_), "page103");
  Finish(false);
  EXPECT_EQ(qv::Settings(SettingsFilePath()).GetString("Settings", "ModulePath"), world_.root() + "/dest/");
}

TEST_F(SetupRun, AbortedCopyCancelsWithoutTheQuestionAndRecordsNothing) {
  fs::remove(world_.source() + "FORUM.LST");
  // Queued before the start: a prompt ahead of the copy error would take the abort and change the
  // expected id list.
  answers_ = {Answer::abort};
  StartToFolderPage();
  TypeFolder(world_.root() + "/dest");
  Next();
  ASSERT_TRUE(WaitFor([&] { return app_->finished(); }));
  // Only the copy error was shown. Prompt 509, which a click on Cancel brings, must not follow an
  // abort.
  EXPECT_EQ(Ids(), std::vector<int>{513});
  EXPECT_TRUE(g_bCopyFailed);
  EXPECT_FALSE(g_bCopyDone);
  EXPECT_TRUE(NothingRecorded());
  EXPECT_FALSE(app_->RunQuorvelIfAsked());
}

TEST_F(SetupRun, IgnoringAMissingRequiredFileNeverEndsDone) {
  fs::remove(world_.source() + "MODEMDAT.INI");
  // Only the first prompt, 513, has a scripted answer; 530 gets its preselected one. The copy goes
  // on after the ignored file, but the check at the end names it and the run finishes without
  // being done.
  answers_ = {Answer::ignore};
  StartToFolderPage();
  TypeFolder(world_.root() + "/dest");
  Next();
  ASSERT_TRUE(WaitFor([&] { return app_->finished(); }));
  EXPECT_EQ(Ids(), (std::vector<int>{513, 530}));
  EXPECT_NE(seen_[1].text.find("MODEMDAT.INI"), std::string::npos);
  EXPECT_FALSE(g_bCopyDone);
  EXPECT_TRUE(NothingRecorded());
}

TEST_F(SetupRun, RunNowStartsTheInstalledProgramWithNoArguments) {
  StartToFolderPage();
  // A shell would split this path at the blank and the semicolon. The program can only be found if
  // the path is passed on whole.
  std::string dest = world_.root() + "/with blank; echo hacked/Quorvel";
  TypeFolder(dest);
  Next();
  ASSERT_TRUE(ReachFinishPage());
  Finish(true);
  EXPECT_TRUE(app_->RunQuorvelIfAsked());
  // The program runs on its own after the call returns, so its output file has to be waited for.
  ASSERT_TRUE(WaitFor([&] { return fs::exists(world_.argvFile()); }));
  EXPECT_EQ(ReadFileBytes(world_.argvFile()), "0\n");
}

TEST_F(SetupRun, AManifestThatDoesNotParseEndsBeforeAnyPage) {
  // The heading is kept and the line after it is no entry, so the failure comes from the contents
  // and not from a missing manifest.
  qvtest::WriteFileBytes(world_.source() + kManifestName, "# Quorvel payload manifest 1\nbroken\n");
  app_ = std::make_unique<SetupApp>(world_.source());
  EXPECT_FALSE(app_->InitSetup());
  EXPECT_EQ(Ids(), std::vector<int>{531});
  EXPECT_EQ(app_->wizard(), nullptr);
}

TEST_F(SetupRun, ARunningQuorvelStopsSetupWith519AndNothingIsWritten) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // Worked out before the fork, so the child has little more to do than make system calls.
  std::string lockPath = RunningLockPath();
  pid_t child = ::fork();
  if (child == 0) {  // a running Quorvel: holds the lock shared until killed
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
    ::flock(fd, LOCK_SH);
    // The byte is sent after the lock is taken, so the parent's blocking read returns only once
    // the lock is held.
    char c = 'r';
    (void)!::write(ready[1], &c, 1);
    // The child must never return into the test program; it sleeps here until it is killed.
    for (;;) ::pause();
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  // Taken after the child has created the lock file, so that file is not counted as a change by
  // the comparison below.
  auto before = world_.Listing();
  app_ = std::make_unique<SetupApp>(world_.source());
  EXPECT_FALSE(app_->InitSetup());
  EXPECT_EQ(Ids(), std::vector<int>{519});
  EXPECT_EQ(seen_[0].icon, BoxIcon::stop);
  std::ostringstream out;
  // The uninstaller meets the same lock and must refuse too, with 1 as its result.
  EXPECT_EQ(Uninstall(out), 1);
  EXPECT_EQ(world_.Listing(), before);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(SetupScreen, CenterWindowRoundsXDownToEight) {
  // For 401 by 301 on 1024 by 768 the halved margins are 311 and 233; x becomes 312, a multiple of
  // eight, and y stays 233. In the last row a margin of 5 becomes 8.
  struct {
    int sw, sh, w, h, x, y;
  } cases[] = {{1024, 768, 400, 300, 312, 234}, {1024, 768, 401, 301, 312, 233}, {800, 600, 790, 10, 8, 295}};
  for (auto& c : cases) {
    Point p = CenterPosition(c.sw, c.sh, c.w, c.h);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }
}

TEST(SetupScreen, BackdropBandsRunFromBlueToBlack) {
  QImage image(100, 639, QImage::Format_RGB32);  // 639 / 64 + 1 = 10 rows a band
  QPainter painter(&image);
  PaintBackground(painter, 100, 639);
  // Painting must be ended before the pixels of the image are read.
  painter.end();
  // Blue falls by 4 a band from 252: row 100 is in band 10, giving 252 - 40 = 212, and row 635 is
  // in band 63, giving 252 - 252 = 0.
  EXPECT_EQ(image.pixelColor(99, 0), QColor(0, 0, 252));    // band 0, right of the title
  EXPECT_EQ(image.pixelColor(50, 100), QColor(0, 0, 212));  // band 10
  EXPECT_EQ(image.pixelColor(50, 635), QColor(0, 0, 0));    // band 63
}
