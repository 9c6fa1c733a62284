// Moving on the simulated host over a pseudo-terminal: every kind of move
// from each kind of position, the places that cannot be reached, joining a
// forum, a renamed forum, and openings that page.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "HostSession.h"
#include "patrol/PatrolSession.h"
#include "patrol/areas/Navigator.h"
#include "patrol/areas/NavigatorStrings.h"
#include "store/Item.h"
#include "store/ItemRecord.h"
#include "support/CaseName.h"
#include "support/Watchdog.h"

namespace {

using linetest::HostSession;
using linetest::kUserId;
using Commands = std::vector<std::string>;

// The user's places, named for the rows.
void BuildTree(HostSession& t) {
  // A place is addressed by its row name, and its parent's row must exist first. Forum also makes
  // the two folders that the later rows use as "pc/mes" and "pc/lib".
  t.Forum("pc", "FPCUG", "パソコン通信フォーラム");
  t.Place("pc/1", "pc/mes", KIND_CONFERENCE, 1, "FPCUG", "雑談");
  t.Place("pc/2", "pc/mes", KIND_CONFERENCE, 2, "FPCUG", "質問");
  t.Place("pc/3", "pc/mes", KIND_CONFERENCE, 3, "FPCUG", "お知らせ");
  // The store still has this room but the host does not. The number 9 plays the same part for the
  // library and the patio room below.
  t.Place("pc/9", "pc/mes", KIND_CONFERENCE, 9, "FPCUG", "消えた会議室");
  t.Place("pc/L1", "pc/lib", KIND_LIBRARY, 1, "FPCUG", "ソフト");
  t.Place("pc/L2", "pc/lib", KIND_LIBRARY, 2, "FPCUG", "データ");
  t.Place("pc/L9", "pc/lib", KIND_LIBRARY, 9, "FPCUG", "消えたライブラリ");
  t.Forum("quiet", "FQUIET", "静かなフォーラム");
  t.Place("quiet/1", "quiet/mes", KIND_CONFERENCE, 1, "FQUIET", "雑談");
  t.Forum("guest", "FGUEST", "ゲストのフォーラム");
  t.Place("guest/1", "guest/mes", KIND_CONFERENCE, 1, "FGUEST", "雑談");
  // The host knows this forum under the new short name FNEW.
  t.Forum("old", "FOLD", "改名フォーラム");
  t.Place("old/1", "old/mes", KIND_CONFERENCE, 1, "FOLD", "雑談");
  t.Forum("page", "FPAGE", "長いフォーラム");
  t.Forum("tsu", "FTSU", "続きのフォーラム");
  t.Forum("nolib", "FNOLIB", "ライブラリのないフォーラム");
  t.Forum("nowhere", "FNOWHERE", "ないフォーラム");
  // If this name were sent, the CR would end the command early and "BYE" would reach the host as a
  // command of its own.
  t.Forum("badshort", "FP\rBYE", "壊れた略名");
  t.Forum("lower", "FLOWER", "小文字のフォーラム");
  t.Place("mypatio", "", KIND_PATIO, 0, kUserId, "自分のパティオ");
  t.Place("mypatio/1", "mypatio", KIND_PATIO_CONFERENCE, 1, kUserId, "部屋一");
  t.Place("mypatio/2", "mypatio", KIND_PATIO_CONFERENCE, 2, kUserId, "部屋二");
  t.Place("mypatio/9", "mypatio", KIND_PATIO_CONFERENCE, 9, kUserId, "ない部屋");
  // Another user's patio carries a password as its last argument; the user's own has none.
  t.Place("xpatio", "", KIND_PATIO, 0, "XYZ00001", "よそのパティオ", "ppw-1");
  t.Place("xpatio/1", "xpatio", KIND_PATIO_CONFERENCE, 1, "XYZ00001", "部屋一");
  // The same owner as above with a password that does not fit, so the host refuses the password
  // and not the owner.
  t.Place("wrongpatio", "", KIND_PATIO, 0, "XYZ00001", "合わないパティオ", "nope-1");
  t.Place("qpatio", "", KIND_PATIO, 0, "QRS00002", "同意のパティオ", "ppw-2");
  t.Place("qpatio/1", "qpatio", KIND_PATIO_CONFERENCE, 1, "QRS00002", "部屋一");
  t.Place("nopatio", "", KIND_PATIO, 0, "NOP00009", "ないパティオ", "x-1");
  t.Place("badpatio", "", KIND_PATIO, 0, "XYZ0\r001", "壊れたID", "x-1");
  t.Place("myhp", "", KIND_HOME_PARTY, 0, kUserId, "自分のHP");
  t.Place("xhp", "", KIND_HOME_PARTY, 0, "XYZ00001", "よそのHP", "hpw-1");
  t.Place("wronghp", "", KIND_HOME_PARTY, 0, "XYZ00001", "合わないHP", "nope-1");
  t.Place("nohp", "", KIND_HOME_PARTY, 0, "NOP00009", "ないHP", "x-1");
  // The CR stands in the password here, which would again let "BYE" through as a separate line.
  t.Place("badpwhp", "", KIND_HOME_PARTY, 0, "XYZ00001", "壊れたパスワード", "a\rBYE");
  t.Place("mail", "", KIND_RECEIVED_MAIL_PLACE, 0, "", "受信メール");
  t.Place("mailfolder", "", KIND_MAIL_FOLDER, 0, "", "メールフォルダ");
  t.Place("bill", "", KIND_BILLING, 0, "", "利用明細");
  t.Place("news", "", KIND_SERVICE_NOTICES, 0, "", "お知らせ");
  t.Place("clip", "", KIND_CLIP_SERVICE, 0, "", "クリッピング");
  t.Place("clip/1", "clip", KIND_CLIP_FOLDER, 1, "", "経済");
}

// Makes one move and returns its result. Each call builds a new navigator, so what is known of the
// position has to live in the session. The handle name serves where the host asks for one, on
// joining a forum or agreeing to a patio's terms.
int Go(CPatrolSession& s, HostSession& t, const std::string& place, const char* handle = "テスト太郎") {
  CItemRecord record = t.Record(place, handle);
  return CNavigator(s, t.nav).GoToPlace(&record);
}

// One move from a prepared position. The commands and events are those of the last move alone,
// without what the path and the raw commands caused.
struct MoveCase {
  const char* fault;
  std::vector<std::string> path;  // places moved to first
  std::vector<std::string> prep;  // raw commands the host-area step would have sent, each answered by "＞"
  std::string target;
  Commands commands;  // what the host took for the move
  int result;
  std::vector<UINT> events;
};

class Transitions : public ::testing::TestWithParam<MoveCase> {};

// Walks the path, brings the host to the wanted prompt and then records a single move.
TEST_P(Transitions, SendOnlyTheMovesNeeded) {
  qvtest::Watchdog watchdog("navigator transitions", std::chrono::seconds(60));
  const MoveCase& c = GetParam();
  HostSession t(linetest::StandardWorld());
  BuildTree(t);
  // No move is expected to return 99, so a run that stops on the way fails the check of the
  // result.
  int result = 99;
  std::vector<UINT> eventsBefore;
  size_t eventCount = 0;
  CItem* position = nullptr;
  ASSERT_TRUE(t.Run([&](CPatrolSession& s) {
    for (const std::string& p : c.path) ASSERT_EQ(Go(s, t, p), 0) << "on the way at " << p;
    // These commands move the host while the session's position stays the same, as a list step
    // does. Each waits for the prompt, so the move starts from a host that is ready.
    for (const std::string& raw : c.prep) {
      s.SendCommand(raw + "\r", TRUE);
      s.WaitFor(qvtest::Sjis("＞"), TRUE);
    }
    // Events cannot be marked like commands, so their number is kept and the earlier ones are cut
    // off below.
    eventCount = t.h.doc.events.size();
    t.Mark();
    result = Go(s, t, c.target);
    // Copied inside the run, while the session exists.
    position = s.m_pCurrent;
  }));
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(t.CommandsSinceMark(), c.commands);
  std::vector<UINT> events = t.Events();
  events.erase(events.begin(), events.begin() + static_cast<long>(eventCount));
  EXPECT_EQ(events, c.events);
  // The position is the target only when the move succeeded; the failing moves have a test of
  // their own.
  if (c.result == 0) {
    EXPECT_EQ(position, t.Item(c.target));
  }
}

// What entering FPCUG takes. "SET MEN OFF" belongs to a forum that shows its menu; the row for
// FQUIET does without it.
const std::vector<std::string> kEnterPc = {"GO FPCUG", "SEND OFF", "SET MEN OFF", "SET PAG OFF"};

// Takes the head by value, so kEnterPc stays as it is for the next row.
Commands With(Commands head, const Commands& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The rows show how much of the way is saved. Inside one forum "RX 2" is enough, a new forum takes
// the whole entry, and the same place sends nothing. For a patio or home party an empty line in
// place of the owner means the user's own; another user's takes the owner and the password. In
// {"GO PATIO", "2", "XYZ00001", "ppw-1", "1"} the last "1" is already the room.
INSTANTIATE_TEST_SUITE_P(
    Navigator, Transitions,
    ::testing::Values(
        MoveCase{"from the root a room enters the forum then the room by MES",
                 {},
                 {},
                 "pc/1",
                 With(kEnterPc, {"MES 1"}),
                 0,
                 {IDS_FORUM_ENTERED}},
        MoveCase{"between two rooms of one forum only RX is sent", {"pc/1"}, {}, "pc/2", {"RX 2"}, 0, {}},
        MoveCase{"the same room sends nothing at all", {"pc/1"}, {}, "pc/1", {}, 0, {}},
        MoveCase{"a read-only room is entered", {}, {}, "pc/3", With(kEnterPc, {"MES 3"}), 0, {IDS_FORUM_ENTERED}},
        MoveCase{"from the room list a room is entered by its number", {"pc/mes"}, {"MES"}, "pc/2", {"2"}, 0, {}},
        MoveCase{"a forum without its menu goes straight on",
                 {},
                 {},
                 "quiet/1",
                 {"GO FQUIET", "SEND OFF", "SET PAG OFF", "MES 1"},
                 0,
                 {IDS_FORUM_ENTERED}},
        MoveCase{"a room of another forum enters that forum",
                 {"pc/1"},
                 {},
                 "quiet/1",
                 {"GO FQUIET", "SEND OFF", "SET PAG OFF", "MES 1"},
                 0,
                 {IDS_FORUM_ENTERED}},
        MoveCase{"the library folder by LIB after entering",
                 {},
                 {},
                 "pc/lib",
                 With(kEnterPc, {"LIB"}),
                 0,
                 {IDS_FORUM_ENTERED}},
        MoveCase{"from the library folder a library by its number", {"pc/lib"}, {}, "pc/L1", {"1"}, 0, {}},
        MoveCase{"another library by LIB n", {"pc/L1"}, {}, "pc/L2", {"LIB 2"}, 0, {}},
        MoveCase{"the same library sends nothing", {"pc/L1"}, {}, "pc/L1", {}, 0, {}},
        MoveCase{"a library right after entering the forum by LIB n",
                 {},
                 {},
                 "pc/L2",
                 With(kEnterPc, {"LIB 2"}),
                 0,
                 {IDS_FORUM_ENTERED}},
        MoveCase{"a room from a library by MES", {"pc/L1"}, {}, "pc/1", {"MES 1"}, 0, {}},
        MoveCase{"the own patio needs no ID or password",
                 {},
                 {},
                 "mypatio/1",
                 {"GO PATIO", "2", "", "1"},
                 0,
                 {IDS_PATIO_ENTERED}},
        MoveCase{"another user's patio takes the owner and the password",
                 {},
                 {},
                 "xpatio/1",
                 {"GO PATIO", "2", "XYZ00001", "ppw-1", "1"},
                 0,
                 {IDS_PATIO_ENTERED}},
        MoveCase{"between two patio rooms only RX", {"mypatio/1"}, {}, "mypatio/2", {"RX 2"}, 0, {}},
        MoveCase{"a patio asking for agreement gets it with the handle name",
                 {},
                 {},
                 "qpatio/1",
                 {"GO PATIO", "2", "QRS00002", "ppw-2", "1", "テスト太郎", "1", "1"},
                 0,
                 {IDS_PATIO_ENTERED}},
        MoveCase{
            "a patio from a forum room", {"pc/1"}, {}, "mypatio/1", {"GO PATIO", "2", "", "1"}, 0, {IDS_PATIO_ENTERED}},
        MoveCase{"a forum room from a patio room",
                 {"mypatio/1"},
                 {},
                 "pc/1",
                 With(kEnterPc, {"MES 1"}),
                 0,
                 {IDS_FORUM_ENTERED}},
        MoveCase{"the own home party needs no ID or password",
                 {},
                 {},
                 "myhp",
                 {"GO HP", "1", ""},
                 0,
                 {IDS_HOME_PARTY_ENTERED}},
        MoveCase{"another user's home party takes the owner and the password",
                 {},
                 {},
                 "xhp",
                 {"GO HP", "1", "XYZ00001", "hpw-1"},
                 0,
                 {IDS_HOME_PARTY_ENTERED}},
        MoveCase{"from one home party to another by MOV",
                 {"myhp"},
                 {},
                 "xhp",
                 {"MOV XYZ00001", "hpw-1"},
                 0,
                 {IDS_HOME_PARTY_ENTERED}},
        MoveCase{"the same home party sends nothing", {"myhp"}, {}, "myhp", {}, 0, {}},
        MoveCase{"mail by MAIL", {}, {}, "mail", {"MAIL"}, 0, {IDS_MAIL_ENTERED}},
        MoveCase{"from mail to a mail folder nothing", {"mail"}, {}, "mailfolder", {}, 0, {}},
        MoveCase{"the usage statement by GO BILL", {}, {}, "bill", {"GO BILL"}, 0, {}},
        MoveCase{"the notices by GO NEW", {}, {}, "news", {"GO NEW"}, 0, {}},
        MoveCase{"the clipping service by GO CLIP", {}, {}, "clip", {"GO CLIP"}, 0, {}},
        MoveCase{"from a category the clipping service by E and the delete question",
                 {"clip", "clip/1"},
                 {"1"},
                 "clip",
                 {"E", ""},
                 0,
                 {}}),
    qvtest::ByFault());

// One move that must fail, with the event and the title the failure is reported under.
struct FailCase {
  const char* fault;
  // Changes the world before the host starts; null leaves the standard world.
  std::function<void(nifsim::World&)> change;
  std::string target;
  UINT event;
  const char* title;
  // True where the stored name, ID or password has to be refused before any command goes out.
  bool sendsNothing;
};

class Unreachable : public ::testing::TestWithParam<FailCase> {};

TEST_P(Unreachable, IsReportedSkippedAndTheWalkGoesOn) {
  qvtest::Watchdog watchdog("navigator failures", std::chrono::seconds(60));
  const FailCase& c = GetParam();
  nifsim::World world = linetest::StandardWorld();
  if (c.change) c.change(world);
  HostSession t(std::move(world));
  BuildTree(t);
  int result = 99, next = 99;
  CItem* after = nullptr;
  size_t eventCount = 0;
  Commands sent;
  ASSERT_TRUE(t.Run([&](CPatrolSession& s) {
    // A known starting place, so that the check of the unchanged position means something.
    ASSERT_EQ(Go(s, t, "pc/1"), 0);
    eventCount = t.h.doc.events.size();
    t.Mark();
    result = Go(s, t, c.target);
    // The position and the commands are taken before the next move, which would change both.
    after = s.m_pCurrent;
    sent = t.CommandsSinceMark();
    // Another forum, so the host has to be in a state from which it can still be led elsewhere.
    next = Go(s, t, "quiet/1");
  }));
  EXPECT_EQ(result, PATROL_PLACE_SKIPPED);
  EXPECT_EQ(after, t.Item("pc/1")) << "a failed move leaves the position";
  EXPECT_EQ(next, 0) << "the next place is still reached";
  // The failure is the last event of the move (an entry on the way may come first).
  std::vector<std::pair<UINT, std::string>> events = t.EventTexts();
  // What is left are the events of the failed move and of the move to the next place. The entry
  // event of the latter is taken off, and the failure must then stand last.
  events.erase(events.begin(), events.begin() + static_cast<long>(eventCount));
  while (!events.empty() && events.back().first == IDS_FORUM_ENTERED) events.pop_back();  // the next place
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().first, c.event);
  EXPECT_EQ(events.back().second, c.title);
  // Checked only where nothing may be sent; the other failures show themselves in the host's
  // answers, after some commands.
  if (c.sendsNothing) {
    EXPECT_EQ(sent, Commands{});
  }
}

// Most rows use places of BuildTree that the host lacks or refuses. Three change the world
// instead: a forum whose short name the host shows in small letters, and the user's own patio and
// home party not yet set up, which the navigator declines to set up.
INSTANTIATE_TEST_SUITE_P(
    Navigator, Unreachable,
    ::testing::Values(
        FailCase{"a forum the host does not have", nullptr, "nowhere/mes", IDS_FORUM_UNREACHABLE, "ないフォーラム",
                 false},
        FailCase{"a short name with a CR is never sent", nullptr, "badshort/mes", IDS_FORUM_UNREACHABLE, "壊れた略名",
                 true},
        FailCase{"a title line whose short name is not capitals and digits",
                 [](nifsim::World& w) { w.forum("flower", "小文字のフォーラム").member(kUserId); }, "lower/mes",
                 IDS_FORUM_UNREACHABLE, "小文字のフォーラム", false},
        FailCase{"a forum without libraries", nullptr, "nolib/lib", IDS_LIBRARY_UNREACHABLE, "ﾗｲﾌﾞﾗﾘ", false},
        FailCase{"a room the forum no longer has", nullptr, "pc/9", IDS_ROOM_UNREACHABLE, "消えた会議室", false},
        FailCase{"a library the forum no longer has", nullptr, "pc/L9", IDS_LIBRARY_UNREACHABLE, "消えたライブラリ",
                 false},
        FailCase{"a patio password refused five times", nullptr, "wrongpatio", IDS_PATIO_UNREACHABLE,
                 "合わないパティオ", false},
        FailCase{"a patio owner the host does not know", nullptr, "nopatio", IDS_PATIO_UNREACHABLE, "ないパティオ",
                 false},
        FailCase{"the own patio not set up is declined", [](nifsim::World& w) { w.findPatio(kUserId)->notSetUp(); },
                 "mypatio/1", IDS_PATIO_UNREACHABLE, "自分のパティオ", false},
        FailCase{"a patio room the patio does not have", nullptr, "mypatio/9", IDS_ROOM_UNREACHABLE, "ない部屋", false},
        FailCase{"an owner ID with a CR is never sent", nullptr, "badpatio", IDS_PATIO_UNREACHABLE, "壊れたID", true},
        FailCase{"a home-party password refused five times", nullptr, "wronghp", IDS_HOME_PARTY_UNREACHABLE,
                 "合わないHP", false},
        FailCase{"a home party the host does not know", nullptr, "nohp", IDS_HOME_PARTY_UNREACHABLE, "ないHP", false},
        FailCase{"the own home party not set up is declined",
                 [](nifsim::World& w) { w.findHomeParty(kUserId)->notSetUp(); }, "myhp", IDS_HOME_PARTY_UNREACHABLE,
                 "自分のHP", false},
        FailCase{"a home-party password with a CR is never sent", nullptr, "badpwhp", IDS_HOME_PARTY_UNREACHABLE,
                 "壊れたパスワード", true}),
    qvtest::ByFault());

TEST(Navigator, NoticesWithoutNewsSkipThePlaceAndLeaveTheHostAtTheTop) {
  qvtest::Watchdog watchdog("empty notices", std::chrono::seconds(60));
  nifsim::World world = linetest::StandardWorld();
  // Without notices the host has nothing to show for "GO NEW", so no place is entered.
  world.weeklyNotices.clear();
  HostSession t(std::move(world));
  BuildTree(t);
  int result = 99, next = 99;
  CItem* after = nullptr;
  ASSERT_TRUE(t.Run([&](CPatrolSession& s) {
    result = Go(s, t, "news");
    after = s.m_pCurrent;
    // A second move proves that the host was left at a prompt where a "GO" is taken.
    next = Go(s, t, "bill");
  }));
  EXPECT_EQ(result, PATROL_PLACE_SKIPPED);
  EXPECT_EQ(after, t.Item("")) << "the host stays at its top";
  EXPECT_EQ(next, 0);
}

TEST(Navigator, OverTheTelnetFrontTheMovesAreTheSame) {
  qvtest::Watchdog watchdog("telnet front", std::chrono::seconds(60));
  // The same world and places as in the rows over the pseudo-terminal, so the commands can be
  // compared with theirs.
  HostSession t(linetest::StandardWorld(), 30, 3000, linetest::Front::Telnet);
  BuildTree(t);
  std::vector<int> results;
  Commands rooms, patio;
  ASSERT_TRUE(t.Run([&](CPatrolSession& s) {
    results.push_back(Go(s, t, "pc/1"));
    // The mark is set after the forum has been entered, so the room change stands alone, and again
    // before the patio.
    t.Mark();
    results.push_back(Go(s, t, "pc/2"));
    rooms = t.CommandsSinceMark();
    t.Mark();
    results.push_back(Go(s, t, "xpatio/1"));
    patio = t.CommandsSinceMark();
  }));
  EXPECT_EQ(results, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(rooms, Commands{"RX 2"});
  EXPECT_EQ(patio, (Commands{"GO PATIO", "2", "XYZ00001", "ppw-1", "1"}));
}

TEST(Navigator, ANonMemberJoinsWithTheHandleNameAndEntersTheForum) {
  qvtest::Watchdog watchdog("join", std::chrono::seconds(60));
  HostSession t(linetest::StandardWorld());
  BuildTree(t);
  int result = 99;
  // A handle name of its own shows that the name given with the move is the one used for joining.
  ASSERT_TRUE(t.Run([&](CPatrolSession& s) { result = Go(s, t, "guest/1", "ゲスト太郎"); }));
  EXPECT_EQ(result, 0);
  // The host's own record is asked, since the commands alone would not prove that the joining was
  // completed.
  const nifsim::Member* member = t.sim->world()->findForum("FGUEST")->findMember(kUserId);
  ASSERT_NE(member, nullptr) << "the host recorded the member";
  EXPECT_EQ(member->handle, qvtest::Sjis("ゲスト太郎"));
  // No mark was set, so the list starts with the first command. After the registration the forum
  // is entered without a second "GO", and the usual settings follow.
  EXPECT_EQ(t.CommandsSinceMark(),
            With({"GO FGUEST", "3", "ゲスト太郎", "1", "1"}, {"SEND OFF", "SET MEN OFF", "SET PAG OFF", "MES 1"}));
  const auto openings = t.nav.Openings();
  ASSERT_FALSE(openings.empty());
  // The opening is stored under the title of the forum's place.
  EXPECT_EQ(openings[0].place, qvtest::Sjis("ゲストのフォーラム"));
}

TEST(Navigator, ARenamedForumIsEnteredTwiceAndTheNewShortNameReported) {
  qvtest::Watchdog watchdog("rename", std::chrono::seconds(60));
  HostSession t(linetest::StandardWorld());
  BuildTree(t);
  int result = 99;
  ASSERT_TRUE(t.Run([&](CPatrolSession& s) { result = Go(s, t, "old/1"); }));
  EXPECT_EQ(result, 0);
  // The first entry shows the new short name; "TT" leaves, and the forum is entered again by the
  // name the store has. Only then come the settings and the room.
  EXPECT_EQ(t.CommandsSinceMark(),
            Commands({"GO FOLD", "TT", "GO FOLD", "SEND OFF", "SET MEN OFF", "SET PAG OFF", "MES 1"}));
  bool reported = false;
  // The event's text must be the new short name itself. Other events may stand around it, so the
  // whole list is searched.
  for (const auto& [id, text] : t.EventTexts()) reported |= id == IDS_FORUM_SHORT_NAME_CHANGED && text == "FNEW";
  EXPECT_TRUE(reported) << "18312 names the new short name";
}

TEST(Navigator, PagedOpeningsAreReadToTheirEndAndStoredWhole) {
  qvtest::Watchdog watchdog("paged openings", std::chrono::seconds(60));
  HostSession t(linetest::StandardWorld());
  BuildTree(t);
  int more = 99, tsuzuki = 99;
  ASSERT_TRUE(t.Run([&](CPatrolSession& s) {
    // The two forums page with different prompts, and the order of the moves is the order of the
    // openings below.
    more = Go(s, t, "page/mes");
    tsuzuki = Go(s, t, "tsu/mes");
  }));
  EXPECT_EQ(more, 0);
  EXPECT_EQ(tsuzuki, 0);
  const auto openings = t.nav.Openings();
  ASSERT_EQ(openings.size(), 2u);
  const std::string line = qvtest::Sjis("案内の行");
  // Counts how often the guide line occurs. The text must hold each line of each page once, so a
  // lost page gives too few and a page stored twice too many.
  auto count = [&](const std::string& text) {
    int n = 0;
    for (size_t p = text.find(line); p != std::string::npos; p = text.find(line, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(openings[0].text), 7) << openings[0].text;
  EXPECT_EQ(count(openings[1].text), 5) << openings[1].text;
  // The page prompt belongs to the dialogue and must not end up in the stored text.
  EXPECT_EQ(openings[0].text.find("more>"), std::string::npos);
}

TEST(Navigator, LibraryFlagsAreClearedByTheNavigator) {
  qvtest::Watchdog watchdog("library flags", std::chrono::seconds(60));
  HostSession t(linetest::StandardWorld());
  BuildTree(t);
  Commands folderFlag, reentry;
  // Both start as TRUE, so the checks below hold only if the run got far enough to read the
  // cleared flags.
  BOOL folderAfter = TRUE, reentryAfter = TRUE;
  ASSERT_TRUE(t.Run([&](CPatrolSession& s) {
    ASSERT_EQ(Go(s, t, "pc/1"), 0);
    // The library list step has taken the host to the folder itself.
    s.SendCommand("LIB\r", TRUE);
    // Waiting for the prompt keeps this "LIB" ahead of the mark, outside the commands that are
    // compared.
    s.WaitFor(qvtest::Sjis("＞"), TRUE);
    // Tells the navigator that the host is already at the library folder, although the session's
    // position is still the room.
    s.SetLibraryFolderFlag(TRUE);
    t.Mark();
    ASSERT_EQ(Go(s, t, "pc/lib"), 0);
    folderFlag = t.CommandsSinceMark();
    // The flag is good for one move. Left set, it would keep claiming a position the host has
    // since left.
    folderAfter = s.m_bLibraryFolder;
    ASSERT_EQ(Go(s, t, "pc/L1"), 0);
    // Without this flag a move to the library the session is already in sends nothing, as the row
    // "the same library sends nothing" shows.
    s.SetLibraryReentryFlag(TRUE);
    t.Mark();
    ASSERT_EQ(Go(s, t, "pc/L1"), 0);
    reentry = t.CommandsSinceMark();
    reentryAfter = s.m_bLibraryReentry;
  }));
  EXPECT_EQ(folderFlag, Commands{}) << "no LIB when the list step is already there";
  EXPECT_FALSE(folderAfter);
  EXPECT_EQ(reentry, Commands{"LIB 1"}) << "the re-entry flag moves into the same library again";
  EXPECT_FALSE(reentryAfter);
}

}  // namespace
