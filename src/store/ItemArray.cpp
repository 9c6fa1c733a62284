#include "store/ItemArray.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <thread>

#include "platform/File.h"
#include "platform/FileTime.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "store/Dates.h"
#include "store/DbcsText.h"
#include "store/IndexLayout.h"
#include "store/KindMaps.h"
#include "store/StoreDocument.h"

using namespace index_layout;

namespace {

using qv::CriticalSectionLock;

// Titles of a forum's four standard sub-places (project string ids).
constexpr UINT kIdsForumNotices = 50100;
constexpr UINT kIdsForumBoard = 50101;
constexpr UINT kIdsForumConference = 50102;
constexpr UINT kIdsForumLibrary = 50103;

// Index files move through 64 KB archive buffers: a list of many thousand
// entries is then read and written in a few hundred calls, not thousands.
constexpr size_t kIndexFileBuffer = 64 * 1024;
// Index files of at least this size are read from a mapping of the file,
// and lists of at least kSplitRecords records on up to kSplitThreads threads.
constexpr uint64_t kMappedIndexBytes = 1024 * 1024;
constexpr uint32_t kSplitRecords = 8192;
constexpr size_t kSplitThreads = 4;

thread_local uint32_t t_recordsReadSideBySide = 0;

size_t SplitThreads() {
  static const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kSplitThreads);
  return threads;
}

// A read-only mapping of an open file, or none (fd -1, or the mapping
// refused): the file is then read as usual. Index files are only ever
// replaced whole (a new file renamed over the old one), never shortened
// while a list reads them.
class MappedFile {
 public:
  MappedFile(int fd, uint64_t length) {
    if (fd < 0 || length == 0 || length > SIZE_MAX) return;
    void* p = ::mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) return;
    data_ = p;
    length_ = static_cast<size_t>(length);
  }
  ~MappedFile() {
    if (data_) ::munmap(data_, length_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  std::string_view bytes() const { return {static_cast<const char*>(data_), data_ ? length_ : 0}; }

 private:
  void* data_ = nullptr;
  size_t length_ = 0;
};

[[noreturn]] void BadList(const char* why) { throw qv::ArchiveError(qv::ArchiveError::Cause::generic, why); }

std::unique_ptr<qv::CObject> CreateItemArray() { return std::make_unique<CItemArray>(); }
const qv::CRuntimeClass kItemArrayClass{"CItemArray", 1, &CreateItemArray};

}  // namespace

CItemArray::CItemArray() = default;

CItemArray::~CItemArray() {
  CriticalSectionLock lock(m_csItems);
  m_items.clear();
}

const qv::CRuntimeClass* CItemArray::RuntimeClass() {
  static const bool registered = (qv::RegisterRuntimeClass(&kItemArrayClass), true);
  (void)registered;
  return &kItemArrayClass;
}

const qv::CRuntimeClass* CItemArray::GetRuntimeClass() const { return RuntimeClass(); }

int CItemArray::AddRef() { return ++m_nUseCount; }

int CItemArray::Release() { return --m_nUseCount; }

bool CItemArray::ReleaseIfNotLast() {
  int32_t uses = m_nUseCount.load(std::memory_order_relaxed);
  while (uses > 1)
    if (m_nUseCount.compare_exchange_weak(uses, uses - 1, std::memory_order_acq_rel)) return true;
  return false;
}

bool CItemArray::RemoveAll() {
  if (RefuseIfHeldElsewhere()) return false;
  ClearRecords();
  return true;
}

void CItemArray::ClearRecords() {
  CriticalSectionLock lock(m_csItems);
  for (auto& item : m_items) item->ClearTexts();
  m_items.clear();
  m_nodes.clear();
  m_nCount.store(0, std::memory_order_release);
}

void CItemArray::ResetState() {
  m_nLastNumber = -1;
  m_bHasUnread = FALSE;
  m_bDirty = FALSE;
  m_timeLastSearch = FILETIME{};
  m_nFirstPending = -1;
  m_nNextUniqueId = 256;
  m_nMarked = 0;
  m_nOutgoing = 0;
}

CItem* CItemArray::Rec(int index) const { return InRange(index) ? m_items[index].get() : nullptr; }

CItem* CItemArray::GetAt(int index) const {
  CriticalSectionLock lock(m_csItems);
  return Rec(index);
}

CItem* CItemArray::GetAt(int index, int* kind) const {
  CriticalSectionLock lock(m_csItems);
  CItem* r = Rec(index);
  *kind = r ? r->m_nKind : -1;
  return r;
}

// ---------------------------------------------------------------------------
// Single fields

#define QV_FIELD_SETTER(Name, Type, stmt)        \
  void CItemArray::Name(int index, Type value) { \
    CriticalSectionLock lock(m_csItems);         \
    CItem* r = Rec(index);                       \
    if (!r) return;                              \
    stmt;                                        \
    m_bDirty = TRUE;                             \
  }

QV_FIELD_SETTER(SetNumber, int, r->m_nNumber = value)
QV_FIELD_SETTER(SetLink, int, r->m_nLink = value)
QV_FIELD_SETTER(SetBodyOffset, int, r->m_nOffset = value)
QV_FIELD_SETTER(SetBodySize, int, r->m_nSize = value)
QV_FIELD_SETTER(SetLineCount, int, r->m_nLines = value)
QV_FIELD_SETTER(SetTemplate, int, r->m_nTemplate = value)
QV_FIELD_SETTER(SetExtra, int, r->m_nExtra = value)
QV_FIELD_SETTER(SetTime, FILETIME, r->m_time = value)
QV_FIELD_SETTER(SetTitle, const char*, r->SetTitle(value))
QV_FIELD_SETTER(SetId, const char*, r->SetId(value))
QV_FIELD_SETTER(SetName, const char*, r->SetName(value))
QV_FIELD_SETTER(SetKey, const char*, r->SetKey(value))
QV_FIELD_SETTER(SetUserID, const std::string&, r->m_strUserID = value)
QV_FIELD_SETTER(SetFilePath, const std::string&, r->m_strFilePath = value)
#undef QV_FIELD_SETTER

DWORD CItemArray::SetFlagBits(int index, DWORD bits, DWORD mask) {
  CriticalSectionLock lock(m_csItems);
  CItem* r = Rec(index);
  if (!r) return 0;
  m_bDirty = TRUE;
  return r->SetFlagBits(bits, mask);
}

void CItemArray::SetPlaceFlag(DWORD flag, bool on) {
  if (m_pPlace) m_pPlace->SetFlagBits(on ? flag : 0, flag);
}

int CItemArray::FindFirstPendingLocked() const {
  for (size_t i = 1; i < m_items.size(); ++i)
    if (m_items[i]->m_nReserve != -1) return static_cast<int>(i);
  return -1;
}

int CItemArray::FindFirstPending() const {
  CriticalSectionLock lock(m_csItems);
  return FindFirstPendingLocked();
}

void CItemArray::LowerPendingTo(int index) {
  if (index < 1) return;  // the head's reservation field is the place's patrol action
  int pending = m_nFirstPending;
  if (pending == -1 || pending > index) m_nFirstPending = index;
  SetPlaceFlag(PLACE_HAS_PENDING, true);
}

void CItemArray::SetReservation(int index, int state) {
  CriticalSectionLock lock(m_csItems);
  CItem* r = Rec(index);
  if (!r) return;
  r->m_nReserve = state;
  if (index >= 1) {
    if (state == -1) {
      m_nFirstPending = FindFirstPendingLocked();
      SetPlaceFlag(PLACE_HAS_PENDING, m_nFirstPending != -1);
    } else {
      LowerPendingTo(index);
    }
  }
  m_bDirty = TRUE;
}

void CItemArray::SetFirstPending(int index) {
  CriticalSectionLock lock(m_csItems);
  m_nFirstPending = index;
  SetPlaceFlag(PLACE_HAS_PENDING, index != -1);
}

void CItemArray::NotifyUnread() {
  m_bDirty = TRUE;
  if (m_bHasUnread.exchange(TRUE)) return;
  if (StoreDocument* doc = GetOpenDocument()) doc->SetPlaceUnread(m_pPlace, TRUE);
}

void CItemArray::MarkRead(int index) {
  {
    CriticalSectionLock lock(m_csItems);
    CItem* r = Rec(index);
    if (!r) return;
    if (!(r->GetFlags() & ITEM_READ)) {
      r->SetFlagBits(ITEM_READ, ITEM_READ);
      m_bDirty = TRUE;
    }
  }
  if (!HasUnread(0))
    if (StoreDocument* doc = GetOpenDocument()) doc->SetPlaceUnread(m_pPlace, FALSE);
}

void CItemArray::MarkReadMany(const std::vector<int>& indexes) {
  {
    CriticalSectionLock lock(m_csItems);
    for (int index : indexes) {
      CItem* r = Rec(index);
      if (!r || (r->GetFlags() & ITEM_READ)) continue;
      r->SetFlagBits(ITEM_READ, ITEM_READ);
      m_bDirty = TRUE;
    }
  }
  if (!HasUnread(0))
    if (StoreDocument* doc = GetOpenDocument()) doc->SetPlaceUnread(m_pPlace, FALSE);
}

void CItemArray::MarkAllRead() {
  {
    CriticalSectionLock lock(m_csItems);
    for (auto& item : m_items) item->SetFlagBits(ITEM_READ, ITEM_READ);
    m_bHasUnread = FALSE;
    m_bDirty = TRUE;
  }
  if (StoreDocument* doc = GetOpenDocument()) {
    doc->SetPlaceUnread(m_pPlace, FALSE);
    doc->UpdateAllViews(HINT_LIST_ALL_READ, HintObject{});
  }
}

void CItemArray::ToggleMark(int index) {
  CriticalSectionLock lock(m_csItems);
  CItem* r = Rec(index);
  if (!r) return;
  if (r->GetFlags() & ITEM_MARKED) {
    r->SetFlagBits(0, ITEM_MARKED);
    if (m_nMarked > 0) --m_nMarked;
    if (m_nMarked == 0) SetPlaceFlag(PLACE_HAS_MARKED, false);
  } else {
    r->SetFlagBits(ITEM_MARKED, ITEM_MARKED);
    if (m_nMarked++ == 0) SetPlaceFlag(PLACE_HAS_MARKED, true);
  }
  m_bDirty = TRUE;
}

void CItemArray::SetMark(int index) {
  CriticalSectionLock lock(m_csItems);
  CItem* r = Rec(index);
  if (r && !(r->GetFlags() & ITEM_MARKED)) ToggleMark(index);
}

void CItemArray::ClearMarks() {
  CriticalSectionLock lock(m_csItems);
  for (size_t i = 0; i < m_items.size() && m_nMarked > 0; ++i)
    if (m_items[i]->GetFlags() & ITEM_MARKED) ToggleMark(static_cast<int>(i));
}

void CItemArray::AddOutgoing() {
  CriticalSectionLock lock(m_csItems);
  if (m_nOutgoing++ == 0) SetPlaceFlag(PLACE_HAS_OUTGOING, true);
}

void CItemArray::RemoveOutgoing() {
  CriticalSectionLock lock(m_csItems);
  if (m_nOutgoing <= 0) return;
  if (--m_nOutgoing == 0) SetPlaceFlag(PLACE_HAS_OUTGOING, false);
}

// ---------------------------------------------------------------------------
// Structure

int CItemArray::NextUniqueId() {
  CriticalSectionLock lock(m_csItems);
  int32_t id = m_nNextUniqueId;
  id = id == -1 ? 1 : static_cast<int32_t>(static_cast<uint32_t>(id) + 1);
  m_nNextUniqueId = id;
  return id;
}

int CItemArray::AppendRecord(std::unique_ptr<CItem> item) {
  const int index = static_cast<int>(m_items.size());
  const int parent = item->m_nParent;
  const int prev = item->m_nPrev;
  if (parent != -1) {
    if (prev == -1) m_items[parent]->m_nFirstChild = index;
    else m_items[prev]->m_nNext = index;
    m_nodes[parent].lastChild = index;
  }
  m_items.push_back(std::move(item));
  m_nodes.push_back({parent, -1});
  m_nCount.store(static_cast<int>(m_items.size()), std::memory_order_release);
  return index;
}

int CItemArray::AddItem(int parent, int number, int offset, const char* id, const char* title, int kind, int lines,
                        FILETIME time, const char* key, const char* name, int extra, int extra2) {
  int index;
  {
    CriticalSectionLock lock(m_csItems);
    if (parent != -1 && !InRange(parent)) return -1;
    const int prev = parent == -1 ? -1 : m_nodes[parent].lastChild;
    auto item = std::make_unique<CItem>(parent, prev, number, offset, id, title, kind, lines, time, key, name, extra,
                                        extra2, NextUniqueId());
    index = AppendRecord(std::move(item));
    m_bDirty = TRUE;
  }
  if (m_pPlace && lines > 0) NotifyUnread();
  return index;
}

int CItemArray::AddItemDefaults(int parent, int number, int offset, const char* id, const char* title, int kind,
                                int lines) {
  return AddItem(parent, number, offset, id, title, kind, lines, FILETIME{}, "", "", 0, 0);
}

int CItemArray::AddForum(int parent, const char* id, const char* title) {
  CriticalSectionLock lock(m_csItems);
  int forum = AddItemDefaults(parent, 0, 0, id, title, KIND_FORUM, 0);
  if (forum < 0) return forum;
  static const struct {
    UINT title;
    int kind;
  } kSubPlaces[] = {{kIdsForumNotices, KIND_FORUM_NOTICES},
                    {kIdsForumBoard, KIND_FORUM_BOARD},
                    {kIdsForumConference, KIND_CONFERENCE_FOLDER},
                    {kIdsForumLibrary, KIND_LIBRARY_FOLDER}};
  for (const auto& sub : kSubPlaces) AddItemDefaults(forum, 0, 0, id, qv::LoadString(sub.title).c_str(), sub.kind, 0);
  return forum;
}

int CItemArray::AppendItem(CItemRecord* rec) {
  if (!rec || !rec->m_pItem) return -1;
  int index;
  bool notify = false;
  {
    CriticalSectionLock lock(m_csItems);
    const int parent = rec->m_nIndex;
    if (parent != -1 && !InRange(parent)) return -1;
    if (rec->m_dwMask & ITEM_FIELD_LIST_VALUE) {
      m_nLastNumber = rec->m_nListValue;
      rec->m_dwMask &= ~static_cast<DWORD>(ITEM_FIELD_LIST_VALUE);
    }
    CItem& source = *rec->m_pItem;
    source.m_nParent = parent;
    source.m_nPrev = parent == -1 ? -1 : m_nodes[parent].lastChild;
    source.m_nUniqueId = NextUniqueId();
    rec->m_dwMask |= ITEM_FIELD_PARENT | ITEM_FIELD_PREV | ITEM_FIELD_UNIQUE_ID;
    // A new record is the last of its siblings and has no children yet,
    // whatever the source's own links say.
    index = AppendRecord(
        std::make_unique<CItem>(source, rec->m_dwMask & ~static_cast<DWORD>(ITEM_FIELD_NEXT | ITEM_FIELD_FIRST_CHILD)));
    m_bDirty = TRUE;
    const CItem& r = *m_items[index];
    notify = m_pPlace && r.m_nLines > 0 && !(r.GetFlags() & ITEM_READ);
    if (r.m_nReserve != -1) LowerPendingTo(index);
    if ((rec->m_dwMask & ITEM_FIELD_PATROL) && m_pPlace)
      std::atomic_ref<int32_t>(m_pPlace->m_nPatrol).store(r.m_nPatrol);
    if (IsOutgoingKind(r.m_nKind)) AddOutgoing();
  }
  if (notify) NotifyUnread();
  return index;
}

void CItemArray::UpdateItem(CItemRecord* rec) {
  if (!rec || !rec->m_pItem) return;
  bool notify = false;
  {
    CriticalSectionLock lock(m_csItems);
    CItem* r = Rec(rec->m_nIndex);
    if (!r) return;
    // The links are the list's: they change only through its structure operations.
    r->CopyFields(*rec->m_pItem, rec->m_dwMask & ~ITEM_FIELD_LINKS);
    m_bDirty = TRUE;
    notify = m_pPlace && r->m_nLines > 0 && !(r->GetFlags() & ITEM_READ);
    if ((rec->m_dwMask & ITEM_FIELD_PATROL) && m_pPlace)
      std::atomic_ref<int32_t>(m_pPlace->m_nPatrol).store(r->m_nPatrol);
  }
  if (notify) NotifyUnread();
}

void CItemArray::Unlink(int index) {
  CItem& r = *m_items[index];
  const int p = r.m_nParent, a = r.m_nPrev, b = r.m_nNext;
  if (a != -1) m_items[a]->m_nNext = b;
  else if (p != -1 && m_items[p]->m_nFirstChild == index) m_items[p]->m_nFirstChild = b;
  if (b != -1) m_items[b]->m_nPrev = a;
  if (p != -1 && m_nodes[p].lastChild == index) m_nodes[p].lastChild = a;
  r.m_nPrev = r.m_nNext = -1;
}

void CItemArray::LinkAsLastChild(int parent, int index) {
  CItem& r = *m_items[index];
  const int last = m_nodes[parent].lastChild;
  r.m_nParent = parent;
  m_nodes[index].parent = parent;
  r.m_nPrev = last;
  r.m_nNext = -1;
  if (last == -1) m_items[parent]->m_nFirstChild = index;
  else m_items[last]->m_nNext = index;
  m_nodes[parent].lastChild = index;
}

bool CItemArray::DetachForDelete(int index, bool* bodyToCut) {
  CItem& r = *m_items[index];
  const int parent = r.m_nParent;
  // Children normally go first. When some are left they take the record's
  // place among its siblings, so that no record keeps a parent that is gone.
  if (r.m_nFirstChild != -1 && parent == -1) return false;

  *bodyToCut = false;
  if (IsOutgoingKind(r.m_nKind)) RemoveOutgoing();
  else *bodyToCut = m_pPlace && r.m_nSize > 0;

  if (r.m_nFirstChild != -1) {
    const int first = r.m_nFirstChild, last = m_nodes[index].lastChild;
    for (int c = first; c != -1; c = m_items[c]->m_nNext) {
      m_items[c]->m_nParent = parent;
      m_nodes[c].parent = parent;
    }
    const int a = r.m_nPrev, b = r.m_nNext;
    if (a != -1) m_items[a]->m_nNext = first;
    else m_items[parent]->m_nFirstChild = first;
    m_items[first]->m_nPrev = a;
    m_items[last]->m_nNext = b;
    if (b != -1) m_items[b]->m_nPrev = last;
    if (m_nodes[parent].lastChild == index) m_nodes[parent].lastChild = last;
    r.m_nFirstChild = -1;
    r.m_nPrev = r.m_nNext = -1;
  } else {
    Unlink(index);
  }

  if (r.GetFlags() & ITEM_MARKED) ToggleMark(index);
  return true;
}

bool CItemArray::DeleteItem(int index) {
  if (RefuseIfHeldElsewhere()) return false;
  CriticalSectionLock lock(m_csItems);
  if (!InRange(index)) return false;
  // The cut is planned while the record still names its body.
  const CItem& r = *m_items[index];
  BodyCut cut;
  if (!IsOutgoingKind(r.m_nKind) && m_pPlace && r.m_nSize > 0 && !(r.m_nFirstChild != -1 && r.m_nParent == -1)) {
    // Inside a batch the body is cut with the others at its end.
    if (m_nDeleteBatch > 0) {
      if (r.m_nKind != KIND_MESSAGE_SHORTCUT && r.m_nOffset >= 0)
        m_batchCuts.emplace_back(r.m_nOffset, static_cast<int64_t>(r.m_nOffset) + r.m_nSize);
    } else {
      cut = PlanBodyCut(index);
    }
  }
  bool bodyToCut = false;
  if (!DetachForDelete(index, &bodyToCut)) return false;

  m_items.erase(m_items.begin() + index);
  m_nodes.erase(m_nodes.begin() + index);
  // No link names a record after the last one.
  if (index < static_cast<int>(m_items.size())) {
    // One pass over both arrays, the record's links adjusted in place (as
    // CItem::FixLinksAfterRemoval does).
    const size_t n = m_items.size();
    for (size_t i = 0; i < n; ++i) {
      CItem& c = *m_items[i];
      c.m_nParent -= c.m_nParent > index;
      c.m_nNext -= c.m_nNext > index;
      c.m_nPrev -= c.m_nPrev > index;
      c.m_nFirstChild -= c.m_nFirstChild > index;
      NodeLinks& node = m_nodes[i];
      node.parent -= node.parent > index;
      node.lastChild -= node.lastChild > index;
    }
  }
  m_nCount.store(static_cast<int>(m_items.size()), std::memory_order_release);

  // The first pending index follows the records it names.
  int pending = m_nFirstPending;
  if (pending > index) m_nFirstPending = pending - 1;
  else if (pending == index) m_nFirstPending = FindFirstPendingLocked();
  if (pending >= index) SetPlaceFlag(PLACE_HAS_PENDING, m_nFirstPending != -1);

  m_bDirty = TRUE;
  // The body goes after the record, so that the index file saved with the
  // compacted body file no longer holds it.
  if (cut.active) ApplyBodyCut(cut);
  return true;
}

int CItemArray::DeleteItems(std::vector<int> indexes) {
  if (RefuseIfHeldElsewhere()) return 0;
  CriticalSectionLock lock(m_csItems);
  std::sort(indexes.begin(), indexes.end(), std::greater<int>());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  std::erase_if(indexes, [this](int i) { return !InRange(i); });
  const bool bodies = std::any_of(indexes.begin(), indexes.end(), [this](int i) {
    const CItem& r = *m_items[i];
    return m_pPlace && r.m_nSize > 0 && !IsOutgoingKind(r.m_nKind);
  });
  int deleted = 0;
  if (bodies) {
    // One by one for the links, but the bodies leave the body file in one
    // cut at the batch's end.
    DeleteBatch batch(*this);
    for (int i : indexes) deleted += DeleteItem(i) ? 1 : 0;
    return deleted;
  }

  // Detached one by one at their present indexes; the array closes up once.
  const size_t count = m_items.size();
  std::vector<char> gone(count, 0);
  int lowest = static_cast<int>(count);
  for (int i : indexes) {
    bool bodyToCut = false;
    if (!DetachForDelete(i, &bodyToCut)) continue;
    gone[static_cast<size_t>(i)] = 1;
    lowest = i;
    ++deleted;
  }
  if (deleted == 0) return 0;
  // A link v becomes v less the records gone below it, as each removal lowers
  // the links above it by one.
  std::vector<int32_t> shifted(count);
  int32_t below = 0;
  for (size_t i = 0; i < count; ++i) {
    shifted[i] = static_cast<int32_t>(i) - below;
    below += gone[i];
  }
  const auto map = [&](int32_t v) { return v >= 0 && static_cast<size_t>(v) < count ? shifted[v] : v; };
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    if (gone[i]) continue;
    CItem& r = *m_items[i];
    r.m_nParent = map(r.m_nParent);
    r.m_nNext = map(r.m_nNext);
    r.m_nPrev = map(r.m_nPrev);
    r.m_nFirstChild = map(r.m_nFirstChild);
    NodeLinks node = m_nodes[i];
    node.parent = map(node.parent);
    node.lastChild = map(node.lastChild);
    m_nodes[kept] = node;
    if (kept != i) m_items[kept] = std::move(m_items[i]);
    ++kept;
  }
  m_items.resize(kept);
  m_nodes.resize(kept);
  m_nCount.store(static_cast<int>(m_items.size()), std::memory_order_release);

  const int pending = m_nFirstPending;
  if (pending >= lowest) {
    m_nFirstPending = gone[static_cast<size_t>(pending)] ? FindFirstPendingLocked() : shifted[pending];
    SetPlaceFlag(PLACE_HAS_PENDING, m_nFirstPending != -1);
  }
  m_bDirty = TRUE;
  return deleted;
}

bool CItemArray::IsInSubtree(int node, int root) const {
  for (size_t steps = 0; InRange(node) && steps <= m_items.size(); ++steps) {
    if (node == root) return true;
    node = m_nodes[node].parent;
  }
  return false;
}

bool CItemArray::MoveItem(int newParent, int index) {
  if (RefuseIfHeldElsewhere()) return false;
  CriticalSectionLock lock(m_csItems);
  // The head stays where it is, and no record goes below itself.
  if (index <= 0 || !InRange(index) || !InRange(newParent) || IsInSubtree(newParent, index)) return false;
  Unlink(index);
  LinkAsLastChild(newParent, index);
  m_bDirty = TRUE;
  return true;
}

BOOL CItemArray::AdoptComments(int parent, int number) {
  CriticalSectionLock lock(m_csItems);
  if (m_items.empty()) return FALSE;
  std::vector<int> top;
  for (int c = m_items[0]->m_nFirstChild; InRange(c) && top.size() < m_items.size(); c = m_items[c]->m_nNext)
    top.push_back(c);
  BOOL moved = FALSE;
  for (int c : top)
    if (m_items[c]->m_nLink == number && MoveItem(parent, c)) moved = TRUE;
  return moved;
}

// ---------------------------------------------------------------------------
// Files

void CItemArray::WriteTail(qv::CArchive& ar) const {
  ar.WriteI32(kTailMarker);
  ar.WriteI32(kTailVersion);
  ar.WriteI32(kTailIntCount);
  ar.WriteI32(m_nLastNumber);
  ar.WriteI32(m_bHasUnread);
  ar.WriteI32(m_nFirstPending);
  ar.WriteI32(m_nNextUniqueId);
  ar.WriteI32(m_nMarked);
  ar.WriteI32(m_nOutgoing);
  ar.WriteI32(0);  // strings
  ar.WriteI32(1);  // times
  const FILETIME t = m_timeLastSearch;
  ar.WriteU32(t.dwLowDateTime);
  ar.WriteU32(t.dwHighDateTime);
  ar.WriteI32(0);
}

namespace {

// A count read from the tail: not negative, and each value needing `unit`
// bytes must fit in what is left.
int32_t ReadTailCount(qv::CArchive& ar, uint64_t unit) {
  int32_t n = ar.ReadI32();
  if (n < 0) BadList("negative count in the list tail");
  ar.Require(static_cast<uint64_t>(n) * unit);
  return n;
}

FILETIME ReadOleDateTime(qv::CArchive& ar) {
  int32_t status = ar.ReadI32();
  double days = ar.ReadDouble();
  return OleDateToFileTime(days, status);
}

}  // namespace

void CItemArray::ReadTail(qv::CArchive& ar) {
  const int32_t first = ar.ReadI32();
  if (first != kTailMarker) {  // the oldest form: nothing but the last number
    m_nLastNumber = first;
    m_bHasUnread = TRUE;
    return;
  }
  const int32_t version = ar.ReadI32();
  if (version >= kTailVersion) {
    int32_t n = ReadTailCount(ar, 4);
    if (n < kTailIntCount) BadList("list tail with too few integers");
    m_nLastNumber = ar.ReadI32();
    m_bHasUnread = ar.ReadI32();
    m_nFirstPending = ar.ReadI32();
    m_nNextUniqueId = ar.ReadI32();
    m_nMarked = ar.ReadI32();
    m_nOutgoing = ar.ReadI32();
    ar.Skip(static_cast<uint64_t>(n - kTailIntCount) * 4);
    int32_t strings = ReadTailCount(ar, 1);
    for (int32_t i = 0; i < strings; ++i) ar.SkipString();
    int32_t times = ReadTailCount(ar, 8);
    if (times < 1) BadList("list tail without its search time");
    FILETIME t;
    t.dwLowDateTime = ar.ReadU32();
    t.dwHighDateTime = ar.ReadU32();
    m_timeLastSearch = t;
    ar.Skip(static_cast<uint64_t>(times - 1) * 8);
    ar.ReadI32();
    m_bDirty = FALSE;
    return;
  }
  if (version < 1) BadList("unknown list tail");
  int32_t n = ReadTailCount(ar, 4);
  if (n < 2) BadList("list tail with too few integers");
  m_nLastNumber = ar.ReadI32();
  m_bHasUnread = ar.ReadI32();
  m_nFirstPending = 0;  // not stored below position 2; repaired afterwards
  m_nMarked = 0;
  m_nOutgoing = 0;
  for (int32_t pos = kFirstPending; pos < n; ++pos) {
    int32_t v = ar.ReadI32();
    switch (pos) {
      case kFirstPending: m_nFirstPending = v; break;
      case kNextUniqueId: m_nNextUniqueId = v; break;
      case kMarked: m_nMarked = v; break;
      case kOutgoing: m_nOutgoing = v; break;
      default: break;
    }
  }
  if (n <= kNextUniqueId)
    for (auto& item : m_items) item->m_nUniqueId = NextUniqueId();
  int32_t strings = ReadTailCount(ar, 1);
  for (int32_t i = 0; i < strings; ++i) ar.SkipString();
  int32_t times = ReadTailCount(ar, version >= 2 ? 12 : 0);
  if (version >= 2 && times >= 1) {
    m_timeLastSearch = ReadOleDateTime(ar);
    ar.Skip(static_cast<uint64_t>(times - 1) * 12);
  }
  ar.ReadI32();
}

// Each record's links and counts are noted as it is read (NoteLoaded); the
// checks then run over that compact copy.
void CItemArray::NoteLoaded(int i, const CItem& r, LoadedCounts* counts, std::vector<LoadedLinks>* links) const {
  links->push_back({r.m_nParent, r.m_nNext, r.m_nPrev, r.m_nFirstChild});
  if (r.GetFlags() & ITEM_MARKED) ++counts->marked;
  if (i >= 1) {
    if (IsOutgoingKind(r.m_nKind)) ++counts->outgoing;
    if (r.m_nReserve != -1 && counts->firstPending == -1) counts->firstPending = i;
  }
  counts->highestId = std::max(counts->highestId, r.m_nUniqueId);
  counts->missingLinkNumbers |= r.m_nLink == -1;
  counts->unknownSizes |= r.m_nSize == -1;
  counts->parentsFirst &= r.m_nParent < i;
}

uint32_t CItemArray::RecordsReadSideBySide() { return t_recordsReadSideBySide; }

uint32_t CItemArray::LoadSplit(qv::CArchive& ar, const qv::CRuntimeClass* itemClass, uint32_t first, uint32_t left,
                               LoadedCounts* counts, std::vector<LoadedLinks>* links) {
  const uint16_t tag = ar.ShortTagOf(itemClass);
  const std::string_view bytes = ar.UnreadBytes();
  const size_t threads = SplitThreads();
  if (!tag || threads < 2 || bytes.size() < 2 * threads * CItem::LongestBufferedRecord()) return 0;
  // The bytes are cut into parts, one for each thread. The first part's
  // records start at its first byte; each other part's at the first place
  // from its start that reads as one (a record's tag and heading), which is
  // only proved true when the part before ends its last record exactly
  // there. The parts are taken in order for as long as each is proved.
  struct alignas(64) Part {
    size_t begin = 0, limit = 0;  // its records start in [begin, limit)
    size_t start = SIZE_MAX;      // where its first record was found
    size_t end = 0;               // just past its last record
    bool toLimit = false;         // its last record ends at or past limit
    bool failed = false;
    std::vector<std::unique_ptr<CItem>> items;
    std::vector<LoadedLinks> links;
    // The counts NoteLoaded keeps, by the record's place in the part.
    int marked = 0, outgoing = 0, firstPending = -1;
    int32_t highestId = 0;
    bool missingLinkNumbers = false, unknownSizes = false;
    int64_t parentAhead = INT64_MIN;  // the most any record's parent lies past it
    item_pool::TextLoan::Range texts;
  };
  std::vector<Part> parts(threads);
  // The records' strings take the buffers this thread kept from the lists
  // it freed, as they would on one thread.
  const item_pool::TextLoan loan = item_pool::LendTexts(threads);
  for (size_t k = 0; k < threads; ++k) {
    parts[k].begin = bytes.size() * k / threads;
    parts[k].limit = bytes.size() * (k + 1) / threads;
    parts[k].texts = loan.ranges[k];
    // Made here, from the memory the last lists this thread freed left.
    parts[k].items.reserve(left / threads + 64);
    parts[k].links.reserve(left / threads + 64);
  }
  const char tagBytes[2] = {static_cast<char>(tag & 0xFF), static_cast<char>(tag >> 8)};
  auto isStart = [&](size_t at) {
    int32_t marker, ints;
    if (bytes.size() - at < 14 || bytes[at] != tagBytes[0] || bytes[at + 1] != tagBytes[1]) return false;
    std::memcpy(&marker, bytes.data() + at + 2, 4);
    std::memcpy(&ints, bytes.data() + at + 10, 4);
    return marker == kCurrentMarker && ints == kIntCount;
  };
  auto read = [&](Part& part, bool firstPart) {
    try {
      item_pool::BorrowTexts(part.texts);
      size_t at = part.begin;
      if (!firstPart)
        while (at < part.limit && !isStart(at)) {
          const void* found = std::memchr(bytes.data() + at + 1, tagBytes[0], part.limit - at - 1);
          at = found ? static_cast<size_t>(static_cast<const char*>(found) - bytes.data()) : part.limit;
        }
      part.start = at;
      while (at < part.limit && part.items.size() < left) {
        if (bytes.size() - at < 2 || bytes[at] != tagBytes[0] || bytes[at + 1] != tagBytes[1]) break;
        auto item = std::make_unique<CItem>();
        const size_t taken = item->TakeBufferedRecord(bytes.data() + at + 2, bytes.size() - at - 2);
        if (taken == 0) break;
        const CItem& r = *item;
        const int64_t place = static_cast<int64_t>(part.items.size());
        part.links.push_back({r.m_nParent, r.m_nNext, r.m_nPrev, r.m_nFirstChild});
        if (r.GetFlags() & ITEM_MARKED) ++part.marked;
        if (IsOutgoingKind(r.m_nKind)) ++part.outgoing;
        if (r.m_nReserve != -1 && part.firstPending == -1) part.firstPending = static_cast<int>(place);
        part.highestId = std::max(part.highestId, r.m_nUniqueId);
        part.missingLinkNumbers |= r.m_nLink == -1;
        part.unknownSizes |= r.m_nSize == -1;
        part.parentAhead = std::max(part.parentAhead, int64_t{r.m_nParent} - place);
        part.items.push_back(std::move(item));
        at += 2 + taken;
      }
      part.end = at;
      part.toLimit = at >= part.limit;
    } catch (...) {
      part.failed = true;
    }
    item_pool::EndBorrowing();
  };
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  for (size_t k = 1; k < threads; ++k) {
    try {
      helpers.emplace_back(read, std::ref(parts[k]), false);
    } catch (...) {
      parts[k].failed = true;
    }
  }
  read(parts[0], true);
  for (std::thread& t : helpers) t.join();
  item_pool::SettleLoan();

  uint32_t taken = 0;
  size_t end = 0;
  for (Part& part : parts) {
    // A part is taken whole or not at all (the records after it are then
    // read one by one), so its counts are the ones to add.
    if (part.failed || part.start != end || part.items.size() > left - taken) break;
    const int64_t base = int64_t{first} + taken;  // the number of its first record
    if (counts->firstPending == -1 && part.firstPending != -1)
      counts->firstPending = static_cast<int>(base + part.firstPending);
    counts->marked += part.marked;
    counts->outgoing += part.outgoing;
    counts->highestId = std::max(counts->highestId, part.highestId);
    counts->missingLinkNumbers |= part.missingLinkNumbers;
    counts->unknownSizes |= part.unknownSizes;
    counts->parentsFirst &= part.items.empty() || part.parentAhead < base;
    for (auto& item : part.items) m_items.push_back(std::move(item));
    links->insert(links->end(), part.links.begin(), part.links.end());
    taken += static_cast<uint32_t>(part.items.size());
    end = part.end;
    if (!part.toLimit) break;
  }
  if (taken == 0) return 0;
  if (!ar.TakeObjectsOf(itemClass, taken, end)) {
    m_items.resize(m_items.size() - taken);
    links->resize(links->size() - taken);
    BadList("too many objects");
  }
  return taken;
}

bool CItemArray::CheckLoadedList(const std::vector<LoadedLinks>& links, bool parentsFirst) {
  const int n = static_cast<int>(m_items.size());
  auto ok = [n](int link) { return link >= -1 && link < n; };
  if (n == 0) {
    m_nodes.clear();
    return true;
  }
  if (links[0].parent != -1) return false;

  // Every child chain runs from its parent's first child, back-linked, each
  // record in at most one chain. One pass: each record's links are checked
  // to lie in the list when it comes up, and a link is followed only after
  // that check.
  std::vector<uint8_t> seen(n, 0);
  // A record with a parent lies in a chain; a top record in none.
  auto placedWrong = [&](int i) {
    const LoadedLinks& l = links[i];
    return l.parent != -1 ? !seen[i] : (l.next != -1 || l.prev != -1);
  };
  m_nodes.assign(n, NodeLinks{-1, -1});
  for (int p = 0; p < n; ++p) {
    const LoadedLinks& lp = links[p];
    if (!ok(lp.parent) || !ok(lp.next) || !ok(lp.prev) || !ok(lp.first)) return false;
    int prev = -1;
    for (int c = lp.first; c != -1; c = links[c].next) {
      if (seen[c]) return false;
      seen[c] = 1;
      const LoadedLinks& lc = links[c];
      if (lc.parent != p || lc.prev != prev || !ok(lc.next)) return false;
      prev = c;
    }
    m_nodes[p].lastChild = prev;
    m_nodes[p].parent = lp.parent;
    // With every parent before its child, the chain p belongs to was walked
    // already: p is in one, or it is a top record outside any.
    if (parentsFirst && placedWrong(p)) return false;
  }
  if (!parentsFirst)
    for (int i = 0; i < n; ++i)
      if (placedWrong(i)) return false;

  // No parent chain comes back to itself.
  if (parentsFirst) return true;
  std::vector<uint8_t> state(n, 0);  // 1 on the current path, 2 known to end
  std::vector<int> path;
  for (int i = 0; i < n; ++i) {
    path.clear();
    int c = i;
    while (c != -1 && state[c] == 0) {
      state[c] = 1;
      path.push_back(c);
      c = links[c].parent;
    }
    if (c != -1 && state[c] == 1) return false;
    for (int x : path) state[x] = 2;
  }
  return true;
}

void CItemArray::RepairCounts(const LoadedCounts& counts) {
  const int n = static_cast<int>(m_items.size());
  if (m_nMarked != counts.marked) {
    m_nMarked = counts.marked;
    m_bDirty = TRUE;
  }
  if (m_nOutgoing != counts.outgoing) {
    m_nOutgoing = counts.outgoing;
    m_bDirty = TRUE;
  }
  const int pending = m_nFirstPending;
  if (pending != -1 ? pending < 1 || pending >= n : counts.firstPending != -1) {
    m_nFirstPending = counts.firstPending;
    m_bDirty = TRUE;
  }
  // No id is given twice: shortcuts and query hits point by unique id.
  if (m_nNextUniqueId < counts.highestId) {
    m_nNextUniqueId = counts.highestId;
    m_bDirty = TRUE;
  }
}

void CItemArray::Serialize(qv::CArchive& ar) {
  CriticalSectionLock lock(m_csItems);
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<uint32_t>(m_items.size()));
    // Each record is its own object, written once.
    for (const auto& item : m_items) ar.WriteObjectOnce(*item);
    WriteTail(ar);
    return;
  }
  ClearRecords();
  m_bDirty = TRUE;
  LoadedCounts counts;
  std::vector<LoadedLinks> links;
  try {
    const qv::CRuntimeClass* itemClass = CItem::RuntimeClass();
    const uint32_t n = ar.ReadCount();
    ar.Require(static_cast<uint64_t>(n) * 2);
    const size_t expected = std::min<uint64_t>(n, ar.BytesLeft() / kMinRecordBytes + 1);
    m_items.reserve(expected);
    links.reserve(expected);
    ar.ExpectObjects(expected);
    t_recordsReadSideBySide = 0;
    for (uint32_t i = 0; i < n; ++i) {
      // A long list from memory: after its first record, the records are
      // read on several threads for as long as they can be.
      if (i == 1 && n - 1 >= kSplitRecords && !ar.UnreadBytes().empty()) {
        t_recordsReadSideBySide = LoadSplit(ar, itemClass, 1, n - 1, &counts, &links);
        i += t_recordsReadSideBySide;
        if (i == n) break;
      }
      if (ar.NextObjectOf(itemClass)) {
        // The common case: one more record after the first.
        auto item = std::make_unique<CItem>();
        item->CItem::Serialize(ar);
        m_items.push_back(std::move(item));
      } else {
        std::unique_ptr<qv::CObject> obj = ar.ReadObject(itemClass);
        if (!obj) BadList("missing record in the list");
        m_items.emplace_back(static_cast<CItem*>(obj.release()));
      }
      NoteLoaded(static_cast<int>(i), *m_items.back(), &counts, &links);
    }
    ReadTail(ar);
  } catch (...) {
    ClearRecords();  // never a half-read list
    throw;
  }
  loadedMissingLinks_ = counts.missingLinkNumbers;
  loadedUnknownSizes_ = counts.unknownSizes;
  if (!CheckLoadedList(links, counts.parentsFirst)) {
    ClearRecords();
    BadList("list links do not form one tree");
  }
  m_nCount.store(static_cast<int>(m_items.size()), std::memory_order_release);
  RepairCounts(counts);
}

void CItemArray::RepairLinkNumbers() {
  for (auto& item : m_items) {
    if (item->m_nLink != -1) continue;
    const int p = item->m_nParent;
    item->m_nLink = p > 0 ? m_items[p]->m_nNumber : 0;
    m_bDirty = TRUE;
  }
}

int CItemArray::Load(const std::string& indexPath, CItem* place, qv::FileError* openError) {
  CriticalSectionLock lock(m_csItems);
  ClearRecords();
  ResetState();
  m_pPlace = place;
  SetIndexPath(indexPath);
  RecoverInterruptedCompaction(indexPath);
  if (!qv::File::Exists(indexPath)) return 0;
  qv::File file;
  if (openError) *openError = qv::FileError(qv::FileCause::none, 0, indexPath);
  if (!file.Open(indexPath, qv::File::modeRead | qv::File::shareDenyWrite, openError)) return 2;
  qv::WaitCursor wait;
  bool loaded = false;
  try {
    const uint64_t length = file.GetLength();
    MappedFile mapped(length >= kMappedIndexBytes ? file.Handle() : -1, length);
    if (mapped.bytes().data()) {
      qv::CArchive ar(mapped.bytes());
      Serialize(ar);
    } else {
      qv::CArchive ar(file, qv::CArchive::Mode::load, kIndexFileBuffer);
      Serialize(ar);
    }
    loaded = true;
  } catch (const qv::FileError&) {
  } catch (const qv::ArchiveError&) {
  } catch (const std::bad_alloc&) {}
  file.Abort();
  if (!loaded) {
    ClearRecords();
    ResetState();
    return 2;
  }
  // Only lists that hold such records need the passes.
  if (loadedMissingLinks_) RepairLinkNumbers();
  if (loadedUnknownSizes_) RepairUnknownSizes();
  if (m_pPlace) {
    SetPlaceFlag(PLACE_HAS_UNREAD, HasUnread(0) != FALSE);
    SetPlaceFlag(PLACE_HAS_MARKED, m_nMarked > 0);
    SetPlaceFlag(PLACE_HAS_OUTGOING, m_nOutgoing > 0);
  }
  return 1;
}

int CItemArray::Save(const std::string& indexPath) {
  CriticalSectionLock lock(m_csItems);
  if (m_items.empty()) return 1;
  // Nobody else may have the index file open while it is replaced, as with a
  // file opened denying all access.
  qv::File existing;
  if (qv::File::Exists(indexPath) && !existing.Open(indexPath, qv::File::modeReadWrite | qv::File::shareExclusive))
    return 0;
  qv::AtomicFile out;
  if (!out.Open(indexPath)) return 0;
  qv::WaitCursor wait;
  try {
    qv::CArchive ar(out.file(), qv::CArchive::Mode::store, kIndexFileBuffer);
    Serialize(ar);
    ar.Close();
    out.Commit();
  } catch (const qv::FileError&) {
    out.Abort();
    return 0;
  } catch (const qv::ArchiveError&) {
    out.Abort();
    return 0;
  } catch (const std::bad_alloc&) {
    out.Abort();
    return 0;
  }
  return 1;
}
