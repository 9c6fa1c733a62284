/*
 * Converts between calendar dates and 100-nanosecond ticks counted from 1601-01-01, using plain
 * Gregorian arithmetic with no time zone. Both directions share the cumulative month table. Local
 * time comes from the system unless a test clock is installed; a mutex guards that clock.
 */
#include "platform/FileTime.h"

#include <sys/time.h>
#include <ctime>
#include <mutex>

namespace qv {
namespace {

// Days from 1601-01-01 to the first day of the given year (year >= 1601).
int64_t DaysBeforeYear(int64_t year) {
  // 1601 opens a 400-year cycle, so plain divisions count the leap days: for 2001, y is 400 and
  // the result is 146000 + 100 - 4 + 1 = 146097.
  int64_t y = year - 1601;
  return y * 365 + y / 4 - y / 100 + y / 400;
}

// Row 1 is for leap years. Entry m - 1 holds the days before month m, so neighbours differ by a
// month's length: February in a leap year is 60 - 31 = 29.
constexpr int kCumulative[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

std::mutex g_clockMutex;
LocalClock g_clock;

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  if (month < 1 || month > 12) return 0;
  const int* c = kCumulative[IsLeapYear(year) ? 1 : 0];
  return c[month] - c[month - 1];
}

BOOL SystemTimeToFileTime(const SYSTEMTIME& st, FILETIME* ft) {
  // 30827 is the last whole year whose ticks stay below 2^63. wDayOfWeek is ignored, and a null ft
  // makes this a pure validity check.
  if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
      st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
      st.wMilliseconds > 999)
    return FALSE;
  int64_t days = DaysBeforeYear(st.wYear) + kCumulative[IsLeapYear(st.wYear) ? 1 : 0][st.wMonth - 1] + st.wDay - 1;
  uint64_t ticks = static_cast<uint64_t>(days) * kTicksPerDay +
                   (static_cast<uint64_t>(st.wHour) * 3600 + st.wMinute * 60 + st.wSecond) * kTicksPerSecond +
                   static_cast<uint64_t>(st.wMilliseconds) * 10'000;
  if (ft) *ft = FromTicks(ticks);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME& ft, SYSTEMTIME* st) {
  uint64_t ticks = ToTicks(ft);
  if (ticks & 0x8000000000000000ull) return FALSE;
  int64_t days = static_cast<int64_t>(ticks / kTicksPerDay);
  uint64_t rest = ticks % kTicksPerDay;
  // 400-year cycles of 146,097 days, then centuries, 4-year cycles and years.
  int64_t cycles400 = days / 146097;
  int64_t d = days % 146097;
  int64_t c100 = d / 36524;
  // The last day of a cycle would give a fifth century. For 2000-12-31, d is 146096 and 146096 /
  // 36524 is 4; capped at 3, the remainder carries on to year 2000. The cap on y1 does the same
  // for day 366 of a leap year.
  if (c100 == 4) c100 = 3;
  d -= c100 * 36524;
  int64_t c4 = d / 1461;
  d -= c4 * 1461;
  int64_t y1 = d / 365;
  if (y1 == 4) y1 = 3;
  d -= y1 * 365;
  int64_t year = 1601 + cycles400 * 400 + c100 * 100 + c4 * 4 + y1;
  // The tick check above still admits part of 30828, which SystemTimeToFileTime would refuse.
  if (year > 30827) return FALSE;
  const int* c = kCumulative[IsLeapYear(static_cast<int>(year)) ? 1 : 0];
  int month = 1;
  while (month < 12 && d >= c[month]) ++month;
  SYSTEMTIME out;
  out.wYear = static_cast<WORD>(year);
  out.wMonth = static_cast<WORD>(month);
  out.wDay = static_cast<WORD>(d - c[month - 1] + 1);
  out.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  uint64_t secs = rest / kTicksPerSecond;
  out.wHour = static_cast<WORD>(secs / 3600);
  out.wMinute = static_cast<WORD>(secs / 60 % 60);
  out.wSecond = static_cast<WORD>(secs % 60);
  out.wMilliseconds = static_cast<WORD>(rest % kTicksPerSecond / 10'000);
  if (st) *st = out;
  return TRUE;
}

LONG CompareFileTime(const FILETIME& a, const FILETIME& b) {
  uint64_t x = ToTicks(a), y = ToTicks(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

void GetLocalTime(SYSTEMTIME* st) {
  {
    std::lock_guard lock(g_clockMutex);
    if (g_clock) {
      *st = g_clock();
      return;
    }
  }
  timeval tv{};
  gettimeofday(&tv, nullptr);
  time_t t = tv.tv_sec;
  tm local{};
  localtime_r(&t, &local);
  st->wYear = static_cast<WORD>(local.tm_year + 1900);
  st->wMonth = static_cast<WORD>(local.tm_mon + 1);
  st->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  st->wDay = static_cast<WORD>(local.tm_mday);
  st->wHour = static_cast<WORD>(local.tm_hour);
  st->wMinute = static_cast<WORD>(local.tm_min);
  // tm_sec can be 60 in a leap second, which SystemTimeToFileTime rejects.
  st->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
  st->wMilliseconds = static_cast<WORD>(tv.tv_usec / 1000);
}

// An empty clock brings back the system time.
void SetLocalClockForTesting(LocalClock clock) {
  std::lock_guard lock(g_clockMutex);
  g_clock = std::move(clock);
}

}  // namespace qv
