/*
 * Keeps a folder's numbered rooms and libraries in step with the host by sending text commands
 * through the session and parsing what comes back. ReadConferenceRooms drives a folder: it reads
 * the room list, then posts, reads titles and handles reservations room by room, and fetches the
 * new messages of all marked rooms with one command at the end. An OpenRoom holds a room's message
 * list for one step and must be released before the end of a rebuild is announced. The session's
 * result code is shared state: once it is nonzero, loops end and the main steps return at once.
 * Each wait must match what the host sends next, so the order of commands and waits is part of the
 * logic.
 */
#include "patrol/areas/ConferenceRooms.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "patrol/PatrolContext.h"
#include "patrol/PatrolDocument.h"
#include "patrol/PatrolSession.h"
#include "patrol/areas/Navigator.h"
#include "patrol/areas/NavigatorPrompts.h"
#include "patrol/areas/RoomPrompts.h"
#include "patrol/areas/RoomRows.h"
#include "platform/FrameMessages.h"
#include "platform/Message.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"
#include "store/OpenIndex.h"
#include "store/Syntax.h"

using namespace roomprompt;

namespace {

constexpr char kLineEnd[] = "\r\n";

bool IsRoomKind(int kind) { return kind == KIND_CONFERENCE || kind == KIND_PATIO_CONFERENCE; }

// A reserved text's title as one host line: a line break would end the
// "SUB:" command early and turn the rest into a command of its own.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

// Lines of a body as the store counts them.
// The stored text of a message: its two header lines and its body, every
// line ending in CR LF (the body's own last line end is not doubled).
std::string MessageText(std::string_view first, std::string_view second, std::string_view body) {
  std::string text;
  // The 6 covers the three CR LF pairs that can be added, so the text is built in one allocation.
  text.reserve(first.size() + second.size() + body.size() + 6);
  text.append(first).append("\r\n").append(second).append("\r\n").append(body);
  if (!body.empty() && body.back() != '\n') text += "\r\n";
  return text;
}

// Starts at 2 for the two header lines that MessageText puts before the body. A last line without
// a line feed counts only when the body is longer than two characters. The body "a", CR LF, "bc"
// gives 2 + 1 + 1 = 4, the number of lines stored.
int BodyLines(std::string_view body) {
  int lines = 2;
  for (char c : body)
    if (c == '\n') ++lines;
  if (body.size() > 2 && body.back() != '\n') ++lines;
  return lines;
}

}  // namespace

// The list of one room, held through the document's cache for one step,
// with its message numbers found without a walk of the whole list.
class CConferenceRooms::OpenRoom {
 public:
  // A null place, or a list the document does not return, leaves list_ null. Callers must test the
  // object before any other use, since ParentFor, Reindex and OpenBody use list_ without a check.
  OpenRoom(PatrolDocument& doc, CItem* place) : doc_(doc) {
    list_ = place ? doc.OpenPlaceList(place) : nullptr;
    if (list_) Reindex();
  }
  ~OpenRoom() { Release(); }
  OpenRoom(const OpenRoom&) = delete;
  OpenRoom& operator=(const OpenRoom&) = delete;

  // May be called more than once: the destructor calls it again after an early release and finds
  // list_ null. The body file is closed before the list goes back to the document, because the
  // list is no longer ours to touch after that.
  void Release() {
    if (!list_) return;
    if (bodyOpen_) list_->CloseDataFile();
    bodyOpen_ = false;
    doc_.ReleasePlaceList(list_);
    list_ = nullptr;
  }
  CItemArray* list() const { return list_; }
  explicit operator bool() const { return list_ != nullptr; }
  // The result is an index into the list, or -1 when the number is not there. Indexes hold only
  // until an entry is deleted; an append needs just Added, a deletion needs Reindex.
  int Find(int number) const {
    const int* index = numbers_.Find(number);
    return index ? *index : -1;
  }
  void Added(int number, int index) { numbers_.Set(number, index); }
  // Where a message commenting on link goes: under that message when the
  // list has it, else at the top level (under the list's head).
  int ParentFor(int link) const {
    // With message 57 at index 12, link 57 gives 12. A link of 0, or one to a message not in the
    // list, gives 0, the head. An empty list has no head yet and gives -1.
    const int parent = link > 0 ? Find(link) : -1;
    if (parent >= 0) return parent;
    return list_->GetCount() > 0 ? 0 : -1;
  }
  // The numbers are found again after the UI thread deleted an entry.
  void Reindex() {
    const int n = list_->GetCount();
    numbers_.Reset(static_cast<size_t>(n));
    // The lock is held for the whole walk because the item pointers are read directly while the UI
    // thread may delete entries. Only messages are indexed, so the head and reserved posts are
    // never found by number.
    qv::CriticalSectionLock lock(list_->m_csItems);
    for (int i = 0; i < n; ++i) {
      int kind = -1;
      const CItem* item = list_->GetAt(i, &kind);
      if (item && kind == KIND_MESSAGE) numbers_.Set(item->m_nNumber, i);
    }
  }
  // -3 when the body file cannot be opened.
  int OpenBody() {
    // The flag is set only when the open succeeded, so Release never closes a file that was not
    // opened, and a later call after a failure tries again.
    if (bodyOpen_) return 0;
    const int r = list_->OpenDataFile();
    bodyOpen_ = r == 0;
    return r;
  }

 private:
  PatrolDocument& doc_;
  CItemArray* list_ = nullptr;
  bool bodyOpen_ = false;
  OpenIndex<int, int, INT_MIN> numbers_;  // message numbers to the latest entry of each
};

CConferenceRooms::CConferenceRooms(CPatrolSession& session, PatrolDocument& document) : s_(session), doc_(document) {}

int CConferenceRooms::GoTo(CItemRecord* record) { return CNavigator(s_, doc_).GoToPlace(record); }

void CConferenceRooms::GoToIndex(CItemRecord* record, int index) { s_.GetPlace(record, index); }

bool CConferenceRooms::IsPatio(const CItem* place) const {
  return place && (place->m_nKind == KIND_PATIO || place->m_nKind == KIND_PATIO_CONFERENCE);
}

bool CConferenceRooms::InPatio(int treeIndex) const {
  return IsPatio(s_.m_pPlaceTree ? s_.m_pPlaceTree->GetAt(treeIndex) : nullptr);
}

// Patio rooms and forum rooms end their output with different prompts. Waiting for the wrong pair
// would miss the end of an answer, so callers determine patio from the place and pass it along.
const char* CConferenceRooms::PromptP(bool patio, bool lineStart) const {
  if (patio) return lineStart ? kPatioPLine : kPatioP;
  return lineStart ? kCcsPLine : kCcsP;
}

const char* CConferenceRooms::PromptN(bool patio, bool lineStart) const {
  if (patio) return lineStart ? kPatioNLine : kPatioN;
  return lineStart ? kCcsNLine : kCcsN;
}

// Stores the code in the shared context, where GetResult finds it. A nonzero code therefore ends
// the running loops here and keeps later steps from starting.
void CConferenceRooms::SetCode(int code) { s_.GetContext()->SetResult(code); }

// The caller's flag pairs the two notices: however many messages cause a rebuild, one begin is
// posted per room, and RebuildEnd posts an end only after a begin. The index must name a real
// place whenever a notice is really posted.
void CConferenceRooms::RebuildBegin(int roomIndex, bool* begun) {
  if (*begun) return;
  *begun = true;
  s_.Post(qv::PostedMessage(WM_PLACE_REBUILD_BEGIN, s_.GetContext()->documentSerial,
                            qv::PlaceRef{s_.m_pPlaceTree->GetUniqueId(roomIndex)}));
}

void CConferenceRooms::RebuildEnd(int roomIndex, bool* begun) {
  if (!*begun) return;
  *begun = false;
  s_.Post(qv::PostedMessage(WM_PLACE_REBUILD_END, s_.GetContext()->documentSerial,
                            qv::PlaceRef{s_.m_pPlaceTree->GetUniqueId(roomIndex)}));
}

// ---- The folder.

int CConferenceRooms::ReadConferenceRooms(CItemRecord* folder) {
  // Returns 0 on every path; success or failure is seen in the session's result code. The walk
  // goes by the places in the tree after the list was read, so rooms just added by ReadRoomList
  // are handled in the same run.
  CItemArray* tree = s_.m_pPlaceTree;
  if (s_.GetResult() != 0 || !tree || !folder || !folder->m_pItem) return 0;
  const int f = folder->m_nIndex;
  DWORD actions = 0;
  int priority = CPatrolSession::kNoPriority;
  s_.GetPlacePriority(f, &actions, &priority, FALSE);
  // The list is needed when the folder itself is within the level or when at least one of its
  // rooms is. Only the first case lets the list add new rooms; in the second noAdd stays TRUE and
  // known rooms are just updated.
  bool wanted = false;
  BOOL noAdd = TRUE;
  if (s_.IsWithinLevel(priority)) {
    wanted = true;
    noAdd = FALSE;
  } else {
    for (int c = tree->GetFirstChild(f); c >= 0 && !wanted; c = tree->GetNextSibling(c)) {
      const CItemArray::Fields room = tree->GetFields(c);
      if (!IsRoomKind(room.kind) || room.number > kMaxRoom) continue;
      s_.GetPlacePriority(c, &actions, &priority, TRUE);
      wanted = s_.IsWithinLevel(priority) != FALSE;
    }
  }
  const BOOL listed = wanted ? ReadRoomList(folder, noAdd) : FALSE;

  // Indexed by room number less one: room 1 is marked[0]. The range test on the number in the loop
  // below keeps that index inside the array.
  int marked[kMaxRoom] = {};
  bool anyMarked = false;
  for (int c = tree->GetFirstChild(f); c >= 0 && s_.GetResult() == 0; c = tree->GetNextSibling(c)) {
    const CItemArray::Fields fields = tree->GetFields(c);
    const int number = fields.number;
    if (!IsRoomKind(fields.kind) || number < 1 || number > kMaxRoom) continue;
    // The room is named only when something is done in it.
    CItemRecord room;
    // Fills the record on first use and then hands back the same one, with m_pItem telling whether
    // it was filled. Rooms with nothing to do cost no lookup.
    auto named = [&] {
      if (!room.m_pItem) GoToIndex(&room, c);
      return &room;
    };
    if (fields.flags & PLACE_HAS_PENDING) PostReservedInRoom(named());
    s_.GetPlacePriority(c, &actions, &priority, FALSE);
    if (s_.IsWithinLevel(priority)) {
      // Read again: posting and the priority may have changed the room.
      const CItemArray::Fields now = tree->GetFields(c);
      const DWORD flags = now.flags;
      // PostReservedInRoom adds one to the room's count for each message the host took. A room
      // that stood at 0 and received one post now has 1, so it is read in this same run; the
      // fields fetched before posting would have missed it.
      if (now.extra > 0 || (flags & PLACE_SET_READ_POINTER)) {
        if (actions == kActionTitles) {
          ReadRoomTitles(named(), FALSE);
        } else if (actions == kActionTitlesWithComments) {
          ReadRoomTitles(named(), TRUE);
        } else if (actions == kActionRead) {
          // The pointer is set now because ReadMarkedRooms later asks for all marked rooms in one
          // command and does not set pointers itself. ReadRoomTitles does this on its own, so the
          // title branches need no such call.
          if (flags & PLACE_SET_READ_POINTER) SetReadPointer(named());
          marked[number - 1] = 1;
          anyMarked = true;
        }
      }
    }
    // Runs outside the level test: reservations made by hand are carried out even in a room whose
    // priority is not reached.
    if (s_.HasPendingReservations(c)) DoRoomReservations(named());
  }
  if (anyMarked && s_.GetResult() == 0) {
    if (!listed) {
      // A patio shows its list only on entering: the navigator enters it
      // afresh from the top.
      if (folder->m_pItem->m_nKind == KIND_PATIO) s_.m_pCurrent = tree->GetAt(0);
      ReadRoomList(folder, noAdd);
    }
    ReadMarkedRooms(folder, marked);
  }
  return 0;
}

// Gives 0 when the header came, with the text before it captured. Any other value means that the
// forum or top prompt came first, or that the wait failed; callers then treat the list as not
// available.
int CConferenceRooms::WaitRoomListHeader(std::string* captured) {
  return s_.WaitAndCapture(captured, kRoomListHeader, navprompt::kForum, navprompt::kTop);
}

int CConferenceRooms::WaitLibraryListHeader(std::string* captured) {
  return s_.WaitAndCapture(captured, kLibraryListHeader, navprompt::kForum, navprompt::kTop);
}

void CConferenceRooms::ReportVanished(int folder, int kind, UINT id) {
  CItemArray* tree = s_.m_pPlaceTree;
  // The second half of a mark and sweep. The list readers set ITEM_LISTED on each place they see;
  // here the mark is taken off again for the next run, and a place without it was not in the list
  // and is reported. It stays in the tree. Calling this after a partly read list would report
  // places that merely were not reached.
  for (int c = tree->GetFirstChild(folder); c >= 0; c = tree->GetNextSibling(c)) {
    if (tree->GetKind(c) != kind) continue;
    if (tree->GetFlags(c) & ITEM_LISTED) {
      tree->SetFlagBits(c, 0, ITEM_LISTED);
    } else if (tree->GetNumber(c) <= kMaxRoom) {
      s_.ReportEventText(id, tree->GetTitle(c));
    }
  }
}

// TRUE only when the rows were read up to the top prompt. A forum needs the MES command to show
// its rooms, while a patio shows them on entry, so there the header is awaited directly.
BOOL CConferenceRooms::ReadRoomList(CItemRecord* folder, BOOL noNewRooms) {
  CItemArray* tree = s_.m_pPlaceTree;
  if (s_.GetResult() != 0 || !tree || !folder || !folder->m_pItem) return FALSE;
  if (GoTo(folder) != 0) return FALSE;
  const int f = folder->m_nIndex;
  const bool patio = folder->m_pItem->m_nKind == KIND_PATIO;
  if (!patio) {
    s_.SendCommand("MES\r", FALSE);
    if (s_.WaitFor(kMesEcho) < 0) return FALSE;
  }
  std::string text;
  if (WaitRoomListHeader(&text) != 0) return FALSE;
  if (!patio) doc_.StoreOpeningText(text, folder->m_pItem, 0, 1);
  const std::string id = tree->GetId(f);
  const int kind = patio ? KIND_PATIO_CONFERENCE : KIND_CONFERENCE;
  bool first = true;
  // The tens digit is part of the pattern that ends the previous row, so it is not in the captured
  // text and has to be carried over. A match on kRowTens1 gives r == 2 and sets '1'; if the next
  // capture begins with 2, that row is room 12. rowTens takes the old value before tens changes
  // for the row to come.
  char tens = ' ';
  for (;;) {
    std::string row;
    const int r = s_.WaitAndCapture(&row, navprompt::kTopCrLf, kRowTens0, kRowTens1, kRowTens2);
    if (r < 0) return FALSE;
    std::string_view columns = row;
    char rowTens = tens;
    // No row pattern came before the first row, so its tens digit is still in the captured text
    // and is cut off here. After that all rows have the same shape for the parser.
    if (first) {
      first = false;
      rowTens = row.empty() ? ' ' : row[0];
      columns = row.size() < 2 ? std::string_view() : columns.substr(1);
    }
    CRoomRows::Row parsed;
    if (CRoomRows::ParseRoomRow(columns, rowTens, &parsed))
      s_.AddOrUpdatePlace(f, parsed.number, kind, id.c_str(), parsed.name.c_str(), parsed.count, parsed.fresh,
                          parsed.time, ITEM_LISTED, noNewRooms);
    // Tested after parsing, because the text captured before the top prompt is the last row.
    if (r == 0) break;
    tens = r == 1 ? ' ' : (r == 2 ? '1' : '2');
  }
  if (s_.GetResult() == 0) ReportVanished(f, kind, IDS_ROOM_VANISHED);
  return TRUE;
}

int CConferenceRooms::ReadLibraryList(CItemRecord* folder) {
  CItemArray* tree = s_.m_pPlaceTree;
  if (s_.GetResult() != 0 || !tree || !folder || !folder->m_pItem) return 0;
  // Set before the move to the folder, so it is already in force while the navigator works.
  s_.SetLibraryFolderFlag(TRUE);
  if (GoTo(folder) != 0) return 0;
  s_.SendCommand("LIB\r", FALSE);
  if (s_.WaitFor(kLibEcho) < 0) return 0;
  std::string text;
  if (WaitLibraryListHeader(&text) != 0) return 0;
  doc_.StoreOpeningText(text, folder->m_pItem, 0, 1);
  const int f = folder->m_nIndex;
  const std::string id = tree->GetId(f);
  bool first = true;
  for (;;) {
    std::string row;
    const int r = s_.WaitAndCapture(&row, navprompt::kTopCrLf, kRowTens0, kRowStar);
    if (r < 0) return 0;
    std::string_view columns = row;
    // Later rows have lost their first character to the pattern that ended the row before. The
    // first row still has it and drops it here, so that the columns line up.
    if (first) {
      first = false;
      columns = row.empty() ? std::string_view() : columns.substr(1);
    }
    CRoomRows::Row parsed;
    if (CRoomRows::ParseLibraryRow(columns, &parsed)) {
      const DWORD flags = ITEM_LISTED | (r == 1 ? kLibraryBlankMark : 0);
      const int index = s_.AddOrUpdatePlace(f, parsed.number, KIND_LIBRARY, id.c_str(), parsed.name.c_str(),
                                            parsed.count, parsed.fresh, parsed.time, flags, FALSE);
      // The mark follows the row just read, whatever an earlier list said.
      if (index >= 0) tree->SetFlagBits(index, flags, ITEM_LISTED | kLibraryBlankMark);
    }
    if (r == 0) break;
  }
  if (s_.GetResult() != 0) return 0;
  ReportVanished(f, KIND_LIBRARY, IDS_LIBRARY_VANISHED);
  return 1;
}

// ---- Inside a room.

void CConferenceRooms::ReadRoomTitles(CItemRecord* room, BOOL withComments) {
  CItemArray* tree = s_.m_pPlaceTree;
  if (s_.GetResult() != 0 || !tree || !room || !room->m_pItem) return;
  if (GoTo(room) != 0) return;
  const int r0 = room->m_nIndex;
  // Must come before the last number is read below: SetReadPointer changes m_nLastNumber, and the
  // command is built from it. It also opens and releases the list itself, before this method opens
  // it.
  if (tree->GetFlags(r0) & PLACE_SET_READ_POINTER) SetReadPointer(room);
  if (s_.GetResult() != 0) return;
  const bool patio = IsPatio(room->m_pItem);
  OpenRoom open(doc_, room->m_pItem);
  if (!open) return;
  CItemArray* list = open.list();
  const int last = list->m_nLastNumber.load();
  std::string command = withComments ? "RM" : "RT";
  // With a last number of 120 the command is "RM 121" with comments or "RT 121" without. When no
  // number is known yet it is "RMN" or "RTN".
  command += last > 0 ? " " + std::to_string(static_cast<long>(last) + 1) + "\r" : std::string("N\r");
  s_.SendCommand(command, FALSE);
  int r = s_.WaitFor(kTitleHeadStart, kError);
  if (r < 0) return;
  if (r == 1) {
    s_.WaitFor(PromptP(patio, true), PromptN(patio, true));
    return;
  }
  std::string between;
  if (s_.WaitAndCapture(&between, kTitleHeadEnd) != 0) return;
  const CRoomRows::TitleColumns columns = CRoomRows::ParseTitleHeader(between);
  const int patrol = doc_.GetPatrolCounter();
  bool rebuild = false;
  FILETIME lastTime{};
  for (;;) {
    std::string line;
    r = s_.ReadLine(&line, kGt, PromptP(patio, false), PromptN(patio, false), kMore);
    if (r < 0 || (r >= 1 && r <= 3)) break;
    // The host has stopped at its page prompt. A bare return continues the listing, and the line
    // end is consumed so that it is not taken for an empty title line.
    if (r == 4) {
      s_.SendCommand("\r", FALSE);
      if (s_.WaitFor(kLineEnd) < 0) break;
      continue;
    }
    CRoomRows::TitleLine t;
    if (!CRoomRows::ParseTitleLine(line, columns, &t)) continue;
    // A row without a date takes the last date seen above it. This is done before known messages
    // are skipped, because a known message may carry the date for new ones below it.
    if (t.hasDate) lastTime = t.time;
    if (open.Find(t.number) >= 0) continue;
    CItem item;
    item.m_nKind = KIND_MESSAGE;
    item.m_nNumber = t.number;
    item.m_nLink = t.link;
    item.SetId(t.id.c_str());
    item.SetTitle(t.title.c_str());
    item.m_nExtra = t.comments;
    item.m_time = lastTime;
    item.m_nPatrol = patrol;
    CItemRecord rec;
    rec.m_pItem = &item;
    // For AppendItem the index names the parent to hang the new entry under. For UpdateItem, used
    // further down, the same field names the entry itself.
    rec.m_nIndex = open.ParentFor(t.link);
    rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_NUMBER | ITEM_FIELD_LINK | ITEM_FIELD_ID | ITEM_FIELD_TITLE |
                   ITEM_FIELD_EXTRA | ITEM_FIELD_TIME | ITEM_FIELD_PATROL | ITEM_FIELD_LIST_VALUE;
    rec.m_nListValue = t.number;
    const int index = list->AppendItem(&rec);
    if (index < 0) continue;
    open.Added(t.number, index);
    // A comment that arrived before its parent was put at the top level by ParentFor. Now that the
    // parent is in the list such comments can move under it, and the first move in the room
    // announces a rebuild.
    if (t.comments > 0 && list->AdoptComments(index, t.number)) RebuildBegin(r0, &rebuild);
  }
  s_.SendCommand("E\r", FALSE);
  s_.WaitFor(PromptP(patio, true), PromptN(patio, true));
  // The list is given back before the end notice is posted, so the receiver does not meet a list
  // still held by this step.
  open.Release();
  RebuildEnd(r0, &rebuild);
}

void CConferenceRooms::SetReadPointer(CItemRecord* room) {
  CItemArray* tree = s_.m_pPlaceTree;
  if (s_.GetResult() != 0 || !tree || !room || !room->m_pItem) return;
  if (GoTo(room) != 0) return;
  OpenRoom open(doc_, room->m_pItem);
  if (!open) return;
  const int r0 = room->m_nIndex;
  // The wanted pointer is kept in the room's link field while PLACE_SET_READ_POINTER is set. Both
  // are cleared below only when the session is still in order, so a failed attempt is made again
  // on a later run.
  const int target = tree->GetLink(r0);
  s_.SendCommand("RC " + std::to_string(target) + "\r", TRUE);
  const int r = s_.WaitFor(kOutOfRange, kCcsP, kCcsN, kPatioP, kPatioN);
  if (r >= 1) {
    open.list()->m_nLastNumber = target;
  } else if (r == 0) {
    // The host did not take the number and names the pointer it set instead. The first run of
    // digits in its answer becomes the last number, so that the next title command starts from the
    // host's value.
    std::string text;
    if (s_.WaitAndCapture(&text, kPointerSet, kCcsP, kCcsN, kPatioP, kPatioN) == 0) {
      const size_t digit = text.find_first_of("0123456789");
      if (digit != std::string::npos)
        open.list()->m_nLastNumber = CRoomRows::Decimal(text, static_cast<int>(digit), static_cast<int>(text.size()));
      s_.WaitFor(kCcsP, kCcsN, kPatioP, kPatioN);
    }
  }
  if (s_.GetResult() == 0) {
    tree->SetLink(r0, 0);
    tree->SetFlagBits(r0, 0, PLACE_SET_READ_POINTER);
  }
  open.list()->m_bDirty = TRUE;
}

void CConferenceRooms::ReadMarkedRooms(CItemRecord* folder, const int marked[kMaxRoom]) {
  CItemArray* tree = s_.m_pPlaceTree;
  if (s_.GetResult() != 0 || !tree || !folder || !folder->m_pItem) return;
  if (GoTo(folder) != 0) return;
  const bool patio = folder->m_pItem->m_nKind == KIND_PATIO;
  const int f = folder->m_nIndex;
  std::vector<int> numbers;
  for (int n = 1; n <= kMaxRoom; ++n)
    if (marked[n - 1]) numbers.push_back(n);
  if (numbers.empty()) return;
  // One command covers all marked rooms: marked[2] and marked[4] ask for rooms 3 and 5. The answer
  // is a single stream of messages, and the second header line of each tells which room it belongs
  // to.
  s_.SendCommand("MRE ROOM:" + FormatNumberRanges(numbers.data(), static_cast<int>(numbers.size())) + "\r", TRUE);
  int r = s_.WaitFor(":", kErrorLine);
  if (r < 0) return;
  if (r == 1) {
    if (patio) s_.WaitFor(kGt, kPatioNLine, kPatioPLine);
    else s_.WaitFor(navprompt::kForum, kGt, kCcsNLine, kCcsPLine);
    return;
  }
  std::string ignored;
  if (s_.WaitAndCapture(&ignored, kLineEnd) < 0) return;
  const int kind = patio ? KIND_PATIO_CONFERENCE : KIND_CONFERENCE;
  const int patrol = doc_.GetPatrolCounter();
  std::unique_ptr<OpenRoom> open;
  // No accepted message has a negative room, so -1 makes the first message open its room.
  int roomNumber = -1;
  int roomIndex = -1;
  bool rebuild = false;
  for (;;) {
    std::string line;
    // The forum's own prompt ends the read too: the host may stand there.
    r = s_.ReadLine(&line, PromptP(patio, false), PromptN(patio, false), kGt, patio ? nullptr : "FORUM>");
    if (r != 0) break;
    CRoomRows::MessageHead head;
    if (!CRoomRows::ParseMessageHead(line, &head)) continue;
    std::string second;
    if (s_.WaitAndCapture(&second, kLineEnd) < 0) break;
    CRoomRows::MessageInfo info;
    CRoomRows::ParseMessageInfo(second, &info);
    if (info.room < 0) {
      SetCode(PATROL_UNEXPECTED);
      break;
    }
    if (info.room != roomNumber) {
      // The room before is finished first: its list is released and its end notice posted while
      // roomIndex still names it. On the first message rebuild is false, so RebuildEnd returns
      // before it could use the index -1.
      if (open) open->Release();
      open.reset();
      RebuildEnd(roomIndex, &rebuild);
      roomIndex = tree->FindByIdKindNumber(f, tree->GetId(f).c_str(), kind, info.room);
      // The room must be in the tree directly below this folder. Otherwise there is no list to
      // store into, and the read stops with an error code.
      if (roomIndex < 0 || tree->GetParent(roomIndex) != f) {
        SetCode(PATROL_UNEXPECTED);
        break;
      }
      roomNumber = info.room;
      open = std::make_unique<OpenRoom>(doc_, tree->GetAt(roomIndex));
      if (!*open || open->OpenBody() != 0) {
        SetCode(-3);
        break;
      }
    }
    std::string body;
    // Read before it is known whether the message is wanted. Skipping a known message without
    // taking its body off the stream would leave body lines to be parsed as headers.
    if (s_.WaitAndCapture(&body, kBodyEnd) < 0) break;
    CItemArray* list = open->list();
    const int existing = open->Find(head.number);
    if (existing >= 0 && list->GetSize(existing) > 0) continue;
    const std::string text = MessageText(line, second, body);
    // Taken before the write, since it is where this text will begin. An entry is created or
    // changed only after the write succeeded, so none points to text that is not there.
    const int offset = list->GetDataPosition();
    const int written = list->WriteDataString(text);
    if (written < 0) {
      SetCode(-3);
      break;
    }
    CItem item;
    item.m_nKind = KIND_MESSAGE;
    item.m_nNumber = head.number;
    item.m_nOffset = offset;
    item.m_nSize = written;
    item.m_nLines = BodyLines(body);
    item.m_time = info.time;
    item.m_nLink = info.link;
    item.m_nExtra = info.comments;
    item.m_nPatrol = patrol;
    item.SetId(head.id.c_str());
    item.SetName(head.handle.c_str());
    item.SetTitle(head.title.c_str());
    CItemRecord rec;
    rec.m_pItem = &item;
    const DWORD filled = ITEM_FIELD_OFFSET | ITEM_FIELD_LINES | ITEM_FIELD_SIZE | ITEM_FIELD_TIME | ITEM_FIELD_NAME |
                         ITEM_FIELD_LINK | ITEM_FIELD_EXTRA | ITEM_FIELD_PATROL;
    // The entry came from a title list and has no text yet. Only the fields in filled are written;
    // its number, ID, title and place in the list stay as they are.
    if (existing >= 0) {
      rec.m_nIndex = existing;
      rec.m_dwMask = filled;
      list->UpdateItem(&rec);
      s_.NotifyEntryChanged(list, existing);
      continue;
    }
    rec.m_nIndex = open->ParentFor(info.link);
    rec.m_dwMask =
        filled | ITEM_FIELD_KIND | ITEM_FIELD_NUMBER | ITEM_FIELD_ID | ITEM_FIELD_TITLE | ITEM_FIELD_LIST_VALUE;
    rec.m_nListValue = head.number;
    const int index = list->AppendItem(&rec);
    if (index < 0) continue;
    open->Added(head.number, index);
    s_.NotifyEntryAdded(list, index);
    if (info.comments > 0 && list->AdoptComments(index, head.number)) RebuildBegin(roomIndex, &rebuild);
  }
  // Reached from every break as well, so a room left halfway still gets the end notice that
  // matches its begin.
  if (open) open->Release();
  if (roomIndex >= 0) RebuildEnd(roomIndex, &rebuild);
}

// False makes DoRoomReservations stop; true lets it go on with the next entry, even when no
// message came. Whether this one is done is told by its reservation, not by the return value. The
// host must already stand in the room.
bool CConferenceRooms::ReadReserved(OpenRoom& open, int entry, bool patio, bool* bodyOpen) {
  CItemArray* list = open.list();
  const int number = list->GetNumber(entry);
  s_.SendCommand("#" + std::to_string(number) + "\r", FALSE);
  if (!*bodyOpen) {
    if (open.OpenBody() != 0) {
      SetCode(-3);
      return false;
    }
    *bodyOpen = true;
  }
  std::string line;
  if (s_.WaitAndCapture(&line, kLineEnd) < 0) return false;
  const char* roomP = PromptP(patio, false);
  const char* roomN = PromptN(patio, false);
  CRoomRows::MessageHead head;
  for (;;) {
    const int r = s_.ReadLine(&line, kGt, roomP, roomN);
    if (r < 0) return false;
    if (r != 0) return true;  // no message came; the reservation stays
    if (line.empty()) continue;
    if (line.compare(0, 2, kError) == 0) {
      // The host has no such message: reading it again would not help.
      list->ClearReservation(entry);
      s_.ReportEventText(IDS_ROOM_READ_REFUSED, list->GetTitle(entry));
      s_.WaitFor(kGt, roomP, roomN, TRUE);
      s_.NotifyEntryChanged(list, entry);
      return true;
    }
    if (line.size() < 16) return true;
    if (CRoomRows::ParseMessageHead(line, &head)) break;
  }
  // Copied because line is used again for the body lines below.
  const std::string first = line;
  std::string second;
  if (s_.WaitAndCapture(&second, kLineEnd) < 0) return false;
  std::string body;
  bool ended = false;
  for (;;) {
    const int r = s_.ReadLine(&line, kGt, kNext, kMore, roomP, roomN);
    if (r < 0) return false;
    if (r == 0) {
      if (line == kBodyEnd) {
        ended = true;
        // The host may be at its room prompt or may offer the next message, which gives 3 here.
        // That offer is declined with "E", so the host stands ready for the next entry's command.
        const int after = s_.WaitFor(kGt, roomP, roomN, kNext, TRUE);
        if (after < 0) return false;
        if (after == 3) {
          s_.SendCommand("E\r", FALSE);
          if (s_.WaitFor(kGt, roomP, roomN) < 0) return false;
        }
        break;
      }
      // Past the limit lines are still read but no longer kept, so the host's output is used up to
      // its end. The test comes before the append, so the body can pass the limit by one line.
      if (body.size() < CNavigator::kMaxOpening) body += line + "\r\n";
      continue;
    }
    if (r == 3) {
      s_.SendCommand("\r", FALSE);
      if (s_.WaitFor("\n") < 0) return false;
      continue;
    }
    if (r == 2) {
      s_.SendCommand("E\r", FALSE);
      if (s_.WaitFor(kGt, roomP, roomN) < 0) return false;
    }
    ended = true;
    break;
  }
  if (!ended) return false;
  CRoomRows::MessageInfo info;
  CRoomRows::ParseMessageInfo(second, &info);
  // An entry that already has text gets no second copy in the body file; only its reservation is
  // cleared.
  if (list->GetSize(entry) == 0) {
    const std::string text = MessageText(first, second, body);
    const int offset = list->GetDataPosition();
    const int written = list->WriteDataString(text);
    if (written < 0) {
      SetCode(-3);
      return false;
    }
    CItem item;
    item.m_nKind = KIND_MESSAGE;
    // Falls back to the number that was asked for when the header gave none.
    item.m_nNumber = head.number > 0 ? head.number : number;
    item.m_nOffset = offset;
    item.m_nSize = written;
    item.m_nLines = BodyLines(body);
    item.m_time = info.time;
    item.m_nLink = info.link;
    item.m_nExtra = info.comments;
    item.m_nPatrol = doc_.GetPatrolCounter();
    item.SetId(head.id.c_str());
    item.SetName(head.handle.c_str());
    item.SetTitle(head.title.c_str());
    CItemRecord rec;
    rec.m_pItem = &item;
    rec.m_nIndex = entry;
    rec.m_dwMask = ITEM_FIELD_NUMBER | ITEM_FIELD_OFFSET | ITEM_FIELD_LINES | ITEM_FIELD_KIND | ITEM_FIELD_EXTRA |
                   ITEM_FIELD_TIME | ITEM_FIELD_ID | ITEM_FIELD_TITLE | ITEM_FIELD_NAME | ITEM_FIELD_LINK |
                   ITEM_FIELD_PATROL | ITEM_FIELD_SIZE;
    list->UpdateItem(&rec);
  }
  list->ClearReservation(entry);
  s_.NotifyEntryChanged(list, entry);
  return true;
}

bool CConferenceRooms::DeleteReserved(OpenRoom& open, int entry, bool patio) {
  CItemArray* list = open.list();
  s_.SendCommand("RD " + std::to_string(list->GetNumber(entry)) + "\r", FALSE);
  const int r = s_.WaitFor(navprompt::kColon, kErrorLine);
  if (r < 0) return false;
  bool confirmed = false;
  if (r == 0) {
    s_.SendCommand("\r", FALSE);
    if (s_.WaitFor(navprompt::kColon) < 0) return false;
    s_.SendCommand("1\r", FALSE);
    confirmed = true;
  } else {
    // A refusal is reported and the reservation stays, yet the method returns true so that the
    // other entries still get their turn.
    s_.ReportEventText(IDS_ROOM_DELETE_FAILED, list->GetTitle(entry));
  }
  if (s_.WaitFor(kGt, PromptP(patio, false), PromptN(patio, false), TRUE) < 0) return false;
  if (confirmed && s_.GetResult() == 0) {
    // The entry is marked and kept, not removed, so the indexes used by the caller's loop remain
    // valid.
    list->SetFlagBits(entry, ITEM_GONE, ITEM_GONE);
    list->ClearReservation(entry);
  }
  s_.NotifyEntryChanged(list, entry);
  return true;
}

void CConferenceRooms::DoRoomReservations(CItemRecord* room) {
  CItemArray* tree = s_.m_pPlaceTree;
  if (s_.GetResult() != 0 || !tree || !room || !room->m_pItem) return;
  if (!s_.HasPendingReservations(room->m_nIndex)) return;
  OpenRoom open(doc_, room->m_pItem);
  if (!open) return;
  CItemArray* list = open.list();
  const bool patio = IsPatio(room->m_pItem);
  // m_nFirstPending is where the search may begin; a negative value means nothing was pending and
  // is raised to 0.
  const int start = std::max(0, list->m_nFirstPending.load());
  // A first pass spreads "read with comments" to the direct replies. A reply at a higher index is
  // reached later in the same pass and hands it on. Clearing comes after spreading: entry 10 with
  // text and reply 14 without leaves only 14 to be fetched.
  for (int i = start; i < list->GetCount(); ++i) {
    if (list->GetFlags(i) & PATROL_SKIP_ONCE) continue;
    const int state = list->GetReservation(i);
    if (state == ENTRY_RSV_READ_COMMENTS)
      // Only messages are read: a reserved post under it stays a post.
      for (int c = list->GetFirstChild(i); c >= 0; c = list->GetNextSibling(c))
        if (list->GetKind(c) == KIND_MESSAGE) list->SetReservation(c, ENTRY_RSV_READ_COMMENTS);
    if ((state == ENTRY_RSV_READ || state == ENTRY_RSV_READ_COMMENTS) && list->GetSize(i) > 0)
      list->ClearReservation(i);
  }
  int firstPending = -1;
  auto note = [&](int i) {
    if (firstPending < 0) firstPending = i;
  };
  bool bodyOpen = false;
  for (int i = start; i < list->GetCount() && s_.GetResult() == 0; ++i) {
    // The mark holds an entry back for one run: it is removed here and the entry is noted as
    // pending, so the next run handles it.
    if (list->GetFlags(i) & PATROL_SKIP_ONCE) {
      list->SetFlagBits(i, 0, PATROL_SKIP_ONCE);
      note(i);
      continue;
    }
    const int state = list->GetReservation(i);
    if (state == ENTRY_RSV_READ || state == ENTRY_RSV_READ_COMMENTS || state == ENTRY_RSV_DELETE) {
      if (GoTo(room) != 0) {
        note(i);
        break;
      }
      const bool went =
          state == ENTRY_RSV_DELETE ? DeleteReserved(open, i, patio) : ReadReserved(open, i, patio, &bodyOpen);
      // The reservation is looked at again after the attempt, since a call can return true and
      // still leave it standing.
      if (list->GetReservation(i) >= ENTRY_RSV_READ) note(i);
      if (!went) break;
    } else if (state >= ENTRY_RSV_READ) {
      note(i);
    }
  }
  // Stored only after an undisturbed run. After an error the loop may not have seen every entry,
  // and the old starting point is kept.
  if (s_.GetResult() == 0) list->SetFirstPending(firstPending);
}

BOOL CConferenceRooms::PostReservedInRoom(CItemRecord* room) {
  CItemArray* tree = s_.m_pPlaceTree;
  if (s_.GetResult() != 0 || !tree || !room || !room->m_pItem) return FALSE;
  if (!s_.HasPendingReservations(room->m_nIndex)) return FALSE;
  OpenRoom open(doc_, room->m_pItem);
  if (!open) return FALSE;
  CItemArray* list = open.list();
  const bool patio = IsPatio(room->m_pItem);
  const int r0 = room->m_nIndex;
  int firstPending = -1;
  auto note = [&](int i) {
    if (firstPending < 0) firstPending = i;
  };
  BOOL posted = FALSE;
  for (int i = std::max(0, list->m_nFirstPending.load()); i < list->GetCount() && s_.GetResult() == 0; ++i) {
    const int state = list->GetReservation(i);
    const DWORD flags = list->GetFlags(i);
    if (state != ENTRY_RSV_POST) {
      // The start index is shared with DoRoomReservations, which runs after this method.
      // Reservations to read or delete must be noted here although they are not handled, or that
      // pass would begin behind them.
      if (state >= ENTRY_RSV_READ || (flags & PATROL_SKIP_ONCE)) note(i);
      continue;
    }
    if (flags & PATROL_SKIP_ONCE) {
      list->SetFlagBits(i, 0, PATROL_SKIP_ONCE);
      note(i);
      continue;
    }
    if (GoTo(room) != 0) {
      note(i);
      break;
    }
    // A comment hangs under the message it answers; the list's head is no message.
    const int parent = list->GetParent(i);
    const bool comment = parent >= 0 && list->GetKind(parent) == KIND_MESSAGE;
    if (comment) {
      s_.SendCommand("COM\r", FALSE);
    } else {
      // A new message is first asked for its attribute, which is answered with 1; a comment gets
      // no such question. Both then wait for the same text entry prompt.
      s_.SendCommand("SAY\r", FALSE);
      s_.WaitFor(kAttribute);
      s_.WaitFor(navprompt::kColon);
      s_.SendCommand("1\r", FALSE);
    }
    s_.WaitFor(kTextEntry);
    s_.WaitFor("\n");
    if (!(flags & kPostNoSubject)) s_.SendCommand("SUB:" + OneLine(list->GetTitle(i)) + "\r", FALSE);
    if (comment) s_.SendCommand("RE:" + std::to_string(list->GetNumber(parent)) + "\r", FALSE);
    int bytes = 0;
    if (s_.SendReservedText(list, i, room->m_szText, &bytes) == 0 && s_.GetResult() == 0) {
      // No text came (the composition is gone or empty): nothing is posted.
      s_.SendCommand("/E\r", FALSE);
      s_.WaitFor(PromptP(patio, true), PromptN(patio, true));
      s_.ReportEventText(IDS_ROOM_POST_REFUSED, list->GetTitle(i));
      note(i);
      continue;
    }
    s_.SendCommand("/POST\r", FALSE);
    std::string answer;
    const int r = s_.WaitAndCapture(&answer, PromptP(patio, true), PromptN(patio, true));
    if (r < 0) {
      note(i);
      break;
    }
    if (answer.find(kError) != std::string::npos || answer.find(kReadOnly) != std::string::npos) {
      // The host did not take it: the text stays for the user.
      s_.ReportEventText(IDS_ROOM_POST_REFUSED, list->GetTitle(i));
      note(i);
      continue;
    }
    // The count tells whether the entry was really deleted. If entry 5 is gone, the old entry 6 is
    // now 5; --i followed by the loop's ++i visits 5 again, so it is not skipped. The numbers are
    // indexed anew because the later entries have moved.
    const int before = list->GetCount();
    s_.RequestDeleteItem(list, i, 0);
    posted = TRUE;
    tree->SetExtra(r0, tree->GetExtra(r0) + 1);
    if (list->GetCount() < before) {
      open.Reindex();
      --i;
    } else {
      // Not deleted: it must not go to the host a second time.
      list->ClearReservation(i);
    }
  }
  if (s_.GetResult() == 0) list->SetFirstPending(firstPending);
  return posted;
}
