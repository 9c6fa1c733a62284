/*
 * Moves the host session to a record's place by sending commands and waiting for the prompts that
 * answer them. GoToPlace compares the target with s_.m_pCurrent, enters the surrounding forum or
 * patio when that differs, and then makes the last step. Which command is sent depends on where
 * the session stands, so m_pCurrent has to match the host's position. A wait yields the position
 * of the matched prompt in its argument list, or a negative code. The move steps return 0 on
 * success, and anything else ends the move. Opening texts met on the way are handed to the
 * document.
 */
#include "patrol/areas/Navigator.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "patrol/PatrolContext.h"
#include "patrol/PatrolSession.h"
#include "patrol/areas/ForumTitle.h"
#include "patrol/areas/NavigatorDocument.h"
#include "patrol/areas/NavigatorPrompts.h"
#include "patrol/areas/NavigatorStrings.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"
#include "store/Syntax.h"

using namespace navprompt;

namespace {

// How often a wrong password is answered before the place is given up.
constexpr int kPasswordAnswers = 5;

// The formats used here fit the buffer with room to spare: "LIB %d\r" with the longest int,
// -2147483648, takes 16 characters and the terminator.
std::string Number(const char* format, int n) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, n);
  return buffer;
}

// A password sent to the host ends at its CR: no control byte may be in it.
bool IsSendablePassword(const char* password) {
  for (const char* p = password; *p; ++p) {
    // Compared as unsigned, because a byte such as 0x83 in double-byte text would be negative as a
    // signed char and be taken for a control byte.
    if (static_cast<unsigned char>(*p) < 0x20) return false;
  }
  return true;
}

void AppendCapped(std::string* text, const std::string& piece) {
  // Leaving early at the limit also keeps the unsigned subtraction below from wrapping. With 10
  // bytes of room and a piece of 25, the first 10 are kept and later pieces are dropped.
  if (text->size() >= CNavigator::kMaxOpening) return;
  text->append(piece, 0, std::min(piece.size(), CNavigator::kMaxOpening - text->size()));
}

void DropLeadingLf(std::string* text) {
  if (!text->empty() && (*text)[0] == '\n') text->erase(0, 1);
}

bool IsMailKind(int kind) {
  return kind == KIND_RECEIVED_MAIL_PLACE || kind == KIND_OUTGOING_MAIL_PLACE || kind == KIND_MAIL_FOLDER ||
         kind == KIND_MAIL_SEND_LOG;
}

}  // namespace

CNavigator::CNavigator(CPatrolSession& session, NavigatorDocument& document) : s_(session), doc_(document) {}

// Null marks the end of a chain: a negative parent index, a missing tree or a null item. The loops
// in ForumOf and PatioOf stop on it.
CItem* CNavigator::ParentOf(const CItem* item) const {
  if (!item || !s_.m_pPlaceTree || item->m_nParent < 0) return nullptr;
  return s_.m_pPlaceTree->GetAt(item->m_nParent);
}

// The item itself counts, so a forum is its own forum. Null means that the item lies outside any
// forum, which GoToPlace treats as "has to be entered".
CItem* CNavigator::ForumOf(const CItem* item) const {
  // Bounded by the tree's size, so that a damaged parent chain ends.
  const int limit = s_.m_pPlaceTree ? s_.m_pPlaceTree->GetCount() : 0;
  for (int i = 0; item && i <= limit; ++i) {
    if (item->m_nKind == KIND_FORUM) return const_cast<CItem*>(item);
    item = ParentOf(item);
  }
  return nullptr;
}

// Kinds other than a patio and its rooms give null without a climb, so a session standing
// elsewhere makes GoToPlace enter the patio afresh.
CItem* CNavigator::PatioOf(const CItem* item) const {
  if (!item) return nullptr;
  if (item->m_nKind == KIND_PATIO) return const_cast<CItem*>(item);
  if (item->m_nKind != KIND_PATIO_CONFERENCE) return nullptr;
  const int limit = s_.m_pPlaceTree ? s_.m_pPlaceTree->GetCount() : 0;
  for (int i = 0; item && i <= limit; ++i) {
    if (item->m_nKind == KIND_PATIO) return const_cast<CItem*>(item);
    item = ParentOf(item);
  }
  return nullptr;
}

// The comparison ends at the terminator or at the size of the userId field, whichever comes first.
// The place must not be null.
bool CNavigator::IsOwn(const CItem* place) const {
  return std::strncmp(place->m_szId, s_.GetContext()->userId, sizeof s_.GetContext()->userId) == 0;
}

// Reports the place by its title and turns the failure into a return code. A code already set in
// the session wins over the plain skip, so a broken session is not mistaken for one place that
// could not be reached.
int CNavigator::Unreachable(UINT id, const CItem* place) {
  s_.ReportEventText(id, place ? place->m_szTitle : "");
  const int code = s_.GetResult();
  return code != 0 ? code : PATROL_PLACE_SKIPPED;
}

// ------------------------------------------------------------------ GoToPlace

int CNavigator::GoToPlace(CItemRecord* record) {
  // A session that already has a result code gets no further commands; the code is passed on
  // unchanged.
  if (const int code = s_.GetResult()) return code;
  CItem* target = record ? record->m_pItem : nullptr;
  if (!target) return PATROL_PLACE_SKIPPED;
  CItem* current = s_.m_pCurrent;
  const int kind = target->m_nKind;

  bool forumEntered = false;
  // A range test over the kind values, so it depends on their order in the enumeration. A
  // conference folder needs nothing beyond the forum entry: the switch below sends it to
  // MoveToService, which returns 0.
  if (kind >= KIND_CONFERENCE_FOLDER && kind <= KIND_LIBRARY) {
    const CItem* to = ForumOf(target);
    const CItem* from = ForumOf(current);
    // Forums are compared by short name, so a move between two places of the same forum skips the
    // entry and its opening text.
    if (!from || !to || std::strcmp(from->m_szId, to->m_szId) != 0) {
      if (const int r = EnterForumRetry(record)) return r;
      forumEntered = true;
    }
  }

  bool patioEntered = false;
  if (kind == KIND_PATIO || kind == KIND_PATIO_CONFERENCE) {
    CItem* to = PatioOf(target);
    if (!to) return Unreachable(IDS_PATIO_UNREACHABLE, target);
    const CItem* from = PatioOf(current);
    if (!from || std::strcmp(from->m_szId, to->m_szId) != 0) {
      if (const int r = EnterPatio(record, to)) return r;
      patioEntered = true;
    }
  }

  int r = 0;
  switch (kind) {
    case KIND_HOME_PARTY: r = EnterHomeParty(target, current); break;
    case KIND_LIBRARY_FOLDER:
    case KIND_CONFERENCE:
    case KIND_LIBRARY: r = MoveInForum(target, current, forumEntered); break;
    case KIND_PATIO_CONFERENCE: {
      // After a fresh patio entry the old current place no longer says where the host is, so it is
      // left out of account. Going from room 3 to room 5 of one patio sends "RX 5", after an entry
      // just "5", and from room 5 to room 5 nothing.
      const bool sameRoom = !patioEntered && current && current->m_nKind == KIND_PATIO_CONFERENCE &&
                            current->m_nNumber == target->m_nNumber;
      if (sameRoom) break;
      const bool fromRoom = !patioEntered && current && current->m_nKind == KIND_PATIO_CONFERENCE;
      s_.SendCommand(Number(fromRoom ? "RX %d\r" : "%d\r", target->m_nNumber), TRUE);
      const int w = s_.WaitFor(kPatioRoomN, kPatioRoomP, kTop);
      if (w < 0) return w;
      if (w == 2) return Unreachable(IDS_ROOM_UNREACHABLE, target);
      break;
    }
    default: r = MoveToService(target, current); break;
  }
  if (r != 0) return r;
  // Reached only when the steps above returned 0. On a failure the current place is not set to the
  // target.
  s_.m_pCurrent = target;
  return s_.GetResult();
}

int CNavigator::MoveInForum(CItem* target, CItem* current, bool forumEntered) {
  const int currentKind = current ? current->m_nKind : KIND_ROOT;
  switch (target->m_nKind) {
    case KIND_LIBRARY_FOLDER: {
      // m_bLibraryFolder suppresses "LIB" for one move, even right after a forum entry. It is
      // cleared whether or not it made a difference, so it cannot affect a later move.
      const bool move = !s_.m_bLibraryFolder && (forumEntered || currentKind != KIND_LIBRARY_FOLDER);
      s_.m_bLibraryFolder = FALSE;
      if (!move) return 0;
      s_.SendCommand("LIB\r", TRUE);
      const int w = s_.WaitFor(kTop, kForum);
      // The menu prompt means the library menu opened; the forum prompt coming back means the
      // command led nowhere.
      if (w < 0) return w;
      if (w == 1) return Unreachable(IDS_LIBRARY_UNREACHABLE, target);
      return 0;
    }
    case KIND_CONFERENCE: {
      // Within the conferences the room is changed directly: "RX n" from another room, the bare
      // number from the conference folder. Landing at the menu or forum prompt instead of a room
      // prompt counts as unreachable.
      if (!forumEntered && (currentKind == KIND_CONFERENCE || currentKind == KIND_CONFERENCE_FOLDER)) {
        if (currentKind == KIND_CONFERENCE) {
          // The same room: nothing to send and nothing to wait for.
          if (current->m_nNumber == target->m_nNumber) return 0;
          s_.SendCommand(Number("RX %d\r", target->m_nNumber), FALSE);
        } else {
          s_.SendCommand(Number("%d\r", target->m_nNumber), FALSE);
        }
        const int w = s_.WaitFor(kRoomN, kRoomP, kTop, kForum);
        if (w < 0) return w;
        if (w >= 2) return Unreachable(IDS_ROOM_UNREACHABLE, target);
        return 0;
      }
      const std::string command = Number("MES %d\r", target->m_nNumber);
      s_.SendCommand(command, FALSE);
      // The command's echo is waited for first, so that the text captured next starts behind it
      // and "MES 7" does not end up in the stored opening.
      if (const int w = s_.WaitFor(command + "\n"); w < 0) return w;
      std::string text;
      const int w = s_.WaitAndCapture(&text, kRoomN, kRoomP, kReadOnlyN, kReadOnlyP, kTop);
      if (w < 0) return w;
      // Prompts 0 to 3 are arrivals, the read-only ones included; 4 is the menu. The captured text
      // is stored under the room's parent, not under the room.
      if (w == 4) return Unreachable(IDS_ROOM_UNREACHABLE, target);
      doc_.StoreOpeningText(text, ParentOf(target), 0, 0);
      return 0;
    }
    case KIND_LIBRARY: {
      // Read and cleared before the choice, so a requested re-entry holds for one move. It forces
      // "LIB n" even when the session is already in that library.
      const bool reentry = s_.m_bLibraryReentry;
      s_.m_bLibraryReentry = FALSE;
      if (!forumEntered && currentKind == KIND_LIBRARY_FOLDER) {
        s_.SendCommand(Number("%d\r", target->m_nNumber), FALSE);
      } else if (forumEntered || currentKind != KIND_LIBRARY || current->m_nNumber != target->m_nNumber || reentry) {
        s_.SendCommand(Number("LIB %d\r", target->m_nNumber), FALSE);
      } else {
        return 0;  // already in that library
      }
      const int w = s_.WaitFor(kLibrary, kTop, kForum);
      if (w < 0) return w;
      if (w != 0) return Unreachable(IDS_LIBRARY_UNREACHABLE, target);
      return 0;
    }
    default: return 0;
  }
}

int CNavigator::MoveToService(CItem* target, CItem* current) {
  const int kind = target->m_nKind;
  const int currentKind = current ? current->m_nKind : KIND_ROOT;
  if (IsMailKind(kind)) {
    // The mail kinds share one entry, so moving from the received mail to the send log, for
    // example, sends nothing.
    if (IsMailKind(currentKind)) return 0;
    s_.SendCommand("MAIL\r", TRUE);
    if (const int w = s_.WaitFor(kTop, kMail); w < 0) return w;
    s_.ReportEvent(IDS_MAIL_ENTERED);
    return 0;
  }
  switch (kind) {
    case KIND_BILLING: {
      s_.SendCommand("GO BILL\r", TRUE);
      const int w = s_.WaitFor(kTop);
      return w < 0 ? w : 0;
    }
    case KIND_SERVICE_NOTICES: {
      if (currentKind == KIND_SERVICE_NOTICES) return 0;
      s_.SendCommand("GO NEW\r", TRUE);
      const int w = s_.WaitFor(kWeeklyNew, kNoNews);
      if (w < 0) return w;
      if (w == 1) {
        // The position is set here and a nonzero code returned, which keeps GoToPlace from
        // overwriting it with the target. The next move then starts from the tree's first item.
        if (const int g = s_.WaitFor(kGt); g < 0) return g;
        // Nothing new: the host stays at its top.
        if (s_.m_pPlaceTree && s_.m_pPlaceTree->GetCount() > 0) s_.m_pCurrent = s_.m_pPlaceTree->GetAt(0);
        return PATROL_PLACE_SKIPPED;
      }
      return 0;
    }
    case KIND_CLIP_SERVICE: {
      // Leaving a folder with "E" may raise a question about deleting. A bare CR answers it, and
      // the menu prompt must follow before the service counts as reached.
      if (currentKind == KIND_CLIP_FOLDER) {
        s_.SendCommand("E\r", TRUE);
        const int w = s_.WaitFor(kTop, kDeleteQuestion);
        if (w < 0) return w;
        if (w == 1) {
          if (const int c = s_.WaitFor(kBareColon); c < 0) return c;
          s_.SendCommand("\r", TRUE);
          if (const int t = s_.WaitFor(kTop); t < 0) return t;
        }
      } else if (currentKind != KIND_CLIP_SERVICE) {
        s_.SendCommand("GO CLIP\r", TRUE);
        if (const int w = s_.WaitFor(kTop); w < 0) return w;
      }
      return 0;
    }
    default: return 0;  // nothing beyond the forum and patio entries
  }
}

// ------------------------------------------------------------- patio, home party

int CNavigator::EnterPatio(CItemRecord* record, CItem* patio) {
  // For the user's own patio the id line stays empty and no password is asked for, so neither
  // stored value is checked or sent.
  const bool own = IsOwn(patio);
  // Stored values go into host commands: refuse what could end a command early.
  if (!own && (!IsValidUserID(patio->m_szId) || !IsSendablePassword(patio->m_szKey)))
    return Unreachable(IDS_PATIO_UNREACHABLE, patio);
  s_.SendCommand("GO PATIO\r", TRUE);
  if (s_.WaitFor(kTop) < 0) return Unreachable(IDS_PATIO_UNREACHABLE, patio);
  s_.SendCommand("2\r", TRUE);
  if (s_.WaitFor(kColon) < 0) return Unreachable(IDS_PATIO_UNREACHABLE, patio);
  if (!own) s_.SendCommand(patio->m_szId, TRUE);
  s_.SendCommand("\r", TRUE);
  if (!own) {
    const int w = s_.WaitFor(kPasswordQuestion, kTop);
    // Covers a failed wait as well as the menu prompt, which shows up when the host did not accept
    // the id. The password is sent only in answer to its question.
    if (w != 0) return Unreachable(IDS_PATIO_UNREACHABLE, patio);
    s_.SendCommand(patio->m_szKey, FALSE);
    s_.SendCommand("\r", TRUE);
  }
  std::string text;
  int r = ReadPatioOpening(&text);
  // The waits in this dialogue are not tested one by one; the second reading and the session's
  // result decide. That reading clears the text first, so the agreement is not stored, and a
  // second agreement question gives the place up instead of looping. The record's text is sent as
  // the name.
  if (r == 1) {
    // The agreement question, answered once per entry.
    s_.WaitFor(kBareColon);
    s_.SendCommand("1\r", TRUE);
    s_.WaitFor(kName);
    s_.WaitFor(kBareColon);
    s_.SendCommand(record->m_szText, TRUE);
    s_.SendCommand("\r", FALSE);
    s_.WaitFor(kConfirm);
    s_.WaitFor(kBareColon);
    s_.SendCommand("1\r", TRUE);
    r = ReadPatioOpening(&text);
    if (r == 1) r = PATROL_PLACE_SKIPPED;
  }
  // Negative codes from the reading, such as the skip after a refused password, are reported here
  // once and replaced by Unreachable's code.
  if (r < 0 || s_.GetResult() != 0) return Unreachable(IDS_PATIO_UNREACHABLE, patio);
  doc_.StoreOpeningText(text, patio, 0, 0);
  s_.ReportEventText(IDS_PATIO_ENTERED, patio->m_szTitle);
  return 0;
}

int CNavigator::EnterHomeParty(CItem* target, CItem* current) {
  const bool inHomeParty = current && current->m_nKind == KIND_HOME_PARTY;
  if (inHomeParty && std::strcmp(current->m_szId, target->m_szId) == 0) return 0;
  const bool own = IsOwn(target);
  // The id is checked even for the user's own home party, since "MOV" carries it in that case too.
  // The own password is not sent and so not checked.
  if (!IsValidUserID(target->m_szId) || (!own && !IsSendablePassword(target->m_szKey)))
    return Unreachable(IDS_HOME_PARTY_UNREACHABLE, target);
  // From one home party to another "MOV" with the id is enough; from elsewhere the way leads
  // through the menu, where an empty line selects the user's own.
  if (inHomeParty) {
    s_.SendCommand(std::string("MOV ") + target->m_szId + "\r", TRUE);
  } else {
    s_.SendCommand("GO HP\r", FALSE);
    if (s_.WaitFor(kTop) < 0) return Unreachable(IDS_HOME_PARTY_UNREACHABLE, target);
    s_.SendCommand("1\r", FALSE);
    if (s_.WaitFor(kColon) < 0) return Unreachable(IDS_HOME_PARTY_UNREACHABLE, target);
    if (!own) s_.SendCommand(target->m_szId, TRUE);
    s_.SendCommand("\r", TRUE);
  }
  if (!own) {
    const int w = s_.WaitFor(kPasswordQuestion, kTop);
    if (w != 0) return Unreachable(IDS_HOME_PARTY_UNREACHABLE, target);
    s_.SendCommand(std::string(target->m_szKey) + "\r", FALSE);
    // Lets the CR after the password go by before the capture begins, so it is not taken into the
    // opening.
    s_.WaitFor("\r");
  }
  std::string text;
  const int r = ReadHomePartyOpening(&text);
  if (r != 0 || s_.GetResult() != 0) return Unreachable(IDS_HOME_PARTY_UNREACHABLE, target);
  // Leading line breaks are cut off; a text of nothing else is stored as empty. The view points
  // into text, which outlives the call.
  const size_t start = text.find_first_not_of("\r\n");
  doc_.StoreOpeningText(start == std::string::npos ? std::string_view() : std::string_view(text).substr(start), target,
                        0, 0);
  s_.ReportEventText(IDS_HOME_PARTY_ENTERED, target->m_szTitle);
  return 0;
}

// ---------------------------------------------------------------------- forums

int CNavigator::EnterForumRetry(CItemRecord* record) {
  std::string newName;
  int r = EnterForum(record, TRUE, &newName);
  if (r != PATROL_FORUM_RENAMED) return r;
  s_.SendCommand("TT\r", TRUE);
  s_.WaitFor(kTop);
  if (const int code = s_.GetResult()) return code;
  newName.clear();
  r = EnterForum(record, FALSE, &newName);
  if (!newName.empty()) s_.ReportEventText(IDS_FORUM_SHORT_NAME_CHANGED, newName);
  return r;
}

// Each answer waits for its question, because the host takes the lines in order: the name, its
// confirmation, then the registration. EnterForum goes by the opening it reads afterwards, not by
// this return value.
int CNavigator::Join(const char* handleName) {
  s_.SendCommand("3\r", TRUE);
  s_.WaitFor(kName);
  s_.WaitFor(kColon);
  s_.SendCommand(handleName, FALSE);
  s_.SendCommand("\r", FALSE);
  s_.WaitFor(kConfirm);
  s_.WaitFor(kColon);
  s_.SendCommand("1\r", FALSE);
  s_.WaitFor(kRegister);
  s_.WaitFor(kColon);
  s_.SendCommand("1\r", FALSE);
  s_.WaitFor(kRegistered);
  return s_.GetResult();
}

int CNavigator::EnterForum(CItemRecord* record, BOOL failOnRename, std::string* newName) {
  if (const int code = s_.GetResult()) return code;
  CItem* place = record ? record->m_pItem : nullptr;
  CItem* forum = ForumOf(place);
  if (!forum) return Unreachable(IDS_FORUM_UNREACHABLE, place);
  // The short name goes into a host command.
  if (!CForumTitle::IsShortNameForm(forum->m_szId)) return Unreachable(IDS_FORUM_UNREACHABLE, forum);
  s_.SendCommand(std::string("GO ") + forum->m_szId, TRUE);
  s_.SendCommand("\r", FALSE);

  std::string text;
  int r = ReadForumOpening(&text);
  if (r == 1) {
    // Not a member: the join procedure, once per entry.
    Join(record->m_szText);
    r = ReadForumOpening(&text);
    if (r == 1) r = PATROL_PLACE_SKIPPED;
  }
  if (r < 0) return Unreachable(IDS_FORUM_UNREACHABLE, forum);

  CForumTitle title;
  // The result of the reading goes along with the text: 0 for an opening that ended at the forum
  // prompt, 2 for one that ended at a menu.
  if (!CForumTitle::Split(text, r, &title)) return Unreachable(IDS_FORUM_UNREACHABLE, forum);
  if (title.shortName != forum->m_szId) {
    if (newName) *newName = title.shortName;
    // Returns before any setting is sent and before the opening is stored, so the first attempt
    // leaves nothing behind for the retry to undo.
    if (failOnRename) return PATROL_FORUM_RENAMED;
  }

  // A forum that shows its menu is told to stop; one without goes straight on.
  s_.SendCommand("SEND OFF\r", TRUE);
  int w = s_.WaitFor(kTop, kForum);
  // The menu prompt here means that menus are still on. After "SET MEN OFF" nothing but the forum
  // prompt is accepted; a menu once more or a failed wait becomes -1. The moves within a forum
  // rely on that prompt.
  if (w == 0) {
    s_.SendCommand("SET MEN OFF\r", FALSE);
    w = s_.WaitFor(kTop, kForum) == 1 ? 1 : -1;
  }
  if (w != 1) return Unreachable(IDS_FORUM_UNREACHABLE, forum);
  s_.SendCommand("SET PAG OFF\r", FALSE);
  if (const int p = s_.WaitFor(kForum); p < 0) return p;

  // Stored only after the settings went through, so a forum given up halfway does not replace its
  // opening.
  doc_.StoreOpeningText(title.opening, forum, 0, 0);
  s_.ReportEventText(IDS_FORUM_ENTERED, forum->m_szTitle);
  return 0;
}

// -------------------------------------------------------------------- openings

// 0 "\r\nFORUM>", 1 the join menu, 2 "\r\n＞" (after a menu); pages at
// "\r\nmore>" and "続き" are answered.
int CNavigator::ReadForumOpening(std::string* text) {
  static const std::string_view prompts[5] = {kForumCrLf, kJoinMenu, kTopCrLf, kMoreCrLf, kTsuzukiCrLf};
  // Runs parallel to prompts, entry by entry, and the count passed to MatchPrompts must equal the
  // length of both. A new prompt also shifts the numbers tested below and returned to EnterForum.
  static const BOOL mustEnd[5] = {FALSE, TRUE, TRUE, TRUE, FALSE};
  text->clear();
  for (int page = 0;; ++page) {
    std::string piece;
    const int r = s_.MatchPrompts(5, prompts, mustEnd, TRUE, &piece);
    AppendCapped(text, piece);
    if (r < 0) return r;
    if (r != 3 && r != 4) return r;
    // At most kMaxPages pages are answered with a CR; a further one gives the place up, so an
    // endless opening cannot hold the patrol.
    if (page >= kMaxPages) return PATROL_PLACE_SKIPPED;
    // "続き" is matched before its prompt is complete, so the closing ">" is awaited before the CR
    // goes out.
    if (r == 4 && s_.WaitFor(kGt) < 0) return s_.GetResult();
    s_.SendCommand("\r", FALSE);
  }
}

// 0 the room list, 1 the agreement question (the text without a leading LF);
// -20 for a refused password or a patio that is not set up.
int CNavigator::ReadPatioOpening(std::string* text) {
  static const std::string_view prompts[6] = {kPatioRoomList, kPatioAgreement, kWrongPassword,
                                              kMore,          kTsuzuki,        kPatioNotSetUp};
  static const BOOL mustEnd[6] = {FALSE, FALSE, FALSE, TRUE, FALSE, FALSE};
  text->clear();
  for (int page = 0;; ++page) {
    std::string piece;
    const int r = s_.MatchPrompts(6, prompts, mustEnd, TRUE, &piece);
    AppendCapped(text, piece);
    if (r < 0) return r;
    switch (r) {
      case 0:
      case 1: DropLeadingLf(text); return r;
      case 2:
        // Each CR is answered with the patio menu's prompt again.
        for (int n = 0;; ++n) {
          // Prompt 0 asks for another CR, the colon ends the loop. With kPasswordAnswers at 5, CRs
          // go out for n = 0 to 4, and the sixth prompt is left unanswered.
          const int w = s_.WaitFor(kTop, kColon);
          if (w < 0) return w;
          if (w != 0 || n == kPasswordAnswers) break;
          s_.SendCommand("\r", TRUE);
        }
        return PATROL_PLACE_SKIPPED;
      case 5:
        s_.WaitFor(kColon);
        s_.SendCommand("2\r", TRUE);
        if (const int w = s_.WaitFor(kTop, kColon); w < 0) return w;
        return PATROL_PLACE_SKIPPED;
      default: break;
    }
    // Only the two paging prompts, 3 and 4, get this far; the other cases have returned.
    if (page >= kMaxPages) return PATROL_PLACE_SKIPPED;
    if (r == 4 && s_.WaitFor(kGt) < 0) return s_.GetResult();
    s_.SendCommand("\r", FALSE);
  }
}

// 0 at "\nHP>" (the text without a leading LF); -20 for a refused password
// or a home party that is not set up.
int CNavigator::ReadHomePartyOpening(std::string* text) {
  text->clear();
  const int r = s_.WaitAndCapture(text, kHomeParty, kWrongPassword, kHomePartyNotSetUp);
  // The whole opening is captured in one wait, without pages, so the limit is applied afterwards
  // instead of piece by piece.
  if (text->size() > kMaxOpening) text->resize(kMaxOpening);
  if (r < 0) return r;
  if (r == 1) {
    // The password is asked again after each wrong one.
    for (int n = 0;; ++n) {
      // The colon comes first in this list, unlike in the patio's loop: here it is the repeated
      // password question that gets the next CR, and either other prompt ends the loop.
      const int w = s_.WaitFor(kColon, kTop, kHomeParty);
      if (w < 0) return w;
      if (w != 0 || n == kPasswordAnswers) break;
      s_.SendCommand("\r", TRUE);
    }
    return PATROL_PLACE_SKIPPED;
  }
  if (r == 2) {
    // The question about setting up a home party is answered with "2", and the prompt after it is
    // awaited so that the next command does not run into this dialogue.
    s_.WaitFor(kColon);
    s_.SendCommand("2\r", TRUE);
    if (const int w = s_.WaitFor(kColon, kTop, kHomeParty); w < 0) return w;
    return PATROL_PLACE_SKIPPED;
  }
  DropLeadingLf(text);
  return 0;
}
