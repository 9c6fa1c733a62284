// The log-in's scripts and failures against a scripted host on the fake
// port: the sends of a script byte by byte, silence, a lost line and a
// cancel during a pause.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConnectFixture.h"
#include "line/LineStrings.h"
#include "patrol/PatrolSession.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {

using linetest::ConnectTest;
using linetest::FarSide;

// Runs Login on a session thread over a fake port that the tests feed, drop or leave silent, then
// checks the bytes written and the session's result. ScriptPoint opens the line and fills in the
// user and password without any dial, so it must run before the session starts. Where a dialogue
// is needed, FarSide plays the host from a list of expected client texts and replies; the
// remaining tests use a silent host and a short timeout.
class LoginTest : public ConnectTest {
 protected:
  // An open line on a script route.
  void ScriptPoint(const std::string& script, int route = ROUTE_SCRIPT_MODEM) {
    CAccessPoint ap = SerialPoint("script", "1");
    ap.m_nRoute = route;
    ap.m_strScript = script;
    UseList({ap});
    ASSERT_TRUE(h.line().OpenComLine());
    CPatrolContext::CopyField(h.context().userId, sizeof h.context().userId, "ABC12345");
    CPatrolContext::CopyField(h.context().password, sizeof h.context().password, "pw");
  }
};

// A host that asks for its ID, then goes on to the service.
std::vector<linetest::FarStep> ScriptHost() {
  using linetest::Client;
  using linetest::Host;
  // Each client text is followed by the host's reply to it. The list begins with the client, so
  // the first prompt is left for the test to feed at a moment of its choosing.
  return {Client("NIFTY\r"),    Host("\r\nService-Selection-ID  --->"),
          Client("SVC\r"),      Host("SVC\r\n\r\nUser-ID  --->"),
          Client("ABC12345\r"), Host("\r\nPassword --->"),
          Client("pw\r"),       Host("\r\n")};
}

TEST_F(LoginTest, AScriptWaitsThenSendsEachByteOnItsOwn) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("script log-in");
  ScriptPoint("[ID:]NIFTY'");
  FarSide far(port);
  far.Script(ScriptHost());
  h.StartSession([](CPatrolSession& s) {
    s.GetContext()->timeout = 3000;
    s.Login();
  });
  ASSERT_TRUE(h.ServeUntil([&] { return port->WriteSizes().empty() && h.line().SessionThread().Exists(); }));
  // Serving a little longer gives a send that comes too early the time to show up before the
  // check.
  h.Serve(50);
  EXPECT_TRUE(port->Written().empty()) << "nothing before the text waited for";
  // The script waits for "ID:" only, so the text in front of it does not matter.
  port->Feed("Host ID:");
  ASSERT_TRUE(h.ServeUntil([&] { return h.line().SessionThread().HasEnded(); }));
  h.line().SessionThread().Join();
  EXPECT_EQ(h.context().result.load(), PATROL_DONE);
  EXPECT_EQ(port->Written(), "NIFTY\rSVC\rABC12345\rpw\r");
  EXPECT_EQ(far.Unused(), "") << "the whole dialogue ran";
  const std::vector<int> sizes = port->WriteSizes();
  // Needed before the first six sizes are copied, one for each byte of "NIFTY" and its CR.
  ASSERT_GE(sizes.size(), 6u);
  EXPECT_EQ(std::vector<int>(sizes.begin(), sizes.begin() + 6), (std::vector<int>{1, 1, 1, 1, 1, 1}))
      << "N, I, F, T, Y and the CR one at a time";
}

TEST_F(LoginTest, ATrailByteBracketIsPartOfTheTextWaitedFor) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("script trail byte");
  // "[ソ]": the text is the pair 0x83 0x5D, whose trail byte is "]".
  ScriptPoint("[\x83]]NIFTY'");
  FarSide far(port);
  far.Script(ScriptHost());
  h.StartSession([](CPatrolSession& s) {
    s.GetContext()->timeout = 3000;
    s.Login();
  });
  port->Feed("\x83");
  h.Serve(100);
  EXPECT_EQ(port->Written(), "") << "half the text is not the text";
  // Completes the pair and so ends the wait. Had the first ] closed the wait, 0x83 alone would
  // have been enough, and the client would have sent the second ] as script text.
  port->Feed("]");
  ASSERT_TRUE(h.ServeUntil([&] { return h.line().SessionThread().HasEnded(); }));
  h.line().SessionThread().Join();
  EXPECT_EQ(h.context().result.load(), PATROL_DONE);
  EXPECT_EQ(port->Written(), "NIFTY\rSVC\rABC12345\rpw\r");
  EXPECT_EQ(far.Unused(), "") << "the whole dialogue ran";
}

TEST_F(LoginTest, SilenceIsATimeOutAndALostLineEndsTheLogIn) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("silence and loss");
  CAccessPoint ap = SerialPoint("direct", "1");
  ap.m_nRoute = ROUTE_TELNET;
  UseList({ap});
  ASSERT_TRUE(h.line().OpenComLine());
  // Short, because this session is meant to run into it. The direct route sends nothing until the
  // host has spoken, so the port stays empty.
  matcherTimeout = 200;
  EXPECT_EQ(RunSession([](CPatrolSession& s) { s.Login(); }), PATROL_TIMEOUT);
  EXPECT_TRUE(port->Written().empty());

  // Long enough that the dropped carrier comes well before the timeout, which keeps the two
  // results apart.
  matcherTimeout = 5000;
  h.Connect(*port);
  h.StartSession([](CPatrolSession& s) {
    s.GetContext()->timeout = 5000;
    s.Login();
  });
  h.Serve(50);
  port->SetCarrier(false);  // the line drops while the host is silent
  ASSERT_TRUE(h.JoinSession());
  EXPECT_EQ(h.context().result.load(), PATROL_LINE_LOST);
  EXPECT_EQ(h.doc.CountEvent(IDS_LINE_LOST), 1);
}

TEST_F(LoginTest, ACancelDuringAScriptPauseEndsItAtOnce) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("cancel in a pause");
  ScriptPoint("A*********B");
  h.context().timeDivisor = 1;  // 4.5 s of pauses unscaled
  h.StartSession([](CPatrolSession& s) { s.Login(); });
  // Once "A" is out the script is at its nine pauses, so the cancel falls into one of them.
  ASSERT_TRUE(h.ServeUntil([&] { return port->Written() == "A"; }));
  const auto start = std::chrono::steady_clock::now();
  // The result is set before the abort event, so that the session finds PATROL_CANCELLED in place
  // when it wakes.
  h.context().SetResult(PATROL_CANCELLED);
  h.context().abort.Set();
  ASSERT_TRUE(h.JoinSession());
  // The pauses take 9 x 500 ms = 4.5 s if left alone, so an end within 2 s shows that they were
  // cut short.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(port->Written(), "A");
  EXPECT_EQ(h.context().result.load(), PATROL_CANCELLED);
}

TEST_F(LoginTest, ALeadByteAtTheEndOfAScriptIsSentAlone) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("script ends");
  ScriptPoint("A\x82");
  // No host answers here. The short timeout ends the session, and its result is ignored because
  // only the bytes sent matter.
  matcherTimeout = 100;
  RunSession([](CPatrolSession& s) { s.Login(); });
  EXPECT_EQ(port->Written().substr(0, 2), "A\x82");
  EXPECT_EQ(port->Written().substr(2), "SVC\r") << "after the script and its pause, SVC";
}

}  // namespace

namespace {

TEST_F(LoginTest, AnEmptyScriptGoesStraightToSvc) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("empty script");
  ScriptPoint("", ROUTE_SCRIPT_TELNET);
  matcherTimeout = 100;
  RunSession([](CPatrolSession& s) { s.Login(); });
  // Equality shows that the user ID is not sent either, as the host never asks for it.
  EXPECT_EQ(port->Written(), "SVC\r");
}

}  // namespace
