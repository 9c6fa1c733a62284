// Renaming and deleting a downloaded file: never over an existing file,
// the user's choice when the old file is gone, links removed as links, and
// every failure told with its message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/StringTable.h"
#include "store/DownloadedFile.h"
#include "store/NifDoc.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The temporary stream is destroyed at the end of the statement, so the file is flushed and closed
// before the caller goes on.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A missing file reads as an empty string, so comparing with "A" also proves that the file is
// there.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DownloadedFile, Renames) {
  qvtest::TempDir dir;
  const std::string a = dir.path() + "/a.lzh";
  const std::string b = dir.path() + "/b.lzh";
  const std::string gone = dir.path() + "/gone.lzh";
  struct Case {
    const char* what;
    std::string from, to;
    int answer;
    BOOL result;
    UINT message;  // 0: none
  } cases[] = {
      {"onto an existing file", a, b, IDOK, FALSE, IDS_FILE_EXISTS},
      {"into a folder that does not exist", a, dir.path() + "/no/such/c.lzh", IDOK, FALSE, IDS_RENAME_FAILED},
      {"to an empty name", a, "", IDOK, FALSE, IDS_RENAME_FAILED},
      {"a lost download, taken as the existing file", gone, b, IDYES, TRUE, IDS_ADOPT_DOWNLOADED_FILE},
      {"a lost download, not taken", gone, b, IDNO, FALSE, IDS_ADOPT_DOWNLOADED_FILE},
      {"neither file there", gone, dir.path() + "/none.lzh", IDOK, FALSE, 1106},
      {"a plain rename", a, dir.path() + "/d.lzh", IDOK, TRUE, 0},
  };
  // Each row is one call: the answer the user would give, the expected result and the one message
  // box expected, if any. The two rows with a lost download differ only in the answer, IDYES or
  // IDNO, and that alone decides the result.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files are written anew for each row, so no row depends on what an earlier one renamed.
    Write(a, "A");
    Write(b, "B");
    qvtest::RecordingUi ui;
    ui.SetAnswer(c.answer);
    EXPECT_EQ(RenameDownloadedFile(c.from, c.to), c.result);
    const auto boxes = ui.boxes();
    if (c.message == 0) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(Read(c.to), "A");
      EXPECT_FALSE(fs::exists(a));
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      const std::string text = qv::LoadString(c.message);
      // Only the first four bytes are compared, which leaves out whatever the call inserts further
      // on in the text.
      EXPECT_EQ(boxes[0].text.substr(0, 4), text.substr(0, 4));
      EXPECT_EQ(Read(b), "B") << "an existing file is never replaced";
    }
    // A refused rename must also leave its source as it was. Rows starting from the missing file
    // have nothing to check here.
    if (c.from == a && !c.result) {
      EXPECT_EQ(Read(a), "A");
    }
  }
}

TEST(DownloadedFile, DeletesFilesAndLinksButNoFolder) {
  qvtest::TempDir dir;
  const std::string target = dir.path() + "/target";
  const std::string link = dir.path() + "/link";
  const std::string folder = dir.path() + "/folder";
  Write(target, "keep");
  fs::create_symlink(target, link);
  fs::create_directory(folder);
  qvtest::RecordingUi ui;
  EXPECT_TRUE(DeleteDownloadedFile(link));
  // symlink_status looks at the link itself. A plain exists(link) would follow it and report on
  // the target instead.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_EQ(Read(target), "keep") << "the link's target is untouched";
  EXPECT_TRUE(ui.boxes().empty());

  EXPECT_FALSE(DeleteDownloadedFile(folder));
  EXPECT_TRUE(fs::is_directory(folder));
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_NE(ui.boxes()[0].text.find(folder), std::string::npos);
  // A "%2" still in the text would mean that the second argument was never filled in.
  EXPECT_EQ(ui.boxes()[0].text.find("%2"), std::string::npos) << "the system's reason is given";

  EXPECT_TRUE(DeleteDownloadedFile(target));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(DeleteDownloadedFile(target)) << "a file already gone";
}

}  // namespace
