/*
 * Reads, posts and deletes the messages of one board place over a prompt-driven host session. A
 * read sends one REA command, cuts the returned lines into messages at header lines and appends
 * each to the place's list, with its text in the list's data file. Posting walks the reserved
 * entries and plays the COM or DEL dialogue for each. Both directions first move the host with
 * CNavigator and hold the place's list for the length of the call. The session's result is the
 * shared stop signal: once it is non-zero, nothing more is stored and the posting walk ends.
 */
#include "patrol/areas/HomePartyArea.h"

#include <algorithm>
#include <string>

#include "patrol/PatrolDocument.h"
#include "patrol/PatrolSession.h"
#include "patrol/areas/BoardLines.h"
#include "patrol/areas/BoardPrompts.h"
#include "patrol/areas/HeldPlaceList.h"
#include "patrol/areas/Navigator.h"
#include "platform/FrameMessages.h"
#include "platform/Message.h"
#include "store/DisplayText.h"
#include "store/Item.h"
#include "store/ItemArray.h"

using namespace boardprompt;

CHomePartyArea::CHomePartyArea(CPatrolSession& session, PatrolDocument& document) : s_(session), doc_(document) {}

int CHomePartyArea::ReadHomeParty(CItemRecord* record) {
  CItemArray* tree = s_.m_pPlaceTree;
  if (!tree || !record || !record->m_pItem) return 0;
  if (const int r = CNavigator(s_, doc_).GoToPlace(record)) return r;
  const int placeIndex = record->m_nIndex;
  const DWORD placeFlags = tree->GetFlags(placeIndex);
  const bool fromPointer = (placeFlags & PLACE_SET_READ_POINTER) != 0;
  // The link holds the number before the first one wanted: a link of 41 sends "REA 42". Without
  // the pointer flag the host chooses what is new.
  if (fromPointer) s_.SendCommand("REA " + std::to_string(tree->GetLink(placeIndex) + 1) + "\r", TRUE);
  else s_.SendCommand("REA NEW\r", FALSE);

  HeldPlaceList list(doc_, record->m_pItem);
  if (!list) return 0;
  if (const int r = list.OpenBody()) {
    // The failure travels through the session's result, because the return value carries navigator
    // results only.
    s_.GetContext()->SetResult(r);
    return 0;
  }
  const bool split = (placeFlags & PLACE_SPLIT_HANDLE) != 0;
  const std::string separators = split ? tree->GetUserID(placeIndex) : std::string();
  const int patrol = doc_.GetPatrolCounter();
  const int32_t placeUid = tree->GetUniqueId(placeIndex);
  bool rebuild = false;

  bool have = false;
  CBoardLines::HomePartyHeader head;
  std::string text;
  int lines = 0;
  bool uuBegun = false;
  bool uuEnded = false;
  // Files the message gathered so far. It runs when the next header or the closing prompt proves
  // the message complete, and does nothing before the first header or after the session has
  // failed.
  auto store = [&]() {
    if (!have || s_.GetResult() != 0) return;
    // A message already in the list, by number, time and kind, is dropped here, before its text is
    // written, so reading a range again adds neither an entry nor bytes to the data file.
    if (list->FindByNumberKindTime(head.number, head.time, KIND_MESSAGE) >= 0) return;
    // The position has to be taken before the write, since it becomes the entry's offset.
    const int offset = list->GetDataPosition();
    const int written = list->WriteDataString(text);
    if (written < 0) {
      s_.GetContext()->SetResult(-3);
      return;
    }
    // The message it answers, or the list's head (index 0) for the top level.
    int parent = head.answered > 0 ? list->FindByNumberAndKind(head.answered, KIND_MESSAGE) : -1;
    if (parent < 0) parent = 0;
    CItem item;
    item.m_nNumber = head.number;
    item.m_nKind = KIND_MESSAGE;
    item.m_time = head.time;
    item.m_nLink = head.answered;
    item.m_nExtra = -1;
    item.m_nOffset = offset;
    item.m_nSize = written;
    item.m_nLines = lines;
    item.m_nPatrol = patrol;
    item.SetId(head.id.c_str());
    item.SetTitle(head.title.c_str());
    item.SetName(head.handle.c_str());
    item.m_strUserID = head.subject;
    DWORD mask = ITEM_FIELD_NUMBER | ITEM_FIELD_KIND | ITEM_FIELD_TIME | ITEM_FIELD_LINK | ITEM_FIELD_EXTRA |
                 ITEM_FIELD_OFFSET | ITEM_FIELD_SIZE | ITEM_FIELD_LINES | ITEM_FIELD_PATROL | ITEM_FIELD_ID |
                 ITEM_FIELD_TITLE | ITEM_FIELD_NAME | ITEM_FIELD_USER_ID | ITEM_FIELD_LIST_VALUE;
    // Only a message in which a begin line was followed by a line that is exactly "end" gets the
    // flag. One that breaks off before "end" is stored without it.
    if (uuEnded) {
      item.m_dwFlags = ITEM_HAS_UUENCODE;
      mask |= ITEM_FIELD_FLAGS;
    }
    CItemRecord rec;
    rec.m_pItem = &item;
    rec.m_nIndex = parent;
    rec.m_dwMask = mask;
    rec.m_nListValue = head.number;
    const int index = list->AppendItem(&rec);
    if (index < 0) return;
    s_.NotifyEntryAdded(list.get(), index);
    // The begin message goes out for the first adoption only, so that however many messages adopt
    // comments, it is matched by the single end message after the loop.
    if (list->AdoptComments(index, head.number) && !rebuild) {
      rebuild = true;
      s_.Post(qv::PostedMessage(WM_PLACE_REBUILD_BEGIN, s_.GetContext()->documentSerial, qv::PlaceRef{placeUid}));
    }
  };

  std::string line;
  bool ended = false;
  for (;;) {
    // 0 is a plain line, 1 the prompt that closes the listing, anything else a failure. On a
    // failure the message being gathered is not stored, so a text cut off half way never enters
    // the list.
    const int r = s_.ReadLine(&line, kHp);
    if (r == 1) {
      store();
      ended = true;
      break;
    }
    if (r != 0) break;
    if (CPatrolSession::IsMessageHeaderLine(line)) {
      // The previous message must be stored before the header is split, because head, text and the
      // counters are reused for the next one.
      store();
      have = true;
      CBoardLines::SplitHomePartyHeader(line, split, separators, &head);
      text.clear();
      lines = 0;
      uuBegun = uuEnded = false;
    }
    if (!have) continue;  // the text before the first message is not kept
    text += line;
    text += "\r\n";
    ++lines;
    if (!uuBegun) {
      if (line.size() >= 10 && line[0] == 'b' && IsUuBeginText(line)) uuBegun = true;
    } else if (line == "end") {
      uuEnded = true;
    }
  }
  // The read pointer has done its work once the host has shown the messages after it.
  if (fromPointer && ended && s_.GetResult() == 0) {
    tree->SetLink(placeIndex, 0);
    tree->SetFlagBits(placeIndex, 0, PLACE_SET_READ_POINTER);
  }
  if (rebuild)
    s_.Post(qv::PostedMessage(WM_PLACE_REBUILD_END, s_.GetContext()->documentSerial, qv::PlaceRef{placeUid}));
  return 0;
}

// Plays the whole COM dialogue for one entry. The caller must have moved the host to the place
// first. Success is judged at the end: no prompt after "/POST" is a failure, and a diamond mark in
// the captured answer is a refusal, which is also reported to the user.
bool CHomePartyArea::PostOne(CItemRecord* record, CItemArray* list, int entry) {
  CItemArray* tree = s_.m_pPlaceTree;
  const int placeIndex = record->m_nIndex;
  s_.SendCommand("COM\r", FALSE);
  s_.WaitFor(kHandleAndTitle);
  s_.WaitFor(kColonLine);
  // A comment: an entry below the message it answers, or one at the top
  // that keeps the number it answers (as a new comment is reserved).
  const int parent = list->GetParent(entry);
  // Index 0 is the list's head, not a message. An entry below index 7, whose number is 120,
  // answers 120; an entry below the head gets 0 here and falls back to the number kept in
  // m_nExtra2.
  int answered = parent > 0 ? list->GetNumber(parent) : 0;
  if (answered <= 0) {
    // GetAt hands out a pointer to the list's own item, so the number is copied while the lock is
    // held.
    qv::CriticalSectionLock lock(list->m_csItems);
    if (const CItem* item = list->GetAt(entry)) answered = item->m_nExtra2;
  }
  const bool putHandle = (tree->GetFlags(placeIndex) & PLACE_SPLIT_HANDLE_POST) != 0;
  s_.SendCommand(CBoardLines::HomePartySubjectLine(record->m_szText, tree->GetFilePath(placeIndex), putHandle, answered,
                                                   list->GetTitle(entry)),
                 FALSE);
  s_.WaitFor(kConfirm);
  s_.WaitFor(kColonLine);
  s_.SendCommand("1\r", FALSE);
  s_.WaitFor(kTextEntry);
  int bytes = 0;
  s_.SendReservedText(list, entry, record->m_szText, &bytes);
  s_.SendCommand("/POST\r", FALSE);
  std::string answer;
  if (s_.WaitAndCapture(&answer, kHpLine, kTop) < 0) return false;
  if (answer.find(kDiamond) != std::string::npos) {
    s_.ReportEventText(IDS_HOME_PARTY_POST_REFUSED, list->GetTitle(entry));
    return false;
  }
  return true;
}

int CHomePartyArea::PostHomeParty(CItemRecord* record) {
  CItemArray* tree = s_.m_pPlaceTree;
  if (s_.GetResult() != 0 || !tree || !record || !record->m_pItem) return 0;
  if (!s_.HasPendingReservations(record->m_nIndex)) return 0;
  HeldPlaceList list(doc_, record->m_pItem);
  if (!list) return 0;
  int noted = -1;
  // Keeps the lowest index that still has work. It becomes the place where the next walk begins,
  // or -1 when nothing is left over.
  auto note = [&noted](int i) {
    if (noted < 0 || i < noted) noted = i;
  };
  int posted = 0;
  for (int i = std::max(0, list->m_nFirstPending.load()); i < list->GetCount() && s_.GetResult() == 0; ++i) {
    // The flag holds an entry back for one walk: it is cleared now and the entry noted, so the
    // next walk takes it.
    if (list->GetFlags(i) & PATROL_SKIP_ONCE) {
      list->SetFlagBits(i, 0, PATROL_SKIP_ONCE);
      note(i);
      continue;
    }
    const int state = list->GetReservation(i);
    if (state == ENTRY_RSV_POST) {
      if (CNavigator(s_, doc_).GoToPlace(record) != 0) {
        note(i);
        break;
      }
      if (!PostOne(record, list.get(), i)) {
        // The entry and its text stay for the user.
        note(i);
        continue;
      }
      const int before = list->GetCount();
      s_.RequestDeleteItem(list.get(), i, 0);
      posted = 1;
      // Removing entry 5 slides the next one into index 5; stepping back lets the loop's ++i land
      // on 5 again instead of jumping over it.
      if (list->GetCount() < before) --i;
      else list->ClearReservation(i);  // not deleted: it must not go to the host again
    } else if (state == ENTRY_RSV_DELETE) {
      if (CNavigator(s_, doc_).GoToPlace(record) != 0) {
        note(i);
        break;
      }
      s_.SendCommand("DEL " + std::to_string(list->GetNumber(i)) + "\r", FALSE);
      // 0 means the host asks for confirmation, which "1" gives. 1 means it does not know the
      // number; the message counts as gone in that case too, so both answers lead to the marking
      // below.
      const int m = s_.WaitFor(kColonLine, kBadNumber);
      if (m < 0) {
        note(i);
        break;
      }
      if (m == 0) s_.SendCommand("1\r", FALSE);
      if (s_.WaitFor(kHpLine, kTop) < 0) {
        note(i);
        break;
      }
      list->SetFlagBits(i, ITEM_GONE, ITEM_GONE);
      list->ClearReservation(i);
      list->m_bDirty = TRUE;
      s_.NotifyEntryChanged(list.get(), i);
    }
  }
  // After a failure the old mark stays, because the entries behind the stopping point were not
  // looked at and are not in noted.
  if (s_.GetResult() == 0) list->SetFirstPending(noted);
  return posted;
}
