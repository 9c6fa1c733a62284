/*
 * Checks short ASCII identifiers byte by byte and builds two kinds of command text. The character
 * tests use fixed ranges, so the locale has no influence. Apart from the forum name check that
 * shows a message box, the functions only compute a result from their arguments.
 */
#include "store/Syntax.h"

#include "platform/StringTable.h"
#include "platform/UiServices.h"

namespace {

constexpr UINT kIdsBadForumShortName = 1150;

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool HoldsLineBreakOrNul(std::string_view text) {
  // The explicit length 3 keeps the NUL in the search set; without it the view would end before
  // the NUL.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// One leading '0' dropped.
std::string_view WithoutTrunkZero(std::string_view code) {
  if (!code.empty() && code.front() == '0') code.remove_prefix(1);
  return code;
}

}  // namespace

BOOL IsValidUserID(std::string_view id) {
  if (id.size() != 8) return FALSE;
  for (size_t i = 0; i < 3; ++i)
    if (!IsUpper(id[i])) return FALSE;
  for (size_t i = 3; i < 8; ++i)
    if (!IsDigit(id[i])) return FALSE;
  return TRUE;
}

BOOL IsValidServicePassword(std::string_view password) {
  if (password.size() < 6 || password.size() > 24) return FALSE;
  bool letter = false, digit = false, symbol = false;
  for (char c : password) {
    // Bytes from 0x80 up fail whether char is signed (negative, below 0x20) or unsigned (above
    // 0x7E).
    if (c < 0x20 || c > 0x7E) return FALSE;
    if (IsUpper(c) || IsLower(c)) letter = true;
    else if (IsDigit(c)) digit = true;
    else if (c != ' ') symbol = true;
  }
  // A space is allowed inside but counts as none of the three required kinds; the length check
  // above makes back() valid.
  if (password.back() == ' ') return FALSE;
  return letter && digit && symbol ? TRUE : FALSE;
}

bool IsForumShortNameSyntax(std::string_view name) {
  // An empty name passes, as the loop finds nothing to reject.
  for (char c : name)
    if (!IsDigit(c) && !IsUpper(c)) return false;
  return true;
}

bool IsPatioIdSyntax(std::string_view id) {
  if (id.empty() || id.size() > 8) return false;
  for (char c : id) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b >= 0x7F || c == '/' || c == '\\' || c == '.') return false;
  }
  return true;
}

BOOL IsValidForumShortName(std::string_view name) {
  if (IsForumShortNameSyntax(name)) return TRUE;
  qv::Ui().MessageBox(qv::LoadString(kIdsBadForumShortName), MB_OK | MB_ICONEXCLAMATION);
  return FALSE;
}

std::optional<std::string> BuildDialNumber(std::string_view number, std::string_view areaCode, std::string_view prefix,
                                           std::string_view ownAreaCode) {
  if (HoldsLineBreakOrNul(number) || HoldsLineBreakOrNul(areaCode) || HoldsLineBreakOrNul(prefix) ||
      HoldsLineBreakOrNul(ownAreaCode))
    return std::nullopt;
  std::string out;
  if (!prefix.empty()) {
    out += prefix;
    out += ' ';
  }
  if (!areaCode.empty()) {
    std::string_view area = WithoutTrunkZero(areaCode);
    // Compared without the leading zero, so "03" and "3" are the same area and the code is left
    // out. With number "12345678", area "03", prefix "0" and own area "06" the result is "0 0 3
    // 12345678".
    if (area != WithoutTrunkZero(ownAreaCode)) {
      out += "0 ";
      out += area;
      out += ' ';
    }
  }
  out += number;
  return out;
}

std::string FormatNumberRanges(const int* numbers, int count) {
  if (!numbers || count <= 0) return {};
  // The numbers are taken in the given order, not sorted: 1, 2, 3, 5, 7, 8 gives "1-3,5,7-8".
  std::string out = std::to_string(numbers[0]);
  bool inRun = false;
  for (int i = 1; i < count; ++i) {
    // Widened so that adding 1 to the largest int cannot overflow.
    if (static_cast<long long>(numbers[i]) == static_cast<long long>(numbers[i - 1]) + 1) {
      inRun = true;
      continue;
    }
    if (inRun) out += "-" + std::to_string(numbers[i - 1]);
    inRun = false;
    out += "," + std::to_string(numbers[i]);
  }
  // A run that reaches the last number has no later element to close it inside the loop.
  if (inRun) out += "-" + std::to_string(numbers[count - 1]);
  return out;
}
