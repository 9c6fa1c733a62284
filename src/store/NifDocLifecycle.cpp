// The user document in memory: the defaults every open starts from, closing,
// the title, the frames' numbers, the key table and the settings slots.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/Cp932.h"
#include "platform/FileTime.h"
#include "platform/ScreenMetrics.h"
#include "platform/StringTable.h"
#include "platform/SystemBrowser.h"
#include "store/Dates.h"
#include "store/NifDoc.h"

#include "store/KeyNames.h"
#include "store/StoreTexts.h"

namespace {

constexpr int kDefaultTimeout = 120000;
constexpr int kDefaultIdleTime = 800;
constexpr int kDefaultTermLines = 3000;
constexpr int kDefaultEventLogMax = 100;
constexpr int kDefaultPrintMargin = 12;
constexpr LONG kAddressBookPosition = 40;

// Stands in when no session is attached, so IsAutoPatrol can ask one object either way. Being
// static, it outlives the reference returned.
const SessionState& IdleSession() {
  static const SessionState idle;
  return idle;
}

// A negative height asks for the character height without internal leading. At 96 pixels per inch
// 12 points give -(12 * 96 / 72) = -16.
LOGFONT MakeFont(const std::string& face, int points, BYTE pitch) {
  LOGFONT lf;
  lf.lfHeight = -qv::MulDiv(points, qv::GetLogPixelsY(), 72);
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.lfPitchAndFamily = pitch;
  std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  return lf;
}

// The same time of day one month earlier; the day is kept within the month.
FILETIME OneMonthBefore(const SYSTEMTIME& now) {
  SYSTEMTIME st = now;
  if (st.wMonth == 1) {
    st.wMonth = 12;
    --st.wYear;
  } else {
    --st.wMonth;
  }
  // March 31 becomes February 28, or 29 in a leap year. Month and year have to be settled first,
  // as the length of the month depends on both.
  st.wDay = static_cast<WORD>(std::min<int>(st.wDay, qv::DaysInMonth(st.wYear, st.wMonth)));
  FILETIME ft{};
  qv::SystemTimeToFileTime(st, &ft);
  return ft;
}

}  // namespace

LOGFONT CNifDoc::DefaultTextFont() { return MakeFont("FixedSys", 12, FIXED_PITCH); }
LOGFONT CNifDoc::DefaultPrintFont() { return MakeFont(qv::LoadString(IDS_FONT_MINCHO), 10, FIXED_PITCH); }
LOGFONT CNifDoc::DefaultTreeFont() { return MakeFont(qv::LoadString(IDS_FONT_PGOTHIC), 9, VARIABLE_PITCH); }

// Puts the members back to the values an open starts from; SetFirstRunDefaults and SetSettingSlots
// then build on them. It also runs at closing, so it must cope with a store in use as well as an
// empty one.
void CNifDoc::DeleteContents() {
  // A search reads the store being emptied: it ends first.
  StopQuery();
  // The held lists belong to places in the tree, so they are given back before the tree is emptied
  // below.
  ReleaseAllMailFolders();
  m_nQueryStartPlace = 0;
  m_nQueryDateMode = 0;
  m_nQueryMonths = 1;
  m_nQueryDays = 7;
  m_nQueryKindFilter = 0;
  m_strQueryInitialWord.clear();
  // The counters of numbered files and the terminal's ring.
  {
    // The same lock guards the counters in GetSettingSlots and SetSettingSlots.
    std::lock_guard lock(m_counterMutex);
    m_nComposedCounter = m_nTemplateCounter = m_nMailFolderCounter = m_nClipFolderCounter = 0;
  }
  m_nTermRingStart = 0;

  // The definition tables and the place tree.
  for (CReserveArray& table : m_reserveTables) {
    table.RemoveAll();
    // Emptying the table is not relied on to reset the numbering; the first-run reservations need
    // the ids to start over.
    table.m_nNextId = CReserveArray::kInitialNextId;
  }
  // Comes after the search has ended and the mail folders are released, as both work on places of
  // this tree.
  m_placeTree.RemoveAll();

  // The settings slots.
  m_nTermCurrentLine = m_nTermCaretColumn = 0;
  m_bPostKeepsBrowser = TRUE;
  m_bDefaultTemplateQuote = TRUE;
  m_bInsertAtDefaultPosition = TRUE;
  m_nLogMode = 1;
  m_nPrintMarginTop = m_nPrintMarginBottom = m_nPrintMarginLeft = kDefaultPrintMargin;
  m_bPrintPageNumbers = FALSE;
  m_bShortFileNames = TRUE;
  m_bTermTypingDuringPatrol = FALSE;
  m_nTermMaxLines = kDefaultTermLines;
  // Level 2 is the one command 32880 selects in SetPriorityFilter.
  m_nPatrolLevel = 2;
  m_bAskBeforeNextUnreadPlace = FALSE;
  m_bReserveNewItems = TRUE;
  m_bAskBeforeNextNewPlace = FALSE;
  m_nPatrolCounter = 1;
  m_bNextNewIncludesFiles = TRUE;
  m_nNewDefinition = 0;
  m_bShowFirstUnread = TRUE;
  m_bCheckMailDestinations = TRUE;
  m_bLinkUrl = m_bLinkMailAddress = m_bLinkMessageNumber = TRUE;
  m_bHighlightWords = TRUE;
  m_bLinkDoubleClickOnly = FALSE;
  m_bLinkDownload = TRUE;
  m_nCurrentPattern = 0;
  m_bImeControl = TRUE;
  m_bQuerySubPlaces = TRUE;
  m_bQueryTitlesOnly = FALSE;
  m_bQueryMatchCase = FALSE;
  m_bQueryResultsShown = FALSE;
  m_bShowPatrolStatusBar = TRUE;
  m_bMinimizeTerminals = TRUE;
  // The reserved slots are only carried through: SetSettingSlots stores them and GetSettingSlots
  // hands them back unchanged.
  m_dwReservedSlots = {};
  m_nTimeout = kDefaultTimeout;
  m_nIdleTime = kDefaultIdleTime;

  // Folders below the user folder.
  const std::string folder = GetUserFolder();
  // The names are appended without a separator, so the user folder has to end in one.
  m_strDownPath = folder + "DOWN/";
  m_strUpPath = folder;
  m_strLogPath = folder + "LOG/";
  m_strImportPath = m_strExportPath = m_strSaveEnclosurePath = m_strAddEnclosurePath = m_strTextPath = folder;
  m_nImportFilterIndex = 0;

  // The editor, the communication log, the text views and the trees.
  SetDefaultEditorSettings(&m_editor);
  // Raw values as an archive would hold them, kept beside the switches; GetSettingSlots compares
  // the two.
  m_dwEditorSwitchSlots = {TRUE, TRUE, TRUE};
  PublishEditorSettings();
  m_strLogFileName = "NIFTY.LOG";
  m_strLogPrefix = "NI";
  m_lfText = DefaultTextFont();
  m_lfPrint = DefaultPrintFont();
  m_lfTree = DefaultTreeFont();
  // Templates are numbered from 1 in the first-run slots, so 0 names none of them.
  m_nDefaultTemplates.fill(0);
  m_bOpenProperties.fill(TRUE);
  m_dwBrowserDefaults = InitialBrowserDefaults();
  m_bEnablePlaceTip = TRUE;
  m_bEnableSubTip = FALSE;

  // The terminal, the event log and the address book.
  m_terminalBuffer.clear();
  // Clearing keeps the memory reserved; this asks for it to be given back, since the buffer can
  // span thousands of rows.
  m_terminalBuffer.shrink_to_fit();
  ClearEventLog();
  m_nEventLogMax = kDefaultEventLogMax;
  ClearAddressBook();
  m_bAddressBookShown = FALSE;
  m_ptAddressBook = POINT{kAddressBookPosition, kAddressBookPosition};

  // The web browser, highlight words, patterns and the query.
  const qv::SystemBrowserInfo browser = qv::SystemBrowser();
  m_strWebPath = browser.command;
  m_strWebServiceName = browser.ddeApplication;
  m_strWebTopicName = browser.ddeTopic;
  m_strWebDdeCommand = browser.ddeMessage;
  // DDE is switched on only if the system's browser entry names both an application and a topic;
  // otherwise the command in m_strWebPath is what remains.
  m_bUseWebDde = !browser.ddeApplication.empty() && !browser.ddeTopic.empty() ? TRUE : FALSE;
  m_highlightWords.clear();
  ClearPatterns();
  m_searchHistory.clear();
  m_strLastSearchWord.clear();
  ClearQueryResults();
  SYSTEMTIME now;
  // One reading of the clock serves both ends of the query range, so they lie exactly one month
  // apart, apart from the day being kept within the month.
  qv::GetLocalTime(&now);
  m_timeQueryTo = FILETIME{};
  qv::SystemTimeToFileTime(now, &m_timeQueryTo);
  m_timeQueryFrom = OneMonthBefore(now);

  // Stamps and the properties window.
  m_timeLastLogout = FILETIME{};
  m_timeLineHungUp = FILETIME{};
  m_timeReserved = {};
  m_timePatrols = {};
  m_nPropertiesShown = -1;
  m_ptProperties = POINT{};
}

void CNifDoc::OnCloseDocument() {
  // The frames go while the store is still filled, so that their views do not find it emptied
  // under them.
  if (m_pShell) m_pShell->CloseAllFrames();
  DeleteContents();
}

// Keeps the part before the first dot in capitals: "user.dat" gives "USER". The dot, 0x2E, lies
// below the range of trail bytes, so the test cannot stop inside a two-byte character.
void CNifDoc::SetTitle(std::string_view title) {
  std::string t;
  for (size_t i = 0; i < title.size() && title[i] != '.' && title[i] != '\0'; ++i) {
    const char c = title[i];
    // Trail bytes can have the values of a to z, and raising one would turn the character into
    // another. A lead byte at the very end has no partner and is copied alone below.
    if (qv::IsDBCSLeadByte(c) && i + 1 < title.size()) {
      t += c;
      t += title[++i];  // a trail byte is never a letter to raise
      continue;
    }
    // Raises ASCII letters by hand, so the result does not depend on the locale.
    t += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  m_strTitle = std::move(t);
}

// A frame that is the sole one of its kind gets 0, several of a kind count from 1, and other kinds
// get -1. Terminal, log, terminal gives 1, 0, 2.
std::vector<int> CNifDoc::NumberFrames(const std::vector<int>& kinds) {
  std::vector<int> numbers(kinds.size(), -1);
  const int terminals = static_cast<int>(std::count(kinds.begin(), kinds.end(), DocumentShell::kTerminalFrame));
  const int logs = static_cast<int>(std::count(kinds.begin(), kinds.end(), DocumentShell::kEventLogFrame));
  int terminal = 0, log = 0;
  for (size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i] == DocumentShell::kTerminalFrame) numbers[i] = terminals == 1 ? 0 : ++terminal;
    else if (kinds[i] == DocumentShell::kEventLogFrame) numbers[i] = logs == 1 ? 0 : ++log;
  }
  return numbers;
}

void CNifDoc::UpdateFrameCounts() {
  if (!m_pShell) return;
  // The numbers go back in the order the kinds came in, so the shell's frames must keep their
  // order between the two calls.
  m_pShell->SetFrameNumbers(NumberFrames(m_pShell->GetFrameKinds()));
}

// Publishes a fresh read-only copy; whoever still holds the former one keeps it intact. Changes to
// m_accelerators have no effect on GetCommandKeyNames until this is called.
void CNifDoc::RebuildAccelerators() { m_hAccel = std::make_shared<const std::vector<ACCEL>>(m_accelerators); }

std::string CNifDoc::GetCommandKeyNames(UINT id) const {
  std::string names;
  if (!m_hAccel) return names;
  // A command may have several keys; their names are joined in table order, and a command without
  // a key gives an empty string.
  for (const ACCEL& a : *m_hAccel) {
    if (a.cmd != id) continue;
    if (!names.empty()) names += ", ";
    names += KeyComboText(a);
  }
  return names;
}

// Null is allowed: OnCloseDocument and UpdateFrameCounts test the pointer before use.
void CNifDoc::SetDocumentShell(DocumentShell* shell) { m_pShell = shell; }

// Keeps the bare pointer, so the state must outlive its use here or be replaced by null, which
// counts as no session.
void CNifDoc::SetSessionState(const SessionState* state) { m_pSession = state; }

// Either sign is enough: the document's own flag or the session's report. OnSortReceivedMail does
// nothing while this holds.
bool CNifDoc::IsAutoPatrol() const {
  const SessionState& session = m_pSession ? *m_pSession : IdleSession();
  return m_bPatrolRunning.load() || session.IsAutoPatrolRunning();
}

// ---------------------------------------------------------------------------
// Settings slots

void CNifDoc::GetSettingSlots(std::array<DWORD, kSettingSlots>* slots) const {
  auto& s = *slots;
  // Slots that are not assigned below, 0, 1 and 31 to 34, are thus written as 0.
  s.fill(0);
  // A negative value wraps to a large DWORD, and the cast in SetSettingSlots turns it back: -1
  // travels as 0xFFFFFFFF.
  auto d = [](int v) { return static_cast<DWORD>(v); };
  {
    std::lock_guard lock(m_counterMutex);
    s[2] = d(m_nComposedCounter);
    s[3] = d(m_nTemplateCounter);
    s[36] = d(m_nMailFolderCounter);
    s[50] = d(m_nClipFolderCounter);
  }
  s[4] = d(m_nTermCurrentLine);
  s[5] = d(m_nTermCaretColumn);
  s[6] = d(m_bPostKeepsBrowser);
  s[7] = d(m_bDefaultTemplateQuote);
  s[8] = d(m_bInsertAtDefaultPosition);
  s[9] = d(m_editor.marginNormal);
  s[10] = d(m_editor.marginQuote);
  s[11] = d(m_editor.tabSpace);
  // The switches keep the value the archive gave them while they keep its meaning.
  auto sw = [](bool on, DWORD raw) { return (raw != 0) == on ? raw : static_cast<DWORD>(on ? 1 : 0); };
  // A stored 5 is written as 5 while the switch is on and as 0 once it is off; with a stored 0,
  // switching on writes 1.
  s[12] = sw(m_editor.wordWrap, m_dwEditorSwitchSlots[0]);
  s[13] = sw(m_editor.faceWrap, m_dwEditorSwitchSlots[1]);
  s[14] = sw(m_editor.kinsokuWrap, m_dwEditorSwitchSlots[2]);
  s[15] = d(m_nLogMode);
  s[16] = d(m_nPrintMarginTop);
  s[17] = d(m_nPrintMarginBottom);
  s[18] = d(m_nPrintMarginLeft);
  s[19] = d(m_bPrintPageNumbers);
  s[20] = d(m_bShortFileNames);
  s[21] = d(m_bTermTypingDuringPatrol);
  s[22] = d(m_nTermMaxLines);
  s[23] = d(m_nPatrolLevel.load());
  s[24] = d(m_bAskBeforeNextUnreadPlace);
  s[25] = d(m_bReserveNewItems);
  s[26] = d(m_bAskBeforeNextNewPlace);
  s[27] = d(m_nPatrolCounter.load());
  s[28] = d(m_bNextNewIncludesFiles);
  s[29] = d(m_nNewDefinition.load());
  s[30] = d(m_bShowFirstUnread);
  s[35] = d(m_bCheckMailDestinations);
  s[37] = d(m_bLinkUrl);
  s[38] = d(m_bLinkMailAddress);
  s[39] = d(m_bLinkMessageNumber);
  s[40] = d(m_bHighlightWords);
  s[41] = d(m_bLinkDoubleClickOnly);
  s[42] = d(m_bLinkDownload);
  s[43] = d(m_nCurrentPattern);
  s[44] = d(m_bImeControl);
  s[45] = d(m_bQuerySubPlaces);
  s[46] = d(m_bQueryTitlesOnly);
  s[47] = d(m_bQueryMatchCase);
  s[48] = d(m_bQueryResultsShown);
  s[49] = d(m_bShowPatrolStatusBar);
  s[51] = d(m_bMinimizeTerminals);
  s[52] = d(m_nEventLogMax);
  s[53] = m_dwReservedSlots[0];
  s[54] = m_dwReservedSlots[1];
  s[55] = m_dwReservedSlots[2];
}

// Slot numbers must match those in GetSettingSlots. With a shorter array the members of the later
// slots keep what they had, which after DeleteContents is their default.
void CNifDoc::SetSettingSlots(const DWORD* slots, int count) {
  // A negative count reads nothing, and slots beyond the known ones are ignored.
  count = std::clamp(count, 0, kSettingSlots);
  auto i = [](DWORD v) { return static_cast<int>(v); };
  // Goes to the fallback, not to the nearest limit: a normal margin of 200 becomes 70, not 79.
  auto inRange = [](int v, int low, int high, int fallback) { return v >= low && v <= high ? v : fallback; };
  // Held over the whole loop, because the counters in slots 2, 3, 36 and 50 lie scattered among
  // the others.
  std::lock_guard lock(m_counterMutex);
  for (int n = 0; n < count; ++n) {
    const DWORD v = slots[n];
    switch (n) {
      case 2: m_nComposedCounter = i(v); break;
      case 3: m_nTemplateCounter = i(v); break;
      case 4: m_nTermCurrentLine = i(v); break;
      case 5: m_nTermCaretColumn = i(v); break;
      case 6: m_bPostKeepsBrowser = i(v); break;
      case 7: m_bDefaultTemplateQuote = i(v); break;
      case 8: m_bInsertAtDefaultPosition = i(v); break;
      // The editor widths come from a file: a value outside what the settings
      // pages allow would make rows or tab runs of any size, so it falls back
      // to its default.
      case 9: m_editor.marginNormal = inRange(i(v), 16, 79, 70); break;
      case 10: m_editor.marginQuote = inRange(i(v), 16, 79, 78); break;
      case 11: m_editor.tabSpace = inRange(i(v), 1, 16, 8); break;
      // Stores the raw value and tests it in one step, so that 5 turns the switch on and can still
      // be written back as 5.
      case 12: m_editor.wordWrap = (m_dwEditorSwitchSlots[0] = v) != 0; break;
      case 13: m_editor.faceWrap = (m_dwEditorSwitchSlots[1] = v) != 0; break;
      case 14: m_editor.kinsokuWrap = (m_dwEditorSwitchSlots[2] = v) != 0; break;
      case 15: m_nLogMode = i(v); break;
      case 16: m_nPrintMarginTop = i(v); break;
      case 17: m_nPrintMarginBottom = i(v); break;
      case 18: m_nPrintMarginLeft = i(v); break;
      case 19: m_bPrintPageNumbers = i(v); break;
      case 20: m_bShortFileNames = i(v); break;
      case 21: m_bTermTypingDuringPatrol = i(v); break;
      case 22: m_nTermMaxLines = i(v); break;
      case 23: m_nPatrolLevel = i(v); break;
      case 24: m_bAskBeforeNextUnreadPlace = i(v); break;
      case 25: m_bReserveNewItems = i(v); break;
      case 26: m_bAskBeforeNextNewPlace = i(v); break;
      case 27: m_nPatrolCounter = i(v); break;
      case 28: m_bNextNewIncludesFiles = i(v); break;
      case 29: m_nNewDefinition = i(v); break;
      case 30: m_bShowFirstUnread = i(v); break;
      case 35: m_bCheckMailDestinations = i(v); break;
      case 36: m_nMailFolderCounter = i(v); break;
      case 37: m_bLinkUrl = i(v); break;
      case 38: m_bLinkMailAddress = i(v); break;
      case 39: m_bLinkMessageNumber = i(v); break;
      case 40: m_bHighlightWords = i(v); break;
      case 41: m_bLinkDoubleClickOnly = i(v); break;
      case 42: m_bLinkDownload = i(v); break;
      case 43: m_nCurrentPattern = i(v); break;
      case 44: m_bImeControl = i(v); break;
      case 45: m_bQuerySubPlaces = i(v); break;
      case 46: m_bQueryTitlesOnly = i(v); break;
      case 47: m_bQueryMatchCase = i(v); break;
      case 48: m_bQueryResultsShown = i(v); break;
      case 49: m_bShowPatrolStatusBar = i(v); break;
      case 50: m_nClipFolderCounter = i(v); break;
      case 51: m_bMinimizeTerminals = i(v); break;
      case 52: m_nEventLogMax = ClampEventLogLimit(i(v)); break;
      case 53:
      case 54:
      // Slots 53 to 55 map to entries 0 to 2.
      case 55: m_dwReservedSlots[static_cast<size_t>(n - 53)] = v; break;
      default: break;  // 0, 1 and 31 to 34 are not used
    }
  }
}
