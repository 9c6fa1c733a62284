// The conference rooms on the simulated host, over the pseudo-terminal and
// over loopback Telnet: room and library lists kept in step with the tree,
// titles and the common read into the room lists, the read pointer,
// reserved reads, deletions and posts, and what the host's refusals leave.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "HostSession.h"
#include "patrol/PatrolDocument.h"
#include "patrol/PatrolSession.h"
#include "patrol/PatrolStrings.h"
#include "patrol/areas/ConferenceRooms.h"
#include "platform/FileTime.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"
#include "support/TempDir.h"

namespace {

using linetest::Front;
using linetest::HostSession;
using linetest::kUserId;
using qvtest::Sjis;
using Commands = std::vector<std::string>;

// The document's side: definitions by id, the run's level, the room lists
// (held in memory, body files in the test's folder) and their use counts.
class RoomDocument final : public PatrolDocument {
 public:
  // The tree is held by reference and belongs to the session, which therefore has to be made
  // first.
  RoomDocument(CItemArray& tree, std::string folder) : tree_(tree), folder_(std::move(folder)) {}

  int GetPatrolLevel() const override { return level; }
  // Looks the id up in reserves. An unknown id returns false and leaves both outputs as they were.
  bool FindReserve(int, int32_t id, DWORD* actions, int* priority) const override {
    auto it = reserves.find(id);
    if (it == reserves.end()) return false;
    *actions = it->second.first;
    *priority = it->second.second;
    return true;
  }
  FILETIME GetRememberedLogout() const override { return {}; }
  void SetRememberedLogout(FILETIME) override {}
  void FindNoticePlace(CItemRecord* request) const override { request->m_pItem = nullptr; }
  // Gives every place the same handle name and points the record at the tree's own item for its
  // index. The size passed on is that of the whole field.
  void GetHandleNameForPlace(CItemRecord* request) const override {
    request->m_pItem = tree_.GetAt(request->m_nIndex);
    CPatrolContext::CopyField(request->m_szText, sizeof request->m_szText, Sjis("テスト太郎").c_str());
  }
  void OpenAllMailFolders() override {}
  void ReleaseAllMailFolders() override {}
  void BeginPatrolRecord() override {}
  bool IsExitAfterPatrol() const override { return false; }
  void Beep() override {}
  // Records the call instead of storing the text, with an empty title for a null place. The lock
  // covers the push into openings, which the tests read without it once a run has returned.
  void StoreOpeningText(std::string_view text, CItem* place, int, int skipTail) override {
    std::lock_guard<std::mutex> lock(mutex_);
    openings.push_back({place ? place->m_szTitle : "", std::string(text), skipTail});
  }
  // Counts the use and hands out the list. List takes no lock itself: it is called here with the
  // mutex held, and a std::mutex cannot be locked twice by one thread.
  CItemArray* OpenPlaceList(CItem* place) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++uses;
    return &List(place);
  }
  // Lowers the count but keeps the list, so that a test can look at its entries after the run.
  void ReleasePlaceList(CItemArray*) override {
    std::lock_guard<std::mutex> lock(mutex_);
    --uses;
  }
  int GetPatrolCounter() const override { return 7; }

  // The list of a place, made on first use.
  CItemArray& List(CItem* place) {
    // The lookup already inserts an empty slot, so lists.size() counts the new list too: the first
    // one gets 1.IDX, the second 2.IDX.
    auto& list = lists[place];
    if (!list) {
      list = std::make_unique<CItemArray>();
      list->m_pPlace = place;
      list->SetIndexPath(folder_ + "/" + std::to_string(lists.size()) + ".IDX");
      // As the store makes a new list: a head that the messages hang under.
      list->AddItemDefaults(-1, 0, 0, "", "", KIND_SUBFOLDER, 0);
    }
    return *list;
  }

  struct Opening {
    std::string place, text;
    int skipTail;
  };
  int level = 4;
  // Reservation id to the pair of action bits and priority that FindReserve hands back.
  std::map<int32_t, std::pair<DWORD, int>> reserves;
  // Keyed by the address of the tree's item, so a test and the patrol reach the same list through
  // the same place.
  std::map<CItem*, std::unique_ptr<CItemArray>> lists;
  std::vector<Opening> openings;
  // Lists opened and not yet released. Run expects 0 at its end, so a missing release and a double
  // one both show.
  int uses = 0;

 private:
  CItemArray& tree_;
  std::string folder_;
  std::mutex mutex_;
};

// Ids that a tree place carries as its reservation. What they ask for is set in SetUp through
// reserves, and kFolderA has no action bits at all.
constexpr int32_t kTitles = 257, kTitlesWithComments = 258, kRead = 259, kFolderA = 260;

// The host's rooms differ from the tree built in SetUp on purpose. The forum has rooms 1, 2, 4 and
// 21 while the tree knows 1, 2 and 3, so one list must add rooms, rename 2 and report 3 as
// vanished.
nifsim::World RoomWorld() {
  nifsim::World w = linetest::StandardWorld();
  nifsim::Forum& pc = *w.findForum("FPCUG");
  pc.rooms.clear();
  nifsim::Room& r1 = pc.room(1, "雑談").counts(0, 3);
  // Posts 1 and 3 start topics and post 2 answers 1. A title list without comments therefore
  // brings 1 and 3, and one with comments brings all three.
  r1.post(1, "はじめまして").line("こんにちは");
  r1.post(2, "Re: はじめまして", "返信者", 1).line("よろしく");
  r1.post(3, "次の話題").line("本文");
  pc.room(2, "質問").counts(0, 2);
  pc.findRoom(2)->post(1, "質問です").line("一行目").line("二行目");
  pc.findRoom(2)->post(2, "Re: 質問です", "答える人", 1).line("答え");
  pc.room(4, "新しい部屋").counts(0, 1);
  pc.room(21, "二十一番").counts(5, 5);
  nifsim::Patio& own = *w.findPatio(kUserId);
  own.rooms.clear();
  nifsim::Room& p1 = own.room(1, "部屋一").counts(0, 0);
  p1.post(1, "親").line("親の本文");
  p1.post(2, "子一", "子", 1).line("子一の本文");
  p1.post(3, "子二", "子", 1).line("子二の本文");
  p1.post(4, "消す").line("消す本文");
  // This room has no posts, so any message number a test reserves in it is unknown to the host.
  own.room(2, "読めない部屋").setReadOnly();
  return w;
}

class Rooms : public ::testing::TestWithParam<Front> {
 protected:
  // The session comes first because the document needs its tree. The forum comes before the rooms
  // and libraries, which name pc/mes and pc/lib as their parents.
  void SetUp() override {
    t = std::make_unique<HostSession>(RoomWorld(), 30, 3000, GetParam());
    doc = std::make_unique<RoomDocument>(t->h.doc.tree, t->dir.path());
    t->h.line().SetPatrolDocument(doc.get());
    doc->reserves[kTitles] = {CConferenceRooms::kActionTitles, 0};
    doc->reserves[kTitlesWithComments] = {CConferenceRooms::kActionTitlesWithComments, 0};
    doc->reserves[kRead] = {CConferenceRooms::kActionRead, 0};
    doc->reserves[kFolderA] = {0, 0};
    t->Forum("pc", "FPCUG", "パソコン通信フォーラム");
    t->Place("pc/1", "pc/mes", KIND_CONFERENCE, 1, "FPCUG", "雑談");
    // The host calls room 2 by another name, which makes the list report a rename.
    t->Place("pc/2", "pc/mes", KIND_CONFERENCE, 2, "FPCUG", "古い名前");
    t->Place("pc/3", "pc/mes", KIND_CONFERENCE, 3, "FPCUG", "消えた会議室");
    t->Place("pc/L1", "pc/lib", KIND_LIBRARY, 1, "FPCUG", "ソフト");
    t->Place("pc/L9", "pc/lib", KIND_LIBRARY, 9, "FPCUG", "消えたライブラリ");
    t->Place("patio", "", KIND_PATIO, 0, kUserId, "自分のパティオ");
    t->Place("patio/1", "patio", KIND_PATIO_CONFERENCE, 1, kUserId, "部屋一");
    t->Place("patio/2", "patio", KIND_PATIO_CONFERENCE, 2, kUserId, "読めない部屋");
  }
  CItemArray& Tree() { return t->h.doc.tree; }
  // Puts an id on the place, not the actions themselves; they are found through FindReserve, so
  // the id must be in reserves.
  void Reserve(const std::string& place, int32_t id) { Tree().SetReservation(t->Index(place), id); }
  CItemArray& List(const std::string& place) { return doc->List(t->Item(place)); }
  // An entry of a room's list: number, title, parent (-1 top).
  int Entry(const std::string& place, int number, const char* title, int parent = 0, int reservation = -1) {
    CItem item;
    item.m_nKind = KIND_MESSAGE;
    item.m_nNumber = number;
    item.SetTitle(Sjis(title).c_str());
    item.m_nReserve = reservation;
    CItemRecord rec;
    rec.m_pItem = &item;
    rec.m_nIndex = parent;
    // The mask names the fields filled in above: kind, number, title and reservation.
    rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_NUMBER | ITEM_FIELD_TITLE | ITEM_FIELD_RESERVE;
    return List(place).AppendItem(&rec);
  }
  // Gives the first message with this number, or -1. The kind test matters because the list's head
  // and the posts waiting to be sent are entries too.
  int Find(const std::string& place, int number) {
    CItemArray& l = List(place);
    for (int i = 0; i < l.GetCount(); ++i)
      if (l.GetKind(i) == KIND_MESSAGE && l.GetNumber(i) == number) return i;
    return -1;
  }
  // Turns the stored text into UTF-8 so that it can be searched for the literals of this file. The
  // message must be in the list, since a -1 from Find would be passed on as an index.
  std::string Body(const std::string& place, int number) {
    std::string body;
    List(place).GetBodyText(&body, Find(place, number));
    return linetest::Utf8(body);
  }
  // Id and text must match in one and the same event.
  bool HasEvent(UINT id, const std::string& text) {
    for (const auto& [e, arg] : t->EventTexts())
      if (e == id && arg == text) return true;
    return false;
  }
  // Makes a fresh CConferenceRooms for each run, so what carries over from one run to the next is
  // in the tree, the room lists and the host. A failed ASSERT here returns from Run alone: the use
  // count is then not checked, and the test goes on.
  void Run(const std::function<void(CPatrolSession&, CConferenceRooms&)>& body) {
    ASSERT_TRUE(t->Run([&](CPatrolSession& s) {
      CConferenceRooms rooms(s, *doc);
      body(s, rooms);
    }));
    EXPECT_EQ(doc->uses, 0) << "every list taken is released";
  }

  std::unique_ptr<HostSession> t;
  std::unique_ptr<RoomDocument> doc;
};

TEST_P(Rooms, AForumListThenTitlesAndTheCommonRead) {
  // The folder needs its own reservation for new rooms to be added; the next test runs the same
  // list without it.
  Reserve("pc/mes", kFolderA);
  Reserve("pc/1", kTitles);
  Reserve("pc/2", kRead);
  CItemRecord folder = t->Record("pc/mes");
  int result = -1;
  Run([&](CPatrolSession& s, CConferenceRooms& rooms) {
    rooms.ReadConferenceRooms(&folder);
    result = s.GetResult();
  });
  EXPECT_EQ(result, 0);
  // Room 1 is entered for its titles and left with "E". Room 2 is not entered: its reservation
  // puts it into the one common read that follows.
  EXPECT_EQ(t->CommandsSinceMark(),
            (Commands{"GO FPCUG", "SEND OFF", "SET MEN OFF", "SET PAG OFF", "MES", "1", "RTN", "E", "MRE ROOM:2"}));
  EXPECT_TRUE(HasEvent(IDS_ROOM_ADDED, "新しい部屋"));
  EXPECT_TRUE(HasEvent(IDS_ROOM_RENAMED, "質問"));
  EXPECT_TRUE(HasEvent(IDS_ROOM_VANISHED, "消えた会議室"));
  const int room4 = Tree().FindByIdKindNumber(t->Index("pc/mes"), "FPCUG", KIND_CONFERENCE, 4);
  ASSERT_GE(room4, 0);
  // The room was given counts(0, 1) on the host, and the second figure is the one kept as the
  // extra value.
  EXPECT_EQ(Tree().GetExtra(room4), 1);
  EXPECT_EQ(Tree().GetFlags(room4) & ITEM_LISTED, 0u) << "the listed mark is cleared after the list";

  // Room 1 by "RTN": messages 1 and 3; 2 is a comment and comes later.
  ASSERT_GE(Find("pc/1", 1), 0);
  ASSERT_GE(Find("pc/1", 3), 0);
  EXPECT_EQ(List("pc/1").GetParent(Find("pc/1", 3)), 0) << "at the top level, under the list's head";
  EXPECT_EQ(List("pc/1").GetExtra(Find("pc/1", 1)), 1) << "one comment";
  // The last number is 3 although message 2 was not brought, which is why the next title command
  // below starts at 4.
  EXPECT_EQ(List("pc/1").m_nLastNumber.load(), 3);
  // Room 2 by the common read: 2 under 1, with their texts.
  ASSERT_GE(Find("pc/2", 2), 0);
  EXPECT_EQ(List("pc/2").GetParent(Find("pc/2", 2)), Find("pc/2", 1));
  EXPECT_NE(Body("pc/2", 1).find("一行目\r\n二行目\r\n"), std::string::npos) << Body("pc/2", 1);
  // The count is for the whole stored text, which is two lines longer than the two lines posted.
  EXPECT_EQ(List("pc/2").GetLineCount(Find("pc/2", 1)), 4);
  EXPECT_EQ(List("pc/2").GetName(Find("pc/2", 2)), Sjis("答える人"));
  ASSERT_FALSE(doc->openings.empty());
  EXPECT_EQ(doc->openings.back().skipTail, 1);

  // The next titles start after the last number; "RM" brings the comment
  // under its message.
  t->sim->world()->findForum("FPCUG")->findRoom(1)->post(4, "四つ目").line("x");
  CItemRecord room1 = t->Record("pc/1", "テスト太郎");
  t->Mark();
  Run([&](CPatrolSession&, CConferenceRooms& rooms) {
    rooms.ReadRoomTitles(&room1, FALSE);
    // Put back by hand so that the list with comments starts early enough to meet message 2. Each
    // command asks from the last number plus one: 3 gives "RT 4", and 1 gives "RM 2".
    List("pc/1").m_nLastNumber = 1;
    rooms.ReadRoomTitles(&room1, TRUE);
  });
  const Commands after = t->CommandsSinceMark();
  ASSERT_GE(after.size(), 4u);
  // Comparing the last four commands leaves out those that lead to the room.
  EXPECT_EQ(Commands(after.end() - 4, after.end()), (Commands{"RT 4", "E", "RM 2", "E"}));
  ASSERT_GE(Find("pc/1", 2), 0);
  EXPECT_EQ(List("pc/1").GetParent(Find("pc/1", 2)), Find("pc/1", 1));
  EXPECT_GE(Find("pc/1", 4), 0);
}

TEST_P(Rooms, AFolderOutsideTheLevelWithARoomWithinItAddsNoRoom) {
  // Room 1's reservation is enough to have the room list read, so the rename of room 2 is applied
  // while the unknown room 4 is left out.
  Reserve("pc/1", kTitles);
  Run([&](CPatrolSession&, CConferenceRooms& rooms) {
    CItemRecord folder = t->Record("pc/mes");
    rooms.ReadConferenceRooms(&folder);
  });
  EXPECT_LT(Tree().FindByIdKindNumber(t->Index("pc/mes"), "FPCUG", KIND_CONFERENCE, 4), 0);
  EXPECT_FALSE(HasEvent(IDS_ROOM_ADDED, "新しい部屋"));
  EXPECT_TRUE(HasEvent(IDS_ROOM_RENAMED, "質問")) << "known rooms are still updated";
}

TEST_P(Rooms, TheCommonReadSwitchesRoomsAndStopsOnABadHeader) {
  // Element 0 stands for room 1 and the rest are zero. Here rooms 1 and 2 are marked and are sent
  // as the range "1-2"; {0, 1} in the next test gives "ROOM:2".
  int marked[CConferenceRooms::kMaxRoom] = {1, 1};
  int result = -1;
  Run([&](CPatrolSession& s, CConferenceRooms& rooms) {
    CItemRecord folder = t->Record("pc/mes");
    rooms.ReadMarkedRooms(&folder, marked);
    result = s.GetResult();
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(t->CommandsSinceMark().back(), "MRE ROOM:1-2");
  EXPECT_GE(Find("pc/1", 3), 0);
  EXPECT_GE(Find("pc/2", 1), 0);

  struct Fault {
    const char* what;
    std::function<void(nifsim::Room&)> set;
  };
  // Both faults spoil the header by which the read knows which room a message belongs to, so the
  // run must end with PATROL_UNEXPECTED.
  const Fault faults[] = {
      {"a second header line without the room number", [](nifsim::Room& r) { r.readWithoutRoomNumber = true; }},
      {"a room number not in the tree", [](nifsim::Room& r) { r.readRoomNumber = 9; }},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    {
      // The handle on the host's world is let go at the end of this block, before the run starts.
      auto w = t->sim->world();
      nifsim::Room& room = *w->findForum("FPCUG")->findRoom(1);
      // Both switches are reset first, so that each round tests its own fault alone.
      room.readWithoutRoomNumber = false;
      room.readRoomNumber = 0;
      f.set(room);
      // The read above has already taken the earlier messages, so each round posts a new one: 4 in
      // the first, 5 in the second.
      room.post(room.lastNumber() + 1, "新着").line("x");
    }
    Run([&](CPatrolSession& s, CConferenceRooms& rooms) {
      CItemRecord folder = t->Record("pc/mes");
      rooms.ReadMarkedRooms(&folder, marked);
      result = s.GetResult();
    });
    EXPECT_EQ(result, PATROL_UNEXPECTED);
  }
}

TEST_P(Rooms, RefusedTitlesAndCommonReadEndTheirStepOnly) {
  {
    auto w = t->sim->world();
    // One refusal for each step: room 1 will not list its titles and room 2 will not take part in
    // the common read.
    w->findForum("FPCUG")->findRoom(1)->refuseTitles = true;
    w->findForum("FPCUG")->findRoom(2)->refuseMarkedRead = true;
  }
  int marked[CConferenceRooms::kMaxRoom] = {0, 1};
  int result = -1;
  Run([&](CPatrolSession& s, CConferenceRooms& rooms) {
    CItemRecord room = t->Record("pc/1");
    rooms.ReadRoomTitles(&room, FALSE);
    CItemRecord folder = t->Record("pc/mes");
    rooms.ReadMarkedRooms(&folder, marked);
    // The host still answers where it stands.
    rooms.SetReadPointer(&room);
    result = s.GetResult();
  });
  // A refusal is an answer like others, not a line fault, so the result stays 0 and the steps
  // after it still run.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Find("pc/1", 1), -1);
  EXPECT_EQ(Find("pc/2", 1), -1);
  const Commands c = t->CommandsSinceMark();
  ASSERT_GE(c.size(), 4u);
  // "RC 0" takes its number from the place's link, which this test leaves unset. That it is sent
  // after two refusals shows that the dialogue is still in step.
  EXPECT_EQ(Commands(c.end() - 4, c.end()), (Commands{"RTN", "MRE ROOM:2", "1", "RC 0"}));
}

// The host can place the date in a title row at either of two columns. The same time must come out
// of both: the 30th of April, 12 o'clock.
TEST_P(Rooms, TitleDatesStandAtEitherPosition) {
  for (bool at14 : {false, true}) {
    SCOPED_TRACE(at14 ? "date at 14" : "date at 16");
    {
      auto w = t->sim->world();
      w->findForum("FPCUG")->findRoom(2)->titleDateAt14 = at14;
      // Both sides are set back before each round: the host's read pointers here and the list's
      // last number below. Otherwise the second round would ask for titles after those already
      // read.
      w->findForum("FPCUG")->findRoom(2)->pointers.clear();
    }
    List("pc/2").m_nLastNumber = -1;
    Run([&](CPatrolSession&, CConferenceRooms& rooms) {
      CItemRecord room = t->Record("pc/2");
      rooms.ReadRoomTitles(&room, TRUE);
    });
    const int entry = Find("pc/2", 1);
    ASSERT_GE(entry, 0);
    SYSTEMTIME st{};
    ASSERT_TRUE(qv::FileTimeToSystemTime(List("pc/2").GetTime(entry), &st));
    EXPECT_EQ(st.wMonth, 4);
    EXPECT_EQ(st.wDay, 30);
    EXPECT_EQ(st.wHour, 12);
    // The next round reads the list afresh.
    List("pc/2").DeleteItem(Find("pc/2", 2));
    List("pc/2").DeleteItem(entry);
  }
}

TEST_P(Rooms, APagedTitleListIsAnsweredPageByPage) {
  // One title to a page makes three pages for the three messages, with two prompts between them.
  // Hence two empty lines in the commands below.
  t->sim->world()->findForum("FPCUG")->findRoom(1)->titlePage = 1;
  Run([&](CPatrolSession&, CConferenceRooms& rooms) {
    CItemRecord room = t->Record("pc/1");
    rooms.ReadRoomTitles(&room, TRUE);
  });
  for (int n : {1, 2, 3}) EXPECT_GE(Find("pc/1", n), 0) << n;
  const Commands c = t->CommandsSinceMark();
  ASSERT_GE(c.size(), 4u);
  EXPECT_EQ(Commands(c.end() - 4, c.end()), (Commands{"RMN", "", "", "E"})) << "a CR for each more>";
}

// The place's link holds the wanted number and the flag asks for the move. The host has 3
// messages, so 50 is past the end: the list must take the 3 the host reports, and both link and
// flag must be cleared so that the next patrol does not repeat the request.
TEST_P(Rooms, TheReadPointerMovesAndAPastNumberIsSetToTheLast) {
  const int room1 = t->Index("pc/1");
  Tree().SetLink(room1, 50);
  Tree().SetFlagBits(room1, PLACE_SET_READ_POINTER, PLACE_SET_READ_POINTER);
  Run([&](CPatrolSession&, CConferenceRooms& rooms) {
    CItemRecord room = t->Record("pc/1");
    rooms.SetReadPointer(&room);
  });
  EXPECT_EQ(List("pc/1").m_nLastNumber.load(), 3) << "the host set it to its last message";
  EXPECT_EQ(Tree().GetLink(room1), 0);
  EXPECT_EQ(Tree().GetFlags(room1) & PLACE_SET_READ_POINTER, 0u);
  EXPECT_EQ(t->CommandsSinceMark().back(), "RC 50");
}

// Posts, a comment, a read with its comments and a deletion in one visit to one room. The entries
// mirror the host's four posts, and the checks cover the commands, the host's room and the local
// list.
TEST_P(Rooms, ReservationsInAPatioRoom) {
  // The index returned here is the parent of entries 2 and 3. They carry no reservation and are
  // read just because they hang under message 1.
  const int parent = Entry("patio/1", 1, "親", 0, ENTRY_RSV_READ_COMMENTS);
  Entry("patio/1", 2, "子一", parent);
  Entry("patio/1", 3, "子二", parent);
  Entry("patio/1", 4, "消す", 0, ENTRY_RSV_DELETE);
  CItem post;
  post.m_nKind = KIND_POST_TO_SEND;
  post.SetTitle(Sjis("投稿します").c_str());
  post.m_nReserve = ENTRY_RSV_POST;
  CItemRecord rec;
  rec.m_pItem = &post;
  rec.m_nIndex = 0;
  rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_TITLE | ITEM_FIELD_RESERVE;
  List("patio/1").AppendItem(&rec);
  // A comment on message 1, reserved as well.
  post.SetTitle(Sjis("Re: 親").c_str());
  // Hanging the post under message 1 is what turns it into a comment: it is sent with "COM" and
  // "RE:1" instead of "SAY".
  rec.m_nIndex = parent;
  List("patio/1").AppendItem(&rec);
  // Two marks lead the patrol to this work: the list's first pending entry and the flag on the
  // place in the tree.
  List("patio/1").SetFirstPending(0);
  Tree().SetFlagBits(t->Index("patio/1"), PLACE_HAS_PENDING, PLACE_HAS_PENDING);
  const std::vector<std::string> text = {Sjis("一行目"), Sjis("二行目")};
  size_t next = 0;
  // Sends one line for each call and returns its length without the CR. As 0 means the end of the
  // text, an empty line in text would cut the post short.
  t->h.doc.onNextBodyLine = [&]() -> intptr_t {
    if (next == text.size()) {
      next = 0;  // the next post's text
      return 0;
    }
    t->h.line().SendString(text[next] + "\r");
    return static_cast<intptr_t>(text[next++].size());
  };
  Run([&](CPatrolSession&, CConferenceRooms& rooms) {
    CItemRecord patio = t->Record("patio");
    rooms.ReadConferenceRooms(&patio);
  });
  // Posts go first, then the reads "#1" to "#3", then the deletion "RD 4". Message 1 was reserved,
  // and 2 and 3 follow as its comments.
  EXPECT_EQ(t->CommandsSinceMark(),
            (Commands{"GO PATIO", "2",   "",           "1",    "SAY",    "1",      "SUB:投稿します", "一行目", "二行目",
                      "/POST",    "COM", "SUB:Re: 親", "RE:1", "一行目", "二行目", "/POST",          "#1",     "E",
                      "#2",       "#3",  "RD 4",       "",     "1"}));
  // The post is on the host; the UI thread was asked to delete the entry.
  const nifsim::Post* posted = t->sim->world()->findPatio(kUserId)->findRoom(1)->findPost(5);
  // The room had four posts, so the new ones get the numbers 5 and 6.
  ASSERT_NE(posted, nullptr);
  EXPECT_EQ(posted->body, text);
  const nifsim::Post* comment = t->sim->world()->findPatio(kUserId)->findRoom(1)->findPost(6);
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->to, 1);
  EXPECT_EQ(t->h.doc.deleteRequests.size(), 2u);
  EXPECT_EQ(Tree().GetExtra(t->Index("patio/1")), 2) << "the room counts the new messages";
  // The reserved message and its children were read; 4 is gone.
  for (int n : {1, 2, 3}) {
    SCOPED_TRACE(n);
    EXPECT_GT(List("patio/1").GetSize(Find("patio/1", n)), 0);
    // -1 means no reservation, so a later patrol does not read the message again.
    EXPECT_EQ(List("patio/1").GetReservation(Find("patio/1", n)), -1);
  }
  EXPECT_NE(Body("patio/1", 2).find("子一の本文"), std::string::npos);
  // The entry stays in the list and is marked, so Find still reaches it, while the host no longer
  // has the post.
  EXPECT_TRUE(List("patio/1").GetFlags(Find("patio/1", 4)) & ITEM_GONE);
  EXPECT_EQ(t->sim->world()->findPatio(kUserId)->findRoom(1)->findPost(4), nullptr);
}

// Three requests fail in one room with different ends. The post and the deletion keep their
// reservations for another patrol, while the read of a message the host does not have loses its
// own.
TEST_P(Rooms, ARefusedPostAndARefusedDeletionKeepTheirReservations) {
  Entry("patio/2", 8, "ない発言", 0, ENTRY_RSV_READ);
  Entry("patio/2", 9, "消せない", 0, ENTRY_RSV_DELETE);
  CItem post;
  post.m_nKind = KIND_POST_TO_SEND;
  post.SetTitle(Sjis("読み専用へ").c_str());
  post.m_nReserve = ENTRY_RSV_POST;
  CItemRecord rec;
  rec.m_pItem = &post;
  rec.m_nIndex = 0;
  rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_TITLE | ITEM_FIELD_RESERVE;
  const int posting = List("patio/2").AppendItem(&rec);
  List("patio/2").SetFirstPending(0);
  Tree().SetFlagBits(t->Index("patio/2"), PLACE_HAS_PENDING, PLACE_HAS_PENDING);
  t->sim->world()->findPatio(kUserId)->findRoom(2)->refusePosts = true;
  bool sent = false;
  // One line of text, then 0 for its end, so the post is complete and it is the host that turns it
  // down.
  t->h.doc.onNextBodyLine = [&]() -> intptr_t {
    if (sent) return 0;
    sent = true;
    t->h.line().SendString("x\r");
    return 1;
  };
  Run([&](CPatrolSession&, CConferenceRooms& rooms) {
    CItemRecord patio = t->Record("patio");
    rooms.ReadConferenceRooms(&patio);
  });
  EXPECT_TRUE(t->h.doc.deleteRequests.empty()) << "a refused post is not deleted";
  EXPECT_EQ(List("patio/2").GetReservation(posting), ENTRY_RSV_POST);
  EXPECT_TRUE(HasEvent(IDS_ROOM_POST_REFUSED, "読み専用へ"));
  EXPECT_EQ(List("patio/2").GetReservation(Find("patio/2", 9)), ENTRY_RSV_DELETE);
  EXPECT_TRUE(HasEvent(IDS_ROOM_DELETE_FAILED, "消せない"));
  // The host has no message 8: its reservation goes, with an event.
  EXPECT_EQ(List("patio/2").GetReservation(Find("patio/2", 8)), -1);
  EXPECT_TRUE(HasEvent(IDS_ROOM_READ_REFUSED, "ない発言"));
  // The place keeps its flag because two reservations are still open; without it they would not be
  // looked for next time.
  EXPECT_EQ(Tree().GetFlags(t->Index("patio/2")) & PLACE_HAS_PENDING, PLACE_HAS_PENDING);
  EXPECT_TRUE(t->sim->world()->findPatio(kUserId)->findRoom(2)->posts.empty());
}

// Calls the posting step directly. The host is already waiting for the text when it turns out that
// there is none, so the editor must be left with "/E" and not with "/POST", which would send an
// empty message.
TEST_P(Rooms, APostWithoutTextIsAbandonedAndKept) {
  CItem post;
  post.m_nKind = KIND_POST_TO_SEND;
  post.SetTitle(Sjis("本文なし").c_str());
  post.m_nReserve = ENTRY_RSV_POST;
  CItemRecord rec;
  rec.m_pItem = &post;
  rec.m_nIndex = 0;
  rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_TITLE | ITEM_FIELD_RESERVE;
  const int posting = List("patio/1").AppendItem(&rec);
  Tree().SetFlagBits(t->Index("patio/1"), PLACE_HAS_PENDING, PLACE_HAS_PENDING);
  t->h.doc.beginBodyAnswer = 0;
  Run([&](CPatrolSession&, CConferenceRooms& rooms) {
    CItemRecord room = t->Record("patio/1");
    EXPECT_FALSE(rooms.PostReservedInRoom(&room));
  });
  EXPECT_EQ(t->CommandsSinceMark().back(), "/E");
  EXPECT_EQ(List("patio/1").GetReservation(posting), ENTRY_RSV_POST);
  EXPECT_TRUE(t->h.doc.deleteRequests.empty());
  // The four posts the world began with and no fifth.
  EXPECT_EQ(t->sim->world()->findPatio(kUserId)->findRoom(1)->posts.size(), 4u);
}

TEST_P(Rooms, TheLibraryListGivesNumbersCountsAndMarks) {
  nifsim::Forum& pc = *t->sim->world()->findForum("FPCUG");
  // The host now lists 1, 2 and 12 while the tree knows 1 and 9. So 2 and 12 are added and 9 is
  // reported as vanished; 12 also tries a number of two digits.
  pc.libraries.clear();
  pc.library(1, "ソフト").counts(42, 2);
  pc.library(2, "画像").counts(7, 0).setMark('*');
  pc.library(12, "十二番").counts(120, 10);
  int done = -1;
  Run([&](CPatrolSession&, CConferenceRooms& rooms) {
    CItemRecord folder = t->Record("pc/lib");
    done = rooms.ReadLibraryList(&folder);
  });
  EXPECT_EQ(done, 1);
  const int lib = t->Index("pc/lib");
  const int l1 = Tree().FindByIdKindNumber(lib, "FPCUG", KIND_LIBRARY, 1);
  const int l2 = Tree().FindByIdKindNumber(lib, "FPCUG", KIND_LIBRARY, 2);
  const int l12 = Tree().FindByIdKindNumber(lib, "FPCUG", KIND_LIBRARY, 12);
  ASSERT_GE(l1, 0);
  ASSERT_GE(l2, 0);
  ASSERT_GE(l12, 0);
  // The two figures of counts go to different fields: 42 of library 1 is kept as the line count,
  // and the 10 of library 12 as the extra value.
  EXPECT_EQ(Tree().GetLineCount(l1), 42);
  EXPECT_EQ(Tree().GetExtra(l12), 10);
  EXPECT_EQ(Tree().GetTitle(l2), Sjis("画像"));
  // The mark follows the next row's first byte: ' ' after library 1 is
  // followed by "*" of library 2, and library 2 by " " of library 12.
  EXPECT_EQ(Tree().GetFlags(l1) & CConferenceRooms::kLibraryBlankMark, 0u);
  EXPECT_EQ(Tree().GetFlags(l2) & CConferenceRooms::kLibraryBlankMark, CConferenceRooms::kLibraryBlankMark);
  EXPECT_TRUE(HasEvent(IDS_LIBRARY_VANISHED, "消えたライブラリ"));
  EXPECT_TRUE(HasEvent(IDS_LIBRARY_ADDED, "十二番"));
}

// Runs each test of the suite once for each way to the host, with "pty" or "telnet" at the end of
// its name.
INSTANTIATE_TEST_SUITE_P(Fronts, Rooms, ::testing::Values(Front::Pty, Front::Telnet),
                         [](const auto& info) { return info.param == Front::Pty ? "pty" : "telnet"; });

}  // namespace
