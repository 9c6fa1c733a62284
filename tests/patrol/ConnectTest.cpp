// The connect loop and its attempts on a patrol thread: the modem dialogue
// through the fake port, the redial order over the access points, the
// telephony attempt against its UI-thread handler, the Telnet attempt over
// loopback sockets.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ConnectFixture.h"
#include "line/LineStrings.h"
#include "patrol/PatrolSession.h"
#include "platform/FrameMessages.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {

using linetest::ConnectTest;
using linetest::FarSide;
using linetest::HayesModem;

// The number dialled in a dial command ("ATDT123\r" gives "123").
std::string Dialled(const std::string& command) {
  const size_t d = command.find("DT");
  // The 3 stands for "DT" and the closing CR. For "ATDT123\r" d is 2 and the size 8, so 8 - 2 - 3
  // = 3 characters are taken: "123". A command without "DT" comes back whole.
  return d == std::string::npos ? command : command.substr(d + 2, command.size() - d - 3);
}

// The numbers dialled so far, in order. Init strings are left out because they hold no "DT"; tests
// also poll this while the session is still running.
std::vector<std::string> Dials(const FarSide& far) {
  std::vector<std::string> dials;
  for (const std::string& t : far.Taken()) {
    if (t.find("DT") != std::string::npos) dials.push_back(Dialled(t));
  }
  return dials;
}

// Three enabled points are dialled in the first pass and again in each of the two redial rounds: 3
// * (1 + 2) = 9 dials, with one redial wait before each round, so two in all.
TEST_F(ConnectTest, FailedDialsGoThroughTheEnabledPointsInRoundsThenGiveUp) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("redial rounds");
  CAccessPoint disabled = SerialPoint("off", "9");
  disabled.m_nEnable = 0;
  UseList({SerialPoint("one", "1"), disabled, SerialPoint("two", "2"), SerialPoint("three", "3")});
  list.m_nRedial = 1;
  list.m_nRedialMaxCount = 2;
  // Sixty seconds, which the fixture's divisor of 1000 brings down to about 60 ms a wait.
  list.m_nRedialInterval = 60;
  FarSide far(port, HayesModem([](const std::string&) { return "BUSY"; }));
  const int code = RunSession([](CPatrolSession& s) { s.Connect(); });

  EXPECT_EQ(code, PATROL_BUSY);
  EXPECT_EQ(Dials(far), (std::vector<std::string>{"1", "2", "3", "1", "2", "3", "1", "2", "3"}))
      << "the disabled one is never dialled";
  EXPECT_EQ(h.doc.CountEvent(IDS_BUSY), 9);
  EXPECT_EQ(h.doc.CountEvent(IDS_REDIAL_WAITING), 2);
  EXPECT_EQ(h.line().GetRedialRounds(), 2);
  EXPECT_EQ(port->opens, 9) << "each attempt opens the port afresh";
  EXPECT_FALSE(port->open) << "the last failed attempt closed its port too";
  EXPECT_FALSE(h.context().connecting.load());
  // One state for the whole loop: the nine attempts do not announce the connecting state again.
  EXPECT_EQ(h.frame.patrolStates, std::vector<int>{PATROL_STATE_CONNECTING});
  // Each attempt names its access point.
  std::vector<std::string> names;
  // Read from the events directly, because Outcomes leaves out the connecting notices.
  for (const auto& e : h.doc.events) {
    if (e.id == IDS_CONNECTING_TO) names.push_back(e.argument);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"one", "two", "three", "one", "two", "three", "one", "two", "three"}));
  ASSERT_TRUE(h.context().accessPoint) << "the last working copy is kept";
  EXPECT_EQ(h.context().accessPoint->m_strAPName, "three");
}

TEST_F(ConnectTest, ABusyFirstPointIsFollowedByTheNextThroughAReopenedPort) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("next access point");
  UseList({SerialPoint("one", "1"), SerialPoint("two", "2")});
  FarSide far(port, HayesModem([](const std::string& d) {
                // HayesModem passes the command without its CR, so what follows "DT" is the bare
                // number and can be compared with "1".
                return d.substr(d.find("DT") + 2) == "1" ? "BUSY" : "CONNECT 9600";
              }));
  EXPECT_EQ(RunSession([](CPatrolSession& s) { s.Connect(); }), PATROL_DONE);
  EXPECT_EQ(Dials(far), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(port->opens, 2);
  // The failed first attempt closed its port before the second opened it again, hence two opens
  // but one close.
  EXPECT_EQ(port->closes, 1);
  EXPECT_TRUE(port->open) << "the connected attempt keeps its port";
  EXPECT_EQ(Outcomes(), std::vector<UINT>{IDS_BUSY});
  EXPECT_FALSE(h.line().IsAtDialPhase()) << "the phase never outlives the attempt";
}

TEST_F(ConnectTest, ACancelDuringTheDialEndsTheLoopWithoutTheNextPoint) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("cancel while dialling");
  UseList({SerialPoint("one", "1"), SerialPoint("two", "2")});
  // An empty result still yields the echo and blank lines but no result word, so the session goes
  // on waiting for one.
  FarSide far(port, HayesModem([](const std::string&) { return ""; }));  // the call never answers
  // Started directly instead of through RunSession, because the test has to act while the session
  // is still dialling.
  h.StartSession([](CPatrolSession& s) {
    s.GetContext()->timeout = 5000;
    s.Connect();
  });
  // Waits until the modem has taken the dial command. A cancel sent earlier could hit the init
  // strings and would not test the dial.
  ASSERT_TRUE(h.ServeUntil([&] { return Dials(far).size() == 1; }));
  // The result goes first and the event second: the event wakes the session, which must then find
  // the cancel code already there.
  h.context().SetResult(PATROL_CANCELLED);
  h.context().abort.Set();
  ASSERT_TRUE(h.JoinSession());
  EXPECT_EQ(h.context().result.load(), PATROL_CANCELLED);
  // Index 0 is still the first point; moving on to "two" would have made it 1.
  EXPECT_EQ(h.line().GetAccessPointIndex(), 0) << "no next access point after a cancel";
  EXPECT_FALSE(h.context().connecting.load());
}

// The redial setting keeps its default here. The end of the list therefore ends the loop after one
// dial, without a redial wait, and the result is that of the last attempt.
TEST_F(ConnectTest, WithoutRedialTheLastPointGivesUp) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("no redial");
  UseList({SerialPoint("one", "1")});
  FarSide far(port, HayesModem([](const std::string&) { return "NO CARRIER"; }));
  EXPECT_EQ(RunSession([](CPatrolSession& s) { s.Connect(); }), PATROL_NO_CONNECTION);
  EXPECT_EQ(Dials(far).size(), 1u);
  EXPECT_EQ(h.doc.CountEvent(IDS_REDIAL_WAITING), 0);
}

TEST_F(ConnectTest, ACancelDuringTheRedialWaitEndsItAndResetsTheAbortEvent) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("cancel redial wait");
  UseList({SerialPoint("one", "1")});
  list.m_nRedial = 1;
  list.m_nRedialInterval = 3600;  // an hour, even scaled: only the cancel ends it
  // Undoes the fixture's scaling. Divided by 1000 the hour would be 3.6 seconds, and the wait
  // could run out without the cancel.
  h.context().timeDivisor = 1;
  FarSide far(port, HayesModem([](const std::string&) { return "BUSY"; }));
  h.StartSession([](CPatrolSession& s) { s.Connect(); });
  ASSERT_TRUE(h.ServeUntil([&] { return h.doc.CountEvent(IDS_REDIAL_WAITING) == 1; }));
  // Just the event is set, with no result code, so it is the event alone that must break the wait.
  h.context().abort.Set();
  ASSERT_TRUE(h.JoinSession());
  // A set event left behind would cancel whatever next waits on it.
  EXPECT_FALSE(h.context().abort.IsSet());
  EXPECT_EQ(Dials(far).size(), 1u);
}

TEST_F(ConnectTest, NoEnabledPointAsksForTheSettingsAndEndsTheAutoPatrol) {
  qvtest::TempDir dir;
  CAccessPoint off = SerialPoint("off", "1");
  off.m_nEnable = 0;
  int sheets = 0;
  // Counts how often the settings sheet is asked for. It has to be installed before UseList, since
  // selecting the first point is what opens it.
  h.line().SetConnectionSheet([&](ConnectionSheetData&) {
    ++sheets;
    return false;
  });
  // Switched on beforehand, so that the 0 checked below shows that the failed selection turned it
  // off.
  h.context().autoPatrol = 1;
  UseList({off});
  EXPECT_EQ(h.line().GetAccessPointIndex(), 0);
  EXPECT_EQ(h.doc.boxes, (std::vector<std::pair<UINT, UINT>>{{IDS_NO_ACCESS_POINT, MB_ICONEXCLAMATION}}));
  EXPECT_EQ(h.context().autoPatrol.load(), 0);
  EXPECT_EQ(sheets, 1);
}

TEST_F(ConnectTest, ARedialRoundWithEveryPointDisabledMeanwhileGivesUp) {
  qvtest::TempDir dir;
  UseList({SerialPoint("one", "1")});
  list.m_nRedial = 1;
  // Changes the list's entry after UseList has made the working copy. The two are separate
  // records, which is why the copy can still say "one" below.
  list.GetAt(0)->m_nEnable = 0;  // the sheet disabled it during the patrol
  EXPECT_EQ(h.line().NextAccessPoint(), 0);
  ASSERT_TRUE(h.context().accessPoint);
  EXPECT_EQ(h.context().accessPoint->m_strAPName, "one") << "the working copy is never freed under its readers";
}

// One modem answer to the dial with the result code and the events it must give. The fault text is
// printed with a failed check to tell the rows apart.
struct ModemCase {
  const char* fault;
  std::string answer;  // what the modem sends after the dial's echo
  int code;
  std::vector<UINT> events;
};

class ModemOutcomes : public ConnectTest, public ::testing::WithParamInterface<ModemCase> {};

TEST_P(ModemOutcomes, GiveTheirCodesAndEvents) {
  const ModemCase& c = GetParam();
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("modem outcome");
  // Bounds the row whose answer holds no result word: it ends after 300 ms instead of 3 seconds.
  // RunSession copies the value when it starts, so it must be set before that call.
  matcherTimeout = 300;
  UseList({SerialPoint("one", "1")});
  FarSide far(port, HayesModem([&](const std::string&) { return c.answer; }));
  // Runs a single modem attempt without the loop of Connect, so neither a next point nor a redial
  // can add events.
  EXPECT_EQ(RunSession([](CPatrolSession& s) { s.DialComModem(); }), c.code) << c.fault;
  EXPECT_EQ(Outcomes(), c.events) << c.fault;
  EXPECT_FALSE(h.line().IsAtDialPhase()) << c.fault;
}

// The five refusals from NO CARRIER to DELAYED share one code and one event, while BUSY and ERROR
// have their own. The time-out gives a code but no event. Names are made from the index because
// GoogleTest does not accept spaces or punctuation in them.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModemOutcomes,
    ::testing::Values(ModemCase{"CONNECT with a speed", "CONNECT 28800/V42BIS", PATROL_DONE, {}},
                      ModemCase{"RING is ignored", "RING\r\n\r\nCONNECT", PATROL_DONE, {}},
                      ModemCase{"BUSY", "BUSY", PATROL_BUSY, {IDS_BUSY}},
                      ModemCase{"NO CARRIER", "NO CARRIER", PATROL_NO_CONNECTION, {IDS_NO_CONNECTION}},
                      ModemCase{"NO ANSWER", "NO ANSWER", PATROL_NO_CONNECTION, {IDS_NO_CONNECTION}},
                      ModemCase{"NO DIALTONE", "NO DIALTONE", PATROL_NO_CONNECTION, {IDS_NO_CONNECTION}},
                      ModemCase{"FORBIDDEN", "FORBIDDEN", PATROL_NO_CONNECTION, {IDS_NO_CONNECTION}},
                      ModemCase{"DELAYED", "DELAYED", PATROL_NO_CONNECTION, {IDS_NO_CONNECTION}},
                      ModemCase{"ERROR to the dial", "ERROR", PATROL_MODEM_ERROR, {IDS_MODEM_ERROR}},
                      ModemCase{"garbage, then nothing: a time-out", "%$#garbage", PATROL_TIMEOUT, {}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(ConnectTest, AnErrorToAnInitStringStopsBeforeTheDial) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("init error");
  UseList({SerialPoint("one", "1")});
  FarSide far(port, HayesModem([](const std::string&) { return "CONNECT"; },
                               [](const std::string& command) { return command.find("&C1") != std::string::npos; }));
  EXPECT_EQ(RunSession([](CPatrolSession& s) { s.DialComModem(); }), PATROL_MODEM_ERROR);
  // "&C1" occurs in the second init string and draws the ERROR there. Neither the third string nor
  // a dial command may follow it.
  EXPECT_EQ(far.Taken(), (std::vector<std::string>{"ATZ\r", "ATE1Q0V1&C1&D2&S1S0=0\r"}));
  EXPECT_EQ(Outcomes(), std::vector<UINT>{IDS_MODEM_ERROR});
  EXPECT_FALSE(h.line().IsAtDialPhase());
}

TEST_F(ConnectTest, InitStringsAreCutEmptyOnesSkippedAndNoEchoAwaited) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("init strings");
  CAccessPoint ap = SerialPoint("one", "1");
  // 202 bytes in all, well over the 126 that are sent before the CR.
  ap.m_strInit1 = "AT" + std::string(200, 'Q');
  ap.m_strInit2 = "";
  ap.m_strInit3 = "AT&F";
  UseList({ap});
  // A modem without echo: only the result words come back.
  FarSide far(port, [](const std::string& text) -> std::optional<std::string> {
    if (text.back() != '\r') return std::nullopt;
    // Result words come without the command in front of them. A session that insisted on its echo
    // would time out here.
    return text.find("DT") != std::string::npos ? "\r\nCONNECT\r\n" : "\r\nOK\r\n";
  });
  EXPECT_EQ(RunSession([](CPatrolSession& s) { s.DialComModem(); }), PATROL_DONE);
  // The cut first string, the third string and the dial. The empty second string must not show up
  // as a lone CR, which would make this four.
  ASSERT_EQ(far.Taken().size(), 3u);
  EXPECT_EQ(far.Taken()[0], "AT" + std::string(124, 'Q') + "\r") << "126 bytes and the CR";
  EXPECT_EQ(far.Taken()[1], "AT&F\r");
  EXPECT_EQ(far.Taken()[2], "ATDT1\r");
}

TEST_F(ConnectTest, APortThatDoesNotOpenIsAModemError) {
  qvtest::TempDir dir;
  CAccessPoint ap = SerialPoint("one", "1");
  // No far side is set up, because the attempt fails at the opening of the port, before anything
  // is written.
  ap.m_nPort = 12;
  UseList({ap});
  EXPECT_EQ(RunSession([](CPatrolSession& s) { s.DialComModem(); }), PATROL_MODEM_ERROR);
  EXPECT_EQ(Outcomes(), std::vector<UINT>{IDS_PORT_NOT_GIVEN}) << "a port above 9 is reported when it is opened";
}

TEST_F(ConnectTest, ConnectWithAnAlwaysOnCarrierDeclaresTheConnection) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("carrier always on");
  CAccessPoint ap = SerialPoint("one", "1");
  ap.m_nCdAlwaysOn = 1;
  UseList({ap});
  FarSide far(port, HayesModem([](const std::string&) { return "CONNECT 9600"; }));
  EXPECT_EQ(RunSession([](CPatrolSession& s) { s.Connect(); }), PATROL_DONE);
  // The session may end before the UI thread has handled the connection, so the test serves on
  // until the line reports it.
  EXPECT_TRUE(h.ServeUntil([&] { return h.line().IsConnected(); }));
  EXPECT_EQ(h.doc.CountEvent(IDS_CONNECTED), 1);
}

TEST_F(ConnectTest, ALineThatIsUpLogsInAgainWithoutDialling) {
  qvtest::TempDir dir;
  UseList({SerialPoint("one", "1")});
  // Marks the line as up before the session starts. Connect must then finish without opening the
  // port or reporting an event, and leave the re-login route in the working copy for the steps
  // that follow.
  h.context().connected = 1;
  EXPECT_EQ(RunSession([](CPatrolSession& s) { s.Connect(); }), PATROL_DONE);
  EXPECT_EQ(h.context().accessPoint->m_nRoute, ROUTE_RELOGIN);
  EXPECT_EQ(port->opens, 0);
  EXPECT_TRUE(h.doc.events.empty());
}

// One dial command and what it is built from. The prefix is that of an outside line, placeAreaCode
// is the caller's own area code, and an expected "refused" stands for no command at all.
struct DialCase {
  const char* fault;
  int route;
  int dialType;
  const char* areaCode;
  const char* prefix;
  const char* placeAreaCode;
  const char* expected;
};

// BuildDialCommand is static and works from its arguments, so these cases need no harness, port or
// session.
class DialCommands : public ::testing::TestWithParam<DialCase> {};

TEST_P(DialCommands, AreBuiltFromTheRouteTheDialTypeAndTheNumbers) {
  const DialCase& c = GetParam();
  CAccessPoint ap;
  ap.m_nRoute = c.route;
  ap.m_nDialType = c.dialType;
  // Four different texts, so the expected command shows which pair the route selected: \N2 with
  // %C0 for routes 0 and 1, \N3 with %C1 for routes 2, 5 and 7.
  ap.m_strV42 = "\\N3";
  ap.m_strCompress = "%C1";
  ap.m_strMNP = "\\N2";
  ap.m_strNoCompress = "%C0";
  ap.m_strAreaCode = c.areaCode;
  ap.m_strPhoneNumber = "1234-5678";
  // An empty optional is turned into "refused", so that refusals fit the same table as built
  // commands.
  EXPECT_EQ(CPatrolSession::BuildDialCommand(ap, c.prefix, c.placeAreaCode).value_or("refused"), c.expected) << c.fault;
}

// The parts come in the order AT, modem options, D with T or P, prefix, area code, number, CR.
// Area code "03" dialled from "06" gives "0 3 " before the number: the trunk 0 is split off and a
// space follows each part. From "03" or "3" it is dropped, as the comparison ignores the leading
// 0. A CR inside a number part would end the command early, so no command is built.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialCommands,
    ::testing::Values(
        DialCase{"route 0 takes MNP and no compression", 0, 0, "", "", "", "AT\\N2%C0DT1234-5678\r"},
        DialCase{"route 1 takes MNP and no compression", 1, 1, "", "", "", "AT\\N2%C0DP1234-5678\r"},
        DialCase{"route 2 takes V.42 and compression", 2, 0, "", "", "", "AT\\N3%C1DT1234-5678\r"},
        DialCase{"route 5 takes V.42 and compression", 5, 0, "", "", "", "AT\\N3%C1DT1234-5678\r"},
        DialCase{"route 7 takes V.42 and compression", 7, 1, "", "", "", "AT\\N3%C1DP1234-5678\r"},
        DialCase{"dial type 2 puts neither T nor P", 2, 2, "", "", "", "AT\\N3%C1D1234-5678\r"},
        DialCase{"another area code is dialled with its trunk 0", 2, 0, "03", "", "06", "AT\\N3%C1DT0 3 1234-5678\r"},
        DialCase{"the caller's own area code is not dialled", 2, 0, "03", "", "03", "AT\\N3%C1DT1234-5678\r"},
        DialCase{"own area code given without its 0", 2, 0, "03", "", "3", "AT\\N3%C1DT1234-5678\r"},
        DialCase{"an area code without an own one is dialled", 2, 0, "045", "", "", "AT\\N3%C1DT0 45 1234-5678\r"},
        DialCase{"the outside-line prefix comes first", 0, 0, "03", "0,", "06", "AT\\N2%C0DT0, 0 3 1234-5678\r"},
        DialCase{"a prefix without an area code", 2, 1, "", "9", "", "AT\\N3%C1DP9 1234-5678\r"},
        DialCase{"a number holding a CR is no command", 2, 0, "\r03", "", "", "refused"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(ConnectTest, TheTelephonyAttemptIsLostWithoutATelephonyLine) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("telephony attempt");
  CAccessPoint ap = SerialPoint("tapi", "1");
  ap.m_nLine = ACCESS_LINE_TAPI;
  UseList({ap});
  EXPECT_EQ(RunSession([](CPatrolSession& s) { s.DialTapiLine(); }), PATROL_LINE_LOST) << "no telephony line loaded";
}

// A loopback listener; connects complete into its backlog without an accept.
// A backlog of 0 holds one connection: once that is filled, the kernel drops
// further connects' SYNs and they stay in progress.
class Listener {
 public:
  // Port 0 lets the kernel choose a free port, which Port then reports. A failed bind or listen
  // does not throw: fd_ becomes -1 and the caller has to ask Listening.
  Listener(const char* address, int port, int backlog = 4) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address, &sa.sin_addr);
    // Lets the fixed ports be bound again while connections of an earlier run are still in
    // TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd_, backlog) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~Listener() {
    // The filling connections are held until here; closed earlier, they would no longer be sure to
    // keep the queue full.
    for (int fd : filler_) ::close(fd);
    if (fd_ >= 0) ::close(fd_);
  }
  bool Listening() const { return fd_ >= 0; }
  sockaddr_in Address() const {
    sockaddr_in sa{};
    // Asks the socket instead of keeping the constructor's argument, since the port is known only
    // after the bind when 0 was given.
    socklen_t len = sizeof sa;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    return sa;
  }
  int Port() const { return ntohs(Address().sin_port); }
  // Fills the backlog with a connection of the test's own.
  bool Fill() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in sa = Address();
    // Stored before the connect, so the destructor closes the socket even when the connect fails.
    filler_.push_back(fd);
    return ::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
  }

 private:
  int fd_ = -1;
  std::vector<int> filler_;
};

// A loopback port on which nothing listens.
int ClosedPort() {
  // Binding to port 0 finds a number that is free. The probe's destructor stops the listening on
  // return, after which a connect to that port is refused.
  Listener probe("127.0.0.1", 0);
  return probe.Port();
}

std::string Dotted(const sockaddr_in& sa) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &sa.sin_addr, text, sizeof text);
  return text;
}

// One host and port text with the outcome it must have. The last two fields matter for rows that
// end in PATROL_DONE; a portNumber of 0 there means the port the listener was given.
struct TelnetCase {
  const char* fault;
  const char* name;
  const char* port;  // nullptr: the number of a free port that is listened on
  int code;
  std::vector<UINT> events;
  const char* address;  // what the Telnet line is given
  int portNumber;
};

class TelnetAttempts : public ConnectTest, public ::testing::WithParamInterface<TelnetCase> {};

// The access point's host and port are resolved before the line is asked for
// a connection; the line is given the address and connects to it. Where the
// resolved port cannot be listened on here (another program holds it), only
// what the line was given is checked.
TEST_P(TelnetAttempts, ResolveTheHostAndPortFirst) {
  const TelnetCase& c = GetParam();
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("telnet attempt");
  // Filled just for the rows that should connect, and kept to the end of the test so that the line
  // still finds its listener during the session.
  std::optional<Listener> listener;
  std::string portText = c.port ? c.port : "";
  if (c.code == PATROL_DONE) {
    listener.emplace(c.address, c.portNumber);
    // The row cannot know a port chosen by the kernel, so its text is made here, once the listener
    // is bound.
    if (!c.port) portText = std::to_string(listener->Port());
  }
  CAccessPoint ap;
  ap.m_nLine = ACCESS_LINE_TELNET;
  ap.m_strTelnetName = c.name;
  ap.m_strTelnetPort = portText;
  UseList({ap});
  const int result = RunSession([](CPatrolSession& s) { s.ConnectTelnet(); });
  if (c.code != PATROL_DONE) {
    EXPECT_EQ(result, c.code) << c.fault;
    EXPECT_EQ(Outcomes(), c.events) << c.fault << ": the line is never asked";
    // Guards the back() in the next check, which is undefined on an empty vector.
    ASSERT_FALSE(h.doc.events.empty());
    // The event names the part that failed to resolve: the host for IDS_NO_HOST_INFO, otherwise
    // the port text. A failing row therefore has to give a port, never nullptr.
    EXPECT_EQ(h.doc.events.back().argument, c.events[0] == IDS_NO_HOST_INFO ? c.name : c.port) << c.fault;
    return;
  }
  // Checked even without a listener, because the address is resolved and handed over before the
  // connect can fail.
  const sockaddr_in& given = h.line().GetTelnetAddress();
  EXPECT_EQ(given.sin_family, AF_INET);
  EXPECT_EQ(Dotted(given), c.address) << c.fault;
  const int expectedPort = c.portNumber ? c.portNumber : listener->Port();
  EXPECT_EQ(ntohs(given.sin_port), expectedPort) << c.fault;
  ASSERT_FALSE(h.doc.events.empty());
  EXPECT_EQ(h.doc.events[0].id, IDS_TELNET_CONNECTING) << c.fault;
  EXPECT_EQ(h.doc.events[0].argument, c.address) << c.fault;
  // The fixed ports may be unavailable, as port 23 usually is without privileges. The outcome of
  // the connect then says nothing about the resolving.
  if (listener->Listening()) {
    EXPECT_EQ(result, PATROL_DONE) << c.fault;
    EXPECT_EQ(Outcomes(), c.events) << c.fault;
    EXPECT_TRUE(h.line().IsConnected()) << c.fault;
  } else {
    std::printf("%s: port %d is not free here; only the address given was checked\n", c.fault, expectedPort);
  }
}

// Two rows catch a port cut to 16 bits: 70000 would become 4464 and 65559 would become 23, both of
// them valid ports, so the range has to be checked on the full number. "23x" catches a parser that
// stops at the first non-digit. The row with the service "telnet" needs the system's service table
// to give 23.
INSTANTIATE_TEST_SUITE_P(
    Cases, TelnetAttempts,
    ::testing::Values(
        TelnetCase{"a dotted address and a numeric port",
                   "127.0.0.1",
                   nullptr,
                   PATROL_DONE,
                   {IDS_TELNET_CONNECTING, IDS_CONNECTED},
                   "127.0.0.1",
                   0},
        TelnetCase{"a name and a service",
                   "localhost",
                   "telnet",
                   PATROL_DONE,
                   {IDS_TELNET_CONNECTING, IDS_CONNECTED},
                   "127.0.0.1",
                   23},
        TelnetCase{"the highest port",
                   "127.0.0.2",
                   "65535",
                   PATROL_DONE,
                   {IDS_TELNET_CONNECTING, IDS_CONNECTED},
                   "127.0.0.2",
                   65535},
        TelnetCase{"an empty name", "", "23", PATROL_LINE_LOST, {IDS_NO_HOST_INFO}, "", 0},
        TelnetCase{"a name that does not resolve", "nohost.invalid", "23", PATROL_LINE_LOST, {IDS_NO_HOST_INFO}, "", 0},
        TelnetCase{"256.1.2.3 is no dotted address", "256.1.2.3", "23", PATROL_LINE_LOST, {IDS_NO_HOST_INFO}, "", 0},
        TelnetCase{"0.0.0.0 is no address", "0.0.0.0", "23", PATROL_LINE_LOST, {IDS_NO_HOST_INFO}, "", 0},
        TelnetCase{"port 0", "127.0.0.1", "0", PATROL_LINE_LOST, {IDS_NO_SERVICE_INFO}, "", 0},
        TelnetCase{"a port above 65535 is not cut to 16 bits",
                   "127.0.0.1",
                   "70000",
                   PATROL_LINE_LOST,
                   {IDS_NO_SERVICE_INFO},
                   "",
                   0},
        TelnetCase{"65559 is not port 23", "127.0.0.1", "65559", PATROL_LINE_LOST, {IDS_NO_SERVICE_INFO}, "", 0},
        TelnetCase{"a negative port", "127.0.0.1", "-1", PATROL_LINE_LOST, {IDS_NO_SERVICE_INFO}, "", 0},
        TelnetCase{"digits with a tail", "127.0.0.1", "23x", PATROL_LINE_LOST, {IDS_NO_SERVICE_INFO}, "", 0},
        TelnetCase{
            "an unknown service", "127.0.0.1", "no-such-service", PATROL_LINE_LOST, {IDS_NO_SERVICE_INFO}, "", 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The address is numeric, so no name lookup takes part in the tests that use this point.
CAccessPoint TelnetPoint(int port) {
  CAccessPoint ap;
  ap.m_nLine = ACCESS_LINE_TELNET;
  ap.m_strAPName = "telnet";
  ap.m_strTelnetName = "127.0.0.1";
  ap.m_strTelnetPort = std::to_string(port);
  return ap;
}

TEST_F(ConnectTest, ARefusedTelnetConnectIsALostLineWithoutAConnection) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("telnet refused");
  // ClosedPort has released its probe by the time the session connects, so the kernel refuses at
  // once and no time-out is involved.
  UseList({TelnetPoint(ClosedPort())});
  EXPECT_EQ(RunSession([](CPatrolSession& s) { s.ConnectTelnet(); }), PATROL_LINE_LOST);
  EXPECT_EQ(Outcomes(), (std::vector<UINT>{IDS_TELNET_CONNECTING, IDS_NO_CONNECTION}));
  EXPECT_FALSE(h.line().IsConnected());
  EXPECT_EQ(h.line().GetSocket(), -1);
  // A refused connect must not start the connection clock.
  EXPECT_EQ(h.doc.clockStarts, 0);
}

TEST_F(ConnectTest, ATelnetConnectThatNeverCompletesIsLostAndItsSocketClosedBeforeTheNextPoint) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("telnet never connects");
  // Backlog 0 leaves room for one connection, which Fill takes. The session's own connect then
  // stays pending, neither accepted nor refused, and just the time limit can end it.
  Listener full("127.0.0.1", 0, 0);
  ASSERT_TRUE(full.Listening());
  ASSERT_TRUE(full.Fill());
  UseList({TelnetPoint(full.Port())});
  // The fixture's divisor turns the 120 seconds into about 120 ms. Connect is used rather than
  // ConnectTelnet, because closing the socket after the lost attempt is the loop's part.
  EXPECT_EQ(RunSession([](CPatrolSession& s) { s.Connect(); }), PATROL_LINE_LOST)
      << "no connection within the (scaled) 120 s";
  EXPECT_EQ(Outcomes(), (std::vector<UINT>{IDS_TELNET_CONNECTING})) << "no connection and no failed connect notice";
  EXPECT_EQ(h.line().GetSocket(), -1) << "the connect loop closed the socket before it gave up";
  EXPECT_EQ(h.doc.CountEvent(IDS_CONNECTED), 0);
  EXPECT_FALSE(h.line().IsConnected());
}

TEST_F(ConnectTest, ACancelDuringATelnetConnectEndsTheLoopAtOnce) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("cancel while connecting");
  Listener full("127.0.0.1", 0, 0);
  ASSERT_TRUE(full.Listening());
  ASSERT_TRUE(full.Fill());
  // Both points lead to the same full listener. If the loop went on after the cancel, the second
  // would add another connecting notice, which the count at the end would show.
  UseList({TelnetPoint(full.Port()), TelnetPoint(full.Port())});
  h.context().timeDivisor = 1;  // the whole 120 s wait
  h.StartSession([](CPatrolSession& s) {
    s.GetContext()->timeout = 5000;
    s.Connect();
  });
  // The notice shows that the attempt has begun, so the cancel meets the connect and not the steps
  // before it.
  ASSERT_TRUE(h.ServeUntil([&] { return h.doc.CountEvent(IDS_TELNET_CONNECTING) == 1; }));
  const auto start = std::chrono::steady_clock::now();
  h.context().SetResult(PATROL_CANCELLED);
  h.context().abort.Set();
  ASSERT_TRUE(h.JoinSession());
  // Far below the 120 seconds of the unscaled wait, so an end within 5 seconds can come only from
  // the cancel.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(h.context().result.load(), PATROL_CANCELLED);
  EXPECT_EQ(h.line().GetAccessPointIndex(), 0) << "no next access point after a cancel";
  EXPECT_EQ(h.doc.CountEvent(IDS_TELNET_CONNECTING), 1);
}

}  // namespace
