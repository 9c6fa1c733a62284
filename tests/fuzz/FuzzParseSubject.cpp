// ParseSubject over arbitrary subjects and separator lists: it never reads
// past the text, and its results are trimmed texts that keep pairs whole.
#include <cstddef>
#include <cstdint>
#include <string>

#include "TextFuzzSupport.h"
#include "store/DbcsText.h"

using fuzzsupport::Check;
using fuzzsupport::EndsInHalfPair;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t sepLength = data[0] % 5;
  if (sepLength + 1 > size) sepLength = size - 1;
  // Exact-size copies so that a read past either text is caught.
  std::string separators(reinterpret_cast<const char*>(data + 1), sepLength);
  std::string subject(reinterpret_cast<const char*>(data + 1 + sepLength), size - 1 - sepLength);

  std::string title, handle;
  int number = -1;
  ParseSubject(subject, separators, &title, &handle, &number);
  Check(number >= 0);
  Check(title.size() + handle.size() <= subject.size());
  for (const std::string* s : {&title, &handle}) {
    Check(s->find('\0') == std::string::npos);
    Check(!EndsInHalfPair(*s));
    Check(TrimSpaces(*s) == *s);
  }
  return 0;
}
