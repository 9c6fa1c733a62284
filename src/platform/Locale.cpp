/*
 * Formats dates and times by Win32 pictures and reads typed ones back, with text in CP932 bytes.
 * For output, GetDateFormat and GetTimeFormat check the fields and RunPicture walks the picture.
 * For input, ParseLocaleDate moves a Scanner through the text and fills a ParsedDate;
 * VarDateFromStr completes it to a SYSTEMTIME, and SystemTimeToOleDate turns that into a serial
 * day with the time as its fraction.
 */
#include "platform/Locale.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/Cp932.h"
#include "platform/FileTime.h"

namespace qv {
namespace {

// CP932 forms of the locale's texts (written as escapes so that the source
// carries no Japanese literals).
constexpr const char* kYear = "\x94\x4e";         // 年
constexpr const char* kMonth = "\x8c\x8e";        // 月
constexpr const char* kDay = "\x93\xfa";          // 日
constexpr const char* kAm = "\x8c\xdf\x91\x4f";   // 午前
constexpr const char* kPm = "\x8c\xdf\x8c\xe3";   // 午後
constexpr const char* kEra = "\x90\xbc\x97\xef";  // 西暦
// 日 月 火 水 木 金 土
constexpr const char* kDayAbbrev[7] = {"\x93\xfa", "\x8c\x8e", "\x89\xce", "\x90\x85",
                                       "\x96\xd8", "\x8b\xe0", "\x93\x79"};
constexpr const char* kDaySuffix = "\x97\x6a\x93\xfa";  // 曜日

// Goes to FILETIME and back because the way back supplies the weekday, so the caller's wDayOfWeek
// need not be right. A date that cannot be converted gives 0, the index of Sunday.
int DayOfWeek(int y, int m, int d) {
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  FILETIME ft;
  if (!SystemTimeToFileTime(st, &ft)) return 0;
  SYSTEMTIME back;
  FileTimeToSystemTime(ft, &back);
  return back.wDayOfWeek;
}

// The width pads with zeros but does not cut: 7 with width 2 gives "07", and 123 stays "123".
std::string Num(int v, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, v);
  return buf;
}

// Runs a Win32 picture. dateLetters selects which letters are fields.
// Returns false for an invalid picture (an unterminated quote).
bool RunPicture(const SYSTEMTIME& st, const char* picture, bool dateLetters, std::string* out) {
  size_t n = std::strlen(picture);
  size_t i = 0;
  while (i < n) {
    char c = picture[i];
    // Two-byte characters are copied whole, because the second byte can have the value of a letter
    // such as 'd' and would be taken for a field.
    if (IsDBCSLeadByte(c) && i + 1 < n) {
      out->append(picture + i, 2);
      i += 2;
      continue;
    }
    if (c == '\'' && i + 1 < n && picture[i + 1] == '\'') {  // '' is one quote, inside or outside quoted text
      *out += '\'';
      i += 2;
      continue;
    }
    if (c == '\'') {
      ++i;
      bool closed = false;
      while (i < n) {
        if (picture[i] == '\'') {
          if (i + 1 < n && picture[i + 1] == '\'') {
            *out += '\'';
            i += 2;
            continue;
          }
          closed = true;
          ++i;
          break;
        }
        if (IsDBCSLeadByte(picture[i]) && i + 1 < n) {
          out->append(picture + i, 2);
          i += 2;
        } else {
          *out += picture[i++];
        }
      }
      if (!closed) return false;
      continue;
    }
    // A run of one letter is one field, so "ddMM" has two fields and "dddd" has one.
    size_t run = 1;
    while (i + run < n && picture[i + run] == c) ++run;
    bool used = true;
    if (dateLetters) {
      switch (c) {
        case 'd':
          if (run == 1) *out += std::to_string(st.wDay);
          else if (run == 2) *out += Num(st.wDay, 2);
          else if (run == 3) *out += kDayAbbrev[DayOfWeek(st.wYear, st.wMonth, st.wDay)];
          else *out += std::string(kDayAbbrev[DayOfWeek(st.wYear, st.wMonth, st.wDay)]) + kDaySuffix;
          break;
        case 'M':
          // Three letters give the bare number, like one; four or more add the month character.
          if (run == 1 || run == 3) *out += std::to_string(st.wMonth);
          else if (run == 2) *out += Num(st.wMonth, 2);
          else *out += std::to_string(st.wMonth) + kMonth;
          break;
        case 'y':
          // For 2005, "y" gives "5", "yy" gives "05" and longer runs give "2005".
          if (run == 1) *out += std::to_string(st.wYear % 100);
          else if (run == 2) *out += Num(st.wYear % 100, 2);
          else *out += std::to_string(st.wYear);
          break;
        case 'g': *out += kEra; break;
        default: used = false;
      }
    } else {
      // Hours 0 and 12 both show as 12, and 13 shows as 1.
      int h12 = st.wHour % 12 == 0 ? 12 : st.wHour % 12;
      switch (c) {
        case 'h': *out += run == 1 ? std::to_string(h12) : Num(h12, 2); break;
        case 'H': *out += run == 1 ? std::to_string(st.wHour) : Num(st.wHour, 2); break;
        case 'm': *out += run == 1 ? std::to_string(st.wMinute) : Num(st.wMinute, 2); break;
        case 's': *out += run == 1 ? std::to_string(st.wSecond) : Num(st.wSecond, 2); break;
        case 't': {
          // A single t takes two bytes because that is one whole CP932 character.
          std::string ampm = st.wHour < 12 ? kAm : kPm;
          *out += run == 1 ? ampm.substr(0, 2) : ampm;
          break;
        }
        default: used = false;
      }
    }
    if (used) {
      // Runs longer than the longest form count as the longest form.
      i += run;
    } else {
      *out += c;
      // A letter that is no field here is copied as text, so a time picture prints "yyyy"
      // unchanged.
      ++i;
    }
  }
  return true;
}

bool ValidDate(const SYSTEMTIME& st) {
  // The month is checked before DaysInMonth is called with it.
  return st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
         st.wDay <= DaysInMonth(st.wYear, st.wMonth);
}

bool ValidTime(const SYSTEMTIME& st) { return st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60; }

// A small scanner over CP932 text.
struct Scanner {
  std::string_view s;
  size_t p = 0;
  bool End() const { return p >= s.size(); }
  void Blanks() {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
  }
  bool Lit(const char* text) {
    size_t n = std::strlen(text);
    // substr throws when p lies beyond the end, so code that moves p must keep it at or below
    // s.size().
    if (s.substr(p, n) == text) {
      p += n;
      return true;
    }
    return false;
  }
  // Up to maxDigits digits; the count read goes to *digits.
  bool Number(int* value, int* digits, int maxDigits) {
    int v = 0, d = 0;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9' && d < maxDigits) {
      v = v * 10 + (s[p] - '0');
      ++p;
      ++d;
    }
    if (d == 0) return false;
    // The digits already read stay consumed: "123" with a limit of 2 fails with p after "12". A
    // caller that wants to try something else must put p back.
    if (p < s.size() && s[p] >= '0' && s[p] <= '9') return false;  // too many digits
    *value = v;
    if (digits) *digits = d;
    return true;
  }
};

int ExpandYear(int year, int digits) {
  // The number of digits decides, not the value: "29" becomes 2029, "30" becomes 1930, and "0029"
  // stays 29.
  if (digits > 2) return year;
  return year >= 30 ? 1900 + year : 2000 + year;
}

bool ParseTime(Scanner& sc, ParsedDate* out) {
  size_t start = sc.p;
  bool pm = false, ampm = false;
  // The half-day mark may stand before or after the time; the place after it is tried only when
  // none stood in front.
  if (sc.Lit(kAm)) ampm = true;
  else if (sc.Lit(kPm)) ampm = pm = true;
  sc.Blanks();
  int h = 0, m = 0, s = 0;
  if (!sc.Number(&h, nullptr, 2)) {
    sc.p = start;
    return false;
  }
  sc.Blanks();
  if (!sc.Lit(":")) {
    sc.p = start;
    return false;
  }
  sc.Blanks();
  if (!sc.Number(&m, nullptr, 2)) {
    sc.p = start;
    return false;
  }
  size_t beforeSeconds = sc.p;
  sc.Blanks();
  if (sc.Lit(":")) {
    sc.Blanks();
    if (!sc.Number(&s, nullptr, 2)) return false;
  } else {
    sc.p = beforeSeconds;
  }
  sc.Blanks();
  if (!ampm) {
    if (sc.Lit(kAm)) ampm = true;
    else if (sc.Lit(kPm)) ampm = pm = true;
  }
  if (ampm) {
    if (h < 1 || h > 12) return false;
    // With a half-day mark, 12 in the morning becomes 0, 12 in the afternoon stays 12, and 3 in
    // the afternoon becomes 15.
    h = h % 12 + (pm ? 12 : 0);
  }
  if (h > 23 || m > 59 || s > 59) return false;
  // The result is written only after the checks have passed, so a failed attempt leaves it clean
  // for the date parser, which fills the same object.
  out->hour = h;
  out->minute = m;
  out->second = s;
  out->hasTime = true;
  return true;
}

bool ParseDatePart(Scanner& sc, ParsedDate* out) {
  size_t start = sc.p;
  int a = 0, da = 0;
  if (!sc.Number(&a, &da, 4)) return false;
  // "yyyy年M月d日"
  {
    // Remembers the place after the first number, so that the separator forms can be tried when no
    // year character follows.
    size_t mark = sc.p;
    sc.Blanks();
    if (sc.Lit(kYear)) {
      int m = 0, d = 0;
      sc.Blanks();
      if (!sc.Number(&m, nullptr, 2)) return false;
      sc.Blanks();
      if (!sc.Lit(kMonth)) return false;
      sc.Blanks();
      if (!sc.Number(&d, nullptr, 2)) return false;
      sc.Blanks();
      if (!sc.Lit(kDay)) return false;
      out->year = ExpandYear(a, da);
      out->month = m;
      out->day = d;
      out->hasYear = out->hasDate = true;
      return true;
    }
    sc.p = mark;
  }
  sc.Blanks();
  // A second separator must equal the first. In "5/3-4" the date ends after "5/3", and the caller
  // then refuses the text because "-4" is no time.
  char sep = sc.End() ? 0 : sc.s[sc.p];
  if (sep != '/' && sep != '-' && sep != '.') {
    sc.p = start;
    return false;
  }
  ++sc.p;
  sc.Blanks();
  int b = 0, db = 0;
  if (!sc.Number(&b, &db, 2)) {
    sc.p = start;
    return false;
  }
  size_t afterSecond = sc.p;
  sc.Blanks();
  if (!sc.End() && sc.s[sc.p] == sep) {
    ++sc.p;
    sc.Blanks();
    int c = 0, dc = 0;
    // Three numbers are year, month and day, so "05/3/4" is 4 March 2005. A first number of three
    // digits is refused.
    if (!sc.Number(&c, &dc, 2)) return false;
    if (da == 3) return false;
    out->year = ExpandYear(a, da);
    out->month = b;
    out->day = c;
    out->hasYear = true;
  } else {
    sc.p = afterSecond;
    // With two numbers the first is the month, so three or four digits cannot be right: "3/4" is 4
    // March and "2005/3" fails.
    if (da > 2) return false;
    out->month = a;
    out->day = b;
  }
  out->hasDate = true;
  return true;
}

}  // namespace

std::string GetDateFormat(const SYSTEMTIME& st, DWORD flags, const char* picture) {
  if (!ValidDate(st)) return {};
  if (!picture) picture = (flags & DATE_LONGDATE) ? "yyyy'\x94\x4e'M'\x8c\x8e'd'\x93\xfa'" : "yyyy/MM/dd";
  std::string out;
  if (!RunPicture(st, picture, true, &out)) return {};
  return out;
}

std::string GetTimeFormat(const SYSTEMTIME& st, DWORD flags, const char* picture) {
  if (!ValidTime(st)) return {};
  if (!picture) picture = (flags & TIME_NOSECONDS) ? "H:mm" : "H:mm:ss";
  std::string out;
  if (!RunPicture(st, picture, false, &out)) return {};
  return out;
}

std::optional<ParsedDate> ParseLocaleDate(std::string_view text) {
  Scanner sc{text};
  ParsedDate r;
  sc.Blanks();
  if (sc.End()) return std::nullopt;
  size_t start = sc.p;
  // A time is tried first, since both forms start with a number. "3/4" fails there for want of a
  // colon and is read again from the start as a date; "12:30" succeeds and leaves hasDate false.
  if (!ParseTime(sc, &r)) {
    sc.p = start;
    if (!ParseDatePart(sc, &r)) return std::nullopt;
    sc.Blanks();
    if (!sc.End() && !ParseTime(sc, &r)) return std::nullopt;
  }
  sc.Blanks();
  if (!sc.End()) return std::nullopt;
  if (r.hasDate) {
    if (r.month < 1 || r.month > 12 || r.day < 1) return std::nullopt;
    int limit = r.hasYear ? DaysInMonth(r.year, r.month) : DaysInMonth(2000, r.month);  // 29 Feb allowed without a year
    if (r.day > limit) return std::nullopt;
  }
  return r;
}

double SystemTimeToOleDate(const SYSTEMTIME& st) {
  // Serial day from 1899-12-30.
  SYSTEMTIME base;
  base.wYear = 1899;
  base.wMonth = 12;
  base.wDay = 30;
  FILETIME b{}, t{};
  SYSTEMTIME day = st;
  // With the time cleared, the tick difference is a whole number of days, and the time of day is
  // added separately as a fraction.
  day.wHour = day.wMinute = day.wSecond = day.wMilliseconds = 0;
  if (!SystemTimeToFileTime(base, &b) || !SystemTimeToFileTime(day, &t)) {
    // Years before 1601 cannot be made into a FILETIME; count days directly.
    auto daysFromCivil = [](int y, int m, int d) {
      // January and February count as the last months of the year before, which puts the leap day
      // at the end of the counted year.
      y -= m <= 2;
      int era = (y >= 0 ? y : y - 399) / 400;
      int yoe = y - era * 400;
      // Days since 1 March: for 1 April the month term is 1, and (153 + 2) / 5 gives 31.
      int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
      int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
      // The constant offset is the same in both calls below and cancels out in their difference.
      return era * 146097 + doe - 719468;
    };
    double days = daysFromCivil(st.wYear, st.wMonth, st.wDay) - daysFromCivil(1899, 12, 30);
    double frac = (st.wHour * 3600.0 + st.wMinute * 60.0 + st.wSecond) / 86400.0;
    return days >= 0 ? days + frac : days - frac;
  }
  // Both tick counts are whole days, hence multiples of 2 to the 14th, so they convert to double
  // without rounding. 1 January 1900 gives 2.
  double days = (static_cast<double>(ToTicks(t)) - static_cast<double>(ToTicks(b))) / static_cast<double>(kTicksPerDay);
  double frac = (st.wHour * 3600.0 + st.wMinute * 60.0 + st.wSecond) / 86400.0;
  // In OLE dates the fraction counts away from zero, also before the base day: 6:00 on 29 December
  // 1899 is -1.25, not -0.75.
  return days >= 0 ? days + frac : days - frac;
}

BOOL VarDateFromStr(std::string_view text, DWORD flags, double* date) {
  auto r = ParseLocaleDate(text);
  if (!r) return FALSE;
  SYSTEMTIME st;
  if (r->hasDate) {
    int year = r->year;
    if (!r->hasYear) {
      SYSTEMTIME now;
      GetLocalTime(&now);
      year = now.wYear;
    }
    // Without a year, the parser let 29 February through by the measure of 2000. Here the actual
    // year decides, so "2/29" fails when the clock says 2005.
    if (r->day > DaysInMonth(year, r->month)) return FALSE;
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(r->month);
    st.wDay = static_cast<WORD>(r->day);
  } else {
    // A time alone falls on the base day, whose serial number is 0, so "6:00" gives 0.25.
    st.wYear = 1899;
    st.wMonth = 12;
    st.wDay = 30;
  }
  // With VAR_DATEVALUEONLY a time in the text must still be valid, but it is not used.
  if (r->hasTime && !(flags & VAR_DATEVALUEONLY)) {
    st.wHour = static_cast<WORD>(r->hour);
    st.wMinute = static_cast<WORD>(r->minute);
    st.wSecond = static_cast<WORD>(r->second);
  }
  // Moving the day to the base date leaves just the fraction; a date in the text has still been
  // checked above.
  if (flags & VAR_TIMEVALUEONLY) {
    st.wYear = 1899;
    st.wMonth = 12;
    st.wDay = 30;
  }
  double v = SystemTimeToOleDate(st);
  if (!std::isfinite(v)) return FALSE;
  *date = v;
  return TRUE;
}

}  // namespace qv
