// How the main frame turns the unique ids of a queued notice back into a
// place record, its tree index and an entry index at the moment it handles
// the notice, so that a place or entry deleted meanwhile is dropped instead
// of being read through a stale pointer or index.
#pragma once

#include <cstdint>
#include <optional>

class CItem;

struct PlaceSpot {
  CItem* record = nullptr;  // the place's record in the place tree
  int treeIndex = -1;
};

class PlaceResolver {
 public:
  virtual ~PlaceResolver() = default;

  // Which place lists FindEntry may look into.
  enum class Lists {
    openOnly,  // only a list somebody holds open (no view shows any other)
    mayLoad,   // the list may be read for the check
  };

  // The place whose record has this unique id, or nothing.
  virtual std::optional<PlaceSpot> FindPlace(int32_t placeUid) = 0;
  // The entry's index now: index itself when the entry there still has that
  // unique id, else the entry found by unique id from the end of the list;
  // -1 when it is gone or the list cannot be looked into.
  virtual int FindEntry(const PlaceSpot& place, int index, int32_t entryUid, Lists lists) = 0;
};
