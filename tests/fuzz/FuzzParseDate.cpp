// ParseDateText with every flag combination, and the locale parser under it,
// at a local time taken from the input: a result is 0 or a valid time that
// formats, and time-only results lie on the OLE base day.
#include <cstddef>
#include <cstdint>
#include <string>

#include "TextFuzzSupport.h"
#include "platform/FileTime.h"
#include "platform/Locale.h"
#include "store/Dates.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  SYSTEMTIME now;
  now.wYear = static_cast<WORD>(1990 + data[0] % 120);  // spans 2100, a common year
  now.wMonth = static_cast<WORD>(1 + data[1] % 12);
  now.wDay = 1;
  now.wHour = 12;
  qv::SetLocalClockForTesting([now] { return now; });
  std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

  auto parsed = qv::ParseLocaleDate(text);
  double ole = 0;
  qv::VarDateFromStr(text, 0, &ole);

  const DWORD flagSets[] = {0, qv::VAR_TIMEVALUEONLY, qv::VAR_DATEVALUEONLY,
                            qv::VAR_TIMEVALUEONLY | qv::VAR_DATEVALUEONLY};
  for (DWORD base : flagSets) {
    for (DWORD noYear : {DWORD{0}, DATE_TEXT_NO_YEAR}) {
      FILETIME ft = ParseDateText(text, base | noYear);
      if (!parsed) Check(!IsFileTimeSet(ft));
      if (!IsFileTimeSet(ft)) continue;
      SYSTEMTIME st;
      Check(qv::FileTimeToSystemTime(ft, &st));
      Check(st.wYear >= 1899 && st.wYear <= 9999);
      if (base & qv::VAR_TIMEVALUEONLY) Check(st.wYear == 1899 && st.wMonth == 12 && st.wDay == 30);
      if (base & qv::VAR_DATEVALUEONLY) Check(st.wHour == 0 && st.wMinute == 0 && st.wSecond == 0);
      if (noYear && parsed && parsed->hasDate && !(base & qv::VAR_TIMEVALUEONLY)) {
        Check(st.wYear <= now.wYear);
        Check(st.wMonth == parsed->month && st.wDay == parsed->day);
      }
      Check(!FormatFileTime(ft, 0).empty());
      Check(FormatFileTime(ft, 12).size() == 6);
    }
  }
  qv::SetLocalClockForTesting({});
  return 0;
}
