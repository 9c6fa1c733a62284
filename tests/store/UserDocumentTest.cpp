/*
 * Exercises CNifDoc from outside: a test sets or disturbs state, calls an operation, then reads
 * back members, events, view hints or calls on a document shell. DocFixture supplies the document,
 * its folder and a view that records hints. The local clock and the screen's pixels per inch are
 * replaced through global hooks, so a test that changes one must put it back. Tests that need
 * known values first call DeleteContents, and SetFirstRunDefaults where they need places and a
 * first pattern.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DocFixture.h"
#include "platform/FileTime.h"
#include "platform/ScreenMetrics.h"
#include "platform/StringTable.h"
#include "store/DefaultAccelerators.h"
#include "store/KeyNames.h"
#include "store/StoreTexts.h"
#include "support/TempDir.h"

using qvtest::Sjis;

namespace {

// The defaults of the 56 settings slots.
constexpr std::array<DWORD, 56> kDefaultSlots = {
    0, 0, 0,    0, 0, 0, 1, 1, 1, 70, 78, 8, 1,   1, 1, 1, 12, 12, 12, 0,  // 0-19
    1, 0, 3000, 2, 0, 1, 0, 1, 1, 0,  1,  0, 0,   0, 0, 1, 0,  1,  1,  1,  // 20-39
    1, 0, 1,    0, 1, 1, 0, 0, 0, 1,  0,  1, 100, 0, 0, 0};                // 40-55

// The hour is fixed so that a clock value and an expected value built from the same date are equal
// as FILETIMEs.
SYSTEMTIME Day(int y, int m, int d) {
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  st.wHour = 10;
  return st;
}

FILETIME Ft(const SYSTEMTIME& st) {
  FILETIME ft{};
  qv::SystemTimeToFileTime(st, &ft);
  return ft;
}

// Every value the document keeps, away from its default.
void Disturb(CNifDoc& doc) {
  std::array<DWORD, 56> slots;
  // Each slot gets a number of its own, far from the defaults, so a slot that is not reset shows
  // up by its value.
  for (size_t i = 0; i < slots.size(); ++i) slots[i] = 7000 + static_cast<DWORD>(i);
  doc.SetSettingSlots(slots.data(), 56);
  doc.m_nTimeout = 5;
  doc.m_nIdleTime = 5;
  doc.m_strDownPath = doc.m_strLogPath = doc.m_strTextPath = "/elsewhere/";
  doc.m_nImportFilterIndex = 3;
  doc.m_editor.prefix = "|";
  doc.m_editor.kinsokuBegin = doc.m_editor.kinsokuEnd = "x";
  doc.m_editor.faceMarks = {"(^_^)"};
  doc.m_strLogFileName = doc.m_strLogPrefix = "X";
  doc.m_lfText = doc.m_lfPrint = doc.m_lfTree = LOGFONT{};
  doc.m_terminalBuffer.assign(80, 'x');
  doc.m_nTermRingStart = 9;
  doc.AddEvent(IDS_PATH_EMPTY);
  doc.m_addressBook.push_back(std::make_unique<CIDInfo>("N", "ID", "M"));
  doc.m_bAddressBookShown = TRUE;
  doc.m_ptAddressBook = POINT{1, 2};
  doc.m_strWebPath = "browser";
  doc.m_bUseWebDde = TRUE;
  doc.m_highlightWords = {"w"};
  doc.m_patterns.push_back(std::make_unique<CRsrvPat>("P"));
  doc.m_searchHistory = {"s"};
  doc.m_strLastSearchWord = "s";
  doc.m_queryResults.push_back(CQueryHit{1, 2});
  doc.m_timeLastLogout = doc.m_timeLineHungUp = FILETIME{5, 5};
  doc.m_timeReserved = {FILETIME{1, 1}, FILETIME{2, 2}};
  doc.m_nPropertiesShown = 1;
  // Puts table 6 to use, so that its empty count and its first id of 257 after the reset prove
  // something.
  doc.GetReserveArrayForKind(6)->Add("T", 0, 0, 0);
  doc.GetPlaceTree().AddItemDefaults(-1, 0, 0, "", "ROOT", KIND_ROOT, 0);
}

}  // namespace

TEST(UserDocument, DeleteContentsPutsEveryValueBackToItsDefault) {
  qvtest::DocFixture f;
  // The clock must be fixed before DeleteContents, which works out the query range from the
  // current date. The 31st is chosen because the month before has no such day.
  qv::SetLocalClockForTesting([] { return Day(1998, 3, 31); });
  Disturb(f.doc);
  f.doc.DeleteContents();
  // The clock is only needed during the reset; the expected dates below are built from plain
  // numbers.
  qv::SetLocalClockForTesting({});

  std::array<DWORD, 56> slots;
  f.doc.GetSettingSlots(&slots);
  for (size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(slots[i], kDefaultSlots[i]) << "slot " << i;
  EXPECT_EQ(f.doc.m_nTimeout, 120000);
  EXPECT_EQ(f.doc.m_nIdleTime, 800);

  // The default paths hang below the fixture's folder and end in a slash, so they cannot be
  // compared with constants.
  const std::string user = f.folder + "/";
  EXPECT_EQ(f.doc.m_strDownPath, user + "DOWN/");
  EXPECT_EQ(f.doc.m_strUpPath, user);
  EXPECT_EQ(f.doc.m_strLogPath, user + "LOG/");
  for (const std::string* p : {&f.doc.m_strImportPath, &f.doc.m_strExportPath, &f.doc.m_strSaveEnclosurePath,
                               &f.doc.m_strAddEnclosurePath, &f.doc.m_strTextPath})
    EXPECT_EQ(*p, user);
  EXPECT_EQ(f.doc.m_nImportFilterIndex, 0);

  EXPECT_EQ(f.doc.m_editor.prefix, ">");
  EXPECT_EQ(f.doc.m_editor.kinsokuBegin, Sjis("、。，．・：；！？」』）｝〕］】!?%)],.:;､｡"));
  EXPECT_EQ(f.doc.m_editor.kinsokuEnd, Sjis("「『（｛〔［【(["));
  EXPECT_TRUE(f.doc.m_editor.faceMarks.empty());
  EXPECT_EQ(f.doc.m_strLogFileName, "NIFTY.LOG");
  EXPECT_EQ(f.doc.m_strLogPrefix, "NI");

  EXPECT_TRUE(f.doc.m_terminalBuffer.empty());
  EXPECT_EQ(f.doc.m_nTermRingStart, 0);
  EXPECT_EQ(f.doc.GetEventCount(), 0);
  EXPECT_EQ(f.doc.GetEventLogLimit(), 100);
  EXPECT_TRUE(f.doc.m_addressBook.empty());
  EXPECT_FALSE(f.doc.m_bAddressBookShown);
  EXPECT_EQ(f.doc.m_ptAddressBook.x, 40);
  EXPECT_EQ(f.doc.m_ptAddressBook.y, 40);

  EXPECT_EQ(f.doc.m_strWebPath, "xdg-open %1");
  EXPECT_EQ(f.doc.m_strWebServiceName, "");
  EXPECT_EQ(f.doc.m_strWebTopicName, "");
  EXPECT_EQ(f.doc.m_strWebDdeCommand, "\"%1\"");
  EXPECT_FALSE(f.doc.m_bUseWebDde) << "no DDE names, no DDE";
  EXPECT_TRUE(f.doc.m_highlightWords.empty());
  EXPECT_TRUE(f.doc.m_patterns.empty());
  EXPECT_TRUE(f.doc.m_searchHistory.empty());
  EXPECT_TRUE(f.doc.m_queryResults.empty());
  EXPECT_EQ(f.doc.m_timeQueryTo, Ft(Day(1998, 3, 31)));
  EXPECT_EQ(f.doc.m_timeQueryFrom, Ft(Day(1998, 2, 28))) << "one month back, within February";

  EXPECT_EQ(f.doc.m_timeLastLogout, FILETIME{});
  EXPECT_EQ(f.doc.m_timeLineHungUp, FILETIME{});
  EXPECT_EQ(f.doc.m_timeReserved[1], FILETIME{});
  EXPECT_EQ(f.doc.m_nPropertiesShown, -1);

  EXPECT_EQ(f.doc.GetPlaceCount(), 0);
  // Table kinds run from 0 to 17, and each must come back as an existing, empty table.
  for (int k = 0; k < 18; ++k) EXPECT_EQ(f.doc.GetReserveArrayForKind(k)->GetCount(), 0) << k;
  EXPECT_EQ(f.doc.GetReserveArrayForKind(6)->NewId(), 257) << "a table starts its ids again";
}

TEST(UserDocument, QueryRangeOfJanuaryReachesBackIntoTheYearBefore) {
  qvtest::DocFixture f;
  // Month 1 less one is 0, which has to become month 12 of the year before and not an invalid
  // date.
  qv::SetLocalClockForTesting([] { return Day(1999, 1, 15); });
  f.doc.DeleteContents();
  qv::SetLocalClockForTesting({});
  EXPECT_EQ(f.doc.m_timeQueryFrom, Ft(Day(1998, 12, 15)));
}

TEST(UserDocument, DefaultFontsFollowTheScreensPixelsPerInch) {
  struct Case {
    int ppi;
    LONG text, print, tree;
  };
  // The heights fit 12, 10 and 9 points scaled by ppi / 72, rounded and made negative. At 120 the
  // print font gives 10 * 120 / 72 = 16.67, hence -17; cutting off the fraction would give -16.
  for (const Case& c : {Case{96, -16, -13, -12}, Case{120, -20, -17, -15}}) {
    qv::SetLogPixelsY(c.ppi);
    const LOGFONT text = CNifDoc::DefaultTextFont(), print = CNifDoc::DefaultPrintFont(),
                  tree = CNifDoc::DefaultTreeFont();
    EXPECT_EQ(text.lfHeight, c.text) << c.ppi;
    EXPECT_EQ(print.lfHeight, c.print) << c.ppi;
    EXPECT_EQ(tree.lfHeight, c.tree) << c.ppi;
    EXPECT_STREQ(text.lfFaceName, "FixedSys");
    EXPECT_EQ(std::string(print.lfFaceName), Sjis("ＭＳ 明朝"));
    EXPECT_EQ(std::string(tree.lfFaceName), Sjis("ＭＳ Ｐゴシック"));
    for (const LOGFONT* lf : {&text, &print, &tree}) {
      EXPECT_EQ(lf->lfCharSet, 128);
      EXPECT_EQ(lf->lfWeight, 0);
      EXPECT_EQ(lf->lfWidth, 0);
    }
    EXPECT_EQ(text.lfPitchAndFamily, FIXED_PITCH);
    EXPECT_EQ(print.lfPitchAndFamily, FIXED_PITCH);
    EXPECT_EQ(tree.lfPitchAndFamily, VARIABLE_PITCH);
  }
  // The value is global, so 96 is put back for later tests.
  qv::SetLogPixelsY(96);
  // -7 / 2 is -3.5, which rounds to -4 and not to -3. A divisor of zero returns -1 instead of
  // dividing.
  EXPECT_EQ(qv::MulDiv(-7, 1, 2), -4) << "half away from zero";
  EXPECT_EQ(qv::MulDiv(1, 1, 0), -1);
}

TEST(UserDocument, SettingsSlotsRoundTripAndAShortCountKeepsTheRest) {
  qvtest::DocFixture f;
  f.doc.DeleteContents();
  std::array<DWORD, 56> in;
  for (size_t i = 0; i < in.size(); ++i) in[i] = 100 + static_cast<DWORD>(i);
  // The plain pattern would put 109 to 111 here, which is above the ranges, and the document would
  // store its defaults instead.
  in[9] = 16, in[10] = 79, in[11] = 16;  // the editor widths at the ends of their ranges
  f.doc.SetSettingSlots(in.data(), 56);
  std::array<DWORD, 56> out;
  f.doc.GetSettingSlots(&out);
  for (size_t i = 0; i < in.size(); ++i) {
    // Slots 0, 1 and 31 to 34 hold nothing: they accept a value and read back as 0, which keeps
    // the later slots at their positions.
    const bool unused = i <= 1 || (i >= 31 && i <= 34);
    EXPECT_EQ(out[i], unused ? 0u : in[i]) << "slot " << i;
  }
  f.doc.DeleteContents();
  // A count of 51 covers slots 0 to 50. The reset just before makes the untouched slots 51 to 55
  // show their defaults and not the values of the first round.
  f.doc.SetSettingSlots(in.data(), 51);
  f.doc.GetSettingSlots(&out);
  EXPECT_EQ(out[50], in[50]);
  for (size_t i = 51; i < 56; ++i) EXPECT_EQ(out[i], kDefaultSlots[i]) << "slot " << i;
}

TEST(UserDocument, EditorWidthsOutsideTheirRangesFallBackToTheDefaults) {
  qvtest::DocFixture f;
  f.doc.DeleteContents();
  std::array<DWORD, 56> in;
  f.doc.GetSettingSlots(&in);
  std::array<DWORD, 56> out;
  // 15 and 80 lie just outside the width range of 16 to 79. The last two are the largest int and a
  // value that turns into -1 when taken as signed.
  for (DWORD bad : {0u, 15u, 80u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    in[9] = in[10] = bad;
    // 15 lies below the tab width's upper end of 16, so 17 takes its place as the first value
    // above it.
    in[11] = bad == 15u ? 17u : bad;
    f.doc.SetSettingSlots(in.data(), 56);
    f.doc.GetSettingSlots(&out);
    EXPECT_EQ(out[9], 70u) << bad;
    EXPECT_EQ(out[10], 78u) << bad;
    EXPECT_EQ(out[11], 8u) << bad;
  }
  EXPECT_EQ(f.doc.GetTabSpace(), 8);
}

TEST(UserDocument, TitleIsTheUserIdInCapitals) {
  // The name is cut at its first dot, so "a.b.c" gives "A". Capitals must be made per character:
  // full-width B is 0x82 0x61 in Shift-JIS, and raising its second byte, an ASCII 'a', would turn
  // it into another character.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"abc12345.NIF", "ABC12345"},
      {"abc", "ABC"},
      {"a.b.c", "A"},
      {"", ""},
      {Sjis("Ｂ") + "x.nif", Sjis("Ｂ") + "X"},  // the trail byte 0x61 stays
  };
  CNifDoc doc;
  for (const auto& [in, want] : cases) {
    doc.SetTitle(in);
    EXPECT_EQ(doc.GetTitle(), want) << in;
  }
}

TEST(UserDocument, FramesAreNumberedPerKind) {
  struct Case {
    const char* name;
    // The two lists run in parallel, one number for each frame. Kind 1 gets -1, a frame alone in
    // its kind gets 0, and otherwise frames count from 1 in list order.
    std::vector<int> kinds, want;
  };
  const std::vector<Case> cases = {
      {"no frames", {}, {}},
      {"one terminal has no number", {2}, {0}},
      {"two terminals are 1 and 2", {2, 2}, {1, 2}},
      {"browsers keep theirs; a lone event log gets 0", {1, 2, 3, 2}, {-1, 1, 0, 2}},
      {"each kind is its own series", {3, 3, 2}, {1, 2, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(CNifDoc::NumberFrames(c.kinds), c.want) << c.name;

  // Stands in for the frame side of the application: it hands out the kinds a test sets and keeps
  // the numbers the document sends back.
  struct Shell : DocumentShell {
    CNifDoc* doc = nullptr;
    std::vector<int> kinds;
    std::vector<int> numbers;
    // -1 cannot be a place count, so it would show that CloseAllFrames was not called.
    int placesWhenClosing = -1;
    // Records how many places exist at the moment of the call, which reveals the order of the
    // steps in OnCloseDocument.
    void CloseAllFrames() override { placesWhenClosing = doc->GetPlaceCount(); }
    std::vector<int> GetFrameKinds() const override { return kinds; }
    void SetFrameNumbers(const std::vector<int>& n) override { numbers = n; }
  } shell;
  qvtest::DocFixture f;
  shell.doc = &f.doc;
  f.doc.UpdateFrameCounts();  // no shell: nothing
  f.doc.SetDocumentShell(&shell);
  shell.kinds = {2, 1, 2};
  f.doc.UpdateFrameCounts();
  EXPECT_EQ(shell.numbers, (std::vector<int>{1, -1, 2}));
  shell.kinds = {2};
  f.doc.UpdateFrameCounts();
  EXPECT_EQ(shell.numbers, (std::vector<int>{0})) << "closing one of two leaves the other without a number";

  // Closing: the frames go while the store is still there, then it is emptied.
  f.doc.DeleteContents();
  // Creates the 14 places that the shell must still see while the frames are closing.
  f.doc.SetFirstRunDefaults("pw");
  f.doc.OnCloseDocument();
  EXPECT_EQ(shell.placesWhenClosing, 14);
  EXPECT_EQ(f.doc.GetPlaceCount(), 0);
  // The document holds a plain pointer to this local object, so it is taken away before the
  // fixture goes.
  f.doc.SetDocumentShell(nullptr);
}

TEST(UserDocument, KeyTableAndClearOperations) {
  CNifDoc doc;
  // No table exists until RebuildAccelerators has run. That differs from the empty table further
  // down, which was built from an empty list.
  EXPECT_FALSE(doc.GetDefaultAccelerator());
  LoadDefaultAccelerators(doc.m_accelerators);
  doc.RebuildAccelerators();
  // Keeps hold of the built table while its source list is cleared, to show that the two do not
  // share storage.
  const CNifDoc::AcceleratorTable built = doc.GetDefaultAccelerator();
  doc.m_accelerators.clear();
  EXPECT_EQ(built->size(), DefaultAcceleratorTable().size()) << "the built table is a copy";
  doc.RebuildAccelerators();
  EXPECT_TRUE(doc.GetDefaultAccelerator()->empty());

  doc.m_queryResults.push_back(CQueryHit{1, 2});
  doc.m_favoriteMenuEntries = {3};
  doc.m_assistRules.push_back(std::make_unique<CAssist>());
  doc.m_patterns.push_back(std::make_unique<CRsrvPat>("P"));
  doc.m_addressBook.push_back(std::make_unique<CIDInfo>());
  doc.m_windowRecords.push_back(CWindowRecord{});
  doc.ClearQueryResults();
  doc.ClearFavoritesMenu();
  doc.ClearAssistRules();
  doc.ClearPatterns();
  doc.ClearAddressBook();
  doc.ClearWindowRecords();
  EXPECT_TRUE(doc.m_queryResults.empty());
  EXPECT_TRUE(doc.m_favoriteMenuEntries.empty());
  EXPECT_TRUE(doc.m_assistRules.empty());
  EXPECT_TRUE(doc.m_patterns.empty());
  EXPECT_TRUE(doc.m_addressBook.empty());
  EXPECT_TRUE(doc.m_windowRecords.empty());
}

// Checks the built-in key table as data: flags, double bindings, a sample of commands by key text,
// and the total. Adding a key changes the total at the end.
TEST(UserDocument, DefaultKeyTable) {
  const auto table = DefaultAcceleratorTable();
  std::set<std::pair<int, int>> combos;
  for (const ACCEL& a : table) {
    EXPECT_EQ(a.fVirt & (FVIRTKEY | FNOINVERT), FVIRTKEY | FNOINVERT) << KeyComboText(a);
    // insert reports false for a pair that is already there, so a second binding of the same
    // modifiers and key fails even when both name the same command.
    EXPECT_TRUE(combos.insert({a.fVirt, a.key}).second) << "bound twice: " << KeyComboText(a);
  }
  // Finds a command by the full text of its keys, so "S" does not match "Ctrl+S". No command in
  // the rows is 0, so a missing key fails its row.
  auto commandOf = [&](const std::string& keys) {
    for (const ACCEL& a : table)
      if (KeyComboText(a) == keys) return static_cast<int>(a.cmd);
    return 0;
  };
  const std::vector<std::pair<std::string, int>> rows = {
      {"Ctrl+S", 57603},
      {"Alt+Enter", 32829},
      {"Alt+Back", 57643},
      {"Ctrl+Z", 57643},
      {"Shift+Delete", 57635},
      {"Ctrl+Insert", 57634},
      {"Shift+Insert", 57637},
      {"Ctrl+Shift+M", 32936},
      {"F3", 57640},
      {"Alt+F7", 32996},
      {"Delete", 32771},
      {Sjis("Alt+Shift+↓"), 32887},
      {"Ctrl+PageDown", 32946},
      {"Ctrl+Space", 32909},
      {"S", 32872},
      {"F", 32883},
      {"F4", 32790},
      {"Shift+F5", 32795},
      {"Ctrl+J", 32957},
      {"Alt+L", 32842},
      {"Alt+1", 32990},
      {"Ctrl+Shift+B", 32945},
      {"L", 32989},
      {"Shift+F1", 57669},
      {"Alt+Shift+Enter", 32926},
      {"Shift+Space", 32922},
      {"Shift+Tab", 32871},
      {"Z", 33011},
      {"Ctrl+N", 57600},
  };
  for (const auto& [keys, command] : rows) EXPECT_EQ(commandOf(keys), command) << keys;
  EXPECT_EQ(table.size(), 88u) << "64 keys of the main menu and 24 that only keys reach";
}

TEST(UserDocument, ReservationPatterns) {
  qvtest::DocFixture f;
  f.doc.DeleteContents();
  f.doc.SetFirstRunDefaults("pw");
  // The first-run defaults have already made pattern 0, so this one is index 1. It starts empty,
  // and switching to it must therefore leave no place reserved.
  f.doc.m_patterns.push_back(std::make_unique<CRsrvPat>("WEEKEND"));
  const int room = f.doc.GetPlaceTree().AddItemDefaults(5, 3, 0, "FABC", "ROOM", KIND_CONFERENCE, 0);
  f.doc.SetPlaceReservation(room, 258);
  f.view.hints.clear();

  // Saved in tree order: places 2, 10 (first run) and the room.
  f.doc.SaveReservationPattern();
  std::vector<std::pair<int, int>> saved;
  const CRsrvPat& standard = *f.doc.m_patterns[0];
  // GetNext returns the entry at pos and moves pos on, and it becomes null after the last entry.
  for (CRsrvPat::POSITION pos = standard.GetHeadPosition(); pos;) {
    const CRsrvInfo* i = standard.GetNext(pos);
    saved.emplace_back(i->m_nPlaceUniqueId, i->m_nReserve);
  }
  // A pattern stores unique ids and not tree indexes, because an index can mean another place once
  // places are added or deleted.
  EXPECT_EQ(saved, (std::vector<std::pair<int, int>>{{f.doc.GetPlaceUniqueId(2), 257},
                                                     {f.doc.GetPlaceUniqueId(10), 257},
                                                     {f.doc.GetPlaceUniqueId(room), 258}}));
  EXPECT_EQ(standard.m_strName, Sjis("標準の予約ﾊﾟﾀｰﾝ")) << "saving keeps the name";

  // Switching saves the old pattern, then applies the new one, which clears
  // every place first.
  f.doc.SetPlaceReservation(room, 257);
  f.doc.SelectPatternByName("WEEKEND");
  EXPECT_EQ(f.doc.m_nCurrentPattern, 1);
  for (int i = 0; i < f.doc.GetPlaceCount(); ++i) EXPECT_FALSE(f.doc.PlaceHasReservation(i)) << i;
  EXPECT_EQ(f.view.count(HINT_PRIORITIES_CHANGED), 1);
  // The room comes last in tree order, so its entry is the last in the list.
  EXPECT_EQ(f.doc.m_patterns[0]->m_list.back()->m_nReserve, 257) << "the change since the last switch was kept";

  // The current pattern again: no save, no apply.
  f.doc.SetPlaceReservation(room, 258);
  f.doc.SelectPatternByName("WEEKEND");
  EXPECT_EQ(f.doc.m_patterns[1]->GetCount(), 0u);
  EXPECT_EQ(f.doc.GetPlaceReservation(room), 258);
  EXPECT_EQ(f.view.count(HINT_PRIORITIES_CHANGED), 1);

  // Back: the deleted room of the pattern is passed over.
  f.doc.SetPlaceReservation(room, -1);
  // The id has to be read before the deletion, since afterwards the index no longer stands for the
  // room.
  const int roomUid = f.doc.GetPlaceUniqueId(room);
  f.doc.DeletePlace(room);
  // The standard pattern still lists the room's id. Applying it must skip that entry and go on to
  // reserve places 2 and 10.
  f.doc.SelectPatternByName(Sjis("標準の予約ﾊﾟﾀｰﾝ"));
  EXPECT_EQ(f.doc.m_nCurrentPattern, 0);
  EXPECT_EQ(f.doc.GetPlaceReservation(2), 257);
  EXPECT_EQ(f.doc.GetPlaceReservation(10), 257);
  EXPECT_EQ(f.doc.FindPlaceByUniqueId(roomUid), -1);

  // An unknown name: event 1115 and nothing else.
  const int events = f.doc.GetEventCount();
  f.doc.SelectPatternByName("NONE");
  EXPECT_EQ(f.doc.m_nCurrentPattern, 0);
  ASSERT_EQ(f.doc.GetEventCount(), events + 1);
  EXPECT_EQ(f.doc.GetEvent(events)->m_strText, CNifDoc::FormatString(IDS_PATTERN_NOT_FOUND, "NONE"));
  EXPECT_EQ(f.doc.GetEvent(events)->m_nImage, 15);
  EXPECT_EQ(f.doc.GetPlaceReservation(2), 257);

  // Without patterns, saving and applying change nothing but the places' states.
  f.doc.ClearPatterns();
  f.doc.SaveReservationPattern();
  f.doc.ApplyReservationPattern();
  EXPECT_FALSE(f.doc.PlaceHasReservation(2));
}

namespace {

// A command item as the update handlers see it.
struct RecordingCmdUI final : CCmdUI {
  explicit RecordingCmdUI(UINT id, std::string menuText = {}, bool menu = false)
      : CCmdUI(id), text(std::move(menuText)), menuItem(menu) {}
  void Enable(bool on) override { enabled = on; }
  void SetCheck(int check) override { checked = check; }
  void SetRadio(bool on) override { radio = on; }
  void SetText(const std::string& t) override { text = t; }
  bool IsMenuItem() const override { return menuItem; }
  std::string GetText() const override { return text; }
  std::string text;
  bool menuItem;
  bool enabled = true;
  int checked = 0;
  bool radio = false;
};

// The seconds are not zero, so the menu texts below also prove that seconds are left out.
FILETIME At(WORD day, WORD hour, WORD minute) {
  SYSTEMTIME st{};
  st.wYear = 2026;
  st.wMonth = 12;
  st.wDay = day;
  st.wHour = hour;
  st.wMinute = minute;
  st.wSecond = 42;
  FILETIME ft{};
  qv::SystemTimeToFileTime(st, &ft);
  return ft;
}

}  // namespace

TEST(UserDocument, PatrolLevelAndNewDefinitionCommands) {
  qvtest::DocFixture f;
  // The index is the patrol level, and the command ids fall as the level rises, with a gap between
  // 32880 and 32876. The level therefore cannot be had by subtracting a base id.
  const UINT levels[] = {32882, 32881, 32880, 32876, 32875};
  for (int level = 0; level < 5; ++level) {
    f.doc.SetPriorityFilter(levels[level]);
    EXPECT_EQ(f.doc.m_nPatrolLevel.load(), level);
    // Each handler call sees a single item, so all five are asked in turn to show that exactly one
    // carries the mark.
    for (int other = 0; other < 5; ++other) {
      RecordingCmdUI ui(levels[other]);
      f.doc.UpdatePriorityFilter(&ui);
      EXPECT_EQ(ui.radio, other == level) << level << " " << other;
    }
  }
  // Stored values out of range mark nothing; the stored value is kept.
  for (int stored : {-1, 5, 99}) {
    // Written straight into the member, as a stored value would arrive, because SetPriorityFilter
    // takes command ids and not levels.
    f.doc.m_nPatrolLevel = stored;
    for (UINT id : levels) {
      RecordingCmdUI ui(id);
      // Set beforehand, so the check shows that the handler clears the mark and does not just
      // leave it alone.
      ui.radio = true;
      f.doc.UpdatePriorityFilter(&ui);
      EXPECT_FALSE(ui.radio) << stored;
    }
    EXPECT_EQ(f.doc.m_nPatrolLevel.load(), stored);
  }

  // Before any patrol the 'new' menu items show no time after the tab.
  const std::string third = Sjis("3回前まで(&3)\t");
  // What follows the tab is replaced on each update and what precedes it is kept. Without a patrol
  // time the tab itself stays, with nothing after it.
  RecordingCmdUI before(32930, third + "stale", true);
  f.doc.UpdateNewDefinition(&before);
  EXPECT_EQ(before.text, third);

  f.view.hints.clear();
  // The definition is the command id less 32928, so 32930 stores 2. The views get one hint to
  // redraw their marks.
  f.doc.SetNewDefinition(32930);
  EXPECT_EQ(f.doc.m_nNewDefinition.load(), 2);
  EXPECT_EQ(f.view.count(HINT_NEW_MARKS), 1);
  // Index 0 is the latest patrol. Its time goes to the first item, 32928, and the following
  // entries go to the items after it.
  f.doc.m_timePatrols[0] = At(27, 9, 30);
  f.doc.m_timePatrols[1] = At(26, 8, 5);
  f.doc.m_timePatrols[2] = At(25, 7, 0);
  // All eight items are checked. From 32931 on no patrol time is stored, so their texts end at the
  // tab. The hour has no leading zero and the minute has two digits, as in 8:05.
  for (UINT id = 32928; id <= 32935; ++id) {
    RecordingCmdUI ui(id, "X\told", true);
    f.doc.UpdateNewDefinition(&ui);
    EXPECT_EQ(ui.radio, id == 32930) << id;
    const std::string expected = id == 32928   ? "X\t2026/12/27 9:30"
                                 : id == 32929 ? "X\t2026/12/26 8:05"
                                 : id == 32930 ? "X\t2026/12/25 7:00"
                                               : "X\t";
    EXPECT_EQ(ui.text, expected) << id;
  }
  // A tool-bar button gets the mark, never a text.
  RecordingCmdUI button(32930, "B");
  f.doc.UpdateNewDefinition(&button);
  EXPECT_TRUE(button.radio);
  EXPECT_EQ(button.text, "B");
  // A stored definition out of range marks nothing.
  f.doc.m_nNewDefinition = 8;
  RecordingCmdUI last(32935, "", true);
  f.doc.UpdateNewDefinition(&last);
  EXPECT_FALSE(last.radio);
  // Without a session there is no line.
  EXPECT_EQ(f.doc.GetLineType(), -1);
  EXPECT_FALSE(f.doc.IsSerialCdAlwaysOn());
}
