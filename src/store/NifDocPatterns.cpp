// The patrol-action tables by place kind and the reservation patterns:
// saving the place tree's reservations into the current pattern, applying
// it, choosing a pattern by name, and the patrol record.
#include "store/Dates.h"
#include "store/NifDoc.h"
#include "store/Reserve.h"
#include "store/StoreTexts.h"

// A kind outside 0 to kReserveTables - 1 has no table and gives null, so a caller must test the
// result before using it.
CReserveArray* CNifDoc::GetReserveArrayForKind(int placeKind) {
  if (placeKind < 0 || placeKind >= kReserveTables) return nullptr;
  return &m_reserveTables[static_cast<size_t>(placeKind)];
}

// Copies both values out under the shared lock, so no pointer into the table outlives it. On false
// the two outputs are left as they were.
bool CNifDoc::FindReserve(int placeKind, int32_t id, DWORD* actions, int* priority) const {
  if (placeKind < 0 || placeKind >= kReserveTables) return false;
  std::shared_lock lock(m_reserveTablesLock);
  const CReserve* reserve = m_reserveTables[static_cast<size_t>(placeKind)].FindById(id);
  if (!reserve) return false;
  *actions = reserve->m_dwActions;
  *priority = reserve->m_nPriority;
  return true;
}

void CNifDoc::SaveReservationPattern() {
  if (m_nCurrentPattern < 0 || m_nCurrentPattern >= static_cast<int>(m_patterns.size())) return;
  CRsrvPat& pattern = *m_patterns[static_cast<size_t>(m_nCurrentPattern)];
  pattern.m_list.clear();  // the name stays
  const int count = m_placeTree.GetCount();
  for (int i = 0; i < count; ++i) {
    const int state = m_placeTree.GetReservation(i);
    // Both 0 and -1 count as no reservation, as in PlaceHasReservation. Such places can be left
    // out because applying a pattern clears the whole tree first.
    if (state == 0 || state == -1) continue;
    pattern.AddInfo(std::make_unique<CRsrvInfo>(m_placeTree.GetUniqueId(i), state));
  }
}

void CNifDoc::ClearReservations() {
  const int count = m_placeTree.GetCount();
  for (int i = 0; i < count; ++i) m_placeTree.SetReservation(i, 0);
}

void CNifDoc::ApplyReservationPattern() {
  ClearReservations();
  if (m_nCurrentPattern >= 0 && m_nCurrentPattern < static_cast<int>(m_patterns.size())) {
    const CRsrvPat& pattern = *m_patterns[static_cast<size_t>(m_nCurrentPattern)];
    for (CRsrvPat::POSITION pos = pattern.GetHeadPosition(); pos;) {
      const CRsrvInfo* info = pattern.GetNext(pos);
      const int index = FindPlaceByUniqueId(info->m_nPlaceUniqueId);
      // The pattern holds unique ids, as tree indexes shift; an entry whose place is gone is
      // skipped.
      if (index != -1) SetPlaceReservation(index, info->m_nReserve);
    }
  }
  UpdateAllViews(HINT_PRIORITIES_CHANGED, HintObject{});
}

void CNifDoc::SelectPatternByName(std::string_view name) {
  for (size_t i = 0; i < m_patterns.size(); ++i) {
    if (m_patterns[i]->m_strName != name) continue;
    if (static_cast<int>(i) == m_nCurrentPattern) return;
    // Must run before the index changes, or the tree's present reservations would be written into
    // the newly chosen pattern.
    SaveReservationPattern();
    m_nCurrentPattern = static_cast<int>(i);
    ApplyReservationPattern();
    return;
  }
  AddEventFormatted(IDS_PATTERN_NOT_FOUND, name);
}

void CNifDoc::BeginPatrolRecord() {
  // IsPlaceNew measures against this counter: with m_nNewDefinition 1, a step from 5 to 6 keeps
  // places of patrol 5 new and ends it for those of 4.
  m_nPatrolCounter.fetch_add(1);
  // Runs from the end so that each time is copied before it is overwritten: a, b, c becomes now,
  // a, b.
  for (size_t i = m_timePatrols.size() - 1; i > 0; --i) m_timePatrols[i] = m_timePatrols[i - 1];
  m_timePatrols[0] = GetLocalFileTimeNow();
  SetModifiedFlag();
  UpdateAllViews(HINT_NEW_MARKS, HintObject{});
}
