// Whole patrol runs against the scripted host: the run order, the banner
// table, the end-of-patrol table and the failures of the host and the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PatrolHarness.h"
#include "line/LineStrings.h"
#include "line/NifLine.h"
#include "patrol/PatrolBanner.h"
#include "patrol/PatrolSession.h"
#include "platform/FrameMessages.h"
#include "store/Dates.h"
#include "support/CaseName.h"
#include "support/Watchdog.h"

namespace {

using patroltest::PatrolHarness;
using Commands = std::vector<std::string>;

// In the order the program sends them; the cases compare the host's whole command list, so a
// swapped, repeated or missing option fails them.
const Commands kOptions = {"SET FF OFF", "SET MEN OFF", "SET PAG OFF", "SET DLM ON"};

Commands Join(std::initializer_list<Commands> parts) {
  Commands all;
  for (const Commands& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The plain run that the other cases vary: a banner with just the welcome line, each option
// answered, and a log-out with thanks.
TEST(PatrolRun, AFirstPatrolLogsInSetsTheOptionsAndLogsOut) {
  qvtest::Watchdog watchdog("first patrol");
  PatrolHarness h;
  EXPECT_EQ(h.Run(), PATROL_DONE);
  EXPECT_EQ(h.host->Commands(), Join({kOptions, {"BYE"}}));
  // EventIndex gives -1 for an absent event, so the first check and the two comparisons together
  // prove that all three exist and stand in this order.
  const int login = h.EventIndex(IDS_LOGIN_OK);
  const int logout = h.EventIndex(IDS_LOGGED_OUT);
  const int done = h.EventIndex(IDS_PATROL_DONE);
  EXPECT_GE(login, 0);
  EXPECT_GT(logout, login);
  EXPECT_GT(done, logout);
  EXPECT_FALSE(h.HasEvent(IDS_PATROL_STOPPED));
  // The host's log-out time is remembered, and the archive saved at the end holds it.
  const FILETIME expected = ParseDateText(h.logoutDate, 0);
  EXPECT_EQ(qv::CompareFileTime(h.doc->m_timeLastLogout, expected), 0);
  // A new store starts at 1 and a patrol adds one; a log-in only session leaves it at 1.
  EXPECT_EQ(h.doc->GetPatrolCounter(), 2);
  // Exactly one state notice is expected for the whole run, so a repeated one would fail as well.
  EXPECT_EQ(h.frame->patrolStates, std::vector<int>{PATROL_STATE_PATROLLING});
  EXPECT_EQ(h.frame->sessionsEnded, 1);
  EXPECT_FALSE(h.frame->Line().IsAutoPatrolRunning());
}

// ---------------------------------------------------------------------------
// The banner table.

struct BannerCase {
  // Says what the case shows and, through CaseName, becomes the test's name.
  const char* fault;
  std::vector<std::string> lines;  // the banner, before the menu and "＞"
  std::string after;               // what the host sends after the banner
  int result;
  // Everything the host was sent, in order; an empty list means that not even BYE went out.
  Commands commands;
  std::vector<UINT> events;
  // Events that must not appear, which tells apart cases that end with the same code.
  std::vector<UINT> absent;
};

class Banner : public ::testing::TestWithParam<BannerCase> {};

// Plays one banner through a whole run and checks the exit code, the commands and the events. The
// mail step is replaced by a recording one, so no mail commands mix with the expected list.
TEST_P(Banner, ItsRuleDecidesTheRun) {
  qvtest::Watchdog watchdog("banner");
  const BannerCase& c = GetParam();
  PatrolHarness h;
  h.banner = PatrolHarness::Banner(c.lines) + c.after;
  h.steps.ReadMailList = [&h](CPatrolSession&, CItemRecord* r, BOOL all) {
    h.log.Add("ReadMailList@" + std::to_string(r->m_nIndex) + (all ? ":1" : ":0"));
    return 0;
  };
  EXPECT_EQ(h.Run(), c.result);
  EXPECT_EQ(h.host->Commands(), c.commands);
  for (UINT id : c.events) EXPECT_TRUE(h.HasEvent(id)) << id;
  for (UINT id : c.absent) EXPECT_FALSE(h.HasEvent(id)) << id;
  // The first-run received-mail place reads every unread mail and always lists.
  const bool listed = std::find(c.events.begin(), c.events.end(), IDS_NEW_MAIL_ANNOUNCED) != c.events.end() ||
                      std::find(c.lines.begin(), c.lines.end(), patroltest::kMailLine) != c.lines.end();
  // Place 2 must have been listed once, with the flag for all mail set, or not at all when the
  // banner spoke of no mail.
  EXPECT_EQ(h.log.Entries(), listed ? std::vector<std::string>{"ReadMailList@2:1"} : std::vector<std::string>{});
}

const std::string kPasswordError = " Password ERROR";
const std::string kDoubleLogin = kBannerDoubleLogin;
const std::string kCrowded = kBannerCrowded;
// Sent straight after the banner, as when the access network takes the line back from a service
// that refused the user. The run answers it with "off".
const std::string kNetworkPrompt = "\r\n*";

// Several rows guard the limits of line matching. A password error beats a welcome, whether that
// follows on its own line or stands in the same one. The notices line must match to its last byte,
// so one extra blank disables it. The prompt character ends the banner only where it starts a
// line, not inside "MENU ... MORE". The last-log-out text is exactly twelve bytes, so without a
// date nothing follows it and the time counts as unknown.
INSTANTIATE_TEST_SUITE_P(
    Rules, Banner,
    ::testing::Values(BannerCase{"a password error is not logged out with BYE",
                                 {kPasswordError, patroltest::kWelcome},
                                 "",
                                 PATROL_PASSWORD_ERROR,
                                 {},
                                 {IDS_PASSWORD_ERROR, IDS_PATROL_STOPPED},
                                 {IDS_LOGIN_OK, IDS_LOGGED_OUT}},
                      BannerCase{"a double log-in leaves the network without BYE",
                                 {kDoubleLogin},
                                 kNetworkPrompt,
                                 PATROL_DOUBLE_LOGIN,
                                 {"off"},
                                 {IDS_DOUBLE_LOGIN, IDS_PATROL_STOPPED},
                                 {IDS_LOGIN_OK}},
                      BannerCase{"a crowded service leaves the network without BYE",
                                 {kCrowded},
                                 kNetworkPrompt,
                                 PATROL_CROWDED,
                                 {"off"},
                                 {IDS_LOGIN_FAILED, IDS_PATROL_STOPPED},
                                 {IDS_LOGIN_OK}},
                      BannerCase{"without the welcome line the run enters the service first",
                                 {"HELLO"},
                                 "",
                                 PATROL_DONE,
                                 Join({{"GO NIF", "1"}, kOptions, {"BYE"}}),
                                 {IDS_LOGIN_OK, IDS_PATROL_DONE},
                                 {}},
                      BannerCase{"mail without unread mail is announced without 16859",
                                 {patroltest::kWelcome, patroltest::kMailLine},
                                 "",
                                 PATROL_DONE,
                                 Join({kOptions, {"BYE"}}),
                                 {IDS_LOGIN_OK},
                                 {IDS_NEW_MAIL_ANNOUNCED}},
                      BannerCase{"unread mail is announced with 16859",
                                 {patroltest::kWelcome, patroltest::kUnreadMailLine},
                                 "",
                                 PATROL_DONE,
                                 Join({kOptions, {"BYE"}}),
                                 {IDS_NEW_MAIL_ANNOUNCED, IDS_LOGIN_OK},
                                 {}},
                      BannerCase{"a password error wins over a welcome in the same line",
                                 {kPasswordError + patroltest::kWelcome},
                                 "",
                                 PATROL_PASSWORD_ERROR,
                                 {},
                                 {IDS_PASSWORD_ERROR},
                                 {IDS_LOGIN_OK}},
                      BannerCase{"the notices line with a trailing blank is not the notices line",
                                 {patroltest::kWelcome, patroltest::kWeeklyNew + " "},
                                 "",
                                 PATROL_DONE,
                                 Join({kOptions, {"BYE"}}),
                                 {IDS_LOGIN_OK},
                                 {}},
                      BannerCase{"a 60,000-byte banner line is read past without harm",
                                 {std::string(60000, 'x'), patroltest::kWelcome},
                                 "",
                                 PATROL_DONE,
                                 Join({kOptions, {"BYE"}}),
                                 {IDS_LOGIN_OK},
                                 {}},
                      BannerCase{"a top prompt inside a line is not the end of the banner",
                                 {"MENU \x81\x84 MORE", patroltest::kWelcome},
                                 "",
                                 PATROL_DONE,
                                 Join({kOptions, {"BYE"}}),
                                 {IDS_LOGIN_OK},
                                 {}},
                      BannerCase{"a last-log-out line of twelve bytes gives no host time and no read past it",
                                 {patroltest::kWelcome, patroltest::kLastLogoutLine},
                                 "",
                                 PATROL_DONE,
                                 Join({kOptions, {"BYE"}}),
                                 {IDS_LOGOUT_TIME_UNKNOWN, IDS_LOGIN_OK},
                                 {IDS_LOGOUT_TIME_MATCHES, IDS_LOGOUT_TIME_DIFFERS}}),
    [](const auto& info) { return qvtest::CaseName(info.param.fault); });

// Three patrols share one store, so the event log keeps growing and the counts below are totals
// over all runs so far.
TEST(BannerLogoutTimes, TwoPatrolsCompareTheHostsTimeWithTheRememberedOne) {
  qvtest::Watchdog watchdog("log-out times");
  PatrolHarness h;
  const std::string date = h.logoutDate;
  h.banner = PatrolHarness::Banner({patroltest::kWelcome, patroltest::kLastLogoutLine + date});
  ASSERT_EQ(h.Run(), PATROL_DONE);
  // The banner gives a time, but a new store remembers none to compare it with, so the first run
  // can only report it as unknown.
  EXPECT_EQ(h.EventCount(IDS_LOGOUT_TIME_UNKNOWN), 1);
  // The second patrol sees the time this program saw at its log-out.
  ASSERT_EQ(h.Run(), PATROL_DONE);
  EXPECT_EQ(h.EventCount(IDS_LOGOUT_TIME_MATCHES), 1);
  // Someone logged in and out meanwhile.
  h.banner = PatrolHarness::Banner({patroltest::kWelcome, patroltest::kLastLogoutLine + "2026/12/27 05:30:00"});
  ASSERT_EQ(h.Run(), PATROL_DONE);
  EXPECT_EQ(h.EventCount(IDS_LOGOUT_TIME_DIFFERS), 1);
  const std::vector<std::string> texts = h.EventTexts();
  const int differs = h.EventIndex(IDS_LOGOUT_TIME_DIFFERS);
  ASSERT_GE(differs, 0);
  // The event must name the time this program remembered, 05:06:07, and not just the 05:30:00 from
  // the banner. The second run logged out with the same date, so the remembered value has not
  // moved.
  EXPECT_NE(texts[static_cast<size_t>(differs)].find(FormatFileTime(ParseDateText(date, 0), 0)), std::string::npos);
  EXPECT_EQ(h.EventCount(IDS_LOGOUT_TIME_UNKNOWN), 1);
}

// A date that cannot be parsed does not fail the patrol; it leaves the remembered time unset, so
// the next banner's valid time has nothing to be compared with.
TEST(BannerLogoutTimes, AGarbledLogoutDateLeavesNoRememberedTime) {
  qvtest::Watchdog watchdog("garbled log-out date");
  PatrolHarness h;
  h.logoutDate = "yesterday";
  ASSERT_EQ(h.Run(), PATROL_DONE);
  EXPECT_FALSE(IsFileTimeSet(h.doc->m_timeLastLogout));
  h.banner = PatrolHarness::Banner({patroltest::kWelcome, patroltest::kLastLogoutLine + "2026/12/27 05:06:07"});
  ASSERT_EQ(h.Run(), PATROL_DONE);
  EXPECT_TRUE(h.HasEvent(IDS_LOGOUT_TIME_UNKNOWN));
}

// The notices line handles the notices at once: the options go out first, once.
struct NoticesCase {
  // Names the test, through CaseName.
  const char* fault;
  // Decides whether the place lies within the patrol's level: 0 does, 4 does not.
  int priority;      // of the notices place
  // 0 lets the step succeed; any other value becomes the result of the run.
  int noticesCode;   // set by the notices step
  bool marked;       // PLACE_NEW_NOTICES after the run
  bool noticesRead;  // the notices step ran from the banner
};

class BannerNotices : public ::testing::TestWithParam<NoticesCase> {};

// Runs a banner that announces new notices and follows the mark on their place. The mark may go
// only when the notices were read without an error, so that a failed or skipped reading can be
// made up later.
TEST_P(BannerNotices, TheNoticesAreReadAtOnceAndTheMarkKeptOnAFailure) {
  qvtest::Watchdog watchdog("banner notices");
  const NoticesCase& c = GetParam();
  PatrolHarness h;
  constexpr int kNotices = 10;
  h.Reserve(kNotices, c.priority);
  // A bit unrelated to the mark; it must survive, which shows that setting and clearing the mark
  // leaves the other flags alone.
  const DWORD otherFlags = 0x4000;
  h.Tree().SetFlagBits(kNotices, otherFlags, otherFlags);
  h.banner = PatrolHarness::Banner({patroltest::kWelcome, patroltest::kWeeklyNew});
  int bannerNotices = 0;
  // The flag is recorded because it differs by case: set when the notices are to be read now,
  // clear when just the titles are fetched.
  h.steps.ReadWeeklyNoticeTitles = [&](CPatrolSession&, CItemRecord* r, BOOL all) {
    h.log.Add("Titles@" + std::to_string(r->m_nIndex) + (all ? ":1" : ":0"));
    return 1;
  };
  h.steps.ReadWeeklyNotices = [&](CPatrolSession& s, CItemRecord* r) {
    // The number of commands the host has taken so far shows the order: "after 4" means that all
    // four options had gone out before the notices were read.
    h.log.Add("Notices@" + std::to_string(r->m_nIndex) + " after " + std::to_string(h.host->Commands().size()));
    ++bannerNotices;
    // The code goes through the context; the step itself still returns 0.
    if (c.noticesCode) s.GetContext()->SetResult(c.noticesCode);
    return 0;
  };
  const int result = h.Run();
  EXPECT_EQ(result, c.noticesCode);
  const Commands commands = h.host->Commands();
  // Reading from the banner needs the options early, and the rest of the run must not send them a
  // second time.
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "SET FF OFF"), 1);
  EXPECT_EQ((h.Tree().GetFlags(kNotices) & PLACE_NEW_NOTICES) != 0, c.marked);
  EXPECT_EQ(h.Tree().GetFlags(kNotices) & otherFlags, otherFlags);
  if (c.noticesRead) {
    // Stops the test before the two entries below are indexed. More entries are allowed, so only
    // the first two are fixed.
    ASSERT_GE(h.log.Entries().size(), 2u);
    EXPECT_EQ(h.log.Entries()[0], "Titles@10:1");
    EXPECT_EQ(h.log.Entries()[1], "Notices@10 after 4");
  } else {
    // Outside the level and nothing reserved: the titles only, and the mark stays for later.
    EXPECT_EQ(h.log.Entries(), std::vector<std::string>{"Titles@10:0"});
  }
}

// The first two rows differ only in the code, which alone decides whether the mark goes. The third
// fails nothing but lies outside the level, so its notices are not read and the mark stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, BannerNotices,
    ::testing::Values(NoticesCase{"notices read within the level lose their mark", 0, 0, false, true},
                      NoticesCase{"notices that end with a code keep their mark", 0, PATROL_UNEXPECTED, true, true},
                      NoticesCase{"notices outside the level keep their mark", 4, 0, true, false}),
    [](const auto& info) { return qvtest::CaseName(info.param.fault); });

// ---------------------------------------------------------------------------
// The end of a patrol, by the code the walk ended with.

struct EndCase {
  // Also the exit code expected from Run; 0 leaves the result untouched and the walk goes on
  // normally.
  int code;         // set by the first host-area step of the walk
  bool stayOnline;  // the root keeps the line
  // Overrides stayOnline: a program about to exit logs out and hangs up all the same.
  bool exitAfter;   // the program patrols and exits
  // BYE is sent, and with it the log-out event is expected.
  bool bye;
  bool off;  // the access network's prompt answered
  bool hangUp;
  bool garbled;  // 1118
  bool silent;   // 16867
  // Also the number of times the frame is told that the line stays up.
  int beeps;
};

class EndOfPatrol : public ::testing::TestWithParam<EndCase> {};

// Lets the first host-area step end the walk with a given code and checks what the run still does:
// say BYE, answer the network's prompt, hang up, and which events it logs.
TEST_P(EndOfPatrol, TheCodeDecidesTheLogOutAndTheHangUp) {
  qvtest::Watchdog watchdog("end of patrol");
  const EndCase& c = GetParam();
  PatrolHarness h;
  // Replaces the default ending by the access network's prompt, so a run that logs out with BYE
  // has to answer it with "off" as well.
  h.afterLogout = "\r\n*";
  h.frame->Patrol().SetExitAfterPatrol(c.exitAfter);
  if (c.stayOnline) h.Tree().SetFlagBits(0, ROOT_STAY_ONLINE, ROOT_STAY_ONLINE);
  h.steps.SendReservedMail = [&c, &h](CPatrolSession& s, CItemRecord*) {
    // Refused by the host: the access network takes over at once.
    if (c.code == PATROL_DOUBLE_LOGIN || c.code == PATROL_CROWDED) h.host->Send("\r\n*");
    if (c.code) s.GetContext()->SetResult(c.code);
    return 0;
  };
  EXPECT_EQ(h.Run(), c.code);
  // The options come before the walk and are therefore expected for every code. For a time-out,
  // bye and off add two lines: four options, BYE, off.
  Commands expected = kOptions;
  if (c.bye) expected.push_back("BYE");
  if (c.off) expected.push_back("off");
  EXPECT_EQ(h.host->Commands(), expected);
  EXPECT_EQ(h.HasEvent(IDS_HANGING_UP), c.hangUp);
  EXPECT_EQ(h.HasEvent(IDS_HOST_TEXT_GARBLED), c.garbled);
  EXPECT_EQ(h.HasEvent(IDS_HOST_SILENT), c.silent);
  EXPECT_EQ(h.HasEvent(IDS_LOGGED_OUT), c.bye);
  EXPECT_EQ(h.HasEvent(IDS_PATROL_DONE), c.code == 0);
  EXPECT_EQ(h.HasEvent(IDS_PATROL_STOPPED), c.code != 0);
  EXPECT_EQ(h.beeps.load(), c.beeps);
  EXPECT_EQ(h.frame->stayOnline, c.beeps);
}

// Builds a name from letters, digits and underscores, as GoogleTest requires: -3 becomes "minus3",
// and 0 with both flags "0_stay_online_but_exit_after_patrol". The three rows for PATROL_DONE need
// the suffix, because parameter names must be unique.
std::string EndCaseName(const ::testing::TestParamInfo<EndCase>& info) {
  const EndCase& c = info.param;
  std::string name = c.code < 0 ? "minus" + std::to_string(-c.code) : std::to_string(c.code);
  if (c.stayOnline) name += c.exitAfter ? "_stay_online_but_exit_after_patrol" : "_stay_online";
  return name;
}

// The codes fall into groups. After a normal end, a time-out, -3 or an unexpected text the host is
// still there, so the run logs out, leaves the network and hangs up. Double log-in and crowded
// skip BYE, and a password error only hangs up. The remaining codes send nothing more and log no
// hang-up. Just the row that keeps the line online without exiting beeps.
INSTANTIATE_TEST_SUITE_P(Codes, EndOfPatrol,
                         ::testing::Values(
                             //      code                      stay   exit   bye    off    hangup garbl  silent beeps
                             EndCase{PATROL_DONE, false, false, true, true, true, false, false, 0},
                             EndCase{PATROL_DONE, true, false, false, false, false, false, false, 1},
                             EndCase{PATROL_DONE, true, true, true, true, true, false, false, 0},
                             EndCase{PATROL_CANCELLED, false, false, false, false, false, false, false, 0},
                             EndCase{PATROL_TIMEOUT, false, false, true, true, true, false, true, 0},
                             EndCase{-3, false, false, true, true, true, false, false, 0},
                             EndCase{PATROL_LINE_LOST, false, false, false, false, false, false, false, 0},
                             EndCase{PATROL_UNEXPECTED, false, false, true, true, true, true, false, 0},
                             EndCase{PATROL_BUSY, false, false, false, false, false, false, false, 0},
                             EndCase{PATROL_NO_CONNECTION, false, false, false, false, false, false, false, 0},
                             EndCase{PATROL_MODEM_ERROR, false, false, false, false, false, false, false, 0},
                             EndCase{PATROL_PASSWORD_ERROR, false, false, false, false, true, false, false, 0},
                             EndCase{PATROL_DOUBLE_LOGIN, false, false, false, true, true, false, false, 0},
                             EndCase{PATROL_CROWDED, false, false, false, true, true, false, false, 0},
                             EndCase{PATROL_NEXT_ACCESS_POINT, false, false, false, false, false, false, false, 0},
                             EndCase{PATROL_FORUM_RENAMED, false, false, false, false, false, false, false, 0}),
                         EndCaseName);

// The access point's setting affects the hang-up alone: BYE is still sent, but the line stays
// connected after the session.
TEST(EndOfPatrol, TheLineStaysWhenTheAccessPointKeepsItAfterTheLogOut) {
  qvtest::Watchdog watchdog("no hang-up");
  PatrolHarness h;
  h.accessPoint.m_nDisconnectAfterLogout = 0;
  EXPECT_EQ(h.Run(), PATROL_DONE);
  EXPECT_EQ(h.host->Commands(), Join({kOptions, {"BYE"}}));
  EXPECT_FALSE(h.HasEvent(IDS_HANGING_UP));
  EXPECT_TRUE(h.frame->Line().IsConnected());
}

// ---------------------------------------------------------------------------
// The host and the line failing.

TEST(PatrolFailures, AHostThatStallsEndsTheRunWithATimeOutAndStillLogsOut) {
  qvtest::Watchdog watchdog("host stall");
  PatrolHarness h;
  // Far below the default of 3000 ms, so the expected time-out does not slow the test.
  h.timeoutMs = 300;
  h.host->RemoveAnswer("SET PAG OFF");
  EXPECT_EQ(h.Run(), PATROL_TIMEOUT);
  // Nothing is sent after the code but the log-out.
  EXPECT_EQ(h.host->Commands(), (Commands{"SET FF OFF", "SET MEN OFF", "SET PAG OFF", "BYE"}));
  EXPECT_TRUE(h.HasEvent(IDS_HOST_SILENT));
  EXPECT_TRUE(h.HasEvent(IDS_PATROL_STOPPED));
  // The event for a good log-in comes only after the options have been set, and this run stops at
  // the third of them.
  EXPECT_FALSE(h.HasEvent(IDS_LOGIN_OK));
}

// Unlike a stall, a lost line leaves nobody to log out from, so the command list ends at the
// option that was being sent.
TEST(PatrolFailures, ADroppedLineEndsTheRunWithoutBye) {
  qvtest::Watchdog watchdog("dropped line");
  PatrolHarness h;
  // The host goes without answering.
  h.host->RemoveAnswer("SET MEN OFF");
  // The answer is removed as well, so the drop is the only thing that can end the wait.
  h.host->DropAt("SET MEN OFF");
  EXPECT_EQ(h.Run(), PATROL_LINE_LOST);
  EXPECT_EQ(h.host->Commands(), (Commands{"SET FF OFF", "SET MEN OFF"}));
  EXPECT_TRUE(h.HasEvent(IDS_PATROL_STOPPED));
  EXPECT_FALSE(h.HasEvent(IDS_LOGGED_OUT));
}

// The welcome line alone is not enough to go on: without the closing prompt no option is sent, yet
// the run still tries to log out.
TEST(PatrolFailures, ABannerThatNeverEndsTimesOutAndLogsOut) {
  qvtest::Watchdog watchdog("endless banner");
  PatrolHarness h;
  h.timeoutMs = 300;
  // Written out by hand because PatrolHarness::Banner would add the closing prompt.
  h.banner = "\r\n" + patroltest::kWelcome + "\r\nstill talking";
  EXPECT_EQ(h.Run(), PATROL_TIMEOUT);
  EXPECT_EQ(h.host->Commands(), Commands{"BYE"});
  EXPECT_TRUE(h.HasEvent(IDS_HOST_SILENT));
}

// A failure during the log-out comes after the walk has finished, so it must not turn a completed
// patrol into a stopped one.
TEST(PatrolFailures, ALineLostDuringTheLogOutKeepsTheWalksResult) {
  qvtest::Watchdog watchdog("log-out without thanks");
  PatrolHarness h;
  // The host prints its log-out time and goes before it thanks.
  h.host->SetAnswer("BYE", "\r\n        LOG OUT \x81\x7c\x81\x7c\x81\x7c " + h.logoutDate + "\r\n");
  h.host->DropAt("BYE");
  EXPECT_EQ(h.Run(), PATROL_DONE);
  EXPECT_TRUE(h.HasEvent(IDS_PATROL_DONE));
  // The printed time alone does not count as a log-out; the event is missing because the thanks
  // never arrived.
  EXPECT_FALSE(h.HasEvent(IDS_LOGGED_OUT));
}

// Without automatic patrol the session ends after the log-in step: no option or BYE is sent, the
// patrol counter stays at its first value and the line is left up for the user.
TEST(PatrolRun, ALoginOnlySessionStopsAfterTheLogIn) {
  qvtest::Watchdog watchdog("log-in only");
  PatrolHarness h;
  EXPECT_EQ(h.Run(false), PATROL_DONE);
  EXPECT_TRUE(h.host->Commands().empty());
  EXPECT_FALSE(h.HasEvent(IDS_LOGIN_OK));
  EXPECT_FALSE(h.HasEvent(IDS_PATROL_DONE));
  EXPECT_EQ(h.doc->GetPatrolCounter(), 1);
  EXPECT_TRUE(h.frame->Line().IsConnected());
}

TEST(PatrolRun, ACancelledConnectIsReportedAndEndsTheRun) {
  qvtest::Watchdog watchdog("cancelled connect");
  PatrolHarness h;
  // The step returns 0 even though it was cancelled; the run learns of it from the result in the
  // context.
  h.steps.Connect = [](CPatrolSession& s) {
    s.GetContext()->SetResult(PATROL_CANCELLED);
    return 0;
  };
  h.steps.Login = [&h](CPatrolSession&) {
    h.log.Add("Login");
    return 0;
  };
  EXPECT_EQ(h.Run(), PATROL_CANCELLED);
  EXPECT_TRUE(h.HasEvent(IDS_CONNECT_CANCELLED));
  // The log-in step would have left an entry, so an empty log shows that it was never called.
  EXPECT_TRUE(h.log.Entries().empty());
  // A cancel while connecting has its own event. In the walk the same code is reported as a
  // stopped patrol, as the EndOfPatrol cases expect.
  EXPECT_FALSE(h.HasEvent(IDS_PATROL_STOPPED));
}

}  // namespace
