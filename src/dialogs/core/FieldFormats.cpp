/*
 * Decides from a template field's number whether it takes a date or a time format, and derives the
 * offered formats and the sample from that one decision. FieldFormatOf is the single place where
 * field numbers are mapped; a new date or time field needs only a case there.
 */
#include "dialogs/core/FieldFormats.h"

#include "platform/Cp932.h"
#include "platform/StringTable.h"
#include "store/Dates.h"

namespace {

constexpr UINT kIdsStandardShortDate = 50150;
constexpr UINT kIdsStandardLongDate = 50151;
constexpr UINT kIdsStandardTime = 50152;

}  // namespace

FieldFormatKind FieldFormatOf(int field) {
  switch (field) {
    case 0:
    case 5: return FieldFormatKind::kDate;
    case 1:
    case 6: return FieldFormatKind::kTime;
    default: return FieldFormatKind::kNone;
  }
}

// Built on the first call and then shared, so the conversions to CP932 run once and the returned
// reference stays valid.
const std::vector<std::string>& DatePictures() {
  static const std::vector<std::string> pictures = {
      "yyyy/MM/dd",
      "yy/MM/dd",
      "yyyy/M/d",
      "yy/M/d",
      "yyyy-MM-dd",
      qv::Utf8ToCp932("yyyy'年'M'月'd'日'"),
      qv::Utf8ToCp932("yyyy'年'MM'月'dd'日'"),
  };
  return pictures;
}

const std::vector<std::string>& TimePictures() {
  static const std::vector<std::string> pictures = {"H:mm:ss", "HH:mm:ss", "H:mm", "tt h:mm:ss"};
  return pictures;
}

std::vector<std::string> FieldFormatChoices(int field) {
  std::vector<std::string> choices;
  switch (FieldFormatOf(field)) {
    case FieldFormatKind::kDate:
      // The standard names come before the pictures, so the first picture is at index 2 for dates
      // but at index 1 for times.
      choices = {qv::LoadString(kIdsStandardShortDate), qv::LoadString(kIdsStandardLongDate)};
      choices.insert(choices.end(), DatePictures().begin(), DatePictures().end());
      break;
    case FieldFormatKind::kTime:
      choices = {qv::LoadString(kIdsStandardTime)};
      choices.insert(choices.end(), TimePictures().begin(), TimePictures().end());
      break;
    case FieldFormatKind::kNone: break;
  }
  return choices;
}

std::string FieldSample(int field, std::string_view format, const FILETIME& time) {
  const FieldFormatKind kind = FieldFormatOf(field);
  if (kind == FieldFormatKind::kNone) return {};
  // Copied because a string_view need not end in a NUL, which c_str() guarantees.
  const std::string picture(format);
  return FormatFileTime(time, kind == FieldFormatKind::kDate ? 2 : 1, picture.c_str());
}

bool IsFieldFormatText(std::string_view format) {
  if (format.size() > kMaxFieldFormatBytes) return false;
  for (char ch : format) {
    // Without the unsigned cast a CP932 lead byte such as 0x94 would be -108 where char is signed,
    // fall below 0x20 and be refused.
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b == 0x7F) return false;
  }
  return true;
}
