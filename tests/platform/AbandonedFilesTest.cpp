// The sweep of temporary files that a killed save left: it takes the
// leftovers of the names it is given and never a file whose writer lives.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/AbandonedFiles.h"
#include "platform/File.h"
#include "support/TempDir.h"

namespace {

bool IsTarget(std::string_view target) { return target == "USER.NIF" || target == "MAIL.SA0"; }

}  // namespace

TEST(AbandonedFiles, OnlyTheAtomicFilePatternNamesATarget) {
  struct Case {
    const char* name;
    const char* target;  // nullptr: not a temporary file
  } cases[] = {
      {".USER.NIF.a1B2c3", "USER.NIF"},
      {".MAIL.SA0.new.Zz9900", "MAIL.SA0.new"},
      {"USER.NIF.a1B2c3", nullptr},   // no leading dot: a store file's own name could look so
      {".USER.NIF.a1B2c", nullptr},   // five random characters
      {".USER.NIF.a1-2c3", nullptr},  // mkostemp never makes a '-'
      {".USER.lock", nullptr},        // the instance lock of a user folder
      {"..abcdef", nullptr},          // no target name at all
      {".USER.NIF", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto target = qv::AtomicTempTarget(c.name);
    if (c.target) {
      ASSERT_TRUE(target.has_value());
      EXPECT_EQ(*target, c.target);
    } else {
      EXPECT_FALSE(target.has_value());
    }
  }
}

TEST(AbandonedFiles, ASweepTakesLeftoversAndLeavesLiveWritersAndOtherFiles) {
  qvtest::TempDir dir;
  namespace fs = std::filesystem;
  qvtest::WriteFileBytes(dir.file(".USER.NIF.a1B2c3"), "half an archive");
  qvtest::WriteFileBytes(dir.file(".MAIL.SA0.Q9w8E7"), "half an index");
  qvtest::WriteFileBytes(dir.file(".OTHER.TXT.a1B2c3"), "not ours to judge");
  fs::create_directory(dir.file(".MAIL.SA0.folder"));
  fs::create_symlink(dir.file(".OTHER.TXT.a1B2c3"), dir.file(".MAIL.SA0.linked"));

  // A writer in another process, between its first byte and its commit.
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    qv::AtomicFile out;
    if (!out.Open(dir.file("USER.NIF"))) _exit(1);
    out.file().Write("whole", 5);
    char c = 1;
    if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(2);
    try {
      out.Commit();
    } catch (const qv::FileError&) {
      _exit(3);
    }
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  int liveTemps = 0;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().filename().string().starts_with(".USER.NIF.") && e.path().filename() != ".USER.NIF.a1B2c3")
      ++liveTemps;
  EXPECT_EQ(liveTemps, 1);

  EXPECT_EQ(qv::RemoveAbandonedTemps(dir.path(), IsTarget), 2);
  EXPECT_FALSE(qv::File::Exists(dir.file(".USER.NIF.a1B2c3")));
  EXPECT_FALSE(qv::File::Exists(dir.file(".MAIL.SA0.Q9w8E7")));
  EXPECT_TRUE(qv::File::Exists(dir.file(".OTHER.TXT.a1B2c3"))) << "a name the caller does not own";
  EXPECT_TRUE(fs::is_directory(dir.file(".MAIL.SA0.folder")));
  EXPECT_TRUE(fs::is_symlink(dir.file(".MAIL.SA0.linked")));

  ASSERT_EQ(write(go[1], &c, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the live writer kept its file";
  EXPECT_EQ(qvtest::ReadFileBytes(dir.file("USER.NIF")), "whole");
  for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}
