// The searchable text of an arbitrary body under arbitrary flags and MIME
// boundary: nothing breaks, the text never grows beyond what its lines and
// decoded parts can give, and a body marked only for conversion comes back
// unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "TextFuzzSupport.h"
#include "store/DisplayText.h"
#include "store/Item.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  uint32_t flags;
  std::memcpy(&flags, data, 4);
  const size_t boundaryLength = std::min<size_t>(data[4] % 24, size - 5);
  const std::string boundary(reinterpret_cast<const char*>(data) + 5, boundaryLength);
  const std::string raw(reinterpret_cast<const char*>(data) + 5 + boundaryLength, size - 5 - boundaryLength);

  const std::string shown = MakeDisplayText(raw, flags, boundary);
  // Each line gains at most a CR LF, and decoded text is shorter than its Base 64.
  Check(shown.size() <= 3 * raw.size() + 2);
  const DWORD conversion = (flags & ITEM_CONVERSION) >> 20;
  const bool mime = (flags & ITEM_HAS_MIME) && !boundary.empty();
  if (!(flags & ITEM_HAS_UUENCODE) && !mime && conversion >= 2) Check(shown == raw);
  if (!(flags & ITEM_HAS_UUENCODE) && !mime && conversion < 2 && raw.find('\r') == std::string::npos && !raw.empty())
    Check(shown == raw + "\r\n");
  return 0;
}
