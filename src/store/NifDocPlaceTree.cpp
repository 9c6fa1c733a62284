// The operations of the place tree: inserting, deleting and moving places,
// the lookups, the insert tests, the place-state flags with the unread notice,
// and the handle name in effect for a place.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/File.h"
#include "platform/FrameMessages.h"
#include "platform/StringTable.h"
#include "platform/UiChannel.h"
#include "store/DbcsText.h"
#include "store/NifDoc.h"
#include "store/PlaceIdChecks.h"
#include "store/StoreTexts.h"

namespace {

using qv::CriticalSectionLock;

// Fixed places of the standard tree.
constexpr int kMailFolderIndex = 1;
constexpr int kLastFixedIndex = 4;  // e-mail, received mail, outgoing mail, templates

}  // namespace

// ---------------------------------------------------------------------------
// Fields

int CNifDoc::GetPlaceFirstChild(int index) const {
  // -1 asks the list for its top record; a place index never does.
  return index < 0 ? -1 : m_placeTree.GetFirstChild(index);
}

int CNifDoc::GetPlacePatrol(int index) const {
  CriticalSectionLock lock(m_placeTree.m_csItems);
  const CItem* r = m_placeTree.GetAt(index);
  // The patrol thread stores it while it appends to the place's list.
  return r ? std::atomic_ref<int32_t>(const_cast<int32_t&>(r->m_nPatrol)).load() : -1;
}

BOOL CNifDoc::PlaceHasReservation(int index) const {
  if (index < 0 || index >= m_placeTree.GetCount()) return FALSE;
  const int state = m_placeTree.GetReservation(index);
  if (state == -1 || state == 0) return FALSE;
  // A definition that its kind's table no longer holds is no reservation.
  const int kind = m_placeTree.GetKind(index);
  if (kind < 0 || kind >= kReserveTables) return FALSE;
  return m_reserveTables[static_cast<size_t>(kind)].FindById(state) ? TRUE : FALSE;
}

BOOL CNifDoc::HasUnreadPlaceBelow(int index) const {
  if (index < 0 || index >= m_placeTree.GetCount()) return FALSE;
  if (m_placeTree.GetFlags(index) & PLACE_HAS_UNREAD) return TRUE;
  return m_placeTree.HasFlagBelow(index, PLACE_HAS_UNREAD) ? TRUE : FALSE;
}

BOOL CNifDoc::IsPlaceNew(int index) const {
  if (index < 0 || index >= m_placeTree.GetCount()) return FALSE;
  const int patrol = GetPlacePatrol(index);
  const int64_t counter = m_nPatrolCounter.load();
  const int64_t n = m_nNewDefinition.load();
  return counter - n <= patrol && patrol <= counter ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Insert, delete, move

int CNifDoc::InsertPlace(int parent, std::string_view idText, const char* title, int kind, const char* password) {
  if (parent < 0 || parent >= m_placeTree.GetCount()) return -1;
  // A cut id would name another file than the one meant, maybe another place's.
  if (!IsPlaceIdKeptWhole(idText)) return -1;
  const std::string idCopy(idText);
  const char* id = idCopy.c_str();
  if (kind == KIND_FORUM) return m_placeTree.AddForum(parent, id, title);
  const int index = m_placeTree.AddItem(parent, 0, 0, id, title, kind, 0, FILETIME{}, password, "", 0, 0);
  if (index >= 0 && kind == KIND_HOME_PARTY) {
    m_placeTree.SetFlagBits(index, PLACE_SPLIT_HANDLE | PLACE_SPLIT_HANDLE_POST,
                            PLACE_SPLIT_HANDLE | PLACE_SPLIT_HANDLE_POST);
    m_placeTree.SetUserID(index, qv::LoadString(IDS_HOME_PARTY_SEPARATORS));
    m_placeTree.SetFilePath(index, "/");
  }
  return index;
}

int CNifDoc::InsertMailFolder(int parent) {
  if (parent < 0 || parent >= m_placeTree.GetCount()) return -1;
  const int number = NewMailFolderNumber();
  if (number == 0) return -1;
  char id[16];
  std::snprintf(id, sizeof id, "~M%06d", number);
  const int index =
      m_placeTree.AddItemDefaults(parent, 0, 0, id, qv::LoadString(IDS_NEW_MAIL_FOLDER).c_str(), KIND_MAIL_FOLDER, 0);
  if (index >= 0) m_placeTree.SetLink(index, number);
  return index;
}

int CNifDoc::InsertPlaceShortcut(int parent, int target, const char* title) {
  if (parent < 0 || parent >= m_placeTree.GetCount() || target < 0 || target >= m_placeTree.GetCount()) return -1;
  const int uniqueId = m_placeTree.GetUniqueId(target);
  return m_placeTree.AddItemDefaults(parent, uniqueId, 0, "", title, KIND_SHORTCUT, 0);
}

bool CNifDoc::IsInUserFolder(const std::string& path) const {
  const std::string folder = GetUserFolder();
  if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
  const std::string name = path.substr(folder.size());
  return name.find('/') == std::string::npos && name != "." && name != "..";
}

bool CNifDoc::IsOrphanLocked(const CItemArray* list) const {
  for (const auto& orphan : m_orphanLists)
    if (orphan.get() == list) return true;
  return false;
}

void CNifDoc::DeletePlace(int index) {
  CItem* place = m_placeTree.GetAt(index);
  if (!place || index == 0) return;
  const PlaceFields f = ReadPlace(place);
  const bool hasFiles = f.kind != KIND_SHORTCUT && f.kind != KIND_FOLDER;
  // The list is looked at first: a list that another thread works in keeps
  // its place, as every structural change of a held list is refused.
  CItemArray* list = hasFiles ? OpenPlaceList(place) : nullptr;
  if (list && list->IsHeldByAnotherThread()) {
    ReleasePlaceList(list);
    RefuseWhileHeldElsewhere();
    return;
  }
  const int parent = m_placeTree.GetParent(index);

  UpdateAllViews(HINT_PLACE_DELETED, HintTreeIndex{index});
  std::atomic_ref<DWORD>(place->m_dwFlags).fetch_and(~PLACE_HAS_UNREAD);
  UpdateAllViews(HINT_PLACE_NEW_MARK, HintTreeIndex{parent});

  if (hasFiles) {
    if (list) {
      const std::string indexPath = list->GetIndexPath();
      {
        // Out of the cache; whoever else still uses the list keeps it until
        // the last release, which frees it without writing it back.
        CriticalSectionLock lock(m_csPlaceLists);
        std::unique_ptr<CItemArray> owned;
        for (auto it = m_mapPlaceLists.begin(); it != m_mapPlaceLists.end(); ++it)
          if (it->second.get() == list) {
            owned = std::move(it->second);
            m_mapPlaceLists.erase(it);
            break;
          }
        {
          CriticalSectionLock items(list->m_csItems);
          list->m_pPlace = nullptr;  // the record goes below
        }
        list->m_bDirty = FALSE;
        if (owned) m_orphanLists.push_back(std::move(owned));
      }
      if (IsInUserFolder(indexPath)) qv::File::Remove(indexPath);
      ReleasePlaceList(list);
    }
    std::string body;
    if (MakeTextFileName(&body, f.id, f.kind, f.number) && IsInUserFolder(body)) qv::File::Remove(body);
  }

  if (!m_placeTree.DeleteItem(index)) return;
  const int parentNow = parent > index ? parent - 1 : parent;
  if (parentNow >= 0 && m_placeTree.GetFirstChild(parentNow) == -1)
    UpdateAllViews(HINT_PLACE_COLLAPSE, HintTreeIndex{parentNow});
}

void CNifDoc::MovePlace(int newParent, int index) {
  const int count = m_placeTree.GetCount();
  if (index <= 0 || index >= count || newParent < 0 || newParent >= count) return;
  // The views let go of the old tree first and rebuild from the new one.
  UpdateAllViews(HINT_TREE_RELEASE, HintObject{});
  m_placeTree.MoveItem(newParent, index);
  UpdateAllViews(HINT_TREE_REBUILD, HintObject{});
}

// ---------------------------------------------------------------------------
// Lookups

CItem* CNifDoc::FindMailFolderByNumber(int number) {
  return m_placeTree.GetAt(m_placeTree.FindByLinkInTree(kMailFolderIndex, number));
}

int CNifDoc::FindPlaceByUniqueId(int uniqueId) const {
  const int index = m_placeTree.FindByUniqueId(uniqueId);
  if (index == -1 && m_placeTree.GetCount() > 0 && m_placeTree.GetUniqueId(0) == uniqueId) return 0;
  return index;
}

void CNifDoc::FindNoticePlace(CItemRecord* request) const {
  if (!request) return;
  request->m_pItem = m_placeTree.GetAt(FindPlace(0, "NEW", KIND_SERVICE_NOTICES));
}

const CItem* CNifDoc::ParentPlace(const CItem* place) const {
  return place ? m_placeTree.GetAt(place->m_nParent) : nullptr;
}

const char* CNifDoc::HandleNameOf(const CItem* from) const {
  if (from && from->m_szName[0]) return from->m_szName;
  const CItem* root = m_placeTree.GetAt(0);
  return root ? root->m_szName : "";
}

void CNifDoc::GetHandleName(std::string* out, int index) const {
  CriticalSectionLock lock(m_placeTree.m_csItems);
  out->clear();
  const CItem* place = m_placeTree.GetAt(index);
  if (!place) return;
  const CItem* from = place;
  if (place->m_nKind == KIND_CONFERENCE) from = ParentPlace(ParentPlace(place));
  else if (place->m_nKind == KIND_PATIO_CONFERENCE) from = ParentPlace(place);
  *out = CopyTextDbcsSafe(HandleNameOf(from), ITEM_NAME_SIZE);
}

void CNifDoc::GetHandleNameForPlace(CItemRecord* request) const {
  if (!request) return;
  // One hold of the tree's lock for the record, its parents and the name
  // (the patrol asks this of every place it passes).
  CriticalSectionLock lock(m_placeTree.m_csItems);
  const CItem* place = m_placeTree.GetAt(request->m_nIndex);
  request->m_pItem = const_cast<CItem*>(place);
  if (!place) return;
  const CItem* from = place;
  switch (place->m_nKind) {
    case KIND_FORUM_NOTICES:
    case KIND_FORUM_BOARD:
    case KIND_PATIO_CONFERENCE: from = ParentPlace(place); break;
    case KIND_CONFERENCE:
    case KIND_LIBRARY: from = ParentPlace(ParentPlace(place)); break;
    default: break;
  }
  CopyTextDbcsSafe(request->m_szText, HandleNameOf(from), sizeof request->m_szText);
}

// ---------------------------------------------------------------------------
// Insert tests

BOOL CNifDoc::CanInsertPlaceAt(int index) const {
  if (IsAutoPatrol() || index < 0 || index >= m_placeTree.GetCount()) return FALSE;
  if (index >= 1 && index <= kLastFixedIndex) return FALSE;
  const int kind = m_placeTree.GetKind(index);
  return kind == KIND_FOLDER || kind == KIND_ROOT ? TRUE : FALSE;
}

BOOL CNifDoc::CanInsertFolderAt(int index) const {
  // The patrol adds places to the tree too; the user waits until it is done.
  if (IsAutoPatrol() || index < 0 || index >= m_placeTree.GetCount()) return FALSE;
  if (index >= 2 && index <= kLastFixedIndex) return FALSE;
  const int kind = m_placeTree.GetKind(index);
  return kind == KIND_MAIL_FOLDER || kind == KIND_FAVORITES || kind == KIND_ROOT || kind == KIND_FOLDER ? TRUE : FALSE;
}

BOOL CNifDoc::CanInsertMailFolderAt(int index) const {
  const int count = m_placeTree.GetCount();
  if (IsAutoPatrol() || index <= 0 || index >= count || m_placeTree.GetKind(index) != KIND_FOLDER) return FALSE;
  // The e-mail folder is the place or one of its ancestors; a walk through
  // broken links stops after count steps.
  int at = index;
  for (int steps = 0; at >= 0 && at < count && steps <= count; ++steps, at = m_placeTree.GetParent(at))
    if (at == kMailFolderIndex) return TRUE;
  return FALSE;
}

// ---------------------------------------------------------------------------
// Unread state and handle names

void CNifDoc::SetPlaceUnread(CItem* place, BOOL unread) {
  if (!place) return;
  std::atomic_ref<DWORD> flags(place->m_dwFlags);
  const DWORD old = unread ? flags.fetch_or(PLACE_HAS_UNREAD) : flags.fetch_and(~PLACE_HAS_UNREAD);
  if (((old & PLACE_HAS_UNREAD) != 0) == (unread != FALSE)) return;
  const int index = m_placeTree.IndexOfRecord(place);
  if (index < 0) return;
  const int32_t uniqueId = m_placeTree.GetUniqueId(index);
  qv::MainFrameChannel().post(qv::PostedMessage(WM_PLACE_NEW_CHANGED, m_nSerial, qv::PlaceRef{uniqueId}));
}

void CNifDoc::RefreshHandleNames(CItem* place) {
  CItemArray* list = OpenPlaceList(place);
  if (!list) return;
  bool split;
  std::string separators;
  {
    CriticalSectionLock lock(m_placeTree.m_csItems);
    split = (place->GetFlags() & PLACE_SPLIT_HANDLE) != 0;
    separators = place->m_strUserID;
  }
  std::string title, handle;
  int answered = 0;
  const int count = list->GetCount();
  for (int i = 1; i < count; ++i) {
    const std::string subject = list->GetUserID(i);
    if (subject.empty()) continue;
    if (split) {
      ParseSubject(subject, separators, &title, &handle, &answered);
      list->SetTitle(i, title.c_str());
      list->SetName(i, handle.c_str());
    } else {
      list->SetTitle(i, subject.c_str());
      list->SetName(i, "");
    }
  }
  list->m_bDirty = TRUE;
  UpdateAllViews(HINT_HANDLE_NAMES, HintList{list});
  ReleasePlaceList(list);
}
