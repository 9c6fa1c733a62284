// The insert-field dialog without a window: which template fields take a
// date or a time format, the formats offered (the standard names, then the
// locale's pictures), the sample of a format and the check that keeps a
// format text fit for a field tag. Texts are CP932 bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Win32Types.h"

inline constexpr int kTemplateFields = 18;
// The longest format text a field tag takes.
inline constexpr size_t kMaxFieldFormatBytes = 80;

enum class FieldFormatKind { kNone, kDate, kTime };

// Fields 0 and 5 are dates, 1 and 6 times, the others take no format.
FieldFormatKind FieldFormatOf(int field);
// The short and long date pictures and the time pictures of the locale.
const std::vector<std::string>& DatePictures();
const std::vector<std::string>& TimePictures();
// Dates: "標準の短い形式", "標準の長い形式" and the date pictures; times: "標準"
// and the time pictures; other fields: none.
std::vector<std::string> FieldFormatChoices(int field);
// The time formatted as the field's format; empty for a field without a
// format and when the format cannot be applied.
std::string FieldSample(int field, std::string_view format, const FILETIME& time);
// False for a text that would break a field tag: a control byte (the tag's
// own 0x01 and 0x02 among them) or more than kMaxFieldFormatBytes bytes.
bool IsFieldFormatText(std::string_view format);
