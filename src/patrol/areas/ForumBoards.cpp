/*
 * Lists a forum's notices or board articles and later reads the reserved ones over the host
 * session. The title step moves to the forum, sends the list commands and passes each parsed line
 * through a hash table keyed by title and time, which appends, renumbers or leaves the entry. When
 * the list ends at its prompt, m_pListedPlace names the place, and only then does the reading step
 * send its range command. Reading uses up that mark, so the titles must be listed again before
 * another read.
 */
#include "patrol/areas/ForumBoards.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "patrol/PatrolDocument.h"
#include "patrol/PatrolSession.h"
#include "patrol/areas/BoardLines.h"
#include "patrol/areas/BoardPrompts.h"
#include "patrol/areas/HeldPlaceList.h"
#include "patrol/areas/Navigator.h"
#include "platform/FileTime.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/Syntax.h"

using namespace boardprompt;

namespace {

// The stored form of a title (cut to its field, as the record cuts it):
// with the time, the key an article is known by.
const char* StoredTitle(const char* title) {
  // The probe is shared by the calls on one thread, so the returned pointer holds a title only
  // until the next call. Store copies it into a string before Find calls this again.
  thread_local CItem probe;
  probe.SetTitle(title);
  return probe.m_szTitle;
}

uint64_t KeyHash(std::string_view storedTitle, uint64_t ticks) {
  return std::hash<std::string_view>()(storedTitle) ^ ((ticks + 1) * 0x9E3779B97F4A7C15ull);
}

}  // namespace

CForumBoards::CForumBoards(CPatrolSession& session, PatrolDocument& document) : s_(session), doc_(document) {}

int CForumBoards::ReadNoticeTitles(CItemRecord* record) {
  // Cleared before the host moves, so that an early return below leaves no place marked and
  // ReadReserved sends nothing.
  s_.m_pListedPlace = nullptr;
  if (const int r = CNavigator(s_, doc_).GoToPlace(record)) return r;
  s_.SendCommand("ANN\r", TRUE);
  // The titles may come at once (0) or behind a menu (1), where choice 1 lists them with the title
  // in another column. At the forum prompt (2) there is no list to store.
  const int m = s_.WaitFor(kTitleHeader, kNoticeMenu, kForum);
  int column = CBoardLines::kNoticeTitleColumn;
  if (m == 1) {
    if (s_.WaitFor(kGt) < 0) return 0;
    s_.SendCommand("1\r", TRUE);
    column = CBoardLines::kNoticeMenuTitleColumn;
  } else if (m != 0) {
    return 0;
  }
  StoreTitles(record->m_pItem, false, column);
  return 0;
}

int CForumBoards::ReadBoardTitles(CItemRecord* record) {
  s_.m_pListedPlace = nullptr;
  if (const int r = CNavigator(s_, doc_).GoToPlace(record)) return r;
  s_.SendCommand("BUL\r", FALSE);
  const int m = s_.WaitFor(kBbsLine, kDiamondLine);
  if (m == 1) {
    s_.WaitFor(kForum, kTop);
    return 0;
  }
  if (m != 0) return 0;
  s_.SendCommand("REA\r", FALSE);
  if (s_.WaitFor(kTitleHeader, kBbsLine) != 0) return 0;
  StoreTitles(record->m_pItem, true, CBoardLines::kBoardTitleColumn);
  return 0;
}

CArticleTitles::CArticleTitles(CItemArray* list) : list_(list) {
  const int count = list->GetCount();
  // A power of two, so that size - 1 serves as the index mask, and at least 2 * count + 2: 20
  // entries need 42 and get 64 slots.
  size_t size = 16;
  while (size < 2 * static_cast<size_t>(count) + 2) size *= 2;
  slots_.resize(size);
  qv::CriticalSectionLock lock(list->m_csItems);
  for (int i = 0; i < count; ++i) {
    int kind = -1;
    const CItem* item = list->GetAt(i, &kind);
    if (!item || kind != KIND_MESSAGE) continue;
    Insert(KeyHash(StoredTitle(item->m_szTitle), qv::ToTicks(item->m_time)), i);
  }
}

void CArticleTitles::Insert(uint64_t hash, int index) {
  // Grows before the table passes half full: with 16 slots the ninth entry gives 18 > 16 and
  // doubles them to 32. The empty slots are what end the probe loops here and in Find.
  if (2 * (used_ + 1) > slots_.size()) {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    used_ = 0;
    for (const Slot& slot : old)
      if (slot.index >= 0) Insert(slot.hash, slot.index);
  }
  const size_t mask = slots_.size() - 1;
  size_t at = static_cast<size_t>(hash) & mask;
  while (slots_[at].index >= 0) at = (at + 1) & mask;
  slots_[at] = {hash, index};
  ++used_;
}

int CArticleTitles::Find(uint64_t hash, const char* title, uint64_t ticks) const {
  // Of the entries with the key, the latest, as a search from the end finds it.
  int found = -1;
  const size_t mask = slots_.size() - 1;
  qv::CriticalSectionLock lock(list_->m_csItems);
  // Entries are never taken out, so a run of colliding slots has no gaps and the first empty slot
  // ends the search.
  for (size_t at = static_cast<size_t>(hash) & mask; slots_[at].index >= 0; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.hash != hash || slot.index <= found) continue;
    int kind = -1;
    const CItem* item = list_->GetAt(slot.index, &kind);
    if (item && kind == KIND_MESSAGE && qv::ToTicks(item->m_time) == ticks &&
        std::strcmp(StoredTitle(item->m_szTitle), title) == 0)
      found = slot.index;
  }
  return found;
}

CArticleTitles::Outcome CArticleTitles::Store(int number, FILETIME time, const std::string& title,
                                              const std::string& id, bool withId, int patrol, int* index) {
  const std::string stored = StoredTitle(title.c_str());
  const uint64_t ticks = qv::ToTicks(time);
  const uint64_t hash = KeyHash(stored, ticks);
  const int known = Find(hash, stored.c_str(), ticks);
  if (known >= 0) {
    *index = known;
    if (list_->GetNumber(known) == number) return Known;
    CItem item;
    item.m_nNumber = number;
    CItemRecord rec;
    rec.m_pItem = &item;
    rec.m_nIndex = known;
    // The same article under a new number, say 12 now listed as 11: the mask names the number
    // alone, as the other fields of this item are not filled in.
    rec.m_dwMask = ITEM_FIELD_NUMBER;
    list_->UpdateItem(&rec);
    return Renumbered;
  }
  CItem item;
  item.m_nNumber = number;
  item.m_nKind = KIND_MESSAGE;
  item.m_nExtra = -1;
  item.m_time = time;
  item.m_nPatrol = patrol;
  item.SetTitle(title.c_str());
  CItemRecord rec;
  rec.m_pItem = &item;
  rec.m_nIndex = 0;  // under the list's head
  rec.m_dwMask =
      ITEM_FIELD_NUMBER | ITEM_FIELD_KIND | ITEM_FIELD_EXTRA | ITEM_FIELD_TIME | ITEM_FIELD_TITLE | ITEM_FIELD_PATROL;
  if (withId) {
    item.SetId(id.c_str());
    rec.m_dwMask |= ITEM_FIELD_ID;
  }
  *index = list_->AppendItem(&rec);
  if (*index < 0) return Failed;
  // Entered at once, so that a second line with the same title and time in this list finds this
  // entry and is not appended again.
  Insert(hash, *index);
  return Added;
}

void CForumBoards::StoreTitles(CItem* place, bool board, int titleColumn) {
  HeldPlaceList list(doc_, place);
  if (!list) return;
  CArticleTitles known(list.get());
  const int patrol = doc_.GetPatrolCounter();
  std::string line;
  for (;;) {
    // 0 is a line, 1 the prompt after the last title, 2 a page break answered with CR. A failed
    // read returns without marking the place, so no reservations are read after a broken list.
    const int r = s_.ReadLine(&line, kGt, kMore);
    if (r == 2) {
      s_.SendCommand("\r", FALSE);
      if (s_.WaitFor(kLf) < 0) return;
      continue;
    }
    if (r == 1) break;
    if (r != 0) return;
    CBoardLines::Title t;
    const bool ok =
        board ? CBoardLines::ParseBoardTitle(line, &t) : CBoardLines::ParseNoticeTitle(line, titleColumn, &t);
    if (!ok) continue;
    int index = -1;
    switch (known.Store(t.number, t.time, t.title, t.id, board, patrol, &index)) {
      case CArticleTitles::Added: s_.NotifyEntryAdded(list.get(), index); break;
      case CArticleTitles::Renumbered: s_.NotifyEntryChanged(list.get(), index); break;
      default: break;
    }
  }
  // The host stands at the list's prompt: the reading may follow.
  s_.m_pListedPlace = place;
}

int CForumBoards::ReadReservedNotices(CItemRecord* record) {
  ReadReserved(record, false);
  return 0;
}

int CForumBoards::ReadReservedBoardArticles(CItemRecord* record) {
  ReadReserved(record, true);
  return 0;
}

void CForumBoards::ReadReserved(CItemRecord* record, bool board) {
  CItem* place = record->m_pItem;
  const bool atList = place && s_.m_pListedPlace == place;
  s_.m_pListedPlace = nullptr;
  if (s_.GetResult() != 0 || !place || !s_.HasPendingReservations(record->m_nIndex)) return;
  // Range text sent anywhere but at the list would go to whatever the host
  // stands at: without the list the reservations wait for the next patrol.
  if (!atList) return;
  HeldPlaceList list(doc_, place);
  if (!list) return;

  // The lowest index that still waits. It becomes the list's first pending index, where the next
  // scan starts, so it must not lie past an entry that is still reserved.
  int noted = -1;
  auto note = [&noted](int i) {
    if (noted < 0 || i < noted) noted = i;
  };
  std::vector<int> entries;
  std::vector<int> numbers;
  int start = list->m_nFirstPending.load();
  if (start < 0) start = 0;
  const int count = list->GetCount();
  for (int i = start; i < count; ++i) {
    if (board && s_.GetResult() != 0) break;
    // The skip holds for this patrol only: the flag is cleared and the entry noted, so that the
    // next scan starts no later than here.
    if (list->GetFlags(i) & PATROL_SKIP_ONCE) {
      list->SetFlagBits(i, 0, PATROL_SKIP_ONCE);
      note(i);
      continue;
    }
    if (list->GetReservation(i) != ENTRY_RSV_READ) continue;
    if (static_cast<int>(entries.size()) >= kMaxCollected) {
      note(i);
      break;  // everything after it keeps its reservation and lies behind the note
    }
    entries.push_back(i);
    numbers.push_back(list->GetNumber(i));
  }
  if (entries.empty()) {
    if (s_.GetResult() == 0) list->SetFirstPending(noted);
    return;
  }
  // Opened before the command goes out, so that a file failure leaves no requested articles coming
  // in unread.
  if (const int r = list.OpenBody()) {
    s_.GetContext()->SetResult(r);
    return;
  }
  s_.SendCommand(FormatNumberRanges(numbers.data(), static_cast<int>(numbers.size())) + "\r", TRUE);

  const int patrol = doc_.GetPatrolCounter();
  size_t done = 0;
  bool refused = false;
  bool over = false;
  std::string line;
  // Texts are matched by position alone: the first to arrive goes to entries[0], the second to
  // entries[1]. The numbers sent must therefore stay in step with entries.
  for (; done < entries.size() && !over && s_.GetResult() == 0; ++done) {
    if (s_.WaitFor(kLf) < 0) break;
    std::string text;
    int lines = 0;
    bool complete = false;
    while (!complete) {
      const int r = s_.ReadLine(&line, kGt, kMore, kNext);
      if (r < 0) {
        over = true;
        break;
      }
      if (r == 0) {
        if (board && line == kBoardRefusal) {
          refused = true;
          s_.WaitFor(kGt);
          over = true;
          break;
        }
        text += line;
        text += "\r\n";
        ++lines;
      } else if (r == 2) {
        s_.SendCommand("\r", FALSE);
        if (s_.WaitFor(kLf) < 0) over = true;
        if (over) break;
      } else if (r == 3) {
        s_.SendCommand("\r", TRUE);
        complete = true;
      } else {
        if (board) {
          s_.SendCommand("\r", FALSE);
          s_.WaitFor(kBbs);
        } else {
          s_.SendCommand("E\r", FALSE);
          s_.WaitFor(kTop, kForum);
        }
        complete = true;
        over = true;  // the last article the host had
      }
    }
    // A text cut off by a failed wait or a refusal is dropped whole; storing it would clear the
    // reservation and the rest would not be fetched.
    if (!complete) break;
    // Clears the reservation on success, which is how the loop below tells stored entries from the
    // others.
    if (const int r = list.StoreReservedText(s_, entries[done], text, lines, patrol)) {
      s_.GetContext()->SetResult(r);
      break;
    }
  }
  // Articles without their text keep the reservation for the next patrol.
  for (size_t k = 0; k < entries.size(); ++k)
    if (list->GetReservation(entries[k]) == ENTRY_RSV_READ) note(entries[k]);
  if (refused) s_.ReportEventText(IDS_BOARD_NUMBERS_REFUSED, place->m_szTitle);
  // With entry 4 skipped and entry 9 left without text, 4 is set. After a result code the old
  // value stands, which at worst makes the next scan longer.
  if (s_.GetResult() == 0) list->SetFirstPending(noted);
}
