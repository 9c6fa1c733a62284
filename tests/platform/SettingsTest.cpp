/*
 * Tests a settings store that keeps typed values by section and key in a text file. Most round
 * trips write through one qv::Settings object in an inner scope, then read through a second one on
 * the same path, so a value that only stayed in memory would be noticed. Other tests go past the
 * store and look at the raw file bytes, the mode bits or the folder around it. Each test makes its
 * own TempDir, and the last one forks so that two processes write to one file.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/Settings.h"
#include "support/TempDir.h"

namespace {

// Binary values become strings so that a failed comparison prints readably; building from the
// iterators keeps NUL bytes.
std::string Str(const qv::Settings::Binary& b) { return std::string(b.begin(), b.end()); }

// Counts the direct entries of the folder: a subfolder counts as one, and its contents are not
// visited.
int CountEntries(const std::string& folder) {
  int n = 0;
  for (auto& e : std::filesystem::directory_iterator(folder)) {
    (void)e;
    ++n;
  }
  return n;
}

}  // namespace

TEST(Settings, TypedValuesComeBackFromTheFile) {
  qvtest::TempDir dir;
  std::string path = dir.file("s.ini");
  {
    qv::Settings s(path);
    ASSERT_TRUE(s.WriteInt("Settings", "Count", -42));
    ASSERT_TRUE(s.WriteString("Settings", "Name", "plain text"));
    // The bytes include NUL, a line feed and "=", which would break a line-based key=value file if
    // they were stored raw.
    const uint8_t bytes[] = {0, 1, 0xFF, '\n', '='};
    ASSERT_TRUE(s.WriteBinary("Window", "Place", bytes, sizeof bytes));
    ASSERT_TRUE(s.WriteBinary("Window", "Empty", nullptr, 0));
  }
  qv::Settings s(path);
  EXPECT_EQ(s.GetInt("Settings", "Count", 7), -42);
  EXPECT_EQ(s.GetString("Settings", "Name"), "plain text");
  ASSERT_TRUE(s.GetBinary("Window", "Place"));
  // The length 5 is needed because the literal starts with NUL; without it the expected string
  // would be empty.
  EXPECT_EQ(Str(*s.GetBinary("Window", "Place")), std::string("\0\1\xff\n=", 5));
  // A stored empty value must differ from a missing one: the optional is set, and what it holds is
  // empty.
  ASSERT_TRUE(s.GetBinary("Window", "Empty"));
  EXPECT_TRUE(s.GetBinary("Window", "Empty")->empty());
  // Missing values and other types give the default.
  EXPECT_EQ(s.GetInt("Settings", "Missing", 7), 7);
  EXPECT_EQ(s.GetInt("Nowhere", "Count", 7), 7);
  EXPECT_EQ(s.GetInt("Settings", "Name", 7), 7);
  EXPECT_FALSE(s.GetBinary("Settings", "Name"));
  // Reading across types is not symmetric: an integer can be read as text, but the text under Name
  // and the bytes under Place give the caller's default.
  EXPECT_EQ(s.GetString("Settings", "Count"), "-42");
  EXPECT_EQ(s.GetString("Window", "Place", "dflt"), "dflt");
  EXPECT_TRUE(s.Has("Window", "Place"));
  EXPECT_FALSE(s.Has("Window", "Nothing"));
}

TEST(Settings, Cp932StringsKeepEveryByte) {
  qvtest::TempDir dir;
  std::string path = dir.file("s.ini");
  // The name is both the key in the file and the label of a failure, so names must stay unique.
  // The bytes are a std::string because one case holds a NUL.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"readable Japanese", "\x82\xa0\x95\x5c"},
      {"NEC-selected IBM extension that Unicode maps elsewhere", "\xed\x40"},
      {"IBM extension", "\xfa\x5c"},
      {"dangling lead byte", "abc\x81"},
      {"bytes that are no characters", "\x80\xa0\xfd\xfe\xff"},
      {"embedded NUL", std::string("a\0b", 3)},
      {"line breaks and backslashes", "a\r\nb\\c"},
      {"half-width katakana", "\xb1\xdf"},
      {"empty", ""},
  };
  {
    qv::Settings s(path);
    for (const Case& c : cases) ASSERT_TRUE(s.WriteString("Strings", c.name, c.bytes)) << c.name;
  }
  qv::Settings s(path);
  // The default "missing" lets the empty case fail if its value was lost; with an empty default, a
  // lost value would pass.
  for (const Case& c : cases) EXPECT_EQ(s.GetString("Strings", c.name, "missing"), c.bytes) << c.name;
}

TEST(Settings, SectionAndKeyNamesWithSpecialBytesSurvive) {
  qvtest::TempDir dir;
  std::string path = dir.file("s.ini");
  // These names hold characters that a text format may use for itself: "#", brackets, "=", a
  // backslash, also as the second byte of a two-byte character, and no characters at all.
  const std::string names[] = {"#comment-like", "[bracket]", "a=b", "\x83\x5c\x81\x40", "back\\slash", ""};
  {
    qv::Settings s(path);
    for (const std::string& n : names) {
      // Each name serves as section and key together, then as a key in a plain section. If only
      // the first read fails, the section name is the likely cause.
      ASSERT_TRUE(s.WriteInt(n, n, 5));
      ASSERT_TRUE(s.WriteInt("Keys", n, 6));
    }
  }
  qv::Settings s(path);
  for (const std::string& n : names) {
    EXPECT_EQ(s.GetInt(n, n, 0), 5) << n;
    EXPECT_EQ(s.GetInt("Keys", n, 0), 6) << n;
  }
}

TEST(Settings, DeletingValuesAndSections) {
  qvtest::TempDir dir;
  std::string path = dir.file("s.ini");
  {
    qv::Settings s(path);
    s.WriteInt("A", "x", 1);
    s.WriteInt("A", "y", 2);
    s.WriteInt("B", "z", 3);
    EXPECT_TRUE(s.DeleteValue("A", "x"));
    // A second delete returns false, so the result tells whether there was something to delete.
    EXPECT_FALSE(s.DeleteValue("A", "x"));
    EXPECT_TRUE(s.DeleteSection("B"));
    EXPECT_FALSE(s.DeleteSection("B"));
  }
  qv::Settings s(path);
  // Comparing the full lists also shows that the deleted section B leaves no empty header behind.
  EXPECT_EQ(s.Sections(), std::vector<std::string>{"A"});
  EXPECT_EQ(s.Keys("A"), std::vector<std::string>{"y"});
}

TEST(Settings, BatchWritesTheFileOnceWhenItEnds) {
  qvtest::TempDir dir;
  std::string path = dir.file("s.ini");
  qv::Settings s(path);
  // This value is saved before the batch starts, so the check at the end shows that the batch's
  // save keeps older content.
  s.WriteInt("A", "kept", 1);
  bool ok = s.Batch([&] {
    s.WriteInt("A", "one", 1);
    s.Batch([&] { s.WriteString("B", "two", "2"); });
    EXPECT_EQ(s.GetInt("A", "one", 0), 1) << "the values change at once";
    // A second object on the same path sees what is on disk, while s already holds the new values.
    // The inner batch has ended here, so only the end of the outer one may save.
    qv::Settings reader(path);
    EXPECT_FALSE(reader.Has("A", "one")) << "an inner batch does not save yet";
    EXPECT_FALSE(reader.Has("B", "two"));
  });
  EXPECT_TRUE(ok);
  qv::Settings reader(path);
  EXPECT_EQ(reader.GetInt("A", "kept", 0), 1);
  EXPECT_EQ(reader.GetInt("A", "one", 0), 1);
  EXPECT_EQ(reader.GetString("B", "two"), "2");
}

TEST(Settings, FailedWriteLeavesThePreviousFileWhole) {
  qvtest::TempDir dir;
  std::string path = dir.file("s.ini");
  qv::Settings s(path);
  ASSERT_TRUE(s.WriteInt("A", "x", 1));
  std::string before = qvtest::ReadFileBytes(path);
  // The fault is set after the first save, so it hits the save of 2. It must be reset before the
  // checks, or it could reach later file work.
  qv::FileFaults::FailNthWrite(1);
  EXPECT_FALSE(s.WriteInt("A", "x", 2));
  qv::FileFaults::Reset();
  EXPECT_EQ(qvtest::ReadFileBytes(path), before);
  EXPECT_EQ(CountEntries(dir.path()), 2) << "no temporary file left beside the settings (config/ and s.ini)";
  // A new object reads the file, so this checks the value on disk and not the one s holds in
  // memory.
  EXPECT_EQ(qv::Settings(path).GetInt("A", "x", 0), 1);
}

TEST(Settings, FileIsPrivateToTheUser) {
  qvtest::TempDir dir;
  std::string path = dir.file("s.ini");
  qv::Settings s(path);
  ASSERT_TRUE(s.WriteString("AP1", "Password", "secret"));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask 077 covers the group and other bits: mode 0600 gives 0, while 0644 would give 044 and
  // fail.
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(Settings, MalformedLinesAreSkippedAndReported) {
  qvtest::TempDir dir;
  std::string path = dir.file("s.ini");
  // Four lines are malformed: one without "=", an unknown type letter, letters after a number, and
  // a section header without its bracket. Good lines stand between them, so one bad line must not
  // end the parse.
  qvtest::WriteFileBytes(path, "[A]\nx=i:5\nbroken line\ny=q:1\nz=i:12abc\nw=s:ok\n[unclosed\nv=i:9\n");
  qv::Settings s(path);
  EXPECT_EQ(s.GetInt("A", "x", 0), 5);
  EXPECT_EQ(s.GetString("A", "w"), "ok");
  EXPECT_FALSE(s.Has("A", "y"));
  EXPECT_FALSE(s.Has("A", "z"));
  // Reload reports the malformed lines by returning false, yet the good values stay readable, so
  // false does not mean that nothing was loaded.
  EXPECT_FALSE(s.Reload());
  EXPECT_EQ(s.GetInt("A", "x", 0), 5);
}

TEST(Settings, AppStoreLivesInTheConfiguredFolder) {
  qvtest::TempDir dir;  // points QUORVEL_CONFIG_DIR at dir/config
  EXPECT_EQ(qv::Settings::ConfigFolder(), dir.path() + "/config");
  // rfind with position 0 matches only at the start, so this is a prefix test.
  EXPECT_EQ(qv::Settings::App().FilePath().rfind(dir.path() + "/config/", 0), 0u);
  ASSERT_TRUE(qv::Settings::App().WriteInt("Settings", "Probe", 1));
  EXPECT_TRUE(qv::File::Exists(qv::Settings::App().FilePath()));

  // Without the override the folder is Quorvel under XDG_CONFIG_HOME.
  std::string savedConfig = std::getenv("QUORVEL_CONFIG_DIR");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // The value is copied because a later setenv or unsetenv may make the pointer from getenv
  // invalid.
  std::string savedXdg = xdg ? xdg : "";
  unsetenv("QUORVEL_CONFIG_DIR");
  setenv("XDG_CONFIG_HOME", (dir.path() + "/xdg").c_str(), 1);
  std::string folder = qv::Settings::ConfigFolder();
  // An unset variable must be unset again and not left as an empty string. The environment is put
  // back before the checks, so a failing check cannot leave it changed.
  if (xdg) setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
  setenv("QUORVEL_CONFIG_DIR", savedConfig.c_str(), 1);
  EXPECT_EQ(folder, dir.path() + "/xdg/Quorvel");
  // The test never creates this folder itself, so its existence shows that asking for the folder
  // also makes it.
  EXPECT_TRUE(qv::File::IsDirectory(folder));
}

// Two processes share one settings file: each save reads the file again under
// the lock and applies only its own changes, so no value of the other is lost.
TEST(Settings, TwoProcessesWritingAtOnceLoseNoValue) {
  qvtest::TempDir dir;
  const std::string path = dir.file("s.ini");
  qv::Settings(path).WriteString("Shared", "Before", "kept");
  constexpr int kWrites = 200;
  std::vector<pid_t> children;
  for (const char* section : {"One", "Two"}) {
    // Both children are started before either is waited for, so their writes can overlap. Each
    // opens its own Settings after the fork and shares only the file with the other.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      qv::Settings s(path);
      bool ok = true;
      for (int i = 0; i < kWrites; ++i) {
        // The write stands left of &&, so it still runs after an earlier failure, and ok stays
        // false once it has become false.
        ok = s.WriteInt(section, "last", i) && ok;
        ok = s.WriteInt(section, "k" + std::to_string(i), i) && ok;
      }
      // _exit ends the child without returning into the test runner or running exit handlers
      // copied from the parent.
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED comes first; a child killed
    // by a signal fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  qv::Settings after(path);
  EXPECT_EQ(after.GetString("Shared", "Before"), "kept");
  for (const char* section : {"One", "Two"}) {
    SCOPED_TRACE(section);
    EXPECT_EQ(after.GetInt(section, "last", -1), kWrites - 1);
    int found = 0;
    // Each comparison adds 1 or 0. The default -1 equals no index, so a lost key lowers the count;
    // all 200 must be found.
    for (int i = 0; i < kWrites; ++i) found += after.GetInt(section, "k" + std::to_string(i), -1) == i;
    EXPECT_EQ(found, kWrites);
  }
}
