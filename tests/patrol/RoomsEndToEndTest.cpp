// Whole patrols of a user's store through a forum's conference rooms and a
// patio against the simulated host, over the pseudo-terminal and loopback
// Telnet: the room list keeps the tree in step, titles and the common read
// fill the room lists that the store writes back, and a read cut by silence
// keeps its reservation for the next patrol.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "HostFront.h"
#include "PatrolHarness.h"
#include "line/NifLine.h"
#include "nifsim/FaultRule.h"
#include "nifsim/Sim.h"
#include "patrol/PatrolContext.h"
#include "patrol/PatrolStrings.h"
#include "patrol/areas/ConferenceRooms.h"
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

constexpr char kUser[] = "ABC12345";
constexpr char kPassword[] = "pw-1";

// This world is set against the tree built in SetUp: room 1 agrees with it, room 2 has another
// name there, rooms 4 and 21 are unknown to the tree, and the tree's room 3 does not exist here.
// Message 2 of room 1 is posted as a comment on message 1, which the test of the list's nesting
// needs.
nifsim::World RoomWorld() {
  nifsim::World w;
  w.user(kUser, kPassword).setHandle("テスト太郎");
  nifsim::Forum& pc = w.forum("FPCUG", "パソコン通信フォーラム").member(kUser, "テスト太郎");
  nifsim::Room& r1 = pc.room(1, "雑談").counts(0, 3);
  r1.post(1, "はじめまして").line("こんにちは");
  r1.post(2, "Re: はじめまして", "返信者", 1).line("よろしく");
  r1.post(3, "次の話題").line("本文");
  nifsim::Room& r2 = pc.room(2, "質問").counts(0, 1);
  r2.post(1, "質問です").line("一行目");
  pc.room(4, "新しい部屋");
  pc.room(21, "二十一番").counts(5, 5);
  nifsim::Patio& own = w.patio(kUser, "");
  own.room(1, "部屋一").counts(0, 1).post(1, "パティオの話").line("パティオ本文");
  return w;
}

class RoomsPatrol : public ::testing::TestWithParam<Front> {
 protected:
  void SetUp() override {
    host = std::make_unique<HostFront>(RoomWorld(), GetParam());
    sim = &host->sim();
    h.frame->Line().Context().timeDivisor = 20;
    h.doc->m_nPatrolLevel = PATROL_LEVEL_ALL;
    CItemArray& tree = h.Tree();
    forum = tree.AddForum(0, "FPCUG", Sjis("パソコン通信フォーラム").c_str());
    // The rooms' folder is found by its place, three entries after the index AddForum returns. If
    // AddForum laid its children out differently, the rooms below would hang under the wrong
    // parent.
    folder = forum + 3;
    room1 = tree.AddItem(folder, 1, 0, "FPCUG", Sjis("雑談").c_str(), KIND_CONFERENCE, 0, {}, "", "", 0, 0);
    room2 = tree.AddItem(folder, 2, 0, "FPCUG", Sjis("古い名前").c_str(), KIND_CONFERENCE, 0, {}, "", "", 0, 0);
    room3 = tree.AddItem(folder, 3, 0, "FPCUG", Sjis("消えた会議室").c_str(), KIND_CONFERENCE, 0, {}, "", "", 0, 0);
    patio = tree.AddItem(0, 0, 0, kUser, Sjis("自分のパティオ").c_str(), KIND_PATIO, 0, {}, "", "", 0, 0);
    patioRoom = tree.AddItem(patio, 1, 0, kUser, Sjis("部屋一").c_str(), KIND_PATIO_CONFERENCE, 0, {}, "", "", 0, 0);
    // Room 3 gets no reservation of its own: only the walk through the folder can notice that it
    // vanished. Room 1 is reserved for its titles and room 2 for reading, so one patrol covers
    // both ways of filling a list.
    h.Reserve(folder, 0);
    h.Reserve(room1, 0, CConferenceRooms::kActionTitlesWithComments);
    h.Reserve(room2, 0, CConferenceRooms::kActionRead);
    h.Reserve(patio, 0);
    h.Reserve(patioRoom, 0, CConferenceRooms::kActionRead);
  }
  // The harness is connected anew on each call, so a test can run several patrols in a row against
  // the same world and the same store.
  int Run() {
    host->ConnectHarness(h);
    return h.Run(true, 45000);
  }
  // The lines the host took from the first "GO FPCUG" up to "BYE".
  Lines Walk() const {
    // The search starts at the front of the whole log, so after a second patrol this still returns
    // the first one's lines. "BYE" itself is left out, and without a "GO FPCUG" the result is
    // empty.
    const Lines all = sim->commandLines();
    auto from = std::find(all.begin(), all.end(), "GO FPCUG");
    auto to = std::find(from, all.end(), "BYE");
    return Lines(from, to);
  }
  // Returns the index of the message with that number, or -1. The kind is checked as well, because
  // entries that are not messages, such as the list's head, have numbers too.
  int Find(CItemArray& list, int number) {
    for (int i = 0; i < list.GetCount(); ++i)
      if (list.GetKind(i) == KIND_MESSAGE && list.GetNumber(i) == number) return i;
    return -1;
  }

  // Members are destroyed in reverse order, so the host goes before the harness that was connected
  // to it. sim points into the host and is valid only as long as the host lives.
  PatrolHarness h;
  std::unique_ptr<HostFront> host;
  nifsim::Sim* sim = nullptr;
  int forum = 0, folder = 0, room1 = 0, room2 = 0, room3 = 0, patio = 0, patioRoom = 0;
};

TEST_P(RoomsPatrol, AForumAndAPatioFillTheRoomListsOnDisk) {
  qvtest::Watchdog watchdog("rooms patrol", std::chrono::seconds(55));
  ASSERT_EQ(Run(), PATROL_DONE);
  // The comparison is exact, order included. Room 1 is only listed, room 2 and the patio's room
  // are read with "MRE", and no line names rooms 3, 4 or 21, which are not reserved.
  EXPECT_EQ(Walk(), (Lines{"GO FPCUG", "SEND OFF", "SET MEN OFF", "SET PAG OFF", "MES", "1", "RMN", "E", "MRE ROOM:2",
                           "GO PATIO", "2", "", "MRE ROOM:1"}));
  EXPECT_TRUE(h.HasEvent(IDS_ROOM_ADDED));
  EXPECT_TRUE(h.HasEvent(IDS_ROOM_RENAMED));
  EXPECT_TRUE(h.HasEvent(IDS_ROOM_VANISHED));
  EXPECT_EQ(h.Tree().GetTitle(room2), Sjis("質問"));
  EXPECT_EQ(h.Tree().GetParent(room3), folder) << "a vanished room stays in the tree";

  // The lists as the store wrote them back.
  CItemArray* list1 = h.doc->OpenPlaceListAt(room1);
  ASSERT_NE(list1, nullptr);
  ASSERT_GE(Find(*list1, 1), 0);
  ASSERT_GE(Find(*list1, 2), 0);
  EXPECT_EQ(list1->GetParent(Find(*list1, 2)), Find(*list1, 1)) << "the comment under its message";
  EXPECT_EQ(list1->m_nLastNumber.load(), 3);
  EXPECT_EQ(list1->GetParent(Find(*list1, 1)), 0) << "under the list's head";
  h.doc->ReleasePlaceList(list1);
  CItemArray* list2 = h.doc->OpenPlaceListAt(room2);
  ASSERT_NE(list2, nullptr);
  ASSERT_GE(Find(*list2, 1), 0);
  std::string body;
  list2->GetBodyText(&body, Find(*list2, 1));
  EXPECT_NE(body.find(Sjis("一行目")), std::string::npos) << body;
  h.doc->ReleasePlaceList(list2);
  CItemArray* patioList = h.doc->OpenPlaceListAt(patioRoom);
  ASSERT_NE(patioList, nullptr);
  EXPECT_GE(Find(*patioList, 1), 0);
  h.doc->ReleasePlaceList(patioList);
}

TEST_P(RoomsPatrol, AReadCutBySilenceKeepsItsReservationForTheNextPatrol) {
  qvtest::Watchdog watchdog("rooms patrol read cut", std::chrono::seconds(55));
  CItemArray* list = h.doc->OpenOrCreatePlaceListAt(room1);
  ASSERT_NE(list, nullptr);
  CItem item;
  item.m_nKind = KIND_MESSAGE;
  item.m_nNumber = 3;
  item.SetTitle(Sjis("次の話題").c_str());
  item.m_nReserve = ENTRY_RSV_READ;
  CItemRecord rec;
  rec.m_pItem = &item;
  rec.m_nIndex = 0;
  // The mask names the fields of the item that are to be taken over. The reservation is among
  // them, so the entry is already waiting to be read when it is appended.
  rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_NUMBER | ITEM_FIELD_TITLE | ITEM_FIELD_RESERVE;
  list->AppendItem(&rec);
  list->SetFirstPending(0);
  h.doc->ReleasePlaceList(list);
  // Appending the reserved entry and marking the first pending one must show in the room's flags
  // in the tree. Checking it here separates a failed setup from a failed patrol.
  ASSERT_TRUE(h.Tree().GetFlags(room1) & PLACE_HAS_PENDING);
  // The host takes "#3" and says nothing.
  sim->faults().add(nifsim::FaultRule::OnCommand("^#3$").replace("[\\s\\S]*", ""));
  // The short timeout makes the silence end the patrol soon; it is raised again before the patrol
  // that has to succeed.
  h.doc->m_nTimeout = 800;
  EXPECT_EQ(Run(), PATROL_TIMEOUT);
  list = h.doc->OpenPlaceListAt(room1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetReservation(Find(*list, 3)), ENTRY_RSV_READ) << "not read, still reserved";
  EXPECT_EQ(list->GetSize(Find(*list, 3)), 0);
  h.doc->ReleasePlaceList(list);

  h.doc->m_nTimeout = 3000;
  ASSERT_EQ(Run(), PATROL_DONE);
  list = h.doc->OpenPlaceListAt(room1);
  ASSERT_NE(list, nullptr);
  // -1 means that no reservation is left: it goes once the body is stored, which the text check
  // below confirms.
  EXPECT_EQ(list->GetReservation(Find(*list, 3)), -1);
  std::string body;
  list->GetBodyText(&body, Find(*list, 3));
  EXPECT_NE(body.find(Sjis("本文")), std::string::npos) << body;
  h.doc->ReleasePlaceList(list);
}

// The confirm-then-patrol command cancelled after a room was left out: the
// next patrol passes over the room and clears the mark, the one after reads it.
TEST_P(RoomsPatrol, ARoomLeftOutBeforeACancelledConfirmWaitsOnePatrol) {
  qvtest::Watchdog watchdog("rooms patrol skipped once", std::chrono::seconds(55));
  CNifDoc::SetConfirmWizard([this](CNifDoc&, CNifDoc::ConfirmChoices&) {
    h.Tree().SetFlagBits(room2, PATROL_SKIP_ONCE, PATROL_SKIP_ONCE);
    return IDCANCEL;
  });
  h.doc->OnConfirmThenPatrol();
  CNifDoc::SetConfirmWizard({});
  ASSERT_TRUE(h.Tree().GetFlags(room2) & PATROL_SKIP_ONCE);
  ASSERT_EQ(Run(), PATROL_DONE);
  const Lines first = Walk();
  EXPECT_EQ(std::count(first.begin(), first.end(), "MRE ROOM:2"), 0);
  EXPECT_FALSE(h.Tree().GetFlags(room2) & PATROL_SKIP_ONCE);
  // The host's log grows across patrols, so its length is noted here and only the lines after it
  // are counted. Walk would return the first patrol again. The size check before the count keeps
  // the offset inside the log.
  const size_t before = sim->commandLines().size();
  ASSERT_EQ(Run(), PATROL_DONE);
  const Lines all = sim->commandLines();
  ASSERT_GT(all.size(), before);
  EXPECT_EQ(std::count(all.begin() + static_cast<std::ptrdiff_t>(before), all.end(), "MRE ROOM:2"), 1);
}

INSTANTIATE_TEST_SUITE_P(Fronts, RoomsPatrol, patroltest::AllFronts(), patroltest::FrontName);

}  // namespace
