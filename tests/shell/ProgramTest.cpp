// The quorvel program as processes, offscreen: the modem database check, the
// instance lock with its "raise", a command-line patrol against the simulated
// host that closes the program at idle, and the password kept out of the
// process list.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProgramConnection.h"
#include "nifsim/Sim.h"
#include "nifsim/TranscriptOnFailure.h"
#include "platform/File.h"
#include "platform/Settings.h"
#include "shell/core/InstanceLock.h"
#include "store/NifDoc.h"
#include "store/ProgramUser.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
constexpr char kUser[] = "ABC12345";
constexpr char kPassword[] = "pw-1";
const std::string kBuild = QUORVEL_BUILD_DIR;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    data_ = dir_.file("data");
    run_ = dir_.file("run");
    qv::File::CreateFolder(data_);
    ::mkdir(run_.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", run_.c_str(), 1);
    setenv("XDG_DATA_HOME", dir_.file("share").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("QUORVEL_PASSWORD");
    qv::Settings::ResetAppForTesting();
    qv::Settings::App().WriteString("Settings", "BasePath", data_);
    qv::Settings::App().WriteInt("Load", "TAPI", 0);
  }
  ~ProgramTest() override {
    for (pid_t pid : started_) {
      if (::kill(pid, 0) == 0) ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    unsetenv("QUORVEL_TEST_RECORD");
    qv::Settings::ResetAppForTesting();
  }

  // The store's own first-run user, with a short idle time for the patrol.
  void MakeUser() { ASSERT_TRUE(qvtest::MakeUserStore(data_, kUser, kPassword, 50)); }
  std::string UserFolder() const { return data_ + "/" + kUser; }
  std::string Archive() const { return UserFolder() + "/" + kUser + ".NIF"; }

  pid_t Start(const std::string& program, const std::vector<std::string>& args,
              const std::string& stderrFile = "/dev/null") {
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      const int null = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (null >= 0) ::dup2(null, 2);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    started_.push_back(pid);
    return pid;
  }
  // The exit status, or -1 when it did not end within the bound.
  int Wait(pid_t pid, std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        std::erase(started_, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() >= end) return -1;
      std::this_thread::sleep_for(20ms);
    }
  }
  int Run(const std::vector<std::string>& args, std::chrono::milliseconds bound = 30s,
          const std::string& program = kBuild + "/quorvel") {
    return Wait(Start(program, args), bound);
  }
  bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return done();
  }
  bool LockHeldElsewhere() {
    InstanceLock probe;
    return probe.Take(UserFolder(), kUser) == InstanceLock::Result::heldElsewhere;
  }

  qvtest::TempDir dir_;
  std::string data_;
  std::string run_;
  std::vector<pid_t> started_;
};

TEST_F(ProgramTest, WithoutTheModemDatabaseTheProgramStopsWithItsPath) {
  const std::string bin = dir_.file("bin");
  qv::File::CreateFolder(bin);
  std::filesystem::copy_file(kBuild + "/quorvel", bin + "/quorvel");
  ::chmod((bin + "/quorvel").c_str(), 0755);
  const std::string record = dir_.file("boxes");
  setenv("QUORVEL_TEST_RECORD", record.c_str(), 1);
  EXPECT_EQ(Run({"ABC12345;pw"}, 30s, bin + "/quorvel"), 1);
  EXPECT_EQ(ReadAll(record), "box 16 " + bin + "/MODEMDAT.INI が見つかりません\n");
  // With it: the program folder is written at every start.
  qv::Settings::App().WriteString("Settings", "ModulePath", "old");
  setenv("QUORVEL_TEST_LOGIN", "cancel", 1);
  EXPECT_EQ(Run({}), 2) << "the login dialog cancelled: no user";
  unsetenv("QUORVEL_TEST_LOGIN");
  qv::Settings reread(qv::Settings::App().FilePath());
  EXPECT_EQ(reread.GetString("Settings", "ModulePath"), kBuild + "/");
}

TEST_F(ProgramTest, ASecondInstanceRaisesTheFirstAndOpensNothing) {
  MakeUser();
  const std::string record = dir_.file("first");
  setenv("QUORVEL_TEST_RECORD", record.c_str(), 1);
  const pid_t first = Start(kBuild + "/quorvel", {std::string(kUser) + ";" + kPassword});
  ASSERT_TRUE(WaitUntil([&] { return LockHeldElsewhere(); }, 20s));
  // The password is gone from the process list once the program runs.
  const std::string cmdline = ReadAll("/proc/" + std::to_string(first) + "/cmdline");
  EXPECT_NE(cmdline.find(kUser), std::string::npos);
  EXPECT_EQ(cmdline.find(kPassword), std::string::npos);
  ASSERT_TRUE(WaitUntil(
      [&] {
        return ReadAll(record).empty() &&
               qv::File::Exists(run_ + "/quorvel-" + std::to_string(::geteuid()) + "-" + kUser + ".sock");
      },
      10s));
  const auto archiveTime = std::filesystem::last_write_time(Archive());
  unsetenv("QUORVEL_TEST_RECORD");
  setenv("QUORVEL_PASSWORD", kPassword, 1);
  EXPECT_EQ(Run({kUser}), 1);
  unsetenv("QUORVEL_PASSWORD");
  EXPECT_TRUE(WaitUntil([&] { return ReadAll(record) == "raise\n"; }, 5s)) << ReadAll(record);
  EXPECT_EQ(std::filesystem::last_write_time(Archive()), archiveTime);
  ::kill(first, SIGKILL);
  Wait(first, 10s);
  // The lock of a killed holder is free again; of twenty started at once one holds it.
  std::vector<pid_t> crowd;
  for (int i = 0; i < 20; ++i) crowd.push_back(Start(kBuild + "/quorvel", {std::string(kUser) + ";" + kPassword}));
  int ended = 0;
  WaitUntil(
      [&] {
        for (pid_t& pid : crowd) {
          if (pid != 0 && Wait(pid, 0ms) >= 0) {
            pid = 0;
            ++ended;
          }
        }
        return ended >= 19;
      },
      30s);
  std::this_thread::sleep_for(300ms);
  for (pid_t& pid : crowd) {
    if (pid != 0 && Wait(pid, 0ms) >= 0) ++ended;
  }
  EXPECT_EQ(ended, 19);
  EXPECT_TRUE(LockHeldElsewhere());
}

// A user the command line cannot open: the store's message, exit status 1,
// and the files as they were.
TEST_F(ProgramTest, ABadUserOnTheCommandLineEndsWithItsMessageAndWritesNothing) {
  MakeUser();
  const std::string archive = ReadAll(Archive());
  qvtest::WriteFileBytes(Archive(), archive.substr(0, 40));  // truncated
  struct Row {
    const char* name;
    std::string arg;
    const char* message;  // a part of the box's text
  };
  const Row rows[] = {
      {"an ID of the wrong form", "abc;pw", "abc"},
      {"an ID without a user folder", "XYZ00001;pw", "XYZ00001"},
      {"a truncated archive", std::string(kUser) + ";" + kPassword, "box "},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string record = dir_.file(std::string("boxes-") + r.name);
    setenv("QUORVEL_TEST_RECORD", record.c_str(), 1);
    EXPECT_EQ(Run({r.arg}), 1);
    const std::string boxes = ReadAll(record);
    EXPECT_NE(boxes.find("box "), std::string::npos);
    EXPECT_NE(boxes.find(r.message), std::string::npos) << boxes;
  }
  unsetenv("QUORVEL_TEST_RECORD");
  EXPECT_EQ(ReadAll(Archive()), archive.substr(0, 40)) << "nothing was written over the bad archive";
  EXPECT_FALSE(qv::File::Exists(data_ + "/XYZ00001"));
}

// The login dialog of a second instance: the ID the first holds raises the
// first and brings the dialog back; a wrong password brings it back too; the
// right one opens the user, and the current directory never changes.
TEST_F(ProgramTest, TheLoginDialogComesBackUntilAUserOpens) {
  MakeUser();
  const std::string firstRecord = dir_.file("first");
  setenv("QUORVEL_TEST_RECORD", firstRecord.c_str(), 1);
  const pid_t first = Start(kBuild + "/quorvel", {std::string(kUser) + ";" + kPassword});
  ASSERT_TRUE(WaitUntil([&] { return LockHeldElsewhere(); }, 20s));
  ASSERT_TRUE(WaitUntil(
      [&] { return qv::File::Exists(run_ + "/quorvel-" + std::to_string(::geteuid()) + "-" + kUser + ".sock"); }, 10s));
  const std::string secondRecord = dir_.file("second");
  setenv("QUORVEL_TEST_RECORD", secondRecord.c_str(), 1);
  setenv("QUORVEL_TEST_LOGIN", (std::string(kUser) + ";" + kPassword + "|cancel").c_str(), 1);
  EXPECT_EQ(Run({}), 2);
  EXPECT_TRUE(WaitUntil([&] { return ReadAll(firstRecord) == "raise\n"; }, 5s)) << ReadAll(firstRecord);
  EXPECT_EQ(ReadAll(secondRecord), "login ABC12345\nlogin ABC12345\n");
  ::kill(first, SIGKILL);
  Wait(first, 10s);

  // Alone now: a wrong password, then the right one; the ID is remembered.
  qvtest::WriteFileBytes(secondRecord, "");
  const std::string shot = dir_.file("opened.png");
  setenv("QUORVEL_SHOT", shot.c_str(), 1);
  setenv("QUORVEL_TEST_LOGIN", (std::string(kUser) + ";wrong|" + kUser + ";" + kPassword).c_str(), 1);
  EXPECT_EQ(Run({}), 0);
  unsetenv("QUORVEL_SHOT");
  unsetenv("QUORVEL_TEST_LOGIN");
  unsetenv("QUORVEL_TEST_RECORD");
  const std::string boxes = ReadAll(secondRecord);
  EXPECT_EQ(boxes.find("login ABC12345\n"), 0u) << boxes;
  EXPECT_NE(boxes.find("login ABC12345\n", 1), std::string::npos) << "the dialog came back: " << boxes;
  qv::Settings reread(qv::Settings::App().FilePath());
  EXPECT_EQ(reread.GetString("Settings", "RecentUserID"), kUser);
  EXPECT_EQ(reread.GetString("Settings", "BasePath"), data_);
}

// Without a Japanese font the program says which package is missing, once,
// and goes on.
TEST_F(ProgramTest, WithoutAJapaneseFontOneLineNamesThePackage) {
  const std::string conf = dir_.file("fonts.conf");
  qvtest::WriteFileBytes(
      conf, "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" + dir_.file("fc-cache") + "</cachedir></fontconfig>\n");
  setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  const std::string err = dir_.file("stderr");
  setenv("QUORVEL_TEST_LOGIN", "cancel", 1);
  const int status = Wait(Start(kBuild + "/quorvel", {}, err), 30s);
  unsetenv("QUORVEL_TEST_LOGIN");
  unsetenv("FONTCONFIG_FILE");
  EXPECT_EQ(status, 2) << "the login dialog cancelled, as without a user";
  const std::string text = ReadAll(err);
  const size_t at = text.find("fonts-ipafont-gothic");
  EXPECT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.find("fonts-ipafont-gothic", at + 1), std::string::npos);
}

// What scripts/screenshots does: the main window with the communication menu open.
TEST_F(ProgramTest, TheScreenshotOfTheMainWindowIsAPicture) {
  MakeUser();
  const std::string shot = dir_.file("main-window.png");
  setenv("QUORVEL_SHOT", shot.c_str(), 1);
  setenv("QUORVEL_SHOT_MENU", "4", 1);
  const int status = Run({std::string(kUser) + ";" + kPassword});
  unsetenv("QUORVEL_SHOT");
  unsetenv("QUORVEL_SHOT_MENU");
  EXPECT_EQ(status, 0);
  const std::string png = ReadAll(shot);
  ASSERT_GT(png.size(), 8000u) << "a blank picture compresses to almost nothing";
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

// Under X11 (Xvfb, no window manager) the saved normal rectangle and state
// come back and are saved again unchanged when the program closes.
TEST_F(ProgramTest, UnderXvfbTheWindowComesBackAtItsSavedPlacement) {
  if (!qv::File::Exists("/usr/bin/xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  MakeUser();
  const uint8_t placement[44] = {
      44,   0,    0,    0,    0,    0,    0,    0,    1,    0,    0,    0,  // length, flags, SW_SHOWNORMAL
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 100,
      0,    0,    0,    120,  0,    0,    0,    0xBC, 2,    0,    0,    0x30, 2,    0,    0};  // 100,120 - 700,560
  ASSERT_TRUE(qv::Settings::App().WriteBinary("Settings", "MainFrame", placement, sizeof placement));
  setenv("QUORVEL_SHOT", dir_.file("x11.png").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  const int status = Run({"-a", kBuild + "/quorvel", std::string(kUser) + ";" + kPassword}, 60s, "/usr/bin/xvfb-run");
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("QUORVEL_SHOT");
  ASSERT_EQ(status, 0);
  qv::Settings after(qv::Settings::App().FilePath());
  const auto saved = after.GetBinary("Settings", "MainFrame");
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->size(), 44u);
  EXPECT_EQ(std::vector<uint8_t>(saved->begin() + 28, saved->end()),
            std::vector<uint8_t>(placement + 28, placement + 44));
  EXPECT_EQ((*saved)[8], 1) << "normal state";
}

TEST_F(ProgramTest, ACommandLinePatrolRunsAndClosesTheProgramAtIdle) {
  MakeUser();
  nifsim::World world;
  world.user(kUser, kPassword);
  nifsim::SimOptions options;
  options.telnet = true;
  options.ptyLines = 0;
  options.bound = nifsim::Millis(60000);
  nifsim::Sim sim(std::move(world), options);
  nifsim::TranscriptOnFailure dump(sim);
  ASSERT_TRUE(linetest::SaveLocalTelnetConnection(kBuild + "/MODEMDAT.INI", sim.telnetPort()));
  // Level d (3): the default is c, so the level shows that the switch took.
  const pid_t pid = Start(kBuild + "/quorvel", {"-x", "-d", std::string(kUser) + ";" + kPassword});
  ASSERT_TRUE(WaitUntil([&] { return LockHeldElsewhere(); }, 20s));
  EXPECT_EQ(ReadAll("/proc/" + std::to_string(pid) + "/cmdline").find(kPassword), std::string::npos);
  ASSERT_EQ(Wait(pid, 60s), 0) << "the program closed itself after the patrol";
  const std::vector<std::string> lines = sim.commandLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "SVC");
  EXPECT_EQ(lines[1], kUser);
  EXPECT_EQ(lines.back(), "BYE");
  // The store holds what the patrol did: its counter went up, at level d.
  qv::Settings::ResetAppForTesting();
  CNifDoc saved;
  ASSERT_TRUE(saved.LoadArchive(Archive(), nullptr));
  EXPECT_EQ(saved.GetPatrolCounter(), 2);
  EXPECT_EQ(saved.m_nPatrolLevel.load(), 3);
}

}  // namespace
