#include <gtest/gtest.h>

#include "platform/FileTime.h"

namespace {

SYSTEMTIME Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(mo);
  st.wDay = static_cast<WORD>(d);
  st.wHour = static_cast<WORD>(h);
  st.wMinute = static_cast<WORD>(mi);
  st.wSecond = static_cast<WORD>(s);
  st.wMilliseconds = static_cast<WORD>(ms);
  return st;
}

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
      {"first representable day", Make(1601, 1, 1), true},
      {"year before 1601", Make(1600, 12, 31), false},
      {"last representable year", Make(30827, 12, 31, 23, 59, 59, 999), true},
      {"year after 30827", Make(30828, 1, 1), false},
      {"month 0", Make(2000, 0, 1), false},
      {"month 13", Make(2000, 13, 1), false},
      {"day 0", Make(2000, 1, 0), false},
      {"day 32", Make(2000, 1, 32), false},
      {"31 April", Make(2001, 4, 31), false},
      {"29 February of a leap year", Make(2000, 2, 29), true},
      {"29 February of 1900 (not a leap year)", Make(1900, 2, 29), false},
      {"29 February of a common year", Make(2023, 2, 29), false},
      {"hour 24", Make(2000, 1, 1, 24), false},
      {"minute 60", Make(2000, 1, 1, 0, 60), false},
      {"second 60", Make(2000, 1, 1, 0, 0, 60), false},
      {"millisecond 1000", Make(2000, 1, 1, 0, 0, 0, 1000), false},
  };
  for (const Case& c : cases) {
    FILETIME ft;
    EXPECT_EQ(qv::SystemTimeToFileTime(c.st, &ft) != FALSE, c.ok) << c.name;
  }
}

TEST(FileTime, KnownInstants) {
  FILETIME ft;
  ASSERT_TRUE(qv::SystemTimeToFileTime(Make(1601, 1, 1), &ft));
  EXPECT_EQ(qv::ToTicks(ft), 0u);
  // 1970-01-01 is 11,644,473,600 seconds after 1601-01-01.
  ASSERT_TRUE(qv::SystemTimeToFileTime(Make(1970, 1, 1), &ft));
  EXPECT_EQ(qv::ToTicks(ft), 116444736000000000ull);
  ASSERT_TRUE(qv::SystemTimeToFileTime(Make(2000, 1, 1, 12, 34, 56, 789), &ft));
  SYSTEMTIME back;
  ASSERT_TRUE(qv::FileTimeToSystemTime(ft, &back));
  EXPECT_EQ(back.wDayOfWeek, 6) << "2000-01-01 was a Saturday";
  back.wDayOfWeek = 0;
  EXPECT_EQ(back, Make(2000, 1, 1, 12, 34, 56, 789));
}

TEST(FileTime, EveryDayFollowsThePreviousOneAndConvertsBack) {
  // Walks the calendar over four centuries and across both range ends of the
  // leap rule (1700, 1800, 1900 common; 2000 leap).
  FILETIME prev;
  ASSERT_TRUE(qv::SystemTimeToFileTime(Make(1601, 1, 1), &prev));
  int weekday = 1;  // 1601-01-01 was a Monday
  bool first = true;
  for (int y = 1601; y <= 2401; ++y)
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= qv::DaysInMonth(y, m); ++d) {
        SYSTEMTIME st = Make(y, m, d);
        FILETIME ft;
        ASSERT_TRUE(qv::SystemTimeToFileTime(st, &ft)) << y << "-" << m << "-" << d;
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
        weekday = (weekday + 1) % 7;
      }
}

TEST(FileTime, TimesBeyondTheRangeDoNotConvert) {
  SYSTEMTIME st;
  EXPECT_FALSE(qv::FileTimeToSystemTime(FILETIME{0, 0x80000000u}, &st)) << "top bit set";
  EXPECT_FALSE(qv::FileTimeToSystemTime(FILETIME{0xFFFFFFFFu, 0xFFFFFFFFu}, &st));
  FILETIME last;
  ASSERT_TRUE(qv::SystemTimeToFileTime(Make(30827, 12, 31, 23, 59, 59, 999), &last));
  ASSERT_TRUE(qv::FileTimeToSystemTime(last, &st));
  EXPECT_EQ(st.wYear, 30827);
  uint64_t pastEnd = qv::ToTicks(last) + 10'000;  // 30828-01-01 00:00
  EXPECT_FALSE(qv::FileTimeToSystemTime(qv::FromTicks(pastEnd), &st)) << "year 30828";
}

TEST(FileTime, CompareUsesTheHighWordFirst) {
  EXPECT_EQ(qv::CompareFileTime(FILETIME{0xFFFFFFFFu, 0}, FILETIME{0, 1}), -1);
  EXPECT_EQ(qv::CompareFileTime(FILETIME{0, 1}, FILETIME{0xFFFFFFFFu, 0}), 1);
  EXPECT_EQ(qv::CompareFileTime(FILETIME{5, 7}, FILETIME{5, 7}), 0);
  EXPECT_EQ(qv::CompareFileTime(FILETIME{0, 0x80000000u}, FILETIME{0, 0x7FFFFFFFu}), 1) << "unsigned order";
}

TEST(FileTime, LocalClockCanBeInjectedAndRestored) {
  ClockGuard guard;
  qv::SetLocalClockForTesting([] { return Make(1999, 1, 15, 8, 30); });
  SYSTEMTIME st;
  qv::GetLocalTime(&st);
  EXPECT_EQ(st, Make(1999, 1, 15, 8, 30));
  qv::SetLocalClockForTesting({});
  qv::GetLocalTime(&st);
  EXPECT_GE(st.wYear, 2020);
  FILETIME ft;
  EXPECT_TRUE(qv::SystemTimeToFileTime(st, &ft)) << "the real clock gives valid fields";
}
