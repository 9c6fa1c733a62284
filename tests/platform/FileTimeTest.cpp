/*
 * Checks conversion between SYSTEMTIME fields and FILETIME ticks in both directions, then FILETIME
 * ordering and the replaceable local clock. Range tests probe both ends of the accepted years,
 * while the calendar walk ties each day to the one before it and converts it back. The tests are
 * independent except for the clock, which is shared state: whoever replaces it has to put the real
 * one back.
 */
#include <gtest/gtest.h>

#include "platform/FileTime.h"

#include "support/TestValues.h"

namespace {

using qvtest::MakeSystemTime;

// Restores the real clock on every way out of the scope, so a test that ends early cannot leave
// its fixed time to the tests that follow.
struct ClockGuard {
  ~ClockGuard() { qv::SetLocalClockForTesting({}); }
};

}  // namespace

TEST(FileTime, FieldsAreValidatedAsWin32Does) {
  struct Case {
    const char* name;
    SYSTEMTIME st;
    bool ok;
  } cases[] = {
      {"first representable day", MakeSystemTime(1601, 1, 1), true},
      {"year before 1601", MakeSystemTime(1600, 12, 31), false},
      {"last representable year", MakeSystemTime(30827, 12, 31, 23, 59, 59, 999), true},
      {"year after 30827", MakeSystemTime(30828, 1, 1), false},
      {"month 0", MakeSystemTime(2000, 0, 1), false},
      {"month 13", MakeSystemTime(2000, 13, 1), false},
      {"day 0", MakeSystemTime(2000, 1, 0), false},
      {"day 32", MakeSystemTime(2000, 1, 32), false},
      {"31 April", MakeSystemTime(2001, 4, 31), false},
      {"29 February of a leap year", MakeSystemTime(2000, 2, 29), true},
      {"29 February of 1900 (not a leap year)", MakeSystemTime(1900, 2, 29), false},
      {"29 February of a common year", MakeSystemTime(2023, 2, 29), false},
      {"hour 24", MakeSystemTime(2000, 1, 1, 24), false},
      {"minute 60", MakeSystemTime(2000, 1, 1, 0, 60), false},
      {"second 60", MakeSystemTime(2000, 1, 1, 0, 0, 60), false},
      {"millisecond 1000", MakeSystemTime(2000, 1, 1, 0, 0, 0, 1000), false},
  };
  for (const Case& c : cases) {
    FILETIME ft;
    // Comparing with FALSE turns the result into a bool, so it can be matched with c.ok whatever
    // nonzero value stands for success.
    EXPECT_EQ(qv::SystemTimeToFileTime(c.st, &ft) != FALSE, c.ok) << c.name;
  }
}

TEST(FileTime, KnownInstants) {
  FILETIME ft;
  ASSERT_TRUE(qv::SystemTimeToFileTime(MakeSystemTime(1601, 1, 1), &ft));
  EXPECT_EQ(qv::ToTicks(ft), 0u);
  // 1970-01-01 is 11,644,473,600 seconds after 1601-01-01.
  ASSERT_TRUE(qv::SystemTimeToFileTime(MakeSystemTime(1970, 1, 1), &ft));
  // One second is 10,000,000 ticks of 100 ns, so 11,644,473,600 seconds give this count.
  EXPECT_EQ(qv::ToTicks(ft), 116444736000000000ull);
  ASSERT_TRUE(qv::SystemTimeToFileTime(MakeSystemTime(2000, 1, 1, 12, 34, 56, 789), &ft));
  SYSTEMTIME back;
  ASSERT_TRUE(qv::FileTimeToSystemTime(ft, &back));
  EXPECT_EQ(back.wDayOfWeek, 6) << "2000-01-01 was a Saturday";
  // The expected value carries no weekday. The field is checked on its own first and then cleared,
  // or the comparison of the whole struct would fail.
  back.wDayOfWeek = 0;
  EXPECT_EQ(back, MakeSystemTime(2000, 1, 1, 12, 34, 56, 789));
}

TEST(FileTime, EveryDayFollowsThePreviousOneAndConvertsBack) {
  // Walks the calendar over four centuries and across both range ends of the
  // leap rule (1700, 1800, 1900 common; 2000 leap).
  FILETIME prev;
  ASSERT_TRUE(qv::SystemTimeToFileTime(MakeSystemTime(1601, 1, 1), &prev));
  int weekday = 1;  // 1601-01-01 was a Monday
  bool first = true;
  for (int y = 1601; y <= 2401; ++y)
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= qv::DaysInMonth(y, m); ++d) {
        SYSTEMTIME st = MakeSystemTime(y, m, d);
        FILETIME ft;
        ASSERT_TRUE(qv::SystemTimeToFileTime(st, &ft)) << y << "-" << m << "-" << d;
        // On the first pass prev holds the same day as ft, so the difference would be 0 and not
        // one day.
        if (!first) {
          ASSERT_EQ(qv::ToTicks(ft) - qv::ToTicks(prev), qv::kTicksPerDay) << y << "-" << m << "-" << d;
        }
        SYSTEMTIME back;
        ASSERT_TRUE(qv::FileTimeToSystemTime(ft, &back));
        ASSERT_EQ(back.wDayOfWeek, weekday) << y << "-" << m << "-" << d;
        back.wDayOfWeek = 0;
        ASSERT_EQ(back, st) << y << "-" << m << "-" << d;
        prev = ft;
        first = false;
        // Weekdays run from 0 for Sunday to 6 for Saturday, so 6 wraps to 0.
        weekday = (weekday + 1) % 7;
      }
}

TEST(FileTime, TimesBeyondTheRangeDoNotConvert) {
  SYSTEMTIME st;
  EXPECT_FALSE(qv::FileTimeToSystemTime(FILETIME{0, 0x80000000u}, &st)) << "top bit set";
  EXPECT_FALSE(qv::FileTimeToSystemTime(FILETIME{0xFFFFFFFFu, 0xFFFFFFFFu}, &st));
  FILETIME last;
  ASSERT_TRUE(qv::SystemTimeToFileTime(MakeSystemTime(30827, 12, 31, 23, 59, 59, 999), &last));
  ASSERT_TRUE(qv::FileTimeToSystemTime(last, &st));
  EXPECT_EQ(st.wYear, 30827);
  // 10'000 ticks make one millisecond, just enough to step from 23:59:59.999 into the next year.
  uint64_t pastEnd = qv::ToTicks(last) + 10'000;  // 30828-01-01 00:00
  EXPECT_FALSE(qv::FileTimeToSystemTime(qv::FromTicks(pastEnd), &st)) << "year 30828";
}

TEST(FileTime, CompareUsesTheHighWordFirst) {
  // The low word is at its maximum here, yet 0x00000000FFFFFFFF is still below 0x0000000100000000.
  // Comparing low words first would turn the answer round.
  EXPECT_EQ(qv::CompareFileTime(FILETIME{0xFFFFFFFFu, 0}, FILETIME{0, 1}), -1);
  EXPECT_EQ(qv::CompareFileTime(FILETIME{0, 1}, FILETIME{0xFFFFFFFFu, 0}), 1);
  EXPECT_EQ(qv::CompareFileTime(FILETIME{5, 7}, FILETIME{5, 7}), 0);
  // Read as a signed number, 0x80000000 would be negative and would sort before 0x7FFFFFFF.
  EXPECT_EQ(qv::CompareFileTime(FILETIME{0, 0x80000000u}, FILETIME{0, 0x7FFFFFFFu}), 1) << "unsigned order";
}

TEST(FileTime, LocalClockCanBeInjectedAndRestored) {
  ClockGuard guard;
  qv::SetLocalClockForTesting([] { return MakeSystemTime(1999, 1, 15, 8, 30); });
  SYSTEMTIME st;
  qv::GetLocalTime(&st);
  EXPECT_EQ(st, MakeSystemTime(1999, 1, 15, 8, 30));
  // An empty function selects the real clock again. The guard would do this too, but only at the
  // end, and the checks below need it now.
  qv::SetLocalClockForTesting({});
  qv::GetLocalTime(&st);
  EXPECT_GE(st.wYear, 2020);
  FILETIME ft;
  EXPECT_TRUE(qv::SystemTimeToFileTime(st, &ft)) << "the real clock gives valid fields";
}
