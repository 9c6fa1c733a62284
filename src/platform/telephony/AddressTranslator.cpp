/*
 * Parse consumes the text from the left through a shrinking view; Translate then builds the dial
 * string from the parts, the location and the country table. Neither keeps state. A malformed
 * address is reported before an unusable location, and the output is written only on success.
 */
#include "platform/telephony/AddressTranslator.h"

#include "platform/telephony/TelephonyApi.h"

namespace qv {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipBlanks(std::string_view& s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
}

// The first entry wins where countries share a code, as with +1; null when none has it.
const TelephonyCountry* ByCode(const std::vector<TelephonyCountry>& countries, uint32_t code) {
  for (const auto& c : countries) {
    if (c.code == code) return &c;
  }
  return nullptr;
}

// An area code written with its trunk prefix ("03" for "3") is taken without it.
std::string WithoutTrunk(const std::string& area, const TelephonyCountry* country) {
  // The area must be longer than the prefix, so with trunk "0" the area "03" becomes "3" but "0"
  // alone stays.
  if (country && !country->trunk.empty() && area.size() > country->trunk.size() &&
      area.compare(0, country->trunk.size(), country->trunk) == 0)
    return area.substr(country->trunk.size());
  return area;
}

}  // namespace

std::optional<CanonicalAddress> AddressTranslator::Parse(std::string_view s) {
  CanonicalAddress a;
  SkipBlanks(s);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  if (s.empty() || s.front() != '+') return std::nullopt;
  s.remove_prefix(1);
  size_t n = 0;
  while (n < s.size() && IsDigit(s[n])) ++n;
  // One to four digits, the first not 0. The n == 0 test comes first because s may be empty, where
  // s[0] must not be read.
  if (n == 0 || n > 4 || s[0] == '0') return std::nullopt;
  for (size_t i = 0; i < n; ++i) a.countryCode = a.countryCode * 10 + static_cast<uint32_t>(s[i] - '0');
  s.remove_prefix(n);
  if (s.empty() || !IsBlank(s.front())) return std::nullopt;
  SkipBlanks(s);
  if (!s.empty() && s.front() == '(') {
    size_t close = s.find(')');
    // The view starts at '(', so a close at 17 means 16 area digits, the most accepted.
    if (close == std::string_view::npos || close > 17) return std::nullopt;
    for (size_t i = 1; i < close; ++i) {
      if (!IsDigit(s[i])) return std::nullopt;
    }
    a.area = std::string(s.substr(1, close - 1));
    s.remove_prefix(close + 1);
    SkipBlanks(s);
  }
  bool digit = false;
  for (char c : s) {
    if (IsBlank(c) || c == '-') continue;
    if (IsDigit(c)) digit = true;
    else if (c != '*' && c != '#' && c != ',') return std::nullopt;
    a.number += c;
  }
  // Pauses and * # alone are no number. The length is measured after blanks and '-' are dropped.
  if (!digit || a.number.size() > kMaxNumber) return std::nullopt;
  return a;
}

LONG AddressTranslator::Translate(std::string_view text, const TelephonyLocation* location,
                                  const std::vector<TelephonyCountry>& countries, Translation* out) {
  std::optional<CanonicalAddress> a = Parse(text);
  if (!a) return LINEERR_INVALADDRESS;
  const TelephonyCountry* here = nullptr;
  if (location) {
    for (const auto& c : countries) {
      // Matched by id, not by code, since a code can belong to several countries.
      if (c.id == location->countryId) here = &c;
    }
  }
  if (!here) return LINEERR_INVALLOCATION;

  Translation t;
  t.currentCountryCode = here->code;
  t.destCountryCode = a->countryCode;
  const std::string area = WithoutTrunk(a->area, ByCode(countries, a->countryCode));
  std::string body;
  if (a->countryCode == here->code) {
    // Both sides lose their trunk prefix, so "03" and "3" compare equal. An address without an
    // area counts as local.
    if (area.empty() || area == WithoutTrunk(location->areaCode, here)) {
      body = a->number;
      t.results = LINETRANSLATERESULT_LOCAL;
    } else {
      // The area was stripped above, so the trunk appears once: "0", "6" and "1234" give "061234".
      body = here->trunk + area + a->number;
      t.results = LINETRANSLATERESULT_LONGDISTANCE;
    }
  } else {
    body = here->international + std::to_string(a->countryCode) + area + a->number;
    t.results = LINETRANSLATERESULT_INTERNATIONAL;
  }
  t.dialable = location->outsidePrefix + body;
  t.displayable = t.dialable;
  *out = std::move(t);
  return 0;
}

}  // namespace qv
