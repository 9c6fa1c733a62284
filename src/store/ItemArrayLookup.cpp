// The list's read side: the fields of an entry by index, the tree walks,
// unread and mark states, path texts and icons, and the searches by number,
// key, title, time and tree position, with the reply and forward titles.
// Every call takes the list's lock; none changes an entry.
#include "store/ItemArray.h"

#include <algorithm>
#include <cstring>

#include "platform/FileTime.h"
#include "platform/StringTable.h"
#include "store/Dates.h"
#include "store/DbcsText.h"
#include "store/KindMaps.h"
#include "store/StoreDocument.h"

namespace {

using qv::CriticalSectionLock;

constexpr int kReplyTitleSize = 41;

// A byte of a two-byte character may be negative in a char; here it is simply no digit, where
// std::isdigit would be undefined.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---------------------------------------------------------------------------
// Reading

#define QV_FIELD_GETTER(Name, expr, none) \
  int CItemArray::Name(int index) const { \
    CriticalSectionLock lock(m_csItems);  \
    const CItem* r = Rec(index);          \
    return r ? (expr) : (none);           \
  }

// When Rec finds no record these answer -1, or FALSE for the two tests, so FALSE from IsRead means
// unread or no such entry.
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

CItemArray::Fields CItemArray::GetFields(int index) const {
  // One lock covers all five fields, so they show the same state of the entry, which separate
  // getter calls could not promise.
  CriticalSectionLock lock(m_csItems);
  Fields f;
  if (const CItem* r = Rec(index)) {
    f.kind = r->m_nKind;
    f.number = r->m_nNumber;
    f.extra = r->m_nExtra;
    f.reservation = r->m_nReserve;
    f.flags = r->GetFlags();
  }
  return f;
}

// Index -1 stands for the level above the head, whose first child is entry 0; FindDepthFirst and
// FindChildOfKind read -1 the same way.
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

// Returns a copy made under the lock, so the caller's text stays whole if the record changes
// later.
#define QV_TEXT_GETTER(Name, member)                   \
  std::string CItemArray::Name(int index) const {      \
    CriticalSectionLock lock(m_csItems);               \
    const CItem* r = Rec(index);                       \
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
  // Entry 0 never counts as marked, whatever its flags.
  return index > 0 && InRange(index) && (m_items[index]->GetFlags() & ITEM_MARKED) ? TRUE : FALSE;
}

BOOL CItemArray::IsNew(int index) const {
  StoreDocument* doc = GetOpenDocument();
  if (!doc) return FALSE;
  int patrol;
  {
    CriticalSectionLock lock(m_csItems);
    if (index <= 0 || !InRange(index)) return FALSE;
    // Only the patrol number is copied under the lock; the counters are asked for after its
    // release, so the lock is not held during those calls.
    patrol = m_items[index]->m_nPatrol;
  }
  int counter = doc->GetPatrolCounter();
  int n = doc->GetNewDefinition();
  // Both ends belong to the window: with a counter of 10 and a definition of 2, patrols 8, 9 and
  // 10 are new, 7 and 11 are not. The subtraction is done in 64 bits so that it cannot overflow.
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
  // The caller must hold the lock. The record parent itself is not tested; only -1 starts with
  // entry 0.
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
    // A sibling is put aside only when the walk goes down. If entry 0 has children 1 and 3, and 1
    // has child 2, then 3 waits while 2 is visited, giving the order 0, 1, 2, 3.
    if (r.m_nFirstChild != -1) {
      if (r.m_nNext != -1) later.push_back(r.m_nNext);
      c = r.m_nFirstChild;
    } else {
      c = r.m_nNext;
    }
  }
  return -1;
}

// Takes no lock itself; HasUnread holds it. An entry without lines does not count as unread.
BOOL CItemArray::HasUnreadBelow(int index) const {
  return FindDepthFirst(index, [](const CItem& r) { return !(r.GetFlags() & ITEM_READ) && r.m_nLines > 0; }) != -1
             ? TRUE
             : FALSE;
}

BOOL CItemArray::HasUnread(int index) {
  CriticalSectionLock lock(m_csItems);
  if (!InRange(index)) return FALSE;
  // The stored answer serves entry 0 only. A FALSE is believed without a walk, so code that makes
  // an entry unread has to set m_bHasUnread again; a TRUE is checked by the walk and lowered when
  // nothing is found.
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
  // Room for a title and a 3-byte separator per ancestor, so the copies below need no check; this
  // relies on titles fitting in ITEM_TITLE_SIZE.
  const size_t room = chain.size() * (ITEM_TITLE_SIZE + 3);
  std::unique_ptr<char[]> buffer(new char[room]);
  char* const start = buffer.get();
  char* at = start;
  for (size_t k = chain.size(); k-- > 0;) {
    const CItem& r = *m_items[chain[k]];
    // The direct parent, chain[0], stays in the text even if it is a folder or the head. With
    // head, folder A, B and C above the record, the head and A each reset the text, and the result
    // is "B / C".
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

// The switch answers for kinds with icons of their own; the others go by attachment, read state,
// text and whether the entry is shown as a leaf.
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
  // A message with m_nExtra of 1 or more is first taken as a branch even when it has no child
  // record in the list.
  bool leaf = r->m_nFirstChild == -1 && !(kind == KIND_MESSAGE && r->m_nExtra >= 1);
  // Outside the thread view, a conference entry is shown as a leaf unless a direct child is a post
  // to send. Entry 0 is exempt.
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
  // Branch images come in pairs, closed then open: an unread entry with text and no attachment
  // gives 5, or 6 when open.
  int image = a ? (read && text ? 25 : text ? 28 : 8) : (read && text ? 2 : text ? 5 : 8);
  return image + (open ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Search

template <typename Match>
int CItemArray::FindFromEnd(Match match) const {
  // Runs from the last index down to 1, so of several matches the highest index wins and entry 0
  // is never returned: with three entries it tests 2, then 1. The searches built on it leave the
  // locking to it.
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
  return FindFromEnd([=](const CItem& r) { return r.m_nNumber == number && r.m_nKind == kind && r.m_time == time; });
}

int CItemArray::FindByKey(const char* key) const {
  // Entries can have an empty m_szKey, so an empty key would match one of them by accident.
  if (!key || !*key) return -1;
  return FindFromEnd([key](const CItem& r) { return std::strcmp(r.m_szKey, key) == 0; });
}

int CItemArray::FindByTitleAndTime(const char* title, FILETIME time) const {
  if (!title) return -1;
  return FindFromEnd([=](const CItem& r) { return r.m_time == time && std::strcmp(r.m_szTitle, title) == 0; });
}

int CItemArray::FindByTitleSince(const char* title, FILETIME time) const {
  if (!title) return -1;
  return FindFromEnd(
      [=](const CItem& r) { return qv::CompareFileTime(r.m_time, time) >= 0 && std::strcmp(r.m_szTitle, title) == 0; });
}

int CItemArray::FindMatching(const CItemRecord* rec) const {
  if (!rec || !rec->m_pItem) return -1;
  return FindFromEnd([rec](const CItem& r) { return r.MatchFields(*rec->m_pItem, rec->m_dwMask) != FALSE; });
}

// The lock is taken here because FindDepthFirst takes none. The first match in tree order wins,
// not the highest index.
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
  // Reached with several matches, or with a parent that is -1 or out of range. Index order need
  // not be tree order: of matches at 5 and 9, the walk may meet 9 first.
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

// One of the bits is enough. The parent's own flags do not count, and -1 gives false here instead
// of meaning the whole list.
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

// Compares addresses, not contents, so an equal copy of a record gives -1. Entry 0 can be found
// too.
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
  // Looks at siblings only, never deeper; the step count ends the loop should the m_nNext links
  // form a ring.
  for (size_t steps = 0; InRange(c) && steps <= m_items.size(); ++steps, c = m_items[c]->m_nNext)
    if (m_items[c]->m_nKind == kind) return c;
  return -1;
}

int CItemArray::NextInThread(int index, BOOL nextReservation) const {
  CriticalSectionLock lock(m_csItems);
  if (!InRange(index)) return -1;
  const size_t limit = m_items.size();
  // Looks only among the later siblings of index, neither down nor up.
  if (nextReservation) {
    int s = m_items[index]->m_nNext;
    for (size_t steps = 0; InRange(s) && steps <= limit; ++steps, s = m_items[s]->m_nNext)
      if (m_items[s]->m_nKind == KIND_POST_TO_SEND) return s;
    return -1;
  }
  const int first = m_items[index]->m_nFirstChild;
  if (InRange(first) && m_items[first]->m_nKind != KIND_POST_TO_SEND) return first;
  // With no child to enter, the next sibling of the entry or of its nearest ancestor that has one
  // is taken. If 1 has child 2 and next sibling 3, the climb from 2 reaches 1 and returns 3. It
  // gives up at entry 0.
  int c = index;
  for (size_t steps = 0; steps <= limit; ++steps) {
    const int next = m_items[c]->m_nNext;
    if (next != -1) return next;
    c = m_nodes[c].parent;
    if (c <= 0 || !InRange(c)) return -1;
  }
  return -1;
}

// Returns 0 when a counted prefix was folded to a plain RE:, otherwise 1. The work is done on
// GetTitle's copy, outside the lock.
int CItemArray::MakeReplyTitle(std::string* out, int index, BOOL noFold) const {
  std::string t = GetTitle(index);
  if (t.size() > 1 && !noFold && t.compare(0, 2, "RE") == 0 && t.size() > 3 && (t[2] == '^' || t[2] == '*') &&
      IsDigit(t[3])) {
    // t[3] is known to be a digit, so the scan starts at 4. In "RE^12:Plan" it stops at the colon,
    // j = 5, and the result is "RE:Plan"; without a colon there the title is treated as an
    // ordinary one.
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
  // A title that is forwarded again gets no second FW:, while "RE:Plan" becomes "FW:RE:Plan".
  if (t.size() > 3 && t.size() <= 60 && t.compare(0, 3, "FW:") != 0) t = "FW:" + t;
  *out = CopyTextDbcsSafe(t, kReplyTitleSize);
}

void CItemArray::NotifyAncestors(int index) const {
  std::vector<int> chain;
  {
    // The indexes are collected under the lock and the views told after its release, so no view
    // code runs while this call holds it. The entry itself comes first: for 5 below 2 below 0,
    // hints go out for 5, 2 and 0.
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
