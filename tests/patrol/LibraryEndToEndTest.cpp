// Whole patrols through a forum's libraries against the simulated host,
// over the pseudo-terminal and loopback Telnet: a directory listing and a
// search fill the library lists on disk, the next listing of new files asks
// from three days before the last one, known files only change their
// counts, and each error answer ends a listing without moving its stamp.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FileComposition.h"
#include "HostFront.h"
#include "PatrolHarness.h"
#include "line/NifLine.h"
#include "nifsim/FaultRule.h"
#include "nifsim/Sim.h"
#include "patrol/PatrolContext.h"
#include "patrol/areas/LibraryArea.h"
#include "patrol/areas/LibraryRows.h"
#include "store/Dates.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {

using patroltest::Front;
using patroltest::HostFront;
using patroltest::PatrolHarness;
using qvtest::Sjis;
using Lines = std::vector<std::string>;

// The user ID is the host account and the forum member, and the upload test also uses it as the
// directory name under the harness's data folder when it writes a composition file.
constexpr char kUser[] = "ABC12345";
constexpr char kPassword[] = "pw-1";

// Builds the world each test starts from: one forum with two libraries. Library 1 holds a text, a
// picture without a date and a starred binary, library 2 a single file. The tests compare against
// these numbers, names, dates and contents literally, so a change here means a change there.
nifsim::World LibraryWorld() {
  nifsim::World w;
  w.user(kUser, kPassword).setHandle("テスト太郎");
  nifsim::Forum& pc = w.forum("FPCUG", "パソコン通信フォーラム").member(kUser, "テスト太郎");
  nifsim::Library& l1 = pc.library(1, "ツール");
  l1.file(1, "説明書.TXT", "ABC00001", "26/12/01", 'T').content = "readme\r\n";
  // The length is given because the content ends in a NUL: built from the bare literal, the string
  // would stop at three bytes instead of four.
  l1.file(2, "画像.JPG", "ABC00002", "", 'J').content = std::string("\xff\xd8\xff\x00", 4);
  nifsim::LibraryFile& tool = l1.file(3, "TOOL.LZH", "ABC00003", "26/12/20", 'B');
  tool.star = true;
  tool.content = "lzh";
  tool.references = 4;
  // Three files at two to a page make the listing run over its first page, which is where the
  // empty line after "DIR" in the expected walk comes from.
  l1.listPage = 2;
  l1.listFooter = true;
  nifsim::Library& l2 = pc.library(2, "資料");
  l2.file(7, "資料.TXT", "ABC00007", "26/11/30", 'N').content = "data";
  return w;
}

class LibraryPatrol : public ::testing::TestWithParam<Front> {
 protected:
  // Puts the same forum and libraries into the patrol's own tree and reserves a directory listing
  // for the first and a search for the second. The host is made first because sim points into it.
  void SetUp() override {
    host = std::make_unique<HostFront>(LibraryWorld(), GetParam());
    sim = &host->sim();
    h.frame->Line().Context().timeDivisor = 20;
    h.doc->m_nPatrolLevel = PATROL_LEVEL_ALL;
    CItemArray& tree = h.Tree();
    const int forum = tree.AddForum(0, "FPCUG", Sjis("パソコン通信フォーラム").c_str());
    // The libraries hang under the row four places after the forum's, so this offset depends on
    // the rows AddForum lays down.
    const int folder = forum + 4;
    lib1 = tree.AddItem(folder, 1, 0, "FPCUG", Sjis("ツール").c_str(), KIND_LIBRARY, 0, {}, "", "", 0, 0);
    lib2 = tree.AddItem(folder, 2, 0, "FPCUG", Sjis("資料").c_str(), KIND_LIBRARY, 0, {}, "", "", 0, 0);
    h.Reserve(lib1, 0, CLibraryArea::kActionDirectory | CLibraryArea::kActionNewOnly);
    h.Reserve(lib2, 0, CLibraryArea::kActionSearch | CLibraryArea::kActionNewOnly);
  }
  // Runs one patrol and returns its result. The line is connected anew on each call, while the
  // store and the host's world carry over, so a test can run several patrols and look at what each
  // one changed.
  int Run() {
    host->ConnectHarness(h);
    return h.Run(true, 45000);
  }
  // The lines of the last patrol from "GO FPCUG" up to "BYE".
  Lines Walk() const {
    // The host's command lines pile up over all patrols of a test, so the search for the start
    // runs backwards. A reverse iterator's base() is one past its element: a hit at index 7 gives
    // base 8, and the - 1 returns to 7. At least one "GO FPCUG" must have been sent. Without a
    // "BYE" after it the walk runs to the end of the log.
    const Lines all = sim->commandLines();
    auto from = std::find(all.rbegin(), all.rend(), "GO FPCUG").base() - 1;
    auto to = std::find(from, all.end(), "BYE");
    return Lines(from, to);
  }
  // Looks an entry up by file number, since positions do not follow the host's order, and returns
  // -1 if there is none. Uploads are passed over because an entry waiting to be sent can carry a
  // composition number, which may equal a file's number.
  static int Find(CItemArray& list, int number) {
    for (int i = 0; i < list.GetCount(); ++i)
      if (list.GetNumber(i) == number && list.GetKind(i) != KIND_UPLOAD) return i;
    return -1;
  }
  // Counts entries by a range of kinds, so it relies on the text and NAPLPS kinds having values
  // between KIND_LIB_BINARY and KIND_LIB_JPEG. Uploads stay out of the count.
  static int Files(CItemArray& list) {
    int n = 0;
    for (int i = 0; i < list.GetCount(); ++i)
      if (list.GetKind(i) <= KIND_LIB_JPEG && list.GetKind(i) >= KIND_LIB_BINARY) ++n;
    return n;
  }
  // Reads the library's last search time and releases the list again. It uses EXPECT with a plain
  // return because gtest's ASSERT macros cannot be used in a function that returns a value; a list
  // that does not open yields a zeroed time.
  FILETIME Stamp(int library) {
    CItemArray* list = h.doc->OpenPlaceListAt(library);
    EXPECT_NE(list, nullptr);
    if (!list) return {};
    const FILETIME t = list->m_timeLastSearch.load();
    h.doc->ReleasePlaceList(list);
    return t;
  }

  // One harness serves the whole test, so lists, reservations and stamps left by one Run are what
  // the next one starts from.
  PatrolHarness h;
  std::unique_ptr<HostFront> host;
  // Borrowed from host, which owns the simulator.
  nifsim::Sim* sim = nullptr;
  // Tree indexes of the two libraries, used to reserve them and to open their lists.
  int lib1 = 0, lib2 = 0;
};

TEST_P(LibraryPatrol, AListingAndASearchFillTheListsAndTheNextAsksForNewFiles) {
  qvtest::Watchdog watchdog("library patrol", std::chrono::seconds(110));
  ASSERT_EQ(Run(), PATROL_DONE);
  // No list has a stamp yet, so both commands go out without a date. "LIB" leaves library 1 before
  // the search names library 2 by number.
  EXPECT_EQ(Walk(),
            (Lines{"GO FPCUG", "SEND OFF", "SET MEN OFF", "SET PAG OFF", "LIB 1", "DIR", "", "LIB", "SEA LIB:2"}));
  {
    CItemArray* list = h.doc->OpenPlaceListAt(lib1);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Files(*list), 3) << "the footer and the blank line are no entries";
    EXPECT_EQ(list->GetNumber(1), 3) << "the last listed is appended first";
    const int readme = Find(*list, 1), picture = Find(*list, 2), tool = Find(*list, 3);
    ASSERT_GE(readme, 0);
    ASSERT_GE(picture, 0);
    ASSERT_GE(tool, 0);
    EXPECT_EQ(list->GetKind(readme), KIND_LIB_TEXT);
    EXPECT_EQ(list->GetTitle(readme), Sjis("説明書.TXT"));
    EXPECT_EQ(list->GetId(readme), "ABC00001");
    // The host's "26/12/01" comes back in this format as six digits, yymmdd.
    EXPECT_EQ(FormatFileTime(list->GetAt(readme)->m_time, 12), "261201");
    // The size is that of the content: "readme" is 6 bytes and CR LF adds 2.
    EXPECT_EQ(list->GetAt(readme)->m_nExtra2, 8);
    EXPECT_EQ(list->GetKind(picture), KIND_LIB_JPEG);
    EXPECT_FALSE(IsFileTimeSet(list->GetAt(picture)->m_time)) << "\"  /  /  \" is no date";
    EXPECT_EQ(list->GetKind(tool), KIND_LIB_BINARY);
    EXPECT_TRUE(list->GetFlags(tool) & ITEM_STAR);
    EXPECT_EQ(list->GetExtra(tool), 4);
    EXPECT_FALSE(list->GetFlags(readme) & ITEM_STAR);
    h.doc->ReleasePlaceList(list);
    CItemArray* list2 = h.doc->OpenPlaceListAt(lib2);
    ASSERT_NE(list2, nullptr);
    ASSERT_EQ(Files(*list2), 1);
    EXPECT_EQ(list2->GetKind(Find(*list2, 7)), KIND_LIB_NAPLPS);
    h.doc->ReleasePlaceList(list2);
  }
  // Both stamps are read before the second patrol, because that patrol asks from these times and
  // may then move them.
  const FILETIME stamp1 = Stamp(lib1), stamp2 = Stamp(lib2);
  ASSERT_TRUE(IsFileTimeSet(stamp1));
  ASSERT_TRUE(IsFileTimeSet(stamp2));

  // The host renames a known file and counts a download of it; a new file comes.
  {
    auto w = sim->world();
    nifsim::Library& l1 = w->forums.front().libraries.front();
    l1.entries[0].name = Sjis("別名.TXT");
    l1.entries[0].references = 9;
    const std::string ymd = FormatFileTime(GetLocalFileTimeNow(), 12);
    // Turns yymmdd into the host's form by taking pairs at 0, 2 and 4: "261220" becomes
    // "26/12/20".
    const std::string today = ymd.substr(0, 2) + "/" + ymd.substr(2, 2) + "/" + ymd.substr(4, 2);
    // With today's date the known file falls inside the period the second listing asks for, so the
    // host sends it again and its counts can be compared.
    l1.entries[0].date = today;
    l1.file(4, "新しい.TXT", "ABC00004", today, 'T');
  }
  ASSERT_EQ(Run(), PATROL_DONE);
  const Lines walk = Walk();
  // The expected dates come from SinceDate itself. The test therefore checks that each library's
  // own stamp ends up in the right command, not the date arithmetic. With a stamp, "DIR" gives way
  // to "SCA DT:" and the search gains a "DT:>" condition.
  const std::string since1 = CLibraryRows::SinceDate(stamp1), since2 = CLibraryRows::SinceDate(stamp2);
  EXPECT_NE(std::find(walk.begin(), walk.end(), "SCA DT:" + since1), walk.end()) << ::testing::PrintToString(walk);
  EXPECT_NE(std::find(walk.begin(), walk.end(), "SEA LIB:2 DT:>" + since2), walk.end())
      << ::testing::PrintToString(walk);
  CItemArray* list = h.doc->OpenPlaceListAt(lib1);
  ASSERT_NE(list, nullptr);
  // Three known files and the new one: file 1 was listed again but updated in place, not appended
  // a second time.
  ASSERT_EQ(Files(*list), 4);
  const int readme = Find(*list, 1);
  EXPECT_EQ(list->GetTitle(readme), Sjis("説明書.TXT")) << "a known file keeps its title";
  EXPECT_EQ(list->GetExtra(readme), 9);
  // The flag was clear after the first patrol, and the world never stars file 1 itself.
  EXPECT_TRUE(list->GetFlags(readme) & ITEM_STAR);
  EXPECT_GE(Find(*list, 4), 0);
  h.doc->ReleasePlaceList(list);
}

TEST_P(LibraryPatrol, EachErrorAnswerEndsTheListingAndKeepsTheStamp) {
  qvtest::Watchdog watchdog("library errors", std::chrono::seconds(110));
  struct ErrorCase {
    const char* answer;
    Lines directory;  // the lines the listing took, from "DIR" on
  };
  // Each answer stands in for the listing. Only "処理" takes an extra "E" before "LIB"; after the
  // others the patrol goes straight on.
  const ErrorCase cases[] = {
      {"◆", {"DIR", "LIB"}},
      {"処理", {"DIR", "E", "LIB"}},
      {"FORUM>", {"DIR", "LIB"}},
      {"LIB>", {"DIR", "LIB"}},
  };
  // All cases share one store. Because no stamp moves, each round begins with "DIR" again; a stamp
  // set by an earlier round would turn it into a dated "SCA" and the search below would miss it.
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.answer);
    {
      auto w = sim->world();
      for (auto& l : w->forums.front().libraries) l.listError = c.answer;
    }
    ASSERT_EQ(Run(), PATROL_DONE);
    const Lines walk = Walk();
    auto dir = std::find(walk.begin(), walk.end(), "DIR");
    ASSERT_NE(dir, walk.end()) << ::testing::PrintToString(walk);
    // The length is cut to what is left of the walk, so a walk that ends early fails the
    // comparison instead of being read past its end: one line left against an expected three
    // compares one with three.
    EXPECT_EQ(Lines(dir, dir + std::min<ptrdiff_t>(walk.end() - dir, c.directory.size())), c.directory);
    // The error in library 1 does not end the patrol: it still goes on to search library 2, and
    // that error needs no further command.
    EXPECT_EQ(walk.back(), "SEA LIB:2");
    EXPECT_FALSE(IsFileTimeSet(Stamp(lib1)));
    EXPECT_FALSE(IsFileTimeSet(Stamp(lib2)));
  }
}

TEST_P(LibraryPatrol, ADescriptionReadAndADownloadFillTheEntriesAndAFailedDownloadStaysReserved) {
  qvtest::Watchdog watchdog("library transfers", std::chrono::seconds(110));
  qvtest::TempDir down;
  h.doc->m_strDownPath = down.path();
  h.doc->m_bShortFileNames = FALSE;
  {
    auto w = sim->world();
    w->forums.front().libraries.front().entries[0].line("使い方の説明");
  }
  // The first patrol lists the library; then the user reserves.
  ASSERT_EQ(Run(), PATROL_DONE);
  CItemArray* list = h.doc->OpenPlaceListAt(lib1);
  ASSERT_NE(list, nullptr);
  // These indexes are used again after later patrols. That holds because both libraries are then
  // put outside the level, so no listing adds entries and shifts them.
  const int readme = Find(*list, 1), tool = Find(*list, 3);
  list->SetReservation(readme, ENTRY_RSV_READ);
  list->SetReservation(tool, ENTRY_RSV_DOWNLOAD);
  // Index 1 is file 3, the first file entry, so the mark lies at or before both reservations.
  // Setting it also shows on the library's tree row, as checked below.
  list->SetFirstPending(1);
  h.doc->ReleasePlaceList(list);
  ASSERT_TRUE(h.Tree().GetFlags(lib1) & PLACE_HAS_PENDING);
  h.Reserve(lib1, 99, CLibraryArea::kActionDirectory);  // outside the level: transfers only
  h.Reserve(lib2, 99, CLibraryArea::kActionSearch);

  // The host fails the download once.
  sim->world()->bplus.faults.push_back(nifsim::BPlusFault::Fail(2, "EHost disk trouble"));
  // A failed transfer is reported as an event and does not fail the patrol, which still ends as
  // done.
  ASSERT_EQ(Run(), PATROL_DONE);
  EXPECT_TRUE(h.HasEvent(IDS_LIBRARY_DOWNLOAD_FAILED));
  list = h.doc->OpenPlaceListAt(lib1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetReservation(tool), ENTRY_RSV_DOWNLOAD) << "a failed download stays reserved";
  EXPECT_EQ(list->GetFilePath(tool), "");
  EXPECT_EQ(list->GetReservation(readme), -1);
  EXPECT_EQ(list->GetFilePath(readme), "") << "a description read fetches no file";
  std::string body;
  list->GetBodyText(&body, readme);
  EXPECT_NE(body.find(Sjis("使い方の説明")), std::string::npos) << body;
  // The body keeps the host's data header with the file name as well as the description's text.
  EXPECT_NE(body.find(Sjis("データ名：説明書.TXT")), std::string::npos) << body;
  EXPECT_EQ(list->GetKind(readme), KIND_LIB_TEXT);
  h.doc->ReleasePlaceList(list);
  Lines walk = Walk();
  EXPECT_NE(std::find(walk.begin(), walk.end(), "DOW 1"), walk.end()) << ::testing::PrintToString(walk);
  EXPECT_NE(std::find(walk.begin(), walk.end(), "E"), walk.end());

  sim->world()->bplus.faults.clear();
  // Nothing is reserved anew here: the reservation left by the failure alone must bring the
  // download back.
  ASSERT_EQ(Run(), PATROL_DONE);
  walk = Walk();
  EXPECT_EQ(std::count(walk.begin(), walk.end(), "DOW 3 PROT:BPL"), 1) << ::testing::PrintToString(walk);
  EXPECT_EQ(std::count(walk.begin(), walk.end(), "DOW 1"), 0) << "the description is not read again";
  list = h.doc->OpenPlaceListAt(lib1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetReservation(tool), -1);
  ASSERT_FALSE(list->GetFilePath(tool).empty());
  EXPECT_EQ(qvtest::ReadFileBytes(list->GetFilePath(tool)), "lzh");
  h.doc->ReleasePlaceList(list);
  EXPECT_FALSE(h.Tree().GetFlags(lib1) & PLACE_HAS_PENDING);
}

TEST_P(LibraryPatrol, AnUploadSendsOnlyTheFileNameAndAFailedOneStaysReserved) {
  qvtest::Watchdog watchdog("library upload", std::chrono::seconds(110));
  qvtest::TempDir files;
  const std::string local = files.path() + "/NEW.LZH";
  // The length is explicit so that the NUL does not end the string: 2 letters, 2 raw bytes and 5
  // characters of " load" make 9. The comparison at the end thus covers bytes that text handling
  // would damage.
  const std::string bytes("up\x00\xff load", 9);
  qvtest::WriteFileBytes(local, bytes);
  sim->world()->forums.front().libraries.front().secondSearchKey = true;
  h.Reserve(lib1, 99, CLibraryArea::kActionDirectory);
  h.Reserve(lib2, 99, CLibraryArea::kActionSearch);
  CItemArray* list = h.doc->OpenOrCreatePlaceListAt(lib1);
  // No patrol has run in this test, so the list may not exist yet and has to be created.
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->OpenDataFile(), 0);
  // The description goes out from the entry's composition, line by line.
  h.doc->SetComposedDocumentFactory([] { return std::make_unique<patroltest::FileComposition>(); });
  const int composed = h.doc->NewComposedNumber();
  char name[32];
  // The composition number links entry and file: it is the item's number and, padded to six
  // digits, the file's name, so number 1 means "~C000001.MSG".
  std::snprintf(name, sizeof name, "~C%06d.MSG", composed);
  const std::string description = Sjis("新しい道具です\r\n二行目の説明\r\n");
  qvtest::WriteFileBytes(h.dataFolder + "/" + kUser + "/" + name, description);
  CItem item;
  item.m_nNumber = composed;
  item.m_nKind = KIND_UPLOAD;
  item.m_nReserve = ENTRY_RSV_POST;
  item.m_dwFlags = CONTENT_BINARY;
  item.SetTitle(Sjis("新しい道具").c_str());
  // The offset is taken before the write so that it marks where the description starts. Both calls
  // need the data file open.
  item.m_nOffset = list->GetDataPosition();
  item.m_nSize = list->WriteDataString(description);
  item.m_nLines = 1;
  list->CloseDataFile();
  CItemRecord rec;
  rec.m_pItem = &item;
  // Index 0 is passed only if the list already has an entry; for an empty list it is -1.
  rec.m_nIndex = list->GetCount() > 0 ? 0 : -1;
  // Each item field filled above has its bit in this mask. The ID and the file path are not among
  // them and are set on the list once the entry exists.
  rec.m_dwMask = ITEM_FIELD_NUMBER | ITEM_FIELD_KIND | ITEM_FIELD_RESERVE | ITEM_FIELD_FLAGS | ITEM_FIELD_TITLE |
                 ITEM_FIELD_OFFSET | ITEM_FIELD_SIZE | ITEM_FIELD_LINES;
  const int upload = list->AppendItem(&rec);
  ASSERT_GE(upload, 0);
  // For an upload the ID field holds the search key, which the host receives as "TOOL" in the
  // dialogue below.
  list->SetUserID(upload, "TOOL");
  list->SetFilePath(upload, local);
  list->SetFirstPending(upload);
  h.doc->ReleasePlaceList(list);

  sim->world()->bplus.faults.push_back(nifsim::BPlusFault::FailAck(2, "EClient trouble"));
  ASSERT_EQ(Run(), PATROL_DONE);
  EXPECT_TRUE(h.HasEvent(IDS_LIBRARY_UPLOAD_FAILED));
  list = h.doc->OpenPlaceListAt(lib1);
  ASSERT_NE(list, nullptr);
  ASSERT_LT(upload, list->GetCount());
  EXPECT_EQ(list->GetKind(upload), KIND_UPLOAD) << "a failed upload keeps its entry";
  EXPECT_EQ(list->GetReservation(upload), ENTRY_RSV_POST);
  h.doc->ReleasePlaceList(list);

  sim->world()->bplus.faults.clear();
  ASSERT_EQ(Run(), PATROL_DONE);
  const Lines walk = Walk();
  auto upl = std::find(walk.begin(), walk.end(), "UPL TYPE:BIN PROT:BPL");
  ASSERT_NE(upl, walk.end()) << ::testing::PrintToString(walk);
  // The walk is compared up to its end, so nothing may follow the file name. Both description rows
  // come before "/POST", and the local directory never appears. Command lines compare with plain
  // literals, whereas names and descriptions kept by the host need Sjis().
  EXPECT_EQ(Lines(upl, walk.end()), (Lines{"UPL TYPE:BIN PROT:BPL", "新しい道具", "1", "TOOL", "1", "",
                                           "新しい道具です", "二行目の説明", "/POST", "1", "NEW.LZH"}))
      << "the second search key answered empty; the host saw only the file's name";
  {
    auto w = sim->world();
    const nifsim::LibraryFile* added = nullptr;
    for (const auto& f : w->forums.front().libraries.front().entries)
      if (f.name == "NEW.LZH" || f.name == Sjis("新しい道具")) added = &f;
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->description, (Lines{Sjis("新しい道具です"), Sjis("二行目の説明")}))
        << "the description reached the host";
  }
  // The failed attempt may be in this record too, so the last transfer is the one to check.
  const auto transfers = sim->bplusTransfers();
  ASSERT_FALSE(transfers.empty());
  EXPECT_TRUE(transfers.back().ok);
  EXPECT_EQ(transfers.back().name, "NEW.LZH");
  EXPECT_EQ(transfers.back().content, bytes);
  list = h.doc->OpenPlaceListAt(lib1);
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < list->GetCount(); ++i) EXPECT_NE(list->GetKind(i), KIND_UPLOAD) << "deleted once sent";
  h.doc->ReleasePlaceList(list);
}

// Unlike a download the host refuses, a lost line fails the whole patrol. Even so the reservation
// must survive, with no file path recorded, and a later patrol must fetch the complete file.
TEST_P(LibraryPatrol, ADownloadCutByADroppedLineStaysReservedForTheNextPatrol) {
  qvtest::Watchdog watchdog("library cut download", std::chrono::seconds(110));
  qvtest::TempDir down;
  h.doc->m_strDownPath = down.path();
  ASSERT_EQ(Run(), PATROL_DONE);
  CItemArray* list = h.doc->OpenPlaceListAt(lib1);
  ASSERT_NE(list, nullptr);
  const int tool = Find(*list, 3);
  list->SetReservation(tool, ENTRY_RSV_DOWNLOAD);
  list->SetFirstPending(1);
  h.doc->ReleasePlaceList(list);
  h.Reserve(lib1, 99, CLibraryArea::kActionDirectory);
  h.Reserve(lib2, 99, CLibraryArea::kActionSearch);

  sim->faults().add(nifsim::FaultRule::OnPhase(nifsim::Phase::Transfer).drop(5));
  // A shorter timeout serves the patrol whose line is dropped; it is raised again before the
  // patrol that has to succeed.
  h.doc->m_nTimeout = 800;
  EXPECT_NE(Run(), PATROL_DONE);
  list = h.doc->OpenPlaceListAt(lib1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetReservation(tool), ENTRY_RSV_DOWNLOAD) << "a cut download stays reserved";
  EXPECT_EQ(list->GetFilePath(tool), "");
  h.doc->ReleasePlaceList(list);

  sim->faults().clear();
  h.doc->m_nTimeout = 3000;
  ASSERT_EQ(Run(), PATROL_DONE);
  list = h.doc->OpenPlaceListAt(lib1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetReservation(tool), -1);
  EXPECT_EQ(qvtest::ReadFileBytes(list->GetFilePath(tool)), "lzh");
  h.doc->ReleasePlaceList(list);
}

// Covers three failures with different outcomes: a file gone from the host loses its reservation,
// an upload without its local file keeps it, and a body file that cannot be opened stops the
// patrol with the description still reserved.
TEST_P(LibraryPatrol, TransfersTheHostOrTheStoreCannotServeKeepOrDropTheirReservations) {
  qvtest::Watchdog watchdog("library transfer faults", std::chrono::seconds(110));
  qvtest::TempDir files;
  ASSERT_EQ(Run(), PATROL_DONE);
  h.Reserve(lib1, 99, CLibraryArea::kActionDirectory);
  h.Reserve(lib2, 99, CLibraryArea::kActionSearch);
  CItemArray* list = h.doc->OpenPlaceListAt(lib1);
  ASSERT_NE(list, nullptr);
  // A file the host no longer has: its data header is "LIB>" alone.
  const int gone = Find(*list, 3);
  {
    auto w = sim->world();
    auto& entries = w->forums.front().libraries.front().entries;
    // Only the host forgets file 3; the patrol's own list still has the entry and can reserve it.
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const auto& f) { return f.number == 3; }),
                  entries.end());
  }
  list->SetReservation(gone, ENTRY_RSV_DOWNLOAD);
  // An upload whose local file is not there.
  CItem item;
  item.m_nKind = KIND_UPLOAD;
  item.m_nReserve = ENTRY_RSV_POST;
  item.SetTitle("LOST");
  CItemRecord rec;
  rec.m_pItem = &item;
  rec.m_nIndex = 0;
  rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_RESERVE | ITEM_FIELD_TITLE;
  const int upload = list->AppendItem(&rec);
  ASSERT_GE(upload, 0);
  // The path lies in a fresh temporary directory and nothing is written there, so the file is
  // certain to be missing.
  list->SetFilePath(upload, files.path() + "/LOST.LZH");
  list->SetFirstPending(1);
  h.doc->ReleasePlaceList(list);

  ASSERT_EQ(Run(), PATROL_DONE);
  Lines walk = Walk();
  EXPECT_EQ(std::count(walk.begin(), walk.end(), "DOW 3 PROT:BPL"), 1) << ::testing::PrintToString(walk);
  // rfind with position 0 tests for a prefix, so an upload command with other options would be
  // counted too.
  EXPECT_EQ(std::count_if(walk.begin(), walk.end(), [](const std::string& l) { return l.rfind("UPL", 0) == 0; }), 0)
      << "a missing file is never offered";
  EXPECT_TRUE(h.HasEvent(IDS_LIBRARY_UPLOAD_MISSING));
  list = h.doc->OpenPlaceListAt(lib1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetReservation(gone), -1) << "not on the host: nothing to ask for again";
  EXPECT_EQ(list->GetFilePath(gone), "");
  EXPECT_EQ(list->GetReservation(upload), ENTRY_RSV_POST);
  EXPECT_TRUE(h.Tree().GetFlags(lib1) & PLACE_HAS_PENDING) << "the upload waits for its file";

  // A body file that cannot be opened stops the patrol; the description stays reserved.
  list->SetReservation(upload, -1);
  // The first reservation is cleared so that this patrol has only the description to fetch, and
  // the entry is looked up afresh since one was added after the first listing.
  const int readme = Find(*list, 1);
  list->SetReservation(readme, ENTRY_RSV_READ);
  list->SetFirstPending(1);
  const std::string body = list->GetDataFilePath();
  h.doc->ReleasePlaceList(list);
  std::remove(body.c_str());
  // A directory in place of the body file makes opening it for writing fail whatever the user's
  // permissions, root included. The file has to be removed first, or mkdir would fail because the
  // name exists.
  ASSERT_EQ(::mkdir(body.c_str(), 0700), 0) << body;
  EXPECT_NE(Run(), PATROL_DONE);
  ::rmdir(body.c_str());
  walk = Walk();
  // Although the body could not be stored, the patrol still answers the host with "E" before it
  // stops.
  EXPECT_EQ(Lines(walk.end() - 2, walk.end()), (Lines{"DOW 1", "E"})) << "the host is left at its prompt";
  list = h.doc->OpenPlaceListAt(lib1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetReservation(readme), ENTRY_RSV_READ) << "nothing was kept of its header";
  EXPECT_EQ(list->GetSize(readme), 0);
  h.doc->ReleasePlaceList(list);
}

// Each test runs once per front, and the front's name ends the test's name, as in "/pty" and
// "/telnet".
INSTANTIATE_TEST_SUITE_P(Fronts, LibraryPatrol, patroltest::AllFronts(), patroltest::FrontName);

}  // namespace
