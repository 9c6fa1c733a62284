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

constexpr uint32_t kMagic = CNifDoc::kNifMagic;
constexpr uint32_t kTimes = user_archive::kTimeCount;
constexpr uint32_t kStrings = user_archive::kStringCount;
constexpr uint32_t kPatrolTimes = user_archive::kPatrolTimeCount;
static_assert(CNifDoc::kArchiveVersion == user_archive::kVersion);
static_assert(CNifDoc::kOldestArchiveVersion == user_archive::kOldestVersion);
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

void WriteTime(qv::CArchive& ar, const FILETIME& ft) {
  ar.WriteU32(ft.dwLowDateTime);
  ar.WriteU32(ft.dwHighDateTime);
}

FILETIME ReadTime(qv::CArchive& ar) {
  FILETIME ft;
  ft.dwLowDateTime = ar.ReadU32();
  ft.dwHighDateTime = ar.ReadU32();
  return ft;
}

void WriteFont(qv::CArchive& ar, const LOGFONT& lf) {
  ar.WriteI32(lf.lfHeight);
  ar.WriteI32(lf.lfWidth);
  ar.WriteI32(lf.lfEscapement);
  ar.WriteI32(lf.lfOrientation);
  ar.WriteI32(lf.lfWeight);
  const BYTE bytes[8] = {lf.lfItalic,       lf.lfUnderline,     lf.lfStrikeOut, lf.lfCharSet,
                         lf.lfOutPrecision, lf.lfClipPrecision, lf.lfQuality,   lf.lfPitchAndFamily};
  ar.Write(bytes, sizeof bytes);
  ar.Write(lf.lfFaceName, LF_FACESIZE);
}

LOGFONT ReadFont(qv::CArchive& ar) {
  LOGFONT lf;
  lf.lfHeight = ar.ReadI32();
  lf.lfWidth = ar.ReadI32();
  lf.lfEscapement = ar.ReadI32();
  lf.lfOrientation = ar.ReadI32();
  lf.lfWeight = ar.ReadI32();
  BYTE bytes[8];
  ar.Read(bytes, sizeof bytes);
  lf.lfItalic = bytes[0];
  lf.lfUnderline = bytes[1];
  lf.lfStrikeOut = bytes[2];
  lf.lfCharSet = bytes[3];
  lf.lfOutPrecision = bytes[4];
  lf.lfClipPrecision = bytes[5];
  lf.lfQuality = bytes[6];
  lf.lfPitchAndFamily = bytes[7];
  ar.Read(lf.lfFaceName, LF_FACESIZE);
  lf.lfFaceName[LF_FACESIZE - 1] = '\0';  // a face without its terminator
  return lf;
}

void WritePlacement(qv::CArchive& ar, const WINDOWPLACEMENT& wp) {
  ar.WriteU32(wp.length);
  ar.WriteU32(wp.flags);
  ar.WriteU32(wp.showCmd);
  ar.WriteI32(wp.ptMinPosition.x);
  ar.WriteI32(wp.ptMinPosition.y);
  ar.WriteI32(wp.ptMaxPosition.x);
  ar.WriteI32(wp.ptMaxPosition.y);
  ar.WriteI32(wp.rcNormalPosition.left);
  ar.WriteI32(wp.rcNormalPosition.top);
  ar.WriteI32(wp.rcNormalPosition.right);
  ar.WriteI32(wp.rcNormalPosition.bottom);
}

WINDOWPLACEMENT ReadPlacement(qv::CArchive& ar) {
  WINDOWPLACEMENT wp;
  wp.length = ar.ReadU32();
  wp.flags = ar.ReadU32();
  wp.showCmd = ar.ReadU32();
  wp.ptMinPosition.x = ar.ReadI32();
  wp.ptMinPosition.y = ar.ReadI32();
  wp.ptMaxPosition.x = ar.ReadI32();
  wp.ptMaxPosition.y = ar.ReadI32();
  wp.rcNormalPosition.left = ar.ReadI32();
  wp.rcNormalPosition.top = ar.ReadI32();
  wp.rcNormalPosition.right = ar.ReadI32();
  wp.rcNormalPosition.bottom = ar.ReadI32();
  return wp;
}

// A load refused after its message was shown.
struct LoadRefused {};

[[noreturn]] void Refuse(UINT id) {
  qv::Ui().MessageBox(qv::LoadString(id), MB_OK | MB_ICONEXCLAMATION);
  throw LoadRefused{};
}

}  // namespace

std::array<DWORD, CNifDoc::kBrowserDefaults> CNifDoc::InitialBrowserDefaults() {
  // L1 layout, L2 and L3 the pane sizes, L6 the active pane, then the place
  // and subject tree options, L12 reserved, L20 zoomed.
  const int32_t values[kBrowserDefaults] = {0, -1, -1, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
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

void CNifDoc::StoreArchive(qv::CArchive& ar) {
  ar.WriteU32(kMagic);
  ar.WriteI32(kArchiveVersion);

  m_timeSaved = GetLocalFileTimeNow();
  ar.WriteU32(kTimes);
  WriteTime(ar, m_timeSaved);
  WriteTime(ar, m_timeLineHungUp);
  WriteTime(ar, m_timeLastLogout);
  WriteTime(ar, m_timeReserved[0]);
  WriteTime(ar, m_timeReserved[1]);

  std::array<DWORD, kSettingSlots> slots;
  GetSettingSlots(&slots);
  // The terminal's lines in use decide its current line (slot 4).
  const size_t rows = m_terminalBuffer.size() / kColumns;
  const size_t lines = rows ? std::min(rows, static_cast<size_t>(std::max(m_nTermCurrentLine, 0)) + 1) : 0;
  slots[4] = lines ? static_cast<DWORD>(lines - 1) : 0;
  ar.WriteU32(kSettingSlots);
  for (DWORD v : slots) ar.WriteU32(v);

  for (DWORD v : ScramblePassword(m_strPassword)) ar.WriteU32(v);

  ar.WriteU32(kStrings);
  ar.WriteString(m_editor.prefix);
  ar.WriteString(m_editor.kinsokuBegin);
  ar.WriteString(m_editor.kinsokuEnd);
  ar.WriteString(m_strLogFileName);
  ar.WriteString(m_strLogPrefix);
  ar.WriteString("");
  ar.WriteString(m_strLastSearchWord);

  ar.WriteU32(0);
  ar.WriteU32(kMagic);
  ar.WriteU32(static_cast<uint32_t>(lines));
  const size_t start = rows ? static_cast<size_t>(std::clamp(m_nTermRingStart, 0, static_cast<int>(rows) - 1)) : 0;
  for (size_t i = 0; i < lines; ++i) ar.Write(m_terminalBuffer.data() + ((start + i) % rows) * kColumns, kColumns);
  ar.WriteU32(0);
  WriteFont(ar, m_lfText);
  WriteFont(ar, m_lfPrint);
  WriteFont(ar, m_lfTree);

  ar.WriteU32(kMagic);
  ar.WriteU32(kTemplatePurposes);
  for (int i = 0; i < kTemplatePurposes; ++i) {
    ar.WriteI32(m_nDefaultTemplates[static_cast<size_t>(i)]);
    ar.WriteI32(m_bOpenProperties[static_cast<size_t>(i)]);
  }
  ar.WriteU32(kBrowserDefaults);
  for (DWORD v : m_dwBrowserDefaults) ar.WriteU32(v);
  ar.WriteU32(kPatrolTimes);
  for (const FILETIME& ft : m_timePatrols) WriteTime(ar, ft);

  StoreWindowList(ar);

  if (m_pShell) {
    BOOL shown = FALSE;
    POINT position;
    if (m_pShell->GetPropertiesWindow(&shown, &position)) {
      m_nPropertiesShown = shown ? 1 : 0;
      m_ptProperties = position;
    }
  }
  ar.WriteU32(m_nPropertiesShown == 1 ? 1 : 0);
  ar.WriteI32(m_ptProperties.x);
  ar.WriteI32(m_ptProperties.y);
  ar.WriteU32(0);
  ar.WriteU32(kMagic);

  ar.WriteU32(static_cast<uint32_t>(m_accelerators.size()));
  for (const ACCEL& a : m_accelerators) {
    ar.WriteU32(a.fVirt);
    ar.WriteU32(a.key);
    ar.WriteU32(a.cmd);
  }

  ar.WriteU32(static_cast<uint32_t>(m_events.size()));
  for (const auto& e : m_events) {
    ar.WriteString(e->m_strText);
    WriteTime(ar, e->m_time);
    ar.WriteI32(e->m_nImage);
  }

  qvstore::WriteStrings(ar, m_editor.faceMarks);
  qvstore::WriteStrings(ar, m_highlightWords);
  qvstore::WriteObjects(ar, m_addressBook);

  if (m_pShell) {
    BOOL shown = FALSE;
    POINT position;
    if (m_pShell->GetAddressBookWindow(&shown, &position)) {
      m_bAddressBookShown = shown ? TRUE : FALSE;
      m_ptAddressBook = position;
    }
  }
  ar.WriteU32(m_bAddressBookShown ? 1 : 0);
  ar.WriteI32(m_ptAddressBook.x);
  ar.WriteI32(m_ptAddressBook.y);

  qvstore::WriteStrings(ar, m_searchHistory);

  ar.WriteU32(static_cast<uint32_t>(m_queryResults.size()));
  for (const CQueryHit& hit : m_queryResults) {
    ar.WriteI32(hit.m_nPlaceUniqueId);
    ar.WriteI32(hit.m_nEntryUniqueId);
  }
  if (m_pShell) {
    RECT rc;
    if (m_pShell->GetQueryResultsWindow(&rc)) m_rcQueryResults = rc;
  }
  ar.WriteI32(m_rcQueryResults.left);
  ar.WriteI32(m_rcQueryResults.top);
  ar.WriteI32(m_rcQueryResults.right);
  ar.WriteI32(m_rcQueryResults.bottom);

  m_placeTree.Serialize(ar);
  for (CReserveArray& table : m_reserveTables) table.Serialize(ar);
  qvstore::WriteObjects(ar, m_assistRules);
  qvstore::WriteObjects(ar, m_patterns);
}

void CNifDoc::StoreWindowList(qv::CArchive& ar) const {
  std::vector<CWindowRecord> records;
  if (m_pShell) {
    // Each frame once, in the order of its window number.
    std::vector<DocumentShell::SavedFrame> frames = m_pShell->GetFramesToSave();
    std::stable_sort(frames.begin(), frames.end(),
                     [](const auto& a, const auto& b) { return a.windowNumber < b.windowNumber; });
    std::vector<const void*> seen;
    for (const auto& f : frames) {
      if (f.frame && std::find(seen.begin(), seen.end(), f.frame) != seen.end()) continue;
      seen.push_back(f.frame);
      records.push_back(f.record);
    }
  } else {
    records.assign(m_windowRecords.begin(), m_windowRecords.end());
  }
  for (const CWindowRecord& r : records) {
    if (r.m_nType < DocumentShell::kBrowserFrame || r.m_nType > DocumentShell::kEventLogFrame) continue;
    ar.WriteI32(r.m_nType);
    WritePlacement(ar, r.m_placement);
    if (r.m_nType != DocumentShell::kBrowserFrame) {
      ar.WriteU32(0);
      continue;
    }
    // A browser without its own layout gets the class-wide one.
    std::vector<DWORD> layout = r.m_layout;
    if (layout.size() != kBrowserLayoutValues) {
      layout.assign(m_dwBrowserDefaults.begin(), m_dwBrowserDefaults.begin() + 3);
      layout.push_back(static_cast<DWORD>(-1));
      layout.push_back(static_cast<DWORD>(-1));
      layout.insert(layout.end(), m_dwBrowserDefaults.begin() + 3, m_dwBrowserDefaults.end());
    }
    ar.WriteU32(kBrowserLayoutValues);
    for (DWORD v : layout) ar.WriteU32(v);
  }
  ar.WriteU32(kMagic);
}

// ---------------------------------------------------------------------------
// Loading

void CNifDoc::LoadArchiveGroups(qv::CArchive& ar) {
  m_placeTree.RemoveAll();
  for (CReserveArray& table : m_reserveTables) table.RemoveAll();

  if (ar.ReadU32() != kMagic) Refuse(IDS_ARCHIVE_NOT_OURS);
  const int32_t version = ar.ReadI32();
  if (version > kArchiveVersion) {
    if (qv::Ui().MessageBox(qv::LoadString(IDS_ARCHIVE_NEWER), MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
      throw LoadRefused{};
  } else if (version < kOldestArchiveVersion) {
    Refuse(IDS_ARCHIVE_TOO_OLD);
  }
  m_nLoadedVersion = version;

  // Group 3: the times. Only what the count holds is read.
  {
    const uint32_t count = ar.ReadU32();
    ar.Require(static_cast<uint64_t>(count) * 8);
    FILETIME* targets[kTimes] = {&m_timeSaved, &m_timeLineHungUp, &m_timeLastLogout, &m_timeReserved[0],
                                 &m_timeReserved[1]};
    for (uint32_t i = 0; i < count; ++i) {
      const FILETIME ft = ReadTime(ar);
      if (i < kTimes) *targets[i] = ft;
    }
  }

  // Group 4: the settings slots; those the count does not reach keep their defaults.
  {
    const uint32_t count = ar.ReadU32();
    ar.Require(static_cast<uint64_t>(count) * 4);
    std::array<DWORD, kSettingSlots> slots;
    GetSettingSlots(&slots);
    for (uint32_t i = 0; i < count; ++i) {
      const DWORD v = ar.ReadU32();
      if (i < kSettingSlots) slots[i] = v;
    }
    SetSettingSlots(slots.data(), static_cast<int>(std::min<uint32_t>(count, kSettingSlots)));
  }

  // Group 5: the password block, checked at once when the open asks for it.
  {
    PasswordBlock block;
    for (DWORD& v : block) v = ar.ReadU32();
    PasswordDerived derived{};
    m_strPassword = UnscramblePassword(block, &derived);
    std::copy(derived.begin(), derived.end(), m_dwPasswordDerived.begin());
    if (m_pPasswordToMatch && *m_pPasswordToMatch != m_strPassword) Refuse(IDS_WRONG_PASSWORD);
  }

  // Group 6: seven strings, the sixth unused.
  {
    const uint32_t count = ar.ReadU32();
    ar.Require(count);
    std::string* targets[kStrings] = {&m_editor.prefix,    &m_editor.kinsokuBegin, &m_editor.kinsokuEnd,
                                      &m_strLogFileName,   &m_strLogPrefix,        nullptr,
                                      &m_strLastSearchWord};
    for (uint32_t i = 0; i < count; ++i) {
      if (i < kStrings && targets[i]) ar.ReadString(*targets[i]);
      else ar.SkipString();
    }
  }

  // Group 7: the terminal and the fonts.
  ar.ReadU32();
  ar.ReadU32();
  LoadTerminal(ar);

  // Group 8: template slots, browser defaults, patrol times.
  ar.ReadU32();
  {
    const uint32_t count = ar.ReadU32();
    ar.Require(static_cast<uint64_t>(count) * 8);
    for (uint32_t i = 0; i < count; ++i) {
      const int32_t number = ar.ReadI32();
      const int32_t open = ar.ReadI32();
      if (i < kTemplatePurposes) {
        m_nDefaultTemplates[i] = number;
        m_bOpenProperties[i] = open;
      }
    }
  }
  {
    const uint32_t count = ar.ReadU32();
    ar.Require(static_cast<uint64_t>(count) * 4);
    for (uint32_t i = 0; i < count; ++i) {
      const DWORD v = ar.ReadU32();
      if (i < kBrowserDefaults) m_dwBrowserDefaults[i] = v;
    }
  }
  {
    const uint32_t count = ar.ReadU32();
    ar.Require(static_cast<uint64_t>(count) * 8);
    for (uint32_t i = 0; i < count; ++i) {
      const FILETIME ft = ReadTime(ar);
      if (i < kPatrolTimes) m_timePatrols[i] = ft;
    }
  }

  LoadWindowList(ar);

  // Group 10: the properties window.
  m_nPropertiesShown = ar.ReadU32() ? 1 : 0;
  m_ptProperties.x = ar.ReadI32();
  m_ptProperties.y = ar.ReadI32();
  ar.ReadU32();
  ar.ReadU32();

  // Group 11: the key table.
  {
    const uint32_t count = ar.ReadU32();
    ar.Require(static_cast<uint64_t>(count) * 12);
    std::vector<ACCEL> keys(count);
    for (ACCEL& a : keys) {
      a.fVirt = static_cast<BYTE>(ar.ReadU32());
      a.key = static_cast<WORD>(ar.ReadU32());
      a.cmd = static_cast<WORD>(ar.ReadU32());
    }
    m_accelerators = std::move(keys);
    RebuildAccelerators();
  }

  if (version >= user_archive::kEventLogVersion) LoadEventLog(ar);

  ReadUserSettings();

  qvstore::ReadStrings(ar, &m_editor.faceMarks);
  PublishEditorSettings();
  qvstore::ReadStrings(ar, &m_highlightWords);
  qvstore::ReadObjects<CIDInfo>(ar, &m_addressBook);
  m_bAddressBookShown = ar.ReadU32() ? TRUE : FALSE;
  m_ptAddressBook.x = ar.ReadI32();
  m_ptAddressBook.y = ar.ReadI32();
  qvstore::ReadStrings(ar, &m_searchHistory);
  {
    const uint32_t count = ar.ReadU32();
    ar.Require(static_cast<uint64_t>(count) * 8);
    std::vector<CQueryHit> hits(count);
    for (CQueryHit& hit : hits) {
      hit.m_nPlaceUniqueId = ar.ReadI32();
      hit.m_nEntryUniqueId = ar.ReadI32();
    }
    m_queryResults = std::move(hits);
  }
  m_rcQueryResults.left = ar.ReadI32();
  m_rcQueryResults.top = ar.ReadI32();
  m_rcQueryResults.right = ar.ReadI32();
  m_rcQueryResults.bottom = ar.ReadI32();

  m_placeTree.Serialize(ar);
  CheckLoadedPlaceTree();
  for (CReserveArray& table : m_reserveTables) table.Serialize(ar);
  qvstore::ReadObjects<CAssist>(ar, &m_assistRules);
  qvstore::ReadObjects<CRsrvPat>(ar, &m_patterns);

  ClampLoadedValues();
}

void CNifDoc::LoadTerminal(qv::CArchive& ar) {
  const uint32_t stored = ar.ReadU32();
  if (stored > static_cast<uint32_t>(CTerminalRing::kMaxLines)) qvstore::BadArchive("too many terminal lines");
  ar.Require(static_cast<uint64_t>(stored) * kColumns);
  const int lines = std::max(CTerminalRing::ClampLines(m_nTermMaxLines), static_cast<int>(stored));
  m_nTermMaxLines = lines;
  m_terminalBuffer.assign(static_cast<size_t>(lines) * kColumns, '\0');
  ar.Read(m_terminalBuffer.data(), static_cast<size_t>(stored) * kColumns);
  m_nTermRingStart = 0;
  ar.ReadU32();
  m_lfText = ReadFont(ar);
  m_lfPrint = ReadFont(ar);
  m_lfTree = ReadFont(ar);
}

void CNifDoc::LoadWindowList(qv::CArchive& ar) {
  m_windowRecords.clear();
  for (;;) {
    const uint32_t type = ar.ReadU32();
    if (type == kMagic) break;
    CWindowRecord record;
    record.m_nType = static_cast<int32_t>(type);
    record.m_placement = ReadPlacement(ar);
    const uint32_t count = ar.ReadU32();
    ar.Require(static_cast<uint64_t>(count) * 4);
    uint32_t used = 0;
    if (type == DocumentShell::kBrowserFrame && count >= kBrowserLayoutValues) {
      record.m_layout.resize(kBrowserLayoutValues);
      for (DWORD& v : record.m_layout) v = ar.ReadU32();
      used = kBrowserLayoutValues;
    }
    qvstore::SkipIntegers(ar, count - used);
    // Unknown kinds and placements of another size are dropped.
    if (type < DocumentShell::kBrowserFrame || type > DocumentShell::kEventLogFrame) continue;
    if (record.m_placement.length != sizeof(WINDOWPLACEMENT)) continue;
    m_windowRecords.push_back(std::move(record));
  }
}

void CNifDoc::LoadEventLog(qv::CArchive& ar) {
  const uint32_t count = ar.ReadU32();
  ar.Require(static_cast<uint64_t>(count) * 13);  // a string, a time, an image
  m_events.clear();
  const size_t limit = static_cast<size_t>(ClampEventLogLimit(m_nEventLogMax));
  for (uint32_t i = 0; i < count; ++i) {
    auto entry = std::make_unique<CEventEntry>();
    ar.ReadString(entry->m_strText);
    entry->m_time = ReadTime(ar);
    const int32_t image = ar.ReadI32();
    entry->m_nImage = image == CEventEntry::kImageError ? CEventEntry::kImageError : CEventEntry::kImageInformation;
    m_events.push_back(std::move(entry));
    if (m_events.size() > limit) m_events.pop_front();  // the oldest go first
  }
}

void CNifDoc::CheckLoadedPlaceTree() const {
  if (m_placeTree.GetCount() < static_cast<int>(std::size(kFixedPlaceKinds)))
    qvstore::BadArchive("place tree without its fixed places");
  for (size_t i = 0; i < std::size(kFixedPlaceKinds); ++i)
    if (m_placeTree.GetKind(static_cast<int>(i)) != kFixedPlaceKinds[i])
      qvstore::BadArchive("place tree without its fixed places");
  if (m_placeTree.GetParent(0) != -1) qvstore::BadArchive("place tree root has a parent");
}

void CNifDoc::ClampLoadedValues() {
  m_nTermCurrentLine = std::clamp(m_nTermCurrentLine, 0, m_nTermMaxLines - 1);
  m_nTermCaretColumn = std::clamp(m_nTermCaretColumn, 0, kTermColumns - 1);
  m_nPatrolLevel = std::clamp(m_nPatrolLevel.load(), 0, kPatrolLevelMax);
  m_nNewDefinition = std::clamp(m_nNewDefinition.load(), 0, kNewDefinitionMax);
  const int patterns = static_cast<int>(m_patterns.size());
  m_nCurrentPattern = patterns ? std::clamp(m_nCurrentPattern, 0, patterns - 1) : 0;
  for (CReserveArray& table : m_reserveTables) {
    for (int i = 0; i < table.GetCount(); ++i) table.m_nNextId = std::max(table.m_nNextId, table.GetAt(i)->m_nId);
  }
  // The word history holds its newest words only.
  while (m_searchHistory.size() > kQueryHistoryMax) m_searchHistory.pop_back();
}

// ---------------------------------------------------------------------------
// Files

BOOL CNifDoc::LoadArchive(const std::string& path, const std::string* passwordToMatch) {
  DeleteContents();
  ClearWindowRecords();
  m_accelerators.clear();
  m_strPassword.clear();
  m_dwPasswordDerived.fill(0);
  m_nLoadedVersion = 0;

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
      while (got < bytes.size()) {
        const size_t n = file.Read(bytes.data() + got, bytes.size() - got);
        if (n == 0) break;
        got += n;
      }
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
  RebuildAccelerators();
  m_strPassword.clear();
  m_dwPasswordDerived.fill(0);
  m_nLoadedVersion = 0;
  return FALSE;
}

BOOL CNifDoc::SaveArchive(const std::string& path) {
  qv::AtomicFile out;
  if (!out.Open(path)) {
    AlertUser(IDS_WRITE_FAILED, path);
    return FALSE;
  }
  try {
    qv::CArchive ar(out.file(), qv::CArchive::Mode::store, 64 * 1024);
    Serialize(ar);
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
  WriteUserSettings();
  m_bModified = false;
  return TRUE;
}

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
    std::string v = s.GetString(section, key);
    if (!v.empty()) *value = std::move(v);
  };
  // A missing text keeps the current value.
  auto text = [&](const char* key, std::string* value) {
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
  m_nTimeout = timeout >= kTimeoutMin && timeout <= kTimeoutMax ? timeout : kDefaultTimeout;
  const int idle = s.GetInt(section, "IdleTime", kDefaultIdleTime);
  m_nIdleTime = idle >= kIdleTimeMin && idle <= kIdleTimeMax ? idle : kDefaultIdleTime;
  m_bUseWebDde = s.GetInt(section, "UseWebDde", m_bUseWebDde) ? TRUE : FALSE;
  m_bEnablePlaceTip = s.GetInt(section, "EnablePlaceTip", 1) ? TRUE : FALSE;
  m_bEnableSubTip = s.GetInt(section, "EnableSubTip", 0) ? TRUE : FALSE;
}

bool CNifDoc::WriteUserSettings() {
  qv::Settings& s = m_pSettings ? *m_pSettings : qv::Settings::App();
  const std::string& section = m_strUserID;
  bool ok = true;
  const bool saved = s.Batch([&] {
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
