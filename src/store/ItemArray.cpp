#include "store/ItemArray.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/File.h"
#include "platform/FileTime.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "store/Dates.h"
#include "store/DbcsText.h"
#include "store/KindMaps.h"
#include "store/StoreDocument.h"

namespace {

using qv::CriticalSectionLock;

// Titles of a forum's four standard sub-places (project string ids).
constexpr UINT kIdsForumNotices = 50100;
constexpr UINT kIdsForumBoard = 50101;
constexpr UINT kIdsForumConference = 50102;
constexpr UINT kIdsForumLibrary = 50103;

// The counted tail of an index file.
constexpr int32_t kTailMarker = -2;
constexpr int32_t kTailVersion = 4;
constexpr int32_t kTailInts = 6;
// The smallest record either layout can hold, with its object tag.
constexpr uint64_t kMinRecordBytes = 2 + 4 + 8 + 12 + 13 * 4 + 4 + 4 + 4;

constexpr int kReplyTitleSize = 41;

// Index files move through 64 KB archive buffers: a list of many thousand
// entries is then read and written in a few hundred calls, not thousands.
constexpr size_t kIndexFileBuffer = 64 * 1024;

[[noreturn]] void BadList(const char* why) { throw qv::ArchiveError(qv::ArchiveError::Cause::generic, why); }

std::unique_ptr<qv::CObject> CreateItemArray() { return std::make_unique<CItemArray>(); }
const qv::CRuntimeClass kItemArrayClass{"CItemArray", 1, &CreateItemArray};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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
// Reading

#define QV_FIELD_GETTER(Name, expr, none)      \
  int CItemArray::Name(int index) const {      \
    CriticalSectionLock lock(m_csItems);       \
    const CItem* r = Rec(index);               \
    return r ? (expr) : (none);                \
  }

QV_FIELD_GETTER(GetParent, r->m_nParent, -1)
QV_FIELD_GETTER(GetNextSibling, r->m_nNext, -1)
QV_FIELD_GETTER(GetPrevSibling, r->m_nPrev, -1)
QV_FIELD_GETTER(GetNumber, r->m_nNumber, -1)
QV_FIELD_GETTER(GetBodyOffset, r->m_nOffset, -1)
QV_FIELD_GETTER(GetSize, r->m_nSize, -1)
QV_FIELD_GETTER(GetLineCount, r->m_nLines, -1)
QV_FIELD_GETTER(GetKind, r->m_nKind, -1)
QV_FIELD_GETTER(GetExtra, r->m_nExtra, -1)
QV_FIELD_GETTER(GetLink, r->m_nLink, -1)
QV_FIELD_GETTER(GetUniqueId, r->m_nUniqueId, -1)
QV_FIELD_GETTER(GetReservation, r->m_nReserve, -1)
QV_FIELD_GETTER(IsRead, (r->GetFlags() & ITEM_READ) ? TRUE : FALSE, FALSE)
QV_FIELD_GETTER(HasAttachment, (r->GetFlags() & (ITEM_HAS_MIME | ITEM_HAS_UUENCODE)) ? TRUE : FALSE, FALSE)
#undef QV_FIELD_GETTER

int CItemArray::GetFirstChild(int index) const {
  CriticalSectionLock lock(m_csItems);
  if (index == -1) return m_items.empty() ? -1 : 0;
  const CItem* r = Rec(index);
  return r ? r->m_nFirstChild : -1;
}

int CItemArray::GetLastChild(int index) const {
  CriticalSectionLock lock(m_csItems);
  return InRange(index) ? m_nodes[index].lastChild : -1;
}

DWORD CItemArray::GetFlags(int index) const {
  CriticalSectionLock lock(m_csItems);
  const CItem* r = Rec(index);
  return r ? r->GetFlags() : 0;
}

FILETIME CItemArray::GetTime(int index) const {
  CriticalSectionLock lock(m_csItems);
  const CItem* r = Rec(index);
  return r ? r->m_time : FILETIME{};
}

#define QV_TEXT_GETTER(Name, member)      \
  std::string CItemArray::Name(int index) const { \
    CriticalSectionLock lock(m_csItems);  \
    const CItem* r = Rec(index);          \
    return r ? std::string(r->member) : std::string(); \
  }

QV_TEXT_GETTER(GetTitle, m_szTitle)
QV_TEXT_GETTER(GetId, m_szId)
QV_TEXT_GETTER(GetKey, m_szKey)
QV_TEXT_GETTER(GetName, m_szName)
QV_TEXT_GETTER(GetUserID, m_strUserID)
QV_TEXT_GETTER(GetFilePath, m_strFilePath)
#undef QV_TEXT_GETTER

BOOL CItemArray::IsMarked(int index) const {
  CriticalSectionLock lock(m_csItems);
  return index > 0 && InRange(index) && (m_items[index]->GetFlags() & ITEM_MARKED) ? TRUE : FALSE;
}

BOOL CItemArray::IsNew(int index) const {
  StoreDocument* doc = GetOpenDocument();
  if (!doc) return FALSE;
  int patrol;
  {
    CriticalSectionLock lock(m_csItems);
    if (index <= 0 || !InRange(index)) return FALSE;
    patrol = m_items[index]->m_nPatrol;
  }
  int counter = doc->GetPatrolCounter();
  int n = doc->GetNewDefinition();
  return static_cast<int64_t>(counter) - n <= patrol && patrol <= counter ? TRUE : FALSE;
}

BOOL CItemArray::IsConferencePlace() const {
  if (!m_pPlace) return FALSE;
  int kind = m_pPlace->m_nKind;
  return kind == KIND_HOME_PARTY || kind == KIND_CONFERENCE || kind == KIND_PATIO_CONFERENCE ? TRUE : FALSE;
}

// Pre-order walk of the records below parent (parent -1: the whole list from
// index 0) without recursion: the next siblings still to visit wait on a
// stack of their own, so a long reply chain is walked once and never climbed
// back. The bound on visited records only guards against links broken behind
// the list's back; going back to a waiting sibling is no visit, so a whole
// tree with many branches is still walked to its end.
template <typename Match>
int CItemArray::FindDepthFirst(int parent, Match match) const {
  const int n = static_cast<int>(m_items.size());
  int c;
  if (parent == -1) c = n > 0 ? 0 : -1;
  else if (!InRange(parent)) return -1;
  else c = m_items[parent]->m_nFirstChild;
  std::vector<int> later;
  for (int64_t visits = 0; visits <= n;) {
    if (!InRange(c)) {
      if (later.empty()) return -1;
      c = later.back();
      later.pop_back();
      continue;
    }
    ++visits;
    const CItem& r = *m_items[c];
    if (match(r)) return c;
    if (r.m_nFirstChild != -1) {
      if (r.m_nNext != -1) later.push_back(r.m_nNext);
      c = r.m_nFirstChild;
    } else {
      c = r.m_nNext;
    }
  }
  return -1;
}

BOOL CItemArray::HasUnreadBelow(int index) const {
  return FindDepthFirst(index, [](const CItem& r) { return !(r.GetFlags() & ITEM_READ) && r.m_nLines > 0; }) != -1
             ? TRUE
             : FALSE;
}

BOOL CItemArray::HasUnread(int index) {
  CriticalSectionLock lock(m_csItems);
  if (!InRange(index)) return FALSE;
  if (index == 0 && !m_bHasUnread) return FALSE;
  BOOL answer = HasUnreadBelow(index);
  if (index == 0) m_bHasUnread = answer;
  return answer;
}

std::string CItemArray::GetPathText(int index) const {
  CriticalSectionLock lock(m_csItems);
  if (!InRange(index)) return {};
  // The ancestors come from the parents kept beside the records, nearest
  // first; the records themselves are then read once, top down (the order
  // they were added in). The text is what lies below the lowest folder or
  // head among the ancestors above the record's own parent.
  std::vector<int> chain;
  for (int cur = m_nodes[index].parent; InRange(cur) && chain.size() <= m_items.size(); cur = m_nodes[cur].parent)
    chain.push_back(cur);
  if (chain.empty()) return {};
  const size_t room = chain.size() * (ITEM_TITLE_SIZE + 3);
  std::unique_ptr<char[]> buffer(new char[room]);
  char* const start = buffer.get();
  char* at = start;
  for (size_t k = chain.size(); k-- > 0;) {
    const CItem& r = *m_items[chain[k]];
    if (k > 0 && (chain[k] == 0 || r.m_nKind == KIND_FOLDER)) {
      at = start;  // the path starts below it
      continue;
    }
    if (at != start) {
      std::memcpy(at, " / ", 3);
      at += 3;
    }
    const size_t n = std::strlen(r.m_szTitle);
    std::memcpy(at, r.m_szTitle, n);
    at += n;
  }
  return std::string(start, at);
}

int CItemArray::GetIconIndex(int index, BOOL open, BOOL threadView) const {
  CriticalSectionLock lock(m_csItems);
  const CItem* r = Rec(index);
  if (!r) return -1;
  const DWORD flags = r->GetFlags();
  const int kind = r->m_nKind;
  switch (kind) {
    case KIND_MAIL_TO_SEND:
    case KIND_POST_TO_SEND:
    case KIND_MAIL_TO_FORWARD: return r->m_strFilePath.empty() ? 12 : 32;
    case KIND_SUBFOLDER: return open ? 1 : 0;
    case KIND_TEMPLATE: return 16;
    case KIND_BINARY_MAIL_TO_SEND:
    case KIND_SENT_BINARY_MAIL:
    case KIND_UPLOAD: return 13;
    case KIND_MESSAGE_SHORTCUT: return 21;
    case KIND_SEND_STATUS:
      if (flags & ITEM_GONE) return 24;
      return qv::ToTicks(r->m_time2) != 0 ? 23 : 22;
    default: break;
  }
  const bool a = (flags & (ITEM_HAS_MIME | ITEM_HAS_UUENCODE)) ||
                 (kind >= KIND_LIB_BINARY && kind <= KIND_LIB_JPEG && !r->m_strFilePath.empty());
  if (kind == KIND_SENT_MAIL || kind == KIND_FORWARDED_MAIL) return a ? 31 : 11;
  const bool read = flags & ITEM_READ;
  const bool text = r->m_nLines > 0;
  bool leaf = r->m_nFirstChild == -1 && !(kind == KIND_MESSAGE && r->m_nExtra >= 1);
  if (!leaf && !threadView && index != 0 && IsConferencePlace()) {
    int c = r->m_nFirstChild;
    bool hasPost = false;
    for (size_t steps = 0; InRange(c) && steps <= m_items.size(); ++steps, c = m_items[c]->m_nNext)
      if (m_items[c]->m_nKind == KIND_POST_TO_SEND) {
        hasPost = true;
        break;
      }
    leaf = !hasPost;
  }
  if (leaf) {
    if (a) return read && text ? 27 : text ? 30 : 10;
    return read && text ? 4 : text ? 7 : 10;
  }
  int image = a ? (read && text ? 25 : text ? 28 : 8) : (read && text ? 2 : text ? 5 : 8);
  return image + (open ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Single fields

#define QV_FIELD_SETTER(Name, Type, stmt)           \
  void CItemArray::Name(int index, Type value) {    \
    CriticalSectionLock lock(m_csItems);            \
    CItem* r = Rec(index);                          \
    if (!r) return;                                 \
    stmt;                                           \
    m_bDirty = TRUE;                                \
  }

QV_FIELD_SETTER(SetNumber, int, r->m_nNumber = value)
QV_FIELD_SETTER(SetLink, int, r->m_nLink = value)
QV_FIELD_SETTER(SetBodyOffset, int, r->m_nOffset = value)
QV_FIELD_SETTER(SetLineCount, int, r->m_nLines = value)
QV_FIELD_SETTER(SetTemplate, int, r->m_nTemplate = value)
QV_FIELD_SETTER(SetExtra, int, r->m_nExtra = value)
QV_FIELD_SETTER(SetTime, FILETIME, r->m_time = value)
QV_FIELD_SETTER(SetTitle, const char*, r->SetTitle(value))
QV_FIELD_SETTER(SetId, const char*, r->SetId(value))
QV_FIELD_SETTER(SetName, const char*, r->SetName(value))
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
  for (const auto& sub : kSubPlaces)
    AddItemDefaults(forum, 0, 0, id, qv::LoadString(sub.title).c_str(), sub.kind, 0);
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

bool CItemArray::DeleteItem(int index) {
  if (RefuseIfHeldElsewhere()) return false;
  CriticalSectionLock lock(m_csItems);
  if (!InRange(index)) return false;
  CItem& r = *m_items[index];
  const int parent = r.m_nParent;
  // Children normally go first. When some are left they take the record's
  // place among its siblings, so that no record keeps a parent that is gone.
  if (r.m_nFirstChild != -1 && parent == -1) return false;

  BodyCut cut;
  if (IsOutgoingKind(r.m_nKind)) {
    RemoveOutgoing();
  } else if (m_pPlace && r.m_nSize > 0) {
    // Inside a batch the body is cut with the others at its end.
    if (m_nDeleteBatch > 0) {
      if (r.m_nKind != KIND_MESSAGE_SHORTCUT && r.m_nOffset >= 0)
        m_batchCuts.emplace_back(r.m_nOffset, static_cast<int64_t>(r.m_nOffset) + r.m_nSize);
    } else {
      cut = PlanBodyCut(index);
    }
  }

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
// Search

template <typename Match>
int CItemArray::FindFromEnd(Match match) const {
  CriticalSectionLock lock(m_csItems);
  for (size_t i = m_items.size(); i-- > 1;)
    if (match(*m_items[i])) return static_cast<int>(i);
  return -1;
}

int CItemArray::FindByUniqueId(int id) const {
  return FindFromEnd([id](const CItem& r) { return r.m_nUniqueId == id; });
}

int CItemArray::FindByNumber(int number) const {
  return FindFromEnd([number](const CItem& r) { return r.m_nNumber == number; });
}

int CItemArray::FindByNumberAndKind(int number, int kind) const {
  return FindFromEnd([=](const CItem& r) { return r.m_nNumber == number && r.m_nKind == kind; });
}

int CItemArray::FindByNumberKindTime(int number, FILETIME time, int kind) const {
  return FindFromEnd(
      [=](const CItem& r) { return r.m_nNumber == number && r.m_nKind == kind && r.m_time == time; });
}

int CItemArray::FindByKey(const char* key) const {
  if (!key || !*key) return -1;
  return FindFromEnd([key](const CItem& r) { return std::strcmp(r.m_szKey, key) == 0; });
}

int CItemArray::FindByTitleAndTime(const char* title, FILETIME time) const {
  if (!title) return -1;
  return FindFromEnd([=](const CItem& r) { return r.m_time == time && std::strcmp(r.m_szTitle, title) == 0; });
}

int CItemArray::FindByTitleSince(const char* title, FILETIME time) const {
  if (!title) return -1;
  return FindFromEnd([=](const CItem& r) {
    return qv::CompareFileTime(r.m_time, time) >= 0 && std::strcmp(r.m_szTitle, title) == 0;
  });
}

int CItemArray::FindMatching(const CItemRecord* rec) const {
  if (!rec || !rec->m_pItem) return -1;
  return FindFromEnd([rec](const CItem& r) { return r.MatchFields(*rec->m_pItem, rec->m_dwMask) != FALSE; });
}

int CItemArray::FindByIdKindNumber(int parent, const char* id, int kind, int number) const {
  if (!id) return -1;
  CriticalSectionLock lock(m_csItems);
  return FindDepthFirst(parent, [=](const CItem& r) {
    return r.m_nKind == kind && r.m_nNumber == number && std::strcmp(r.m_szId, id) == 0;
  });
}

int CItemArray::FindByIdAndKind(int parent, const char* id, int kind) const {
  if (!id) return -1;
  CriticalSectionLock lock(m_csItems);
  // The first byte is compared in line: most records differ there.
  auto match = [=](const CItem& r) {
    return r.m_nKind == kind && r.m_szId[0] == id[0] && std::strcmp(r.m_szId, id) == 0;
  };
  if (InRange(parent)) {
    // One pass in index order finds the records below parent that match; the
    // walk in tree order is needed only to choose between several.
    int found = -1;
    bool several = false;
    for (size_t i = 0; i < m_items.size() && !several; ++i) {
      const int c = static_cast<int>(i);
      if (!match(*m_items[i]) || c == parent || !IsInSubtree(c, parent)) continue;
      if (found == -1) found = c;
      else several = true;
    }
    if (!several) return found;
  }
  return FindDepthFirst(parent, match);
}

int CItemArray::FindByTitle(int parent, const char* title) const {
  if (!title) return -1;
  CriticalSectionLock lock(m_csItems);
  return FindDepthFirst(parent, [=](const CItem& r) { return std::strcmp(r.m_szTitle, title) == 0; });
}

int CItemArray::FindNumberInTree(int parent, int number) const {
  CriticalSectionLock lock(m_csItems);
  return FindDepthFirst(parent, [=](const CItem& r) { return r.m_nNumber == number; });
}

int CItemArray::FindByLinkInTree(int parent, int link) const {
  CriticalSectionLock lock(m_csItems);
  return FindDepthFirst(parent, [=](const CItem& r) { return r.m_nLink == link; });
}

bool CItemArray::HasFlagBelow(int parent, DWORD flags) const {
  CriticalSectionLock lock(m_csItems);
  if (!InRange(parent)) return false;
  // Which record comes first does not matter: one pass in index order, and
  // the way up only for the records that carry a bit.
  for (size_t i = 0; i < m_items.size(); ++i) {
    const int c = static_cast<int>(i);
    if ((m_items[i]->GetFlags() & flags) && c != parent && IsInSubtree(c, parent)) return true;
  }
  return false;
}

int CItemArray::IndexOfRecord(const CItem* record) const {
  if (!record) return -1;
  CriticalSectionLock lock(m_csItems);
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].get() == record) return static_cast<int>(i);
  return -1;
}

int CItemArray::FindChildOfKind(int parent, int kind) const {
  CriticalSectionLock lock(m_csItems);
  int c = parent == -1 ? (m_items.empty() ? -1 : 0) : InRange(parent) ? m_items[parent]->m_nFirstChild : -1;
  for (size_t steps = 0; InRange(c) && steps <= m_items.size(); ++steps, c = m_items[c]->m_nNext)
    if (m_items[c]->m_nKind == kind) return c;
  return -1;
}

int CItemArray::NextInThread(int index, BOOL nextReservation) const {
  CriticalSectionLock lock(m_csItems);
  if (!InRange(index)) return -1;
  const size_t limit = m_items.size();
  if (nextReservation) {
    int s = m_items[index]->m_nNext;
    for (size_t steps = 0; InRange(s) && steps <= limit; ++steps, s = m_items[s]->m_nNext)
      if (m_items[s]->m_nKind == KIND_POST_TO_SEND) return s;
    return -1;
  }
  const int first = m_items[index]->m_nFirstChild;
  if (InRange(first) && m_items[first]->m_nKind != KIND_POST_TO_SEND) return first;
  int c = index;
  for (size_t steps = 0; steps <= limit; ++steps) {
    const int next = m_items[c]->m_nNext;
    if (next != -1) return next;
    c = m_nodes[c].parent;
    if (c <= 0 || !InRange(c)) return -1;
  }
  return -1;
}

int CItemArray::MakeReplyTitle(std::string* out, int index, BOOL noFold) const {
  std::string t = GetTitle(index);
  if (t.size() > 1 && !noFold && t.compare(0, 2, "RE") == 0 && t.size() > 3 && (t[2] == '^' || t[2] == '*') &&
      IsDigit(t[3])) {
    size_t j = 4;
    while (j < t.size() && IsDigit(t[j])) ++j;
    if (j < t.size() && t[j] == ':') {
      *out = "RE" + t.substr(j);
      return 0;
    }
  }
  if (t.compare(0, 3, "RE:") != 0 && t.size() < 61) t = "RE:" + t;
  *out = CopyTextDbcsSafe(t, kReplyTitleSize);
  return 1;
}

void CItemArray::MakeForwardTitle(std::string* out, int index) const {
  std::string t = GetTitle(index);
  if (t.size() > 3 && t.size() <= 60 && t.compare(0, 3, "FW:") != 0) t = "FW:" + t;
  *out = CopyTextDbcsSafe(t, kReplyTitleSize);
}

void CItemArray::NotifyAncestors(int index) const {
  std::vector<int> chain;
  {
    CriticalSectionLock lock(m_csItems);
    for (int i = index; InRange(i) && chain.size() <= m_items.size(); i = m_items[i]->m_nParent) {
      chain.push_back(i);
      if (i == 0) break;
    }
  }
  StoreDocument* doc = GetOpenDocument();
  if (!doc) return;
  for (int i : chain) doc->UpdateAllViews(HINT_ENTRY_STATE, CEntryHint{m_pPlace, i, TRUE});
}

// ---------------------------------------------------------------------------
// Files

void CItemArray::WriteTail(qv::CArchive& ar) const {
  ar.WriteI32(kTailMarker);
  ar.WriteI32(kTailVersion);
  ar.WriteI32(kTailInts);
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
    if (n < kTailInts) BadList("list tail with too few integers");
    m_nLastNumber = ar.ReadI32();
    m_bHasUnread = ar.ReadI32();
    m_nFirstPending = ar.ReadI32();
    m_nNextUniqueId = ar.ReadI32();
    m_nMarked = ar.ReadI32();
    m_nOutgoing = ar.ReadI32();
    ar.Skip(static_cast<uint64_t>(n - kTailInts) * 4);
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
  for (int32_t pos = 2; pos < n; ++pos) {
    int32_t v = ar.ReadI32();
    switch (pos) {
      case 2: m_nFirstPending = v; break;
      case 3: m_nNextUniqueId = v; break;
      case 4: m_nMarked = v; break;
      case 5: m_nOutgoing = v; break;
      default: break;
    }
  }
  if (n < 4)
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

namespace {

struct Links {
  int32_t parent, next, prev, first;
};

}  // namespace

// One pass over the records gathers the links and the counts; the checks then
// run over the compact copy.
bool CItemArray::CheckLoadedList(LoadedCounts* counts) {
  const int n = static_cast<int>(m_items.size());
  *counts = LoadedCounts{};
  std::vector<Links> links(n);
  auto ok = [n](int link) { return link >= -1 && link < n; };
  for (int i = 0; i < n; ++i) {
    const CItem& r = *m_items[i];
    links[i] = {r.m_nParent, r.m_nNext, r.m_nPrev, r.m_nFirstChild};
    if (!ok(r.m_nParent) || !ok(r.m_nNext) || !ok(r.m_nPrev) || !ok(r.m_nFirstChild)) return false;
    if (r.GetFlags() & ITEM_MARKED) ++counts->marked;
    if (i >= 1) {
      if (IsOutgoingKind(r.m_nKind)) ++counts->outgoing;
      if (r.m_nReserve != -1 && counts->firstPending == -1) counts->firstPending = i;
    }
    counts->highestId = std::max(counts->highestId, r.m_nUniqueId);
  }
  if (n == 0) {
    m_nodes.clear();
    return true;
  }
  if (links[0].parent != -1) return false;

  // Every child chain runs from its parent's first child, back-linked, each
  // record in at most one chain.
  std::vector<uint8_t> seen(n, 0);
  m_nodes.assign(n, NodeLinks{-1, -1});
  for (int p = 0; p < n; ++p) {
    int prev = -1;
    for (int c = links[p].first; c != -1; c = links[c].next) {
      if (seen[c]) return false;
      seen[c] = 1;
      if (links[c].parent != p || links[c].prev != prev) return false;
      prev = c;
    }
    m_nodes[p].lastChild = prev;
    m_nodes[p].parent = links[p].parent;
  }
  for (int i = 0; i < n; ++i) {
    const Links& l = links[i];
    if (l.parent != -1 ? !seen[i] : (l.next != -1 || l.prev != -1)) return false;
  }

  // No parent chain comes back to itself.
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
  try {
    const qv::CRuntimeClass* itemClass = CItem::RuntimeClass();
    const uint32_t n = ar.ReadCount();
    ar.Require(static_cast<uint64_t>(n) * 2);
    m_items.reserve(std::min<uint64_t>(n, ar.BytesLeft() / kMinRecordBytes + 1));
    for (uint32_t i = 0; i < n; ++i) {
      std::unique_ptr<qv::CObject> obj = ar.ReadObject(itemClass);
      if (!obj) BadList("missing record in the list");
      m_items.emplace_back(static_cast<CItem*>(obj.release()));
    }
    ReadTail(ar);
  } catch (...) {
    ClearRecords();  // never a half-read list
    throw;
  }
  LoadedCounts counts;
  if (!CheckLoadedList(&counts)) {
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

int CItemArray::Load(const std::string& indexPath, CItem* place) {
  CriticalSectionLock lock(m_csItems);
  ClearRecords();
  ResetState();
  m_pPlace = place;
  SetIndexPath(indexPath);
  RecoverInterruptedCompaction(indexPath);
  if (!qv::File::Exists(indexPath)) return 0;
  qv::File file;
  if (!file.Open(indexPath, qv::File::modeRead | qv::File::shareDenyWrite)) return 2;
  qv::WaitCursor wait;
  bool loaded = false;
  try {
    qv::CArchive ar(file, qv::CArchive::Mode::load, kIndexFileBuffer);
    Serialize(ar);
    loaded = true;
  } catch (const qv::FileError&) {
  } catch (const qv::ArchiveError&) {
  } catch (const std::bad_alloc&) {
  }
  file.Abort();
  if (!loaded) {
    ClearRecords();
    ResetState();
    return 2;
  }
  RepairLinkNumbers();
  RepairUnknownSizes();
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
