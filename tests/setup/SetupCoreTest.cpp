/*
 * Tests the setup from its smallest parts up to a complete install and uninstall. Manifest text
 * and desktop entries are checked as strings; folder and copy tests work on real files in a
 * SetupWorld, with ScriptedPrompts giving the answers a user would give and its ids telling which
 * question came up. The last fixture makes the folder, copies the payload, writes the shortcuts
 * and then the record, which Uninstall reads back. The install log is shared by the whole process,
 * so both fixtures clear it before each test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "SetupFixture.h"
#include "platform/Settings.h"
#include "setup/core/DesktopEntry.h"
#include "setup/core/FileCopy.h"
#include "setup/core/FolderPath.h"
#include "setup/core/Install.h"
#include "setup/core/InstallLog.h"
#include "setup/core/Manifest.h"
#include "setup/core/SetupState.h"
#include "setup/core/Sha256.h"

namespace fs = std::filesystem;
using namespace qv::setup;
using qvtest::ReadFileBytes;
using qvtest::WriteFileBytes;

namespace {

unsigned ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Names in a folder that look like the copy's temporary files.
std::vector<std::string> Leftovers(const std::string& folder) {
  std::vector<std::string> out;
  for (auto& e : fs::recursive_directory_iterator(folder))
    if (e.path().filename().string().find(".setup-") != std::string::npos) out.push_back(e.path());
  return out;
}

}  // namespace

TEST(SetupSha256, KnownDigestsAndFiles) {
  // SHA-256 works on blocks of 64 bytes and adds at least one marker byte and an 8-byte length.
  // The 56-byte text therefore needs 56 + 1 + 8 = 65 bytes and spills into a second block, while
  // the 1000 bytes run through 16 blocks.
  struct {
    std::string in, out;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",  // a second padding block
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
  };
  for (auto& c : cases) EXPECT_EQ(Sha256Hex(c.in), c.out) << c.in.size();
  qvtest::TempDir dir;
  WriteFileBytes(dir.file("f"), std::string(70000, 'x'));  // more than one read buffer
  EXPECT_EQ(FileSha256(dir.file("f")), Sha256Hex(std::string(70000, 'x')));
  EXPECT_FALSE(FileSha256(dir.file("missing")));
}

TEST(SetupManifest, RoundTripAndRefusals) {
  std::vector<PayloadFile> files = {{"quorvel", PayloadKind::program, 0755, "0.1.0", std::string(64, 'a'), true},
                                    {"help/a b.html", PayloadKind::data, 0644, "0.1.0", std::string(64, 'b'), false}};
  std::string text = FormatManifest(files);
  auto back = ParseManifest(text, nullptr);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[1].name, "help/a b.html");
  EXPECT_EQ((*back)[0].mode, 0755u);
  EXPECT_TRUE((*back)[0].required);

  const std::string sum(64, 'c');
  struct {
    const char* why;
    std::string text;
  } bad[] = {
      {"not a manifest", "hello\n"},
      {"no files", "# Quorvel payload manifest 1\n"},
      {"a field missing", "# Quorvel payload manifest 1\ndata\t0644\t1\t" + sum + "\tMODEMDAT.INI\n"},
      {"a name climbing out", "# Quorvel payload manifest 1\ndata\t0644\t1\t" + sum + "\toptional\t../x\n"},
      {"an absolute name", "# Quorvel payload manifest 1\ndata\t0644\t1\t" + sum + "\toptional\t/etc/passwd\n"},
      {"a setuid mode", "# Quorvel payload manifest 1\ndata\t4755\t1\t" + sum + "\toptional\tx\n"},
      {"a short checksum", "# Quorvel payload manifest 1\ndata\t0644\t1\tabc\toptional\tx\n"},
      {"a name twice", "# Quorvel payload manifest 1\ndata\t0644\t1\t" + sum + "\toptional\tx\ndata\t0644\t1\t" + sum +
                           "\toptional\tx\n"},
  };
  for (auto& b : bad) {
    std::string error;
    EXPECT_FALSE(ParseManifest(b.text, &error)) << b.why;
    EXPECT_FALSE(error.empty()) << b.why;
  }
  // Parts compare as numbers, so 0.10 beats 0.9 because 10 is more than 9, and a missing part
  // counts as 0, which makes 1.0 equal 1.0.0.
  EXPECT_GT(CompareVersions("0.10", "0.9"), 0);
  EXPECT_EQ(CompareVersions("1.0", "1.0.0"), 0);
  EXPECT_LT(CompareVersions("1.2", "1.10"), 0);
}

TEST(SetupFolders, FolderTextsGiveTheResultsAndCreateNothingElse) {
  qvtest::SetupWorld world;
  setenv("QV_SETUP_BASE", world.root().c_str(), 1);
  unsetenv("QV_SETUP_UNSET");
  WriteFileBytes(world.root() + "/plain", "x");
  const std::string r = world.root();
  struct {
    const char* why;
    std::string text;
    bool ok;
    std::string result;
  } cases[] = {
      {"empty text", "", false, ""},
      {"two bytes are too short", "/a", false, ""},
      {"256 bytes are too long", "/" + std::string(255, 'a'), false, ""},
      {"a blank and $HOME expand, the level is made", "$HOME/x y/Quorvel", true, world.home() + "/x y/Quorvel/"},
      {"a leading ~ is the home folder", "~/Quorvel", true, world.home() + "/Quorvel/"},
      {"${NAME} expands", "${QV_SETUP_BASE}/b/Quorvel/", true, r + "/b/Quorvel/"},
      {"an unset variable is refused, not made literally", "$QV_SETUP_UNSET/q", false, ""},
      {"a lone $ stays as typed", r + "/c$%/q", true, r + "/c$%/q/"},
      {"a relative folder is refused", "Quorvel", false, ""},
      {"a path through a plain file", r + "/plain/q", false, ""},
      {"a newline cannot stand in a menu entry", r + "/d\nq", false, ""},
  };
  for (auto& c : cases) {
    // MakeFolderPath rewrites its argument: on success it holds the expanded path with a closing
    // slash, on failure it still holds what was typed. Hence the copy, which is compared with
    // result or with the original.
    std::string text = c.text;
    EXPECT_EQ(MakeFolderPath(text), c.ok) << c.why;
    if (c.ok) {
      EXPECT_EQ(text, c.result) << c.why;
      EXPECT_TRUE(fs::is_directory(text)) << c.why;
    } else {
      EXPECT_EQ(text, c.text) << c.why;
    }
  }
  // A failure half way removes the levels it made.
  fs::create_directories(r + "/e");
  WriteFileBytes(r + "/e/file", "x");
  // Neither g nor h exists yet. The two steps up lead back to e, where file is a plain file, so q
  // cannot be made below it and the call fails after the path has passed through new levels.
  std::string through = r + "/e/g/h/../../file/q";
  EXPECT_FALSE(MakeFolderPath(through));
  EXPECT_FALSE(fs::exists(r + "/e/g"));
  if (::geteuid() != 0) {  // root writes anywhere
    fs::create_directories(r + "/ro");
    ::chmod((r + "/ro").c_str(), 0555);
    std::string ro = r + "/ro/q";
    EXPECT_FALSE(MakeFolderPath(ro));
    ::chmod((r + "/ro").c_str(), 0755);
  }
  // SetupWorld restores only its own variables, so this one has to be removed here.
  unsetenv("QV_SETUP_BASE");
}

TEST(SetupFolders, ProposalAndSameFolder) {
  qvtest::SetupWorld world;
  EXPECT_EQ(ProposedFolder(), ::geteuid() == 0 ? "/opt/Quorvel" : world.home() + "/.local/opt/Quorvel");
  qv::Settings(SettingsFilePath()).WriteString("Settings", "ModulePath", "/srv/q r/Quorvel/");
  EXPECT_EQ(ProposedFolder(), "/srv/q r/Quorvel");
  // The setup's own folder through a symbolic link is still its own folder;
  // a folder differing only in case is another folder.
  fs::create_directory_symlink(world.source(), world.root() + "/link");
  EXPECT_TRUE(SameFolder(world.root() + "/link/", world.source()));
  fs::create_directory(world.root() + "/PAYLOAD");
  EXPECT_FALSE(SameFolder(world.root() + "/PAYLOAD", world.source()));
}

// Gives each copy test a fresh payload, an empty dest_ and a prompt queue. dest_ ends in a slash
// because file names are joined to it directly.
class SetupCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    g_installLog.Clear();
    dest_ = world_.root() + "/dest/";
    fs::create_directory(dest_);
  }
  // Returns a reference into the manifest of world_, good as long as the fixture lives. An unknown
  // name throws, so a misspelt one fails the test at once.
  const PayloadFile& File(const std::string& name) {
    for (auto& f : world_.manifest())
      if (f.name == name) return f;
    throw std::runtime_error(name);
  }
  qvtest::SetupWorld world_;
  qvtest::ScriptedPrompts prompts_;
  std::string dest_;
};

TEST_F(SetupCopy, CopiesWithModeAndChecksumIntoSubfolders) {
  for (auto& f : world_.manifest()) EXPECT_TRUE(CopyOneFile(f, world_.source(), dest_, "")) << f.name;
  for (auto& f : world_.manifest()) {
    EXPECT_EQ(FileSha256(dest_ + f.name), f.sha256) << f.name;
    EXPECT_EQ(ModeOf(dest_ + f.name), f.mode) << f.name;
  }
  EXPECT_TRUE(prompts_.seen.empty());
  EXPECT_TRUE(Leftovers(dest_).empty());
  // help is the one folder the copy had to make; dest_ was there before and so is not logged.
  EXPECT_EQ(g_installLog.folders, std::vector<std::string>{dest_ + "help"});
  EXPECT_EQ(g_installLog.files.size(), world_.manifest().size());
}

TEST_F(SetupCopy, MissingOrAlteredSourceAsks513AndAbortOrIgnore) {
  fs::remove(world_.source() + "FORUM.LST");
  prompts_.answers = {Answer::abort};
  EXPECT_FALSE(CopyOneFile(File("FORUM.LST"), world_.source(), dest_, ""));
  ASSERT_EQ(prompts_.ids(), std::vector<int>{513});
  EXPECT_NE(prompts_.seen[0].text.find("FORUM.LST - No such file or directory (" + dest_ + ")"), std::string::npos);
  EXPECT_EQ(prompts_.seen[0].buttons, Buttons::abortRetryIgnore);
  EXPECT_EQ(prompts_.seen[0].preselected, Answer::ignore);

  // The manifest is not rewritten, so its checksum no longer fits the file. That brings up the
  // same prompt 513 as a missing source.
  WriteFileBytes(world_.source() + "QUORVEL.TXT", "changed after the manifest was made\n");
  prompts_.answers = {Answer::ignore};
  // Ignore counts as success although nothing was installed, so a true result does not prove that
  // the file is there. MissingRequiredFiles is the later check for that.
  EXPECT_TRUE(CopyOneFile(File("QUORVEL.TXT"), world_.source(), dest_, ""));
  EXPECT_EQ(prompts_.ids().back(), 513);
  EXPECT_FALSE(fs::exists(dest_ + "QUORVEL.TXT"));
  EXPECT_TRUE(Leftovers(dest_).empty());
}

TEST_F(SetupCopy, RetryThatFailsAgainAsks503AndNoFails) {
  fs::remove(world_.source() + "FORUM.LST");
  // The source is still missing on the second try, so 513 is followed by 503, where no makes the
  // copy fail and yes goes on without the file.
  prompts_.answers = {Answer::retry, Answer::no};
  EXPECT_FALSE(CopyOneFile(File("FORUM.LST"), world_.source(), dest_, ""));
  EXPECT_EQ(prompts_.ids(), (std::vector<int>{513, 503}));
  prompts_.answers = {Answer::retry, Answer::yes};
  EXPECT_TRUE(CopyOneFile(File("FORUM.LST"), world_.source(), dest_, ""));
}

TEST_F(SetupCopy, NewerInstalledCopyAsks517IgnoreKeepsItRetryInstalls) {
  WriteFileBytes(dest_ + "MODEMDAT.INI", "newer\n");
  prompts_.answers = {Answer::ignore};
  // The manifest says 1.0. The last argument is the version recorded for the installed copy: 9.0
  // is newer and asks, 0.5 further down is older and is replaced without a question.
  EXPECT_TRUE(CopyOneFile(File("MODEMDAT.INI"), world_.source(), dest_, "9.0"));
  ASSERT_EQ(prompts_.ids(), std::vector<int>{517});
  EXPECT_EQ(prompts_.seen[0].preselected, Answer::ignore);
  EXPECT_EQ(ReadFileBytes(dest_ + "MODEMDAT.INI"), "newer\n");
  // An older recorded version is simply replaced.
  EXPECT_TRUE(CopyOneFile(File("MODEMDAT.INI"), world_.source(), dest_, "0.5"));
  EXPECT_EQ(prompts_.seen.size(), 1u);
  WriteFileBytes(dest_ + "MODEMDAT.INI", "newer\n");
  // For prompt 517 retry means installing the older file anyway, so the payload checksum must be
  // back.
  prompts_.answers = {Answer::retry};
  EXPECT_TRUE(CopyOneFile(File("MODEMDAT.INI"), world_.source(), dest_, "9.0"));
  EXPECT_EQ(FileSha256(dest_ + "MODEMDAT.INI"), File("MODEMDAT.INI").sha256);
}

TEST_F(SetupCopy, DirectoryInTheWayAsks518AndIsNeverDeleted) {
  fs::create_directories(dest_ + "quorvel/inside");
  // Retry cannot help while the folder stands there, so 503 follows. The later check on inside
  // proves that nothing was cleared away to make room.
  prompts_.answers = {Answer::retry, Answer::no};
  EXPECT_FALSE(CopyOneFile(File("quorvel"), world_.source(), dest_, ""));
  ASSERT_EQ(prompts_.ids(), (std::vector<int>{518, 503}));
  EXPECT_EQ(prompts_.seen[0].preselected, Answer::retry);
  EXPECT_TRUE(fs::is_directory(dest_ + "quorvel/inside"));
  EXPECT_TRUE(Leftovers(dest_).empty());
  // A symbolic link in the way is replaced by the file itself, never followed.
  WriteFileBytes(world_.root() + "/elsewhere", "keep");
  fs::create_symlink(world_.root() + "/elsewhere", dest_ + "FORUM.LST");
  prompts_.answers = {Answer::retry};
  EXPECT_TRUE(CopyOneFile(File("FORUM.LST"), world_.source(), dest_, ""));
  EXPECT_EQ(ReadFileBytes(world_.root() + "/elsewhere"), "keep");
  EXPECT_FALSE(fs::is_symlink(dest_ + "FORUM.LST"));
}

TEST_F(SetupCopy, WriteProtectedFolderAsks515) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  ::chmod(dest_.c_str(), 0555);
  prompts_.answers = {Answer::abort};
  EXPECT_FALSE(CopyOneFile(File("QUORVEL.TXT"), world_.source(), dest_, ""));
  ::chmod(dest_.c_str(), 0755);
  EXPECT_EQ(prompts_.ids(), std::vector<int>{515});
}

TEST(SetupDesktopEntry, ExecLineStartsExactlyTheInstalledFile) {
  const char* folders[] = {"/opt/Quorvel/", "/home/u/x y/Quorvel/", "/home/u/a\"b/",       "/home/u/$HOME`id`/",
                           "/home/u/100%/", "/home/u/back\\slash/", "/home/u/it's;(x)|y/", " lead/"};
  for (const char* folder : folders) {
    std::string program = std::string(folder) + "quorvel";
    std::string text = DesktopEntryText(program, "/icons/q r.png");
    // Two layers are undone in order: EntryValue takes off the value escapes, then ParseExec the
    // quoting and the doubled percent sign. A backslash in the folder name thus stands as four in
    // the entry, two after EntryValue and one after ParseExec.
    auto args = qvtest::ParseExec(qvtest::EntryValue(text, "Exec"));
    ASSERT_EQ(args.size(), 1u) << folder;
    EXPECT_EQ(args[0], program) << folder;
    EXPECT_EQ(qvtest::EntryValue(text, "Icon"), "/icons/q r.png");
  }
}

// Runs a whole install against a scratch world. dest_ starts with a blank in it and without a
// closing slash, as a user might type it.
class SetupInstallRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSetupState();
    g_installLog.Clear();
    world_.SetDesktopDir();
    dest_ = world_.root() + "/dest dir/Quorvel";
  }
  // What the wizard does, without the wizard.
  void Install() {
    // MakeFolderPath adds the closing slash to dest_ that the later joins need, so it has to come
    // first. A failed ASSERT in here leaves only Install, not the test that called it.
    ASSERT_TRUE(MakeFolderPath(dest_));
    for (auto& f : world_.manifest()) ASSERT_TRUE(CopyOneFile(f, world_.source(), dest_, ""));
    ASSERT_TRUE(MissingRequiredFiles(world_.manifest(), dest_).empty());
    ASSERT_TRUE(MakeShortcuts(dest_, icons_));
    ASSERT_TRUE(WriteModulePathAndRecord(dest_, std::nullopt));
  }
  qvtest::SetupWorld world_;
  qvtest::ScriptedPrompts prompts_;
  IconFiles icons_{"png bytes", "<svg/>"};
  std::string dest_;
};

TEST_F(SetupInstallRun, DryRunChangesNothingAndListsWhatARunWrites) {
  auto before = world_.Listing();
  // A copy is expanded, so dest_ still holds the typed text when Install works on it.
  std::string typed = dest_;
  auto folder = FolderFromText(typed);
  ASSERT_TRUE(folder);
  std::string listing = DryRunListing(world_.manifest(), world_.source(), *folder, icons_);
  EXPECT_EQ(world_.Listing(), before);

  std::set<std::string> listed;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);) {
    // The path runs from after the 5-character prefix to the next blank with a bracket. In "file
    // /d/q (" that mark is found at 9, and 9 - 5 gives the 4 characters of /d/q. A blank alone, as
    // in "dest dir", does not end the path.
    if (line.rfind("file ", 0) == 0) listed.insert(line.substr(5, line.find(" (") - 5));
    if (line.rfind("setting ", 0) == 0) listed.insert(line.substr(8, line.find(" [") - 8));
  }
  Install();
  std::set<std::string> written;
  // Entries of before are path, mode and contents in one string, so a file counts as old when some
  // entry starts with its path and a blank.
  for (auto& e : fs::recursive_directory_iterator(world_.root()))
    if (e.is_regular_file() && !before.count(e.path().string()) &&
        std::none_of(before.begin(), before.end(), [&](auto& b) { return b.rfind(e.path().string() + " ", 0) == 0; }))
      written.insert(e.path().string());
  EXPECT_EQ(listed, written);
  // The record it lists is the record a run writes.
  EXPECT_NE(listing.find("  UninstallString=" + dest_ + "quorvel-setup --uninstall"), std::string::npos);
}

TEST_F(SetupInstallRun, UninstallRemovesWhatWasRecordedAndKeepsTheRest) {
  qv::Settings(SettingsFilePath()).WriteString("Settings", "BasePath", "/data/users");
  Install();
  EXPECT_EQ(ModeOf(DesktopCopyPath()), 0755u);
  std::string userData = world_.dataHome() + "/Quorvel/ABC12345";
  fs::create_directories(userData);
  WriteFileBytes(userData + "/ABC12345.NIF", "store");
  // The contents no longer match the recorded checksum, so Uninstall must keep this file, and with
  // it the folder it lies in.
  WriteFileBytes(dest_ + "FORUM.LST", "edited by the user\n");
  qv::Settings settings(SettingsFilePath());
  EXPECT_EQ(settings.GetString("Settings", "ModulePath"), dest_);

  std::ostringstream out;
  EXPECT_EQ(Uninstall(out), 0);
  for (auto& f : world_.manifest()) EXPECT_EQ(fs::exists(dest_ + f.name), f.name == "FORUM.LST") << f.name;
  EXPECT_NE(out.str().find("kept (changed since setup): " + dest_ + "FORUM.LST"), std::string::npos);
  EXPECT_FALSE(fs::exists(dest_ + "help"));
  EXPECT_FALSE(fs::exists(MenuEntryPath()));
  EXPECT_FALSE(fs::exists(DesktopCopyPath()));
  EXPECT_FALSE(fs::exists(IconPngPath()));
  EXPECT_FALSE(fs::exists(InstallRecordPath()));
  EXPECT_TRUE(fs::is_directory(world_.desktop()));
  EXPECT_EQ(ReadFileBytes(userData + "/ABC12345.NIF"), "store");
  // settings read the file before Uninstall changed it, so it has to read it again.
  settings.Reload();
  EXPECT_FALSE(settings.Has("Settings", "ModulePath"));
  EXPECT_EQ(settings.GetString("Settings", "BasePath"), "/data/users");
}

TEST_F(SetupInstallRun, UninstallOfAHostileRecordTouchesNothingOutside) {
  Install();
  std::string outside = world_.root() + "/outside";
  fs::create_directories(outside);
  WriteFileBytes(outside + "/victim", "v");
  fs::create_directory_symlink(outside, dest_ + "escape");
  // The checksum fits the contents of victim, so only the place of the file can keep it from being
  // removed.
  std::string sum = Sha256Hex("v");
  std::string record = ReadFileBytes(InstallRecordPath());
  record += "file\t" + sum + "\t1.0\t" + outside + "/victim\n";
  record += "file\t" + sum + "\t1.0\t" + dest_ + "../outside/victim\n";
  // As text this path lies inside dest_, but escape is a link that leads out. Comparing path
  // prefixes alone would let it through, so the link has to be resolved first.
  record += "file\t" + sum + "\t1.0\t" + dest_ + "escape/victim\n";
  record += "folder\t" + outside + "\n";
  // A line broken off in the middle is reported as not understood and does not stop the run:
  // quorvel is still removed.
  record += "file\t" + sum.substr(0, 20);  // cut off
  WriteFileBytes(InstallRecordPath(), record);
  std::ostringstream out;
  EXPECT_EQ(Uninstall(out), 0);
  EXPECT_EQ(ReadFileBytes(outside + "/victim"), "v");
  EXPECT_NE(out.str().find("skipped (outside the folders setup writes): " + outside + "/victim"), std::string::npos);
  EXPECT_NE(out.str().find("skipped (outside the folders setup writes): " + dest_ + "escape/victim"),
            std::string::npos);
  EXPECT_NE(out.str().find("skipped (not understood)"), std::string::npos);
  EXPECT_FALSE(fs::exists(dest_ + "quorvel"));
}

TEST_F(SetupInstallRun, AnEntryOrARecordThatCannotBeWrittenIsReported) {
  ASSERT_TRUE(MakeFolderPath(dest_));
  for (auto& f : world_.manifest()) ASSERT_TRUE(CopyOneFile(f, world_.source(), dest_, ""));
  // A plain file under this name keeps the folder from being made, so the menu entry fails with
  // prompt 508 while the icon and the desktop copy are still written.
  WriteFileBytes(world_.dataHome() + "/applications", "a file where the folder belongs");
  EXPECT_FALSE(MakeShortcuts(dest_, icons_));
  EXPECT_EQ(prompts_.ids(), std::vector<int>{508});
  EXPECT_TRUE(fs::exists(IconPngPath()));  // the rest goes on
  EXPECT_TRUE(fs::exists(DesktopCopyPath()));
  WriteFileBytes(world_.dataHome() + "/quorvel", "a file where the record's folder belongs");
  EXPECT_FALSE(WriteModulePathAndRecord(dest_, std::nullopt));
  EXPECT_EQ(prompts_.ids().back(), 532);
}
