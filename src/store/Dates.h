// FILETIME dates of the store: texts in the user's locale, OLE automation
// dates from older files, host date texts and day arithmetic.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Win32Types.h"

// Status values of an OLE automation date as files store them.
inline constexpr int32_t OLE_DATE_VALID = 0;
inline constexpr int32_t OLE_DATE_INVALID = 1;
inline constexpr int32_t OLE_DATE_NULL = 2;

// ParseDateText flag: the text carries no year.
inline constexpr DWORD DATE_TEXT_NO_YEAR = 0x100;

FILETIME GetZeroFileTime();
BOOL IsFileTimeSet(const FILETIME& time);
FILETIME GetLocalFileTimeNow();
FILETIME SubtractDays(const FILETIME& time, int days);
int DaysBetween(const FILETIME& a, const FILETIME& b);

FILETIME OleDateToFileTime(double date, int32_t status);
// flags: VAR_TIMEVALUEONLY 0x1, VAR_DATEVALUEONLY 0x2, DATE_TEXT_NO_YEAR 0x100.
FILETIME ParseDateText(std::string_view text, DWORD flags);

// Styles 0, 1, 2, 10, 11, 12; "" for time 0 or a time that cannot be converted.
std::string FormatFileTime(const FILETIME& time, int style, const char* format = nullptr);
