// Turns a canonical address "+CC (AREA) NUMBER" (or "+CC NUMBER") into the
// string the modem dials from a dialling location: the outside-line prefix,
// then NUMBER for the same country and area, the country's trunk prefix with
// AREA and NUMBER for another area, or the international prefix with CC,
// AREA and NUMBER for another country. Anything else is not an address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Win32Types.h"
#include "platform/telephony/TelephonyStore.h"

namespace qv {

struct CanonicalAddress {
  uint32_t countryCode = 0;
  std::string area;    // digits, may be empty
  std::string number;  // digits and * # , with the blanks and '-' taken out
};

struct Translation {
  std::string dialable;
  std::string displayable;  // the same as the dialable string
  uint32_t currentCountryCode = 0;
  uint32_t destCountryCode = 0;
  DWORD results = 0;  // LINETRANSLATERESULT_
};

class AddressTranslator {
 public:
  static constexpr size_t kMaxNumber = 64;

  static std::optional<CanonicalAddress> Parse(std::string_view text);

  // 0 and the translation, or LINEERR_INVALADDRESS (not canonical) or
  // LINEERR_INVALLOCATION (no usable current location).
  static LONG Translate(std::string_view text, const TelephonyLocation* location,
                        const std::vector<TelephonyCountry>& countries, Translation* out);
};

}  // namespace qv
