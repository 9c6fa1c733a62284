/*
 * Checks files against the real file system: share modes between two handles and between two
 * processes, the causes given for failures, and the promise that a target holds either its old or
 * its new content. AtomicFile writes elsewhere and replaces the target on Commit. Failures are
 * produced in two ways, by the FileFaults hooks inside the process and by a real size limit in a
 * child process.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/File.h"
#include "support/TempDir.h"

using qv::File;
using qv::FileCause;
using qv::FileError;

namespace {

std::string ReadAll(const std::string& path) { return qvtest::ReadFileBytes(path); }

// The faults are static settings that outlive a test. Resetting them in the destructor also covers
// a test that a failed ASSERT leaves early.
class FaultReset {
 public:
  FaultReset() { qv::FileFaults::Reset(); }
  ~FaultReset() { qv::FileFaults::Reset(); }
};

// Gives the permission bits alone. If stat fails, the test is marked as failed and the result is
// 0, because st starts out zeroed.
unsigned Mode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return st.st_mode & 0777;
}

}  // namespace

// Handle a opens first and b second, both in this process. The order matters: a reader that denies
// writing keeps a writer out, and an open writer keeps such a reader out.
TEST(FileShareModes, SecondOpenInTheSameProcessFollowsTheShareRules) {
  struct Case {
    const char* fault;
    unsigned first;
    unsigned second;
    bool secondOpens;
  };
  const unsigned rdDenyWrite = File::modeRead | File::shareDenyWrite;
  const unsigned rwDenyWrite = File::modeReadWrite | File::shareDenyWrite;
  const unsigned rwExclusive = File::modeReadWrite | File::shareExclusive;
  const unsigned rdShareAll = File::modeRead | File::shareDenyNone;
  const Case cases[] = {
      {"two readers that deny writing share the file", rdDenyWrite, rdDenyWrite, true},
      {"a writer is kept out while a reader denies writing", rdDenyWrite, rwDenyWrite, false},
      {"a reader that denies writing is kept out by a writer", rwDenyWrite, rdDenyWrite, false},
      {"an exclusive open keeps a reader out", rwExclusive, rdDenyWrite, false},
      {"an exclusive open fails while a reader holds the file", rdDenyWrite, rwExclusive, false},
      {"a reader that shares everything takes no lock", rdShareAll, rwExclusive, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    qvtest::TempDir dir;
    const std::string path = dir.file("f");
    qvtest::WriteFileBytes(path, "data");
    File a, b;
    ASSERT_TRUE(a.Open(path, c.first));
    FileError err(FileCause::none, 0, "");
    EXPECT_EQ(b.Open(path, c.second, &err), c.secondOpens);
    if (!c.secondOpens) {
      EXPECT_EQ(err.cause(), FileCause::sharingViolation);
    }
    // b is let go first, whether or not it had opened. Once a is closed too, the second mode must
    // succeed on its own, which shows that a refused open left no lock behind.
    b.Abort();
    a.Close();
    EXPECT_TRUE(b.Open(path, c.second)) << "the file stays locked after the first handle is closed";
  }
}

// modeCreate would empty the file, so the lock has to be won before anything is truncated.
// Truncating as part of the open would destroy the holder's data although the open is then
// refused.
TEST(FileShareModes, RefusedCreateDoesNotTruncateTheHoldersFile) {
  qvtest::TempDir dir;
  const std::string path = dir.file("f");
  qvtest::WriteFileBytes(path, "precious");
  File holder;
  ASSERT_TRUE(holder.Open(path, File::modeReadWrite | File::shareExclusive));
  File other;
  FileError err(FileCause::none, 0, "");
  EXPECT_FALSE(other.Open(path, File::modeCreate | File::modeReadWrite | File::shareExclusive, &err));
  EXPECT_EQ(err.cause(), FileCause::sharingViolation);
  EXPECT_EQ(ReadAll(path), "precious");
}

TEST(FileShareModes, LockHeldByAnotherProcessRefusesTheOpen) {
  qvtest::TempDir dir;
  const std::string path = dir.file("f");
  qvtest::WriteFileBytes(path, "x");
  // The child reports through ready once it holds the lock and then blocks on release. That fixes
  // the order of events without sleeping.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    File f;
    char c = f.Open(path, File::modeReadWrite | File::shareExclusive) ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(3);
    // Waits for the parent, or at most a few seconds.
    alarm(10);
    if (read(release[0], &c, 1) != 1) _exit(4);
    // _exit skips destructors, so the child never closes f itself; its lock goes when the process
    // ends.
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  File f;
  FileError err(FileCause::none, 0, "");
  EXPECT_FALSE(f.Open(path, File::modeRead | File::shareDenyWrite, &err));
  EXPECT_EQ(err.cause(), FileCause::sharingViolation);
  ASSERT_EQ(write(release[1], "g", 1), 1);
  int status = 0;
  // The child must be gone before the file is opened again, otherwise its lock could still be in
  // force.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(f.Open(path, File::modeRead | File::shareDenyWrite)) << "the child's lock ends with the child";
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

TEST(FileBasics, OpenFailuresCarryTheirCause) {
  qvtest::TempDir dir;
  File f;
  FileError err(FileCause::none, 0, "");
  EXPECT_FALSE(f.Open(dir.file("missing"), File::modeRead, &err));
  EXPECT_EQ(err.cause(), FileCause::fileNotFound);
  EXPECT_FALSE(f.Open(dir.path(), File::modeRead, &err));
  EXPECT_EQ(err.cause(), FileCause::accessDenied) << "a folder is not a file";
  // The explicit length keeps the NUL and the "b" in the path; a plain literal would ask for "a".
  EXPECT_FALSE(f.Open(std::string("a\0b", 3), File::modeRead, &err)) << "a NUL inside a path is refused";
  EXPECT_FALSE(f.IsOpen());
}

TEST(FileBasics, ReadWriteSeekLengthAndModes) {
  qvtest::TempDir dir;
  const std::string path = dir.file("f");
  File f;
  ASSERT_TRUE(f.Open(path, File::modeCreate | File::modeReadWrite | File::shareExclusive));
  EXPECT_EQ(Mode(path), 0600u) << "store files are private to the user";
  f.Write("hello world", 11);
  EXPECT_EQ(f.GetLength(), 11u);
  EXPECT_EQ(f.Seek(6, File::Whence::begin), 6u);
  // The zeroed buffer supplies the terminator that EXPECT_STREQ needs, as Read delivers just the 5
  // bytes of "world".
  char buf[16] = {};
  EXPECT_EQ(f.Read(buf, sizeof buf), 5u);
  EXPECT_STREQ(buf, "world");
  EXPECT_EQ(f.Read(buf, sizeof buf), 0u) << "0 at the end";
  f.SetLength(5);
  EXPECT_EQ(f.GetLength(), 5u);
  EXPECT_THROW(f.Seek(-100, File::Whence::current), FileError);
  f.Close();
  EXPECT_THROW(f.Write("x", 1), FileError) << "a closed file refuses writes";
  EXPECT_EQ(ReadAll(path), "hello");

  // Create without truncation keeps an existing file.
  ASSERT_TRUE(f.Open(path, File::modeCreate | File::modeNoTruncate | File::modeReadWrite));
  EXPECT_EQ(f.GetLength(), 5u);
  f.Close();
  // Without modeNoTruncate, the same create flag empties an existing file.
  ASSERT_TRUE(f.Open(path, File::modeCreate | File::modeWrite));
  EXPECT_EQ(f.GetLength(), 0u);
  f.Close();

  const std::string folder = dir.file("sub");
  EXPECT_TRUE(File::CreateFolder(folder));
  EXPECT_TRUE(File::CreateFolder(folder)) << "an existing folder is fine";
  EXPECT_EQ(Mode(folder), 0700u);
  EXPECT_FALSE(File::CreateFolder(path)) << "a file is not a folder";
}

// A plain POSIX rename would silently replace "b", so the refusal has to come from File::Rename.
TEST(FileBasics, RenameNeverReplacesAnExistingFile) {
  qvtest::TempDir dir;
  qvtest::WriteFileBytes(dir.file("a"), "a");
  qvtest::WriteFileBytes(dir.file("b"), "b");
  EXPECT_FALSE(File::Rename(dir.file("a"), dir.file("b")));
  EXPECT_EQ(ReadAll(dir.file("b")), "b");
  EXPECT_TRUE(File::Rename(dir.file("a"), dir.file("c")));
  EXPECT_FALSE(File::Exists(dir.file("a")));
  EXPECT_EQ(ReadAll(dir.file("c")), "a");
}

TEST(AtomicFileTest, CommitReplacesAndAnAbandonedWriteLeavesNoTrace) {
  qvtest::TempDir dir;
  const std::string target = dir.file("index");
  qvtest::WriteFileBytes(target, "old");
  {
    // Leaving the block destroys the writer without a Commit, which must remove its temporary file
    // and leave the target as it was.
    qv::AtomicFile out;
    ASSERT_TRUE(out.Open(target));
    out.file().Write("half", 4);
  }  // never committed
  EXPECT_EQ(ReadAll(target), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2)
      << "only the target and the settings folder remain";

  qv::AtomicFile out;
  ASSERT_TRUE(out.Open(target));
  out.file().Write("new content", 11);
  out.Commit();
  EXPECT_EQ(ReadAll(target), "new content");
  EXPECT_EQ(Mode(target), 0600u);
  // The count is the same as before the write, so the commit has left no temporary file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);

  qv::AtomicFile fresh;
  ASSERT_TRUE(fresh.Open(dir.file("created")));
  fresh.file().Write("x", 1);
  fresh.Commit();
  EXPECT_EQ(ReadAll(dir.file("created")), "x");

  qv::AtomicFile nowhere;
  EXPECT_FALSE(nowhere.Open(dir.file("no/such/folder/file")));
}

TEST(FileFaultHook, FailsTheChosenWriteAndLeavesTheTargetAlone) {
  FaultReset reset;
  qvtest::TempDir dir;
  const std::string path = dir.file("f");
  {
    File f;
    ASSERT_TRUE(f.Open(path, File::modeCreate | File::modeWrite));
    // The first write passes, the second fails and the third passes again, hence "ac" in the file.
    qv::FileFaults::FailNthWrite(2);
    f.Write("a", 1);
    try {
      f.Write("b", 1);
      ADD_FAILURE() << "the second write should fail";
    } catch (const FileError& e) {
      EXPECT_EQ(e.cause(), FileCause::diskFull);
    }
    f.Write("c", 1);  // the fault fires once
  }
  EXPECT_EQ(ReadAll(path), "ac");

  // This fault stays on once it is reached: of "12345" the first three bytes are written before
  // the exception, and the next write fails as well.
  qv::FileFaults::FailAfterBytes(3);
  {
    File f;
    ASSERT_TRUE(f.Open(path, File::modeCreate | File::modeWrite));
    EXPECT_THROW(f.Write("12345", 5), FileError);
    EXPECT_THROW(f.Write("6", 1), FileError) << "every write after the limit fails";
  }
  EXPECT_EQ(ReadAll(path), "123") << "the bytes before the limit reach the file, like a full disk";
  qv::FileFaults::Reset();

  const std::string target = dir.file("target");
  qvtest::WriteFileBytes(target, "old");
  qv::FileFaults::FailNthWrite(1);
  {
    qv::AtomicFile out;
    ASSERT_TRUE(out.Open(target));
    EXPECT_THROW(out.file().Write("new", 3), FileError);
  }
  EXPECT_EQ(ReadAll(target), "old");

  // The predicate decides by path, so "locked" is refused while "free" opens with the fault still
  // set.
  qv::FileFaults::FailOpens([](const std::string& p) { return p.find("locked") != std::string::npos; });
  File f;
  FileError err(FileCause::none, 0, "");
  EXPECT_FALSE(f.Open(dir.file("locked"), File::modeCreate | File::modeWrite, &err));
  EXPECT_EQ(err.cause(), FileCause::accessDenied);
  EXPECT_TRUE(f.Open(dir.file("free"), File::modeCreate | File::modeWrite));
}

// Running into a limit of the system itself tests the handling of a real write error, without the
// hooks. A child does it because the lowered limit holds for the whole process and would hamper
// the tests that follow.
TEST(FileFaultHook, FileSizeLimitInAChildGivesDiskFullAndKeepsTheOldFile) {
  qvtest::TempDir dir;
  const std::string target = dir.file("target");
  qvtest::WriteFileBytes(target, "old");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default SIGXFSZ kills the process at the limit. When it is ignored, the write returns an
    // error that can become a FileError.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim {};
    lim.rlim_cur = lim.rlim_max = 1000;
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(10);
    std::string big(5000, 'x');
    qv::AtomicFile out;
    if (!out.Open(target)) _exit(11);
    try {
      out.file().Write(big.data(), big.size());
      out.Commit();
    } catch (const FileError& e) {
      // Each way out has its own code, so the status tells what went wrong: 10 for setrlimit, 11
      // for the open, 12 for another cause than diskFull, and 13 if 5,000 bytes went through
      // despite the limit of 1,000.
      _exit(e.cause() == FileCause::diskFull ? 0 : 12);
    }
    _exit(13);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the child was killed instead of seeing the write fail";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadAll(target), "old");
}
