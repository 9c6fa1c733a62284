// The open document's dynamic menus as data: favourites (folders nested),
// the compositions waiting to be sent, the marked entries, the reserved
// places and the reservation patterns, each built into a table of what its
// items stand for, and what choosing an item does. Also the document-wide
// mark commands. No windows here: the GUI turns the items into menus.
#pragma once

#include <string>
#include <vector>

#include "platform/Win32Types.h"
#include "shell/core/BrowserHistory.h"

class CNifDoc;

// The id ranges of the dynamic items.
struct DynamicRange {
  UINT first;
  UINT last;
  bool Holds(UINT id) const { return id >= first && id <= last; }
  int Size() const { return static_cast<int>(last - first + 1); }
};
inline constexpr DynamicRange kFavoritesRange{33024, 34047};
inline constexpr DynamicRange kComposingRange{34048, 34303};
inline constexpr DynamicRange kMarkedRange{34304, 34559};
inline constexpr DynamicRange kReservedRange{34560, 34815};
inline constexpr DynamicRange kPatternsRange{36608, 36863};

inline constexpr UINT kCmdOrganizeFavorites = 32919;
inline constexpr UINT kCmdClearAllMarks = 32936;

// One item: its command id and CP932 title; a folder holds its items and has
// no id of its own.
struct DynamicMenuItem {
  UINT id = 0;
  std::string title;
  bool checked = false;
  std::vector<DynamicMenuItem> children;
  bool IsFolder() const { return id == 0; }
};

// How many items fit below the first one: screen height / item height -
// position of the first item - 1, never below 0.
int DynamicMenuRoom(int screenHeight, int itemHeight, int firstPosition);

// The tables of the last builds and the commands of their items.
class DocumentMenus {
 public:
  explicit DocumentMenus(CNifDoc& doc) : doc_(doc) {}

  // The first child of the root of kind -24, -1 without one.
  int FavoritesRoot() const;

  // Each build frees the table of the last one; an empty answer means the
  // menu shows "(なし)" grayed.
  std::vector<DynamicMenuItem> BuildFavorites();
  std::vector<DynamicMenuItem> BuildComposing(int room);
  std::vector<DynamicMenuItem> BuildMarked(int room);
  std::vector<DynamicMenuItem> BuildReserved(int room);
  std::vector<DynamicMenuItem> BuildPatterns();

  // The target place (tree index) of favourite item id, -1 when the
  // favourite or its target is gone.
  int FavoriteTarget(UINT id) const;
  // What a composing, marked or reserved item stands for; null outside the table.
  const CHistoryEntry* EntryOf(UINT id) const;
  // Makes pattern item id current (the current states kept in the old one);
  // false when it is out of range or already current.
  bool ChoosePattern(UINT id);

  size_t FavoriteCount() const { return favorites_.size(); }

 private:
  void AddFavorites(int parent, std::vector<DynamicMenuItem>* out);
  std::vector<DynamicMenuItem> BuildEntries(DynamicRange range, int room, bool marked,
                                            std::vector<CHistoryEntry>* table);

  CNifDoc& doc_;
  // The favourites' unique ids (kept as ids: the tree may be renumbered
  // while the menu is open).
  std::vector<int> favorites_;
  std::vector<CHistoryEntry> composing_;
  std::vector<CHistoryEntry> marked_;
  std::vector<CHistoryEntry> reserved_;
};

// Every entry of the place and of all places below it marked read, depth
// first; a place whose list cannot be opened is skipped.
void MarkAllReadBelow(CNifDoc& doc, int treeIndex);
// Every mark of every marked place removed, then hint 52.
void ClearAllMarks(CNifDoc& doc);
