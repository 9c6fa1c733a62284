/*
 * Leads the session through its dialogues with the host and files what comes back. Each method
 * waits for known prompt bytes, captures the text up to the next prompt and stores it under the
 * place the record names. Weekly notices take two passes: the titles pass matches rows to held
 * entries and sets numbers and reservations, then the texts pass asks for the reserved numbers in
 * one command. ITEM_LISTED serves only inside the titles pass, to tell which entries the host has
 * just shown.
 */
#include "patrol/areas/ServiceAreas.h"

#include <string>
#include <vector>

#include "patrol/PatrolContext.h"
#include "patrol/PatrolDocument.h"
#include "patrol/PatrolSession.h"
#include "patrol/areas/CapturedText.h"
#include "patrol/areas/HeldPlaceList.h"
#include "patrol/areas/Navigator.h"
#include "patrol/areas/NavigatorPrompts.h"
#include "patrol/areas/ServiceRows.h"
#include "store/Dates.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"
#include "store/Syntax.h"

namespace {

// "次のとおりです\r\n\r\n"
constexpr char kStatementStart[] = "\x8e\x9f\x82\xcc\x82\xc6\x82\xa8\x82\xe8\x82\xc5\x82\xb7\r\n\r\n";
// "\r\n表示情報選択 (1:"
constexpr char kStatementEnd[] = "\r\n\x95\x5c\x8e\xa6\x8f\xee\x95\xf1\x91\x49\x91\xf0\x20\x28\x31\x3a";

// "\n " (a notice row begins), "\r\n " (the next row), "\r\n＞" (the last row)
constexpr char kRowStart[] = "\n ";
constexpr char kNextRow[] = "\r\n ";
// "番号またはコマンド"
constexpr char kNoticeEnd[] = "\x94\xd4\x8d\x86\x82\xdc\x82\xbd\x82\xcd\x83\x52\x83\x7d\x83\x93\x83\x68";
// "続き (改行で次文書　E:終了)\r\n＞"
constexpr char kNoticeMore[] =
    "\x91\xb1\x82\xab\x20\x28\x89\xfc\x8d\x73\x82\xc5\x8e\x9f\x95\xb6\x8f\x91\x81\x40\x45\x3a\x8f\x49\x97\xb9\x29"
    "\r\n\x81\x84";
// "表示終了\r\n＞"
constexpr char kNoticeLast[] = "\x95\x5c\x8e\xa6\x8f\x49\x97\xb9\r\n\x81\x84";
constexpr int kMaxCollected = 512;

// An unterminated last line counts too: "a\nb" and "a\nb\n" both give 2, an empty text 0.
int LineCount(const std::string& text) {
  int lines = 0;
  for (char c : text)
    if (c == '\n') ++lines;
  if (!text.empty() && text.back() != '\n') ++lines;
  return lines;
}

}  // namespace

int CServiceAreas::ReadUsageStatement(CItemRecord* record) {
  if (CNavigator(s_, doc_).GoToPlace(record) != 0) return 0;
  s_.SendCommand("2\r", TRUE);
  if (s_.WaitFor(kStatementStart) < 0) return 0;
  std::string text;
  if (s_.WaitAndCapture(&text, kStatementEnd) < 0) return 0;
  // The statement is stored only once the top prompt is back and the session reports no error;
  // otherwise the captured text is dropped.
  if (s_.WaitFor(navprompt::kTop) < 0) return 0;
  if (s_.GetResult() != 0) return 0;
  doc_.StoreCapturedText(text, record->m_pItem, 0, 0, kUsageStatementTitle);
  return 0;
}

int CServiceAreas::ReadWeeklyNoticeTitles(CItemRecord* record, BOOL readAll) {
  // When the top prompt comes before any row, there is no list to compare with, so the method
  // leaves before it could mark entries gone.
  if (s_.WaitFor(kRowStart, navprompt::kTop) != 0) return 0;
  HeldPlaceList list(doc_, record->m_pItem);
  if (!list.get()) return 0;
  FILETIME now = GetLocalFileTimeNow();
  const FILETIME since = SubtractDays(now, 7);
  const int patrol = doc_.GetPatrolCounter();
  int result = 0;
  while (true) {
    std::string row;
    // r tells which prompt ended the row: 0 when another row follows, 1 when the top prompt closed
    // the list, 2 when the number prompt came and the top prompt must still be awaited.
    const int r = s_.WaitAndCapture(&row, kNextRow, navprompt::kTopCrLf, kNoticeEnd);
    if (r < 0) break;
    CServiceRows::Notice notice;
    // An unreadable row leaves result at 0, so the entries not seen so far are not taken for
    // withdrawn.
    if (!CServiceRows::ParseNoticeRow(row, &notice)) break;
    if (notice.number <= 0) {
      if (s_.WaitFor(navprompt::kTop) >= 0) result = 1;
      break;
    }
    const int known = list->FindByTitleSince(notice.title.c_str(), since);
    if (known >= 0) {
      list->SetNumber(known, notice.number);
      // A known notice is reserved only while it has no stored text, so one that was already read
      // is not fetched again.
      if (readAll && list->GetSize(known) <= 0) list->SetReservation(known, ENTRY_RSV_READ);
      list->SetFlagBits(known, ITEM_LISTED, ITEM_LISTED);
      s_.NotifyEntryChanged(list.get(), known);
    } else {
      CItem item;
      item.m_nKind = KIND_MESSAGE;
      item.m_nNumber = notice.number;
      item.m_nReserve = readAll ? ENTRY_RSV_READ : -1;
      item.m_nExtra = -1;
      item.m_time = now;
      item.m_nPatrol = patrol;
      item.SetTitle(notice.title.c_str());
      item.SetFlagBits(ITEM_LISTED, ITEM_LISTED);
      CItemRecord rec;
      rec.m_pItem = &item;
      // The index is 0 once the list has an entry and -1 while it is empty. The loops over notices
      // start at 1 and so pass over entry 0.
      rec.m_nIndex = list->GetCount() > 0 ? 0 : -1;
      rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_NUMBER | ITEM_FIELD_RESERVE | ITEM_FIELD_EXTRA | ITEM_FIELD_TIME |
                     ITEM_FIELD_PATROL | ITEM_FIELD_TITLE | ITEM_FIELD_FLAGS;
      const int index = list->AppendItem(&rec);
      if (index >= 0) s_.NotifyEntryAdded(list.get(), index);
    }
    if (r == 1) {
      result = 1;
      break;
    }
    if (r == 2) {
      if (s_.WaitFor(navprompt::kTop) >= 0) result = 1;
      break;
    }
  }
  // Only a whole list says which notices were withdrawn.
  for (int i = 1; i < list->GetCount(); ++i) {
    if (list->GetKind(i) != KIND_MESSAGE) continue;
    const bool listed = (list->GetFlags(i) & ITEM_LISTED) != 0;
    if (result == 1 && !listed && !(list->GetFlags(i) & ITEM_GONE)) {
      // Number 0 keeps the texts pass from asking the host for a notice it no longer offers.
      list->SetNumber(i, 0);
      list->ClearReservation(i);
      list->SetFlagBits(i, ITEM_GONE, ITEM_GONE);
      s_.NotifyEntryChanged(list.get(), i);
    }
    // The mark is taken off even after a broken list; left on, it would make the entry look listed
    // in the next pass.
    if (listed) list->SetFlagBits(i, 0, ITEM_LISTED);
  }
  return result;
}

int CServiceAreas::ReadWeeklyNotices(CItemRecord* record) {
  HeldPlaceList list(doc_, record->m_pItem);
  if (!list.get()) return 0;
  // The two vectors run in parallel. Answers are matched by position alone: the text that arrives
  // as number k belongs to the entry indexes[k].
  std::vector<int> numbers, indexes;
  int firstPending = -1;
  for (int i = 1; i < list->GetCount() && s_.GetResult() == 0; ++i) {
    // The skip holds for one pass: the flag is cleared here, and the entry counts as pending so
    // that a later pass finds it.
    if (list->GetFlags(i) & PATROL_SKIP_ONCE) {
      list->SetFlagBits(i, 0, PATROL_SKIP_ONCE);
      if (firstPending < 0) firstPending = i;
      continue;
    }
    if (list->GetReservation(i) != ENTRY_RSV_READ) continue;
    if (list->GetNumber(i) == 0) {
      s_.NotifyEntryChanged(list.get(), i);
      continue;
    }
    // At most kMaxCollected notices go into one command. With 513 reserved, the last one keeps its
    // reservation and can become the first pending entry.
    if (static_cast<int>(numbers.size()) >= kMaxCollected) {
      if (firstPending < 0) firstPending = i;
      continue;
    }
    numbers.push_back(list->GetNumber(i));
    indexes.push_back(i);
  }
  if (!numbers.empty() && s_.GetResult() == 0) {
    s_.SendCommand(FormatNumberRanges(numbers.data(), static_cast<int>(numbers.size())) + "\r", TRUE);
    if (list.OpenBody() != 0) {
      s_.GetContext()->SetResult(-3);
    } else {
      const int patrol = doc_.GetPatrolCounter();
      size_t done = 0;
      for (; done < indexes.size(); ++done) {
        if (s_.WaitFor("\n") < 0) break;
        std::string text;
        const int r = s_.WaitAndCapture(&text, kNoticeMore, kNoticeLast);
        if (r < 0) break;
        const int i = indexes[done];
        // The date column ends at byte 13, so a text of 14 bytes or less holds nothing beyond it
        // and is not stored.
        if (text.size() > 14) {
          // The position is taken before the write, because it must name where the text begins.
          const int offset = list->GetDataPosition();
          const int written = list->WriteDataString(text);
          if (written < 0) {
            s_.GetContext()->SetResult(-3);
            break;
          }
          CItem item;
          item.m_nOffset = offset;
          item.m_nSize = written;
          item.m_nLines = LineCount(text);
          item.m_time = CServiceRows::NoticeTextDate(text);
          item.m_nPatrol = patrol;
          CItemRecord rec;
          rec.m_pItem = &item;
          rec.m_nIndex = i;
          // The mask names only what came with the text; number, title and flags are not part of
          // this update.
          rec.m_dwMask = ITEM_FIELD_OFFSET | ITEM_FIELD_SIZE | ITEM_FIELD_LINES | ITEM_FIELD_TIME | ITEM_FIELD_PATROL;
          list->UpdateItem(&rec);
          list->ClearReservation(i);
          s_.NotifyEntryChanged(list.get(), i);
        }
        if (r == 1) {
          // The break skips the loop's own increment, so the last text is counted here. Otherwise
          // its entry would be taken for unanswered below.
          ++done;
          break;
        }
        s_.SendCommand("\r", FALSE);
      }
      // Those not stored keep their reservation.
      for (size_t k = done; k < indexes.size(); ++k)
        if (firstPending < 0 || indexes[k] < firstPending) firstPending = indexes[k];
    }
  }
  // After an error the earlier first pending value stays. Without one, -1 says that nothing is
  // left over.
  if (s_.GetResult() == 0) list->SetFirstPending(firstPending);
  return 0;
}
