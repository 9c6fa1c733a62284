/*
 * Checks how a place's id, kind and number become the names of its index and body files, and how
 * free numbers are found for numbered files. Name building is tested on tables of accepted and
 * refused input, with the user folder set first because body names come back as full paths. The
 * counter tests write files, or pretend that they exist, and then ask for the next number. Each
 * counter remembers the last number it gave and skips names already on disk, so both the counter
 * and the folder decide the result.
 */
#include <gtest/gtest.h>

#include <string>

#include "DocFixture.h"
#include "platform/File.h"
#include "store/StoreEvents.h"

using qvtest::Sjis;

// The kind picks the first character of the extension, one for the index and one for the body. The
// number fills the other two: number % 26 counts from 'A' and number / 26 counts from '0'. Room 30
// is 1 * 26 + 4, so it ends in E1; 1143 is 43 * 26 + 25, which ends in Z and '[', the character 43
// after '0'.
TEST(PlaceFileNames, TheDefaultPlacesAndTheExamples) {
  struct Case {
    const char* name;
    std::string id;
    int kind, number;
    const char* index;
    const char* body;
  } cases[] = {
      {"received mail", "MAIL", KIND_RECEIVED_MAIL_PLACE, 0, "MAIL.SA0", "MAIL.TA0"},
      {"mail to send", "MAIL", KIND_OUTGOING_MAIL_PLACE, 0, "MAIL.UA0", "MAIL.VA0"},
      {"send log", "MAIL", KIND_MAIL_SEND_LOG, 0, "MAIL.6A0", "MAIL.7A0"},
      {"templates", "~MSGTMPL", KIND_TEMPLATE_PLACE, 0, "~MSGTMPL.WA0", "~MSGTMPL.XA0"},
      {"usage statement", "BILL3M", KIND_BILLING, 0, "BILL3M.YA0", "BILL3M.ZA0"},
      {"service notices", "NEW", KIND_SERVICE_NOTICES, 0, "NEW.2A0", "NEW.3A0"},
      {"clipping service", "CLIP", KIND_CLIP_SERVICE, 0, "CLIP.aA0", "CLIP.bA0"},
      {"conference room 3", "FABC", KIND_CONFERENCE, 3, "FABC.MD0", "FABC.ND0"},
      {"conference room 30", "FABC", KIND_CONFERENCE, 30, "FABC.ME1", "FABC.NE1"},
      {"first mail folder", "~M000001", KIND_MAIL_FOLDER, 0, "~M000001.4A0", "~M000001.5A0"},
      {"a clipping folder is filed as a mail folder with number 0", "~C000002", KIND_CLIP_FOLDER, 5, "~C000002.4A0",
       "~C000002.5A0"},
      {"a forum", "FABC", KIND_FORUM, 0, "FABC.0A0", "FABC.1A0"},
      {"a home party", "HPDEMO", KIND_HOME_PARTY, 0, "HPDEMO.AA0", "HPDEMO.BA0"},
      {"number 259 is the last with a digit", "FABC", KIND_LIBRARY, 259, "FABC.OZ9", "FABC.PZ9"},
      {"number 1143 is the last one allowed", "FABC", KIND_CONFERENCE, 1143, "FABC.MZ[", "FABC.NZ["},
      {"an empty id stays allowed", "", KIND_CONFERENCE, 1, ".MB0", ".NB0"},
      {"eight bytes are allowed", "ABCDEFGH", KIND_CONFERENCE, 0, "ABCDEFGH.MA0", "ABCDEFGH.NA0"},
      {"trail byte 0x5C is not a path separator", Sjis("ソ"), KIND_HOME_PARTY, 0, "\x83\x5c.AA0", "\x83\x5c.BA0"},
  };
  CNifDoc doc;
  doc.SetUserFolder("/data/ABC12345");
  for (const auto& c : cases) {
    std::string index, body;
    ASSERT_TRUE(CNifDoc::MakeIndexFileName(&index, c.id, c.kind, c.number)) << c.name;
    EXPECT_EQ(index, c.index) << c.name;
    ASSERT_TRUE(doc.MakeTextFileName(&body, c.id, c.kind, c.number)) << c.name;
    // The table holds CP932 bytes but a full path is UTF-8, so the expected name goes through
    // GetUserFilePath before the comparison.
    std::string expected;
    ASSERT_TRUE(doc.GetUserFilePath(&expected, c.body)) << c.name;
    EXPECT_EQ(body, expected) << c.name;
  }
  std::string path;
  ASSERT_TRUE(doc.GetUserFilePath(&path, "FABC.ND0"));
  EXPECT_EQ(path, "/data/ABC12345/FABC.ND0");
  // Names reach the file system as UTF-8.
  ASSERT_TRUE(doc.MakeTextFileName(&path, Sjis("ソ"), KIND_HOME_PARTY, 0));
  EXPECT_EQ(path, "/data/ABC12345/ソ.BA0");
}

// Number 1144 is 44 * 26 + 0, and the character 44 after '0' is a backslash, so the range has to
// end at 1143.
TEST(PlaceFileNames, NamesThatCouldLeaveTheFolderAreRefused) {
  struct Case {
    const char* name;
    std::string id;
    int kind, number;
  } cases[] = {
      {"a slash makes a path", "../X", KIND_CONFERENCE, 0},
      {"a backslash outside a pair would separate", "A\\B", KIND_CONFERENCE, 0},
      {"a NUL byte cuts the name", std::string("AB\0C", 4), KIND_CONFERENCE, 0},
      {"a control byte breaks the name", "A\nB", KIND_CONFERENCE, 0},
      {"DEL is a control byte", "A\x7f", KIND_CONFERENCE, 0},
      {"nine bytes do not fit the head id", "ABCDEFGHI", KIND_CONFERENCE, 0},
      {"a lead byte without its trail byte", "AB\x83", KIND_CONFERENCE, 0},
      {"a byte that is no CP932 character", "A\xff", KIND_CONFERENCE, 0},
      {"number 1144 would give the digit backslash", "FABC", KIND_CONFERENCE, 1144},
      {"a negative number", "FABC", KIND_CONFERENCE, -1},
      {"a folder has no place files", "FABC", KIND_FOLDER, 0},
      {"a message shortcut has no place files", "FABC", KIND_MESSAGE_SHORTCUT, 0},
      {"an unknown kind", "FABC", 18, 0},
  };
  CNifDoc doc;
  doc.SetUserFolder("/data/ABC12345");
  for (const auto& c : cases) {
    // The old text shows that a refused name empties the output, so a caller that ignores the
    // result cannot go on with an earlier name.
    std::string out = "stale";
    EXPECT_FALSE(CNifDoc::MakeIndexFileName(&out, c.id, c.kind, c.number)) << c.name;
    EXPECT_EQ(out, "") << c.name;
    EXPECT_FALSE(doc.MakeTextFileName(&out, c.id, c.kind, c.number)) << c.name;
  }
}

TEST(NumberedFiles, TheNextFreeNumberWrapsAfter999999) {
  qvtest::DocFixture f;
  qvtest::WriteFileBytes(f.UserFile("~C000001.MSG"), "x");
  qvtest::WriteFileBytes(f.UserFile("~C000003.MSG"), "x");
  // Number 1 is taken, so 2 comes back. No file 2 is written, yet the next call goes on from the
  // counter, skips 3 and gives 4.
  EXPECT_EQ(f.doc.NewComposedNumber(), 2);
  EXPECT_EQ(f.doc.NewComposedNumber(), 4);
  EXPECT_EQ(f.doc.m_nComposedCounter, 4);
  f.doc.m_nComposedCounter = 999999;
  // After 999999 the search starts again at 1, which is taken. Number 2 was given out before, but
  // without a file it counts as free.
  EXPECT_EQ(f.doc.NewComposedNumber(), 2);
  // Each counter has its own pattern.
  qvtest::WriteFileBytes(f.UserFile("~T000001.MSG"), "x");
  qvtest::WriteFileBytes(f.UserFile("~M000001.4A0"), "x");
  EXPECT_EQ(f.doc.NewTemplateNumber(), 2);
  EXPECT_EQ(f.doc.NewMailFolderNumber(), 2);
  // The files ~C000001.MSG and ~C000003.MSG belong to composed messages and do not block clipping
  // folder numbers, although both names start with ~C.
  EXPECT_EQ(f.doc.NewClipFolderNumber(), 1);
  f.doc.m_nClipFolderCounter = 999998;
  EXPECT_EQ(f.doc.NewClipFolderNumber(), 999999);
}

TEST(NumberedFiles, EveryNameTakenGivesZeroAndAnEvent) {
  qvtest::DocFixture f;
  f.doc.m_nTemplateCounter = 500;
  // Only names that start with ~T and end in .MSG are reported as existing. The size test keeps
  // size() - 4 from wrapping below zero on a short path.
  qv::FileFaults::PretendExisting([](const std::string& path) {
    return path.find("/~T") != std::string::npos && path.size() > 4 && path.compare(path.size() - 4, 4, ".MSG") == 0;
  });
  EXPECT_EQ(f.doc.NewTemplateNumber(), 0);
  qv::FileFaults::Reset();
  // A failed search leaves the counter where it was, so the next call, with the pretended files
  // gone, gives 501.
  EXPECT_EQ(f.doc.m_nTemplateCounter, 500);
  EXPECT_TRUE(f.HasEvent(IDS_NO_FREE_NUMBER, "~T%06d.MSG"));
  EXPECT_EQ(f.doc.NewTemplateNumber(), 501);
}

TEST(PlaceFileNames, PlaceFilesExistLooksForTheIndexFile) {
  qvtest::DocFixture f;
  f.BuildTree();
  CItemArray& tree = f.doc.GetPlaceTree();
  const int folder = tree.AddItemDefaults(0, 0, 0, "FABC", "folder", KIND_FOLDER, 0);
  EXPECT_FALSE(f.doc.PlaceFilesExist(2));
  // An empty index file is enough: no body file FABC.ND0 is written, and the place still counts as
  // having files.
  qvtest::WriteFileBytes(f.UserFile("FABC.MD0"), "");
  EXPECT_TRUE(f.doc.PlaceFilesExist(2));
  EXPECT_FALSE(f.doc.PlaceFilesExist(3));
  // The folder has the id FABC as well, but its kind has no place file names, so the index file
  // just written is not taken for its own.
  EXPECT_FALSE(f.doc.PlaceFilesExist(folder));
  EXPECT_FALSE(f.doc.PlaceFilesExist(99));
}
