// The file-line and data-header rules of a library on arbitrary host text:
// nothing read past the text, names and IDs taken from it, and a header
// never changes a field it has no readable line for.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "patrol/areas/LibraryRows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CLibraryRows::FileLine line;
  if (CLibraryRows::ParseFileLine(text, &line)) {
    if (line.number < 1 || size < 39) std::abort();
    if (text.find(line.name) == std::string_view::npos || text.find(line.id) == std::string_view::npos) std::abort();
  }
  CLibraryRows::DataHeader header;
  header.title = "untouched";
  header.references = -7;
  CLibraryRows::ParseDataHeader(text, &header);
  if (header.title.size() > 63 || header.id.size() > 12) std::abort();
  if (header.title != "untouched" && text.find(header.title) == std::string_view::npos) std::abort();
  if (header.id.size() && text.find(header.id) == std::string_view::npos) std::abort();
  return 0;
}
