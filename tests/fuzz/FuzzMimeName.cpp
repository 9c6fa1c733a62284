// An arbitrary header value as the file name of a MIME part: always one
// non-empty name component of at most 259 bytes, without a half pair.
#include <cstddef>
#include <cstdint>
#include <string>

#include "TextFuzzSupport.h"
#include "store/MimeNames.h"

using fuzzsupport::Check;
using fuzzsupport::EndsInHalfPair;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string value(reinterpret_cast<const char*>(data), size);
  std::string name;
  DecodeMimeFileName(&name, value);
  Check(!name.empty() && name.size() <= 259);
  Check(name.find('/') == std::string::npos && name.find('\0') == std::string::npos);
  Check(name != "." && name != "..");
  Check(!EndsInHalfPair(name));
  for (unsigned char c : name) Check(c >= 0x20 && c != 0x7F);
  return 0;
}
