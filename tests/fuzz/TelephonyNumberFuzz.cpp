// The telephony line's canonical number over random access-point fields (the
// country entry, the area code and the phone number, split at NUL bytes):
// the country code is always the digits between the last "(" and the ")"
// after it, or 81; the number is empty exactly when there is no phone number;
// and a number of digits with a country code the layer knows the form of (one
// to three digits, no leading zero) reads back through the layer's address parser.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "line/TapiLine.h"
#include "platform/telephony/AddressTranslator.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool AllDigits(const std::string& s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The code as the rule gives it, written the plain way.
std::string ReferenceCode(const std::string& name) {
  const size_t open = name.rfind('(');
  if (open == std::string::npos) return "81";
  const size_t close = name.find(')', open);
  if (close == std::string::npos) return "81";
  const std::string inside = name.substr(open + 1, close - open - 1);
  return !inside.empty() && AllDigits(inside) ? inside : "81";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string fields[3];
  int field = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && field < 2) {
      ++field;
      continue;
    }
    fields[field] += static_cast<char>(data[i]);
  }
  const std::string& country = fields[0];
  const std::string& area = fields[1];
  const std::string& phone = fields[2];

  const std::string code = CTapiLine::CountryCodeOf(country);
  Check(code == ReferenceCode(country));
  Check(!code.empty() && AllDigits(code));

  const std::string number = CTapiLine::CanonicalNumber(country, area, phone);
  Check(number.empty() == phone.empty());
  if (number.empty()) return 0;
  Check(number.compare(0, code.size() + 1, "+" + code) == 0);

  if (code.size() <= 3 && code[0] != '0' && AllDigits(area) && AllDigits(phone) && area.size() <= 8 &&
      phone.size() <= 20) {
    const auto parsed = qv::AddressTranslator::Parse(number);
    Check(parsed.has_value());
    Check(parsed->countryCode == static_cast<uint32_t>(std::strtoul(code.c_str(), nullptr, 10)));
    Check(parsed->area == area);
    Check(parsed->number == phone);
  }
  return 0;
}
