/*
 * Keeps one date and time behind a mutex and does its arithmetic by turning dates into seconds
 * since 1970-01-01 and back. Advancing the clock and measuring a span both go through that count,
 * so month ends and leap years need no special cases. Formatting, parsing and arithmetic are
 * static and take no lock.
 */
#include "nifsim/Clock.h"

#include <cstdio>

namespace nifsim {
namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long DaysFromCivil(int y, int m, int d) {
  // Years run from March here, so the leap day falls last and month lengths fit one formula: April
  // (1 after March) gives (153 + 2) / 5 = 31 days before it.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(long z, int& y, int& m, int& d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

long ToSeconds(const DateTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 86400L + t.hour * 3600L + t.minute * 60L + t.second;
}

}  // namespace

DateTime Clock::now() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return now_;
}

void Clock::set(const DateTime& t) {
  std::lock_guard<std::mutex> lock(mutex_);
  now_ = t;
}

void Clock::advance(long seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The lock is already held and is not recursive, so calling now() or set() here would deadlock.
  now_ = AddSeconds(now_, seconds);
}

std::string Clock::Format(const DateTime& t, DateStyle style) {
  char buf[32];
  if (style == DateStyle::Long)
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  else std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %02d:%02d", t.year % 100, t.month, t.day, t.hour, t.minute);
  return buf;
}

std::optional<DateTime> Clock::Parse(std::string_view text) {
  DateTime t;
  t.second = 0;
  char tail = 0;
  std::string s(text);
  int n = std::sscanf(s.c_str(), "%4d/%2d/%2d %2d:%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second,
                      &tail);
  // Five fields mean no seconds were given; a character after the seconds makes seven and is
  // refused.
  if (n != 5 && n != 6) return std::nullopt;
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 59 ||
      t.hour < 0 || t.minute < 0 || t.second < 0 || t.year < 1900)
    return std::nullopt;
  return t;
}

DateTime Clock::AddSeconds(const DateTime& t, long seconds) {
  long total = ToSeconds(t) + seconds;
  // Rounds down, since plain division rounds towards zero: -1 second gives day -1 and rest 86399,
  // which is 1969/12/31 23:59:59.
  long days = total >= 0 ? total / 86400 : (total - 86399) / 86400;
  long rest = total - days * 86400;
  DateTime r;
  CivilFromDays(days, r.year, r.month, r.day);
  r.hour = static_cast<int>(rest / 3600);
  r.minute = static_cast<int>(rest / 60 % 60);
  r.second = static_cast<int>(rest % 60);
  return r;
}

long Clock::SecondsBetween(const DateTime& from, const DateTime& to) { return ToSeconds(to) - ToSeconds(from); }

}  // namespace nifsim
