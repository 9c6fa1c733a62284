// PlaceResolver over the document's place tree and its place-list cache.
// It takes one use of a list for the time of a check and never keeps it.
#pragma once

#include "shell/core/PlaceResolver.h"

class CItemArray;

// The document's list cache as the resolver needs it.
class PlaceListSource {
 public:
  virtual ~PlaceListSource() = default;
  // The place's list with one use taken when it is already in the cache, else
  // null; reads no file.
  virtual CItemArray* AcquireOpenList(CItem* place) = 0;
  // The place's list with one use taken, read when needed; null when it has none.
  virtual CItemArray* OpenList(CItem* place) = 0;
  virtual void ReleaseList(CItemArray* list) = 0;
};

class PlaceTreeResolver final : public PlaceResolver {
 public:
  PlaceTreeResolver(CItemArray& tree, PlaceListSource& lists) : tree_(tree), lists_(lists) {}

  std::optional<PlaceSpot> FindPlace(int32_t placeUid) override;
  int FindEntry(const PlaceSpot& place, int index, int32_t entryUid, Lists lists) override;

 private:
  CItemArray& tree_;
  PlaceListSource& lists_;
};
