// The communication log of a whole patrol against the simulated host (over
// the pseudo-terminal and over Telnet), imported into a fresh store: the
// forum and its room are made, and the room's entries carry what the patrol
// stored for the same messages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HostFront.h"
#include "PatrolHarness.h"
#include "line/NifLine.h"
#include "nifsim/Sim.h"
#include "patrol/PatrolContext.h"
#include "patrol/areas/ConferenceRooms.h"
#include "platform/File.h"
#include "shell/core/LogImport.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "store/StoreDocument.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {

using patroltest::Front;
using patroltest::HostFront;
using patroltest::PatrolHarness;
using qvtest::Sjis;

// Runs one patrol over a simulated room with three messages, then imports the log file named by
// that patrol's document into a second, empty document and compares the two stores. Messages()
// reduces each place list to sorted plain records, so both sides can be matched position by
// position. The patrol has to finish before the import starts, and the fresh document has to be
// the open one while the import runs.
constexpr char kUser[] = "ABC12345";
constexpr char kPassword[] = "pw-1";

// The parent is kept as a message number, not as a list index, because indexes belong to one list
// and need not agree between the two stores.
struct Stored {
  int number, link, kind, parentNumber;
  std::string id, name, title, body;
  uint64_t time;
  bool operator==(const Stored&) const = default;
};

std::vector<Stored> Messages(CNifDoc& doc, int place) {
  std::vector<Stored> out;
  CItemArray* list = doc.OpenPlaceListAt(place);
  if (!list) return out;
  // Index 0 is passed over, which fits the parent check below, where 0 means no parent. Entries
  // with no size are left out too.
  for (int i = 1; i < list->GetCount(); ++i) {
    if (list->GetKind(i) != KIND_MESSAGE || list->GetSize(i) <= 0) continue;
    const FILETIME t = list->GetTime(i);
    const int parent = list->GetParent(i);
    Stored s{list->GetNumber(i),
             list->GetLink(i),
             list->GetKind(i),
             parent > 0 ? list->GetNumber(parent) : 0,
             list->GetId(i),
             list->GetName(i),
             list->GetTitle(i),
             {},
             (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime};
    list->GetBodyText(&s.body, i);
    out.push_back(s);
  }
  doc.ReleasePlaceList(list);
  // Sorted by number, so that position i means the same message in both results whatever order the
  // lists were filled in.
  std::sort(out.begin(), out.end(), [](const Stored& a, const Stored& b) { return a.number < b.number; });
  return out;
}

class LogImportPatrol : public ::testing::TestWithParam<Front> {};

TEST_P(LogImportPatrol, TheLogOfAPatrolImportsToTheEntriesThePatrolStored) {
  qvtest::Watchdog watchdog("log import of a patrol", std::chrono::seconds(55));
  nifsim::World w;
  w.user(kUser, kPassword).setHandle("テスト太郎");
  nifsim::Forum& pc = w.forum("FPCUG", "パソコン通信フォーラム").member(kUser, "テスト太郎");
  nifsim::Room& room = pc.room(2, "質問").counts(0, 3);
  room.post(1, "質問です").line("一行目").line("二行目");
  room.post(2, "Re: 質問です", "返信者", 1).line("答え");
  room.post(3, "別の話").line("本文");
  // The world is moved away here, so it must be complete by now, and `pc` and `room` must not be
  // used afterwards.
  HostFront host(std::move(w), GetParam());

  PatrolHarness h;
  h.frame->Line().Context().timeDivisor = 20;
  h.doc->m_nPatrolLevel = PATROL_LEVEL_ALL;
  CItemArray& tree = h.Tree();
  const int forum = tree.AddForum(0, "FPCUG", Sjis("パソコン通信フォーラム").c_str());
  // Relies on the order in which AddForum lays out its entries: the folder that holds the rooms is
  // taken to be the third after the forum.
  const int folder = forum + 3;
  const int patrolRoom =
      tree.AddItem(folder, 2, 0, "FPCUG", Sjis("質問").c_str(), KIND_CONFERENCE, 0, {}, "", "", 0, 0);
  h.Reserve(folder, 0);
  h.Reserve(patrolRoom, 0, CConferenceRooms::kActionRead);
  host.ConnectHarness(h);
  ASSERT_EQ(h.Run(true, 45000), PATROL_DONE);
  const std::vector<Stored> patrolled = Messages(*h.doc, patrolRoom);
  // Guards the comparison below, since two empty lists would otherwise match.
  ASSERT_EQ(patrolled.size(), 3u);
  const std::string log = h.doc->m_strLogPath + h.doc->m_strLogFileName;
  ASSERT_TRUE(qv::File::Exists(log)) << log;

  qvtest::TempDir dir;
  const std::string folderPath = dir.path() + "/ABC12345/";
  qv::File::CreateFolder(folderPath);
  CNifDoc fresh;
  fresh.SetUserFolder(folderPath);
  fresh.DeleteContents();
  fresh.SetFirstRunDefaults("secret12");
  StoreDocument* before = GetOpenDocument();
  SetOpenDocument(&fresh);
  EXPECT_EQ(CLogImport(fresh).ImportLog(log), 1);
  const int conference = fresh.GetPlaceTree().FindByIdAndKind(0, "FPCUG", KIND_CONFERENCE_FOLDER);
  ASSERT_GT(conference, 0);
  const int importedRoom = fresh.GetPlaceTree().FindByIdKindNumber(conference, "FPCUG", KIND_CONFERENCE, 2);
  ASSERT_GT(importedRoom, 0);
  const std::vector<Stored> imported = Messages(fresh, importedRoom);
  // The earlier document goes back before the comparisons, which need only the copies in
  // `imported`.
  SetOpenDocument(before);
  ASSERT_EQ(imported.size(), patrolled.size());
  // Fields are compared one at a time, not with operator==, so that a failure shows the field and
  // the message number. The kind needs no check, as Messages() takes only KIND_MESSAGE.
  for (size_t i = 0; i < imported.size(); ++i) {
    EXPECT_EQ(imported[i].number, patrolled[i].number);
    EXPECT_EQ(imported[i].id, patrolled[i].id) << imported[i].number;
    EXPECT_EQ(imported[i].name, patrolled[i].name) << imported[i].number;
    EXPECT_EQ(imported[i].title, patrolled[i].title) << imported[i].number;
    EXPECT_EQ(imported[i].time, patrolled[i].time) << imported[i].number;
    EXPECT_EQ(imported[i].link, patrolled[i].link) << imported[i].number;
    EXPECT_EQ(imported[i].parentNumber, patrolled[i].parentNumber) << imported[i].number;
    EXPECT_EQ(imported[i].body, patrolled[i].body) << imported[i].number;
  }
}

INSTANTIATE_TEST_SUITE_P(Fronts, LogImportPatrol, patroltest::AllFronts(), patroltest::FrontName);

}  // namespace
