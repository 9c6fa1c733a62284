/*
 * Keeps a library's local list in step with the host and carries out the transfers reserved in it.
 * SearchLibrary reads a listing, refreshes the files already known and adds the new ones.
 * DoLibraryTransfers walks the reservations and hands each to Fetch or Upload, which share its
 * first-pending index. Their return value says whether the walk may go on, not whether the
 * transfer worked; a transfer counts as done only when the session's transfer outcome has changed
 * since it began. Lists opened here must be released on every path.
 */
#include "patrol/areas/LibraryArea.h"

#include <sys/stat.h>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "patrol/PatrolContext.h"
#include "patrol/PatrolDocument.h"
#include "patrol/PatrolSession.h"
#include "patrol/areas/LibraryPrompts.h"
#include "patrol/areas/LibraryRows.h"
#include "patrol/areas/Navigator.h"
#include "store/Dates.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"
#include "store/OpenIndex.h"
#include "store/PathNames.h"

using namespace libprompt;

CLibraryArea::CLibraryArea(CPatrolSession& session, PatrolDocument& document) : s_(session), doc_(document) {}

// Lists the library by one of two routes, then stores what is new. Early returns leave the
// last-search time alone, so an answer without a list does not count as a search.
void CLibraryArea::SearchLibrary(CItemRecord* library, DWORD actions) {
  CItemArray* tree = s_.m_pPlaceTree;
  if (s_.GetResult() != 0 || !tree || !library || !library->m_pItem) return;
  const bool directory = (actions & kActionDirectory) != 0;
  CItemRecord target;
  if (directory) {
    target = *library;
  } else {
    s_.GetPlace(&target, tree->GetParent(library->m_nIndex));
    if (!target.m_pItem) return;
  }
  if (CNavigator(s_, doc_).GoToPlace(&target) != 0) return;

  CItemArray* list = doc_.OpenPlaceList(library->m_pItem);
  if (!list) return;
  // Releases the list on each of the returns below, so a new early exit needs no release of its
  // own.
  struct Release {
    PatrolDocument& doc;
    CItemArray* list;
    ~Release() { doc.ReleasePlaceList(list); }
  } release{doc_, list};

  // An empty date, from a full listing or a list never searched before, selects the commands
  // without a date limit.
  const std::string since = (actions & kActionNewOnly) ? CLibraryRows::SinceDate(list->m_timeLastSearch.load()) : "";
  if (directory) {
    if (!since.empty()) {
      s_.SendCommand("SCA DT:" + since + "\r", FALSE);
      if (s_.WaitFor(kSearchKey) < 0 || s_.WaitFor(kColonLine) < 0) return;
      s_.SendCommand("\r", FALSE);
    } else {
      s_.SendCommand("DIR\r", FALSE);
    }
    // Only the list heading, 0, leads on to the rows. After an error line the host still has to
    // reach its prompt, a forum or library prompt means there is nothing to read, and the
    // processing menu must be left with "E" so that the next command does not land in it.
    const int r = s_.WaitFor(kListHead, kErrorLine, kForumLine, kLibLine, kProcessLine);
    if (r == 1) {
      s_.WaitFor(kGtLine);
      return;
    }
    if (r == 4) {
      if (s_.WaitFor(kGtLine) < 0) return;
      s_.SendCommand("E\r", FALSE);
      s_.WaitFor(kLibLine);
      return;
    }
    if (r != 0) return;
  } else {
    std::string command = "SEA LIB:" + std::to_string(tree->GetNumber(library->m_nIndex));
    if (!since.empty()) command += " DT:>" + since;
    s_.SendCommand(command + "\r", FALSE);
    const int r = s_.WaitFor(kSearchHead, kErrorLine, kGtLine);
    if (r == 1) s_.WaitFor(kGtLine);
    if (r != 0) return;
  }

  // The rest of the heading line is consumed here, so the loop starts on a fresh line.
  if (s_.WaitFor(kLineEnd) < 0) return;
  const int count = list->GetCount();
  // File numbers to the first entry of each.
  OpenIndex<int, int, INT_MIN> known(static_cast<size_t>(count));
  {
    qv::CriticalSectionLock lock(list->m_csItems);
    for (int i = 0; i < count; ++i) {
      int kind = -1;
      const CItem* item = list->GetAt(i, &kind);
      // Entries waiting for upload are kept out of the index, so a listed file cannot be taken for
      // one of them.
      if (item && kind < 0 && kind != KIND_UPLOAD) known.Insert(item->m_nNumber, i);
    }
  }
  std::vector<CLibraryRows::FileLine> fresh;
  bool ended = false;
  for (;;) {
    std::string line;
    // 1 is the closing prompt and the only way to set ended. 2 is the pager, which needs an empty
    // line before it sends more rows. A negative result leaves ended false.
    const int r = s_.ReadLine(&line, kGt, kMore);
    if (r < 0) break;
    if (r == 1) {
      ended = true;
      break;
    }
    if (r == 2) {
      s_.SendCommand("\r", FALSE);
      continue;
    }
    CLibraryRows::FileLine f;
    if (!CLibraryRows::ParseFileLine(line, &f)) continue;
    if (const int* entry = known.Find(f.number)) {
      // Its references and star, as SetExtra and SetFlagBits set them.
      qv::CriticalSectionLock lock(list->m_csItems);
      if (CItem* item = list->GetAt(*entry)) {
        item->m_nExtra = f.references;
        item->SetFlagBits(ITEM_STAR, ITEM_STAR);
        list->m_bDirty = TRUE;
      }
      continue;
    }
    // The number is indexed at once, with -1 as it has no entry yet, so a row that comes twice in
    // one listing is added once.
    known.Insert(f.number, -1);
    fresh.push_back(std::move(f));
  }
  // The host left the library after a directory listing.
  if (directory && ended) s_.SetLibraryReentryFlag(TRUE);

  const int patrol = doc_.GetPatrolCounter();
  // The rows are stored last to first: files listed as 30, 29, 28 are appended as 28, 29, 30.
  for (auto it = fresh.rbegin(); it != fresh.rend(); ++it) {
    CItem item;
    item.m_nKind = it->kind;
    item.m_nNumber = it->number;
    item.m_nExtra = it->references;
    item.m_nExtra2 = it->size;
    item.m_dwFlags = it->star ? ITEM_STAR : 0;
    item.m_time = it->time;
    item.SetId(it->id.c_str());
    item.SetTitle(it->name.c_str());
    item.m_nPatrol = patrol;
    CItemRecord rec;
    rec.m_pItem = &item;
    // An empty list has no head to hang the file under, hence -1.
    rec.m_nIndex = list->GetCount() > 0 ? 0 : -1;  // under the list's head
    rec.m_dwMask = ITEM_FIELD_NUMBER | ITEM_FIELD_KIND | ITEM_FIELD_EXTRA | ITEM_FIELD_EXTRA2 | ITEM_FIELD_FLAGS |
                   ITEM_FIELD_TIME | ITEM_FIELD_ID | ITEM_FIELD_TITLE | ITEM_FIELD_PATROL;
    const int index = list->AppendItem(&rec);
    if (index >= 0) s_.NotifyEntryAdded(list, index);
  }
  // Files from a broken listing are kept, but the time stays, so the next search for new files
  // covers the same days again and the index drops what is already there.
  if (!ended) return;
  list->m_timeLastSearch = GetLocalFileTimeNow();
  list->m_bDirty = TRUE;
}

// One walk over the reserved entries from the first pending one. bodyOpen is shared by all Fetch
// calls, so the data file is opened at most once, when a text first needs it, and closed here
// after the loop.
void CLibraryArea::DoLibraryTransfers(CItemRecord* library) {
  CItemArray* tree = s_.m_pPlaceTree;
  if (s_.GetResult() != 0 || !tree || !library || !library->m_pItem) return;
  if (!(tree->GetFlags(library->m_nIndex) & PLACE_HAS_PENDING)) return;
  CItemArray* list = doc_.OpenPlaceList(library->m_pItem);
  if (!list) return;
  bool bodyOpen = false;
  int firstPending = -1;
  // The stored mark can be negative when nothing was pending; the walk then starts at 0.
  const int from = std::max(0, static_cast<int>(list->m_nFirstPending.load()));
  for (int i = from; i < list->GetCount() && s_.GetResult() == 0; ++i) {
    if (list->GetFlags(i) & PATROL_SKIP_ONCE) {
      list->SetFlagBits(i, 0, PATROL_SKIP_ONCE);
      if (firstPending < 0) firstPending = i;
      continue;
    }
    const int state = list->GetReservation(i);
    if (state == ENTRY_RSV_READ || state == ENTRY_RSV_DOWNLOAD) {
      if (!Fetch(library, list, i, state, &bodyOpen, &firstPending)) break;
    } else if (state == ENTRY_RSV_POST && list->GetKind(i) == KIND_UPLOAD) {
      if (!Upload(library, list, &i, &firstPending)) break;
    }
  }
  if (bodyOpen) list->CloseDataFile();
  if (s_.GetResult() == 0) list->SetFirstPending(firstPending);
  doc_.ReleasePlaceList(list);
}

// Sends "DOW" for one entry and keeps the data header the host shows first. A description read
// then leaves with "E", while a download goes on to the file itself. False ends the caller's walk.
bool CLibraryArea::Fetch(CItemRecord* library, CItemArray* list, int entry, int state, bool* bodyOpen,
                         int* firstPending) {
  if (CNavigator(s_, doc_).GoToPlace(library) != 0) return false;
  CPatrolContext& context = *s_.GetContext();
  // Remembered before the command, so that the outcome of an earlier transfer is not mistaken for
  // this one's.
  const uint32_t serial = context.GetTransferOutcome().serial;
  const bool download = state == ENTRY_RSV_DOWNLOAD;
  std::string command = "DOW " + std::to_string(list->GetNumber(entry));
  if (download) command += " PROT:BPL";
  s_.SendCommand(command + "\r", TRUE);
  if (s_.WaitFor("\n") < 0) return false;

  std::string text;
  const int r = s_.WaitLibraryPrompt(&text);
  if (r < 0) return false;
  // The search for a newline starts at index 2 to pass over a leading CR LF. A reply such as
  // "\r\nabc" has its only newline at index 1 and so holds no complete header line.
  if (r != 0 || text.size() < 3 || text.find('\n', 2) == std::string::npos) {
    // The host has no such file: nothing to ask for again.
    list->ClearReservation(entry);
    return true;
  }
  // What follows the last newline is the prompt's own line, so it is cut off together with the
  // line end: "ab\r\nLIB" has its newline at 3, the CR moves the cut to 2, and "ab" remains.
  size_t cut = text.rfind('\n');
  if (cut > 0 && text[cut - 1] == '\r') --cut;
  text.resize(cut);

  CItem item = *list->GetAt(entry);
  CLibraryRows::DataHeader header;
  // The header starts out with the stored values, so a label the host leaves out does not blank
  // its field in the entry.
  header.title = item.m_szTitle;
  header.id = item.m_szId;
  header.time = item.m_time;
  header.kind = item.m_nKind;
  header.size = item.m_nExtra2;
  header.references = item.m_nExtra;
  CLibraryRows::ParseDataHeader(text, &header);
  item.SetTitle(header.title.c_str());
  item.SetId(header.id.c_str());
  item.m_time = header.time;
  item.m_nKind = header.kind;
  // The header's size has 64 bits and the entry's field 32, so 3000000000 is stored as 2147483647
  // rather than wrapping round.
  item.m_nExtra2 = static_cast<int32_t>(std::min<int64_t>(header.size, INT32_MAX));
  item.m_nExtra = header.references;
  CItemRecord rec;
  rec.m_pItem = &item;
  rec.m_nIndex = entry;
  rec.m_dwMask =
      ITEM_FIELD_TITLE | ITEM_FIELD_ID | ITEM_FIELD_TIME | ITEM_FIELD_KIND | ITEM_FIELD_EXTRA | ITEM_FIELD_EXTRA2;
  // The text is written only for an entry that has none. Fetching a file again refreshes its
  // fields without adding a second copy to the data file.
  if (list->GetSize(entry) == 0) {
    if (!*bodyOpen) {
      if (list->OpenDataFile() != 0) {
        // The host is left at its library prompt before the patrol stops.
        s_.SendCommand("E\r", FALSE);
        s_.WaitFor(kLibLine);
        s_.GetContext()->SetResult(-3);
        return false;
      }
      *bodyOpen = true;
    }
    const int offset = list->GetDataPosition();
    const int written = list->WriteDataString(text);
    if (written < 0) {
      s_.GetContext()->SetResult(-3);
      return false;
    }
    int lines = 0;
    for (char c : text)
      if (c == '\n') ++lines;
    item.m_nOffset = offset;
    item.m_nSize = written;
    item.m_nLines = lines;
    rec.m_dwMask |= ITEM_FIELD_OFFSET | ITEM_FIELD_SIZE | ITEM_FIELD_LINES;
  }
  list->UpdateItem(&rec);
  // The size bit is in the mask only when a text was written in this call, so it also tells
  // whether there is something new to read.
  if (rec.m_dwMask & ITEM_FIELD_SIZE) list->NotifyUnread();
  // A description read is done once its header is kept; a download only once its file came.
  if (!download) list->ClearReservation(entry);
  s_.NotifyEntryChanged(list, entry);

  if (!download) {
    s_.SendCommand("E\r", FALSE);
    s_.WaitFor(kLibLine);
    return s_.GetResult() == 0;
  }
  s_.SendCommand("1\r", FALSE);
  if (s_.WaitFor(kFileName) < 0 || s_.WaitFor(kColon) < 0) return false;
  // The title is read back after UpdateItem, so the file name follows the title in the host's
  // header when it gave one.
  s_.SendCommand(MakeFileNameSafe(list->GetTitle(entry), doc_.UseShortFileNames()) + "\r", FALSE);
  const int end = s_.WaitFor("LIB>");
  const TransferOutcome outcome = context.GetTransferOutcome();
  // The prompt's return alone proves nothing: the outcome must also be a new one, a success and a
  // download. Otherwise the reservation stays and the entry is marked as pending.
  if (end >= 0 && outcome.serial != serial && outcome.succeeded && outcome.direction == 'D') {
    list->ClearReservation(entry);
    list->SetFilePath(entry, outcome.lastDownload);
    s_.NotifyEntryDownloaded(list, entry);
  } else {
    if (*firstPending < 0) *firstPending = entry;
    s_.ReportEventText(IDS_LIBRARY_DOWNLOAD_FAILED, list->GetTitle(entry));
  }
  // A failed download does not stop the walk as long as the host came back to its prompt.
  return end >= 0;
}

// Sends one reserved file through the "UPL" dialogue and removes its entry once the host has it. A
// failed transfer leaves the entry and its reservation in place.
bool CLibraryArea::Upload(CItemRecord* library, CItemArray* list, int* entry, int* firstPending) {
  const int i = *entry;
  const std::string path = list->GetFilePath(i);
  struct stat st {};
  // Checked before the host is moved, so a missing file or a directory costs no dialogue. True is
  // returned because the other entries can still be handled.
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    if (*firstPending < 0) *firstPending = i;
    s_.ReportEventText(IDS_LIBRARY_UPLOAD_MISSING, path.empty() ? list->GetTitle(i) : path);
    return true;
  }
  if (CNavigator(s_, doc_).GoToPlace(library) != 0) return false;
  CPatrolContext& context = *s_.GetContext();
  const uint32_t serial = context.GetTransferOutcome().serial;
  // Only this file may go, and the host learns its name, never the local path.
  context.RegisterUpload(path);
  const size_t slash = path.rfind('/');
  // A path of "/data/pic.jpg" gives "pic.jpg"; a path without a slash is used whole.
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const DWORD flags = list->GetFlags(i);
  s_.SendCommand(std::string("UPL TYPE:") + CLibraryRows::UploadType(flags) + " PROT:BPL\r", TRUE);
  // Each question is a word followed by a full-width colon. Waiting for both, in that order, keeps
  // the answer from going out before the host is ready for it.
  auto ask = [&](const char* prompt, const std::string& answer, BOOL echo) {
    if (s_.WaitFor(prompt) < 0 || s_.WaitFor(kColon) < 0) return false;
    s_.SendCommand(answer + "\r", echo);
    return s_.GetResult() == 0;
  };
  std::string title = list->GetTitle(i);
  // A line end inside the title would finish the answer early and leave the rest to answer the
  // next question. CR and LF cannot be the second byte of a CP932 pair, so replacing single bytes
  // splits no character.
  for (char& c : title)
    if (c == '\r' || c == '\n') c = ' ';
  std::string keys = list->GetUserID(i);
  for (char& c : keys)
    if (c == '\r' || c == '\n') c = ' ';
  if (!ask(kDataName, title, TRUE) || !ask(kConfirm, "1", TRUE) || !ask(kSearchKey, keys, TRUE) ||
      !ask(kConfirm, "1", TRUE))
    return false;
  // The host may ask for a further search key before the description; an empty answer ends the
  // keys.
  const int r = s_.WaitFor(kDescription, kSearchKey);
  if (r < 0) return false;
  if (r == 1) {
    if (s_.WaitFor(kColon) < 0) return false;
    s_.SendCommand("\r", TRUE);
    if (s_.WaitFor(kDescription) < 0) return false;
  }
  if (s_.WaitFor("\n") < 0) return false;
  int bytes = 0;
  s_.SendReservedText(list, i, library->m_szText, &bytes);
  s_.SendCommand("/POST\r", FALSE);
  if (!ask(kItem, "1", FALSE) || !ask(kFileName, name, FALSE)) return false;
  const int end = s_.WaitFor("LIB>");
  const TransferOutcome outcome = context.GetTransferOutcome();
  // The same test as for a download, with 'U' as the direction. The entry is deleted only when all
  // of it holds.
  if (end >= 0 && outcome.serial != serial && outcome.succeeded && outcome.direction == 'U') {
    s_.RequestDeleteItem(list, i, 0);
    --*entry;
  } else {
    if (*firstPending < 0) *firstPending = i;
    s_.ReportEventText(IDS_LIBRARY_UPLOAD_FAILED, list->GetTitle(i));
  }
  return end >= 0;
}
