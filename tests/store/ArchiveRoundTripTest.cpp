// A store with every group away from its defaults saves, loads into a fresh
// document with the same members and saves again to the same bytes; the
// per-user settings values go to and come from the user's section.
#include <gtest/gtest.h>

#include <cstring>

#include "UserStoreHarness.h"
#include "platform/Archive.h"
#include "store/DocumentShell.h"
#include "support/TempDir.h"

namespace {

using qvtest::UserStoreHarness;

// The defaults go in first and the odd values over them; in the other order SetFirstRunDefaults
// could wipe out what the tests look for. A value equal to its default would prove little, since a
// document that failed to load it might hold the same one.
void FillEverything(CNifDoc& d) {
  d.DeleteContents();
  d.SetFirstRunDefaults("Secret-9");
  d.m_timeLineHungUp = FILETIME{1, 2};
  d.m_timeLastLogout = FILETIME{3, 4};
  d.m_timeReserved = {FILETIME{5, 6}, FILETIME{7, 8}};
  d.m_nComposedCounter = 11;
  d.m_nTemplateCounter = 12;
  d.m_nMailFolderCounter = 13;
  d.m_nClipFolderCounter = 14;
  d.m_bPostKeepsBrowser = FALSE;
  d.m_editor.marginNormal = 60;
  d.m_nLogMode = 2;
  d.m_nPatrolLevel = 4;
  d.m_nPatrolCounter = 77;
  d.m_nNewDefinition = 3;
  d.m_bMinimizeTerminals = FALSE;
  d.m_dwReservedSlots = {0xA, 0xB, 0xC};
  d.SetEventLogLimit(200);
  d.m_editor.prefix = "| ";
  d.m_strLogFileName = "OTHER.LOG";
  d.m_strLastSearchWord = "needle";
  // A terminal of 5,000 lines, 4,321 in use, the ring turned.
  d.m_nTermMaxLines = 5000;
  // Each row is 80 bytes. The zero fill also ends the texts, because the loop below copies them
  // without a terminator.
  d.m_terminalBuffer.assign(5000u * 80u, '\0');
  d.m_nTermRingStart = 1234;
  d.m_nTermCurrentLine = 4320;
  d.m_nTermCaretColumn = 17;
  for (int i = 0; i <= 4320; ++i) {
    const std::string text = "line " + std::to_string(i);
    std::memcpy(d.m_terminalBuffer.data() + ((1234 + i) % 5000) * 80, text.data(), text.size());
  }
  std::strcpy(d.m_lfPrint.lfFaceName, "Other Face");
  d.m_lfTree.lfHeight = -20;
  d.m_nDefaultTemplates[3] = 9;
  d.m_bOpenProperties[2] = FALSE;
  d.m_dwBrowserDefaults[0] = 2;
  // The index is a DWORD because 100 + i stands in the braces of a FILETIME, where a signed int
  // would be a narrowing conversion. Slot 3 gets the halves 103 and 203, so swapped halves or
  // shifted slots show up.
  for (DWORD i = 0; i < 8; ++i) d.m_timePatrols[i] = FILETIME{100 + i, 200 + i};
  for (int i = 0; i < 2; ++i) {
    CWindowRecord browser;
    browser.m_nType = 1;
    browser.m_placement.rcNormalPosition = RECT{i, 2 * i, 300 + i, 400 + i};
    browser.m_layout.assign(22, static_cast<DWORD>(i + 1));
    d.m_windowRecords.push_back(browser);
  }
  CWindowRecord terminal;
  terminal.m_nType = 2;
  d.m_windowRecords.push_back(terminal);
  d.m_nPropertiesShown = 1;
  d.m_ptProperties = POINT{33, 44};
  d.m_accelerators.push_back(ACCEL{0x0B, 0, 'Q', 1234});
  for (int i = 0; i < 30; ++i) d.AppendEvent("event " + std::to_string(i), i % 2 ? 15 : 14);
  d.m_editor.faceMarks = {"(^_^)", "m(_ _)m"};
  d.m_highlightWords = {"alpha", "beta"};
  d.m_addressBook.push_back(std::make_unique<CIDInfo>("Nick", "ABC01234", "memo"));
  d.m_addressBook.push_back(std::make_unique<CIDInfo>("Other", "x@example.jp", ""));
  d.m_bAddressBookShown = TRUE;
  d.m_ptAddressBook = POINT{70, 80};
  d.m_searchHistory = {"needle", "hay"};
  d.m_queryResults = {{1, 2}, {3, 4}, {5, 6}};
  d.m_rcQueryResults = RECT{1, 2, 3, 4};
  d.InsertMailFolder(1);
  // Each table gets an entry whose title carries the table's own number, so two tables exchanged
  // by the archive would not compare equal.
  for (int kind = 0; kind < CNifDoc::kReserveTables; ++kind)
    d.m_reserveTables[static_cast<size_t>(kind)].Add("def " + std::to_string(kind), kind % 12, kind % 5, 0x10);
  auto rule = std::make_unique<CAssist>();
  rule->m_strID = "ABC";
  rule->m_strTitle = "subject";
  rule->m_nFolder = 1;
  d.m_assistRules.push_back(std::move(rule));
  auto pattern = std::make_unique<CRsrvPat>("second");
  pattern->AddInfo(std::make_unique<CRsrvInfo>(257, 258));
  pattern->AddInfo(std::make_unique<CRsrvInfo>(259, -1));
  d.m_patterns.push_back(std::move(pattern));
  d.m_nCurrentPattern = 1;
}

// Compares some groups whole and others by a sample. The ASSERTs on sizes come before the indexed
// reads, which could otherwise run past the end of a shorter list; they leave only this function,
// so the calling test goes on after one fails. The terminal is left to the caller, as loading is
// expected to move its ring start from 1234 to 0.
void ExpectSameMembers(const CNifDoc& a, const CNifDoc& b) {
  EXPECT_EQ(a.m_strPassword, b.m_strPassword);
  EXPECT_EQ(a.m_dwPasswordDerived, b.m_dwPasswordDerived);
  std::array<DWORD, CNifDoc::kSettingSlots> sa, sb;
  a.GetSettingSlots(&sa);
  b.GetSettingSlots(&sb);
  EXPECT_EQ(sa, sb);
  EXPECT_EQ(a.m_editor.prefix, b.m_editor.prefix);
  EXPECT_EQ(a.m_strLogFileName, b.m_strLogFileName);
  EXPECT_EQ(a.m_strLastSearchWord, b.m_strLastSearchWord);
  EXPECT_EQ(std::memcmp(&a.m_lfPrint, &b.m_lfPrint, sizeof(LOGFONT)), 0);
  EXPECT_EQ(a.m_nDefaultTemplates, b.m_nDefaultTemplates);
  EXPECT_EQ(a.m_bOpenProperties, b.m_bOpenProperties);
  EXPECT_EQ(a.m_dwBrowserDefaults, b.m_dwBrowserDefaults);
  EXPECT_EQ(a.m_nPatrolLevel.load(), b.m_nPatrolLevel.load());
  EXPECT_EQ(a.m_nNewDefinition.load(), b.m_nNewDefinition.load());
  EXPECT_EQ(a.m_nPatrolCounter.load(), b.m_nPatrolCounter.load());
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(a.m_timePatrols[i].dwLowDateTime, b.m_timePatrols[i].dwLowDateTime) << "patrol time " << i;
    EXPECT_EQ(a.m_timePatrols[i].dwHighDateTime, b.m_timePatrols[i].dwHighDateTime) << "patrol time " << i;
  }
  ASSERT_EQ(a.m_windowRecords.size(), b.m_windowRecords.size());
  EXPECT_EQ(a.m_windowRecords.front().m_layout, b.m_windowRecords.front().m_layout);
  EXPECT_EQ(a.m_ptProperties.y, b.m_ptProperties.y);
  EXPECT_EQ(a.m_accelerators.size(), b.m_accelerators.size());
  ASSERT_EQ(a.GetEventCount(), b.GetEventCount());
  EXPECT_EQ(a.GetEvent(5)->m_strText, b.GetEvent(5)->m_strText);
  EXPECT_EQ(a.m_editor.faceMarks, b.m_editor.faceMarks);
  EXPECT_EQ(a.m_highlightWords, b.m_highlightWords);
  ASSERT_EQ(a.m_addressBook.size(), b.m_addressBook.size());
  EXPECT_STREQ(a.m_addressBook[1]->m_szID, b.m_addressBook[1]->m_szID);
  EXPECT_EQ(a.m_ptAddressBook.x, b.m_ptAddressBook.x);
  EXPECT_EQ(a.m_searchHistory, b.m_searchHistory);
  ASSERT_EQ(a.m_queryResults.size(), b.m_queryResults.size());
  EXPECT_EQ(a.m_queryResults[2].m_nEntryUniqueId, b.m_queryResults[2].m_nEntryUniqueId);
  EXPECT_EQ(a.m_rcQueryResults.bottom, b.m_rcQueryResults.bottom);
  ASSERT_EQ(a.GetPlaceCount(), b.GetPlaceCount());
  for (int i = 0; i < a.GetPlaceCount(); ++i) EXPECT_EQ(a.GetPlaceTitle(i), b.GetPlaceTitle(i));
  for (int k = 0; k < CNifDoc::kReserveTables; ++k) {
    const auto& ta = a.m_reserveTables[static_cast<size_t>(k)];
    const auto& tb = b.m_reserveTables[static_cast<size_t>(k)];
    ASSERT_EQ(ta.GetCount(), tb.GetCount());
    EXPECT_EQ(ta.m_nNextId, tb.m_nNextId);
    for (int i = 0; i < ta.GetCount(); ++i) EXPECT_EQ(ta.GetAt(i)->m_strTitle, tb.GetAt(i)->m_strTitle);
  }
  ASSERT_EQ(a.m_assistRules.size(), b.m_assistRules.size());
  EXPECT_EQ(a.m_assistRules[0]->m_strTitle, b.m_assistRules[0]->m_strTitle);
  ASSERT_EQ(a.m_patterns.size(), b.m_patterns.size());
  EXPECT_EQ(a.m_patterns[1]->GetCount(), b.m_patterns[1]->GetCount());
  EXPECT_EQ(a.m_nCurrentPattern, b.m_nCurrentPattern);
}

// The two comparisons complement each other. The bytes also cover archived members that
// ExpectSameMembers does not look at, while ExpectSameMembers finds a member that is never
// archived, which both saves would leave out alike.
TEST(ArchiveRoundTrip, AFullStoreSavesLoadsAndSavesAgainToTheSameBytes) {
  UserStoreHarness h;
  qv::File::CreateFolder(h.folder);
  auto first = h.NewDoc();
  FillEverything(*first);
  ASSERT_TRUE(first->SaveArchive(h.path));
  const std::string bytes = qvtest::ReadFileBytes(h.path);

  auto second = h.NewDoc();
  ASSERT_TRUE(second->LoadArchive(h.path, nullptr)) << h.LastBox();
  ExpectSameMembers(*first, *second);
  // The terminal comes back from its oldest line: 4,321 lines, ring at 0.
  EXPECT_EQ(second->m_nTermRingStart, 0);
  EXPECT_EQ(second->m_nTermCurrentLine, 4320);
  EXPECT_EQ(std::string(second->m_terminalBuffer.data()), "line 0");
  EXPECT_EQ(std::string(second->m_terminalBuffer.data() + 4320 * 80), "line 4320");
  // Row 4321 is the first one behind the used lines and must start empty; text here would mean
  // that rows were filled beyond the last line.
  EXPECT_EQ(second->m_terminalBuffer[4321 * 80], '\0');

  // The bytes must match although the ring start went from 1234 to 0, so the archive has to hold
  // the lines by age and must not record the ring's position.
  EXPECT_EQ(h.SaveBytes(*second), bytes);
  EXPECT_EQ(second->m_timeSaved.dwLowDateTime, h.Now().dwLowDateTime);
}

class RecordingShell : public DocumentShell {
 public:
  std::vector<SavedFrame> GetFramesToSave() const override { return frames; }
  // Returning true makes this answer count: the hidden state and the position (5, 6) go into the
  // archive in place of the document's own 1 and (33, 44).
  bool GetPropertiesWindow(BOOL* shown, POINT* position) const override {
    *shown = FALSE;
    *position = POINT{5, 6};
    return true;
  }
  std::vector<SavedFrame> frames;
};

// The frames come in as windows 2, 1, 2, with one window listed twice. Two records must come out,
// type 1 for window 1 and then type 3 for window 2. The records that FillEverything left in the
// document are replaced, not added to.
TEST(ArchiveRoundTrip, TheShellsFramesAreSavedOnceEachInWindowNumberOrder) {
  UserStoreHarness h;
  qv::File::CreateFolder(h.folder);
  auto doc = h.NewDoc();
  FillEverything(*doc);
  RecordingShell shell;
  // Only the addresses matter: they tell the windows apart, and the repeated &a marks the first
  // and third frame as the same window.
  int a = 0, b = 0;
  CWindowRecord browser;
  browser.m_nType = 1;
  browser.m_layout.assign(22, 9);
  CWindowRecord log;
  log.m_nType = 3;
  shell.frames = {{&a, 2, log}, {&b, 1, browser}, {&a, 2, log}};
  doc->SetDocumentShell(&shell);
  ASSERT_TRUE(doc->SaveArchive(h.path));
  // The shell is declared after the document and so is destroyed before it; the document must let
  // go of the pointer first.
  doc->SetDocumentShell(nullptr);
  auto loaded = h.NewDoc();
  ASSERT_TRUE(loaded->LoadArchive(h.path, nullptr));
  ASSERT_EQ(loaded->m_windowRecords.size(), 2u);
  EXPECT_EQ(loaded->m_windowRecords.front().m_nType, 1);
  EXPECT_EQ(loaded->m_windowRecords.front().m_layout, std::vector<DWORD>(22, 9));
  EXPECT_EQ(loaded->m_windowRecords.back().m_nType, 3);
  EXPECT_EQ(loaded->m_nPropertiesShown, 0) << "the existing window's state, not the kept one";
  EXPECT_EQ(loaded->m_ptProperties.x, 5);
}

TEST(ArchiveSettings, TheUsersValuesAreWrittenOnSaveAndReadOnLoad) {
  UserStoreHarness h;
  qv::File::CreateFolder(h.folder);
  auto doc = h.NewDoc();
  FillEverything(*doc);
  doc->m_strUpPath = "/srv/up/";
  doc->m_nTimeout = 30000;
  doc->m_nIdleTime = 500;
  doc->m_bEnableSubTip = TRUE;
  ASSERT_TRUE(doc->SaveArchive(h.path));
  const std::vector<std::string> keys = h.settings.Keys("ABC12345");
  // The exact count catches a key added or dropped by accident; a new setting in the user's
  // section means raising the number here.
  EXPECT_EQ(keys.size(), 18u);
  EXPECT_EQ(h.settings.GetString("ABC12345", "UpPath"), "/srv/up/");
  EXPECT_EQ(h.settings.GetInt("ABC12345", "Timeout", 0), 30000);

  auto loaded = h.NewDoc();
  ASSERT_TRUE(loaded->LoadArchive(h.path, nullptr));
  EXPECT_EQ(loaded->m_strUpPath, "/srv/up/");
  EXPECT_EQ(loaded->m_nIdleTime, 500);
  EXPECT_EQ(loaded->m_bEnableSubTip, TRUE);
}

// A number outside its range is not moved to the nearest limit but replaced by the default:
// time-outs of 5000 and 20000000 both give 120000, and idle times of 0 and 20000 both give 800. A
// missing or empty path gives one built from the user's folder.
TEST(ArchiveSettings, MissingOrAbsurdValuesGiveTheDefaults) {
  // The members set and check are plain function pointers, so the lambdas cannot capture; the
  // folder, which belongs to the harness of the case, is passed in instead.
  struct Case {
    const char* fault;
    void (*set)(qv::Settings&);
    void (*check)(const CNifDoc&, const std::string& folder);
  } cases[] = {
      {"a missing DownPath keeps the DOWN folder", [](qv::Settings&) {},
       [](const CNifDoc& d, const std::string& f) {
         EXPECT_EQ(d.m_strDownPath, f + "/DOWN/");
         EXPECT_EQ(d.m_strLogPath, f + "/LOG/");
         EXPECT_EQ(d.m_strTextPath, f + "/");
         EXPECT_EQ(d.m_bEnablePlaceTip, TRUE);
       }},
      {"an empty LogPath keeps the LOG folder", [](qv::Settings& s) { s.WriteString("ABC12345", "LogPath", ""); },
       [](const CNifDoc& d, const std::string& f) { EXPECT_EQ(d.m_strLogPath, f + "/LOG/"); }},
      {"a time-out of 5 s is below the range", [](qv::Settings& s) { s.WriteInt("ABC12345", "Timeout", 5000); },
       [](const CNifDoc& d, const std::string&) { EXPECT_EQ(d.m_nTimeout, 120000); }},
      {"a time-out of 20,000 s is above the range",
       [](qv::Settings& s) { s.WriteInt("ABC12345", "Timeout", 20000000); },
       [](const CNifDoc& d, const std::string&) { EXPECT_EQ(d.m_nTimeout, 120000); }},
      {"an idle time of 0 ms", [](qv::Settings& s) { s.WriteInt("ABC12345", "IdleTime", 0); },
       [](const CNifDoc& d, const std::string&) { EXPECT_EQ(d.m_nIdleTime, 800); }},
      {"an idle time of 20,000 ms", [](qv::Settings& s) { s.WriteInt("ABC12345", "IdleTime", 20000); },
       [](const CNifDoc& d, const std::string&) { EXPECT_EQ(d.m_nIdleTime, 800); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    UserStoreHarness h;
    qv::File::CreateFolder(h.folder);
    auto doc = h.NewDoc();
    FillEverything(*doc);
    ASSERT_TRUE(doc->SaveArchive(h.path));
    // The save has just written the section, so it is emptied afterwards; at most the case's own
    // value is then left for the load to find.
    for (const std::string& key : h.settings.Keys("ABC12345")) h.settings.DeleteValue("ABC12345", key);
    c.set(h.settings);
    auto loaded = h.NewDoc();
    ASSERT_TRUE(loaded->LoadArchive(h.path, nullptr));
    c.check(*loaded, h.folder);
  }
}

}  // namespace

// Words w0 to w69 are saved and the load keeps the 63 at the front, dropping w63 to w69. The front
// counts as the newest end, so cutting from the other side would lose the latest words.
TEST(ArchiveSettings, ALoadedWordHistoryKeepsItsNewestSixtyThreeWords) {
  UserStoreHarness h;
  qv::File::CreateFolder(h.folder);
  auto first = h.NewDoc();
  FillEverything(*first);
  first->m_searchHistory.clear();
  for (int i = 0; i < 70; ++i) first->m_searchHistory.push_back("w" + std::to_string(i));
  ASSERT_TRUE(first->SaveArchive(h.path));
  auto second = h.NewDoc();
  ASSERT_TRUE(second->LoadArchive(h.path, nullptr)) << h.LastBox();
  ASSERT_EQ(second->m_searchHistory.size(), 63u);
  EXPECT_EQ(second->m_searchHistory.front(), "w0");
  EXPECT_EQ(second->m_searchHistory.back(), "w62");
}
