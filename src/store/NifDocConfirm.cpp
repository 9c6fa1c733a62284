// The confirm-then-patrol command: what the document collects for the
// wizard, and what it does with the wizard's answer.
#include <utility>

#include "store/NifDoc.h"

namespace {

constexpr UINT IDS_AUTO_PATROL_STARTED = 16854;  // "自動巡回が開始しました"

// One wizard serves all documents of the process. The static inside the function is built at the
// first call, so a registration made during static initialization of another source finds it
// ready.
CNifDoc::ConfirmWizard& WizardRunner() {
  static CNifDoc::ConfirmWizard runner;
  return runner;
}

}  // namespace

void CNifDoc::SetConfirmWizard(ConfirmWizard wizard) { WizardRunner() = std::move(wizard); }
bool CNifDoc::HasConfirmWizard() { return static_cast<bool>(WizardRunner()); }

// Appends to the vector without clearing it. Each collected item owns one use of its list, which
// the caller must give back through ReleaseCollectedItems.
void CNifDoc::CollectReservedItems(std::vector<CollectedItem>* items) {
  const int count = m_placeTree.GetCount();
  for (int placeIndex = 0; placeIndex < count; ++placeIndex) {
    if (!(m_placeTree.GetFlags(placeIndex) & PLACE_HAS_PENDING)) continue;
    CItem* place = m_placeTree.GetAt(placeIndex);
    CItemArray* list = OpenPlaceList(place);
    if (!list) continue;
    const int first = list->FindFirstPending();
    // A negative first index means nothing is pending; starting at the count then makes the loop
    // run zero times.
    for (int i = first < 0 ? list->GetCount() : first; i < list->GetCount(); ++i) {
      // Reservation values 0 and 1 are not collected.
      if (list->GetReservation(i) <= 1) continue;
      // One use per record: the cache hands out the same list again.
      CItemArray* use = OpenPlaceList(place);
      if (!use) continue;
      items->push_back({list->GetAt(i), place, i, placeIndex, use});
    }
    // This gives back only the use taken for the scan; those stored in the items stay open.
    ReleasePlaceList(list);
  }
}

// Emptying the vector makes a second call harmless, as no use can be released twice.
void CNifDoc::ReleaseCollectedItems(std::vector<CollectedItem>* items) {
  for (CollectedItem& item : *items) {
    ReleasePlaceList(item.list);
    item.list = nullptr;
  }
  items->clear();
}

// Saves, checks, asks the wizard and then acts on its answer. A document without a path is checked
// without being saved. If the mail check fails, the postings are not looked at, so the user gets
// one problem at a time.
void CNifDoc::OnConfirmThenPatrol() {
  if (IsAutoPatrol() || !HasConfirmWizard()) return;
  if (!m_strPathName.empty()) OnSaveDocument(m_strPathName);
  if (!CheckMailReservations() || !CheckPostReservations()) return;

  CItem* root = m_placeTree.GetAt(0);
  ConfirmChoices choices;
  choices.filter = m_nPatrolLevel.load();
  if (root) {
    const DWORD flags = root->GetFlags();
    choices.stayOnline = (flags & ROOT_STAY_ONLINE) ? TRUE : FALSE;
    choices.fetchForumList = (flags & ROOT_FETCH_FORUM_LIST) ? TRUE : FALSE;
    choices.handleName = m_placeTree.GetName(0);
  }
  // A copy: the wizard may register another while it runs.
  const ConfirmWizard wizard = WizardRunner();
  const int code = wizard(*this, choices);
  // Cancel leaves the patrol level and the root entry as they were. Any other code, including the
  // two jumps, stores the choices first.
  if (code == IDCANCEL) return;

  m_nPatrolLevel.store(choices.filter);
  if (root) {
    DWORD bits = 0;
    if (choices.stayOnline) bits |= ROOT_STAY_ONLINE;
    if (choices.fetchForumList) bits |= ROOT_FETCH_FORUM_LIST;
    // Both flags stand in the mask, so a choice that was switched off clears its bit instead of
    // leaving the old one.
    m_placeTree.SetFlagBits(0, bits, ROOT_STAY_ONLINE | ROOT_FETCH_FORUM_LIST);
    m_placeTree.SetName(0, choices.handleName.c_str());
  }
  switch (code) {
    case kConfirmJumpPlace: ShowItem(choices.jumpPlace, 0, FALSE); break;
    case kConfirmJumpEntry: ShowItem(choices.jumpPlace, choices.jumpEntry, FALSE); break;
    case kConfirmFinish:
      // The modal run may have let a patrol or a session start meanwhile.
      if (IsAutoPatrol() || !m_pPatrolStarter || !m_pPatrolStarter->CanStartAutoPatrol()) return;
      AddEvent(IDS_AUTO_PATROL_STARTED);
      m_pPatrolStarter->StartAutoPatrolSession();
      break;
    default: break;
  }
}
