// The forum title line split on arbitrary captured text, both endings: a
// split that succeeds gives a short name of capitals and digits and pieces
// that come from the text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "patrol/areas/ForumTitle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (int end : {CForumTitle::kEndedByForumPrompt, CForumTitle::kEndedByMenu}) {
    CForumTitle t;
    if (!CForumTitle::Split(text, end, &t)) continue;
    if (!CForumTitle::IsShortNameForm(t.shortName)) std::abort();
    if (t.name.size() + t.opening.size() + t.shortName.size() > size) std::abort();
    if (text.substr(0, t.opening.size()) != t.opening) std::abort();
  }
  return 0;
}
