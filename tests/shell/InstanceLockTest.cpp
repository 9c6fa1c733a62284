/*
 * Checks file locks in a real temporary folder: the lock that one holder takes per id, the folder
 * chosen for the sockets, and the shared lock on the running file. Each test builds its own
 * folder, takes its locks through separate objects within one process, and then looks at the
 * results and at what is on disk.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "shell/core/InstanceLock.h"
#include "support/TempDir.h"

namespace {

TEST(InstanceLock, OneHolderPerIdUntilItReleases) {
  qvtest::TempDir dir;
  InstanceLock first;
  InstanceLock second;
  ASSERT_EQ(first.Take(dir.path(), "ABC12345"), InstanceLock::Result::taken);
  EXPECT_EQ(second.Take(dir.path(), "ABC12345"), InstanceLock::Result::heldElsewhere);
  InstanceLock other;
  EXPECT_EQ(other.Take(dir.path(), "XYZ00001"), InstanceLock::Result::taken);
  first.Release();
  // The object that was refused above tries again, so a failed try must leave it able to take the
  // lock later.
  EXPECT_EQ(second.Take(dir.path(), "ABC12345"), InstanceLock::Result::taken);
  struct stat st {};
  ASSERT_EQ(::stat(InstanceLock::LockPath(dir.path(), "ABC12345").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(InstanceLock, AStaleLockFileIsTakenAndNeverTruncated) {
  qvtest::TempDir dir;
  const std::string path = InstanceLock::LockPath(dir.path(), "ABC12345");
  qvtest::WriteFileBytes(path, "left by a crash");
  InstanceLock lock;
  EXPECT_EQ(lock.Take(dir.path(), "ABC12345"), InstanceLock::Result::taken);
  EXPECT_EQ(qvtest::ReadFileBytes(path), "left by a crash");
}

TEST(InstanceLock, ASymlinkOrAFolderInItsPlaceIsRefusedByName) {
  qvtest::TempDir dir;
  const std::string target = dir.file("elsewhere");
  qvtest::WriteFileBytes(target, "");
  // The link's target exists as an ordinary file, so a lock that followed the link would succeed
  // here instead of being refused.
  ASSERT_EQ(::symlink(target.c_str(), InstanceLock::LockPath(dir.path(), "ABC12345").c_str()), 0);
  ASSERT_EQ(::mkdir(InstanceLock::LockPath(dir.path(), "XYZ00001").c_str(), 0700), 0);
  for (const char* id : {"ABC12345", "XYZ00001"}) {
    SCOPED_TRACE(id);
    InstanceLock lock;
    std::string refused;
    EXPECT_EQ(lock.Take(dir.path(), id, &refused), InstanceLock::Result::refused);
    EXPECT_EQ(refused, InstanceLock::LockPath(dir.path(), id));
    EXPECT_FALSE(lock.IsHeld());
  }
}

TEST(InstanceLock, WithoutARuntimeFolderTheSocketsGoIntoThePrivateFolder) {
  qvtest::TempDir dir;
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  // The value is copied because unsetenv may invalidate the pointer that getenv returned.
  const std::string saved = old ? old : "";
  unsetenv("XDG_RUNTIME_DIR");
  const std::string folder = RuntimeFolder(dir.path());
  // Restored before the checks, since a failing ASSERT leaves the function at once and later tests
  // would then run without the variable.
  if (old) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  EXPECT_EQ(folder, dir.path() + "/.run");
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace

namespace {

// Every instance holds the running file shared; the setup program's
// exclusive try fails while one runs.
TEST(RunningLock, SharedByInstancesAndRefusingAnExclusiveTry) {
  qvtest::TempDir dir;
  RunningLock one;
  RunningLock two;
  ASSERT_TRUE(one.Take(dir.path()));
  ASSERT_TRUE(two.Take(dir.path()));
  const std::string path = dir.path() + "/quorvel-" + std::to_string(::geteuid()) + ".running";
  const int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // flock belongs to the open file description, so this separate open conflicts with the two
  // shared locks even inside one process.
  EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
}

}  // namespace
