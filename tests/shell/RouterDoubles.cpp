#include "RouterDoubles.h"

#include <string>
#include <variant>

#include "platform/Message.h"

namespace qvtest {

SmallStore::SmallStore() {
  // Insertion order fixes the indices tests rely on: root 0, forum 1, room 2, library 3, mail 4.
  // The last three get lists; root and forum have none.
  tree.AddItemDefaults(-1, 0, 0, "ROOT", "NIFTY-Serve", KIND_ROOT, 0);
  const int forum = tree.AddItemDefaults(0, 0, 0, "FABC", "forum", KIND_FORUM, 0);
  tree.AddItemDefaults(forum, 3, 0, "FABC", "room", KIND_CONFERENCE, 0);
  tree.AddItemDefaults(forum, 0, 0, "FABC", "library", KIND_LIBRARY, 0);
  tree.AddItemDefaults(0, 0, 0, "MAIL", "mail", KIND_RECEIVED_MAIL_PLACE, 0);
  for (int place : {2, 3, 4}) {
    auto list = std::make_unique<CItemArray>();
    // The header takes index 0, so entry n sits at index n and each list starts with a count of 5.
    list->AddItemDefaults(-1, 0, 0, "HEAD", tree.GetTitle(place).c_str(), KIND_SUBFOLDER, 0);
    list->m_pPlace = tree.GetAt(place);
    for (int n = 1; n <= 4; ++n)
      list->AddItemDefaults(0, n, 0, "", ("entry " + std::to_string(n)).c_str(), KIND_MESSAGE, 0);
    // Place 3 is left out, which gives tests a place whose list exists but is not open. The raw
    // pointer stays valid after the move below, because only ownership changes hands.
    if (place != 3) held.insert(list.get());
    lists.emplace(tree.GetAt(place), std::move(list));
  }
}

// Compares addresses without reading the record, so a pointer to a deleted place may be passed and
// normally gives -1.
int SmallStore::TreeIndexOf(const CItem* record) const {
  for (int i = 0; i < tree.GetCount(); ++i)
    if (tree.GetAt(i) == record) return i;
  return -1;
}

CItemArray* SmallStore::ListOf(const CItem* place) {
  // The cast only matches the map's key type; nothing is changed through the pointer.
  auto it = lists.find(const_cast<CItem*>(place));
  return it == lists.end() ? nullptr : it->second.get();
}

int SmallStore::AddEntry(int treeIndex, const char* title) {
  return List(treeIndex).AddItemDefaults(0, 99, 0, "", title, KIND_MESSAGE, 0);
}

int SmallStore::AddPlace(int parent, int entries, bool heldOpen) {
  const int place = tree.AddItemDefaults(parent, 0, 0, "PLACE", "place", KIND_CONFERENCE, 0);
  // A refused insertion is passed on before any list is made, so no list is stored without a tree
  // record.
  if (place < 0) return place;
  auto list = std::make_unique<CItemArray>();
  list->AddItemDefaults(-1, 0, 0, "HEAD", "place", KIND_SUBFOLDER, 0);
  list->m_pPlace = tree.GetAt(place);
  for (int n = 1; n <= entries; ++n) list->AddItemDefaults(0, n, 0, "", "entry", KIND_MESSAGE, 0);
  if (heldOpen) held.insert(list.get());
  lists.emplace(tree.GetAt(place), std::move(list));
  return place;
}

bool SmallStore::DeletePlace(int treeIndex) {
  CItem* record = tree.GetAt(treeIndex);
  // The root at index 0 cannot be deleted, and an index without a record is refused too.
  if (!record || treeIndex == 0) return false;
  auto it = lists.find(record);
  if (it != lists.end()) {
    // Goes first because the next line frees the list. A leftover address in held could later
    // match a new list allocated at the same spot.
    held.erase(it->second.get());
    lists.erase(it);
  }
  // Last, since the record's address is the key for finding the list above.
  return tree.DeleteItem(treeIndex);
}

CItemArray* SmallStore::AcquireOpenList(CItem* place) {
  CItemArray* list = ListOf(place);
  // Never loads: a list that is not held gives null and leaves uses alone, as for place 3 in the
  // initial store.
  if (!list || !held.count(list)) return nullptr;
  ++uses;
  return list;
}

CItemArray* SmallStore::OpenList(CItem* place) {
  CItemArray* list = ListOf(place);
  if (!list) return nullptr;
  // Counts a load without marking the list as held, so opening place 3 twice gives two loads,
  // while place 2 gives none.
  if (!held.count(list)) ++loads;
  ++uses;
  return list;
}

// Does not look at which list is returned; uses is back at its earlier value when each successful
// acquire or open has had one release.
void SmallStore::ReleaseList(CItemArray*) { --uses; }

void RecordingView::OnHint(uint32_t hint, const HintObject& object) {
  std::string text = std::to_string(hint);
  // Keeps the address only, for identity checks; reading through it later requires that the
  // caller's object still exists. Entry hints are copied as well.
  objects.push_back(&object);
  // Captures text by reference, so a complaint carries the description built up to that point, not
  // just the hint number.
  auto bad = [&](const std::string& why) { invalid.push_back(text + ": " + why); };
  if (const auto* entry = std::get_if<CEntryHint>(&object)) {
    const int place = store_.TreeIndexOf(entry->place);
    entries.push_back(*entry);
    // Hint 20 for entry 3 of the room reads "20 entry(p=2,i=3,keep=0)".
    text += " entry(p=" + std::to_string(place) + ",i=" + std::to_string(entry->index) +
            ",keep=" + std::to_string(entry->keep) + ")";
    // Looked up by address, so a deleted place yields null here. The checks below run from place
    // to list to index, which reports the first failure and keeps GetCount off a null list.
    const CItemArray* list = store_.ListOf(entry->place);
    if (place < 0) bad("place not in the tree");
    else if (!list) bad("place has no list");
    else if (entry->index < 0 || entry->index >= list->GetCount()) bad("entry index outside the list");
  } else if (const auto* index = std::get_if<HintTreeIndex>(&object)) {
    text += " tree(" + std::to_string(index->index) + ")";
    if (index->index < 0 || index->index >= store_.tree.GetCount()) bad("tree index outside the tree");
  } else if (const auto* place = std::get_if<HintPlace>(&object)) {
    const int at = store_.TreeIndexOf(place->place);
    text += " place(" + std::to_string(at) + ")";
    if (at < 0) bad("place not in the tree");
  } else if (!std::holds_alternative<std::monostate>(object)) {
    text += " other";
  }
  hints.push_back(text);
}

// A fresh serial per document lets the router tell a notice meant for an earlier document from one
// for the current one, even when both share a store.
RecordingDocument::RecordingDocument(SmallStore& store)
    : serial(qv::NewDocumentSerial()), resolver(store.tree, store) {}

intptr_t RecordingDocument::OnTransferStatus(int status, intptr_t argument) {
  Call("OnTransferStatus(" + std::to_string(status) + "," + std::to_string(argument) + ")");
  return 5;
}
void RecordingDocument::ReadAndDispatch() { Call("ReadAndDispatch"); }
void RecordingDocument::OnConnectionState(bool carrier) { Call("OnConnectionState(" + std::to_string(carrier) + ")"); }
void RecordingDocument::OnTapiConnected(intptr_t commHandle) {
  Call("OnTapiConnected(" + std::to_string(commHandle) + ")");
}
void RecordingDocument::OnTapiDropped(bool busy) { Call("OnTapiDropped(" + std::to_string(busy) + ")"); }
// The error appears only when it is not zero: (7, 0) logs "OnTelnetConnected(7)" and (7, 5) logs
// "OnTelnetConnected(7,5)".
void RecordingDocument::OnTelnetConnected(intptr_t s, int error) {
  Call("OnTelnetConnected(" + std::to_string(s) + (error ? "," + std::to_string(error) : "") + ")");
}
void RecordingDocument::OnLineLost() { Call("OnLineLost"); }
void RecordingDocument::SendString(std::string_view text) { Call("SendString(" + std::string(text) + ")"); }
// The three ways to open a line answer 11, 12 and 13, so a test can tell from the result alone
// which one the router chose.
intptr_t RecordingDocument::OpenComLine() {
  Call("OpenComLine");
  return 11;
}
intptr_t RecordingDocument::DialTapi() {
  Call("DialTapi");
  return 12;
}
intptr_t RecordingDocument::OpenTelnetLine() {
  Call("OpenTelnetLine");
  return 13;
}
intptr_t RecordingDocument::NextAccessPoint() {
  Call("NextAccessPoint");
  return 30;
}
void RecordingDocument::HangUp(bool declare) { Call("HangUp(" + std::to_string(declare) + ")"); }
intptr_t RecordingDocument::OpenMailTextFile(int kind) {
  Call("OpenMailTextFile(" + std::to_string(kind) + ")");
  return 4096;
}
void RecordingDocument::OnItemPosted(CItemRecord* request) {
  // A null request is logged as -99, which keeps it apart from an index of -1.
  Call("OnItemPosted(" + std::to_string(request ? request->m_nIndex : -99) + ")");
}
void RecordingDocument::OnDeleteItemRequest(CItemRecord* request) {
  Call("OnDeleteItemRequest(" + std::to_string(request ? request->m_nIndex : -99) + ")");
}
intptr_t RecordingDocument::BeginSendItem(CItemRecord* request) {
  Call("BeginSendItem(" + std::to_string(request ? request->m_nIndex : -99) + ")");
  return 1;
}
intptr_t RecordingDocument::NextSendLine() {
  Call("NextSendLine");
  return 17;
}
intptr_t RecordingDocument::TakeChangedPassword(std::string_view password) {
  Call("TakeChangedPassword(" + std::string(password) + ")");
  return 1;
}
void RecordingDocument::AddEvent(UINT id) { Call("AddEvent(" + std::to_string(id) + ")"); }
void RecordingDocument::AddEventFormatted(UINT id, std::string_view argument) {
  Call("AddEventFormatted(" + std::to_string(id) + "," + std::string(argument) + ")");
}
void RecordingDocument::ActivateTerminal() { Call("ActivateTerminal"); }
int RecordingDocument::ResolveDestinations(std::string_view list, std::string* out) {
  Call("ResolveDestinations(" + std::string(list) + ")");
  *out = "expanded:" + std::string(list);
  // The count is fixed and does not depend on the list; out is written unconditionally and must
  // not be null.
  return 2;
}
void RecordingDocument::SortReceivedMail(bool thisPatrolOnly) {
  Call("SortReceivedMail(" + std::to_string(thisPatrolOnly) + ")");
}
void RecordingDocument::GoToEntry(int treeIndex, int entryIndex) {
  Call("GoToEntry(" + std::to_string(treeIndex) + "," + std::to_string(entryIndex) + ")");
}
void RecordingDocument::OnSessionEnded() { Call("OnSessionEnded"); }

void RecordingFrame::SetPatrolState(int animationId) {
  calls.push_back("SetPatrolState(" + std::to_string(animationId) + ")");
}
void RecordingFrame::RestartTelephony() { calls.push_back("RestartTelephony"); }
void RecordingFrame::OnCommand(UINT id) { calls.push_back("OnCommand(" + std::to_string(id) + ")"); }
bool RecordingFrame::GetActiveChildPlacement(WINDOWPLACEMENT* placement, bool* zoomed) {
  calls.push_back("GetActiveChildPlacement");
  // The call is logged even without a child, but then both outputs keep the caller's values.
  if (!hasChild) return false;
  // Only the normal rectangle is filled in; the other placement fields stay as the caller set
  // them.
  placement->rcNormalPosition = RECT{10, 20, 300, 400};
  *zoomed = true;
  return true;
}
void RecordingFrame::CloseActiveChild() { calls.push_back("CloseActiveChild"); }
void RecordingFrame::SetChildRestoring(bool restoring) {
  calls.push_back("SetChildRestoring(" + std::to_string(restoring) + ")");
}
void RecordingFrame::SetNextChildPlacement(const WINDOWPLACEMENT& p) {
  // Two sides are enough to recognise the rectangle: the one handed out above, 10, 20, 300, 400,
  // logs as "SetNextChildPlacement(10,400)".
  calls.push_back("SetNextChildPlacement(" + std::to_string(p.rcNormalPosition.left) + "," +
                  std::to_string(p.rcNormalPosition.bottom) + ")");
}
void RecordingFrame::SetBrowserZoom(bool zoomed) { calls.push_back("SetBrowserZoom(" + std::to_string(zoomed) + ")"); }
void RecordingFrame::OnQueryDone(intptr_t result) { calls.push_back("OnQueryDone(" + std::to_string(result) + ")"); }

}  // namespace qvtest
