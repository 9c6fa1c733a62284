// The run order of a patrol and its host driver: the banner, the terminal
// options, the mail pass, the places pass, the deferred home parties and the
// end of the patrol. Every host area is reached through the step table.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "line/LineStrings.h"
#include "patrol/PatrolBanner.h"
#include "patrol/PatrolDocument.h"
#include "patrol/PatrolSession.h"
#include "platform/FrameMessages.h"
#include "platform/StringTable.h"
#include "platform/UiChannel.h"
#include "store/Dates.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"

namespace {

// The priority of a place without a definition: outside every level.
constexpr int kNoPriority = 999;
// The actions of the mail folders before any received-mail look-up.
constexpr DWORD kNoMailActions = static_cast<DWORD>(-2);
// The tree index of the outgoing-mail place.
constexpr int kOutgoingMailIndex = 3;
// A received-mail definition's bits the mail pass reads.
constexpr DWORD kMailReadAll = 0x10;
constexpr DWORD kMailAlwaysList = 0x80;
// A clipping category's bit for reading every title, and its flag for
// deleting the articles after reading them.
constexpr DWORD kClipReadAll = 0x2;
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
constexpr CPatrolSession::EndRule kEndRules[] = {
    {PATROL_DONE, true, true, true, false},
    {PATROL_TIMEOUT, true, true, true, false},
    {-3, true, true, true, false},
    {PATROL_UNEXPECTED, true, true, true, true},
    {PATROL_PASSWORD_ERROR, true, false, false, false},
    {PATROL_DOUBLE_LOGIN, true, false, true, false},
    {PATROL_CROWDED, true, false, true, false},
};

const CPatrolSession::EndRule* CPatrolSession::FindEndRule(int code) {
  for (const EndRule& rule : kEndRules) {
    if (rule.code == code) return &rule;
  }
  return nullptr;
}

PatrolDocument& CPatrolSession::Document() const { return *context_->patrolDocument; }

int CPatrolSession::NotifyNewMailFetched() {
  Send(qv::Message(WM_NEW_MAIL_FETCHED, context_->documentSerial, qv::IntArgs{0, 0}));
  return 0;
}

int CPatrolSession::Run() {
  CPatrolContext& c = *context_;
  // 1. Connect.
  steps_.Connect(*this);
  if (c.result.load() == PATROL_CANCELLED) ReportEvent(IDS_CONNECT_CANCELLED);
  if (const int code = c.result.load()) return code;
  // 2. Log in.
  c.timeout = c.defaultTimeout.load();
  steps_.Login(*this);
  // 3. A log-in only session leaves the line to the terminal, whatever the result.
  if (!c.autoPatrol.load()) return c.result.load();
  if (const int code = c.result.load()) return code;
  // 4. The patrol record and the driver.
  Document().BeginPatrolRecord();
  auto record = std::make_unique<CItemRecord>();
  Drive(record.get());
  m_deferredHomeParties.clear();
  // 5. The end of the patrol.
  const int code = c.result.load();
  EndOfPatrol(code);
  // 6.
  ReportEvent(code == PATROL_DONE ? IDS_PATROL_DONE : IDS_PATROL_STOPPED);
  return code;
}

void CPatrolSession::EndOfPatrol(int code) {
  CPatrolContext& c = *context_;
  const EndRule* rule = FindEndRule(code);
  // The line was lost, the user stopped the run (the command hangs up), or
  // the line stays for the user.
  if (!rule) return;
  if (rule->reportGarbled) ReportEvent(IDS_HOST_TEXT_GARBLED);
  if (code == PATROL_DONE && m_pPlaceTree && (m_pPlaceTree->GetFlags(0) & ROOT_STAY_ONLINE) &&
      !Document().IsExitAfterPatrol()) {
    Document().Beep();
    Post(qv::PostedMessage(WM_STAY_ONLINE, c.documentSerial, qv::IntArgs{0, 0}));
    return;
  }
  c.result = 0;
  LogOut(*rule);
  // The run's result is the code the walk ended with, whatever the log-out met.
  c.result = code;
}

void CPatrolSession::LogOut(const EndRule& rule) {
  CPatrolContext& c = *context_;
  if (rule.bye) {
    c.timeout = kLogoutTimeoutMs;
    SendCommand("BYE\r", FALSE);
    if (WaitFor(kLogoutHead) == 0) {
      std::string date;
      if (WaitAndCapture(&date, "\r") == 0) Document().SetRememberedLogout(ParseLogoutDate(date));
    }
    if (WaitFor(kLogoutThanks) == 0) ReportEvent(IDS_LOGGED_OUT);
    if (rule.code == PATROL_TIMEOUT) ReportEvent(IDS_HOST_SILENT);
  }
  if (rule.network) {
    c.timeout = kNetworkTimeoutMs;
    if (WaitFor(kAfterLogoutNetwork, kAfterLogoutNetwork01) == 0) {
      FixedPause(kPauseBeforeOffMs);
      c.timeout = kNetworkOffTimeoutMs;
      SendCommand("off", TRUE);
      if (!c.result.load()) {
        SendCommand("\r", FALSE);
        FixedPause(kPauseAfterOffMs);
      }
    }
  }
  if (c.accessPoint && c.accessPoint->m_nDisconnectAfterLogout) RequestHangUp();
}

void CPatrolSession::GetPlace(CItemRecord* record, int index) const {
  record->m_nIndex = index;
  record->m_szText[0] = '\0';
  Document().GetHandleNameForPlace(record);
}

// The walk looks at every place but hands few to a step: it takes the record
// of a place first, and its handle name only when a step gets the record.
int CPatrolSession::TakePlace(CItemRecord* record, int index) const {
  int kind = -1;
  record->m_nIndex = index;
  record->m_pItem = m_pPlaceTree ? m_pPlaceTree->GetAt(index, &kind) : nullptr;
  record->m_szText[0] = '\0';
  return kind;
}

CItemRecord* CPatrolSession::Named(CItemRecord* record) const {
  GetPlace(record, record->m_nIndex);
  return record;
}

void CPatrolSession::GetPlacePriority(int index, DWORD* actions, int* priority, BOOL keepSkip) {
  *actions = 0;
  *priority = kNoPriority;
  CItemArray* tree = m_pPlaceTree;
  if (!tree) return;
  const int id = tree->GetReservation(index);
  if (id == 0 || id == -1) return;
  if (tree->GetFlags(index) & PATROL_SKIP_ONCE) {
    if (!keepSkip) tree->SetFlagBits(index, 0, PATROL_SKIP_ONCE);
    return;
  }
  DWORD bits = 0;
  int level = kNoPriority;
  if (Document().FindReserve(tree->GetKind(index), id, &bits, &level)) {
    *actions = bits;
    *priority = level;
  }
}

BOOL CPatrolSession::HasPendingReservations(int index) const {
  return m_pPlaceTree && (m_pPlaceTree->GetFlags(index) & PLACE_HAS_PENDING) ? TRUE : FALSE;
}

BOOL CPatrolSession::IsWithinLevel(int priority) const {
  return priority != kNoPriority && priority <= Document().GetPatrolLevel() ? TRUE : FALSE;
}

void CPatrolSession::Drive(CItemRecord* record) {
  CPatrolContext& c = *context_;
  Post(qv::PostedMessage(WM_PATROL_STATE, c.documentSerial, qv::IntArgs{PATROL_STATE_PATROLLING, 0}));
  bool welcome = false;
  bool mailAnnounced = false;
  bool unreadAnnounced = false;
  bool optionsSent = false;
  ReadBanner(&welcome, &mailAnnounced, &unreadAnnounced, &optionsSent);

  // After the banner.
  if (!welcome) {
    SendCommand("GO NIF\r", TRUE);
    WaitFor(kMenuEnterService);
    WaitFor(kPromptTopLine);
    SendCommand("1\r", TRUE);
    WaitFor(kPromptTopLine);
  }
  if (!optionsSent) SendTerminalOptions();
  bool foldersOpen = false;
  if (!c.result.load()) {
    ReportEvent(IDS_LOGIN_OK);
    Document().OpenAllMailFolders();
    foldersOpen = true;
    GetPlace(record, kOutgoingMailIndex);
    steps_.SendReservedMail(*this, Named(record));
  }

  MailPass(record, mailAnnounced, unreadAnnounced);
  if (foldersOpen) Document().ReleaseAllMailFolders();
  PlacePass(record);
}

void CPatrolSession::WalkPlaces(CItemRecord* record, bool mailAnnounced, bool unreadAnnounced) {
  MailPass(record, mailAnnounced, unreadAnnounced);
  PlacePass(record);
}

void CPatrolSession::ReadBanner(bool* welcome, bool* mailAnnounced, bool* unreadAnnounced, bool* optionsSent) {
  CPatrolContext& c = *context_;
  for (;;) {
    std::string line;
    const int index = ReadLine(&line, kPromptTop);
    if (index < 0) return;
    bool unread = false;
    switch (ClassifyBannerLine(line, &unread)) {
      case BannerRule::passwordError:
        ReportEvent(IDS_PASSWORD_ERROR);
        c.SetResult(PATROL_PASSWORD_ERROR);
        return;
      case BannerRule::doubleLogin:
        ReportEvent(IDS_DOUBLE_LOGIN);
        c.SetResult(PATROL_DOUBLE_LOGIN);
        return;
      case BannerRule::crowded:
        ReportEvent(IDS_LOGIN_FAILED);
        c.SetResult(PATROL_CROWDED);
        return;
      case BannerRule::mail:
        *mailAnnounced = true;
        if (unread) {
          *unreadAnnounced = true;
          ReportEvent(IDS_NEW_MAIL_ANNOUNCED);
        }
        break;
      case BannerRule::welcome:
        *welcome = true;
        break;
      case BannerRule::lastLogout:
        CompareLastLogout(line);
        break;
      case BannerRule::weeklyNotices:
        HandleWeeklyNoticesLine(optionsSent);
        return;
      case BannerRule::none:
        break;
    }
    // The end prompt stands at the end of the text.
    if (index != 0) return;
  }
}

void CPatrolSession::CompareLastLogout(std::string_view line) {
  PatrolDocument& doc = Document();
  FILETIME host{};
  const bool hostSet = ParseLastLogoutLine(line, &host);
  const FILETIME remembered = doc.GetRememberedLogout();
  const std::string hostText = hostSet ? FormatFileTime(host, 0) : std::string();
  if (!IsFileTimeSet(remembered)) {
    ReportEventText(IDS_LOGOUT_TIME_UNKNOWN, FormatWith(IDS_LAST_LOGOUT_HOST, {hostText}));
  } else if (hostSet) {
    if (qv::CompareFileTime(host, remembered) == 0) {
      ReportEvent(IDS_LOGOUT_TIME_MATCHES);
    } else {
      ReportEventText(IDS_LOGOUT_TIME_DIFFERS,
                      FormatWith(IDS_LAST_LOGOUT_BOTH, {hostText, FormatFileTime(remembered, 0)}));
    }
  }
  // A session that does not end with this program's log-out shows as 1095 next time.
  doc.SetRememberedLogout(GetZeroFileTime());
}

void CPatrolSession::HandleWeeklyNoticesLine(bool* optionsSent) {
  CPatrolContext& c = *context_;
  CItemArray* tree = m_pPlaceTree;
  PatrolDocument& doc = Document();
  CItemRecord notice;
  doc.FindNoticePlace(&notice);
  if (!notice.m_pItem || !tree) return;
  const int index = tree->IndexOfRecord(notice.m_pItem);
  if (index < 0) return;
  GetPlace(&notice, index);
  DWORD actions = 0;
  int priority = kNoPriority;
  GetPlacePriority(index, &actions, &priority, TRUE);
  const BOOL within = IsWithinLevel(priority);
  if (!steps_.ReadWeeklyNoticeTitles(*this, Named(&notice), within)) return;
  tree->SetFlagBits(index, PLACE_NEW_NOTICES, PLACE_NEW_NOTICES);
  if (!within && !HasPendingReservations(index)) return;
  SendTerminalOptions();
  *optionsSent = true;
  steps_.ReadWeeklyNotices(*this, Named(&notice));
  if (!c.result.load()) tree->SetFlagBits(index, 0, PLACE_NEW_NOTICES);
}

void CPatrolSession::SendTerminalOptions() {
  for (const char* option : kTerminalOptions) {
    SendCommand(option, FALSE);
    WaitFor(kPromptTopLine);
  }
}

void CPatrolSession::MailPass(CItemRecord* record, bool mailAnnounced, bool unreadAnnounced) {
  CPatrolContext& c = *context_;
  CItemArray* tree = m_pPlaceTree;
  bool newMail = false;
  DWORD mailActions = kNoMailActions;
  for (int index = 0; tree && !c.result.load(); ++index) {
    const int kind = TakePlace(record, index);
    if (!record->m_pItem) break;
    DWORD actions = 0;
    int priority = kNoPriority;
    switch (kind) {
      case KIND_ROOT:
        if (c.newPassword[0] != '\0') steps_.ChangePassword(*this);
        if (tree->GetFlags(index) & ROOT_FETCH_FORUM_LIST) steps_.FetchForumList(*this, Named(record));
        break;
      case KIND_RECEIVED_MAIL_PLACE:
        GetPlacePriority(index, &actions, &priority, FALSE);
        mailActions = actions;
        if (IsWithinLevel(priority) && mailAnnounced && (unreadAnnounced || (actions & kMailAlwaysList))) {
          if (steps_.ReadMailList(*this, Named(record), (actions & kMailReadAll) ? TRUE : FALSE)) newMail = true;
        }
        if (steps_.ReadReservedMail(*this, Named(record), actions)) newMail = true;
        break;
      case KIND_MAIL_FOLDER:
        steps_.ReadReservedMail(*this, Named(record), mailActions);
        break;
      case KIND_MAIL_SEND_LOG:
        GetPlacePriority(index, &actions, &priority, FALSE);
        if (IsWithinLevel(priority)) steps_.ReadSentLog(*this, Named(record));
        steps_.CancelSentMail(*this, Named(record));
        break;
      default:
        break;
    }
  }
  if (newMail) steps_.NotifyNewMailFetched(*this);
}

void CPatrolSession::PlacePass(CItemRecord* record) {
  CPatrolContext& c = *context_;
  CItemArray* tree = m_pPlaceTree;
  for (int index = 0; tree && !c.result.load(); ++index) {
    const int kind = TakePlace(record, index);
    if (!record->m_pItem) break;
    DWORD actions = 0;
    int priority = kNoPriority;
    switch (kind) {
      case KIND_HOME_PARTY:
        m_deferredHomeParties.push_back(index);
        break;
      case KIND_PATIO:
      case KIND_CONFERENCE_FOLDER:
        // The step looks the place up itself (and clears a skip mark there).
        steps_.ReadConferenceRooms(*this, Named(record));
        break;
      case KIND_LIBRARY_FOLDER:
        LibraryFolder(record);
        break;
      case KIND_FORUM_NOTICES:
        GetPlacePriority(index, &actions, &priority, FALSE);
        if (IsWithinLevel(priority) || HasPendingReservations(index)) {
          steps_.ReadNoticeTitles(*this, Named(record));
          steps_.ReadReservedNotices(*this, Named(record));
        }
        break;
      case KIND_FORUM_BOARD:
        GetPlacePriority(index, &actions, &priority, FALSE);
        if (IsWithinLevel(priority) || HasPendingReservations(index)) {
          steps_.ReadBoardTitles(*this, Named(record));
          steps_.ReadReservedBoardArticles(*this, Named(record));
        }
        break;
      case KIND_BILLING:
        GetPlacePriority(index, &actions, &priority, FALSE);
        if (IsWithinLevel(priority)) steps_.ReadUsageStatement(*this, Named(record));
        break;
      case KIND_SERVICE_NOTICES:
        ServiceNotices(record);
        break;
      case KIND_CLIP_SERVICE:
        ClipService(record);
        break;
      default:
        // Reached through their parents.
        break;
    }
  }
  // The index ran past the last place.
  if (!c.result.load()) VisitDeferredHomeParties(record);
}

void CPatrolSession::LibraryFolder(CItemRecord* record) {
  CPatrolContext& c = *context_;
  CItemArray* tree = m_pPlaceTree;
  const int folder = record->m_nIndex;
  DWORD actions = 0;
  int priority = kNoPriority;
  GetPlacePriority(folder, &actions, &priority, FALSE);
  if (IsWithinLevel(priority)) steps_.ReadLibraryList(*this, Named(record));
  CItemRecord library;
  for (int child = tree->GetFirstChild(folder); child >= 0 && !c.result.load(); child = tree->GetNextSibling(child)) {
    if (TakePlace(&library, child) != KIND_LIBRARY) continue;
    DWORD libraryActions = 0;
    int libraryPriority = kNoPriority;
    GetPlacePriority(child, &libraryActions, &libraryPriority, FALSE);
    const BOOL within = IsWithinLevel(libraryPriority);
    if (!within && !HasPendingReservations(child)) continue;
    if (within) steps_.SearchLibrary(*this, Named(&library), libraryActions);
    steps_.DoLibraryTransfers(*this, Named(&library));
  }
}

void CPatrolSession::ServiceNotices(CItemRecord* record) {
  CPatrolContext& c = *context_;
  CItemArray* tree = m_pPlaceTree;
  const int index = record->m_nIndex;
  DWORD actions = 0;
  int priority = kNoPriority;
  GetPlacePriority(index, &actions, &priority, FALSE);
  const BOOL within = IsWithinLevel(priority);
  if (!((within && (tree->GetFlags(index) & PLACE_NEW_NOTICES)) || HasPendingReservations(index))) return;
  if (steps_.GoToPlace(*this, Named(record)) != 0) return;
  steps_.ReadWeeklyNoticeTitles(*this, Named(record), within);
  steps_.ReadWeeklyNotices(*this, Named(record));
  if (within && !c.result.load()) tree->SetFlagBits(index, 0, PLACE_NEW_NOTICES);
}

void CPatrolSession::ClipService(CItemRecord* record) {
  CPatrolContext& c = *context_;
  CItemArray* tree = m_pPlaceTree;
  const int service = record->m_nIndex;
  DWORD actions = 0;
  int priority = kNoPriority;
  GetPlacePriority(service, &actions, &priority, FALSE);
  bool categoriesRead = false;
  if (IsWithinLevel(priority)) {
    steps_.ReadClipCategories(*this, Named(record));
    categoriesRead = true;
  }
  CItemRecord category;
  for (int child = tree->GetFirstChild(service); child >= 0 && !c.result.load();
       child = tree->GetNextSibling(child)) {
    TakePlace(&category, child);
    DWORD categoryActions = 0;
    int categoryPriority = kNoPriority;
    GetPlacePriority(child, &categoryActions, &categoryPriority, FALSE);
    const BOOL within = IsWithinLevel(categoryPriority);
    const BOOL pending = HasPendingReservations(child);
    if (!within && !pending) continue;
    if (!categoriesRead) {
      steps_.ReadClipCategories(*this, Named(record));
      categoriesRead = true;
    }
    if (pending || (within && tree->GetLineCount(child) != 0)) {
      steps_.ReadClipTitles(*this, Named(&category), (categoryActions & kClipReadAll) ? TRUE : FALSE, record);
      steps_.ReadClipArticles(*this, Named(&category), (tree->GetFlags(child) & kClipDeleteAfterRead) ? TRUE : FALSE,
                              record);
    }
  }
}

void CPatrolSession::VisitDeferredHomeParties(CItemRecord* record) {
  CPatrolContext& c = *context_;
  for (const int index : m_deferredHomeParties) {
    if (c.result.load()) break;
    TakePlace(record, index);
    if (!record->m_pItem) continue;
    DWORD actions = 0;
    int priority = kNoPriority;
    GetPlacePriority(index, &actions, &priority, FALSE);
    if (IsWithinLevel(priority)) steps_.ReadHomeParty(*this, Named(record));
    if (steps_.PostHomeParty(*this, Named(record))) steps_.ReadHomeParty(*this, Named(record));
  }
}
