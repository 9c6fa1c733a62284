// Entry operations of the browser, the mail assistant and the patrol's
// requests: deleting an entry with what belongs to it, deleting a subtree,
// the two shortcut lookups and moving a message to another place.
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/FrameMessages.h"
#include "platform/UiChannel.h"
#include "store/KindMaps.h"
#include "store/NifDoc.h"

namespace {

// Kinds whose reservation or sent copy has a shortcut beside its source.
bool HasSourceShortcut(int kind) {
  switch (kind) {
    case KIND_SENT_BINARY_MAIL:
    case KIND_BINARY_MAIL_TO_SEND:
    case KIND_FORWARDED_MAIL:
    case KIND_MAIL_TO_FORWARD:
    case KIND_SENT_MAIL:
    case KIND_MAIL_TO_SEND: return true;
    default: return false;
  }
}

// The copy of a moved entry: content, kind, flags, times, texts, link,
// patrol and file path, with the size; links and unique id are new.
constexpr DWORD kMoveMask = ITEM_FIELD_NUMBER | ITEM_FIELD_OFFSET | ITEM_FIELD_LINES | ITEM_FIELD_KIND |
                            ITEM_FIELD_RESERVE | ITEM_FIELD_EXTRA | ITEM_FIELD_EXTRA2 | ITEM_FIELD_TEMPLATE |
                            ITEM_FIELD_FLAGS | ITEM_FIELD_TIME | ITEM_FIELD_TIME2 | ITEM_FIELD_ID | ITEM_FIELD_TITLE |
                            ITEM_FIELD_KEY | ITEM_FIELD_NAME | ITEM_FIELD_USER_ID | ITEM_FIELD_LINK |
                            ITEM_FIELD_PATROL | ITEM_FIELD_FILE_PATH | ITEM_FIELD_SIZE;

// A copy of a record taken under its list's item lock.
CItem CopyOf(const CItemArray& list, int index) {
  qv::CriticalSectionLock lock(list.m_csItems);
  const CItem* item = list.GetAt(index);
  return item ? CItem(*item, kMoveMask) : CItem();
}

}  // namespace

bool CNifDoc::IsMessageShortcut(int treeIndex, int index) {
  CItemArray* list = OpenPlaceListAt(treeIndex);
  if (!list) return false;
  const bool shortcut = list->GetKind(index) == KIND_MESSAGE_SHORTCUT;
  ReleasePlaceList(list);
  return shortcut;
}

BOOL CNifDoc::DeleteEntry(CItemArray* list, int index, BOOL notify) {
  if (!list || index <= 0 || index >= list->GetCount()) return FALSE;
  if (list->IsHeldByAnotherThread()) {
    RefuseWhileHeldElsewhere();
    return FALSE;
  }
  CItem* place = list->m_pPlace;
  if (notify) UpdateAllViews(HINT_ENTRY_DELETED, CEntryHint{place, index, FALSE});
  const int uid = list->GetUniqueId(index);
  const int kind = list->GetKind(index);
  if (HasSourceShortcut(kind)) {
    CItem probe;
    probe.m_nLink = list->GetLink(index);
    probe.m_nExtra = list->GetExtra(index);
    int shortcutPlace = -1, shortcutEntry = -1;
    if (FindShortcutOf(&shortcutPlace, &shortcutEntry, &probe) && IsMessageShortcut(shortcutPlace, shortcutEntry)) {
      DeleteEntryAt(shortcutPlace, shortcutEntry);
      // The shortcut may have stood in this very list, before the entry.
      index = list->FindByUniqueId(uid);
      if (index <= 0) return FALSE;
    }
  }
  if (IsComposedKind(kind)) DeleteComposedDoc(list->GetNumber(index), kind);
  const int parent = list->GetParent(index);
  if (!list->DeleteItem(index)) return FALSE;
  if (notify) {
    // The parent's index after the deletion; the head gets no hint.
    const int after = parent > index ? parent - 1 : parent;
    if (after > 0) UpdateAllViews(HINT_ENTRY_CHILDREN, CEntryHint{place, after, FALSE});
  }
  return TRUE;
}

void CNifDoc::DeleteEntryAt(int treeIndex, int index) {
  CItemArray* list = OpenPlaceListAt(treeIndex);
  if (!list) return;
  DeleteEntry(list, index, TRUE);
  ReleasePlaceList(list);
}

void CNifDoc::DeleteItemTree(CItemArray* list, int index, BOOL notify) {
  if (!list || index < 0 || index >= list->GetCount()) return;
  // The bodies go in one compaction at the end.
  CItemArray::DeleteBatch batch(*list);
  // Walked without recursion. Indexes are followed through each deletion;
  // when one took more than its record (a shortcut of the same list went
  // with a reservation) they are found again by unique id.
  const bool head = index == 0;
  const int rootUid = head ? 0 : list->GetUniqueId(index);
  int root = index;
  int current = index;
  for (;;) {
    if (current < 0 || root < 0) return;
    // The last child first: records appended in order then go from the end.
    const int child = list->GetLastChild(current);
    if (child != -1) {
      current = child;
      continue;
    }
    if (current == root) break;
    const int parent = list->GetParent(current);
    const int parentUid = list->GetUniqueId(parent);
    const int count = list->GetCount();
    const int deleted = current;
    if (!DeleteEntry(list, deleted, notify)) return;  // refused: stop rather than loop
    if (list->GetCount() == count - 1) {
      current = parent > deleted ? parent - 1 : parent;
      if (root > deleted) --root;
    } else {
      current = parent == 0 ? 0 : list->FindByUniqueId(parentUid);
      root = head ? 0 : list->FindByUniqueId(rootUid);
    }
  }
  if (!head) DeleteEntry(list, root, notify);
}

BOOL CNifDoc::FindShortcutTarget(int* place, int* entry, const CItem* shortcut) {
  *place = -1;
  *entry = -1;
  if (!shortcut) return FALSE;
  const int p = FindPlaceByUniqueId(shortcut->m_nNumber);
  if (p < 0) return FALSE;
  CItemArray* list = OpenPlaceListAt(p);
  if (!list) return FALSE;
  const int e = list->FindByUniqueId(shortcut->m_nOffset);
  ReleasePlaceList(list);
  if (e <= 0) return FALSE;
  *place = p;
  *entry = e;
  return TRUE;
}

int CNifDoc::MoveMessage(int sourceTreeIndex, int index, int targetTreeIndex) {
  if (sourceTreeIndex == targetTreeIndex) return -1;
  CItem* targetPlace = m_placeTree.GetAt(targetTreeIndex);
  if (!targetPlace || !m_placeTree.GetAt(sourceTreeIndex)) return -1;
  CItemArray* source = OpenPlaceListAt(sourceTreeIndex);
  if (!source) return -1;
  auto fail = [&](CItemArray* target) {
    if (target) {
      target->CloseDataFile();
      ReleasePlaceList(target);
    }
    ReleasePlaceList(source);
    return -1;
  };
  if (index <= 0 || index >= source->GetCount()) return fail(nullptr);
  // The source deletion must be allowed before anything is copied.
  if (source->IsHeldByAnotherThread()) {
    RefuseWhileHeldElsewhere();
    return fail(nullptr);
  }
  const int entryUid = source->GetUniqueId(index);
  std::string body;
  source->GetBodyText(&body, index);
  const int size = source->GetSize(index);
  // A body that cannot be read whole is not moved (it would be lost).
  if (static_cast<int64_t>(body.size()) < size) return fail(nullptr);
  std::vector<int> childUids;
  for (int c = source->GetFirstChild(index); c != -1; c = source->GetNextSibling(c)) {
    if (source->GetLineCount(c) > 0 || source->GetSize(c) > 0 || source->GetFirstChild(c) != -1) return fail(nullptr);
    childUids.push_back(source->GetUniqueId(c));
  }
  CItemArray* target = OpenOrCreatePlaceListAt(targetTreeIndex);
  if (!target) return fail(nullptr);
  if (target->OpenDataFile() != 0) return fail(target);
  int newIndex = -1;
  try {
    const int offset = target->GetDataPosition();
    const int written = body.empty() ? 0 : target->WriteDataString(body);
    if (offset < 0 || written < 0) return fail(target);
    CItem copy = CopyOf(*source, index);
    copy.m_nOffset = offset;
    copy.m_nSize = written;
    CItemRecord rec;
    rec.m_nIndex = 0;
    rec.m_pItem = &copy;
    rec.m_pList = target;
    rec.m_dwMask = kMoveMask;
    newIndex = target->AppendItem(&rec);
  } catch (const qv::FileError&) {
    return fail(target);
  }
  if (newIndex < 0) return fail(target);
  const int32_t targetUid = targetPlace->m_nUniqueId;
  qv::MainFrameChannel().post(
      qv::PostedMessage(WM_ENTRY_ADDED, m_nSerial, qv::EntryRef{targetUid, newIndex, target->GetUniqueId(newIndex)}));
  for (int childUid : childUids) {
    const int c = source->FindByUniqueId(childUid);
    if (c <= 0) continue;
    CItem copy = CopyOf(*source, c);
    CItemRecord rec;
    rec.m_nIndex = newIndex;
    rec.m_pItem = &copy;
    rec.m_pList = target;
    rec.m_dwMask = kMoveMask;
    const int added = target->AppendItem(&rec);
    if (added < 0) continue;
    const int addedUid = target->GetUniqueId(added);
    qv::MainFrameChannel().post(qv::PostedMessage(WM_ENTRY_ADDED, m_nSerial, qv::EntryRef{targetUid, added, addedUid}));
    if (copy.m_nKind == KIND_MESSAGE_SHORTCUT) {
      // The reservation the shortcut leads to now names the moved shortcut.
      int p = -1, e = -1;
      if (FindShortcutTarget(&p, &e, &copy)) {
        CItemArray* reservations = OpenPlaceListAt(p);
        if (reservations) {
          reservations->SetExtra(e, addedUid);
          reservations->SetLink(e, targetUid);
          ReleasePlaceList(reservations);
        }
      }
    }
  }
  // The copy reaches the disk before the original goes: a crash in between
  // leaves at worst a duplicate.
  target->CloseDataFile();
  // In a run of moves whose originals go only at the end of the source's
  // delete batch, the run saves each target once before that end.
  if (!m_bDeferMoveSaves) SavePlaceList(target);
  qv::FilePoint("move.target-saved");
  for (int childUid : childUids) {
    const int c = source->FindByUniqueId(childUid);
    if (c > 0) source->DeleteItem(c);
  }
  ReleasePlaceList(target);
  const int moved = source->FindByUniqueId(entryUid);
  if (moved > 0) DeleteEntry(source, moved, TRUE);
  ReleasePlaceList(source);
  return newIndex;
}
