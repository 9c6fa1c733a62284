// The conversions and pair-safe cuts over arbitrary bytes: the lenient
// conversion never fails and yields valid UTF-8; TrimRightSpaces and
// CopyTextDbcsSafe never leave half a pair.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TextFuzzSupport.h"
#include "platform/Cp932.h"
#include "store/DbcsText.h"

using fuzzsupport::Check;
using fuzzsupport::EndsInHalfPair;
using fuzzsupport::IsValidUtf8;

// Takes the first byte as a size limit from 0 to 255 and the rest as text that may contain NULs.
// The conversions get the whole text, while trimming and copying are compared with the part before
// the first NUL.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t limit = data[0];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string terminated = text.substr(0, text.find('\0'));

  std::string utf8 = qv::Cp932ToUtf8(text);
  Check(IsValidUtf8(utf8));
  size_t bad = 0;
  auto strict = qv::Cp932ToUtf8Strict(text, &bad);
  if (strict) Check(*strict == utf8);
  else Check(bad < text.size());
  bool replaced = false;
  std::string back = qv::Utf8ToCp932(text, &replaced);
  // Checked one way only: a conversion that replaced nothing must also pass the strict form.
  if (!replaced) Check(qv::Utf8ToCp932Strict(text).has_value());

  std::string trimmed = TrimRightSpaces(text);
  Check(terminated.compare(0, trimmed.size(), trimmed) == 0);
  Check(!EndsInHalfPair(trimmed));
  Check(TrimRightSpaces(trimmed) == trimmed);

  std::string copy = CopyTextDbcsSafe(text, limit);
  // The limit counts the terminator, so 5 allows 4 bytes of text. Zero is split off because limit
  // - 1 would wrap around.
  Check(limit == 0 ? copy.empty() : copy.size() <= limit - 1);
  Check(terminated.compare(0, copy.size(), copy) == 0);
  Check(!EndsInHalfPair(copy));
  // One guard byte lies past the limit: with limit 4, index 4 must still be 'X' after the copy.
  std::vector<char> buffer(limit + 1, 'X');
  CopyTextDbcsSafe(buffer.data(), terminated.c_str(), limit);
  if (limit > 0) Check(std::strcmp(buffer.data(), copy.c_str()) == 0);
  Check(buffer[limit] == 'X');
  return 0;
}
