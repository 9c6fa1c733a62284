// Children that die in the middle of file work: killed at each injected
// point of a save, a compaction and a rename, or stopped by a file-size limit.
// What they leave must open as the old or the new state of the place, with
// every body matching its record.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DocFixture.h"
#include "platform/File.h"

using qvtest::ReadFileBytes;

namespace {

std::string BodyOf(int n) {
  return "body of entry " + std::to_string(n) + "\r\n" + std::string(n * 37 % 300, 'b') + "\r\n";
}

// The numbers of the entries of a place's files, or {-1} when they do not
// open or a body differs from what its record names.
std::vector<int> Entries(const std::string& indexPath) {
  CItem place;
  CItemArray list;
  if (list.Load(indexPath, &place) != 1) return {-1};
  std::vector<int> numbers;
  for (int i = 1; i < list.GetCount(); ++i) {
    std::string text;
    list.GetBodyText(&text, i);
    if (text != BodyOf(list.GetNumber(i))) return {-1};
    numbers.push_back(list.GetNumber(i));
  }
  return numbers;
}

// Runs work in a child that is killed at its k-th file point. Returns false
// when the work finished before reaching point k.
bool KilledAtPoint(int k, const std::function<void()>& work) {
  const pid_t pid = fork();
  if (pid == 0) {
    int hits = 0;
    qv::FileFaults::AtPoints([&hits, k](const char*) {
      if (++hits == k) raise(SIGKILL);
    });
    work();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Runs work in a child whose files may not grow past limit bytes; returns its exit code.
int WithFileSizeLimit(rlim_t limit, const std::function<int()>& work) {
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit rl{limit, limit};
    setrlimit(RLIMIT_FSIZE, &rl);
    _exit(work());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Crash : public ::testing::Test {
 protected:
  Crash() {
    f.BuildTree();
    CItemArray* list = f.doc.OpenOrCreatePlaceListAt(2);
    for (int n = 1; n <= 5; ++n) qvtest::AppendWithBody(*list, n, BodyOf(n));
    list->CloseDataFile();
    f.doc.ReleasePlaceList(list);
    f.channel.ProcessPending();
    snapshot_ = {ReadFileBytes(Index()), ReadFileBytes(Body())};
  }
  std::string Index() const { return f.UserFile("FABC.MD0"); }
  std::string Body() const { return f.UserFile("FABC.ND0"); }
  // Back to the five entries before each child.
  void Restore() {
    std::filesystem::remove_all(f.folder);
    qv::File::CreateFolder(f.folder);
    qvtest::WriteFileBytes(Index(), snapshot_.first);
    qvtest::WriteFileBytes(Body(), snapshot_.second);
  }

  qvtest::DocFixture f;
  std::pair<std::string, std::string> snapshot_;
  const std::vector<int> old_ = {1, 2, 3, 4, 5};
};

}  // namespace

TEST_F(Crash, ASaveKilledAnywhereLeavesTheOldOrTheNewList) {
  int k = 1;
  for (; k < 50; ++k) {
    Restore();
    const bool killed = KilledAtPoint(k, [this] {
      CItemArray* list = f.doc.OpenPlaceListAt(2);
      for (int n = 6; n <= 7; ++n) qvtest::AppendWithBody(*list, n, BodyOf(n));
      f.doc.SavePlaceList(list);
    });
    const std::vector<int> now = Entries(Index());
    EXPECT_TRUE(now == old_ || now == (std::vector<int>{1, 2, 3, 4, 5, 6, 7})) << "point " << k;
    if (!killed) break;
  }
  EXPECT_GT(k, 2);
}

TEST_F(Crash, ACompactionKilledAnywhereLeavesTheOldOrTheNewPair) {
  for (int victim : {3, 5}) {  // a middle body, and the last
    int k = 1;
    std::vector<int> fresh = old_;
    fresh.erase(fresh.begin() + (victim - 1));
    for (; k < 50; ++k) {
      Restore();
      const bool killed = KilledAtPoint(k, [this, victim] {
        CItemArray* list = f.doc.OpenPlaceListAt(2);
        list->DeleteItem(list->FindByNumber(victim));
      });
      const std::vector<int> now = Entries(Index());
      EXPECT_TRUE(now == old_ || now == fresh) << "victim " << victim << " point " << k;
      if (!killed) {
        EXPECT_EQ(now, fresh);
        break;
      }
    }
    EXPECT_GT(k, victim == 3 ? 5 : 2) << victim;
  }
}

TEST_F(Crash, ARenumberKilledAnywhereLeavesAWholePlace) {
  const std::string newIndex = f.UserFile("FABC.MV0");
  int k = 1;
  for (; k < 50; ++k) {
    Restore();
    const bool killed = KilledAtPoint(k, [this] { f.doc.RenumberPlaceFiles(2); });
    const std::vector<int> before = Entries(Index()), after = Entries(newIndex);
    EXPECT_TRUE(before == old_ || after == old_) << "point " << k;
    if (!killed) {
      EXPECT_EQ(after, old_);
      EXPECT_FALSE(qv::File::Exists(Index()));
      EXPECT_FALSE(qv::File::Exists(Body()));
      break;
    }
  }
  EXPECT_GT(k, 4);
}

TEST_F(Crash, AFullDiskDuringASaveAnAppendOrACompactionKeepsTheOldState) {
  const rlim_t indexSize = snapshot_.first.size(), bodySize = snapshot_.second.size();
  struct Case {
    const char* name;
    rlim_t limit;
    std::function<int()> work;
  } cases[] = {
      {"save", indexSize + 16,
       [this] {
         CItemArray* list = f.doc.OpenPlaceListAt(2);
         for (int n = 6; n <= 40; ++n) list->AddItemDefaults(0, n, 0, "ID", "no body", KIND_MESSAGE, 0);
         f.doc.SavePlaceList(list);
         return qv::File::Exists(Index() + ".new") ? 2 : 0;
       }},
      {"append", bodySize + 8,
       [this] {
         CItemArray* list = f.doc.OpenPlaceListAt(2);
         try {
           qvtest::AppendWithBody(*list, 6, BodyOf(6));
         } catch (const qv::FileError&) {
           return 0;
         }
         return 1;
       }},
      {"compaction", 16,
       [this] {
         CItemArray* list = f.doc.OpenPlaceListAt(2);
         list->DeleteItem(list->FindByNumber(2));
         return 0;
       }},
  };
  for (const auto& c : cases) {
    Restore();
    EXPECT_EQ(WithFileSizeLimit(c.limit, c.work), 0) << c.name;
    EXPECT_EQ(ReadFileBytes(Index()), snapshot_.first) << c.name;
    EXPECT_EQ(ReadFileBytes(Body()), snapshot_.second) << c.name;
    EXPECT_EQ(Entries(Index()), old_) << c.name;
    EXPECT_FALSE(qv::File::Exists(Body() + ".new")) << c.name;
  }
}
