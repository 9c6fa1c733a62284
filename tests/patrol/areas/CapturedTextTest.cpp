// Captured host texts: how they are cut, and that only a changed text adds
// a message to its place.
#include <gtest/gtest.h>

#include <string>

#include "patrol/areas/CapturedText.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

namespace {

using qvtest::Sjis;

// One row of the table: text is cut with the forum switch and the line counts to drop at head and
// tail, and kept is the exact result.
struct CutCase {
  const char* fault;
  std::string text;
  bool forum;
  int head, tail;
  std::string kept;
};

class CutText : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutText, KeepsWhatTheRulesLeave) {
  const CutCase& c = GetParam();
  EXPECT_EQ(CutCapturedText(c.text, c.forum, c.head, c.tail), c.kept);
}

// The heading line alone, with its CR LF. The forum rows put a line of figures after it, and the
// cut must take both lines, with or without a line end after the figures.
const std::string kStatus = Sjis("リアルタイム会議ステータスチャンネル (人数)\r\n");

// Head 2 on a, b, c drops just a, while tail 2 drops both b and c. An unfinished last line counts
// as a tail line. A forum text loses up to two leading line ends: three become one.
INSTANTIATE_TEST_SUITE_P(
    Table, CutText,
    ::testing::Values(CutCase{"plain", "a\r\nb\r\n", false, 0, 0, "a\r\nb\r\n"},
                      CutCase{"no line end stays whole", "abc", false, 1, 1, "abc"},
                      CutCase{"too few lines stay whole", "a\r\nb\r\n", false, 1, 1, "a\r\nb\r\n"},
                      CutCase{"head cuts one line only", "a\r\nb\r\nc\r\n", false, 2, 0, "b\r\nc\r\n"},
                      CutCase{"tail prompt cut", "a\r\nb\r\nprompt", false, 0, 1, "a\r\nb\r\n"},
                      CutCase{"tail full lines cut", "a\r\nb\r\nc\r\n", false, 0, 2, "a\r\n"},
                      CutCase{"head and tail", "h\r\na\r\nb\r\nt", false, 1, 1, "a\r\nb\r\n"},
                      CutCase{"forum leading line ends", "\r\n\r\n\r\nx\r\n", true, 0, 0, "\r\nx\r\n"},
                      CutCase{"not a forum keeps them", "\r\nx\r\n", false, 0, 0, "\r\nx\r\n"},
                      CutCase{"forum status block cut", "a\r\n" + kStatus + " 12 3\r\nb\r\n", true, 0, 0, "a\r\nb\r\n"},
                      CutCase{"status block at the end", "\r\na\r\n" + kStatus + " 12", true, 0, 0, "a\r\n"},
                      CutCase{"status kept outside forums", kStatus + "x\r\n", false, 0, 0, kStatus + "x\r\n"},
                      CutCase{"negative skips", "a\r\nb", false, -3, -1, "a\r\nb"},
                      CutCase{"empty", "", true, 1, 1, ""}),
    qvtest::ByFault());

class StoreText : public ::testing::Test {
 protected:
  // The head takes index 0, so the first stored text gets index 1. The data file must be open
  // before a body can be kept, and a failed ASSERT here skips the test body.
  void SetUp() override {
    list_.Load(dir_.file("FABC.MD0"), &place_);
    list_.AddItemDefaults(-1, 0, 0, "FABC.MD0", "ROOM", KIND_SUBFOLDER, 0);
    ASSERT_EQ(list_.OpenDataFile(), 0);
  }
  void TearDown() override { list_.CloseDataFile(); }
  // Gives the index of the new message, or -1 when nothing was added. The 7 is the patrol number
  // checked later in m_nPatrol.
  int Store(const std::string& text, bool homeParty = false) {
    return StoreCapturedTextIn(&list_, text, homeParty, kOpeningTextTitle, FILETIME{5, 6}, 7);
  }

  // Members go in reverse order, so the list is destroyed before the place it was given and before
  // the folder with its files.
  qvtest::TempDir dir_;
  CItem place_;
  CItemArray list_;
};

TEST_F(StoreText, OnlyAChangedTextAddsAMessage) {
  const int first = Store("hello\r\nworld\r\n");
  ASSERT_EQ(first, 1);
  EXPECT_EQ(list_.GetParent(first), 0);
  EXPECT_EQ(list_.GetKind(first), KIND_MESSAGE);
  EXPECT_EQ(list_.GetNumber(first), 0);
  EXPECT_EQ(list_.GetTitle(first), kOpeningTextTitle);
  EXPECT_EQ(list_.GetLineCount(first), 2);
  EXPECT_EQ(list_.GetAt(first)->m_nExtra, -1);
  EXPECT_EQ(list_.GetAt(first)->m_nPatrol, 7);
  std::string body;
  list_.GetBodyText(&body, first);
  EXPECT_EQ(body, "hello\r\nworld\r\n");

  EXPECT_EQ(Store("hello\r\nworld\r\n"), -1);
  EXPECT_EQ(Store("hello\r\nthere\r\n"), 2);
  EXPECT_EQ(Store("hello\r\nthere\r\n"), -1);
  EXPECT_EQ(Store(""), -1);
  // The head and two messages: the two repeats and the empty text added nothing.
  EXPECT_EQ(list_.GetCount(), 3);
}

// The first text is at 1 and message 12 at 2, so the same text is stored again at 3. Message 13
// then stands at 4, and the home party search passes over it to 3.
TEST_F(StoreText, ComparesWithTheLastEntryOrAHomePartysLastUnnumbered) {
  ASSERT_EQ(Store("same\r\n"), 1);
  list_.AddItemDefaults(0, 12, 0, "ID", "a message", KIND_MESSAGE, 0);
  // Elsewhere the last entry is a numbered message: the text counts as new.
  EXPECT_EQ(Store("same\r\n"), 3);
  list_.AddItemDefaults(0, 13, 0, "ID", "another", KIND_MESSAGE, 0);
  // In a home party the last entry of number 0 is the text kept before.
  EXPECT_EQ(Store("same\r\n", true), -1);
}

}  // namespace
