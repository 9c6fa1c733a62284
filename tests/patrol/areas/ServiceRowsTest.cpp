// The clipping menu's category rows, a category's article lines and the
// weekly notice rows, by tables of rows as the host prints them.
#include <gtest/gtest.h>

#include <string>

#include "patrol/areas/ServiceRows.h"
#include "platform/FileTime.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

namespace {

using qvtest::Sjis;

// "Today" is 2026-06-15: a month after June lies in the year before.
class InJune : public ::testing::Environment {
 public:
  // Runs once before the first test, so the year given to a date without one does not depend on
  // the day the tests run.
  void SetUp() override {
    qv::SetLocalClockForTesting([] {
      SYSTEMTIME st;
      st.wYear = 2026;
      st.wMonth = 6;
      st.wDay = 15;
      st.wHour = 9;
      return st;
    });
  }
  // Runs after the last test and puts an empty function in place of the fixed clock.
  void TearDown() override { qv::SetLocalClockForTesting({}); }
};
// The initializer does the work: it registers the environment before main can start the tests.
// GoogleTest takes ownership and deletes the object, so nothing here may delete it.
const auto* const kInJune = ::testing::AddGlobalTestEnvironment(new InJune);

// Year, month, day, hour, minute of a time; all 0 for time 0.
std::string Ymdhm(FILETIME time) {
  // Time 0 has to be caught before the conversion, which would turn it into a valid date in 1601
  // and hide that no date was read.
  if (time.dwLowDateTime == 0 && time.dwHighDateTime == 0) return "0";
  SYSTEMTIME st;
  qv::FileTimeToSystemTime(time, &st);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute);
  return text;
}

// With ok false the test stops after the return value, so the number, count and name of such a
// case are not compared.
struct CategoryCase {
  const char* fault;
  std::string row;
  bool ok;
  int number, count;
  std::string name;
};

class CategoryRow : public ::testing::TestWithParam<CategoryCase> {};

TEST_P(CategoryRow, TakesNumberNameAndCount) {
  const CategoryCase& c = GetParam();
  CServiceRows::Category out;
  // ASSERT ends the test on a mismatch, so the fields are not compared after an unexpected result.
  ASSERT_EQ(CServiceRows::ParseCategoryRow(c.row, &out), c.ok);
  if (!c.ok) return;
  EXPECT_EQ(out.number, c.number);
  EXPECT_EQ(out.count, c.count);
  EXPECT_EQ(out.name, c.name);
}

// Two bytes after the number are skipped whatever they are, which is why "5Name" gives "me". A
// count needs a digit after the open bracket: "(x)" stays in the name, while "(7" counts as 7 even
// without its close. A bracket right at the name's start is the name itself, so "(9)" leaves the
// count at 0.
INSTANTIATE_TEST_SUITE_P(Rows, CategoryRow,
                         ::testing::Values(CategoryCase{"number and count", "3. " + Sjis("経済ニュース") + " (12)",
                                                        true, 3, 12, Sjis("経済ニュース")},
                                           CategoryCase{"line end and blanks", "1. Sports (4)  \r\n", true, 1, 4,
                                                        "Sports"},
                                           CategoryCase{"no count", "2. Weather", true, 2, 0, "Weather"},
                                           CategoryCase{"open without digits", "2. Odd (x)", true, 2, 0, "Odd (x)"},
                                           CategoryCase{"open without close", "2. Odd (7", true, 2, 7, "Odd"},
                                           CategoryCase{"only the count", "4. (9)", true, 4, 0, "(9)"},
                                           CategoryCase{"no dot", "5Name", true, 5, 0, "me"},
                                           CategoryCase{"number 0 skipped", "0. Gone (1)", false, 0, 0, ""},
                                           CategoryCase{"no number skipped", "\x81\x9f", false, 0, 0, ""},
                                           CategoryCase{"empty", "", false, 0, 0, ""}),
                         qvtest::ByFault());

struct ArticleCase {
  const char* fault;
  std::string line;
  bool ok;
  int number;
  std::string time;
  std::string title;
};

class ArticleLine : public ::testing::TestWithParam<ArticleCase> {};

TEST_P(ArticleLine, TakesNumberTimeAndTitle) {
  const ArticleCase& c = GetParam();
  CServiceRows::Article out;
  ASSERT_EQ(CServiceRows::ParseArticleLine(c.line, &out), c.ok);
  if (!c.ok) return;
  EXPECT_EQ(out.number, c.number);
  // Compared as text, so a failure prints a readable date, and "0" stands for a line without one.
  EXPECT_EQ(Ymdhm(out.time), c.time);
  EXPECT_EQ(out.title, c.title);
}

// The number fills bytes 0 to 2, the date and time bytes 6 to 16, and the title starts at 18. The
// line carries no year: 06/14 falls in 2026, but 12/31 would still lie ahead in June 2026 and so
// becomes 2025. A date cut to "06/1" reads as day 1 at 00:00. Dashes in the date's place give time
// 0, and the title is still taken.
INSTANTIATE_TEST_SUITE_P(
    Lines, ArticleLine,
    ::testing::Values(ArticleCase{"full line", "  1   06/14 08:30 " + Sjis("円相場") + "\r\n", true, 1,
                                  "2026-06-14 08:30", Sjis("円相場")},
                      ArticleCase{"later month is last year", " 12   12/31 23:59 Year end", true, 12,
                                  "2025-12-31 23:59", "Year end"},
                      ArticleCase{"cut in the date", "  3   06/1", true, 3, "2026-06-01 00:00", ""},
                      ArticleCase{"date without title", "  4   06/14 08:30", true, 4, "2026-06-14 08:30", ""},
                      ArticleCase{"three bytes", "  5", true, 5, "0", ""},
                      ArticleCase{"no date", "  6   ----------- x", true, 6, "0", "x"},
                      ArticleCase{"two bytes", " 7", false, 0, "0", ""}),
    qvtest::ByFault());

struct NoticeCase {
  const char* fault;
  std::string row;
  bool ok;
  int number;
  std::string title;
};

class NoticeRow : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(NoticeRow, TakesNumberAndTitle) {
  const NoticeCase& c = GetParam();
  CServiceRows::Notice out;
  ASSERT_EQ(CServiceRows::ParseNoticeRow(c.row, &out), c.ok);
  if (!c.ok) return;
  EXPECT_EQ(out.number, c.number);
  EXPECT_EQ(out.title, c.title);
}

// The number takes three bytes and the title starts at byte 5. Number 0 is accepted here, unlike
// in a category row, and three bytes are enough for a notice with an empty title.
INSTANTIATE_TEST_SUITE_P(
    Rows, NoticeRow,
    ::testing::Values(NoticeCase{"one digit", "  1  " + Sjis("料金改定") + "   \r\n", true, 1, Sjis("料金改定")},
                      NoticeCase{"two digits", " 12  Two", true, 12, "Two"},
                      NoticeCase{"number 0", "  0  End", true, 0, "End"}, NoticeCase{"no title", "  3", true, 3, ""},
                      NoticeCase{"short row", " 1", false, 0, ""}),
    qvtest::ByFault());

// "No. 1 " takes six bytes, so the date starts at byte 6, year first, and 26 is read as 2026.
// Letters in those bytes, or a text that ends before them, give time 0.
TEST(NoticeText, DateFromBytesSixToThirteen) {
  EXPECT_EQ(Ymdhm(CServiceRows::NoticeTextDate("No. 1 26/06/10 text")), "2026-06-10 00:00");
  EXPECT_EQ(Ymdhm(CServiceRows::NoticeTextDate("No. 1 no date here")), "0");
  EXPECT_EQ(Ymdhm(CServiceRows::NoticeTextDate("No. 1")), "0");
}

}  // namespace
