// Fetching the forum directory of the simulated host into the forum-list
// file: the bytes against a golden file, both list endings, an interrupted
// fetch and the file's name from the settings.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>

#include <csignal>

#include <cstdlib>
#include <string>
#include <vector>

#include "HostSession.h"
#include "patrol/PatrolSession.h"
#include "patrol/areas/ForumListFetch.h"
#include "patrol/areas/NavigatorStrings.h"
#include "platform/Settings.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"
#include "support/Watchdog.h"

namespace {

using linetest::HostSession;

// Builds a directory with the shapes that can go wrong: an entry of eight lines on pages of three,
// an entry of one line and a category without entries. The switch maru chooses how the host ends
// its list.
nifsim::World DirectoryWorld(bool maru) {
  nifsim::World w = linetest::StandardWorld();
  w.forumList.endWithMaru = maru;
  w.forumList.pageLines = 3;
  nifsim::ForumListCategory& pc = w.forumList.category("パソコン");
  pc.entry("パソコン通信フォーラム", "FPCUG", {"初心者からベテランまで", "通信の話題"});
  pc.entry("長い案内のフォーラム", "FLONG",
           {"一行目", "二行目", "三行目", "四行目", "五行目", "六行目", "七行目", "八行目"});
  pc.entry("短いフォーラム", "FSHORT", {"一行だけ"});
  w.forumList.category("空の分類");
  w.forumList.category("趣味").entry("釣りフォーラム", "FFISH", {"海と川"});
  return w;
}

// Names in the order the folder gives them, so the tests just count them. A folder that cannot be
// opened gives an empty list.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
  }
  return names;
}

struct Fetched {
  // A start value other than 0, so that a run whose body was not reached cannot pass for a good
  // fetch.
  int result = 99;
  DWORD rootFlags = 0;
};

// Sets the root's flag as a request for the list, fetches it and returns the flags as they are
// afterwards. The flag is gone when the list was stored and still set when the fetch has to be
// repeated.
Fetched Fetch(HostSession& t) {
  Fetched f;
  t.h.doc.tree.SetFlagBits(0, ROOT_FETCH_FORUM_LIST, ROOT_FETCH_FORUM_LIST);
  EXPECT_TRUE(t.Run([&](CPatrolSession& s) {
    CItemRecord root = t.Record("");
    f.result = CForumListFetch(s).FetchForumList(&root);
  }));
  f.rootFlags = t.h.doc.tree.GetAt(0)->GetFlags();
  return f;
}

TEST(ForumList, IsWrittenWithTheBytesTheHostSent) {
  // Declared before the session and so destroyed after it: the time limit covers the closing of
  // the session too.
  qvtest::Watchdog watchdog("forum list", std::chrono::seconds(60));
  HostSession t(DirectoryWorld(false));
  const Fetched f = Fetch(t);
  EXPECT_EQ(f.result, 0);
  EXPECT_EQ(f.rootFlags & ROOT_FETCH_FORUM_LIST, 0u) << "the whole list was read";
  const std::string got = qvtest::ReadFileBytes(t.dir.file("FORUM.USR"));
  const std::string golden = std::string(QUORVEL_TEST_DATA_DIR) + "/forum-list-golden.usr";
  // With this variable set the golden file is rewritten first, and the comparison below then
  // checks the output against itself.
  if (std::getenv("QUORVEL_WRITE_GOLDEN")) qvtest::WriteFileBytes(golden, got);
  EXPECT_EQ(got, qvtest::ReadFileBytes(golden)) << "written: " << linetest::Utf8(got);
  // Checks line ends apart from the golden file, so a bare CR or LF is found even in a run that
  // has just rewritten it.
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] == '\r') {
      EXPECT_EQ(got.substr(i, 2), "\r\n") << "a line end at byte " << i << " that is not CR LF";
    } else if (got[i] == '\n') {
      EXPECT_TRUE(i > 0 && got[i - 1] == '\r') << "a bare LF at byte " << i;
    }
  }
  EXPECT_EQ(FilesIn(t.dir.path()).size(), 2u) << "the list and the settings, no temporary file left";
}

TEST(ForumList, AListEndingInMaruGetsItsMaruAndLineEnd) {
  qvtest::Watchdog watchdog("forum list maru", std::chrono::seconds(60));
  HostSession t(DirectoryWorld(true));
  EXPECT_EQ(Fetch(t).result, 0);
  const std::string got = qvtest::ReadFileBytes(t.dir.file("FORUM.USR"));
  const std::string tail = qvtest::Sjis("海と川。\r\n\r\n");
  // Without this check a shorter file would make the subtraction below wrap around, and substr
  // would throw.
  ASSERT_GE(got.size(), tail.size());
  EXPECT_EQ(got.substr(got.size() - tail.size()), tail) << linetest::Utf8(got);
}

TEST(ForumList, AnInterruptedFetchKeepsTheOldListAndTheFlag) {
  qvtest::Watchdog watchdog("forum list interrupted", std::chrono::seconds(60));
  HostSession t(DirectoryWorld(false));
  const std::string old = "[old]\r\nold entry\r\n";
  // An old list is put in place so that any early overwriting shows as a change in its bytes.
  qvtest::WriteFileBytes(t.dir.file("FORUM.USR"), old);
  t.sim->faults().add(nifsim::FaultRule::OnCommand("^3$").drop());
  const Fetched f = Fetch(t);
  EXPECT_EQ(f.result, PATROL_LINE_LOST);
  EXPECT_EQ(qvtest::ReadFileBytes(t.dir.file("FORUM.USR")), old);
  EXPECT_NE(f.rootFlags & ROOT_FETCH_FORUM_LIST, 0u) << "the next patrol fetches it again";
  EXPECT_EQ(FilesIn(t.dir.path()).size(), 2u) << "no temporary file left";
}

TEST(ForumList, AWriteErrorHalfwayIsReportedAndKeepsTheOldList) {
  qvtest::Watchdog watchdog("forum list write error", std::chrono::seconds(60));
  nifsim::World world = DirectoryWorld(false);
  world.forumList.pageLines = 0;
  // Twelve characters of two bytes each make 24 bytes a line, so 400 lines come to 9600 bytes,
  // well past the limit of 4096.
  std::vector<nifsim::WText> lines(400, "とても長い案内の一行です");
  world.forumList.category("大きな分類").entry("大きなフォーラム", "FBIG", lines);
  HostSession t(std::move(world));
  const std::string old = "[old]\r\n";
  qvtest::WriteFileBytes(t.dir.file("FORUM.USR"), old);
  // Files may grow to 4 KiB while the list is fetched: the write fails halfway.
  struct sigaction ignore {
  }, before{};
  // Going over the file size limit raises SIGXFSZ, which ends the process by default. Ignored, it
  // lets the write fail with an error that the code under test can report.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &before);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Just the soft limit is lowered; the hard one stays, so the old value can be set again without
  // special rights.
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  const Fetched f = Fetch(t);
  // The limit goes back before the signal's handler. The other way round, a large write in between
  // would end the test program.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &before, nullptr);
  EXPECT_EQ(f.result, 0) << "the host dialogue itself went well";
  EXPECT_EQ(t.h.doc.CountEvent(IDS_FILE_WRITE_FAILED), 1);
  EXPECT_EQ(qvtest::ReadFileBytes(t.dir.file("FORUM.USR")), old);
  // The result is 0, yet the flag stays: it depends on the file being stored, not on the dialogue
  // alone.
  EXPECT_NE(f.rootFlags & ROOT_FETCH_FORUM_LIST, 0u);
  EXPECT_EQ(FilesIn(t.dir.path()).size(), 2u) << "no temporary file left";
}

TEST(ForumList, TheSettingNamesTheFileUnlessItIsNoBareName) {
  qvtest::Watchdog watchdog("forum list name", std::chrono::seconds(60));
  {
    HostSession t(DirectoryWorld(false));
    qv::Settings::App().WriteString("Settings", "ForumList", "MYLIST.TXT");
    EXPECT_EQ(Fetch(t).result, 0);
    EXPECT_FALSE(qvtest::ReadFileBytes(t.dir.file("MYLIST.TXT")).empty());
  }
  // Names with a folder part, and ".." itself, are refused, and the list goes to FORUM.USR
  // instead. Each name gets a session of its own.
  for (const char* bad : {"../FORUM.OUT", "sub/FORUM.USR", ".."}) {
    HostSession t(DirectoryWorld(false));
    qv::Settings::App().WriteString("Settings", "ForumList", bad);
    EXPECT_EQ(Fetch(t).result, 0);
    EXPECT_FALSE(qvtest::ReadFileBytes(t.dir.file("FORUM.USR")).empty()) << bad;
  }
}

}  // namespace
