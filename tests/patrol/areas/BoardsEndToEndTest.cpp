// Announcements, the bulletin board and home parties in whole patrols of a
// new user's store against the simulated host, over a pseudo-terminal line
// and over loopback Telnet: title lists, reserved articles read with one
// range command, home-party readings, posts and deletions, and the lists
// as they are reloaded from disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FileComposition.h"
#include "PatrolHarness.h"
#include "line/NifLine.h"
#include "nifsim/Sim.h"
#include "nifsim/TranscriptOnFailure.h"
#include "patrol/PatrolContext.h"
#include "patrol/areas/ForumBoards.h"
#include "patrol/areas/HomePartyArea.h"
#include "platform/File.h"
#include "platform/FileTime.h"
#include "store/ComposedDocument.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {

using patroltest::FileComposition;
using patroltest::PatrolHarness;
using qvtest::Sjis;
using Lines = std::vector<std::string>;

// Runs whole patrols against a simulated host, with each test done once per front. Start puts a
// world into the simulator, the helpers add and reserve places in the tree, Run connects and
// patrols, and Saved writes the document out and loads a place's list back from its file. A
// typical test patrols for titles, sets reservations in the list, patrols again, and compares both
// the saved entries and the command lines the host took. Start must come before Run, which asks
// the simulator for its terminal path or port. The host's command lines add up over all patrols of
// a test, so the expected counts do too.
constexpr char kUser[] = "ABC12345";
constexpr char kPassword[] = "pw-1";
constexpr int kForum = 14;  // below the first-run places, with its four places
// The notices and the board are addressed by fixed tree indexes right behind the forum. These hold
// only while the forum lands at 14, which AddForum asserts before it reserves them.
constexpr int kNotices = 15;
constexpr int kBoard = 16;

enum class Front { pty, telnet };

class BoardPatrol : public ::testing::TestWithParam<Front> {
 protected:
  // Takes the world by value, adds the user that logs in and moves it into the simulator; later
  // changes to the host go through editWorld.
  void Start(nifsim::World world) {
    world.user(kUser, kPassword);
    // The host's date is fixed too, so that dates such as 12/24 on the board fall in a later month
    // than the current one.
    world.clock = nifsim::DateTime{1997, 5, 20, 12, 0, 0};
    nifsim::SimOptions options;
    // The test parameter opens exactly one of the two fronts, the same one that Run connects to.
    options.telnet = GetParam() == Front::telnet;
    options.ptyLines = GetParam() == Front::pty ? 1 : 0;
    options.bound = nifsim::Millis(60000);
    sim = std::make_unique<nifsim::Sim>(std::move(world), options);
    dump = std::make_unique<nifsim::TranscriptOnFailure>(*sim);
    h.frame->Line().Context().timeDivisor = 20;
    // Start sets the idle time, so a test that wants another value has to assign it after calling
    // Start.
    h.doc->m_nIdleTime = 50;
  }
  // Can be called repeatedly in one test: the line is chosen anew each time, while the simulator,
  // the tree and the lists carry over from the patrol before.
  int Run() {
    if (GetParam() == Front::pty) h.UseRealLine(sim->ptyPath(0), 5);
    else h.UseTelnet("127.0.0.1", sim->telnetPort());
    return h.Run(true, 45000);
  }
  // The forum FTEST with its places, its notices and board within the level.
  void AddForum() {
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_EQ(h.Tree().AddForum(0, "FTEST", "FORUM"), kForum);
    h.Reserve(kNotices, 0);
    h.Reserve(kBoard, 0);
  }
  // Returns the tree index of the new place, which the tests use for its list, flags and link. It
  // is already reserved for the next patrol.
  int AddHomeParty(const char* owner, const char* key = "") {
    const int index = h.Tree().AddItemDefaults(0, 0, 0, owner, "HOME", KIND_HOME_PARTY, 0);
    h.Tree().GetAt(index)->SetKey(key);
    h.Reserve(index, 0);
    return index;
  }
  // Each list opened here has to be handed back with ReleasePlaceList once the caller is done with
  // it.
  CItemArray* List(int place) { return h.doc->OpenOrCreatePlaceList(h.Tree().GetAt(place)); }
  // The list of a place as a fresh document loads it from disk.
  struct Entry {
    int number;
    std::string title;
    std::string body;
    int reservation;
    int parent;  // the parent's number, 0 at the top
    DWORD flags;
    int offset;
  };
  std::vector<Entry> Saved(int place) {
    // Saving comes first, so that the file loaded below holds what the last patrol changed in
    // memory.
    h.doc->OnSaveDocument(h.doc->GetPathName());
    CItemArray* list = List(place);
    // A separate array reads the file; the open list serves only to supply the path. What the
    // tests compare has therefore been through the disk.
    CItemArray loaded;
    EXPECT_EQ(loaded.Load(list->GetIndexPath(), nullptr), 1);
    h.doc->ReleasePlaceList(list);
    std::vector<Entry> out;
    for (int i = 0; i < loaded.GetCount(); ++i) {
      // Folders and the head are left out, so the size of the result counts messages and posts
      // waiting to be sent.
      if (loaded.GetKind(i) != KIND_MESSAGE && loaded.GetKind(i) != KIND_POST_TO_SEND) continue;
      std::string body;
      loaded.GetBodyText(&body, i);
      // GetParent gives an index, which is turned into the parent's number here. Index 0 is the
      // head and counts as the top.
      const int parent = loaded.GetParent(i);
      out.push_back({loaded.GetNumber(i), loaded.GetTitle(i), body, loaded.GetReservation(i),
                     parent > 0 ? loaded.GetNumber(parent) : 0, loaded.GetFlags(i), loaded.GetBodyOffset(i)});
    }
    return out;
  }
  // Numbers that the list does not hold are passed over silently, and entries of another kind with
  // a matching number stay unreserved.
  void ReserveRead(int place, const std::vector<int>& numbers) {
    CItemArray* list = List(place);
    for (int i = 0; i < list->GetCount(); ++i)
      if (std::count(numbers.begin(), numbers.end(), list->GetNumber(i)) && list->GetKind(i) == KIND_MESSAGE)
        list->SetReservation(i, ENTRY_RSV_READ);
    h.doc->ReleasePlaceList(list);
  }
  // Returns the first entry with the number, as a pointer into the caller's vector, so it must not
  // be used after that vector is assigned again. If there is none, the test is marked failed and a
  // blank static entry is returned, which lets the caller follow the pointer without a check.
  const Entry* Find(const std::vector<Entry>& entries, int number) {
    for (const Entry& e : entries)
      if (e.number == number) return &e;
    ADD_FAILURE() << "no entry " << number;
    static const Entry none{};
    return &none;
  }
  // Counts whole lines only: "REA 101" does not count towards "REA".
  int Count(const std::string& line) const {
    const Lines l = HostLines();
    return static_cast<int>(std::count(l.begin(), l.end(), line));
  }
  Lines HostLines() const { return sim->commandLines(); }
  bool Sent(const std::string& line) const {
    const Lines l = HostLines();
    return std::find(l.begin(), l.end(), line) != l.end();
  }

  // Members are destroyed in reverse order: the transcript dump, made from the simulator, goes
  // first, then the simulator, and the harness last.
  PatrolHarness h;
  std::unique_ptr<nifsim::Sim> sim;
  std::unique_ptr<nifsim::TranscriptOnFailure> dump;
};

std::vector<nifsim::WText> Body(const std::string& tag, int lines) {
  std::vector<nifsim::WText> out;
  for (int i = 1; i <= lines; ++i) out.emplace_back(tag + " line " + std::to_string(i));
  return out;
}

std::string StoredBody(const std::string& tag, int lines) {
  std::string out;
  for (int i = 1; i <= lines; ++i) out += tag + " line " + std::to_string(i) + "\r\n";
  return out;
}

nifsim::World ForumWorld(bool menu) {
  nifsim::World w;
  nifsim::Forum& f = w.forum("FTEST", "テスト").member(kUser, "Taro");
  f.announcementMenu = menu;
  // The day is written as "0" plus n, so this loop gives valid dates for single digits only.
  for (int n = 1; n <= 9; ++n)
    f.announcement(n, "97/05/0" + std::to_string(n), "お知らせ " + std::to_string(n),
                   Body("ann" + std::to_string(n), 2), "■一");
  return w;
}

TEST_P(BoardPatrol, AnnouncementsUnderTheirHeaderAreListedAndReadByRanges) {
  qvtest::Watchdog watchdog("announcements", std::chrono::seconds(100));
  Start(ForumWorld(false));
  AddForum();
  ASSERT_EQ(Run(), PATROL_DONE);
  std::vector<Entry> saved = Saved(kNotices);
  ASSERT_EQ(saved.size(), 9u);
  EXPECT_EQ(Find(saved, 4)->title, Sjis("お知らせ 4"));
  // The first patrol brings titles; a body comes only after the article has been reserved.
  EXPECT_TRUE(Find(saved, 4)->body.empty());

  ReserveRead(kNotices, {3, 4, 5, 9});
  ASSERT_EQ(Run(), PATROL_DONE);
  // Neighbouring numbers are joined into a range and the rest set off by a comma, so 3, 4, 5 and 9
  // go out as one command.
  EXPECT_EQ(Count("3-5,9"), 1);
  saved = Saved(kNotices);
  ASSERT_EQ(saved.size(), 9u);
  // Starts below 0 so that a first body at offset 0 passes as well.
  int lastOffset = -1;
  for (int n : {3, 4, 5, 9}) {
    SCOPED_TRACE(n);
    const Entry* e = Find(saved, n);
    EXPECT_EQ(e->body, StoredBody("ann" + std::to_string(n), 2));
    EXPECT_NE(e->reservation, ENTRY_RSV_READ);
    EXPECT_GT(e->offset, lastOffset);  // stored in the order read
    lastOffset = e->offset;
  }
  EXPECT_TRUE(Find(saved, 6)->body.empty());

  // The host now lists announcement 4 as 14: the stored one only gets the number.
  {
    // The block ends the life of the world handle before the next patrol starts.
    auto w = sim->editWorld();
    for (auto& a : w->findForum("FTEST")->announcements)
      if (a.number == 4) a.number = 14;
  }
  ASSERT_EQ(Run(), PATROL_DONE);
  saved = Saved(kNotices);
  // Still nine entries: the title and date of announcement 4 are unchanged, so 14 must not be
  // added beside it, and the body read earlier stays with it.
  EXPECT_EQ(saved.size(), 9u);
  EXPECT_EQ(Find(saved, 14)->body, StoredBody("ann4", 2));
}

TEST_P(BoardPatrol, AnnouncementsBehindTheMenuTakeTheTitleAfterTheCategory) {
  qvtest::Watchdog watchdog("announcement menu", std::chrono::seconds(60));
  Start(ForumWorld(true));
  AddForum();
  ASSERT_EQ(Run(), PATROL_DONE);
  ReserveRead(kNotices, {2});
  ASSERT_EQ(Run(), PATROL_DONE);
  const std::vector<Entry> saved = Saved(kNotices);
  ASSERT_EQ(saved.size(), 9u);
  // The host lists this one with its category in front, which must not end up in the stored title.
  EXPECT_EQ(Find(saved, 2)->title, Sjis("お知らせ 2"));
  EXPECT_EQ(Find(saved, 2)->body, StoredBody("ann2", 2));
  // Counts over both patrols. The only article reserved is number 2, so this line is not a reading
  // command.
  EXPECT_EQ(Count("1"), 2);
}

TEST_P(BoardPatrol, BoardTitlesReservedReadsAndTheRefusal) {
  qvtest::Watchdog watchdog("board", std::chrono::seconds(100));
  nifsim::World w;
  nifsim::Forum& f = w.forum("FTEST", "テスト").member(kUser, "Taro");
  f.boardArticle(1, "XYZ00001", "05/01", "売ります", Body("b1", 3));
  f.boardArticle(2, "XYZ00002", "12/24", "買います", Body("b2", 1));  // a later month: last year
  f.boardArticle(3, "XYZ00003", "05/19", "交換", Body("b3", 2));
  Start(std::move(w));
  AddForum();
  ASSERT_EQ(Run(), PATROL_DONE);
  EXPECT_TRUE(Sent("BUL") && Sent("REA"));
  std::vector<Entry> saved = Saved(kBoard);
  ASSERT_EQ(saved.size(), 3u);
  {
    // The list is opened directly here because Entry carries neither the time nor the id.
    CItemArray* list = List(kBoard);
    for (int i = 0; i < list->GetCount(); ++i) {
      if (list->GetNumber(i) != 2) continue;
      SYSTEMTIME st{};
      qv::FileTimeToSystemTime(list->GetTime(i), &st);
      EXPECT_EQ(st.wMonth, 12);
      EXPECT_LT(st.wYear, 1997 + 30);  // the year before the current one
      EXPECT_EQ(list->GetId(i), "XYZ00002");
    }
    h.doc->ReleasePlaceList(list);
  }

  ReserveRead(kBoard, {1, 3});
  ASSERT_EQ(Run(), PATROL_DONE);
  // 1 and 3 are not neighbours, so they are listed singly but still go out in one command.
  EXPECT_EQ(Count("1,3"), 1);
  saved = Saved(kBoard);
  EXPECT_EQ(Find(saved, 1)->body, StoredBody("b1", 3));
  EXPECT_EQ(Find(saved, 3)->body, StoredBody("b3", 2));

  // The board refuses the numbers: the articles keep their reservations.
  sim->editWorld()->findForum("FTEST")->boardRefuses = true;
  // Article 2 has not been read so far, so an empty body afterwards shows that the refusal stored
  // nothing.
  ReserveRead(kBoard, {2});
  ASSERT_EQ(Run(), PATROL_DONE);
  saved = Saved(kBoard);
  EXPECT_EQ(Find(saved, 2)->reservation, ENTRY_RSV_READ);
  EXPECT_TRUE(Find(saved, 2)->body.empty());
  EXPECT_TRUE(h.HasEvent(IDS_BOARD_NUMBERS_REFUSED));
}

// One patrol reads at most 512 of these articles. The first patrol fetches the titles, the second
// reads 1 to 512, and the third takes the remaining 88.
TEST_P(BoardPatrol, SixHundredReservedArticlesTakeTwoPatrols) {
  qvtest::Watchdog watchdog("600 articles", std::chrono::seconds(150));
  nifsim::World w;
  nifsim::Forum& f = w.forum("FTEST", "テスト").member(kUser, "Taro");
  for (int n = 1; n <= 600; ++n) f.boardArticle(n, "XYZ00001", "05/01", "t" + std::to_string(n), Body("a", 1));
  Start(std::move(w));
  h.doc->m_nIdleTime = 5;  // 600 articles, each ended by a settled "next>"
  AddForum();
  ASSERT_EQ(Run(), PATROL_DONE);
  std::vector<int> all;
  for (int n = 1; n <= 600; ++n) all.push_back(n);
  ReserveRead(kBoard, all);
  ASSERT_EQ(Run(), PATROL_DONE);
  EXPECT_EQ(Count("1-512"), 1);
  std::vector<Entry> saved = Saved(kBoard);
  ASSERT_EQ(saved.size(), 600u);
  EXPECT_EQ(std::count_if(saved.begin(), saved.end(), [](const Entry& e) { return !e.body.empty(); }), 512);
  // The first number beyond the limit keeps its reservation, and that is what makes the third
  // patrol pick it up.
  EXPECT_EQ(Find(saved, 513)->reservation, ENTRY_RSV_READ);
  ASSERT_EQ(Run(), PATROL_DONE);
  EXPECT_EQ(Count("513-600"), 1);
  saved = Saved(kBoard);
  EXPECT_EQ(std::count_if(saved.begin(), saved.end(), [](const Entry& e) { return !e.body.empty(); }), 600);
}

// Messages 100 and 101 stand at the top, 102 answers 101 and 103 answers 102. The tests lean on
// these numbers: the next message is 104, and a post that fails leaves four on the host.
nifsim::World HomePartyWorld() {
  nifsim::World w;
  nifsim::HomeParty& hp = w.homeParty(kUser, "");
  hp.message(100, "97/05/01 10:00", "XYZ00001", "Old", Body("m100", 1));
  hp.message(101, "97/05/01 21:05", "XYZ00001", "Hello", Body("m101", 2));
  // A comment listed before the message it answers, holding a 31-byte line with the header's marks.
  std::vector<nifsim::WText> comment = Body("m103", 1);
  comment.emplace_back("  1  [97/05/01 21:05]  ABC1234");
  hp.message(103, "97/05/02 08:00", "XYZ00002", "RE:102 Answer", comment);
  hp.message(102, "97/05/01 22:00", "XYZ00003", "RE:101 Middle", Body("m102", 1));
  return w;
}

TEST_P(BoardPatrol, HomePartyReadFromThePointerThenNew) {
  qvtest::Watchdog watchdog("home party", std::chrono::seconds(100));
  Start(HomePartyWorld());
  const int hp = AddHomeParty(kUser);
  // The link holds the last number already read, so with the flag set the reading starts one
  // higher: 100 leads to "REA 101", and message 100 is not among the saved entries.
  h.Tree().SetLink(hp, 100);
  h.Tree().SetFlagBits(hp, PLACE_SET_READ_POINTER, PLACE_SET_READ_POINTER);
  ASSERT_EQ(Run(), PATROL_DONE);
  EXPECT_EQ(Count("REA 101"), 1);
  std::vector<Entry> saved = Saved(hp);
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_EQ(Find(saved, 101)->title, "Hello");
  EXPECT_EQ(Find(saved, 101)->parent, 0);
  EXPECT_EQ(Find(saved, 102)->parent, 101);
  EXPECT_EQ(Find(saved, 103)->parent, 102);  // moved under 102 when it came
  EXPECT_EQ(Find(saved, 103)->title, "Answer");
  // The header line and the body; the 31-byte line stays text.
  const std::string header103 = "103  [97/05/02 08:00]  XYZ00002      RE:102 Answer\r\n";
  EXPECT_EQ(Find(saved, 103)->body, header103 + StoredBody("m103", 1) + "  1  [97/05/01 21:05]  ABC1234\r\n");
  // A completed reading uses up the pointer, so the next patrol asks with "REA NEW".
  EXPECT_EQ(h.Tree().GetFlags(hp) & PLACE_SET_READ_POINTER, 0u);

  // The next patrol reads the new ones only, and stores nothing twice.
  sim->editWorld()->findHomeParty(kUser)->message(104, "97/05/03 09:00", "XYZ00001", "Later", Body("m104", 1));
  ASSERT_EQ(Run(), PATROL_DONE);
  EXPECT_EQ(Count("REA NEW"), 1);
  saved = Saved(hp);
  EXPECT_EQ(saved.size(), 4u);
  EXPECT_EQ(Find(saved, 104)->body, "104  [97/05/03 09:00]  XYZ00001      Later\r\n" + StoredBody("m104", 1));
}

TEST_P(BoardPatrol, HomePartyDeletionsAnsweredOrRefusedAreGone) {
  qvtest::Watchdog watchdog("home party deletion", std::chrono::seconds(60));
  Start(HomePartyWorld());
  const int hp = AddHomeParty(kUser);
  ASSERT_EQ(Run(), PATROL_DONE);
  {
    CItemArray* list = List(hp);
    // Number 150 exists in the local list only, so the host has nothing to delete and the refused
    // case is covered. The value returned is the entry's index, not its number.
    int number150 = list->AddItem(0, 150, 0, "XYZ00001", "Not there", KIND_MESSAGE, 0, FILETIME{}, "", "", -1, 0);
    ASSERT_GE(number150, 0);
    for (int i = 0; i < list->GetCount(); ++i)
      if (list->GetNumber(i) == 101 || list->GetNumber(i) == 150) list->SetReservation(i, ENTRY_RSV_DELETE);
    h.doc->ReleasePlaceList(list);
  }
  ASSERT_EQ(Run(), PATROL_DONE);
  EXPECT_EQ(Count("DEL 101"), 1);
  EXPECT_EQ(Count("DEL 150"), 1);
  const std::vector<Entry> saved = Saved(hp);
  for (int n : {101, 150}) {
    SCOPED_TRACE(n);
    // Both entries stay in the list and are only marked, whether the host deleted the message or
    // did not have it.
    EXPECT_TRUE(Find(saved, n)->flags & ITEM_GONE);
    EXPECT_NE(Find(saved, n)->reservation, ENTRY_RSV_DELETE);
  }
  // The deletion must have reached the host as well: none of its messages may still be numbered
  // 101.
  int left = 0;
  for (const auto& m : sim->world()->homeParties.front().messages) left += m.number == 101 ? 1 : 0;
  EXPECT_EQ(left, 0);
}

// A comment on message 101, reserved with its composition; the composition's path.
std::string ReserveComment(PatrolHarness& h, int hp, const std::string& title, const std::vector<std::string>& rows,
                           int* number) {
  CItemArray* list = h.doc->OpenOrCreatePlaceList(h.Tree().GetAt(hp));
  // Stays -1 if the list has no message 101, so a patrol must have read the party before this is
  // called.
  int parent = -1;
  for (int i = 0; i < list->GetCount(); ++i)
    if (list->GetNumber(i) == 101 && list->GetKind(i) == KIND_MESSAGE) parent = i;
  const int index = h.doc->ReservePost(list, parent, hp, nullptr);
  EXPECT_GE(index, 0);
  list->SetTitle(index, title.c_str());
  list->SetReservation(index, ENTRY_RSV_POST);
  *number = list->GetNumber(index);
  // The number has been copied out by now, and the list is not touched again after its release.
  h.doc->ReleasePlaceList(list);
  char name[32];
  // The file name comes from the entry's number, padded to six digits: 7 gives "~C000007.MSG".
  std::snprintf(name, sizeof name, "~C%06d.MSG", *number);
  const std::string path = h.dataFolder + "/ABC12345/" + name;
  std::string text;
  for (const std::string& row : rows) text += row + "\r\n";
  // Binary mode keeps the CR LF pairs as written. The temporary stream closes at the end of the
  // statement, so the text is in the file before the next patrol looks for it.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST_P(BoardPatrol, HomePartyCommentPostedWithTheHandleThenReadBack) {
  qvtest::Watchdog watchdog("home party post", std::chrono::seconds(60));
  Start(HomePartyWorld());
  // Has to be set before the patrol that posts, so that the text is taken from the file
  // ReserveComment wrote.
  h.doc->SetComposedDocumentFactory([] { return std::make_unique<FileComposition>(); });
  const int hp = AddHomeParty(kUser);
  h.Tree().SetName(hp, "Taro");
  h.Tree().SetFilePath(hp, "/");
  h.Tree().SetUserID(hp, "/");
  // With the name "Taro", "/" in both fields and both flags set, the comment goes out as
  // "Taro/RE:101 Thanks" and comes back titled "Thanks".
  h.Tree().SetFlagBits(hp, PLACE_SPLIT_HANDLE_POST | PLACE_SPLIT_HANDLE, PLACE_SPLIT_HANDLE_POST | PLACE_SPLIT_HANDLE);
  ASSERT_EQ(Run(), PATROL_DONE);
  int number = 0;
  const std::string path = ReserveComment(h, hp, "Thanks", {"first", "second"}, &number);
  ASSERT_EQ(Run(), PATROL_DONE);
  EXPECT_EQ(Count("Taro/RE:101 Thanks"), 1);
  EXPECT_EQ(Count("REA NEW"), 3);  // once in the first patrol, and again after the post
  const std::vector<Entry> saved = Saved(hp);
  // The entry waiting to be sent must not keep its reservation, or the next patrol would post the
  // comment a second time.
  for (const Entry& e : saved) EXPECT_NE(e.reservation, ENTRY_RSV_POST) << e.title;
  // Once the host has taken the post, its composition file is removed; the refused post below
  // keeps it.
  EXPECT_FALSE(qv::File::Exists(path));
  // The host gives the post the number after 103, and the reading that follows the post brings it
  // back as an ordinary message under 101.
  const Entry* back = Find(saved, 104);
  EXPECT_EQ(back->title, "Thanks");
  EXPECT_EQ(back->parent, 101);
  EXPECT_NE(back->body.find("first\r\nsecond\r\n"), std::string::npos);
}

TEST_P(BoardPatrol, ARefusedHomePartyPostKeepsTheEntryAndItsComposition) {
  qvtest::Watchdog watchdog("refused post", std::chrono::seconds(60));
  nifsim::World w = HomePartyWorld();
  // One line is allowed and three are sent, so the host takes the subject but turns the text down.
  w.findHomeParty(kUser)->lineLimit = 1;
  Start(std::move(w));
  h.doc->SetComposedDocumentFactory([] { return std::make_unique<FileComposition>(); });
  const int hp = AddHomeParty(kUser);
  ASSERT_EQ(Run(), PATROL_DONE);
  int number = 0;
  const std::string path = ReserveComment(h, hp, "Too long", {"one", "two", "three"}, &number);
  ASSERT_EQ(Run(), PATROL_DONE);
  // This party has no handle and no split flags, so the subject starts directly with the RE: mark.
  EXPECT_EQ(Count("RE:101 Too long"), 1);
  EXPECT_TRUE(h.HasEvent(IDS_HOME_PARTY_POST_REFUSED));
  EXPECT_TRUE(qv::File::Exists(path));
  const std::vector<Entry> saved = Saved(hp);
  // The entry is found by its local number and is still reserved, so the post can be tried again
  // with the file that was kept.
  EXPECT_EQ(Find(saved, number)->reservation, ENTRY_RSV_POST);
  EXPECT_EQ(sim->world()->homeParties.front().messages.size(), 4u);
}

TEST_P(BoardPatrol, AHomePartyReadingCutOffKeepsWhatWasWholeAndThePointer) {
  qvtest::Watchdog watchdog("silent home party", std::chrono::seconds(60));
  nifsim::World w = HomePartyWorld();
  w.findHomeParty(kUser)->silentAfter = 2;  // 100 and 101 come, then nothing
  Start(std::move(w));
  // The silent host has to run into the time-out, so the smallest permitted value keeps the test
  // short.
  h.doc->m_nTimeout = CPatrolContext::kMinTimeout;
  const int hp = AddHomeParty(kUser);
  // A pointer of 99 starts the reading at 100, so the two messages that arrive are 100 and 101.
  h.Tree().SetLink(hp, 99);
  h.Tree().SetFlagBits(hp, PLACE_SET_READ_POINTER, PLACE_SET_READ_POINTER);
  EXPECT_EQ(Run(), PATROL_TIMEOUT);
  const std::vector<Entry> saved = Saved(hp);
  ASSERT_EQ(saved.size(), 1u);  // 101 may lack lines: it is not kept
  // The header of 101 showed that 100 was complete; nothing came after 101 to show the same for
  // it.
  EXPECT_EQ(saved[0].number, 100);
  // The pointer stays for the next patrol.
  EXPECT_EQ(h.Tree().GetFlags(hp) & PLACE_SET_READ_POINTER, PLACE_SET_READ_POINTER);
  // With flag and link unchanged, the next patrol can start from the same place and fetch 101
  // again.
  EXPECT_EQ(h.Tree().GetLink(hp), 99);
}

// Every BoardPatrol test runs twice, with the front's name as the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Fronts, BoardPatrol, ::testing::Values(Front::pty, Front::telnet),
                         [](const auto& info) { return info.param == Front::pty ? "Pty" : "Telnet"; });

}  // namespace
