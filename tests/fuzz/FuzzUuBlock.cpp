// Arbitrary text decoded as a uuencoded block into memory: no read or write
// out of bounds, and a success never gives more than 3/4 of the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "TextFuzzSupport.h"
#include "store/Attachments.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string bytes;
  const bool ok = DecodeAttachment(text, ENCLOSURE_UUENCODE, &bytes);
  Check(ok || bytes.empty());
  Check(bytes.size() <= text.size() / 4 * 3);
  return 0;
}
