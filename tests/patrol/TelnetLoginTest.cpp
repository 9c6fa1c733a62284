// Whole connects and log-ins over Telnet on a patrol thread: the access
// point's host and port resolved, the line connected through the main frame's
// request, the log-in along the route, each checked against what the
// simulated host took. Directly against its Telnet front, and with
// inetutils-telnetd in front of the host's stdio mode.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LineHarness.h"
#include "TelnetdServer.h"
#include "line/ConnectionSettings.h"
#include "line/LineStrings.h"
#include "nifsim/Sim.h"
#include "nifsim/TranscriptOnFailure.h"
#include "patrol/PatrolSession.h"
#include "platform/FrameMessages.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {

using linetest::Harness;
using linetest::TelnetdServer;

constexpr char kUser[] = "ABC12345";
constexpr char kPassword[] = "pw-1";

CAccessPoint TelnetPoint(int route, const std::string& host, int port) {
  CAccessPoint ap;
  ap.m_nLine = ACCESS_LINE_TELNET;
  ap.m_nRoute = route;
  ap.m_strAPName = "telnet";
  ap.m_strTelnetName = host;
  ap.m_strTelnetPort = std::to_string(port);
  return ap;
}

class TelnetLogin : public ::testing::Test {
 protected:
  // Connect and log in on a patrol thread; the result code.
  int Run(const CAccessPoint& ap) {
    h.line().SetAccessPoint(ap);
    return RunSelected();
  }
  int RunSelected() {
    CPatrolContext::CopyField(h.context().userId, sizeof h.context().userId, kUser);
    CPatrolContext::CopyField(h.context().password, sizeof h.context().password, kPassword);
    h.context().timeDivisor = 20;
    h.StartSession([](CPatrolSession& s) {
      s.GetContext()->timeout = 5000;
      s.GetContext()->settleTime = 100;
      if (s.Connect() == PATROL_DONE) s.Login();
    });
    EXPECT_TRUE(h.JoinSession(30000));
    return h.context().result.load();
  }

  std::vector<UINT> Events() const { return h.doc.EventIds(); }

  qvtest::TempDir dir;
  qvtest::Watchdog watchdog{"telnet log-in", std::chrono::seconds(90)};
  Harness h;
};

// Against the host's own Telnet front.
class TelnetFrontLogin : public TelnetLogin {
 protected:
  void Start(nifsim::World world) {
    world.user(kUser, kPassword);
    nifsim::SimOptions options;
    options.telnet = true;
    options.ptyLines = 0;
    options.bound = nifsim::Millis(60000);
    sim = std::make_unique<nifsim::Sim>(std::move(world), options);
    dump = std::make_unique<nifsim::TranscriptOnFailure>(*sim);
  }
  // What the host read, Telnet commands taken out.
  std::string HostRead() const { return sim->transcript().bytes(nifsim::Direction::In); }
  bool HostTook(const std::string& line) {
    return h.ServeUntil([&] {
      const auto lines = sim->commandLines();
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    });
  }

  std::unique_ptr<nifsim::Sim> sim;
  std::unique_ptr<nifsim::TranscriptOnFailure> dump;
};

TEST_F(TelnetFrontLogin, Route5ConnectsNegotiatesAndLogsIn) {
  Start(nifsim::World{});
  h.doc.settings.logMode = 1;
  h.doc.settings.logFolder = dir.path();
  EXPECT_EQ(Run(TelnetPoint(ROUTE_TELNET, "127.0.0.1", sim->telnetPort())), PATROL_DONE);
  ASSERT_TRUE(HostTook(kPassword));
  EXPECT_EQ(sim->commandLines(), (std::vector<std::string>{"SVC", kUser, kPassword}));
  EXPECT_EQ(HostRead(), std::string("SVC\r") + kUser + "\r" + kPassword + "\r") << "nothing else reached the host";
  EXPECT_EQ(sim->terminalType(), "UNKNOWN");
  EXPECT_EQ(Events(), (std::vector<UINT>{IDS_CONNECTING_TO, IDS_TELNET_CONNECTING, IDS_CONNECTED}));
  EXPECT_EQ(h.doc.events[1].argument, "127.0.0.1");
  EXPECT_EQ(h.frame.patrolStates, (std::vector<int>{PATROL_STATE_CONNECTING, PATROL_STATE_LOGGING_IN}));
  EXPECT_TRUE(h.line().IsConnected());
  EXPECT_EQ(h.doc.clockStarts, 1);
  // The communication log opened at the connection holds the host's text
  // without a byte of the negotiation, and never the password.
  ASSERT_TRUE(h.ServeUntil([&] {
    return sim->transcript().bytes(nifsim::Direction::Out).find("\x81\x84") != std::string::npos;
  })) << "the banner's prompt came";
  h.Serve(100);
  h.line().HangUp(FALSE);
  const std::string log = qvtest::ReadFileBytes(dir.file("NIFTY.LOG"));
  EXPECT_EQ(log, sim->transcript().bytes(nifsim::Direction::Out));
  EXPECT_EQ(log.find('\xFF'), std::string::npos);
  EXPECT_EQ(log.find(kPassword), std::string::npos);
}

TEST_F(TelnetFrontLogin, Route7RunsTheScriptOverANameResolvedConnection) {
  nifsim::World w;
  w.network.telnetRoute = ROUTE_SCRIPT_TELNET;
  w.network.script = {{"Host ID:", "NIFTY\r"}};
  Start(std::move(w));
  CAccessPoint ap = TelnetPoint(ROUTE_SCRIPT_TELNET, "localhost", sim->telnetPort());
  ap.m_strScript = "[ID:]*NIFTY'";
  EXPECT_EQ(Run(ap), PATROL_DONE);
  ASSERT_TRUE(HostTook(kPassword));
  EXPECT_EQ(HostRead(), std::string("NIFTY\rSVC\r") + kUser + "\r" + kPassword + "\r");
  EXPECT_EQ(h.doc.events[1].argument, "127.0.0.1");
  EXPECT_EQ(h.doc.CountEvent(IDS_LOGIN_FAILED), 0);
}

TEST_F(TelnetFrontLogin, ARefusedFirstPointIsLostAndTheNextOneLogsIn) {
  Start(nifsim::World{});
  CConnectionSettings list;
  CAccessPoint refused = TelnetPoint(ROUTE_TELNET, "127.0.0.1", linetest::FreePort());
  refused.m_strAPName = "refused";
  list.Add(refused);
  list.Add(TelnetPoint(ROUTE_TELNET, "127.0.0.1", sim->telnetPort()));
  h.line().SetConnectionSettings(&list);
  ASSERT_TRUE(h.line().SelectFirstAccessPoint());
  h.line().SetAccessPoint(*h.line().GetSelectedAccessPoint());
  EXPECT_EQ(RunSelected(), PATROL_DONE);
  ASSERT_TRUE(HostTook(kPassword));
  EXPECT_EQ(Events(), (std::vector<UINT>{IDS_CONNECTING_TO, IDS_TELNET_CONNECTING, IDS_NO_CONNECTION, IDS_CONNECTING_TO,
                                         IDS_TELNET_CONNECTING, IDS_CONNECTED}));
  EXPECT_EQ(h.doc.events[0].argument, "refused");
  EXPECT_EQ(sim->connections(), 1);
  EXPECT_EQ(sim->commandLines(), (std::vector<std::string>{"SVC", kUser, kPassword}));
  EXPECT_EQ(h.doc.clockStarts, 1) << "the refused point never started the connect clock";
}

struct LossCase {
  const char* name;
  bool closeAfterAccept;
  const char* dropAfter;  // the host drops the line after this command
};

class TelnetLoss : public TelnetFrontLogin, public ::testing::WithParamInterface<LossCase> {};

// A host that goes away ends the attempt or the log-in as a lost line at
// once, not by a time-out, and the password never goes out.
TEST_P(TelnetLoss, EndsTheLogInAsALostLine) {
  const LossCase& c = GetParam();
  nifsim::World w;
  w.telnet.closeAfterAccept = c.closeAfterAccept;
  Start(std::move(w));
  if (c.dropAfter) sim->faults().add(nifsim::FaultRule::OnCommand(c.dropAfter).drop());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run(TelnetPoint(ROUTE_TELNET, "127.0.0.1", sim->telnetPort())), PATROL_LINE_LOST);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "no wait ran into its time-out";
  EXPECT_EQ(HostRead().find(kPassword), std::string::npos);
  EXPECT_FALSE(h.line().IsConnected());
  EXPECT_EQ(h.line().GetSocket(), -1);
  EXPECT_EQ(h.doc.CountEvent(IDS_CONNECTED), h.doc.CountEvent(IDS_LINE_LOST)) << "a declared connection was lost";
}

INSTANTIATE_TEST_SUITE_P(Cases, TelnetLoss,
                         ::testing::Values(LossCase{"closes_after_accepting", true, nullptr},
                                           LossCase{"drops_after_svc", false, "^SVC$"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The host's stdio mode behind inetutils-telnetd under socat; the host's
// transcript file is written when it ends.
class TelnetdLogin : public TelnetLogin, public ::testing::WithParamInterface<int> {
 protected:
  // The host for one connection, started by the server through a script.
  std::string HostProgram(int route) {
    const std::string fixture = dir.file("host.json");
    std::ofstream(fixture) << R"({"users": [{"id": ")" << kUser << R"(", "password": ")" << kPassword
                           << R"("}], "network": {"telnet_route": )" << route
                           << R"(, "script": [{"send": "Host ID:", "expect": "NIFTY\r"}]}})";
    transcript = dir.file("transcript.txt");
    const std::string script = dir.file("host.sh");
    std::ofstream(script) << "#!/bin/sh\nexec '" << NIFSIM_PROGRAM << "' --stdio --fixture '" << fixture
                          << "' --transcript '" << transcript << "' --bound 30\n";
    ::chmod(script.c_str(), 0755);
    return script;
  }
  // The host's transcript, once it has ended.
  std::string Transcript() {
    std::string text;
    h.ServeUntil(
        [&] {
          std::ifstream in(transcript);
          std::ostringstream all;
          all << in.rdbuf();
          text = all.str();
          return text.find("connection ended\n") != std::string::npos;
        },
        10000);
    return text;
  }
  // What the host read, readable (CR as <CR>), from its transcript.
  static std::string Read(const std::string& transcriptText) {
    static const std::regex line(R"(^\[ *[0-9]+ ms\] c[0-9]+ +\S+ +< (.*)$)");
    std::istringstream in(transcriptText);
    std::string out, l;
    std::smatch m;
    while (std::getline(in, l)) {
      if (std::regex_match(l, m, line)) out += m[1].str();
    }
    return out;
  }

  std::string transcript;
};

TEST_P(TelnetdLogin, LogsInThroughARealTelnetServer) {
  const int route = GetParam();
  const std::string missing = TelnetdServer::Missing();
  if (!missing.empty()) {
    if (TelnetdServer::InCi()) FAIL() << missing << "; CI needs it";
    GTEST_SKIP() << missing;
  }
  TelnetdServer server;
  ASSERT_TRUE(server.Start(HostProgram(route))) << "socat did not start listening";
  CAccessPoint ap = TelnetPoint(route, "127.0.0.1", server.Port());
  ap.m_strScript = "[ID:]NIFTY'";
  EXPECT_EQ(Run(ap), PATROL_DONE);
  ASSERT_TRUE(h.line().IsConnected());
  // The host ends the line after the log-out; its program ends with it.
  h.Serve(200);
  ASSERT_TRUE(h.line().SendString("BYE\r"));
  EXPECT_TRUE(h.ServeUntil([&] { return !h.line().IsConnected(); }, 10000));
  EXPECT_EQ(h.doc.CountEvent(IDS_LINE_LOST), 1);
  const std::string text = Transcript();
  const std::string login = std::string("SVC<CR>") + kUser + "<CR>" + kPassword + "<CR>BYE<CR>";
  EXPECT_EQ(Read(text), route == ROUTE_SCRIPT_TELNET ? "NIFTY<CR>" + login : login) << text;
  EXPECT_NE(text.find("TERM=unknown"), std::string::npos) << "the server passed the terminal type on:\n" << text;
  EXPECT_EQ(h.doc.CountEvent(IDS_LOGIN_FAILED), 0);
}

INSTANTIATE_TEST_SUITE_P(Routes, TelnetdLogin, ::testing::Values(ROUTE_TELNET, ROUTE_SCRIPT_TELNET),
                         [](const auto& info) { return "route" + std::to_string(info.param); });

}  // namespace
