// Forum list files of random bytes: the reading ends, and every entry it
// gives has a short name of 1 to 8 bytes of 0-9 and A-Z.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dialogs/core/ForumList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const qvdialogs::ForumListRead read = qvdialogs::ParseForumList(bytes);
  for (const qvdialogs::ForumEntry& e : read.entries) {
    if (e.shortName.empty() || e.shortName.size() > qvdialogs::kForumShortNameBytes) std::abort();
    if (e.shortName.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string_view::npos) std::abort();
    if (e.name.size() > qvdialogs::kForumNameBytes) std::abort();
    if (e.description.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) std::abort();
  }
  if (!read.entries.empty()) (void)qvdialogs::FilterForumList(read.entries, read.entries[0].shortName, 1);
  return 0;
}
