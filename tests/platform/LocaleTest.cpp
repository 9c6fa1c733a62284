/*
 * Checks date and time text in both directions: formatting from SYSTEMTIME fields with default
 * formats or pictures, and parsing back into fields or OLE day counts. Expected Japanese text goes
 * through Sjis, because the functions work on CP932 bytes. Parsing has two stages that the tests
 * keep apart: ParseLocaleDate reports which parts the text held, and VarDateFromStr fills in a
 * missing year from the local clock. Tests that depend on that year therefore run with a fixed
 * clock.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/FileTime.h"
#include "platform/Locale.h"
#include "support/TempDir.h"
#include "support/TestValues.h"

using qvtest::Sjis;

namespace {

using qvtest::MakeSystemTime;

// Holds the local clock at 10 March 2023, a common year, so results for texts without a year do
// not change with the day of the run. TearDown also runs after a failed ASSERT, so the real clock
// comes back in any case.
class LocaleClock : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::SetLocalClockForTesting([] { return MakeSystemTime(2023, 3, 10, 9, 0); });
  }
  void TearDown() override { qv::SetLocalClockForTesting({}); }
};

}  // namespace

TEST(LocaleFormat, DefaultFormats) {
  SYSTEMTIME st = MakeSystemTime(2023, 1, 5, 9, 5, 7);
  EXPECT_EQ(qv::GetDateFormat(st, qv::DATE_SHORTDATE), "2023/01/05");
  EXPECT_EQ(qv::GetDateFormat(st, qv::DATE_LONGDATE), Sjis("2023年1月5日"));
  EXPECT_EQ(qv::GetTimeFormat(st, 0), "9:05:07");
  EXPECT_EQ(qv::GetTimeFormat(st, qv::TIME_NOSECONDS), "9:05");
  // This flag leaves the default format as it is, seconds included.
  EXPECT_EQ(qv::GetTimeFormat(st, qv::LOCALE_NOUSEROVERRIDE), "9:05:07");
}

// The number of repeated letters selects the form, so d gives 5, dd gives 05, and ddd and dddd
// give weekday names. Quoted text is copied unchanged, and a doubled quote yields one quote
// character both inside quoted text and outside it.
TEST(LocaleFormat, DatePictures) {
  SYSTEMTIME st = MakeSystemTime(2023, 1, 5);  // a Thursday
  struct Case {
    const char* picture;
    std::string out;
  } cases[] = {
      {"d dd", "5 05"},         {"ddd", Sjis("木")},         {"dddd", Sjis("木曜日")},       {"M MM MMM", "1 01 1"},
      {"MMMM", Sjis("1月")},    {"y yy yyyy", "23 23 2023"}, {"gg yyyy", Sjis("西暦 2023")}, {"yyyy'/'MM", "2023/01"},
      {"'dd MM' d", "dd MM 5"}, {"yyyy''MM", "2023'01"},     {"'it''s' d", "it's 5"},        {"MM/dd", "01/05"},
  };
  for (const Case& c : cases) EXPECT_EQ(qv::GetDateFormat(st, 0, c.picture), c.out) << c.picture;
  // A picture can hold CP932 text whose trail bytes look like picture letters.
  std::string kanjiTrailD = "\x8a\x64";  // trail byte 'd'
  // Scanning byte by byte would take the trail byte for a day field and break the character. Both
  // bytes must be copied as a pair, so only the final d turns into 5.
  EXPECT_EQ(qv::GetDateFormat(st, 0, (kanjiTrailD + "d").c_str()), kanjiTrailD + "5");
}

TEST(LocaleFormat, TimePictures) {
  // These two times cover both turns of the 12-hour clock: hour 13 shows as 1 and hour 0 as 12.
  SYSTEMTIME pm = MakeSystemTime(2023, 1, 5, 13, 5, 7);
  SYSTEMTIME midnight = MakeSystemTime(2023, 1, 5, 0, 0, 0);
  EXPECT_EQ(qv::GetTimeFormat(pm, 0, "h:mm:ss tt"), "1:05:07 " + Sjis("午後"));
  EXPECT_EQ(qv::GetTimeFormat(pm, 0, "HH:mm"), "13:05");
  EXPECT_EQ(qv::GetTimeFormat(pm, 0, "H m s"), "13 5 7");
  EXPECT_EQ(qv::GetTimeFormat(midnight, 0, "hh tt"), "12 " + Sjis("午前"));
  // A single t gives the first character of the marker, which is two bytes in CP932. Cutting after
  // one byte would leave half a character.
  EXPECT_EQ(qv::GetTimeFormat(midnight, 0, "t"), Sjis("午"));
  EXPECT_EQ(qv::GetTimeFormat(pm, 0, "'at' H"), "at 13");
}

TEST(LocaleFormat, InvalidInputGivesEmptyText) {
  // A broken picture gives no text at all, not even the year that stands before the open quote.
  EXPECT_EQ(qv::GetDateFormat(MakeSystemTime(2023, 1, 5), 0, "yyyy 'open"), "") << "unterminated quote";
  EXPECT_EQ(qv::GetTimeFormat(MakeSystemTime(2023, 1, 5, 1), 0, "H 'open"), "") << "unterminated quote";
  EXPECT_EQ(qv::GetDateFormat(MakeSystemTime(2023, 2, 30), qv::DATE_SHORTDATE), "") << "30 February";
  EXPECT_EQ(qv::GetTimeFormat(MakeSystemTime(2023, 1, 1, 24), 0), "") << "hour 24";
  EXPECT_EQ(qv::GetDateFormat(MakeSystemTime(30827, 12, 31), qv::DATE_SHORTDATE), "30827/12/31")
      << "last year of the range";
}

TEST(LocaleParse, AcceptedForms) {
  // The numbers in want are year, month, day, hour, minute and second, followed by the flags
  // hasDate, hasTime and hasYear. Two-digit years split between 29 and 30, giving 2029 and 1930. A
  // day-half marker may stand before or after the time: 1:05 in the afternoon becomes 13:05, and
  // 12:00 in the morning becomes 0:00.
  struct Case {
    const char* name;
    std::string text;
    qv::ParsedDate want;
  } cases[] = {
      {"short date", "2023/01/05", {2023, 1, 5, 0, 0, 0, true, false, true}},
      {"short date and time", "2023/01/05 9:05:07", {2023, 1, 5, 9, 5, 7, true, true, true}},
      {"host column yy/MM/dd HH:mm", "23/01/05 13:05", {2023, 1, 5, 13, 5, 0, true, true, true}},
      {"two-digit year 29 is 2029", "29/12/31 00:00", {2029, 12, 31, 0, 0, 0, true, true, true}},
      {"two-digit year 30 is 1930", "30/01/01", {1930, 1, 1, 0, 0, 0, true, false, true}},
      {"two-digit year 99 is 1999", "99/06/15", {1999, 6, 15, 0, 0, 0, true, false, true}},
      {"month and day", "1/5", {0, 1, 5, 0, 0, 0, true, false, false}},
      {"month, day and time", "12/31 23:59", {0, 12, 31, 23, 59, 0, true, true, false}},
      {"29 February without a year", "02/29", {0, 2, 29, 0, 0, 0, true, false, false}},
      {"time alone", "9:30", {0, 0, 0, 9, 30, 0, false, true, false}},
      {"time with seconds", "23:59:59", {0, 0, 0, 23, 59, 59, false, true, false}},
      {"dashes", "2023-01-05", {2023, 1, 5, 0, 0, 0, true, false, true}},
      {"dots", "2023.1.5", {2023, 1, 5, 0, 0, 0, true, false, true}},
      {"blanks around separators", " 2023 / 01 / 05  ", {2023, 1, 5, 0, 0, 0, true, false, true}},
      {"long date", Sjis("2023年1月5日"), {2023, 1, 5, 0, 0, 0, true, false, true}},
      {"long date and time", Sjis("2023年12月31日 8:00"), {2023, 12, 31, 8, 0, 0, true, true, true}},
      {"afternoon before the time", Sjis("午後 1:05"), {0, 0, 0, 13, 5, 0, false, true, false}},
      {"morning after the time", Sjis("12:00 午前"), {0, 0, 0, 0, 0, 0, false, true, false}},
  };
  for (const Case& c : cases) {
    auto got = qv::ParseLocaleDate(c.text);
    // Stops here on a refused text, because the checks below dereference the result.
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(got->hasDate, c.want.hasDate) << c.name;
    EXPECT_EQ(got->hasTime, c.want.hasTime) << c.name;
    EXPECT_EQ(got->hasYear, c.want.hasYear) << c.name;
    // Values are compared only where their flag says the text held them, so the zeros in the table
    // for absent parts are not a promise of the parser.
    if (c.want.hasYear) {
      EXPECT_EQ(got->year, c.want.year) << c.name;
    }
    if (c.want.hasDate) {
      EXPECT_EQ(got->month, c.want.month) << c.name;
      EXPECT_EQ(got->day, c.want.day) << c.name;
    }
    if (c.want.hasTime) {
      EXPECT_EQ(got->hour, c.want.hour) << c.name;
      EXPECT_EQ(got->minute, c.want.minute) << c.name;
      EXPECT_EQ(got->second, c.want.second) << c.name;
    }
  }
}

// A text is refused as a whole if any part of it does not fit, even when it starts with a good
// date. The case with a NUL gives its length of 16 explicitly, as 10 + 1 + 5 characters. Without
// it the string would end at the NUL and be an acceptable date.
TEST(LocaleParse, RefusedTexts) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"month 13", "2023/13/01"},
      {"month 0", "2023/00/01"},
      {"day 32", "2023/01/32"},
      {"30 February", "2/30"},
      {"29 February of a common year", "2023/02/29"},
      {"hour 25", "25:00"},
      {"minute 60", "12:60"},
      {"13 in the afternoon", Sjis("午後 13:00")},
      {"letters", "abc"},
      {"empty", ""},
      {"only blanks", "   "},
      {"trailing text", "2023/01/05x"},
      {"three-digit year", "123/01/05"},
      {"mixed separators", "2023/01-05"},
      {"a NUL inside", std::string("2023/01/05\0 1:00", 16)},
      {"too many digits", "2023/001/05"},
      {"long date without the day mark", Sjis("2023年1月5")},
  };
  for (const Case& c : cases) EXPECT_FALSE(qv::ParseLocaleDate(c.text)) << c.name;
}

TEST(LocaleParse, DatesWithoutTheirYearRangeCheckedAgainstALeapYear) {
  // The year comes later (the current one, or the caller's rule), so 29
  // February must not be refused here.
  EXPECT_TRUE(qv::ParseLocaleDate("2/29 12:00"));
  // April has 30 days in every year, so this can be refused without knowing the year.
  EXPECT_FALSE(qv::ParseLocaleDate("4/31"));
}

// Whole days count from 1899-12-30 as day 0, and the fraction is the part of the day gone by, so
// noon adds 0.5. The two value-only flags each keep one half: 36526.0 for the date, or 18 / 24 =
// 0.75 for the time.
TEST_F(LocaleClock, VarDateFromStrGivesOleDayCounts) {
  double d = -1;
  ASSERT_TRUE(qv::VarDateFromStr("1899/12/31", 0, &d));
  EXPECT_EQ(d, 1.0);
  ASSERT_TRUE(qv::VarDateFromStr("2000/01/01 12:00", 0, &d));
  EXPECT_EQ(d, 36526.5);
  ASSERT_TRUE(qv::VarDateFromStr("2000/01/01 12:00", qv::VAR_DATEVALUEONLY, &d));
  EXPECT_EQ(d, 36526.0);
  ASSERT_TRUE(qv::VarDateFromStr("2000/01/01 18:00", qv::VAR_TIMEVALUEONLY, &d));
  EXPECT_EQ(d, 0.75);
  ASSERT_TRUE(qv::VarDateFromStr("1899/12/29 06:00", 0, &d));
  // The day is -1 and 06:00 is a quarter of a day, which is added to the magnitude: -1.25 and not
  // -0.75.
  EXPECT_EQ(d, -1.25) << "before the base day the time still counts forward";
  ASSERT_TRUE(qv::VarDateFromStr("1/1", 0, &d));
  EXPECT_EQ(d, qv::SystemTimeToOleDate(MakeSystemTime(2023, 1, 1))) << "a text without a year takes this year";
  // The parser accepts this text because it lacks a year. The refusal comes once the year is
  // filled in as 2023.
  EXPECT_FALSE(qv::VarDateFromStr("2/29", 0, &d)) << "no 29 February in this (common) year";
  EXPECT_FALSE(qv::VarDateFromStr("nonsense", 0, &d));
}

TEST(LocaleOleDate, DaysBeforeTheFileTimeRangeAreCounted) {
  // The year 1499 lies before 1601, where FILETIME starts, so this count cannot come from ticks.
  // Any 400 Gregorian years hold 146,097 days.
  EXPECT_EQ(qv::SystemTimeToOleDate(MakeSystemTime(1499, 12, 30)), -146097.0) << "400 years before the base day";
  EXPECT_EQ(qv::SystemTimeToOleDate(MakeSystemTime(1600, 3, 1)), -109511.0);
  EXPECT_EQ(qv::SystemTimeToOleDate(MakeSystemTime(9999, 12, 31)), 2958465.0);
  // The value is 45092.5. One half is exact in binary, so the fraction can be compared with == and
  // needs no tolerance.
  double noon = qv::SystemTimeToOleDate(MakeSystemTime(2023, 6, 15, 12));
  EXPECT_EQ(noon - std::floor(noon), 0.5) << "whole days stay exact far from the base day";
}
