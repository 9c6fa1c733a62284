// The column rules of announcement and board title lines, the home-party
// header split and the subject line of a home-party post.
#include <gtest/gtest.h>

#include <string>

#include "patrol/PatrolSession.h"
#include "patrol/areas/BoardLines.h"
#include "platform/FileTime.h"
#include "support/TempDir.h"

namespace {

using qvtest::Sjis;

// Gives CBoardLines literal host lines and compares the number, date, id, title and handle it
// takes from them, with accepted and rejected lines side by side in tables. Day and ExpectDay turn
// a parsed FILETIME back into calendar fields. The parsing tests run in FixedClock, which holds
// the local date at 20 May 1997, because a board line has only month and day and its year must
// come from the clock. The subject line is built from plain arguments and needs no fixture.
SYSTEMTIME Day(const FILETIME& t) {
  SYSTEMTIME st{};
  qv::FileTimeToSystemTime(t, &st);
  return st;
}

void ExpectDay(const FILETIME& t, int year, int month, int day) {
  const SYSTEMTIME st = Day(t);
  EXPECT_EQ(st.wYear, year);
  EXPECT_EQ(st.wMonth, month);
  EXPECT_EQ(st.wDay, day);
}

class FixedClock : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::SetLocalClockForTesting([] {
      SYSTEMTIME st{};
      st.wYear = 1997;
      st.wMonth = 5;
      st.wDay = 20;
      st.wHour = 12;
      return st;
    });
  }
  // The clock is set through a free function and not kept in the fixture, so an empty function is
  // put back to keep the fixed date out of later tests.
  void TearDown() override { qv::SetLocalClockForTesting({}); }
};

struct NoticeCase {
  const char* what;
  std::string line;
  // Byte offset at which the title starts. "  3   97/04/30    " is 18 bytes long; the menu form
  // uses 22, as the two-character category takes 4 more bytes in Shift JIS.
  int column;
  bool ok;
  int number;
  std::string title;
};

TEST_F(FixedClock, NoticeTitleLines) {
  const NoticeCase cases[] = {
      {"header form", Sjis("  3   97/04/30    オフ会のお知らせ"), 18, true, 3, Sjis("オフ会のお知らせ")},
      {"number left-aligned, title with blanks kept inside", "12    97/05/01    a  b   ", 18, true, 12, "a  b"},
      {"menu form skips the category", Sjis("  7   97/05/02    ■会一般のお知らせ"), 22, true, 7,
       Sjis("一般のお知らせ")},
      {"blank line", "", 18, false, 0, ""},
      {"repeated header", Sjis("番号  日付      題名"), 18, false, 0, ""},
      {"footer", Sjis("読みたい番号を入力してください"), 18, false, 0, ""},
      {"number column not decimal", " 1a   97/05/01    x", 18, false, 0, ""},
      {"no title column", "  3   97/05/01    ", 18, false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CBoardLines::Title t;
    ASSERT_EQ(CBoardLines::ParseNoticeTitle(c.line, c.column, &t), c.ok);
    // A rejected line has no fields worth comparing; the number and title in its case are fillers.
    if (!c.ok) continue;
    EXPECT_EQ(t.number, c.number);
    EXPECT_EQ(t.title, c.title);
  }
  CBoardLines::Title t;
  ASSERT_TRUE(CBoardLines::ParseNoticeTitle("  3   97/04/30    x", 18, &t));
  ExpectDay(t.time, 1997, 4, 30);
  // A date that does not parse gives time 0; the line still is an article.
  ASSERT_TRUE(CBoardLines::ParseNoticeTitle("  3   xx/yy/zz    x", 18, &t));
  EXPECT_EQ(qv::ToTicks(t.time), 0u);
}

// With the clock in May 1997, 05/03 stays in 1997, while 12/24 lies in a month still to come and
// so becomes 24 December 1996.
TEST_F(FixedClock, BoardTitleLinesTakeLastYearForALaterMonth) {
  CBoardLines::Title t;
  ASSERT_TRUE(CBoardLines::ParseBoardTitle(Sjis("  5   ABC12345  05/03         売ります"), &t));
  EXPECT_EQ(t.number, 5);
  EXPECT_EQ(t.id, "ABC12345");
  EXPECT_EQ(t.title, Sjis("売ります"));
  ExpectDay(t.time, 1997, 5, 3);
  ASSERT_TRUE(CBoardLines::ParseBoardTitle("  6   XYZ00001  12/24         x", &t));
  ExpectDay(t.time, 1996, 12, 24);
  // Number, id and date are all valid here, but a line with nothing in the title column is not
  // accepted.
  EXPECT_FALSE(CBoardLines::ParseBoardTitle("  6   XYZ00001  12/24         ", &t));
  EXPECT_FALSE(CBoardLines::ParseBoardTitle("---   --------  -----         -----", &t));
}

struct HeaderCase {
  const char* what;
  std::string subject;
  bool split;
  std::string separators;
  std::string title, handle;
  // The number of the message this one answers, 0 when the subject has no usable RE: mark.
  int answered;
};

TEST_F(FixedClock, HomePartyHeaderSplit) {
  // The number, the bracketed time and the id fill the first 31 bytes; six blanks follow, so the
  // subject starts at byte 37.
  const std::string head = "101  [97/05/01 21:05]  ABC12345      ";
  ASSERT_TRUE(CPatrolSession::IsMessageHeaderLine(head + "x"));
  const HeaderCase cases[] = {
      {"plain subject", "Hello there  ", false, "/", "Hello there", "", 0},
      {"comment, no split", "RE:12 Hi", false, "/", "Hi", "", 12},
      {"handle with split", "Taro/RE:12 Hi", true, "/", "Hi", "Taro", 12},
      {"two-byte separator", Sjis("太郎／元気？"), true, Sjis("／"), Sjis("元気？"), Sjis("太郎"), 0},
      {"separator not used without the flag", "Taro/Hi", false, "/", "Taro/Hi", "", 0},
      {"RE: at the end", "x RE:", false, "", "x RE:", "", 0},
      {"RE:# with digits", "RE:#7 y", false, "", "y", "", 7},
      {"digits not followed by a blank", "RE:7x y", false, "", "RE:7x y", "", 0},
      {"cut two-byte separator", "Taro\x81", true, "\x81", "Taro", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CBoardLines::HomePartyHeader h;
    // With the split on, "Taro/RE:12 Hi" gives the handle Taro, the answered number 12 and the
    // title Hi. Without it, "Taro/Hi" stays whole as the title.
    CBoardLines::SplitHomePartyHeader(head + c.subject, c.split, c.separators, &h);
    // Number and id come from the fixed columns, so no form of subject may change them.
    EXPECT_EQ(h.number, 101);
    EXPECT_EQ(h.id, "ABC12345");
    EXPECT_EQ(h.title, c.title);
    EXPECT_EQ(h.handle, c.handle);
    EXPECT_EQ(h.answered, c.answered);
  }
  CBoardLines::HomePartyHeader h;
  CBoardLines::SplitHomePartyHeader(head + "x", false, "", &h);
  const SYSTEMTIME st = Day(h.time);
  EXPECT_EQ(st.wYear, 1997);
  EXPECT_EQ(st.wHour, 21);
  EXPECT_EQ(st.wMinute, 5);
  // A 31-byte line with every mark is text, not a header.
  EXPECT_FALSE(CPatrolSession::IsMessageHeaderLine(head.substr(0, 31)));
}

// The handle and its separator appear when the flag is set and the handle is not empty, and RE:
// appears when the answered number is not 0. The closing CR belongs to the returned line.
TEST(HomePartySubjectLine, TheFourForms) {
  EXPECT_EQ(CBoardLines::HomePartySubjectLine("Taro", "/", true, 12, "Hi"), "Taro/RE:12 Hi\r");
  EXPECT_EQ(CBoardLines::HomePartySubjectLine("Taro", "/", true, 0, "Hi"), "Taro/Hi\r");
  EXPECT_EQ(CBoardLines::HomePartySubjectLine("Taro", "/", false, 12, "Hi"), "RE:12 Hi\r");
  EXPECT_EQ(CBoardLines::HomePartySubjectLine("", "/", true, 0, "Hi"), "Hi\r");
  // A line end in a stored title cannot end the answer early.
  EXPECT_EQ(CBoardLines::HomePartySubjectLine("Ta\rro", "/", true, 3, "Hi\r\nBYE"), "Ta ro/RE:3 Hi  BYE\r");
}

}  // namespace
