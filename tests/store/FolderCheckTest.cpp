/*
 * Runs CheckAndCreatePath against a temporary folder and compares its answer, the caller's string,
 * the message boxes and the folders left on disk. The main test is a table: each row gives a name,
 * a mode and the user's answer, and one loop applies the same checks to it. The rows share one
 * folder and two environment variables, prepared before the table is built, while the recording UI
 * is new for each row. The second test looks at the question's buttons and at the permissions of a
 * new folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Win32Types.h"
#include "store/FolderCheck.h"
#include "store/NifDoc.h"
#include "store/StoreTexts.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string Box(UINT id, const std::string& argument) { return CNifDoc::FormatString(id, argument); }

}  // namespace

TEST(FolderCheck, Cases) {
  qvtest::TempDir dir;
  const std::string base = dir.path();
  fs::create_directories(base + "/DATA");
  qvtest::WriteFileBytes(base + "/FILE", "x");
  setenv("QV_CHECK_DIR", base.c_str(), 1);
  // Turns the 16 typed bytes of "/%QV_CHECK_LONG%" into a name of 301 bytes, past the 260 that the
  // table treats as the limit. The refusal must still show the 16 typed bytes, not the expanded
  // name.
  setenv("QV_CHECK_LONG", std::string(300, 'a').c_str(), 1);

  struct Case {
    const char* name;
    std::string path;
    int mode;
    // Filled in even where no question is expected: the mode 0 row that makes Z/Y answers IDNO and
    // still wants the folders, so a question asked there would show up.
    int answer;
    BOOL want;
    std::string wantPath;                // the caller's string afterwards
    std::vector<std::string> wantBoxes;  // texts of the message boxes, in order
    std::string mustExist;               // a folder that must exist afterwards ("" none)
    std::string mustNotExist;
  };
  const std::vector<Case> cases = {
      {"an empty name", "", 1, IDYES, FALSE, "", {Box(IDS_PATH_EMPTY, "")}, "", ""},
      {"an empty name, quietly", "", 2, IDYES, FALSE, "", {}, "", ""},
      {"the root passes as it is", "/", 1, IDYES, TRUE, "/", {}, "", ""},
      {"an existing folder gains its separator", base + "/DATA", 1, IDYES, TRUE, base + "/DATA/", {}, "", ""},
      {"one that has it stays", base + "/DATA/", 1, IDYES, TRUE, base + "/DATA/", {}, "", ""},
      {"a variable stays in the text", "%QV_CHECK_DIR%/DATA", 2, IDYES, TRUE, "%QV_CHECK_DIR%/DATA/", {}, "", ""},
      {"a relative name is refused", "DATA", 0, IDYES, FALSE, "DATA", {Box(IDS_PATH_INVALID, "DATA")}, "", ""},
      {"an existing file is refused even in mode 0",
       base + "/FILE",
       0,
       IDYES,
       FALSE,
       base + "/FILE",
       {Box(IDS_PATH_INVALID, base + "/FILE")},
       "",
       ""},
      {"a name longer than 260 bytes",
       "/" + std::string(260, 'n'),
       0,
       IDYES,
       FALSE,
       "/" + std::string(260, 'n'),
       {Box(IDS_PATH_INVALID, "/" + std::string(260, 'n'))},
       "",
       ""},
      {"a variable that makes it too long is refused as typed",
       "/%QV_CHECK_LONG%",
       0,
       IDYES,
       FALSE,
       "/%QV_CHECK_LONG%",
       {Box(IDS_PATH_INVALID, "/%QV_CHECK_LONG%")},
       "",
       ""},
      {"mode 1, Yes: one question, then every folder on the way",
       base + "/A/B/C",
       1,
       IDYES,
       TRUE,
       base + "/A/B/C/",
       {Box(IDS_PATH_CREATE, base + "/A/B/C")},
       base + "/A/B/C",
       ""},
      {"mode 1, No: no folder and no further message",
       base + "/N/O",
       1,
       IDNO,
       FALSE,
       base + "/N/O",
       {Box(IDS_PATH_CREATE, base + "/N/O")},
       "",
       base + "/N"},
      {"mode 2 never creates", base + "/Q", 2, IDYES, FALSE, base + "/Q", {}, "", base + "/Q"},
      {"mode 0 creates without asking", base + "/Z/Y/", 0, IDNO, TRUE, base + "/Z/Y/", {}, base + "/Z/Y", ""},
      {"a folder that cannot be made",
       base + "/FILE/SUB",
       0,
       IDYES,
       FALSE,
       base + "/FILE/SUB",
       {Box(IDS_PATH_INVALID, base + "/FILE/SUB")},
       "",
       ""},
  };
  for (const Case& c : cases) {
    qvtest::RecordingUi ui;
    ui.SetAnswer(c.answer);
    std::string path = c.path;
    // EXPECT rather than ASSERT: a failing row neither hides the rows after it nor skips the
    // unsetenv calls below.
    EXPECT_EQ(CheckAndCreatePath(path, c.mode), c.want) << c.name;
    EXPECT_EQ(path, c.wantPath) << c.name;
    std::vector<std::string> boxes;
    for (const auto& b : ui.boxes()) {
      boxes.push_back(b.text);
      // The mask keeps the icon bits and drops the button bits, so the Yes/No question passes the
      // same check as the refusals.
      EXPECT_EQ(b.type & 0xF0, MB_ICONEXCLAMATION) << c.name;
    }
    EXPECT_EQ(boxes, c.wantBoxes) << c.name;
    if (!c.mustExist.empty()) {
      EXPECT_TRUE(fs::is_directory(c.mustExist)) << c.name;
    }
    if (!c.mustNotExist.empty()) {
      EXPECT_FALSE(fs::exists(c.mustNotExist)) << c.name;
    }
  }
  unsetenv("QV_CHECK_DIR");
  unsetenv("QV_CHECK_LONG");
}

TEST(FolderCheck, TheQuestionIsYesNo) {
  qvtest::TempDir dir;
  qvtest::RecordingUi ui;
  ui.SetAnswer(IDYES);
  std::string path = dir.path() + "/NEW";
  ASSERT_TRUE(CheckAndCreatePath(path, 1));
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].type, MB_YESNO | MB_ICONEXCLAMATION);
  // Masking with perms::all leaves the nine rwx bits, so exactly 0700 is required, while a
  // set-group-ID bit inherited from the parent folder does not matter.
  EXPECT_EQ((fs::status(dir.path() + "/NEW").permissions() & fs::perms::all), fs::perms::owner_all)
      << "folders are made for the user only";
}
