/*
 * Checks the helpers that split, join and clean file names, mostly through tables of input and
 * expected result. Two concerns run through them: a byte 0x5C or a dot may be the second half of a
 * double-byte character and then separates nothing, and a name from outside is held to stricter
 * rules than one the user typed. The helpers signal a refusal through their result, an empty
 * string, "_" or -1, so callers have to test for it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "store/PathNames.h"
#include "support/TempDir.h"
#include "support/TestValues.h"

namespace {

const std::string kTrail5C = "\x95\x5c";  // a kanji whose trail byte is '\'

using qvtest::EnvVar;

}  // namespace

// The last separator splits the path and stays with the folder, so "a\b/c" gives "a\b/" and "c". A
// drive colon counts as one too and gets a slash added. The text ends at a NUL: the six bytes of
// "a/b", NUL, "/c" are read as "a/b", hence the explicit length in the table.
TEST(PathNames, FileNameAndFolderParts) {
  struct Case {
    const char* name;
    std::string path;
    std::string file;
    std::string folder;
  } cases[] = {
      {"slash", "/home/u/a.txt", "a.txt", "/home/u/"},
      {"backslash", "dir\\a.txt", "a.txt", "dir\\"},
      {"last of mixed separators", "a\\b/c", "c", "a\\b/"},
      {"drive colon gains a separator", "C:a.txt", "a.txt", "C:/"},
      {"no separator", "a.txt", "a.txt", ""},
      {"trail byte 0x5C is not a separator", "x" + kTrail5C + ".txt", "x" + kTrail5C + ".txt", ""},
      {"trail byte 0x5C after a real separator", "d/" + kTrail5C, kTrail5C, "d/"},
      {"ends in a separator", "d/", "", "d/"},
      {"empty", "", "", ""},
      {"stops at a NUL", std::string("a/b\0/c", 6), "b", "a/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetFileNamePart(c.path), c.file) << c.name;
    EXPECT_EQ(GetFolderPart(c.path), c.folder) << c.name;
  }
}

// Expansion comes before the split: the variable becomes /srv/dl/sub, whose last part is "sub".
// With an outside origin the percent signs are ordinary characters.
TEST(PathNames, OnlyUserPathsAreExpanded) {
  EnvVar v("QVTEST_DL", "/srv/dl/sub");
  EXPECT_EQ(GetFileNamePart("%QVTEST_DL%"), "sub");
  EXPECT_EQ(GetFileNamePart("%QVTEST_DL%", NameOrigin::outside), "%QVTEST_DL%")
      << "a name from the host never pulls in the environment";
}

// Leading blanks of the name go, and a slash is added unless the folder already ends in a
// separator. A folder ending in a kanji with trail byte 0x5C still gets its slash. A user's name
// that holds a separator of its own replaces the folder altogether.
TEST(PathNames, JoinPathForUserNames) {
  EnvVar v("QVTEST_BASE", "/data/quorvel");
  struct Case {
    const char* name;
    std::string folder;
    std::string file;
    std::string want;
  } cases[] = {
      {"environment folder and leading blanks", "%QVTEST_BASE%", "  a.txt", "/data/quorvel/a.txt"},
      {"folder ending in a separator gets no second one", "/tmp/", "a", "/tmp/a"},
      {"folder ending in a backslash gets no second one", "C:\\dl\\", "a", "C:\\dl\\a"},
      {"folder ending in trail byte 0x5C gets one", "/tmp/" + kTrail5C, "a", "/tmp/" + kTrail5C + "/a"},
      {"name holding a backslash is returned as it is", "/tmp", "x\\a", "x\\a"},
      {"name holding a slash is returned as it is", "/tmp", "/etc/a", "/etc/a"},
      {"name with trail byte 0x5C is joined", "/tmp", kTrail5C + ".txt", "/tmp/" + kTrail5C + ".txt"},
      {"empty folder gives the name", "", " a", "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.folder, c.file), c.want) << c.name;
}

// An empty result means refused and must not be used as a path. Blanks are dropped before the test
// for dots, so "  .." is caught as "..", while "..a" passes. A slash counts even after a lead
// byte, because the file system splits there whatever the encoding says.
TEST(PathNames, JoinPathRefusesOutsideNamesThatLeaveTheFolder) {
  struct Case {
    const char* name;
    std::string file;
    std::string want;
  } cases[] = {
      {"plain name", "a.txt", "/dl/a.txt"},
      {"leading blanks dropped", "  a.txt", "/dl/a.txt"},
      {"trail byte 0x5C is not a separator", kTrail5C + ".txt", "/dl/" + kTrail5C + ".txt"},
      {"dots inside a name are fine", "..a", "/dl/..a"},
      {"parent folder", "..", ""},
      {"this folder", ".", ""},
      {"blanks before the parent folder", "  ..", ""},
      {"slash", "../etc/passwd", ""},
      {"absolute path", "/etc/passwd", ""},
      {"backslash", "sub\\a", ""},
      {"slash after a lead byte still separates on disk", "\x82/x", ""},
      {"empty", "", ""},
      {"only blanks", "   ", ""},
      {"a NUL cuts the name first", std::string("ok\0/../x", 8), "/dl/ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinPath("/dl", c.file, NameOrigin::outside), c.want) << c.name;
}

// The base is cut or padded to 8 bytes, the extension cut to 3 but never padded. A character that
// would straddle a limit is dropped whole: after the 7 bytes of ABCDEFG a pair would need bytes 8
// and 9, so a blank fills byte 8. A dot that follows a lead byte belongs to that character, so
// "ab\x82.txt" has no extension and fills 7 bytes of the base.
TEST(PathNames, FormatName83) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  } cases[] = {
      {"short name padded", "README.TXT", "README  .TXT"},
      {"long parts cut", "LONGFILENAME.HTML", "LONGFILE.HTM"},
      {"text before the first dot", "a.b.c", "a       .b.c"},
      {"no extension", "NOEXT", "NOEXT   ."},
      {"dot after a lead byte is its trail byte", "ab\x82.txt", "ab\x82.txt ."},
      {"dangling lead byte does not reach the dot", "abc\x82", "abc     ."},
      {"pair straddling byte 8 is left out", "ABCDEFG\x8a\xbf.TXT", "ABCDEFG .TXT"},
      {"pair straddling the extension's end is left out", "A.BC\x8a\xbf", "A       .BC"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatName83(c.in), c.want) << c.name;
}

// The long form replaces byte for byte, so the length stays, and turns an empty or dots-only name
// into "_". The short form first cuts to 12 bytes without splitting a pair, then removes blanks; a
// blank after the dot ends the name there, so "a.b c" becomes "a.b".
TEST(PathNames, MakeFileNameSafe) {
  struct Case {
    const char* name;
    std::string in;
    bool shortForm;
    std::string want;
  } cases[] = {
      {"separators and wildcards become blanks", "a/b\\c:d*e?f\"g<h>i|j", false, "a b c d e f g h i j"},
      {"kept punctuation", "a.$%'-_@~!(){}^#&+,;=[]`z", false, "a.$%'-_@~!(){}^#&+,;=[]`z"},
      {"control bytes become blanks", "a\x01\tb\x7f", false, "a  b "},
      {"0x80 becomes a blank",
       "a\x80"
       "b",
       false, "a b"},
      {"half-width katakana and high bytes stay", "\xb1\xdf\xfd", false, "\xb1\xdf\xfd"},
      {"kanji with trail byte 0x5C stays whole", kTrail5C + ".txt", false, kTrail5C + ".txt"},
      {"lead byte before a byte that cannot trail", "a\x81/b", false, "a  b"},
      {"dangling lead byte", "ab\x82", false, "ab "},
      {"parent folder", "..", false, "_"},
      {"this folder", ".", false, "_"},
      {"empty", "", false, "_"},
      {"only separators keep their blanks", "//", false, "  "},
      {"short form compacts blanks", "My Doc.txt", true, "MyDoc.txt"},
      {"short form cuts to 12 bytes first", "ABCDEFGHIJKLMNOP.TXT", true, "ABCDEFGHIJKL"},
      {"short form keeps a pair at byte 11 out", "ABCDEFGHIJK\x8a\xbfZ", true, "ABCDEFGHIJK"},
      {"short form: a blank after the dot ends the name", "a.b c", true, "a.b"},
      {"short form of blanks only", "   ", true, "_"},
      {"short form of dots and blanks", ". .", true, "_"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeFileNameSafe(c.in, c.shortForm), c.want) << c.name;
}

// After the kind letter the extension holds a number in base 26, low place first: letter minus 'A'
// plus 26 times digit minus '0'. AB1 is 1 + 26 = 27, and AA: is 260 because ':' follows '9' and
// counts as ten. Anything not exactly three characters long gives -1.
TEST(PathNames, ExtensionNumberOfPlaceFiles) {
  struct Case {
    const char* name;
    std::string file;
    int want;
  } cases[] = {
      {"first number", "FSOFT.AA0", 0},
      {"letter counts units", "FSOFT.CZ0", 25},
      {"digit counts 26s", "FSOFT.AB1", 27},
      {"characters after '9' count on", "X.AA:", 260},
      {"kind letters of the digits", "X.2C0", 2},
      {"lower-case kind letter", "X.aA1", 26},
      {"two-character extension", "X.AA", -1},
      {"four-character extension", "X.AAA0", -1},
      {"no extension", "FSOFT", -1},
      {"dot at the end", "FSOFT.", -1},
      {"dot after a lead byte is no extension", "X\x82.AA0", -1},
      {"lower-case number letter", "X.Aa0", -1},
      {"digit below '0'", "X.AA/", -1},
      {"kind letter outside the alphabet", "X.zA0", -1},
      {"empty", "", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(GetExtensionNumber(c.file), c.want) << c.name;
}

// True for regular files alone, so existing is not enough: a folder and a device both exist and
// are refused.
TEST(PathNames, IsPlainFile) {
  qvtest::TempDir dir;
  qvtest::WriteFileBytes(dir.file("f"), "x");
  EXPECT_TRUE(IsPlainFile(dir.file("f")));
  EXPECT_FALSE(IsPlainFile(dir.path())) << "a folder";
  EXPECT_FALSE(IsPlainFile(dir.file("missing")));
  EXPECT_FALSE(IsPlainFile("/dev/null")) << "a device is no plain file";
  EXPECT_FALSE(IsPlainFile(""));
}
