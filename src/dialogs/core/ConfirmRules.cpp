/*
 * Decides which reserved places and entries the confirm wizard shows and with which images, and
 * holds the rules for pattern deletion and query dates. A place's reservation state is looked up
 * as an id in the definition table of its kind, and both the row list and the state image depend
 * on that lookup. The functions only read the tree and tables passed in and keep no state between
 * calls.
 */
#include "dialogs/core/ConfirmRules.h"

#include <algorithm>

#include "platform/FileTime.h"
#include "store/Dates.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ReserveArray.h"

namespace {

// Null covers several cases alike: no reservation (0 or -1), no table callback, no table for the
// kind, or an id the table lacks. Callers must test the result.
const CReserve* DefinitionOf(const CItemArray& tree, int treeIndex, const ReserveTableOf& tables) {
  const int state = tree.GetReservation(treeIndex);
  if (state == 0 || state == -1) return nullptr;
  const CReserveArray* table = tables ? tables(tree.GetKind(treeIndex)) : nullptr;
  return table ? table->FindById(state) : nullptr;
}

}  // namespace

// A lower number is a higher priority: filter 1 lets 0 and 1 through. A negative priority passes
// no filter.
bool PriorityWithinFilter(int priority, int filter) { return priority >= 0 && priority <= filter; }

std::vector<ConfirmPlaceRow> ConfirmPlaceRows(const CItemArray& tree, const ReserveTableOf& tables, int filter) {
  std::vector<ConfirmPlaceRow> rows;
  const int count = tree.GetCount();
  for (int i = 0; i < count; ++i) {
    const CReserve* def = DefinitionOf(tree, i, tables);
    if (!def || !PriorityWithinFilter(def->m_nPriority, filter)) continue;
    if (tree.GetKind(i) == KIND_CONFERENCE && tree.GetNumber(i) > 20) continue;
    rows.push_back({i, ConfirmPlaceStateImage(tree, i, tables)});
  }
  return rows;
}

int ConfirmPlaceStateImage(const CItemArray& tree, int treeIndex, const ReserveTableOf& tables) {
  const int state = tree.GetReservation(treeIndex);
  if (state == 0 || state == -1) return -1;
  const CReserve* def = DefinitionOf(tree, treeIndex, tables);
  if (!def || (tree.GetFlags(treeIndex) & PATROL_SKIP_ONCE)) return kConfirmStateSkipped;
  // The clamp keeps the result within 3 to 15, so an icon can't collide with kConfirmStateSkipped,
  // which is 2.
  return std::clamp(def->m_nImage, 0, 12) + 3;
}

int ConfirmEntryImage(const CItem& entry) {
  switch (entry.m_nKind) {
    case KIND_BINARY_MAIL_TO_SEND:
    case KIND_SENT_BINARY_MAIL: return 13;
    case KIND_SENT_MAIL:
    case KIND_FORWARDED_MAIL: return 11;
    case KIND_MAIL_TO_SEND:
    case KIND_POST_TO_SEND:
    case KIND_MAIL_TO_FORWARD: return 12;
    default: break;
  }
  // An entry without lines gets image 10 whether or not it has been read; the read flag counts
  // only after this test.
  if (entry.m_nLines <= 0) return 10;
  return (entry.GetFlags() & ITEM_READ) ? 4 : 7;
}

int ConfirmEntryStateImage(const CItem& entry) {
  if (entry.GetFlags() & PATROL_SKIP_ONCE) return kConfirmStateSkipped;
  return entry.m_nReserve + 1;
}

std::string ConfirmPlacePath(const CItemArray& tree, int treeIndex) {
  std::vector<std::string> titles;
  const int count = tree.GetCount();
  // Index 0 is the root; a broken chain ends after as many steps as records.
  for (int cur = treeIndex, steps = 0; cur > 0 && steps <= count; cur = tree.GetParent(cur), ++steps)
    titles.push_back(tree.GetTitle(cur));
  std::string out;
  // The titles were gathered from the place upwards, so they are walked backwards to put the
  // outermost first.
  for (auto it = titles.rbegin(); it != titles.rend(); ++it) {
    if (!out.empty()) out += " - ";
    out += *it;
  }
  return out;
}

PatternAfterDelete PatternIndexAfterDelete(int count, int current, int deleted) {
  // A lone pattern can't be deleted here: with fewer than two, or an index out of range, the
  // current index comes back unchanged.
  if (count < 2 || deleted < 0 || deleted >= count) return {current, false};
  const int remaining = count - 1;
  // Later patterns move down by one: with current 2, deleting 0 gives 1, still the same pattern,
  // so nothing has to be applied.
  if (deleted < current) return {current - 1, false};
  if (deleted > current) return {current, false};
  // The successor takes over the position, or the new last one does: of 4 patterns, deleting
  // current 3 gives 2.
  return {std::min(current, remaining - 1), true};
}

QueryDatesCheck QueryDatesValid(int mode, const std::string& fromText, const std::string& toText) {
  if (mode != 1) return {};
  constexpr DWORD kDateOnly = 0x2;
  const FILETIME from = fromText.empty() ? FILETIME{} : ParseDateText(fromText, kDateOnly);
  const FILETIME to = toText.empty() ? FILETIME{} : ParseDateText(toText, kDateOnly);
  const bool hasFrom = qv::ToTicks(from) != 0;
  const bool hasTo = qv::ToTicks(to) != 0;
  // Equal dates are refused too. Zero ticks stand for a date that is not set.
  if (hasFrom && hasTo && qv::ToTicks(from) < qv::ToTicks(to)) return {};
  // The focus goes to the second date only when that alone is missing; two dates in the wrong
  // order send it to the first.
  return {false, (hasFrom && !hasTo) ? DateFocus::kTo : DateFocus::kFrom};
}
