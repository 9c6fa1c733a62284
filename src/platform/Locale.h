// The Japanese locale that stands in for the user's default locale: date and
// time pictures in the Win32 syntax, and the date parser of the OLE date type.
// Output texts are CP932 bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Win32Types.h"

namespace qv {

inline constexpr DWORD DATE_SHORTDATE = 0x1;
inline constexpr DWORD DATE_LONGDATE = 0x2;
inline constexpr DWORD TIME_NOSECONDS = 0x2;
inline constexpr DWORD LOCALE_NOUSEROVERRIDE = 0x80000000;

// Flags of the date parser (the OLE values).
inline constexpr DWORD VAR_TIMEVALUEONLY = 0x1;
inline constexpr DWORD VAR_DATEVALUEONLY = 0x2;

// Short date "yyyy/MM/dd", long date "yyyy'年'M'月'd'日'", time "H:mm:ss"
// ("H:mm" with TIME_NOSECONDS), AM/PM "午前"/"午後".
// With a picture, the picture is used (d dd ddd dddd M MM MMM MMMM y yy yyyy gg
// h hh H HH m mm s ss t tt and quoted text); an invalid picture gives "".
// The picture is CP932 text.
std::string GetDateFormat(const SYSTEMTIME& st, DWORD flags, const char* picture = nullptr);
std::string GetTimeFormat(const SYSTEMTIME& st, DWORD flags, const char* picture = nullptr);

// What the parser found: whether the text held a date part and a time part.
struct ParsedDate {
  int year = 0;  // 0 when the text gave no year
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  bool hasDate = false;
  bool hasTime = false;
  bool hasYear = false;
};

// Parses the forms the formatter writes, the host's "yy/MM/dd HH:mm" columns,
// "M/d" and "M/d H:mm" (no year), a time alone, '/', '-' or '.' as date
// separators with optional blanks, and "yyyy年M月d日". Two-digit years 30-99
// are 19xx and 00-29 are 20xx. Fields are range-checked; nullopt on failure.
std::optional<ParsedDate> ParseLocaleDate(std::string_view cp932Text);

// VarDateFromStr: day count from 1899-12-30 with the time as fraction.
// A text without a year takes the current year (the caller may override).
// VAR_TIMEVALUEONLY drops the date, VAR_DATEVALUEONLY drops the time.
// FALSE when the text does not parse.
BOOL VarDateFromStr(std::string_view cp932Text, DWORD flags, double* date);

// Serial-day conversions of the OLE date type (no range checks beyond validity).
double SystemTimeToOleDate(const SYSTEMTIME& st);

}  // namespace qv
