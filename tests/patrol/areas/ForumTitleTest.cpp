// The title line of a forum's opening, split from the captured text.
#include <gtest/gtest.h>

#include <string>

#include "patrol/areas/ForumTitle.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

namespace {

using qvtest::Sjis;

// end goes to Split unchanged and picks the line that counts as the title: with 0 it is the last
// line of the text, with 2 the fourth from the end. The three strings are compared when ok is
// true, so refused cases leave them empty.
struct TitleCase {
  const char* fault;
  std::string text;
  int end;
  bool ok;
  std::string name, shortName, opening;
};

class ForumTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ForumTitle, SplitsOnlyAWellFormedTitleLine) {
  const TitleCase& c = GetParam();
  CForumTitle t;
  // A wrong verdict ends the case here, so fields that Split may not have filled are not compared.
  ASSERT_EQ(CForumTitle::Split(c.text, c.end, &t), c.ok);
  if (!c.ok) return;
  EXPECT_EQ(t.name, c.name);
  EXPECT_EQ(t.shortName, c.shortName);
  EXPECT_EQ(t.opening, c.opening);
}

const std::string kTitle = Sjis("＜パソコン通信＞    FPCUG");
// Three lines after the title, with a leading line break and no closing one, put the title exactly
// fourth from the end. Stopping after 2:b, as one case does, leaves a line too few.
const std::string kMenu = "\r\n1:a\r\n2:b\r\n3:c";

// In the pair case the bytes are 88 81 84. 88 81 is one CP932 character, so the 81 84 that would
// spell the closing bracket begins on a trail byte and must not match; a plain byte search would
// accept it.
INSTANTIATE_TEST_SUITE_P(
    Text, ForumTitle,
    ::testing::Values(
        TitleCase{"the last line before FORUM prompt", Sjis("案内\r\n") + kTitle, 0, true, Sjis("パソコン通信"),
                  "FPCUG", Sjis("案内")},
        TitleCase{"the fourth line from the end before the menu prompt", Sjis("案内\r\n") + kTitle + kMenu, 2, true,
                  Sjis("パソコン通信"), "FPCUG", Sjis("案内")},
        TitleCase{"exactly four lines make a title line with no opening", kTitle + kMenu, 2, true, Sjis("パソコン通信"),
                  "FPCUG", ""},
        TitleCase{"fewer than four lines before the menu prompt", kTitle + "\r\n1:a\r\n2:b", 2, false, "", "", ""},
        TitleCase{"trailing blanks of the short name are trimmed", kTitle + "  ", 0, true, Sjis("パソコン通信"),
                  "FPCUG", ""},
        TitleCase{"a line of nine bytes", Sjis("＜ａ＞    "), 0, false, "", "", ""},
        TitleCase{"no leading bracket", Sjis("「パソコン＞    FPCUG"), 0, false, "", "", ""},
        TitleCase{"no closing bracket with four blanks", Sjis("＜パソコン＞   FPCUG"), 0, false, "", "", ""},
        TitleCase{"an empty short name", Sjis("＜パソコン通信＞    "), 0, false, "", "", ""},
        TitleCase{"a short name of nine bytes", Sjis("＜パソコン＞    FPCUGFPCU"), 0, false, "", "", ""},
        TitleCase{"a short name in lower case", Sjis("＜パソコン＞    fpcug"), 0, false, "", "", ""},
        TitleCase{"a short name holding a CR-free control byte", Sjis("＜パソコン＞    FP") + "\x1b" + "X", 0, false,
                  "", "", ""},
        TitleCase{"the closing bracket only across a pair is not one", Sjis("＜") + "\x88\x81\x84    FPCUG", 0, false,
                  "", "", ""},
        TitleCase{"an unknown end", kTitle, 5, false, "", "", ""}),
    qvtest::ByFault());

}  // namespace
