/*
 * Brings the received-mail list in step with the host and carries out its reservations.
 * ReadMailList turns the rows of "LIS" into entries without text and marks what the host no longer
 * lists. ReadReservedMail walks a list from its first pending entry and hands each reserved one to
 * ReadOne, ReceiveAttachment or DeleteOnHost, which first go to the place and then hold the
 * command's dialogue with the host. A nonzero session result ends the walks. The first pending
 * index is stored after a walk without such a result and tells the next walk where to begin.
 */
#include "patrol/areas/MailReader.h"

#include <string_view>
#include <unordered_set>
#include <vector>

#include "patrol/HostPrompts.h"
#include "patrol/PatrolContext.h"
#include "patrol/PatrolDocument.h"
#include "patrol/PatrolSession.h"
#include "patrol/PatrolSteps.h"
#include "patrol/areas/MailLines.h"
#include "patrol/areas/Navigator.h"
#include "platform/File.h"
#include "store/Dates.h"
#include "store/DbcsText.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"
#include "store/MailKeyIndex.h"
#include "store/PathNames.h"

namespace {

// "識別子\r\n": the end of the list's header line.
constexpr char kListHeader[] = "\x8e\xaf\x95\xca\x8e\x71\r\n";
constexpr char kMailEnd[] = "MAIL>";
constexpr char kMore[] = "more>";
constexpr char kAction[] = "action:";
// "ファイル名"
constexpr char kFileName[] = "\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc";
// "："
constexpr char kColon[] = "\x81\x46";
// "\n◆番号の選択に誤りがあります◆"
constexpr char kNoSuchNumber[] =
    "\n\x81\x9f\x94\xd4\x8d\x86\x82\xcc\x91\x49\x91\xf0\x82\xc9\x8c\xeb\x82\xe8\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82"
    "\xb7\x81\x9f";

// "添付ﾌｧｲﾙを受信できませんでした: %1"
constexpr UINT IDS_ATTACHMENT_NOT_RECEIVED = 64700;

// The result set when a mail's text could not be written to the data file.
constexpr int kFileResult = -3;

// The walk goes upward, so the first index noted is the lowest one; -1 means that nothing is
// pending yet.
void NoteFirst(int* firstPending, int index) {
  if (*firstPending < 0) *firstPending = index;
}

}  // namespace

CMailReader::CMailReader(CPatrolSession& session, PatrolDocument& document) : s_(session), doc_(document) {}

int CMailReader::GoTo(CItemRecord* record) {
  // A step given in the context takes the navigator's place. Either way the callers read 0 as
  // having arrived.
  const CPatrolSteps* steps = s_.GetContext()->steps;
  if (steps && steps->GoToPlace) return steps->GoToPlace(s_, record);
  return CNavigator(s_, doc_).GoToPlace(record);
}

// Works by mark and sweep. ITEM_LISTED is cleared on the entries, set again for the keys the host
// lists, and an entry that has a key but no mark at the end is gone from the host. New mails are
// gathered aside and appended after the sweep, so the sweep's range of 1 to count - 1 holds only
// entries that were there before.
int CMailReader::ReadMailList(CItemRecord* record, BOOL readAll) {
  if (s_.GetResult() != 0 || !record || !record->m_pItem) return 0;
  CPatrolContext& c = *s_.GetContext();
  if (GoTo(record) != 0) return 0;
  s_.SendCommand("LIS\r", TRUE);
  // 0 means the list header came; 1 means the prompt came first and there are no rows to read.
  if (s_.WaitFor(kListHeader, kPromptMail) != 0) return 0;

  CItemArray* list = doc_.OpenPlaceList(record->m_pItem);
  if (!list) {
    // The host is already sending its rows. They are let run out to the prompt, or the next
    // command would meet them.
    s_.WaitFor(kPromptMail);
    return 0;
  }
  // One key index per listing; the last entry with a key wins, as a search from the end would.
  const int count = list->GetCount();
  {
    qv::CriticalSectionLock lock(list->m_csItems);
    // The arguments are the new bits and the mask, so a value of 0 clears the mark. Entries are
    // walked from index 1 throughout.
    for (int i = 1; i < count; ++i)
      if (CItem* item = list->GetAt(i)) item->SetFlagBits(0, ITEM_LISTED);
    if (count > 1) list->m_bDirty = TRUE;
  }
  CMailKeyIndex known;
  known.Build({list});

  std::vector<CItem> fresh;
  std::unordered_set<std::string> freshKeys;
  const int patrol = doc_.GetPatrolCounter();
  for (;;) {
    std::string line;
    const int e = s_.ReadLine(&line, kMailEnd, kMore);
    // Negative is a failure and 1 the mail prompt, which ends the list. 2 is the host's pause
    // between pages, and anything else is a row.
    if (e < 0 || e == 1) break;
    if (e == 2) {
      s_.SendCommand("\r", FALSE);
      // Takes the line end that follows the answer. Read as a row it would be too short for
      // ParseListLine and would end the listing with PATROL_UNEXPECTED.
      if (s_.WaitFor("\n") < 0) break;
      continue;
    }
    mailtext::ListLine l;
    if (!mailtext::ParseListLine(line, &l)) {
      c.SetResult(PATROL_UNEXPECTED);
      break;
    }
    // A known key needs no new entry, but it must get its mark here, as the sweep below takes an
    // unmarked entry for gone.
    if (known.FlagListed(l.key)) continue;
    // Leaves out a key that the listing shows twice and a mail that is already held elsewhere in
    // the document.
    if (freshKeys.count(l.key) || doc_.FlagListedMail(l.key.c_str())) continue;
    CItem item;
    item.m_nKind = KIND_RECEIVED_MAIL;
    CopyTextDbcsSafe(item.m_szKey, l.key.c_str(), sizeof item.m_szKey);
    CopyTextDbcsSafe(item.m_szTitle, l.subject.c_str(), sizeof item.m_szTitle);
    CopyTextDbcsSafe(item.m_szName, l.sender.c_str(), sizeof item.m_szName);
    item.m_time = ParseDateText(l.date, DATE_TEXT_NO_YEAR);
    item.m_dwFlags = l.contentFlags;
    // With readAll a plain mail is reserved for reading at once. Binary and NAPLPS mails carry a
    // content flag and come in without a reservation.
    item.m_nReserve = readAll && l.contentFlags == 0 ? ENTRY_RSV_READ : ENTRY_RSV_NO_STATE;
    item.m_nPatrol = patrol;
    freshKeys.insert(l.key);
    fresh.push_back(item);
  }

  // After a malformed row the listing is incomplete, and mails that were simply not reached would
  // be taken for gone, so the sweep is left out.
  if (s_.GetResult() == 0) {
    CItem cleared;
    CItemRecord rec;
    rec.m_pItem = &cleared;
    // Only the key is written, and from an empty item. Without a key the entry is passed over by
    // later sweeps, and ReadReservedMail drops a read, download or delete reservation on it.
    rec.m_dwMask = ITEM_FIELD_KEY;
    // The flags under one hold of the list's lock; the keys of the entries
    // gone from the host are cleared, and the entries shown changed, after it.
    std::vector<int> gone;
    {
      qv::CriticalSectionLock lock(list->m_csItems);
      for (int i = 1; i < count; ++i) {
        CItem* item = list->GetAt(i);
        if (!item) continue;
        if (item->GetFlags() & ITEM_LISTED) {
          item->SetFlagBits(0, ITEM_LISTED);
        } else if (item->m_szKey[0] != '\0') {
          item->SetFlagBits(ITEM_GONE, ITEM_GONE);
          gone.push_back(i);
        }
      }
      if (count > 1) list->m_bDirty = TRUE;
    }
    for (const int i : gone) {
      rec.m_nIndex = i;
      list->UpdateItem(&rec);
      s_.NotifyEntryChanged(list, i);
    }
    doc_.FlagMailGoneFromHost();
  }

  // The last row goes in first: rows A, B, C are appended as C, B, A, which leaves the host's
  // first row at the highest index.
  for (auto it = fresh.rbegin(); it != fresh.rend(); ++it) {
    CItemRecord rec;
    rec.m_nIndex = 0;
    rec.m_pItem = &*it;
    rec.m_pList = list;
    rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_RESERVE | ITEM_FIELD_FLAGS | ITEM_FIELD_TIME | ITEM_FIELD_TITLE |
                   ITEM_FIELD_KEY | ITEM_FIELD_NAME | ITEM_FIELD_PATROL;
    const int index = list->AppendItem(&rec);
    if (index >= 0) s_.NotifyEntryAdded(list, index);
  }
  doc_.ReleasePlaceList(list);
  return fresh.empty() ? 0 : 1;
}

int CMailReader::ReadReservedMail(CItemRecord* record, DWORD actions) {
  if (s_.GetResult() != 0 || !record || !record->m_pItem) return 0;
  if (!s_.HasPendingReservations(record->m_nIndex)) return 0;
  CItemArray* list = doc_.OpenPlaceList(record->m_pItem);
  if (!list) return 0;
  // The data file stays open for the whole walk because ReadOne appends each mail's text to it.
  // The failure path has to release the list as well.
  if (const int opened = list->OpenDataFile(); opened != 0) {
    s_.GetContext()->SetResult(opened);
    doc_.ReleasePlaceList(list);
    return 0;
  }
  int firstPending = -1;
  bool any = false;
  bool stop = false;
  // A stored value of 7 starts the walk at entry 7; 0 or a negative value starts it at 1.
  const int start = list->m_nFirstPending.load() > 0 ? list->m_nFirstPending.load() : 1;
  for (int i = start; i < list->GetCount() && s_.GetResult() == 0 && !stop; ++i) {
    if (list->GetFlags(i) & PATROL_SKIP_ONCE) {
      // The skip holds for one walk. The bit goes now, and noting the entry as pending makes the
      // next walk begin no later than here.
      list->SetFlagBits(i, 0, PATROL_SKIP_ONCE);
      NoteFirst(&firstPending, i);
      continue;
    }
    const int state = list->GetReservation(i);
    if ((state == ENTRY_RSV_READ || state == ENTRY_RSV_DOWNLOAD || state == ENTRY_RSV_DELETE) &&
        list->GetKey(i).empty()) {
      // Gone from the host (its key went with it): nothing to ask for.
      list->ClearReservation(i);
      s_.NotifyEntryChanged(list, i);
      continue;
    }
    switch (state) {
      case ENTRY_RSV_READ: any |= ReadOne(record, list, i, actions, &firstPending, &stop); break;
      case ENTRY_RSV_DOWNLOAD: any |= ReceiveAttachment(record, list, i, &firstPending, &stop); break;
      case ENTRY_RSV_DELETE: DeleteOnHost(record, list, i, &firstPending, &stop); break;
      case ENTRY_RSV_NO_STATE: break;
      // A reservation this walk does not handle stays on the entry and still counts as pending.
      default: NoteFirst(&firstPending, i); break;
    }
    // What a walk cut short leaves reserved is still pending.
    if ((stop || s_.GetResult() != 0) && list->GetReservation(i) != ENTRY_RSV_NO_STATE) NoteFirst(&firstPending, i);
  }
  list->CloseDataFile();
  // After a failure the old value stands, so the next walk starts where this one did and passes
  // over nothing that is still reserved.
  if (s_.GetResult() == 0) list->SetFirstPending(firstPending);
  doc_.ReleasePlaceList(list);
  return any ? 1 : 0;
}

// The replies to "REA" are taken in order: the rest of the command line, an empty line, then
// either the error line or the header, with the forwarding notice before it if there is one. The
// entry is updated only after the whole text has been written to the data file, so a mail broken
// off halfway stays reserved for reading.
bool CMailReader::ReadOne(CItemRecord* record, CItemArray* list, int index, DWORD actions, int* firstPending,
                          bool* stop) {
  if (GoTo(record) != 0) {
    *stop = true;
    return false;
  }
  const std::string key = list->GetKey(index);
  s_.SendCommand("REA " + key + "\r", FALSE);
  if (s_.WaitFor("\n") < 0) return false;
  std::string text;
  if (s_.WaitAndCapture(&text, kPromptLineEnd) < 0) return false;
  // Where the empty line should stand, any other text means the dialogue is not the expected one.
  // The walk stops and the entry keeps its reservation.
  if (!text.empty()) {
    *stop = true;
    return false;
  }
  std::string header;
  if (s_.WaitAndCapture(&header, kPromptLineEnd) < 0) return false;
  // The + 1 skips the "\n" at the front of the text, which only the search in DeleteOnHost needs;
  // a captured line does not have it.
  if (header == kNoSuchNumber + 1) {
    // The host no longer has the mail: as after "DEL", it is gone there.
    // Its line end went with the line: the prompt stands alone.
    if (s_.WaitFor(kMailEnd) < 0) return false;
    list->SetFlagBits(index, ITEM_GONE, ITEM_GONE);
    list->ClearReservation(index);
    s_.NotifyEntryChanged(list, index);
    return false;
  }
  if (mailtext::IsForwardedLine(header) && s_.WaitAndCapture(&header, kPromptLineEnd) < 0) return false;

  const mailtext::Header h = mailtext::SplitHeader(header);
  std::string name = h.name;
  std::string userId = h.id;
  std::vector<std::string> lines{header};
  mailtext::UuWatch uu;
  for (;;) {
    std::string line;
    const int e = s_.ReadLine(&line, kAction, kMore);
    if (e < 0) return false;
    if (e == 1) break;
    if (e == 2) {
      s_.SendCommand("\r", FALSE);
      if (s_.WaitFor("\n") < 0) return false;
      continue;
    }
    // Only the fifth stored line, index 4 after the header and three more, can name the sender of
    // an Internet mail. A "From:" further down belongs to the text and changes nothing.
    if (h.internet && lines.size() == 4 && mailtext::IsFromLine(line)) {
      mailtext::FromLine from = mailtext::SplitFromLine(line);
      name = std::move(from.name);
      userId = std::move(from.address);
    }
    // Has to come before the line is moved into the vector.
    uu.Feed(line);
    lines.push_back(std::move(line));
  }
  // The text is whole once the host asks for the action; it is kept even
  // when the host is slow to come back to the prompt.
  s_.SendCommand("SAV\r", FALSE);
  s_.WaitFor(kMailEnd);

  const std::string boundary = mailtext::FindMimeBoundary(lines);
  int offset = 0, size = -1;
  try {
    // Taken before the write, as this is where the mail's text will begin.
    offset = list->GetDataPosition();
    size = list->WriteDataLines(lines);
  } catch (const qv::FileError&) {
    // An exception is turned into the same negative size that the check below handles.
    size = -1;
  }
  if (size < 0 || offset < 0) {
    s_.GetContext()->SetResult(kFileResult);
    return false;
  }
  CItem item;
  CopyTextDbcsSafe(item.m_szName, name.c_str(), sizeof item.m_szName);
  item.m_strUserID = userId;
  item.m_nOffset = offset;
  item.m_nSize = size;
  item.m_nLines = static_cast<int32_t>(lines.size());
  item.m_time = ParseDateText(h.dateTime, 0);
  item.m_nPatrol = doc_.GetPatrolCounter();
  // The new state replaces the read reservation. This walk has already come to the entry, so the
  // deletion is left to a later one, and noting the index makes that walk start early enough.
  const bool deleteNext = (actions & 0x40) != 0;
  item.m_nReserve = deleteNext ? ENTRY_RSV_DELETE : ENTRY_RSV_NO_STATE;
  item.m_strFilePath = boundary;
  CItemRecord rec;
  rec.m_nIndex = index;
  rec.m_pItem = &item;
  rec.m_pList = list;
  rec.m_dwMask = ITEM_FIELD_NAME | ITEM_FIELD_USER_ID | ITEM_FIELD_OFFSET | ITEM_FIELD_SIZE | ITEM_FIELD_LINES |
                 ITEM_FIELD_TIME | ITEM_FIELD_PATROL | ITEM_FIELD_RESERVE;
  // The boundary is kept in the file path field. Without one the field is left out of the mask, so
  // that a path already there is not overwritten by an empty text.
  if (!boundary.empty()) rec.m_dwMask |= ITEM_FIELD_FILE_PATH;
  list->UpdateItem(&rec);
  DWORD bits = 0;
  if (!boundary.empty()) bits |= ITEM_HAS_MIME;
  if (uu.Complete()) bits |= ITEM_HAS_UUENCODE;
  if (bits) list->SetFlagBits(index, bits, bits);
  if (deleteNext) NoteFirst(firstPending, index);
  list->NotifyUnread();
  s_.NotifyEntryChanged(list, index);
  return true;
}

// Asks for the attachment under a file name made from the mail's title. Whether it came is judged
// by the session's transfer outcome and not by the host's prompts, so the answer stays right when
// the line drops just after the transfer.
bool CMailReader::ReceiveAttachment(CItemRecord* record, CItemArray* list, int index, int* firstPending, bool* stop) {
  if (GoTo(record) != 0) {
    *stop = true;
    return false;
  }
  CPatrolContext& c = *s_.GetContext();
  const std::string key = list->GetKey(index);
  const std::string title = list->GetTitle(index);
  // The outcome keeps its last value between transfers. Only a serial that differs from this one
  // shows that a transfer took place during this call.
  const uint32_t before = c.GetTransferOutcome().serial;
  s_.SendCommand("DOW " + key + " PROT:BPL\r", FALSE);
  if (s_.WaitFor(kFileName) < 0 || s_.WaitFor(kColon) < 0) return false;
  // With its echo awaited, a "：" in the name cannot pass for the host's question.
  s_.SendCommand(MakeFileNameSafe(title, doc_.UseShortFileNames()) + "\r", TRUE);
  const int waited = s_.WaitFor(kColon);  // the transfer runs inside this wait
  // A transfer that ended well counts even when the line went after it.
  const TransferOutcome outcome = c.GetTransferOutcome();
  const bool received =
      outcome.serial != before && outcome.direction == 'D' && outcome.succeeded && !outcome.lastDownload.empty();
  if (received) {
    CItem item;
    item.m_strFilePath = outcome.lastDownload;
    item.m_nPatrol = doc_.GetPatrolCounter();
    item.m_nReserve = ENTRY_RSV_NO_STATE;
    CItemRecord rec;
    rec.m_nIndex = index;
    rec.m_pItem = &item;
    rec.m_pList = list;
    rec.m_dwMask = ITEM_FIELD_FILE_PATH | ITEM_FIELD_PATROL | ITEM_FIELD_RESERVE;
    list->UpdateItem(&rec);
  } else {
    // The reservation stays on the entry, so the attachment is asked for again in a later walk.
    NoteFirst(firstPending, index);
    s_.ReportEventText(IDS_ATTACHMENT_NOT_RECEIVED, title);
  }
  // With the line still up the host is waiting at its question, file or no file. It must be
  // answered to get back to the mail prompt before the next entry's command.
  if (waited >= 0) {
    s_.SendCommand("2\r", FALSE);
    s_.WaitFor(kPromptMail);
  }
  if (!received) return false;
  s_.NotifyEntryDownloaded(list, index);
  s_.NotifyEntryChanged(list, index);
  return true;
}

void CMailReader::DeleteOnHost(CItemRecord* record, CItemArray* list, int index, int* /*firstPending*/, bool* stop) {
  if (GoTo(record) != 0) {
    *stop = true;
    return;
  }
  s_.SendCommand("DEL " + list->GetKey(index) + "\r", FALSE);
  // 0 is the host's request for confirmation, 1 its message that the number does not exist. Both
  // end with the mail marked gone, as there is nothing left on the host to delete in the second
  // case.
  const int w = s_.WaitFor(kPromptColon, kNoSuchNumber);
  if (w < 0) return;
  if (w == 0) s_.SendCommand("1\r", FALSE);
  // If the session failed by now, the confirmation cannot be relied on. The entry stays reserved
  // and unmarked.
  if (s_.GetResult() != 0) return;
  list->SetFlagBits(index, ITEM_GONE, ITEM_GONE);
  s_.WaitFor(kPromptMail);
  list->ClearReservation(index);
  s_.NotifyEntryChanged(list, index);
}
