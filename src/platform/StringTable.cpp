/*
 * Finds texts by id with one binary search shared by LoadString and HasString, so the table must
 * be sorted by ascending id.
 */
#include "platform/StringTable.h"

#include <algorithm>

namespace qv {
namespace detail {
extern const StringEntry kStringTable[];
extern const unsigned kStringTableSize;
}  // namespace detail

namespace {
const StringEntry* Find(UINT id) {
  const StringEntry* begin = detail::kStringTable;
  const StringEntry* end = begin + detail::kStringTableSize;
  const StringEntry* it = std::lower_bound(begin, end, id, [](const StringEntry& e, UINT v) { return e.id < v; });
  // The search stops at the first id not below the wanted one: with ids 10 and 20, 15 lands on 20
  // and gives nullptr.
  return it != end && it->id == id ? it : nullptr;
}
}  // namespace

std::string LoadString(UINT id) {
  const StringEntry* e = Find(id);
  return e ? std::string(e->bytes, e->size) : std::string();
}

bool HasString(UINT id) { return Find(id) != nullptr; }

}  // namespace qv
