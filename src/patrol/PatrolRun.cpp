/*
 * Takes one patrol from connecting to the log-out and hang-up. The context's result code governs
 * all of it: while it is zero the walk goes on, and a nonzero code stops the loops, keeps further
 * commands from being sent and selects the end rule. What the banner announced travels as flags
 * into the mail pass, which runs before the pass over the other places. Each place is put into a
 * reused record by TakePlace, and Named completes that record just before a step receives it. Home
 * parties are only noted on the way and visited when the second pass has run to its end.
 */
#include "patrol/PatrolRun.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "patrol/PatrolBanner.h"
#include "patrol/PatrolDocument.h"
#include "patrol/PatrolSession.h"
#include "patrol/PatrolStrings.h"
#include "platform/FrameMessages.h"
#include "platform/StringTable.h"
#include "platform/UiChannel.h"
#include "store/Dates.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"

namespace {

// The actions of the mail folders before any received-mail look-up.
constexpr DWORD kNoMailActions = static_cast<DWORD>(-2);
// The tree index of the outgoing-mail place.
constexpr int kOutgoingMailIndex = 3;
// A received-mail definition's bits the mail pass reads.
constexpr DWORD kMailReadAll = 0x10;
// With this bit the mail list is read on any mail announcement, even one that names no unread
// mail.
constexpr DWORD kMailAlwaysList = 0x80;
// A clipping category's bit for reading every title, and its flag for
// deleting the articles after reading them.
constexpr DWORD kClipReadAll = 0x2;
// Unlike kClipReadAll, which comes from the reservation's actions, this bit is looked up in the
// category's own place flags.
constexpr DWORD kClipDeleteAfterRead = 0x80000000;

// The fixed times of the end of a patrol.
constexpr int kLogoutTimeoutMs = 20000;
constexpr int kNetworkTimeoutMs = 5000;
constexpr int kNetworkOffTimeoutMs = 2000;
constexpr int kPauseBeforeOffMs = 500;
constexpr int kPauseAfterOffMs = 200;

// The host's terminal options, sent once per run.
constexpr const char* kTerminalOptions[] = {"SET FF OFF\r", "SET MEN OFF\r", "SET PAG OFF\r", "SET DLM ON\r"};

void FixedPause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A string of the table with each "%s" taken in turn by the next argument,
// literally.
std::string FormatWith(UINT id, std::initializer_list<std::string> arguments) {
  // Only the table text is scanned, so a "%s" inside an argument stays as it is. When the
  // arguments run out the remaining marks are copied: "%s / %s" with the single argument "a" gives
  // "a / %s".
  const std::string text = qv::LoadString(id);
  std::string out;
  auto next = arguments.begin();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's' && next != arguments.end()) {
      out += *next++;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

// The end of a patrol by the code the walk left. A body file that could not
// be opened (-3) ends the walk like an unexpected host text, without 1118:
// the host session is closed and the line hung up as the access point says.
constexpr CPatrolRun::EndRule kEndRules[] = {
    {PATROL_DONE, true, true, true, false},
    {PATROL_TIMEOUT, true, true, true, false},
    {-3, true, true, true, false},
    {PATROL_UNEXPECTED, true, true, true, true},
    {PATROL_PASSWORD_ERROR, true, false, false, false},
    {PATROL_DOUBLE_LOGIN, true, false, true, false},
    {PATROL_CROWDED, true, false, true, false},
};

CPatrolRun::CPatrolRun(CPatrolSession& session, const CPatrolSteps& steps) : s_(session), steps_(steps) {}

const CPatrolRun::EndRule* CPatrolRun::FindEndRule(int code) {
  for (const EndRule& rule : kEndRules) {
    if (rule.code == code) return &rule;
  }
  return nullptr;
}

int CPatrolRun::Run() {
  CPatrolContext& c = *s_.GetContext();
  // 1. Connect.
  steps_.Connect(s_);
  // A cancel gets its own event; the other connect failures return below without one from here.
  // None of them reaches EndOfPatrol, so no log-out is tried on a line that was not set up.
  if (c.result.load() == PATROL_CANCELLED) s_.ReportEvent(IDS_CONNECT_CANCELLED);
  if (const int code = c.result.load()) return code;
  // 2. Log in.
  c.timeout = c.defaultTimeout.load();
  steps_.Login(s_);
  // 3. A log-in only session leaves the line to the terminal, whatever the result.
  if (!c.autoPatrol.load()) return c.result.load();
  if (const int code = c.result.load()) return code;
  // 4. The patrol record and the driver.
  s_.Document().BeginPatrolRecord();
  auto record = std::make_unique<CItemRecord>();
  Drive(record.get());
  // Cleared after the drive, so a further Run on this object starts with no home parties left over
  // from this one.
  deferredHomeParties_.clear();
  // 5. The end of the patrol.
  const int code = c.result.load();
  EndOfPatrol(code);
  // 6.
  s_.ReportEvent(code == PATROL_DONE ? IDS_PATROL_DONE : IDS_PATROL_STOPPED);
  return code;
}

// Finishes a walk by the rule of its code. A code without a rule leaves the line untouched, and a
// completed patrol may also keep it open when the root place asks for that.
void CPatrolRun::EndOfPatrol(int code) {
  CPatrolContext& c = *s_.GetContext();
  const EndRule* rule = FindEndRule(code);
  // The line was lost, the user stopped the run (the command hangs up), or
  // the line stays for the user.
  if (!rule) return;
  if (rule->reportGarbled) s_.ReportEvent(IDS_HOST_TEXT_GARBLED);
  // Place 0 is the root, which carries the stay-online flag. The flag gives way when the program
  // is to exit after the patrol, because then nobody is left to use the open line.
  if (code == PATROL_DONE && s_.m_pPlaceTree && (s_.m_pPlaceTree->GetFlags(0) & ROOT_STAY_ONLINE) &&
      !s_.Document().IsExitAfterPatrol()) {
    s_.Document().Beep();
    s_.Post(qv::PostedMessage(WM_STAY_ONLINE, c.documentSerial, qv::IntArgs{0, 0}));
    return;
  }
  // The code must be zero during the log-out: SendCommand sends nothing and most codes end a wait
  // at once while one is set. After a time-out, for example, "BYE" would never leave.
  c.result = 0;
  LogOut(*rule);
  // The run's result is the code the walk ended with, whatever the log-out met.
  c.result = code;
}

// Each stage goes on whatever the one before met. If the host stays silent after "BYE", the first
// wait sets PATROL_TIMEOUT after 20000 ms, the later waits then return at once, and the hang-up
// request is still made.
void CPatrolRun::LogOut(const EndRule& rule) {
  CPatrolContext& c = *s_.GetContext();
  if (rule.bye) {
    c.timeout = kLogoutTimeoutMs;
    s_.SendCommand("BYE\r", FALSE);
    if (s_.WaitFor(kLogoutHead) == 0) {
      std::string date;
      // The date is the text between the log-out head and the next carriage return. It is
      // remembered so that CompareLastLogout can hold it against the host's banner in the next
      // session.
      if (s_.WaitAndCapture(&date, "\r") == 0) s_.Document().SetRememberedLogout(ParseLogoutDate(date));
    }
    if (s_.WaitFor(kLogoutThanks) == 0) s_.ReportEvent(IDS_LOGGED_OUT);
    if (rule.code == PATROL_TIMEOUT) s_.ReportEvent(IDS_HOST_SILENT);
  }
  if (rule.network) {
    c.timeout = kNetworkTimeoutMs;
    // Only the first prompt, index 0, is answered with "off". The second one just ends the wait
    // early, without using up the time-out.
    if (s_.WaitFor(kAfterLogoutNetwork, kAfterLogoutNetwork01) == 0) {
      FixedPause(kPauseBeforeOffMs);
      c.timeout = kNetworkOffTimeoutMs;
      s_.SendCommand("off", TRUE);
      // The echo of "off" did not come if a code is set now. The closing "\r" and its pause are
      // then left out.
      if (!c.result.load()) {
        s_.SendCommand("\r", FALSE);
        FixedPause(kPauseAfterOffMs);
      }
    }
  }
  if (c.accessPoint && c.accessPoint->m_nDisconnectAfterLogout) s_.RequestHangUp();
}

// The walk looks at every place but hands few to a step: it takes the record
// of a place first, and its handle name only when a step gets the record.
int CPatrolRun::TakePlace(CItemRecord* record, int index) const {
  int kind = -1;
  // The same record serves one place after another, so the handle name of the previous place must
  // be blanked here.
  record->m_nIndex = index;
  record->m_pItem = s_.m_pPlaceTree ? s_.m_pPlaceTree->GetAt(index, &kind) : nullptr;
  record->m_szText[0] = '\0';
  return kind;
}

CItemRecord* CPatrolRun::Named(CItemRecord* record) const {
  // GetPlace itself sets only the index and the name, so the item TakePlace stored is kept. The
  // record is returned so that the call can stand directly in a step's argument list.
  s_.GetPlace(record, record->m_nIndex);
  return record;
}

void CPatrolRun::Drive(CItemRecord* record) {
  CPatrolContext& c = *s_.GetContext();
  s_.Post(qv::PostedMessage(WM_PATROL_STATE, c.documentSerial, qv::IntArgs{PATROL_STATE_PATROLLING, 0}));
  bool welcome = false;
  bool mailAnnounced = false;
  bool unreadAnnounced = false;
  bool optionsSent = false;
  ReadBanner(&welcome, &mailAnnounced, &unreadAnnounced, &optionsSent);

  // After the banner.
  if (!welcome) {
    // No welcome line was seen, so the place is reached by commands instead. The flag is also
    // false when the banner ended early with a code; SendCommand then sends nothing.
    s_.SendCommand("GO NIF\r", TRUE);
    s_.WaitFor(kMenuEnterService);
    s_.WaitFor(kPromptTopLine);
    s_.SendCommand("1\r", TRUE);
    s_.WaitFor(kPromptTopLine);
  }
  // HandleWeeklyNoticesLine may have sent them already, before reading the notices during the
  // banner.
  if (!optionsSent) SendTerminalOptions();
  bool foldersOpen = false;
  if (!c.result.load()) {
    s_.ReportEvent(IDS_LOGIN_OK);
    // The folders stay open from here through the mail pass. foldersOpen makes sure they are
    // released afterwards even if a code stops the pass, and that nothing is released when they
    // were never opened.
    s_.Document().OpenAllMailFolders();
    foldersOpen = true;
    s_.GetPlace(record, kOutgoingMailIndex);
    steps_.SendReservedMail(s_, Named(record));
  }

  MailPass(record, mailAnnounced, unreadAnnounced);
  if (foldersOpen) s_.Document().ReleaseAllMailFolders();
  PlacePass(record);
}

// Unlike Drive, this neither opens nor releases the mail folders; the passes take them as the
// caller left them.
void CPatrolRun::WalkPlaces(CItemRecord* record, bool mailAnnounced, bool unreadAnnounced) {
  MailPass(record, mailAnnounced, unreadAnnounced);
  PlacePass(record);
}

// Reads until the top prompt stands at the end of the text, a line settles the outcome, or a wait
// fails. ReadLine gives 0 for a complete line, 1 for the prompt and a negative code on failure.
// The refusals set a result code, which keeps both passes from running.
void CPatrolRun::ReadBanner(bool* welcome, bool* mailAnnounced, bool* unreadAnnounced, bool* optionsSent) {
  CPatrolContext& c = *s_.GetContext();
  for (;;) {
    std::string line;
    const int index = s_.ReadLine(&line, kPromptTop);
    if (index < 0) return;
    bool unread = false;
    switch (ClassifyBannerLine(line, &unread)) {
      case BannerRule::passwordError:
        s_.ReportEvent(IDS_PASSWORD_ERROR);
        // The end rule of this code has neither "BYE" nor the network stage, so only the hang-up
        // remains. A double log-in or a crowded host still goes through the network stage.
        c.SetResult(PATROL_PASSWORD_ERROR);
        return;
      case BannerRule::doubleLogin:
        s_.ReportEvent(IDS_DOUBLE_LOGIN);
        c.SetResult(PATROL_DOUBLE_LOGIN);
        return;
      case BannerRule::crowded:
        s_.ReportEvent(IDS_LOGIN_FAILED);
        c.SetResult(PATROL_CROWDED);
        return;
      case BannerRule::mail:
        *mailAnnounced = true;
        if (unread) {
          *unreadAnnounced = true;
          s_.ReportEvent(IDS_NEW_MAIL_ANNOUNCED);
        }
        break;
      case BannerRule::welcome: *welcome = true; break;
      case BannerRule::lastLogout: CompareLastLogout(line); break;
      // The banner loop ends here even if the handler found nothing to do. Text still queued is
      // dropped by the next SendCommand.
      case BannerRule::weeklyNotices: HandleWeeklyNoticesLine(optionsSent); return;
      case BannerRule::none: break;
    }
    // The end prompt stands at the end of the text.
    if (index != 0) return;
  }
}

// Reports whether the last log-out the host names is the one this program remembered. With nothing
// remembered the host's time is reported alone; with a remembered time but an unreadable line
// there is nothing to compare and no event is sent.
void CPatrolRun::CompareLastLogout(std::string_view line) {
  PatrolDocument& doc = s_.Document();
  FILETIME host{};
  const bool hostSet = ParseLastLogoutLine(line, &host);
  const FILETIME remembered = doc.GetRememberedLogout();
  const std::string hostText = hostSet ? FormatFileTime(host, 0) : std::string();
  if (!IsFileTimeSet(remembered)) {
    s_.ReportEventText(IDS_LOGOUT_TIME_UNKNOWN, FormatWith(IDS_LAST_LOGOUT_HOST, {hostText}));
  } else if (hostSet) {
    // Both times were parsed from the host's own texts, one after "BYE" and one from the banner,
    // so no allowance is made for differing clocks.
    if (qv::CompareFileTime(host, remembered) == 0) {
      s_.ReportEvent(IDS_LOGOUT_TIME_MATCHES);
    } else {
      s_.ReportEventText(IDS_LOGOUT_TIME_DIFFERS,
                         FormatWith(IDS_LAST_LOGOUT_BOTH, {hostText, FormatFileTime(remembered, 0)}));
    }
  }
  // A session that does not end with this program's log-out shows as 1095 next time.
  doc.SetRememberedLogout(GetZeroFileTime());
}

// Reads the weekly notices while the host is still offering them after the banner line. The
// new-notices flag is set once titles were read and cleared only after the articles came through
// without a code, so an interrupted reading leaves it for ServiceNotices.
void CPatrolRun::HandleWeeklyNoticesLine(bool* optionsSent) {
  CPatrolContext& c = *s_.GetContext();
  CItemArray* tree = s_.m_pPlaceTree;
  PatrolDocument& doc = s_.Document();
  CItemRecord notice;
  doc.FindNoticePlace(&notice);
  if (!notice.m_pItem || !tree) return;
  const int index = tree->IndexOfRecord(notice.m_pItem);
  if (index < 0) return;
  s_.GetPlace(&notice, index);
  DWORD actions = 0;
  int priority = CPatrolSession::kNoPriority;
  // TRUE keeps a skip-once mark in place: this early look must not use it up before the regular
  // pass asks again. While the mark stands the priority is kNoPriority, so the place counts as
  // outside the level.
  s_.GetPlacePriority(index, &actions, &priority, TRUE);
  const BOOL within = s_.IsWithinLevel(priority);
  if (!steps_.ReadWeeklyNoticeTitles(s_, Named(&notice), within)) return;
  tree->SetFlagBits(index, PLACE_NEW_NOTICES, PLACE_NEW_NOTICES);
  if (!within && !s_.HasPendingReservations(index)) return;
  // Drive sends the options only after the banner, which would be too late for these articles. The
  // flag set next prevents a second sending.
  SendTerminalOptions();
  *optionsSent = true;
  steps_.ReadWeeklyNotices(s_, Named(&notice));
  if (!c.result.load()) tree->SetFlagBits(index, 0, PLACE_NEW_NOTICES);
}

void CPatrolRun::SendTerminalOptions() {
  for (const char* option : kTerminalOptions) {
    s_.SendCommand(option, FALSE);
    // Each option waits for its prompt before the next goes out, because SendCommand throws away
    // whatever is still queued.
    s_.WaitFor(kPromptTopLine);
  }
}

// Walks the tree by index until no item is found or a code is set. The actions of the
// received-mail place are carried along in mailActions, so mail folders after it in the tree are
// read with its bits, and folders before it with kNoMailActions.
void CPatrolRun::MailPass(CItemRecord* record, bool mailAnnounced, bool unreadAnnounced) {
  CPatrolContext& c = *s_.GetContext();
  CItemArray* tree = s_.m_pPlaceTree;
  bool newMail = false;
  DWORD mailActions = kNoMailActions;
  for (int index = 0; tree && !c.result.load(); ++index) {
    const int kind = TakePlace(record, index);
    if (!record->m_pItem) break;
    DWORD actions = 0;
    int priority = CPatrolSession::kNoPriority;
    switch (kind) {
      case KIND_ROOT:
        if (c.newPassword[0] != '\0') steps_.ChangePassword(s_);
        if (tree->GetFlags(index) & ROOT_FETCH_FORUM_LIST) steps_.FetchForumList(s_, Named(record));
        break;
      case KIND_RECEIVED_MAIL_PLACE:
        s_.GetPlacePriority(index, &actions, &priority, FALSE);
        mailActions = actions;
        // The list needs three things: a priority within the level, a mail announcement, and
        // either unread mail or the always-list bit. With mail announced but none unread, actions
        // 0x80 read the list and actions 0x10 do not.
        if (s_.IsWithinLevel(priority) && mailAnnounced && (unreadAnnounced || (actions & kMailAlwaysList))) {
          if (steps_.ReadMailList(s_, Named(record), (actions & kMailReadAll) ? TRUE : FALSE)) newMail = true;
        }
        // Reserved mail does not depend on the level or the announcement.
        if (steps_.ReadReservedMail(s_, Named(record), actions)) newMail = true;
        break;
      case KIND_MAIL_FOLDER: steps_.ReadReservedMail(s_, Named(record), mailActions); break;
      case KIND_MAIL_SEND_LOG:
        s_.GetPlacePriority(index, &actions, &priority, FALSE);
        if (s_.IsWithinLevel(priority)) steps_.ReadSentLog(s_, Named(record));
        // Cancelling stands outside the level test, so it is done even when the log itself is not
        // read.
        steps_.CancelSentMail(s_, Named(record));
        break;
      default: break;
    }
  }
  // Sent even if a code stopped the loop, since mail fetched before that point is still new.
  // Results from the mail folders do not count towards it.
  if (newMail) steps_.NotifyNewMailFetched(s_);
}

void CPatrolRun::PlacePass(CItemRecord* record) {
  CPatrolContext& c = *s_.GetContext();
  CItemArray* tree = s_.m_pPlaceTree;
  for (int index = 0; tree && !c.result.load(); ++index) {
    const int kind = TakePlace(record, index);
    if (!record->m_pItem) break;
    DWORD actions = 0;
    int priority = CPatrolSession::kNoPriority;
    switch (kind) {
      // The index is kept rather than the record, which the next turn of the loop overwrites.
      case KIND_HOME_PARTY: deferredHomeParties_.push_back(index); break;
      case KIND_PATIO:
      case KIND_CONFERENCE_FOLDER:
        // The step looks the place up itself (and clears a skip mark there).
        steps_.ReadConferenceRooms(s_, Named(record));
        break;
      case KIND_LIBRARY_FOLDER: LibraryFolder(record); break;
      case KIND_FORUM_NOTICES: TitlesThenReserved(record, steps_.ReadNoticeTitles, steps_.ReadReservedNotices); break;
      case KIND_FORUM_BOARD:
        TitlesThenReserved(record, steps_.ReadBoardTitles, steps_.ReadReservedBoardArticles);
        break;
      case KIND_BILLING:
        s_.GetPlacePriority(index, &actions, &priority, FALSE);
        if (s_.IsWithinLevel(priority)) steps_.ReadUsageStatement(s_, Named(record));
        break;
      case KIND_SERVICE_NOTICES: ServiceNotices(record); break;
      case KIND_CLIP_SERVICE: ClipService(record); break;
      default:
        // Reached through their parents.
        break;
    }
  }
  // The index ran past the last place.
  if (!c.result.load()) VisitDeferredHomeParties(record);
}

void CPatrolRun::TitlesThenReserved(CItemRecord* record, const CPatrolSteps::Place& titles,
                                    const CPatrolSteps::Place& reserved) {
  const int index = record->m_nIndex;
  DWORD actions = 0;
  int priority = CPatrolSession::kNoPriority;
  s_.GetPlacePriority(index, &actions, &priority, FALSE);
  // A place marked to be skipped has no priority in this look-up but still gets through with
  // reservations waiting. Either reason is enough for both steps.
  if (!s_.IsWithinLevel(priority) && !s_.HasPendingReservations(index)) return;
  titles(s_, Named(record));
  reserved(s_, Named(record));
}

void CPatrolRun::LibraryFolder(CItemRecord* record) {
  CPatrolContext& c = *s_.GetContext();
  CItemArray* tree = s_.m_pPlaceTree;
  const int folder = record->m_nIndex;
  DWORD actions = 0;
  int priority = CPatrolSession::kNoPriority;
  s_.GetPlacePriority(folder, &actions, &priority, FALSE);
  if (s_.IsWithinLevel(priority)) steps_.ReadLibraryList(s_, Named(record));
  // The children get a record of their own, so the folder's record keeps naming the folder.
  CItemRecord library;
  // The first child is looked up after the list step, so libraries that step may add are visited
  // in the same patrol.
  for (int child = tree->GetFirstChild(folder); child >= 0 && !c.result.load(); child = tree->GetNextSibling(child)) {
    if (TakePlace(&library, child) != KIND_LIBRARY) continue;
    DWORD libraryActions = 0;
    int libraryPriority = CPatrolSession::kNoPriority;
    s_.GetPlacePriority(child, &libraryActions, &libraryPriority, FALSE);
    const BOOL within = s_.IsWithinLevel(libraryPriority);
    if (!within && !s_.HasPendingReservations(child)) continue;
    // Searching needs the level, transfers do not: at patrol level 3 a library of priority 5 with
    // a reservation waiting skips the search but has its transfers done.
    if (within) steps_.SearchLibrary(s_, Named(&library), libraryActions);
    steps_.DoLibraryTransfers(s_, Named(&library));
  }
}

// Visits the notices for new ones within the level or for waiting reservations. Here the place has
// to be reached first, and a nonzero result from GoToPlace ends the visit with the flag unchanged.
void CPatrolRun::ServiceNotices(CItemRecord* record) {
  CPatrolContext& c = *s_.GetContext();
  CItemArray* tree = s_.m_pPlaceTree;
  const int index = record->m_nIndex;
  DWORD actions = 0;
  int priority = CPatrolSession::kNoPriority;
  s_.GetPlacePriority(index, &actions, &priority, FALSE);
  const BOOL within = s_.IsWithinLevel(priority);
  if (!((within && (tree->GetFlags(index) & PLACE_NEW_NOTICES)) || s_.HasPendingReservations(index))) return;
  if (steps_.GoToPlace(s_, Named(record)) != 0) return;
  steps_.ReadWeeklyNoticeTitles(s_, Named(record), within);
  steps_.ReadWeeklyNotices(s_, Named(record));
  // A visit made only for reservations, or one cut short by a code, leaves the flag set so that
  // the new notices are still read later.
  if (within && !c.result.load()) tree->SetFlagBits(index, 0, PLACE_NEW_NOTICES);
}

// Reads the category list at most once: straight away when the service is within the level,
// otherwise when the first category turns up that needs it. If none does, the host is not asked at
// all.
void CPatrolRun::ClipService(CItemRecord* record) {
  CPatrolContext& c = *s_.GetContext();
  CItemArray* tree = s_.m_pPlaceTree;
  const int service = record->m_nIndex;
  DWORD actions = 0;
  int priority = CPatrolSession::kNoPriority;
  s_.GetPlacePriority(service, &actions, &priority, FALSE);
  bool categoriesRead = false;
  if (s_.IsWithinLevel(priority)) {
    steps_.ReadClipCategories(s_, Named(record));
    categoriesRead = true;
  }
  CItemRecord category;
  for (int child = tree->GetFirstChild(service); child >= 0 && !c.result.load(); child = tree->GetNextSibling(child)) {
    TakePlace(&category, child);
    DWORD categoryActions = 0;
    int categoryPriority = CPatrolSession::kNoPriority;
    s_.GetPlacePriority(child, &categoryActions, &categoryPriority, FALSE);
    const BOOL within = s_.IsWithinLevel(categoryPriority);
    const BOOL pending = s_.HasPendingReservations(child);
    if (!within && !pending) continue;
    if (!categoriesRead) {
      steps_.ReadClipCategories(s_, Named(record));
      categoriesRead = true;
    }
    // The line count is asked for only after the category list was read, so it reflects anything
    // that step updated. A category within the level with a count of 0 and no reservations is
    // passed over.
    if (pending || (within && tree->GetLineCount(child) != 0)) {
      // The service's record already holds its handle name here, because ReadClipCategories
      // received it through Named on either path.
      steps_.ReadClipTitles(s_, Named(&category), (categoryActions & kClipReadAll) ? TRUE : FALSE, record);
      steps_.ReadClipArticles(s_, Named(&category), (tree->GetFlags(child) & kClipDeleteAfterRead) ? TRUE : FALSE,
                              record);
    }
  }
}

void CPatrolRun::VisitDeferredHomeParties(CItemRecord* record) {
  CPatrolContext& c = *s_.GetContext();
  for (const int index : deferredHomeParties_) {
    if (c.result.load()) break;
    TakePlace(record, index);
    // A place may no longer be found at the noted index; the remaining ones are still visited.
    if (!record->m_pItem) continue;
    DWORD actions = 0;
    int priority = CPatrolSession::kNoPriority;
    s_.GetPlacePriority(index, &actions, &priority, FALSE);
    if (s_.IsWithinLevel(priority)) steps_.ReadHomeParty(s_, Named(record));
    // A successful post is followed by a reading even outside the level. Within the level the
    // party is therefore read twice, before and after posting.
    if (steps_.PostHomeParty(s_, Named(record))) steps_.ReadHomeParty(s_, Named(record));
  }
}
