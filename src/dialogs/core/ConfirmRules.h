// What the confirm-then-patrol wizard, the query sheet and the
// reservation-pattern dialog decide without a window: which reserved places
// the wizard lists and with which mark, an entry's image, the date check of
// the query and the current pattern after a deletion. No Qt, no dialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Win32Types.h"

class CItemArray;
class CReserveArray;
class CItem;

// The state image of a row left out of the next patrol.
inline constexpr int kConfirmStateSkipped = 2;

// Filter 0..4 = "A", "A-B", ... "A-E"; priority 0..4 = A..E.
bool PriorityWithinFilter(int priority, int filter);

struct ConfirmPlaceRow {
  int treeIndex = -1;
  int stateImage = 0;  // kConfirmStateSkipped, else the definition's icon + 3
};
// The places of the tree, in tree order, whose reservation names a
// definition of their kind's table within the filter; conference rooms
// numbered above 20 (closed rooms) are never listed.
using ReserveTableOf = std::function<const CReserveArray*(int placeKind)>;
std::vector<ConfirmPlaceRow> ConfirmPlaceRows(const CItemArray& tree, const ReserveTableOf& tables, int filter);
// A place's state image as the list shows it (2 when skipped or without a
// definition); -1 for a place without a reservation.
int ConfirmPlaceStateImage(const CItemArray& tree, int treeIndex, const ReserveTableOf& tables);

// The small image of a reserved entry.
int ConfirmEntryImage(const CItem& entry);
// The state image of a reserved entry: 2 when skipped, else its state + 1.
int ConfirmEntryStateImage(const CItem& entry);
// The place column of an entry: the place and its ancestors below the root,
// outermost first, joined with " - ".
std::string ConfirmPlacePath(const CItemArray& tree, int treeIndex);

struct PatternAfterDelete {
  int current = 0;
  bool apply = false;  // the pattern in force was deleted: apply the new current one
};
// count: patterns before the deletion.
PatternAfterDelete PatternIndexAfterDelete(int count, int current, int deleted);

// The query's date range in mode 1: both dates set and the first earlier.
enum class DateFocus { kNone, kFrom, kTo };
struct QueryDatesCheck {
  bool ok = true;
  DateFocus focus = DateFocus::kNone;
};
QueryDatesCheck QueryDatesValid(int mode, const std::string& fromText, const std::string& toText);
