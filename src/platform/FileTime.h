// FILETIME and SYSTEMTIME arithmetic on the proleptic Gregorian calendar
// (100-ns ticks since 1601-01-01, years 1601-30827), and the local wall clock.
// There is no UTC conversion anywhere: every FILETIME is local time.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/Win32Types.h"

namespace qv {

constexpr uint64_t ToTicks(FILETIME ft) { return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }
constexpr FILETIME FromTicks(uint64_t t) { return FILETIME{static_cast<uint32_t>(t), static_cast<uint32_t>(t >> 32)}; }

inline constexpr uint64_t kTicksPerSecond = 10'000'000ull;
inline constexpr uint64_t kTicksPerDay = 86'400ull * kTicksPerSecond;

// Fields are validated as Win32 does (month 1-12, day within the month,
// hour < 24, minute < 60, second < 60, ms < 1000, year 1601-30827); FALSE on failure.
// wDayOfWeek is ignored on input.
BOOL SystemTimeToFileTime(const SYSTEMTIME& st, FILETIME* ft);
// FALSE when the top bit is set (beyond the representable range).
BOOL FileTimeToSystemTime(const FILETIME& ft, SYSTEMTIME* st);
// -1, 0 or 1.
LONG CompareFileTime(const FILETIME& a, const FILETIME& b);

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// The local wall clock. Tests replace it to be "in January".
void GetLocalTime(SYSTEMTIME* st);
using LocalClock = std::function<SYSTEMTIME()>;
void SetLocalClockForTesting(LocalClock clock);  // empty function restores the real clock

}  // namespace qv
