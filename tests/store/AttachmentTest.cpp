// Saving and opening attachments: the save dialog's request and the folder
// it remembers, the private folder of opened files and its clean-up.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/LaunchedFiles.h"
#include "platform/StringTable.h"
#include "store/Attachments.h"
#include "support/RecordingOpener.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"

using qvtest::Sjis;

namespace {

// "hello\n" uuencoded, as the message loader stores it.
const std::string kHelloBlock = "&:&5L;&\\*\r\n`\r\nend\r\n";

// Uses lstat so that a link is reported as a link and not as the file it points to. If the call
// fails, the zeroed structure gives mode 0.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

// The folder comes without its trailing slash. A path that has no slash is returned whole by both
// functions.
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }
std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Makes files_ the installed LaunchedFiles while a test runs, which is how OpenAttachment finds it
// without a parameter. The destructor body takes it out again before the members are destroyed.
// dir_ must stay declared before files_, whose path is built from it.
class OpenAttachmentTest : public ::testing::Test {
 protected:
  OpenAttachmentTest() : files_(dir_.file("private")) { qv::InstallLaunchedFiles(&files_); }
  ~OpenAttachmentTest() override { qv::InstallLaunchedFiles(nullptr); }

  qvtest::TempDir dir_;
  qv::LaunchedFiles files_;
  qvtest::RecordingUi ui_;
  qvtest::RecordingOpener opener_;
};

}  // namespace

// The text is a row of name and pattern pairs parted by bars, with semicolons between the patterns
// of one pair. A closing double bar adds no empty filter, and a text that ends without one still
// yields its last pair.
TEST(FileFilters, TheDialogFilterTextIsParsed) {
  struct Case {
    std::string text;
    std::vector<qv::FileFilter> filters;
  } cases[] = {
      {qv::LoadString(IDS_ALL_FILES_FILTER), {{Sjis("すべてのﾌｧｲﾙ (*.*) "), {"*.*"}}}},
      {"Text|*.txt;*.log|All|*.*||", {{"Text", {"*.txt", "*.log"}}, {"All", {"*.*"}}}},
      {"", {}},
      {"Text|*.txt", {{"Text", {"*.txt"}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::ParseFileFilters(c.text), c.filters) << c.text;
}

// Only one choice is scripted, so the second dialog counts as cancelled: it returns an empty path
// and leaves the remembered folder alone. The folder is kept with a trailing slash but handed to
// the dialog without it.
TEST(SaveAttachmentAs, AsksTheDialogAndRemembersTheFolder) {
  qvtest::RecordingUi ui;
  std::string folder = "/home/u/saved/";
  ui.ScriptFileChoice(qv::FileChoice{"/home/u/other/report.txt", 0});
  EXPECT_EQ(SaveAttachmentAs(Sjis("報告.txt"), &folder), "/home/u/other/report.txt");
  EXPECT_EQ(folder, "/home/u/other/");

  // The literal is split because a hex escape takes in all hex digits that follow, and "b" is one
  // of them.
  EXPECT_EQ(SaveAttachmentAs("a\xFD"
                             "b",
                             &folder),
            "");  // cancelled
  EXPECT_EQ(folder, "/home/u/other/");

  const auto requests = ui.fileRequests();
  ASSERT_EQ(requests.size(), 2u);
  const auto& r = requests[0];
  EXPECT_EQ(r.kind, qv::FileChoiceRequest::Kind::save);
  EXPECT_EQ(r.title, Sjis("添付ﾌｧｲﾙの保存"));
  EXPECT_EQ(r.filters, qv::ParseFileFilters(Sjis("すべてのﾌｧｲﾙ (*.*) |*.*||")));
  EXPECT_EQ(r.defaultName, "報告.txt");
  EXPECT_EQ(r.firstFolder, "/home/u/saved");
  EXPECT_TRUE(r.confirmOverwrite);
  EXPECT_TRUE(r.hideReadOnly);
  EXPECT_EQ(requests[1].defaultName, "a_b");  // a byte without a native form
}

// The same content arrives in both encodings and must give the same six bytes. The name with "../"
// parts must still end up directly in the run folder, not above it.
TEST_F(OpenAttachmentTest, DecodesIntoThePrivateFolderAndOpens) {
  OpenAttachment({kHelloBlock, "hello.txt", ENCLOSURE_UUENCODE});
  OpenAttachment({"aGVsbG8K", "hello.txt", ENCLOSURE_BASE64});
  OpenAttachment({kHelloBlock, "../../evil/name", ENCLOSURE_UUENCODE});
  const auto opened = opener_.opened();
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_TRUE(ui_.boxes().empty());
  for (const auto& path : opened) {
    // Finding the prefix at position 0 means the path starts with it; the added slash keeps out a
    // neighbouring folder whose name merely begins the same.
    EXPECT_EQ(path.rfind(files_.runFolder() + "/", 0), 0u) << path;
    EXPECT_EQ(ModeOf(path) & 07777, 0600u) << path;
    EXPECT_EQ(qvtest::ReadFileBytes(path), "hello\n");
  }
  EXPECT_EQ(ModeOf(files_.base()) & 07777, 0700u);
  EXPECT_EQ(ModeOf(files_.runFolder()) & 07777, 0700u);
  // The second file of the name keeps it, in a folder of its own.
  EXPECT_EQ(NameOf(opened[0]), "hello.txt");
  EXPECT_EQ(NameOf(opened[1]), "hello.txt");
  EXPECT_NE(FolderOf(opened[0]), FolderOf(opened[1]));
  EXPECT_EQ(FolderOf(opened[2]), files_.runFolder());
  const auto records = files_.records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2].path, opened[2]);
  EXPECT_EQ(records[2].runFolder, files_.runFolder());
}

TEST_F(OpenAttachmentTest, APlantedLinkIsNeverFollowed) {
  // The run folder has to exist before the link can be put into it, so the run is started here and
  // not left to the first opened file.
  ASSERT_TRUE(files_.Start());
  const std::string victim = dir_.file("victim");
  qvtest::WriteFileBytes(victim, "untouched");
  ASSERT_EQ(symlink(victim.c_str(), (files_.runFolder() + "/x.txt").c_str()), 0);
  OpenAttachment({kHelloBlock, "x.txt", ENCLOSURE_UUENCODE});
  ASSERT_EQ(opener_.opened().size(), 1u);
  const std::string path = opener_.opened()[0];
  EXPECT_NE(path, files_.runFolder() + "/x.txt");
  EXPECT_EQ(NameOf(path), "x.txt");
  EXPECT_TRUE(S_ISREG(ModeOf(path)));
  EXPECT_EQ(qvtest::ReadFileBytes(victim), "untouched");
}

// Each refused attachment shows one box, opens nothing and leaves no record. Runnable files are
// recognised by name or by content, so a harmless extension does not help a script. The last part
// differs: there the file is written and recorded before the opener declines it, which is why one
// record remains.
TEST_F(OpenAttachmentTest, BrokenRunnableAndUnopenedFilesAreReported) {
  struct Case {
    const char* name;
    CEnclosure record;
    UINT message;
    bool opens;
  } cases[] = {
      {"a broken block", {"&:&5L", "a.txt", ENCLOSURE_UUENCODE}, IDS_ATTACHMENT_BROKEN, false},
      {"broken Base 64", {"aGVs*bG8K", "a.txt", ENCLOSURE_BASE64}, IDS_ATTACHMENT_BROKEN, false},
      {"a shell script by name", {kHelloBlock, "run.sh", ENCLOSURE_UUENCODE}, IDS_ATTACHMENT_RUNNABLE, false},
      {"a Windows program by name", {kHelloBlock, "SETUP.EXE", ENCLOSURE_UUENCODE}, IDS_ATTACHMENT_RUNNABLE, false},
      {"a desktop launcher by name", {kHelloBlock, "a.desktop", ENCLOSURE_UUENCODE}, IDS_ATTACHMENT_RUNNABLE, false},
      {"a script by content",
       {"IyEvYmluL3NoCmVjaG8gaGkK", "notes.txt", ENCLOSURE_BASE64},
       IDS_ATTACHMENT_RUNNABLE,
       false},
      {"an ELF program by content", {"f0VMRgIBAQ==", "picture.jpg", ENCLOSURE_BASE64}, IDS_ATTACHMENT_RUNNABLE, false},
  };
  for (const auto& c : cases) {
    // The box and opener logs run on through the loop, so each case is measured by what it adds.
    const size_t before = opener_.opened().size();
    const size_t boxes = ui_.boxes().size();
    OpenAttachment(c.record);
    ASSERT_EQ(ui_.boxes().size(), boxes + 1) << c.name;
    EXPECT_EQ(ui_.boxes().back().text, qv::LoadString(c.message)) << c.name;
    EXPECT_EQ(ui_.boxes().back().type, MB_ICONEXCLAMATION) << c.name;
    EXPECT_EQ(opener_.opened().size(), before + (c.opens ? 1 : 0)) << c.name;
  }
  EXPECT_TRUE(files_.records().empty());

  opener_.SetAnswer(false);
  OpenAttachment({kHelloBlock, "a.txt", ENCLOSURE_UUENCODE});
  EXPECT_EQ(ui_.boxes().back().text, qv::LoadString(IDS_CANNOT_OPEN_FILE));
  EXPECT_EQ(files_.records().size(), 1u);
}

// One run has ended and another is still live when the third cleans up; only the ended one's
// folder may go. The inner block ends the first run, while live has to stay in scope until the
// checks are done.
TEST(LaunchedFiles, EndedRunsAreRemovedAtStartAndLiveOnesKept) {
  qvtest::TempDir dir;
  const std::string base = dir.file("private");
  std::string ended;
  {
    qv::LaunchedFiles run(base);
    ASSERT_FALSE(run.CreateFile("a.txt", "x").empty());
    ended = run.runFolder();
  }
  EXPECT_TRUE(qvtest::ReadFileBytes(ended + "/a.txt") == "x");  // nothing deleted at exit
  qv::LaunchedFiles live(base);
  ASSERT_TRUE(live.Start());
  qv::LaunchedFiles next(base);
  ASSERT_TRUE(next.CleanUp());
  ASSERT_TRUE(next.Start());
  struct stat st;
  EXPECT_NE(lstat(ended.c_str(), &st), 0);
  EXPECT_EQ(lstat(live.runFolder().c_str(), &st), 0);
  EXPECT_NE(live.runFolder(), next.runFolder());

  // A private folder that is a link is refused.
  ASSERT_EQ(symlink(base.c_str(), dir.file("link").c_str()), 0);
  // The link points to a usable private folder and is refused all the same, so no file can be
  // created through it.
  qv::LaunchedFiles linked(dir.file("link"));
  EXPECT_FALSE(linked.CleanUp());
  EXPECT_FALSE(linked.Start());
  EXPECT_EQ(linked.CreateFile("a.txt", "x"), "");
}
