// The user archive: the document's groups in their stored order, both ways
// (the layout is stated in UserArchiveLayout.h), and the per-user settings
// values written and read beside it.
#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/FileTime.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "store/ArchiveForms.h"
#include "store/Dates.h"
#include "store/NifDoc.h"
#include "store/PasswordBlock.h"
#include "store/StoreEvents.h"
#include "store/StoreTexts.h"
#include "store/TerminalRing.h"
#include "store/UserArchiveLayout.h"

namespace {

// Carries the document's state between its members and disk, with one UserArchiveValues as the
// halfway form in both directions. SaveArchive goes through Serialize to StoreArchive, which
// gathers the values and hands them to UserArchive in one call. LoadArchive empties the document,
// reads the whole file into memory and goes through Serialize to LoadArchiveGroups, which checks
// header and password, reads the rest, takes the values into the members and then clamps them. The
// address book, place tree, reserve tables, rules and patterns bypass the values and are filled in
// place, so a failed load has to empty the document again. The per-user settings are read during a
// load and written after a successful save.
constexpr uint32_t kTimes = user_archive::kTimeCount;
constexpr uint32_t kStrings = user_archive::kStringCount;
// The class and the layout header each state these numbers; the build stops if one side is changed
// alone.
static_assert(CNifDoc::kNifMagic == user_archive::kMagic);
static_assert(CNifDoc::kArchiveVersion == user_archive::kVersion);
static_assert(CNifDoc::kOldestArchiveVersion == user_archive::kOldestVersion);
static_assert(CNifDoc::kTermColumns == UserArchiveValues::kTerminalColumns);
constexpr size_t kColumns = CNifDoc::kTermColumns;
constexpr int kTimeoutMin = 10 * 1000;
constexpr int kTimeoutMax = 10000 * 1000;
constexpr int kIdleTimeMin = 1;
constexpr int kIdleTimeMax = 10000;
constexpr int kDefaultTimeout = 120000;
constexpr int kDefaultIdleTime = 800;
constexpr int kPatrolLevelMax = 4;
constexpr int kNewDefinitionMax = 7;
// The fixed places every store has: the root, the e-mail folder, the
// received and outgoing mail and the templates.
constexpr int kFixedPlaceKinds[] = {-15, -1, 9, 10, 11};

// The first of values that the archive held over the known ones; those it
// did not reach keep theirs.
template <typename Known, typename Stored>
void TakeStored(Known& known, const std::vector<Stored>& stored) {
  // The shorter side sets the count, so surplus values from a longer archive are left out as well.
  const size_t n = std::min(std::size(known), stored.size());
  std::copy_n(stored.begin(), n, std::begin(known));
}

// A load refused after its message was shown.
struct LoadRefused {};

// Shows the message and then throws, so callers need no return path. LoadArchive catches
// LoadRefused without a second message.
[[noreturn]] void Refuse(UINT id) {
  qv::Ui().MessageBox(qv::LoadString(id), MB_OK | MB_ICONEXCLAMATION);
  throw LoadRefused{};
}

}  // namespace

std::array<DWORD, CNifDoc::kBrowserDefaults> CNifDoc::InitialBrowserDefaults() {
  // L1 layout, L2 and L3 the pane sizes, L6 the active pane, then the place
  // and subject tree options, L12 reserved, L20 zoomed.
  const int32_t values[kBrowserDefaults] = {0, -1, -1, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  // The table is signed so that -1 can be written plainly; the cast turns it into 0xFFFFFFFF.
  std::array<DWORD, kBrowserDefaults> out{};
  for (int i = 0; i < kBrowserDefaults; ++i) out[static_cast<size_t>(i)] = static_cast<DWORD>(values[i]);
  return out;
}

void CNifDoc::Serialize(qv::CArchive& ar) {
  if (ar.IsStoring()) StoreArchive(ar);
  else LoadArchiveGroups(ar);
}

// ---------------------------------------------------------------------------
// Storing

UserArchiveObjects CNifDoc::ArchiveObjects() {
  // A load depends on these being the document's own objects: CheckLoadedPlaceTree looks at
  // m_placeTree right after ReadRest has run on them.
  return UserArchiveObjects{m_addressBook, m_placeTree, m_reserveTables, m_assistRules, m_patterns};
}

// Storing also updates the document: the save time and, where the shell can give them, the current
// window positions go into the members first and from there into the archive.
void CNifDoc::StoreArchive(qv::CArchive& ar) {
  UserArchiveValues v;
  m_timeSaved = GetLocalFileTimeNow();
  // The order must match the pointer list in TakeLoadedValues, which assigns by position.
  v.times = {m_timeSaved, m_timeLineHungUp, m_timeLastLogout, m_timeReserved[0], m_timeReserved[1]};

  std::array<DWORD, kSettingSlots> slots;
  GetSettingSlots(&slots);
  // The terminal's lines in use decide its current line (slot 4), and go out
  // the oldest first.
  const size_t rows = m_terminalBuffer.size() / kColumns;
  const size_t lines = rows ? std::min(rows, static_cast<size_t>(std::max(m_nTermCurrentLine, 0)) + 1) : 0;
  slots[4] = lines ? static_cast<DWORD>(lines - 1) : 0;
  v.settingSlots.assign(slots.begin(), slots.end());
  v.password = ScramblePassword(m_strPassword);
  // The sixth string goes out empty to hold its position; TakeLoadedValues has a null pointer at
  // the same place.
  v.strings = {m_editor.prefix, m_editor.kinsokuBegin, m_editor.kinsokuEnd, m_strLogFileName,
               m_strLogPrefix,  std::string(),         m_strLastSearchWord};

  // The start is brought into the buffer's range before it is used as a row index.
  const size_t start = rows ? static_cast<size_t>(std::clamp(m_nTermRingStart, 0, static_cast<int>(rows) - 1)) : 0;
  v.terminal.reserve(lines * kColumns);
  for (size_t i = 0; i < lines; ++i) {
    // The ring is unrolled here: with 100 rows and start 98, the lines come from rows 98, 99, 0, 1
    // and so on. That is why a load can set the ring start to 0.
    const char* line = m_terminalBuffer.data() + ((start + i) % rows) * kColumns;
    v.terminal.append(line, kColumns);
  }
  v.textFont = m_lfText;
  v.printFont = m_lfPrint;
  v.treeFont = m_lfTree;

  for (int i = 0; i < kTemplatePurposes; ++i)
    v.templates.push_back({m_nDefaultTemplates[static_cast<size_t>(i)], m_bOpenProperties[static_cast<size_t>(i)]});
  v.browserDefaults.assign(m_dwBrowserDefaults.begin(), m_dwBrowserDefaults.end());
  v.patrolTimes.assign(m_timePatrols.begin(), m_timePatrols.end());

  v.windows = WindowsToStore();

  // The window is asked for its present state. Without a shell, or when the call gives nothing,
  // the members keep the last known state and that is stored; position is read only after a call
  // that succeeded.
  if (m_pShell) {
    BOOL shown = FALSE;
    POINT position;
    if (m_pShell->GetPropertiesWindow(&shown, &position)) {
      m_nPropertiesShown = shown ? 1 : 0;
      m_ptProperties = position;
    }
  }
  // Any value other than 1 is stored as not shown.
  v.propertiesShown = m_nPropertiesShown == 1;
  v.propertiesPosition = m_ptProperties;

  v.keys = m_accelerators;
  v.events.reserve(m_events.size());
  // The entries are copied, since the document goes on using its log after the save.
  for (const auto& e : m_events) v.events.push_back(*e);

  v.faceMarks = m_editor.faceMarks;
  v.highlightWords = m_highlightWords;
  if (m_pShell) {
    BOOL shown = FALSE;
    POINT position;
    if (m_pShell->GetAddressBookWindow(&shown, &position)) {
      m_bAddressBookShown = shown ? TRUE : FALSE;
      m_ptAddressBook = position;
    }
  }
  v.addressBookShown = m_bAddressBookShown != FALSE;
  v.addressBookPosition = m_ptAddressBook;
  v.searchHistory.assign(m_searchHistory.begin(), m_searchHistory.end());
  v.queryHits = m_queryResults;
  if (m_pShell) {
    RECT rc;
    if (m_pShell->GetQueryResultsWindow(&rc)) m_rcQueryResults = rc;
  }
  v.queryResultsRect = m_rcQueryResults;

  UserArchive(ar).Write(v, ArchiveObjects());
}

// With a shell the records come from its open frames; without one, the records already in the
// document go out again, so a load and save without windows keeps them.
std::vector<CWindowRecord> CNifDoc::WindowsToStore() const {
  std::vector<CWindowRecord> records;
  if (m_pShell) {
    // Each frame once, in the order of its window number.
    std::vector<DocumentShell::SavedFrame> frames = m_pShell->GetFramesToSave();
    // The sort is stable, so frames with equal window numbers stay in the shell's order, which
    // also settles which record of a repeated frame is kept: the first.
    std::stable_sort(frames.begin(), frames.end(),
                     [](const auto& a, const auto& b) { return a.windowNumber < b.windowNumber; });
    std::vector<const void*> seen;
    for (const auto& f : frames) {
      // A record without a frame pointer is never taken for a repeat, so several of them can go
      // out.
      if (f.frame && std::find(seen.begin(), seen.end(), f.frame) != seen.end()) continue;
      seen.push_back(f.frame);
      records.push_back(f.record);
    }
  } else {
    records.assign(m_windowRecords.begin(), m_windowRecords.end());
  }
  for (CWindowRecord& r : records) {
    if (r.m_nType != DocumentShell::kBrowserFrame || r.m_layout.size() == kBrowserLayoutValues) continue;
    // A browser without its own layout gets the class-wide one.
    std::vector<DWORD>& layout = r.m_layout;
    // The first three class-wide values, two of -1 that the class-wide set does not have, then the
    // remaining ones: 20 class-wide values become a layout of 22.
    layout.assign(m_dwBrowserDefaults.begin(), m_dwBrowserDefaults.begin() + 3);
    layout.push_back(static_cast<DWORD>(-1));
    layout.push_back(static_cast<DWORD>(-1));
    layout.insert(layout.end(), m_dwBrowserDefaults.begin() + 3, m_dwBrowserDefaults.end());
  }
  return records;
}

// ---------------------------------------------------------------------------
// Loading

void CNifDoc::LoadArchiveGroups(qv::CArchive& ar) {
  // The tree and tables are filled in place, so they are emptied before the groups are read.
  m_placeTree.RemoveAll();
  for (CReserveArray& table : m_reserveTables) table.RemoveAll();

  UserArchive archive(ar);
  UserArchiveValues v;
  if (!archive.ReadHeader(&v)) Refuse(IDS_ARCHIVE_NOT_OURS);
  if (v.version > kArchiveVersion) {
    // An archive from a newer version is read only if the user agrees; No is the default button.
    // Declining throws directly, as the user has already seen a message.
    if (qv::Ui().MessageBox(qv::LoadString(IDS_ARCHIVE_NEWER), MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
      throw LoadRefused{};
  } else if (v.version < kOldestArchiveVersion) {
    Refuse(IDS_ARCHIVE_TOO_OLD);
  }

  // The password is checked, when the open asks for it, before the rest is read.
  archive.ReadThroughPassword(&v);
  PasswordDerived derived{};
  std::string password = UnscramblePassword(v.password, &derived);
  // A null pointer means that the open asked for no check. LoadArchive sets the pointer for the
  // length of one load.
  if (m_pPasswordToMatch && *m_pPasswordToMatch != password) Refuse(IDS_WRONG_PASSWORD);

  archive.ReadRest(&v, ArchiveObjects());
  CheckLoadedPlaceTree();

  // The version and password reach the members only after the groups were read and the place tree
  // passed its check.
  m_nLoadedVersion = v.version;
  m_strPassword = std::move(password);
  std::copy(derived.begin(), derived.end(), m_dwPasswordDerived.begin());
  TakeLoadedValues(v);
  // Clamping comes last, because its bounds are the terminal size and pattern count that the load
  // has just set.
  ClampLoadedValues();
}

// Moves strings and lists out of v, so v is used up afterwards. The order of steps matters: later
// ones use limits and texts set by earlier ones.
void CNifDoc::TakeLoadedValues(UserArchiveValues& v) {
  FILETIME* times[kTimes] = {&m_timeSaved, &m_timeLineHungUp, &m_timeLastLogout, &m_timeReserved[0],
                             &m_timeReserved[1]};
  for (size_t i = 0; i < std::min<size_t>(kTimes, v.times.size()); ++i) *times[i] = v.times[i];

  // The settings slots first: the terminal's and the event log's limits are among them.
  std::array<DWORD, kSettingSlots> slots;
  // The slots start from the current values, so those a shorter archive does not reach keep them.
  // SetSettingSlots is then given only the number that the archive held.
  GetSettingSlots(&slots);
  TakeStored(slots, v.settingSlots);
  SetSettingSlots(slots.data(), static_cast<int>(std::min<size_t>(v.settingSlots.size(), kSettingSlots)));

  std::string* strings[kStrings] = {&m_editor.prefix,    &m_editor.kinsokuBegin, &m_editor.kinsokuEnd,
                                    &m_strLogFileName,   &m_strLogPrefix,        nullptr,
                                    &m_strLastSearchWord};
  for (size_t i = 0; i < v.strings.size(); ++i)
    if (strings[i]) *strings[i] = std::move(v.strings[i]);

  // The terminal keeps at least the lines the archive held.
  const size_t stored = v.terminal.size() / kColumns;
  // With a clamped limit of 200 and 300 stored lines, the limit and the buffer both become 300
  // lines; with 50 stored, the buffer has 200 and the rest stays zero-filled.
  const int lines = std::max(CTerminalRing::ClampLines(m_nTermMaxLines), static_cast<int>(stored));
  m_nTermMaxLines = lines;
  m_terminalBuffer.assign(static_cast<size_t>(lines) * kColumns, '\0');
  std::copy(v.terminal.begin(), v.terminal.end(), m_terminalBuffer.begin());
  // The lines were stored oldest first and copied to the front, so the oldest is in row 0.
  m_nTermRingStart = 0;
  m_lfText = v.textFont;
  m_lfPrint = v.printFont;
  m_lfTree = v.treeFont;

  for (size_t i = 0; i < std::min<size_t>(kTemplatePurposes, v.templates.size()); ++i) {
    m_nDefaultTemplates[i] = v.templates[i].number;
    m_bOpenProperties[i] = v.templates[i].openProperties;
  }
  TakeStored(m_dwBrowserDefaults, v.browserDefaults);
  TakeStored(m_timePatrols, v.patrolTimes);

  m_windowRecords.assign(std::make_move_iterator(v.windows.begin()), std::make_move_iterator(v.windows.end()));
  m_nPropertiesShown = v.propertiesShown ? 1 : 0;
  m_ptProperties = v.propertiesPosition;

  m_accelerators = std::move(v.keys);
  RebuildAccelerators();

  // An archive from before the event log leaves the document's log as it is.
  if (v.version >= user_archive::kEventLogVersion) {
    // The newest up to the log's limit.
    m_events.clear();
    const size_t limit = static_cast<size_t>(ClampEventLogLimit(m_nEventLogMax));
    // With 120 stored events and a limit of 100, first is 20 and the 20 oldest are left out.
    const size_t first = v.events.size() > limit ? v.events.size() - limit : 0;
    for (size_t i = first; i < v.events.size(); ++i)
      m_events.push_back(std::make_unique<CEventEntry>(std::move(v.events[i])));
  }

  ReadUserSettings();

  m_editor.faceMarks = std::move(v.faceMarks);
  // Publishing copies m_editor into the snapshot that GetEditorSettings hands out, so it has to
  // follow the prefix, the kinsoku texts and the face marks.
  PublishEditorSettings();
  m_highlightWords = std::move(v.highlightWords);
  m_bAddressBookShown = v.addressBookShown ? TRUE : FALSE;
  m_ptAddressBook = v.addressBookPosition;
  m_searchHistory.assign(std::make_move_iterator(v.searchHistory.begin()),
                         std::make_move_iterator(v.searchHistory.end()));
  m_queryResults = std::move(v.queryHits);
  m_rcQueryResults = v.queryResultsRect;
}

void CNifDoc::CheckLoadedPlaceTree() const {
  // The count is checked first, so that the indexes asked for below exist. Further places may
  // follow the fixed ones. Their positions matter as well as their presence: the template list,
  // for one, is opened by tree index 4.
  if (m_placeTree.GetCount() < static_cast<int>(std::size(kFixedPlaceKinds)))
    qvstore::BadArchive("place tree without its fixed places");
  for (size_t i = 0; i < std::size(kFixedPlaceKinds); ++i)
    if (m_placeTree.GetKind(static_cast<int>(i)) != kFixedPlaceKinds[i])
      qvstore::BadArchive("place tree without its fixed places");
  if (m_placeTree.GetParent(0) != -1) qvstore::BadArchive("place tree root has a parent");
}

void CNifDoc::ClampLoadedValues() {
  // The upper bound is the line count that TakeLoadedValues gave the buffer, so the current line
  // names a row in it.
  m_nTermCurrentLine = std::clamp(m_nTermCurrentLine, 0, m_nTermMaxLines - 1);
  m_nTermCaretColumn = std::clamp(m_nTermCaretColumn, 0, kTermColumns - 1);
  m_nPatrolLevel = std::clamp(m_nPatrolLevel.load(), 0, kPatrolLevelMax);
  m_nNewDefinition = std::clamp(m_nNewDefinition.load(), 0, kNewDefinitionMax);
  const int patterns = static_cast<int>(m_patterns.size());
  // Without patterns the upper bound would be -1, below the lower one, which std::clamp does not
  // allow; the index is then 0.
  m_nCurrentPattern = patterns ? std::clamp(m_nCurrentPattern, 0, patterns - 1) : 0;
  for (CReserveArray& table : m_reserveTables) {
    // Leaves m_nNextId no lower than the highest id in its table: ids 3 and 9 with a stored 5 give
    // 9.
    for (int i = 0; i < table.GetCount(); ++i) table.m_nNextId = std::max(table.m_nNextId, table.GetAt(i)->m_nId);
  }
  // The word history holds its newest words only.
  while (m_searchHistory.size() > kQueryHistoryMax) m_searchHistory.pop_back();
}

// ---------------------------------------------------------------------------
// Files

BOOL CNifDoc::LoadArchive(const std::string& path, const std::string* passwordToMatch) {
  // The document is emptied before the file is even opened, so its former contents are gone even
  // when the load returns FALSE.
  DeleteContents();
  ClearWindowRecords();
  m_accelerators.clear();
  m_strPassword.clear();
  m_dwPasswordDerived.fill(0);
  m_nLoadedVersion = 0;

  // The file is read in full and closed before parsing starts. Reading errors can thus be reported
  // as such, apart from contents that are no archive.
  std::string bytes;
  {
    qv::File file;
    if (!file.Open(path, qv::File::modeRead | qv::File::shareDenyWrite | qv::File::modeNoFollow)) {
      AlertUser(IDS_CANNOT_OPEN, path);
      return FALSE;
    }
    try {
      const uint64_t length = file.GetLength();
      bytes.resize(static_cast<size_t>(length));
      size_t got = 0;
      // One Read may give fewer bytes than asked for, so the loop goes on until the buffer is full
      // or a read gives 0.
      while (got < bytes.size()) {
        const size_t n = file.Read(bytes.data() + got, bytes.size() - got);
        if (n == 0) break;
        got += n;
      }
      // If the file ended early, the buffer is cut to what arrived: 4200 of 5000 expected bytes
      // leave 4200, without a tail of zeros for the parser.
      bytes.resize(got);
    } catch (const qv::FileError&) {
      AlertUser(IDS_READ_FAILED, path);
      return FALSE;
    } catch (const std::bad_alloc&) {
      AlertUser(IDS_READ_FAILED, path);
      return FALSE;
    }
  }

  bool loaded = false;
  // Borrowed from the caller for this load only, and set back to null below, after success and
  // after the failures caught here.
  m_pPasswordToMatch = passwordToMatch;
  try {
    qv::CArchive ar{std::string_view(bytes)};
    Serialize(ar);
    loaded = true;
  } catch (const LoadRefused&) {
  } catch (const qv::ArchiveError&) {
    qv::Ui().MessageBox(qv::LoadString(IDS_ARCHIVE_NOT_OURS), MB_OK | MB_ICONEXCLAMATION);
  } catch (const qv::FileError&) {
    qv::Ui().MessageBox(qv::LoadString(IDS_ARCHIVE_NOT_OURS), MB_OK | MB_ICONEXCLAMATION);
  } catch (const std::bad_alloc&) {
    qv::Ui().MessageBox(qv::LoadString(IDS_ARCHIVE_NOT_OURS), MB_OK | MB_ICONEXCLAMATION);
  } catch (const std::length_error&) {
    qv::Ui().MessageBox(qv::LoadString(IDS_ARCHIVE_NOT_OURS), MB_OK | MB_ICONEXCLAMATION);
  }
  m_pPasswordToMatch = nullptr;
  if (loaded) return TRUE;
  // Nothing of a refused file stays in the document.
  DeleteContents();
  ClearWindowRecords();
  m_accelerators.clear();
  // The accelerators are built from the key table, so they are rebuilt once it is empty; the
  // failed load may already have built them from its own keys.
  RebuildAccelerators();
  m_strPassword.clear();
  m_dwPasswordDerived.fill(0);
  m_nLoadedVersion = 0;
  return FALSE;
}

// Writes through an AtomicFile: Commit is reached only when the whole archive was written, and
// each handled failure calls Abort instead.
BOOL CNifDoc::SaveArchive(const std::string& path) {
  qv::AtomicFile out;
  if (!out.Open(path)) {
    AlertUser(IDS_WRITE_FAILED, path);
    return FALSE;
  }
  try {
    qv::CArchive ar(out.file(), qv::CArchive::Mode::store, 64 * 1024);
    Serialize(ar);
    // The archive has a 64 KiB buffer, so it is closed before Commit; its last bytes must be in
    // the file by then.
    ar.Close();
    out.Commit();
  } catch (const qv::FileError&) {
    out.Abort();
    AlertUser(IDS_WRITE_FAILED, path);
    return FALSE;
  } catch (const qv::ArchiveError&) {
    out.Abort();
    AlertUser(IDS_WRITE_FAILED, path);
    return FALSE;
  } catch (const std::bad_alloc&) {
    out.Abort();
    AlertUser(IDS_WRITE_FAILED, path);
    return FALSE;
  }
  // The settings follow only a committed archive. The return value speaks for the archive alone.
  WriteUserSettings();
  m_bModified = false;
  return TRUE;
}

// Meant to follow a load: version 0 means that nothing is loaded and adds no message. Version 33
// gets both messages, 34 only the second, 35 neither. The shell is told afterwards, if there is
// one.
void CNifDoc::RunAfterLoadActions() {
  if (m_nLoadedVersion > 0 && m_nLoadedVersion <= 33) InsertWelcomeMessage();
  if (m_nLoadedVersion > 0 && m_nLoadedVersion <= 34) InsertThanksMessage();
  if (!m_pShell) return;
  m_pShell->OnAddressBookReplaced();
  m_pShell->OnFontsChanged();
  m_pShell->OnKeyTableChanged();
  m_pShell->OnWindowRecordsLoaded();
}

// ---------------------------------------------------------------------------
// The per-user settings values

void CNifDoc::ReadUserSettings() {
  const qv::Settings& s = m_pSettings ? *m_pSettings : qv::Settings::App();
  const std::string& section = m_strUserID;
  // A missing or empty folder keeps the value made from the user folder.
  auto folder = [&](const char* key, std::string* value) {
    // An empty string stands for both a missing and an empty entry here, so a folder cannot be
    // cleared through the settings.
    std::string v = s.GetString(section, key);
    if (!v.empty()) *value = std::move(v);
  };
  // A missing text keeps the current value.
  auto text = [&](const char* key, std::string* value) {
    // Has tells the two cases apart: a text that is present but empty replaces the current one.
    if (s.Has(section, key)) *value = s.GetString(section, key);
  };
  folder("DownPath", &m_strDownPath);
  folder("UpPath", &m_strUpPath);
  folder("LogPath", &m_strLogPath);
  folder("ImportPath", &m_strImportPath);
  m_nImportFilterIndex = std::max(0, s.GetInt(section, "ImportFilterIndex", 0));
  folder("ExportPath", &m_strExportPath);
  folder("SaveEnclosurePath", &m_strSaveEnclosurePath);
  folder("AddEnclosurePath", &m_strAddEnclosurePath);
  folder("TextPath", &m_strTextPath);
  text("WebPath", &m_strWebPath);
  text("WebServiceName", &m_strWebServiceName);
  text("WebTopicName", &m_strWebTopicName);
  text("WebDdeCommand", &m_strWebDdeCommand);
  const int timeout = s.GetInt(section, "Timeout", kDefaultTimeout);
  // A value out of range falls back to the default, not to the nearest limit: 5000 gives 120000,
  // not 10000. The idle time below works the same way, so 0 gives 800.
  m_nTimeout = timeout >= kTimeoutMin && timeout <= kTimeoutMax ? timeout : kDefaultTimeout;
  const int idle = s.GetInt(section, "IdleTime", kDefaultIdleTime);
  m_nIdleTime = idle >= kIdleTimeMin && idle <= kIdleTimeMax ? idle : kDefaultIdleTime;
  // A missing entry keeps the current choice here, while the two tip switches below fall back to
  // fixed defaults, on and off.
  m_bUseWebDde = s.GetInt(section, "UseWebDde", m_bUseWebDde) ? TRUE : FALSE;
  m_bEnablePlaceTip = s.GetInt(section, "EnablePlaceTip", 1) ? TRUE : FALSE;
  m_bEnableSubTip = s.GetInt(section, "EnableSubTip", 0) ? TRUE : FALSE;
}

// The section and key names must stay the same as in ReadUserSettings, or a saved value is not
// found again.
bool CNifDoc::WriteUserSettings() {
  qv::Settings& s = m_pSettings ? *m_pSettings : qv::Settings::App();
  const std::string& section = m_strUserID;
  bool ok = true;
  const bool saved = s.Batch([&] {
    // The &= still makes each call after an earlier one failed, so one bad entry does not hold
    // back the others; the result is true only if every write and the batch itself succeeded.
    ok &= s.WriteString(section, "DownPath", m_strDownPath);
    ok &= s.WriteString(section, "UpPath", m_strUpPath);
    ok &= s.WriteString(section, "LogPath", m_strLogPath);
    ok &= s.WriteString(section, "ImportPath", m_strImportPath);
    ok &= s.WriteInt(section, "ImportFilterIndex", m_nImportFilterIndex);
    ok &= s.WriteString(section, "ExportPath", m_strExportPath);
    ok &= s.WriteString(section, "SaveEnclosurePath", m_strSaveEnclosurePath);
    ok &= s.WriteString(section, "AddEnclosurePath", m_strAddEnclosurePath);
    ok &= s.WriteString(section, "TextPath", m_strTextPath);
    ok &= s.WriteString(section, "WebPath", m_strWebPath);
    ok &= s.WriteString(section, "WebServiceName", m_strWebServiceName);
    ok &= s.WriteString(section, "WebTopicName", m_strWebTopicName);
    ok &= s.WriteString(section, "WebDdeCommand", m_strWebDdeCommand);
    ok &= s.WriteInt(section, "Timeout", m_nTimeout);
    ok &= s.WriteInt(section, "IdleTime", m_nIdleTime);
    ok &= s.WriteInt(section, "UseWebDde", m_bUseWebDde ? 1 : 0);
    ok &= s.WriteInt(section, "EnablePlaceTip", m_bEnablePlaceTip ? 1 : 0);
    ok &= s.WriteInt(section, "EnableSubTip", m_bEnableSubTip ? 1 : 0);
  });
  return ok && saved;
}
