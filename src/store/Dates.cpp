/*
 * Converts between FILETIME stamps, OLE dates (days counted from 1899-12-30) and text. An all-zero
 * FILETIME means "not set": failed conversions return it, and FormatFileTime shows it as an empty
 * string. ParseDateText collects the parsed fields in a SYSTEMTIME and sends them through an OLE
 * date to OleDateToFileTime, which rebuilds the calendar date with CalendarFromDayNumber. A year
 * missing from the text is taken from the local clock.
 */
#include "store/Dates.h"

#include <cmath>
#include <cstdio>

#include "platform/FileTime.h"
#include "platform/Locale.h"
#include "platform/StringTable.h"

namespace {

// Names of the standard formats as the format settings hold them.
constexpr UINT kIdsStandardShortDate = 50150;
constexpr UINT kIdsStandardLongDate = 50151;
constexpr UINT kIdsStandardTime = 50152;

constexpr double kMinOleDate = -657434.0;  // 0100-01-01
constexpr double kMaxOleDate = 2958465.0;  // 9999-12-31
// 0.5 / 86400, half a second as a fraction of a day.
constexpr double kHalfSecond = 5.787037037037037e-6;
constexpr int64_t kDaysToOleBase = 693959;  // from 0000-01-01 to 1899-12-30

// Days before each month, for common years and then leap years; the last entry is the length of
// the year.
constexpr int kCumulative[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

// Calendar date of a day count from 1 January of year 0 (a leap year):
// 400-year blocks, then centuries, 4-year blocks and single years.
void CalendarFromDayNumber(int64_t n, SYSTEMTIME* st) {
  // Day 693959 shows the path: four 400-year blocks give 1600 with 109571 days left, the century
  // step gives 1800 with 36522, the short block is passed to 1804 with 35062, 23 four-year blocks
  // give 1896 with 1459, and the single years give 1899 with 363, which is 30 December.
  int64_t year = (n / 146097) * 400;
  n %= 146097;
  bool blockStartsLeap = true;  // whether the current 4-year block opens with a leap year
  if (n >= 36525) {             // past the first century, whose first year is a leap year
    n -= 36525;
    year += 100 * (1 + n / 36524);
    n %= 36524;
    // 1460 is four common years, for example 1900 to 1903. Past them the usual 1461-day blocks
    // start again, each opening with a leap year.
    if (n < 1460) {  // the first 4 years of such a century hold no leap day
      blockStartsLeap = false;
    } else {
      n -= 1460;
      year += 4;
    }
  }
  bool leap = false;
  if (blockStartsLeap) {
    year += 4 * (n / 1461);
    n %= 1461;
    if (n < 366) {
      leap = true;
    } else {
      n -= 366;
      year += 1 + n / 365;
      n %= 365;
    }
  } else {
    year += n / 365;
    n %= 365;
  }
  // n now counts from 0 within the year. With n = 59 a common year gives 1 March (59 - 59 + 1) and
  // a leap year gives 29 February (59 - 31 + 1).
  const int* c = kCumulative[leap ? 1 : 0];
  int month = 1;
  while (month < 12 && n >= c[month]) ++month;
  st->wYear = static_cast<WORD>(year);
  st->wMonth = static_cast<WORD>(month);
  st->wDay = static_cast<WORD>(n - c[month - 1] + 1);
}

// Midnight of this day is OLE date 0. A text that holds only a time keeps this day as its date.
SYSTEMTIME OleBaseDay() {
  SYSTEMTIME st;
  st.wYear = 1899;
  st.wMonth = 12;
  st.wDay = 30;
  return st;
}

// The year for a date without one: this year, or last year when the month is
// still to come; then back to the latest year in which the day exists.
int YearForDateWithoutYear(int month, int day) {
  SYSTEMTIME now;
  qv::GetLocalTime(&now);
  int year = now.wYear;
  // Only the month is compared: in March, a December date falls in last year, while a later day in
  // March stays in this year.
  if (month > now.wMonth) --year;
  // Eight steps back span the longest gap between leap years, 1896 to 1904; 29 February asked for
  // in 2023 gives 2020. A day that exists in no year, such as 31 April, uses up the tries and is
  // refused by ParseDateText.
  for (int tries = 0; tries < 8 && day > qv::DaysInMonth(year, month); ++tries) --year;
  return year;
}

}  // namespace

FILETIME GetZeroFileTime() { return FILETIME{}; }

BOOL IsFileTimeSet(const FILETIME& time) { return qv::CompareFileTime(time, GetZeroFileTime()) != 0 ? TRUE : FALSE; }

FILETIME GetLocalFileTimeNow() {
  SYSTEMTIME st;
  qv::GetLocalTime(&st);
  FILETIME ft{};
  if (!qv::SystemTimeToFileTime(st, &ft)) return GetZeroFileTime();
  return ft;
}

FILETIME SubtractDays(const FILETIME& time, int days) {
  // 128 bits keep the product and a negative difference exact until the clamps below. A negative
  // day count moves the time forward, and a result clamped to 0 reads as "not set".
  __int128 ticks = static_cast<__int128>(qv::ToTicks(time)) - static_cast<__int128>(days) * qv::kTicksPerDay;
  if (ticks < 0) ticks = 0;
  if (ticks > static_cast<__int128>(UINT64_MAX)) ticks = UINT64_MAX;
  return qv::FromTicks(static_cast<uint64_t>(ticks));
}

int DaysBetween(const FILETIME& a, const FILETIME& b) {
  __int128 diff = static_cast<__int128>(qv::ToTicks(a)) - static_cast<__int128>(qv::ToTicks(b));
  // Both divisions truncate toward zero: times 23 hours apart give 0 in either order, and a lying
  // 36 hours before b gives -1.
  return static_cast<int>(diff / qv::kTicksPerSecond / 86400);  // at most about 21 million days
}

FILETIME OleDateToFileTime(double date, int32_t status) {
  // Midnight of 1899-12-30 and everything before it count as not set, because the date must be
  // above zero.
  if (status != OLE_DATE_VALID || !std::isfinite(date) || !(date > 0)) return GetZeroFileTime();
  if (date < kMinOleDate || date > kMaxOleDate) return GetZeroFileTime();
  // Adding half a second before truncating keeps a value just under a full second from losing that
  // second. 45000.75 gives day 45000 and 64800 seconds, which is 18:00:00.
  double rounded = date + (date >= 0 ? kHalfSecond : -kHalfSecond);
  int64_t days = static_cast<int64_t>(rounded);
  double fraction = std::fabs(rounded - static_cast<double>(days));
  int64_t seconds = static_cast<int64_t>(fraction * 86400.0);
  // The multiplication can round up to 86400, which would give hour 24.
  if (seconds > 86399) seconds = 86399;
  SYSTEMTIME st;
  CalendarFromDayNumber(days + kDaysToOleBase, &st);
  st.wHour = static_cast<WORD>(seconds / 3600);
  st.wMinute = static_cast<WORD>(seconds / 60 % 60);
  st.wSecond = static_cast<WORD>(seconds % 60);
  st.wMilliseconds = 0;
  FILETIME ft{};
  if (!qv::SystemTimeToFileTime(st, &ft)) return GetZeroFileTime();
  return ft;
}

FILETIME ParseDateText(std::string_view text, DWORD flags) {
  const bool noYear = (flags & DATE_TEXT_NO_YEAR) != 0;
  // This flag is handled here; only the VAR_ bits are tested below.
  flags &= ~DATE_TEXT_NO_YEAR;
  auto parsed = qv::ParseLocaleDate(text);
  if (!parsed) return GetZeroFileTime();

  SYSTEMTIME st = OleBaseDay();
  if (parsed->hasDate && !(flags & qv::VAR_TIMEVALUEONLY)) {
    int year;
    // The flag outranks a year the parser found in the text.
    if (noYear) {
      year = YearForDateWithoutYear(parsed->month, parsed->day);
    } else if (parsed->hasYear) {
      year = parsed->year;
    } else {  // the parser's own rule: this year
      SYSTEMTIME now;
      qv::GetLocalTime(&now);
      year = now.wYear;
    }
    // Refuses days the month lacks, such as 30 February, instead of carrying them into the next
    // month.
    if (year < 1 || parsed->day > qv::DaysInMonth(year, parsed->month)) return GetZeroFileTime();
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(parsed->month);
    st.wDay = static_cast<WORD>(parsed->day);
  }
  if (parsed->hasTime && !(flags & qv::VAR_DATEVALUEONLY)) {
    st.wHour = static_cast<WORD>(parsed->hour);
    st.wMinute = static_cast<WORD>(parsed->minute);
    st.wSecond = static_cast<WORD>(parsed->second);
  }
  return OleDateToFileTime(qv::SystemTimeToOleDate(st), OLE_DATE_VALID);
}

std::string FormatFileTime(const FILETIME& time, int style, const char* format) {
  if (!IsFileTimeSet(time)) return {};
  SYSTEMTIME st;
  if (!qv::FileTimeToSystemTime(time, &st)) return {};
  // Only styles 1 and 2 look at format; a style not listed gives an empty string.
  switch (style) {
    case 0: return qv::GetDateFormat(st, qv::DATE_SHORTDATE) + " " + qv::GetTimeFormat(st, 0);
    case 10: return qv::GetDateFormat(st, qv::DATE_SHORTDATE) + " " + qv::GetTimeFormat(st, qv::TIME_NOSECONDS);
    case 11: return qv::GetDateFormat(st, 0, "MM/dd");
    case 12: {
      char buf[16];
      // 5 March 2024 gives "240305".
      std::snprintf(buf, sizeof buf, "%02u%02u%02u", static_cast<unsigned>(st.wYear % 100),
                    static_cast<unsigned>(st.wMonth), static_cast<unsigned>(st.wDay));
      return buf;
    }
    case 2:
      if (!format) return qv::GetDateFormat(st, qv::DATE_SHORTDATE);
      // A setting may hold the displayed name of a standard format instead of a pattern, so the
      // names are compared before the text is used as a pattern.
      if (format == qv::LoadString(kIdsStandardShortDate)) return qv::GetDateFormat(st, qv::DATE_SHORTDATE);
      if (format == qv::LoadString(kIdsStandardLongDate)) return qv::GetDateFormat(st, qv::DATE_LONGDATE);
      return qv::GetDateFormat(st, 0, format);
    case 1:
      if (!format) return qv::GetTimeFormat(st, 0);
      // The named standard time passes LOCALE_NOUSEROVERRIDE, whereas a null format passes no
      // flags.
      if (format == qv::LoadString(kIdsStandardTime)) return qv::GetTimeFormat(st, qv::LOCALE_NOUSEROVERRIDE);
      return qv::GetTimeFormat(st, 0, format);
    default: return {};
  }
}
