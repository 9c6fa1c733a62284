/*
 * Checks the date helpers built on FILETIME: day arithmetic, conversion from OLE dates, parsing of
 * date text, and formatting. Expected values are built by Ft through qv::SystemTimeToFileTime, so
 * a change in that conversion shows up across the tests. A FILETIME of 0 stands for "no date":
 * refused input gives it, and it formats to empty text. Tests whose result depends on today hold
 * an AtLocalTime object, which replaces the shared local clock until it goes out of scope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/FileTime.h"
#include "platform/Locale.h"
#include "store/Dates.h"
#include "support/TempDir.h"
#include "support/TestValues.h"

using qvtest::Sjis;

namespace {

using qvtest::MakeSystemTime;

// A conversion that fails is reported here, so a mistyped expected date is not mistaken for a
// wrong result of the function under test.
FILETIME Ft(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  FILETIME ft{};
  EXPECT_TRUE(qv::SystemTimeToFileTime(MakeSystemTime(y, mo, d, h, mi, s), &ft));
  return ft;
}

// Runs a test "at" a given local time.
class AtLocalTime {
 public:
  // The lambda keeps its own copy of now, so the clock stands still however often it is read.
  explicit AtLocalTime(SYSTEMTIME now) {
    qv::SetLocalClockForTesting([now] { return now; });
  }
  // The clock setting outlives the object unless it is cleared, and later tests in the same
  // process would then still see this time.
  ~AtLocalTime() { qv::SetLocalClockForTesting({}); }
};

constexpr FILETIME kZero{};

}  // namespace

TEST(Dates, NowAndZero) {
  AtLocalTime at(MakeSystemTime(2023, 1, 20, 10, 30, 15));
  EXPECT_EQ(GetLocalFileTimeNow(), Ft(2023, 1, 20, 10, 30, 15));
  EXPECT_EQ(GetZeroFileTime(), kZero);
  EXPECT_FALSE(IsFileTimeSet(kZero));
  EXPECT_TRUE(IsFileTimeSet(FILETIME{0, 1})) << "only the high word set";
  EXPECT_TRUE(IsFileTimeSet(FILETIME{1, 0}));
}

TEST(Dates, DayArithmeticDoesNotOverflow) {
  EXPECT_EQ(SubtractDays(Ft(2023, 3, 1), 1), Ft(2023, 2, 28));
  // A negative count adds days. 1 March 2023 to 1 March 2024 is 366 days, so 365 days stop at 29
  // February.
  EXPECT_EQ(SubtractDays(Ft(2023, 3, 1), -365), Ft(2024, 2, 29));
  EXPECT_EQ(SubtractDays(Ft(1601, 1, 2), 5), kZero) << "before 1601 stays at 0";
  // The start lies less than two hours below the largest 64-bit value, so adding a million days
  // must stop at the maximum instead of wrapping round to an early date.
  EXPECT_EQ(SubtractDays(FILETIME{0xFFFFFFFFu, 0xFFFFFFF0u}, -1000000), (FILETIME{0xFFFFFFFFu, 0xFFFFFFFFu}));
  EXPECT_EQ(DaysBetween(Ft(2023, 3, 1), Ft(2023, 2, 1)), 28);
  EXPECT_EQ(DaysBetween(Ft(2023, 3, 1, 12), Ft(2023, 3, 3)), -1) << "-1.5 days truncate towards zero";
  EXPECT_EQ(DaysBetween(Ft(2023, 3, 1, 23, 59, 59), Ft(2023, 3, 1)), 0);
  // 2^64 - 1 ticks divided by 864,000,000,000 ticks a day is 21350398 whole days. Taken as a
  // signed 64-bit number the same difference would be -1 tick, which gives 0 days.
  EXPECT_EQ(DaysBetween(FILETIME{0xFFFFFFFFu, 0xFFFFFFFFu}, kZero), 21350398) << "top bit set";
  EXPECT_EQ(DaysBetween(kZero, FILETIME{0xFFFFFFFFu, 0xFFFFFFFFu}), -21350398);
}

// An OLE date counts days from 1899-12-30, with the time of day as the fraction. The result is
// rounded to the nearest whole second, and the carry may reach the date: 1e-9 of a day before
// 36527 is under a millisecond before midnight, so it becomes 2000-01-02 0:00.
TEST(Dates, OleDateConversion) {
  struct Case {
    const char* name;
    double date;
    int32_t status;
    FILETIME want;
  } cases[] = {
      {"day 1", 1.0, OLE_DATE_VALID, Ft(1899, 12, 31)},
      {"noon of 2000-01-01", 36526.5, OLE_DATE_VALID, Ft(2000, 1, 1, 12)},
      {"the day 1900 had no 29 February", 61.0, OLE_DATE_VALID, Ft(1900, 3, 1)},
      {"29 February 2000", 36585.0, OLE_DATE_VALID, Ft(2000, 2, 29)},
      {"just under a second rounds up", 36526.5 + 0.9999 / 86400, OLE_DATE_VALID, Ft(2000, 1, 1, 12, 0, 1)},
      {"just under half a second rounds down", 36526.5 + 0.49 / 86400, OLE_DATE_VALID, Ft(2000, 1, 1, 12)},
      {"a hair before midnight rounds into the next day", 36527.0 - 1e-9, OLE_DATE_VALID, Ft(2000, 1, 2)},
      {"last day of the range", 2958465.0, OLE_DATE_VALID, Ft(9999, 12, 31)},
      {"past the range", 2958465.5, OLE_DATE_VALID, kZero},
      {"fraction of day 0", 0.5, OLE_DATE_VALID, Ft(1899, 12, 30, 12)},
      {"zero", 0.0, OLE_DATE_VALID, kZero},
      {"negative", -1.5, OLE_DATE_VALID, kZero},
      {"NaN", std::numeric_limits<double>::quiet_NaN(), OLE_DATE_VALID, kZero},
      {"infinity", std::numeric_limits<double>::infinity(), OLE_DATE_VALID, kZero},
      {"minus infinity", -std::numeric_limits<double>::infinity(), OLE_DATE_VALID, kZero},
      {"huge", 1e300, OLE_DATE_VALID, kZero},
      {"status invalid", 36526.0, OLE_DATE_INVALID, kZero},
      {"status null", 36526.0, OLE_DATE_NULL, kZero},
  };
  for (const Case& c : cases) EXPECT_EQ(OleDateToFileTime(c.date, c.status), c.want) << c.name;
  SYSTEMTIME st;
  // A double cannot hold most seconds of a day exactly, so the rounding must also leave no stray
  // milliseconds behind.
  ASSERT_TRUE(qv::FileTimeToSystemTime(OleDateToFileTime(36526.5 + 0.9999 / 86400, OLE_DATE_VALID), &st));
  EXPECT_EQ(st.wMilliseconds, 0);
}

TEST(Dates, OleDateOfEveryDayInTheRangeMatchesTheCalendar) {
  const uint64_t base = qv::ToTicks(Ft(1899, 12, 30));
  // A quarter of a day is exact in binary, so 06:00 is expected to the tick. The assertion ends
  // the test at the first wrong day instead of reporting millions.
  for (int64_t day = 1; day < 2958465; ++day) {  // the last day itself only at midnight
    FILETIME got = OleDateToFileTime(static_cast<double>(day) + 0.25, OLE_DATE_VALID);
    ASSERT_EQ(qv::ToTicks(got), base + static_cast<uint64_t>(day) * qv::kTicksPerDay + 6 * 3600 * qv::kTicksPerSecond)
        << "day " << day;
  }
}

TEST(Dates, ParseDateTextForms) {
  // The month decides the no-year cases: 12 is later than the current 3, so 12/25 goes to 2022,
  // while 03/31 stays in 2023 although that day is still to come.
  AtLocalTime at(MakeSystemTime(2023, 3, 10, 9, 0));
  struct Case {
    const char* name;
    std::string text;
    DWORD flags;
    FILETIME want;
  } cases[] = {
      {"host column", "98/01/05 12:30", 0, Ft(1998, 1, 5, 12, 30)},
      {"short date and time", "2023/12/25 23:59:59", 0, Ft(2023, 12, 25, 23, 59, 59)},
      {"long date", Sjis("2001年2月3日"), 0, Ft(2001, 2, 3)},
      {"no year without the flag takes this year", "12/25", 0, Ft(2023, 12, 25)},
      {"no-year flag: a later month is last year's", "12/25 08:00", DATE_TEXT_NO_YEAR, Ft(2022, 12, 25, 8)},
      {"no-year flag: this month is this year's", "03/31", DATE_TEXT_NO_YEAR, Ft(2023, 3, 31)},
      {"no-year flag: 29 February goes back to a leap year", "02/29 10:00", DATE_TEXT_NO_YEAR, Ft(2020, 2, 29, 10)},
      {"date only drops the time", "2023/01/05 12:30", qv::VAR_DATEVALUEONLY, Ft(2023, 1, 5)},
      {"time only keeps the time on day 0", "2023/01/05 12:00", qv::VAR_TIMEVALUEONLY, Ft(1899, 12, 30, 12)},
      {"time alone", "18:00", 0, Ft(1899, 12, 30, 18)},
      {"midnight alone is day 0, which is no date", "0:00", 0, kZero},
      {"no-year flag on a time alone", "18:00", DATE_TEXT_NO_YEAR, Ft(1899, 12, 30, 18)},
      {"month 13", "2023/13/01", 0, kZero},
      {"day 32", "2023/01/32", 0, kZero},
      {"25:00", "2023/01/01 25:00", 0, kZero},
      {"letters", "yesterday", 0, kZero},
      {"nothing", "", 0, kZero},
      {"nothing with the no-year flag", "", DATE_TEXT_NO_YEAR, kZero},
      {"29 February of this common year", "2/29", 0, kZero},
      {"before the OLE base", "1899/12/29", 0, kZero},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDateText(c.text, c.flags), c.want) << c.name;
}

TEST(Dates, NoYearRuleInJanuary) {
  AtLocalTime at(MakeSystemTime(2024, 1, 3));
  EXPECT_EQ(ParseDateText("12/30 23:10", DATE_TEXT_NO_YEAR), Ft(2023, 12, 30, 23, 10));
  EXPECT_EQ(ParseDateText("01/02", DATE_TEXT_NO_YEAR), Ft(2024, 1, 2));
  // Month 2 is later than month 1, so the search starts at 2023 and goes back to 2020, even though
  // 2024 itself has a 29 February.
  EXPECT_EQ(ParseDateText("02/29", DATE_TEXT_NO_YEAR), Ft(2020, 2, 29))
      << "February is still to come: last year's, then back to a leap year";
}

TEST(Dates, FormatFileTimeStyles) {
  // Month, day, hour, minute and second are all below 10, so the results show which fields each
  // style pads with a zero.
  FILETIME t = Ft(2023, 1, 5, 9, 5, 7);
  struct Case {
    const char* name;
    int style;
    std::string format;  // "-" for none
    std::string want;
  } cases[] = {
      {"style 0", 0, "-", "2023/01/05 9:05:07"},
      {"style 10", 10, "-", "2023/01/05 9:05"},
      {"style 11", 11, "-", "01/05"},
      {"style 12", 12, "-", "230105"},
      {"date without format", 2, "-", "2023/01/05"},
      {"standard short date", 2, Sjis("標準の短い形式"), "2023/01/05"},
      {"standard long date", 2, Sjis("標準の長い形式"), Sjis("2023年1月5日")},
      {"date picture", 2, "yy-M-d dddd", "23-1-5 " + Sjis("木曜日")},
      {"time without format", 1, "-", "9:05:07"},
      {"standard time", 1, Sjis("標準"), "9:05:07"},
      {"time picture", 1, "tt hh:mm", Sjis("午前") + " 09:05"},
      {"invalid picture", 2, "'open", ""},
      {"unknown style", 5, "-", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatFileTime(t, c.style, c.format == "-" ? nullptr : c.format.c_str()), c.want) << c.name;
  EXPECT_EQ(FormatFileTime(Ft(2005, 11, 30), 12), "051130");
}

TEST(Dates, FormatFileTimeOfTimesThatCannotBeShown) {
  EXPECT_EQ(FormatFileTime(kZero, 0), "");
  EXPECT_EQ(FormatFileTime(FILETIME{0, 0x80000000u}, 0), "") << "top bit set";
  EXPECT_EQ(FormatFileTime(FILETIME{0xFFFFFFFFu, 0xFFFFFFFFu}, 2), "");
  FILETIME last = Ft(30827, 12, 31, 23, 59, 59);
  EXPECT_EQ(FormatFileTime(last, 0), "30827/12/31 23:59:59");
  // One second later is 30828-01-01, where the top bit is still clear, so this checks the year
  // limit separately from the top-bit case above.
  EXPECT_EQ(FormatFileTime(qv::FromTicks(qv::ToTicks(last) + qv::kTicksPerSecond), 0), "") << "year 30828";
}
