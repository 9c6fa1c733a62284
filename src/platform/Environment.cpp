/*
 * Expands %NAME% references in one left-to-right pass; inserted values are not scanned again.
 */
#include "platform/Environment.h"

#include <cstdlib>

namespace qv {

std::string ExpandEnvironmentStrings(std::string_view text, size_t limit) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    size_t close = text.find('%', i + 1);
    if (close == std::string_view::npos) {  // a lone '%' stays
      out.append(text.substr(i));
      break;
    }
    std::string name(text.substr(i + 1, close - i - 1));
    const char* value = name.empty() || name.find('\0') != std::string::npos ? nullptr : std::getenv(name.c_str());
    if (value) {
      out += value;
      i = close + 1;
    } else {  // unknown: keep "%NAME" and look at the closing '%' again
      // With NO unset, "%NO%PATH%" keeps "%NO" and then expands "%PATH%", because the second '%'
      // may open a real name.
      out.append(text.substr(i, close - i));
      i = close;
    }
  }
  // The extra byte counts the terminator: limit 260 admits at most 259 bytes.
  if (out.size() + 1 > limit) return std::string(text);
  return out;
}

}  // namespace qv
