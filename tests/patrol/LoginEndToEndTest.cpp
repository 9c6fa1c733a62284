// Whole connects and log-ins against the simulated host over a pseudo-terminal
// "telephone line" with its modem emulator on the master side: the client
// dials, gets "CONNECT" and logs in along each route, checked against what
// the host took.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "LineHarness.h"
#include "line/ConnectionSettings.h"
#include "line/LineStrings.h"
#include "nifsim/Sim.h"
#include "nifsim/TranscriptOnFailure.h"
#include "patrol/PatrolSession.h"
#include "platform/FrameMessages.h"
#include "platform/Settings.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

// Runs the client's connect and log-in against a simulator and compares what both sides recorded.
// Each test describes the host in a nifsim::World, Start() turns it into a running simulator,
// Point() builds the access point, and Run() performs Connect and then Login on a session thread.
// Start() must come before Point(), which asks the simulator for its terminal path. The client may
// finish before the host has read its last line, so tests wait with HostTook() before they compare
// the full list of lines.
extern char** environ;

namespace {

using linetest::Harness;
using namespace std::chrono_literals;

// socat making a pseudo-terminal behind a link and joining it to the host's
// modem on a loopback port; ended by its pid.
class SocatRelay {
 public:
  // With wait-slave socat opens its TCP side only once a client has opened the terminal, so the
  // modem sees no connection before the port is in use.
  SocatRelay(const std::string& link, int modemPort) {
    std::vector<std::string> args = {"socat", "PTY,link=" + link + ",rawer,wait-slave",
                                     "TCP:127.0.0.1:" + std::to_string(modemPort)};
    std::vector<char*> argv;
    // argv points into the strings of `args`, so `args` must stay unchanged until the spawn, and
    // the list must end in a null pointer.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawnp(&pid_, "socat", nullptr, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
      return;
    }
    struct stat st {};
    // Waits for the link to appear, at most 500 tries of 10 ms, or 5 s. lstat looks at the link
    // itself and not at its target.
    for (int i = 0; i < 500 && ::lstat(link.c_str(), &st) != 0; ++i) std::this_thread::sleep_for(10ms);
  }
  ~SocatRelay() {
    // The check matters: kill with a pid of -1 would signal every process this user may signal.
    // After the signal, waitpid collects the child so that no zombie stays behind.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  bool Started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

constexpr char kUser[] = "ABC12345";
constexpr char kPassword[] = "pw-1";

class LoginEndToEnd : public ::testing::Test {
 protected:
  // The simulator gets either one pseudo-terminal or a modem on a TCP port, not both. The user is
  // added before the world is moved into the simulator.
  void Start(nifsim::World world, bool modemTcp = false) {
    world.user(kUser, kPassword);
    nifsim::SimOptions options;
    options.telnet = false;
    options.modemTcp = modemTcp;
    modemTcp_ = modemTcp;
    options.ptyLines = modemTcp ? 0 : 1;
    // The 60 s bound lies below the 90 s of the watchdog, so a stuck simulation reaches its own
    // limit first.
    options.bound = nifsim::Millis(60000);
    sim = std::make_unique<nifsim::Sim>(std::move(world), options);
    dump = std::make_unique<nifsim::TranscriptOnFailure>(*sim);
  }

  // A modem on port 1, mapped to the host's telephone line. A pty has no
  // carrier line: "CONNECT" declares the connection.
  CAccessPoint Point(int route, const std::string& number = "0312345678") {
    // Port number 1 finds its device through the "ComDevice1" setting. In TCP mode there is no
    // terminal to name, so the test has to write the setting itself.
    if (!modemTcp_) qv::Settings::App().WriteString("Settings", "ComDevice1", sim->ptyPath(0));
    CAccessPoint ap;
    ap.m_nLine = ACCESS_LINE_SERIAL;
    ap.m_nPort = 1;
    ap.m_nCdAlwaysOn = 1;
    ap.m_nRoute = route;
    ap.m_strPhoneNumber = number;
    ap.m_strAPName = "pty";
    return ap;
  }

  // Connect and log in on a patrol thread; the result code.
  int Run(const CAccessPoint& ap) {
    h.line().SetAccessPoint(ap);
    CPatrolContext::CopyField(h.context().userId, sizeof h.context().userId, kUser);
    CPatrolContext::CopyField(h.context().password, sizeof h.context().password, kPassword);
    h.context().timeDivisor = 20;
    h.StartSession([](CPatrolSession& s) {
      s.GetContext()->timeout = 5000;
      s.GetContext()->settleTime = 100;
      // Login runs only after a completed connect, so a failed dial keeps its own code, such as
      // PATROL_BUSY, as the session's result.
      if (s.Connect() == PATROL_DONE) s.Login();
    });
    EXPECT_TRUE(h.JoinSession(30000));
    return h.context().result.load();
  }

  // Serves until the host has taken a line equal to text.
  bool HostTook(const std::string& text) {
    // Compares whole lines, and a line taken at any earlier time counts too, so this cannot wait
    // for a second copy of the same text.
    return h.ServeUntil(
        [&] {
          const auto lines = sim->commandLines();
          return std::find(lines.begin(), lines.end(), text) != lines.end();
        },
        10000);
  }

  std::vector<std::string> Lines() const { return sim->commandLines(); }

  qvtest::TempDir dir;
  qvtest::Watchdog watchdog{"log-in end to end", std::chrono::seconds(90)};
  Harness h;
  // Declared before `dump`, which is built on *sim, so that `dump` is destroyed first.
  std::unique_ptr<nifsim::Sim> sim;
  std::unique_ptr<nifsim::TranscriptOnFailure> dump;
  bool modemTcp_ = false;
};

TEST_F(LoginEndToEnd, Route2InitsDialsAndLogsIn) {
  nifsim::World w;
  w.network.route = 2;
  Start(std::move(w));
  EXPECT_EQ(Run(Point(2)), PATROL_DONE);
  ASSERT_TRUE(HostTook(kPassword));
  // Three modem commands, the dial, the network's "C NIF", the service's "SVC", then the user and
  // the password. Equality also rules out repeated or extra lines.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"ATZ", "ATE1Q0V1&C1&D2&S1S0=0", "AT", "ATDT0312345678", "C NIF", "SVC",
                                               kUser, kPassword}));
  EXPECT_EQ(sim->dials(), std::vector<std::string>{"ATDT0312345678"});
}

struct RouteCase {
  const char* name;
  int route;
  std::vector<std::string> network;  // the lines the host takes after the dial, before "SVC"
  std::string script;
  std::string sent;  // bytes the client sends that make no line of their own
};

class LoginRoutes : public LoginEndToEnd, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(LoginRoutes, ReachTheServiceAndLogIn) {
  const RouteCase& c = GetParam();
  nifsim::World w;
  w.network.route = c.route;
  // The script routes need a host that prompts. The scripts wait for "ID:", the tail of this
  // prompt, and then send "NIFTY" and a CR.
  if (c.route == 6 || c.route == 7) w.network.script = {{"Host ID:", "NIFTY\r"}};
  Start(std::move(w));
  CAccessPoint ap = Point(c.route);
  ap.m_strScript = c.script;
  EXPECT_EQ(Run(ap), PATROL_DONE);
  ASSERT_TRUE(HostTook(kPassword));
  std::vector<std::string> expected = {"ATZ", "ATE1Q0V1&C1&D2&S1S0=0", "AT", "ATDT0312345678"};
  // The part between the dial and "SVC" is what differs by route. For fenics2 it is "@P" and "C
  // NIF", which makes 4 + 2 + 3 = 9 lines.
  expected.insert(expected.end(), c.network.begin(), c.network.end());
  for (const char* rest : {"SVC", kUser, kPassword}) expected.push_back(rest);
  EXPECT_EQ(Lines(), expected);
  // Some bytes do not show up in the list of lines. For fenics1 the list has "SVC" straight after
  // the dial, so only the raw transcript can prove that ".00+" went out between them.
  if (!c.sent.empty()) {
    EXPECT_NE(sim->transcript().bytes(nifsim::Direction::In).find(c.sent), std::string::npos);
  }
  EXPECT_TRUE(h.doc.CountEvent(IDS_LOGIN_FAILED) == 0);
  // Exactly these two states in this order, so a repeated or missing phase fails as well.
  EXPECT_EQ(h.frame.patrolStates, (std::vector<int>{PATROL_STATE_CONNECTING, PATROL_STATE_LOGGING_IN}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoginRoutes,
    ::testing::Values(RouteCase{"fenics1", 0, {}, "", "ATDT0312345678\r.00+SVC\r"},
                      RouteCase{"fenics2", 1, {"@P", "C NIF"}, "", ""}, RouteCase{"fenics35", 2, {"C NIF"}, "", ""},
                      RouteCase{"road7", 3, {"NIFTY", ""}, "", ""}, RouteCase{"cis", 4, {"", "NIFTY"}, "", ""},
                      RouteCase{"direct", 5, {}, "", ""}, RouteCase{"script", 6, {}, "[ID:]NIFTY'", "NIFTY\rSVC\r"},
                      RouteCase{"scripttelnet", 7, {}, "[ID:]*NIFTY'", "NIFTY\rSVC\r"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginEndToEnd, ADialThroughAPseudoTerminalOfSocatLogsIn) {
  nifsim::World w;
  w.network.route = 2;
  Start(std::move(w), true);
  const std::string link = dir.file("ttyQ1");
  SocatRelay socat(link, sim->modemPort());
  ASSERT_TRUE(socat.Started()) << "socat could not be started (is it installed?)";
  CAccessPoint ap = Point(2);
  // Point() leaves the device setting alone in TCP mode, so it is set here to socat's link, before
  // Run() opens the port.
  qv::Settings::App().WriteString("Settings", "ComDevice1", link);
  EXPECT_EQ(Run(ap), PATROL_DONE);
  ASSERT_TRUE(HostTook(kPassword));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"ATZ", "ATE1Q0V1&C1&D2&S1S0=0", "AT", "ATDT0312345678", "C NIF", "SVC",
                                               kUser, kPassword}));
}

TEST_F(LoginEndToEnd, ElevenRefusalsOfCNifGiveUpWithOff) {
  nifsim::World w;
  w.network.route = 2;
  // One refusal more than the client puts up with: the eleventh "C NIF" is its last, and no "SVC"
  // follows. The next test has the neighbouring case.
  w.network.cNifRefusals = 11;
  Start(std::move(w));
  EXPECT_EQ(Run(Point(2)), PATROL_LINE_LOST);
  ASSERT_TRUE(HostTook("off"));
  const auto lines = Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "C NIF"), 11);
  // Makes sure that stepping back two places from the end stays inside the list.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), (std::vector<std::string>{"off", ""}))
      << "a CR after leaving the network, then nothing";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "SVC"), 0);
  EXPECT_EQ(h.doc.CountEvent(IDS_LOGIN_FAILED), 1);
  EXPECT_TRUE(h.ServeUntil([&] { return !h.line().IsConnected(); })) << "the line was hung up";
}

TEST_F(LoginEndToEnd, TenRefusalsOfCNifStillLogIn) {
  nifsim::World w;
  w.network.route = 1;
  w.network.cNifRefusals = 10;
  Start(std::move(w));
  EXPECT_EQ(Run(Point(1)), PATROL_DONE);
  ASSERT_TRUE(HostTook(kPassword));
  const auto lines = Lines();
  // Ten refused tries and the eleventh accepted. The count equals that of the failing case, so the
  // result code and the missing event are what tell the two apart.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "C NIF"), 11);
  EXPECT_EQ(h.doc.CountEvent(IDS_LOGIN_FAILED), 0);
}

TEST_F(LoginEndToEnd, TheServiceSelectionAfterSvcIsAnsweredWithASecondSvc) {
  nifsim::World w;
  w.network.route = 5;
  // The host asks for the service again after the first "SVC". Route 5 sends nothing of its own
  // between the dial and the service, so both lines stand next to each other in the list.
  w.service.svcTwice = true;
  Start(std::move(w));
  EXPECT_EQ(Run(Point(5)), PATROL_DONE);
  ASSERT_TRUE(HostTook(kPassword));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"ATZ", "ATE1Q0V1&C1&D2&S1S0=0", "AT", "ATDT0312345678", "SVC", "SVC",
                                               kUser, kPassword}));
}

TEST_F(LoginEndToEnd, TheCrowdedServiceEndsTheLogInBeforeThePassword) {
  nifsim::World w;
  w.network.route = 5;
  w.service.crowded = nifsim::Crowded::BeforePassword;
  Start(std::move(w));
  EXPECT_EQ(Run(Point(5)), PATROL_CROWDED);
  // There is no wait with HostTook() here, because the password is the very line that must not
  // arrive.
  const auto lines = Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), kPassword), 0) << "the password is never sent";
  EXPECT_EQ(h.doc.CountEvent(IDS_LOGIN_FAILED), 1);
}

TEST_F(LoginEndToEnd, ALineThatIsUpLogsInAgainWithLog) {
  nifsim::World w;
  w.network.route = 5;
  Start(std::move(w));
  EXPECT_EQ(Run(Point(5)), PATROL_DONE);
  ASSERT_TRUE(HostTook(kPassword));
  // The second session skips the dial only if the line already counts as connected, so this must
  // hold before it starts.
  ASSERT_TRUE(h.ServeUntil([&] { return h.line().IsConnected(); }));
  // Drops the states of the first log-in. The callback below is also set only now, so both checks
  // at the end cover the second session alone.
  h.frame.patrolStates.clear();
  int cleared = 0;
  h.context().clearRememberedLogout = [&] { ++cleared; };
  // The next session finds the line up: no dial, the re-login route.
  h.StartSession([](CPatrolSession& s) {
    s.GetContext()->timeout = 5000;
    s.GetContext()->settleTime = 100;
    if (s.Connect() == PATROL_DONE) s.Login();
  });
  ASSERT_TRUE(h.JoinSession(30000));
  EXPECT_EQ(h.context().result.load(), PATROL_DONE);
  // HostTook() would be satisfied by the first password at once, so the wait counts two of them.
  ASSERT_TRUE(h.ServeUntil([&] {
    const auto lines = Lines();
    return std::count(lines.begin(), lines.end(), kPassword) == 2;
  }));
  // After the first password come only "LOG", the user and the password: no modem commands, no
  // dial and no "SVC".
  EXPECT_EQ(Lines(), (std::vector<std::string>{"ATZ", "ATE1Q0V1&C1&D2&S1S0=0", "AT", "ATDT0312345678", "SVC", kUser,
                                               kPassword, "LOG", kUser, kPassword}));
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(h.frame.patrolStates, std::vector<int>{PATROL_STATE_LOGGING_IN}) << "no connect phase";
}

// `result` is the modem's answer to the dial, `code` the session's result for it, and `event` the
// entry the document must then hold exactly once.
struct OutcomeCase {
  const char* name;
  const char* result;
  int code;
  UINT event;
};

class ModemThroughEmulator : public LoginEndToEnd, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(ModemThroughEmulator, GivesTheCodeAndEvent) {
  const OutcomeCase& c = GetParam();
  nifsim::World w;
  // The answer is tied to the number, which must be the default of Point() or the prepared answer
  // would not be met.
  w.dial("0312345678", c.result);
  Start(std::move(w));
  EXPECT_EQ(Run(Point(2)), c.code);
  EXPECT_EQ(h.doc.CountEvent(c.event), 1);
  EXPECT_EQ(sim->dials(), std::vector<std::string>{"ATDT0312345678"});
  EXPECT_FALSE(h.line().Line().IsPortOpen()) << "the failed attempt closed its port";
}

// Five different answers share PATROL_NO_CONNECTION; only BUSY and ERROR have codes of their own.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModemThroughEmulator,
    ::testing::Values(OutcomeCase{"busy", "BUSY", PATROL_BUSY, IDS_BUSY},
                      OutcomeCase{"nocarrier", "NO CARRIER", PATROL_NO_CONNECTION, IDS_NO_CONNECTION},
                      OutcomeCase{"noanswer", "NO ANSWER", PATROL_NO_CONNECTION, IDS_NO_CONNECTION},
                      OutcomeCase{"nodialtone", "NO DIALTONE", PATROL_NO_CONNECTION, IDS_NO_CONNECTION},
                      OutcomeCase{"forbidden", "FORBIDDEN", PATROL_NO_CONNECTION, IDS_NO_CONNECTION},
                      OutcomeCase{"delayed", "DELAYED", PATROL_NO_CONNECTION, IDS_NO_CONNECTION},
                      OutcomeCase{"error", "ERROR", PATROL_MODEM_ERROR, IDS_MODEM_ERROR}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginEndToEnd, AnErrorToAnInitStringIsAModemError) {
  nifsim::World w;
  // The emulator rejects "&C1", which is part of the second init string, so the attempt must end
  // before any number is dialled.
  w.modem.bad = {"&C1"};
  Start(std::move(w));
  EXPECT_EQ(Run(Point(2)), PATROL_MODEM_ERROR);
  EXPECT_EQ(h.doc.CountEvent(IDS_MODEM_ERROR), 1);
  EXPECT_TRUE(sim->dials().empty());
}

TEST_F(LoginEndToEnd, ABusyFirstPointIsFollowedByTheNextThroughAReopenedPort) {
  nifsim::World w;
  w.network.route = 2;
  // Only the first number is given a BUSY answer; the second has no entry and connects.
  w.dial("0311111111", "BUSY");
  Start(std::move(w));
  CConnectionSettings list;
  CAccessPoint busy = Point(2, "0311111111");
  busy.m_strAPName = "busy";
  list.Add(busy);
  list.Add(Point(2, "0322222222"));
  h.line().SetConnectionSettings(&list);
  ASSERT_TRUE(h.line().SelectFirstAccessPoint());
  // Run() calls Connect once, so moving on from the busy point happens inside that call, and the
  // result is that of the second point.
  EXPECT_EQ(Run(*h.line().GetSelectedAccessPoint()), PATROL_DONE);
  ASSERT_TRUE(HostTook(kPassword));
  EXPECT_EQ(sim->dials(), (std::vector<std::string>{"ATDT0311111111", "ATDT0322222222"}));
  // The three modem commands appear again before the second dial, because each attempt sets up the
  // modem from the start.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"ATZ", "ATE1Q0V1&C1&D2&S1S0=0", "AT", "ATDT0311111111", "ATZ",
                                               "ATE1Q0V1&C1&D2&S1S0=0", "AT", "ATDT0322222222", "C NIF", "SVC", kUser,
                                               kPassword}));
  EXPECT_EQ(h.doc.CountEvent(IDS_BUSY), 1);
}

}  // namespace
