/*
 * Builds the document's menus as item lists and resolves a chosen command id back to what it stood
 * for. Except for patterns, each build refills a table in step with the ids it hands out, so an id
 * less the start of its range is the table index. The tables hold unique ids rather than tree
 * indexes, and an id is valid only until the next build of its menu. The functions at the end
 * change marks across the document.
 */
#include "shell/core/DocumentMenus.h"

#include <algorithm>

#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/KindMaps.h"
#include "store/NifDoc.h"
#include "store/RsrvPat.h"
#include "store/ViewHints.h"

int DynamicMenuRoom(int screenHeight, int itemHeight, int firstPosition) {
  if (itemHeight <= 0) return 0;
  // A screen of 1080 with items of 20 and a first position of 5 gives 54 - 5 - 1 = 48.
  return std::max(0, screenHeight / itemHeight - firstPosition - 1);
}

int DocumentMenus::FavoritesRoot() const {
  for (int c = doc_.GetPlaceFirstChild(0); c >= 0; c = doc_.GetPlaceNextSibling(c))
    if (doc_.GetPlaceKind(c) == KIND_FAVORITES) return c;
  return -1;
}

// Folders recurse and keep id 0; favourites at every depth share one running number, so nesting
// does not disturb the ids.
void DocumentMenus::AddFavorites(int parent, std::vector<DynamicMenuItem>* out) {
  for (int c = doc_.GetPlaceFirstChild(parent); c >= 0; c = doc_.GetPlaceNextSibling(c)) {
    DynamicMenuItem item;
    item.title = doc_.GetPlaceTitle(c);
    if (doc_.GetPlaceKind(c) == KIND_FOLDER) {
      AddFavorites(c, &item.children);
      out->push_back(std::move(item));
      continue;
    }
    // With the range used up only this level stops; the levels above go on and may still add
    // folders.
    if (static_cast<int>(favorites_.size()) >= kFavoritesRange.Size()) return;
    item.id = kFavoritesRange.first + static_cast<UINT>(favorites_.size());
    favorites_.push_back(doc_.GetPlaceUniqueId(c));
    out->push_back(std::move(item));
  }
}

std::vector<DynamicMenuItem> DocumentMenus::BuildFavorites() {
  favorites_.clear();
  std::vector<DynamicMenuItem> items;
  if (const int root = FavoritesRoot(); root >= 0) AddFavorites(root, &items);
  return items;
}

int DocumentMenus::FavoriteTarget(UINT id) const {
  // The size check also rejects ids in the range that the last build did not hand out.
  if (!kFavoritesRange.Holds(id) || id - kFavoritesRange.first >= favorites_.size()) return -1;
  const int favorite = doc_.FindPlaceByUniqueId(favorites_[id - kFavoritesRange.first]);
  if (favorite < 0) return -1;
  // A favourite's place number is the unique id of its target, so two lookups are needed, and
  // either can fail.
  return doc_.FindPlaceByUniqueId(doc_.GetPlaceNumber(favorite));
}

std::vector<DynamicMenuItem> DocumentMenus::BuildEntries(DynamicRange range, int room, bool marked,
                                                         std::vector<CHistoryEntry>* table) {
  table->clear();
  std::vector<DynamicMenuItem> items;
  const int limit = std::min(room, range.Size());
  for (int p = 0; p < doc_.GetPlaceCount() && static_cast<int>(items.size()) < limit; ++p) {
    // Asking the place first avoids opening lists that have nothing to offer.
    if (!(marked ? doc_.PlaceHasMarked(p) : doc_.PlaceHasOutgoing(p))) continue;
    CItemArray* list = doc_.OpenPlaceListAt(p);
    if (!list) continue;
    // Starts at 1 because index 0 is the list root, not an entry.
    for (int i = 1; i < list->GetCount() && static_cast<int>(items.size()) < limit; ++i) {
      if (marked ? !list->IsMarked(i) : !IsOutgoingKind(list->GetKind(i))) continue;
      // Item and table row are added together; skipping one of them would shift every later id to
      // the wrong entry.
      items.push_back({range.first + static_cast<UINT>(items.size()), list->GetTitle(i), false, {}});
      table->push_back({doc_.GetPlaceUniqueId(p), list->GetUniqueId(i)});
    }
    // Each list opened above is released here, also when the limit ended the inner loop.
    doc_.ReleasePlaceList(list);
  }
  return items;
}

std::vector<DynamicMenuItem> DocumentMenus::BuildComposing(int room) {
  return BuildEntries(kComposingRange, room, false, &composing_);
}

std::vector<DynamicMenuItem> DocumentMenus::BuildMarked(int room) {
  return BuildEntries(kMarkedRange, room, true, &marked_);
}

std::vector<DynamicMenuItem> DocumentMenus::BuildReserved(int room) {
  reserved_.clear();
  std::vector<DynamicMenuItem> items;
  const int limit = std::min(room, kReservedRange.Size());
  for (int p = 0; p < doc_.GetPlaceCount() && static_cast<int>(items.size()) < limit; ++p) {
    if (!doc_.PlaceHasReservation(p)) continue;
    std::string path;
    doc_.GetPlacePath(&path, p);
    items.push_back(
        {kReservedRange.first + static_cast<UINT>(items.size()), doc_.GetPlaceTitle(p) + " (" + path + ")", false, {}});
    // A reserved item stands for the place alone, hence entry id -1.
    reserved_.push_back({doc_.GetPlaceUniqueId(p), -1});
  }
  return items;
}

std::vector<DynamicMenuItem> DocumentMenus::BuildPatterns() {
  std::vector<DynamicMenuItem> items;
  // Patterns need no table: the id offset is the index into m_patterns itself.
  const int count = std::min(static_cast<int>(doc_.m_patterns.size()), kPatternsRange.Size());
  for (int i = 0; i < count; ++i)
    items.push_back({kPatternsRange.first + static_cast<UINT>(i),
                     doc_.m_patterns[static_cast<size_t>(i)]->m_strName,
                     i == doc_.m_nCurrentPattern,
                     {}});
  return items;
}

const CHistoryEntry* DocumentMenus::EntryOf(UINT id) const {
  const std::vector<CHistoryEntry>* table = nullptr;
  UINT first = 0;
  for (auto [range, t] : {std::pair{kComposingRange, &composing_}, std::pair{kMarkedRange, &marked_},
                          std::pair{kReservedRange, &reserved_}})
    if (range.Holds(id)) {
      table = t;
      first = range.first;
    }
  if (!table || id - first >= table->size()) return nullptr;
  // Points into the table, so the next build of that menu invalidates it.
  return &(*table)[id - first];
}

bool DocumentMenus::ChoosePattern(UINT id) {
  if (!kPatternsRange.Holds(id)) return false;
  const int index = static_cast<int>(id - kPatternsRange.first);
  if (index >= static_cast<int>(doc_.m_patterns.size()) || index == doc_.m_nCurrentPattern) return false;
  // Must come before the index changes, or the current states would be saved into the newly chosen
  // pattern.
  doc_.SaveReservationPattern();
  doc_.m_nCurrentPattern = index;
  doc_.ApplyReservationPattern();
  return true;
}

void MarkAllReadBelow(CNifDoc& doc, int treeIndex) {
  if (CItemArray* list = doc.OpenPlaceListAt(treeIndex)) {
    list->MarkAllRead();
    doc.ReleasePlaceList(list);
  }
  for (int c = doc.GetPlaceFirstChild(treeIndex); c >= 0; c = doc.GetPlaceNextSibling(c)) MarkAllReadBelow(doc, c);
}

void ClearAllMarks(CNifDoc& doc) {
  for (int p = 0; p < doc.GetPlaceCount(); ++p) {
    if (!doc.PlaceHasMarked(p)) continue;
    if (CItemArray* list = doc.OpenPlaceListAt(p)) {
      list->ClearMarks();
      doc.ReleasePlaceList(list);
    }
  }
  // Sent once after the loop, and even when no place had marks.
  doc.UpdateAllViews(HINT_NEW_MARKS, HintObject{});
}
