// The query engine: a search of the place lists by word, date and kind on a
// worker thread. The thread reads lists through the cache as a reader that
// never blocks another thread's deletions, copies what it tests under the
// item lock, scans each place's body file in large sequential blocks and
// collects its hits apart; the UI thread takes them at WM_QUERY_DONE.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/FileTime.h"
#include "platform/FrameMessages.h"
#include "platform/UiServices.h"
#include "store/Dates.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/KindMaps.h"
#include "store/MyFile.h"
#include "store/NifDoc.h"
#include "store/QueryState.h"

namespace {

using Criteria = CNifDoc::QueryCriteria;

// Bodies are read in blocks this large (small enough to stay in the cache
// while the filter runs over them); the cancel test runs after each.
constexpr size_t kScanBlock = size_t{256} << 10;

// The place kind each of the kind filters 6-13 selects.
constexpr int kPlaceFilterKinds[8] = {KIND_FORUM_NOTICES,    KIND_FORUM_BOARD, KIND_CONFERENCE,      KIND_LIBRARY,
                                      KIND_PATIO_CONFERENCE, KIND_HOME_PARTY,  KIND_SERVICE_NOTICES, KIND_BILLING};

bool PlacePasses(int filter, int placeKind) {
  if (filter < 6 || filter > 13) return true;
  return placeKind == kPlaceFilterKinds[filter - 6];
}

bool KindPasses(int filter, int kind) {
  switch (filter) {
    case 1: return IsOutgoingKind(kind) != FALSE;
    case 2: return kind == KIND_RECEIVED_MAIL;
    case 3: return kind == KIND_ABSENCE_NOTICE;
    case 4: return kind == KIND_SENT_BINARY_MAIL || kind == KIND_FORWARDED_MAIL || kind == KIND_SENT_MAIL;
    case 5: return kind == KIND_SEND_STATUS;
    case 14: return kind == KIND_TEMPLATE;
    default: return true;
  }
}

// One entry as the search tests it, copied under the item lock.
struct Entry {
  int index = 0;
  int32_t uid = 0;
  int kind = 0;
  int number = 0;
  DWORD flags = 0;
  FILETIME time{};
  int offset = 0;
  int size = 0;
  std::string title;
};

enum class Verdict { reject, accept, body, displayText };

void CopyEntry(const CItem& r, int index, Entry* e) {
  e->index = index;
  e->uid = r.m_nUniqueId;
  e->kind = r.m_nKind;
  e->number = r.m_nNumber;
  e->flags = r.GetFlags();
  e->time = r.m_time;
  e->offset = r.m_nOffset;
  e->size = r.m_nSize;
  e->title = r.m_szTitle;
}

bool CompositionContains(const Criteria& c, const Entry& e) {
  const bool isTemplate = e.kind == KIND_TEMPLATE;
  const auto& cache = isTemplate ? c.templates : c.compositions;
  if (auto it = cache.find(e.number); it != cache.end()) {
    for (const std::string& paragraph : it->second)
      if (c.word.Contains(paragraph)) return true;
    return false;
  }
  char name[32];
  std::snprintf(name, sizeof name, isTemplate ? "~T%06d.MSG" : "~C%06d.MSG", e.number);
  CMyFile file;
  if (!file.Open(c.userFolder + name, qv::File::modeRead | qv::File::shareDenyNone)) return false;
  std::vector<char> line(8192);
  try {
    while (file.ReadLine(line.data(), static_cast<int>(line.size()) - 1) >= 0)
      if (c.word.Contains(line.data())) return true;
  } catch (const qv::FileError&) {}
  return false;
}

// Everything but the body: the kind, the date and the word in the title or
// the composition. body and displayText leave the body to the caller.
Verdict Judge(const Criteria& c, const Entry& e, uint64_t from, uint64_t to) {
  if (!KindPasses(c.kindFilter, e.kind)) return Verdict::reject;
  if (c.dateMode != 0 && IsFileTimeSet(e.time)) {
    const uint64_t t = qv::ToTicks(e.time);
    if (t < from) return Verdict::reject;
    if (c.dateMode == 1 && t > to) return Verdict::reject;
  }
  if (c.word.IsEmpty() || c.word.Contains(e.title)) return Verdict::accept;
  if (c.titlesOnly) return Verdict::reject;
  if (IsComposedKind(e.kind)) return CompositionContains(c, e) ? Verdict::accept : Verdict::reject;
  if (e.kind == KIND_SENT_BINARY_MAIL || e.kind == KIND_BINARY_MAIL_TO_SEND || e.kind == KIND_SUBFOLDER)
    return Verdict::reject;
  if (e.size <= 0) return Verdict::reject;
  if (c.plainBodies && !(e.flags & (ITEM_HAS_UUENCODE | ITEM_HAS_MIME))) return Verdict::body;
  return Verdict::displayText;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Scans the bodies of entries that can be searched as stored, one pass over
// the body file in blocks. matched[i] is set for the entries with a hit.
// False when the search was cancelled.
bool ScanBodies(const std::string& path, const qvstore::WordSearch& word, std::vector<const Entry*> entries,
                std::vector<char>* matched, const std::atomic<bool>& cancel) {
  if (entries.empty() || path.empty()) return true;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  struct stat st {};
  const int64_t length = ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
  std::sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) { return a->offset < b->offset; });
  std::vector<char> buffer;
  bool go = true;
  size_t i = 0;
  while (i < entries.size() && go) {
    if (cancel.load(std::memory_order_relaxed)) {
      go = false;
      break;
    }
    const Entry* first = entries[i];
    const int64_t start = first->offset;
    // The entries that fit one block with the first (at least the first).
    int64_t end = start + first->size;
    size_t j = i + 1;
    while (j < entries.size()) {
      const int64_t e = static_cast<int64_t>(entries[j]->offset) + entries[j]->size;
      // A body that overlaps the one before it starts a block of its own.
      if (entries[j]->offset < end || e - start > static_cast<int64_t>(kScanBlock)) break;
      end = e;
      ++j;
    }
    const int64_t readEnd = std::min(end, length);
    if (readEnd > start) {
      buffer.resize(static_cast<size_t>(readEnd - start));
      size_t got = 0;
      while (got < buffer.size()) {
        const ssize_t n = ::pread(fd, buffer.data() + got, buffer.size() - got, static_cast<off_t>(start + got));
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      // One pass of the byte filter over the block; an entry with a
      // candidate is then searched whole, from its own start.
      const std::string_view block(buffer.data(), got);
      size_t at = 0, k = i;
      while ((at = word.FindBytes(block, at)) != std::string_view::npos) {
        const int64_t where = start + static_cast<int64_t>(at);
        while (k < j && static_cast<int64_t>(entries[k]->offset) + entries[k]->size <= where) ++k;
        if (k == j) break;
        const Entry* e = entries[k];
        if (where < e->offset) {  // between bodies
          at = static_cast<size_t>(e->offset - start);
          continue;
        }
        // A body that does not lie wholly inside what was read is not searched.
        if (static_cast<int64_t>(e->offset) + e->size <= start + static_cast<int64_t>(got)) {
          const std::string_view body(buffer.data() + (e->offset - start), static_cast<size_t>(e->size));
          if (word.Contains(body)) (*matched)[static_cast<size_t>(e->index)] = 1;
        }
        at = static_cast<size_t>(e->offset + e->size - start);
        ++k;
      }
    }
    i = j;
  }
  ::close(fd);
  return go;
}

}  // namespace

FILETIME CNifDoc::QueryLowerBound(int mode, const FILETIME& now, const FILETIME& from, int months, int days) {
  months = std::clamp(months, 1, 999);
  days = std::clamp(days, 1, 999);
  switch (mode) {
    case 1: return from;
    case 2: {
      SYSTEMTIME st;
      if (!qv::FileTimeToSystemTime(now, &st)) return {};
      int month = st.wMonth - 1 - months;  // zero-based, may go negative
      int year = st.wYear;
      while (month < 0) {
        month += 12;
        --year;
      }
      if (year < 1601) return {};
      st.wYear = static_cast<WORD>(year);
      st.wMonth = static_cast<WORD>(month + 1);
      st.wDay = static_cast<WORD>(std::min<int>(st.wDay, DaysInMonth(year, month + 1)));
      FILETIME ft{};
      return qv::SystemTimeToFileTime(st, &ft) ? ft : FILETIME{};
    }
    case 3: return SubtractDays(now, days);
    default: return {};
  }
}

void CNifDoc::BeginQuery() {
  // A search still on its thread ends before its state is replaced.
  if (m_pQuery && m_pQuery->thread.Exists()) StopQuery();
  if (!m_pQuery) m_pQuery = std::make_unique<QueryState>();
  m_bQueryCancel.store(false);
  m_bQueryRunning.store(true);
  const std::string word = m_strLastSearchWord;
  auto same = std::find(m_searchHistory.begin(), m_searchHistory.end(), word);
  if (same != m_searchHistory.end()) m_searchHistory.erase(same);
  m_searchHistory.push_front(word);
  while (m_searchHistory.size() > kQueryHistoryMax) m_searchHistory.pop_back();
  if (m_pShell) m_pShell->HideQueryResults();
  m_queryResults.clear();
  m_pQuery->hits.clear();

  auto c = std::make_unique<QueryCriteria>(word, m_bQueryMatchCase != FALSE);
  c->titlesOnly = m_bQueryTitlesOnly != FALSE;
  c->subPlaces = m_bQuerySubPlaces != FALSE;
  c->kindFilter = m_nQueryKindFilter >= 0 && m_nQueryKindFilter <= 14 ? m_nQueryKindFilter : 0;
  c->dateMode = m_nQueryDateMode >= 0 && m_nQueryDateMode <= 3 ? m_nQueryDateMode : 0;
  c->dateFrom = m_timeQueryFrom;
  c->dateTo = m_timeQueryTo;
  c->months = std::clamp(m_nQueryMonths, 1, 999);
  c->days = std::clamp(m_nQueryDays, 1, 999);
  c->startPlace = m_nQueryStartPlace;
  c->plainBodies = c->word.Word().find_first_of("\r\n") == std::string::npos;
  c->userFolder = GetUserFolder();
  // The compositions the UI thread holds, unsaved edits included: the
  // thread searches these copies and never touches a composition itself.
  {
    qv::CriticalSectionLock lock(m_csPlaceLists);
    for (const auto& [number, doc] : m_mapComposedDocs)
      if (doc) c->compositions.emplace(number, doc->GetParagraphTexts());
    for (const auto& [number, doc] : m_mapTemplateDocs)
      if (doc) c->templates.emplace(number, doc->GetParagraphTexts());
  }
  m_pQuery->criteria = std::move(c);
}

void CNifDoc::CollectHit(int32_t placeUid, int32_t entryUid) { m_pQuery->hits.push_back({placeUid, entryUid}); }

size_t CNifDoc::CollectedHitCount() const { return m_pQuery ? m_pQuery->hits.size() : 0; }

int CNifDoc::RunQuery() {
  if (!m_pQuery || !m_pQuery->criteria) return -1;
  const QueryCriteria& c = *m_pQuery->criteria;
  const FILETIME from = QueryLowerBound(c.dateMode, GetLocalFileTimeNow(), c.dateFrom, c.months, c.days);
  const FILETIME to = c.dateMode == 1 ? c.dateTo : FILETIME{};
  const int result = RunQueryIn(c.startPlace, from, to);
  if (result == 0) return 0;  // aborted, whatever was found
  return m_pQuery->hits.empty() ? -1 : result;
}

int CNifDoc::RunQueryIn(int treeIndex, FILETIME fromTime, FILETIME toTime) {
  if (!m_pQuery || !m_pQuery->criteria) return 1;
  const QueryCriteria& c = *m_pQuery->criteria;
  if (CollectedHitCount() > static_cast<size_t>(kQueryHitLimit)) return 2;
  if (treeIndex < 0 || treeIndex >= GetPlaceCount()) return 1;
  const uint64_t from = qv::ToTicks(fromTime), to = qv::ToTicks(toTime);
  const int32_t placeUid = GetPlaceUniqueId(treeIndex);
  if (PlacePasses(c.kindFilter, GetPlaceKind(treeIndex))) {
    if (CItemArray* list = OpenListForQuery(treeIndex)) {
      // The entries, copied a slice at a time so that the item lock is
      // never held for long.
      std::vector<Entry> entries;
      for (int at = 0;; at += 512) {
        qv::CriticalSectionLock lock(list->m_csItems);
        const int count = list->GetCount();
        if (at >= count) break;
        for (int i = at; i < std::min(count, at + 512); ++i)
          if (const CItem* r = list->GetAt(i)) CopyEntry(*r, i, &entries.emplace_back());
      }
      std::vector<char> matched(entries.empty() ? 0 : static_cast<size_t>(entries.back().index) + 1, 0);
      std::vector<const Entry*> bodies;
      bool cancelled = false;
      for (const Entry& e : entries) {
        if (m_bQueryCancel.load(std::memory_order_relaxed)) {
          cancelled = true;
          break;
        }
        switch (Judge(c, e, from, to)) {
          case Verdict::reject: break;
          case Verdict::accept: matched[static_cast<size_t>(e.index)] = 1; break;
          case Verdict::body: bodies.push_back(&e); break;
          case Verdict::displayText: {
            const int now = e.index == 0 ? 0 : list->FindByUniqueId(e.uid);
            if (now < 0) break;
            std::string text;
            list->GetDisplayText(&text, now);
            if (c.word.Contains(text)) matched[static_cast<size_t>(e.index)] = 1;
            break;
          }
        }
      }
      if (!cancelled) cancelled = !ScanBodies(list->GetDataFilePath(), c.word, bodies, &matched, m_bQueryCancel);
      // What was found before an abort is kept; an entry deleted meanwhile
      // is no hit.
      for (const Entry& e : entries)
        if (matched[static_cast<size_t>(e.index)] && (e.index == 0 || list->FindByUniqueId(e.uid) > 0))
          CollectHit(placeUid, e.uid);
      ReleaseListForQuery(list);
      if (cancelled) return 0;
    }
  }
  if (!c.subPlaces) return 1;
  for (int child = GetPlaceFirstChild(treeIndex); child != -1; child = GetPlaceNextSibling(child)) {
    const int result = RunQueryIn(child, fromTime, toTime);
    if (result != 1) return result;
  }
  return 1;
}

BOOL CNifDoc::MatchMessage(CItemArray* list, int index, const QueryCriteria& criteria) {
  if (!list) return FALSE;
  Entry e;
  {
    qv::CriticalSectionLock lock(list->m_csItems);
    const CItem* r = list->GetAt(index);
    if (!r) return FALSE;
    CopyEntry(*r, index, &e);
  }
  const QueryCriteria& c = criteria;
  const FILETIME from = QueryLowerBound(c.dateMode, GetLocalFileTimeNow(), c.dateFrom, c.months, c.days);
  const uint64_t to = c.dateMode == 1 ? qv::ToTicks(c.dateTo) : 0;
  switch (Judge(c, e, qv::ToTicks(from), to)) {
    case Verdict::reject: return FALSE;
    case Verdict::accept: return TRUE;
    default: break;
  }
  std::string text;
  list->GetDisplayText(&text, index);
  return c.word.Contains(text) ? TRUE : FALSE;
}

bool CNifDoc::StartQuery(qv::UiChannel* listener) {
  if (m_bQueryRunning.load()) return false;
  BeginQuery();
  QueryState& q = *m_pQuery;
  q.listener = listener ? listener : &qv::MainFrameChannel();
  qv::UiChannel* to = q.listener;
  const uint32_t serial = m_nSerial;
  const bool started = q.thread.Start(
      [this, to, serial] {
        const int result = RunQuery();
        to->post(qv::PostedMessage(WM_QUERY_DONE, serial, qv::IntArgs{result, 0}));
        return 0;
      },
      false, qv::Thread::Priority::belowNormal);
  if (!started) m_bQueryRunning.store(false);
  return started;
}

void CNifDoc::EndQuery() {
  if (!m_pQuery || !m_bQueryRunning.load()) return;
  m_pQuery->thread.Join();
  m_queryResults = std::move(m_pQuery->hits);
  m_pQuery->hits.clear();
  m_bQueryRunning.store(false);
}

void CNifDoc::StopQuery() {
  if (!m_pQuery) return;
  m_bQueryCancel.store(true);
  m_pQuery->thread.Join();
  m_pQuery->hits.clear();
  m_bQueryRunning.store(false);
}

void CNifDoc::RunQuerySheet(int treeIndex, const std::string& word) {
  m_nQueryStartPlace = treeIndex;
  m_strQueryInitialWord = word;
  if (!m_pShell) return;
  if (m_pShell->RunQuerySheet()) m_pShell->ShowQueryResults();
  else m_pShell->RefreshQueryResults();
}
