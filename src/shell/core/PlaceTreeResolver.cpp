#include "shell/core/PlaceTreeResolver.h"

#include "store/ItemArray.h"

namespace {

// index when the record there has the id, else the search from the end (which
// never returns index 0), else -1.
int ResolveIndex(const CItemArray& list, int index, int32_t uid) {
  if (index >= 0 && index < list.GetCount() && list.GetUniqueId(index) == uid) return index;
  return list.FindByUniqueId(uid);
}

}  // namespace

std::optional<PlaceSpot> PlaceTreeResolver::FindPlace(int32_t placeUid) {
  int index = ResolveIndex(tree_, 0, placeUid);
  if (index < 0) return std::nullopt;
  CItem* record = tree_.GetAt(index);
  if (!record) return std::nullopt;
  return PlaceSpot{record, index};
}

int PlaceTreeResolver::FindEntry(const PlaceSpot& place, int index, int32_t entryUid, Lists lists) {
  if (!place.record) return -1;
  CItemArray* list = lists == Lists::openOnly ? lists_.AcquireOpenList(place.record) : lists_.OpenList(place.record);
  if (!list) return -1;
  const int found = ResolveIndex(*list, index, entryUid);
  lists_.ReleaseList(list);
  return found;
}
