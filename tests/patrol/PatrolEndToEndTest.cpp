// Whole patrols of a new user's store against the simulated host over a
// pseudo-terminal "telephone line" and over its loopback Telnet front: the
// real line, connect, log-in,
// banner, terminal options and log-out, checked against what the host took,
// the event log and the archive saved at the end of the session.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "PatrolHarness.h"
#include "line/LineStrings.h"
#include "line/NifLine.h"
#include "nifsim/Sim.h"
#include "nifsim/TranscriptOnFailure.h"
#include "platform/File.h"
#include "store/Dates.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {

using patroltest::PatrolHarness;
using Lines = std::vector<std::string>;

constexpr char kUser[] = "ABC12345";
constexpr char kPassword[] = "pw-1";
const Lines kModem = {"ATZ", "ATE1Q0V1&C1&D2&S1S0=0", "AT", "ATDT0312345678"};
const Lines kOptions = {"SET FF OFF", "SET MEN OFF", "SET PAG OFF", "SET DLM ON"};
// The host's clock, as it prints it at the log-out.
const nifsim::DateTime kHostClock{2026, 12, 27, 5, 6, 7};

Lines Cat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

enum class Front { pty, telnet };

class PatrolRunOverPty : public ::testing::Test {
 protected:
  void Start(nifsim::World world, int route = 5) {
    world.user(kUser, kPassword);
    world.clock = kHostClock;
    world.network.route = route;
    nifsim::SimOptions options;
    options.telnet = front == Front::telnet;
    options.ptyLines = front == Front::pty ? 1 : 0;
    options.bound = nifsim::Millis(60000);
    sim = std::make_unique<nifsim::Sim>(std::move(world), options);
    dump = std::make_unique<nifsim::TranscriptOnFailure>(*sim);
    h.frame->Line().Context().timeDivisor = 20;
    route_ = route;
  }
  int Run() {
    // A line the host dropped is a fresh pair.
    if (front == Front::pty) {
      h.UseRealLine(sim->ptyPath(0), route_);
    } else {
      h.UseTelnet("127.0.0.1", sim->telnetPort());
    }
    return h.Run(true, 45000);
  }
  Lines HostLines() const { return sim->commandLines(); }
  // What the host takes before the log-in proper: the modem's commands.
  Lines Dialling() const { return front == Front::pty ? kModem : Lines{}; }

  Front front = Front::pty;
  PatrolHarness h;
  std::unique_ptr<nifsim::Sim> sim;
  std::unique_ptr<nifsim::TranscriptOnFailure> dump;

 private:
  int route_ = 5;
};

// The same patrols over the host's loopback Telnet front.
class PatrolRunOverFront : public PatrolRunOverPty, public ::testing::WithParamInterface<Front> {
 protected:
  PatrolRunOverFront() { front = GetParam(); }
};

TEST_P(PatrolRunOverFront, AFirstRunStorePatrolsTheHostAndEndsWithZero) {
  qvtest::Watchdog watchdog("patrol over pty", std::chrono::seconds(55));
  Start(nifsim::World{});
  ASSERT_EQ(Run(), PATROL_DONE);
  EXPECT_EQ(HostLines(), Cat({Dialling(), {"SVC", kUser, kPassword}, kOptions, {"BYE"}}));
  const int login = h.EventIndex(IDS_LOGIN_OK);
  const int logout = h.EventIndex(IDS_LOGGED_OUT);
  const int done = h.EventIndex(IDS_PATROL_DONE);
  EXPECT_GE(login, 0);
  EXPECT_GT(logout, login);
  EXPECT_GT(done, logout);
  // The archive written when the session ended holds the host's log-out time.
  const FILETIME hostLogout = ParseDateText("2026/12/27 05:06:07", 0);
  CNifDoc saved;
  ASSERT_TRUE(saved.LoadArchive(h.doc->GetPathName(), nullptr));
  EXPECT_EQ(qv::CompareFileTime(saved.m_timeLastLogout, hostLogout), 0);
  EXPECT_EQ(saved.GetPatrolCounter(), 2);
  // The password reaches neither the event log nor the communication log.
  for (const std::string& text : h.EventTexts()) EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
  const std::string log = h.doc->m_strLogPath + h.doc->m_strLogFileName;
  ASSERT_TRUE(qv::File::Exists(log)) << log;
  const std::string bytes = qvtest::ReadFileBytes(log);
  EXPECT_NE(bytes.find("SET DLM ON"), std::string::npos);
  EXPECT_EQ(bytes.find(kPassword), std::string::npos);
}

TEST_P(PatrolRunOverFront, TwoPatrolsOnOneHostCompareTheLogoutTimes) {
  qvtest::Watchdog watchdog("two patrols over pty", std::chrono::seconds(55));
  Start(nifsim::World{});
  ASSERT_EQ(Run(), PATROL_DONE);
  // The user never logged out before: the banner has no last log-out.
  EXPECT_EQ(h.EventCount(IDS_LOGOUT_TIME_UNKNOWN), 0);
  // The second banner shows the log-out this program saw.
  ASSERT_EQ(Run(), PATROL_DONE);
  EXPECT_EQ(h.EventCount(IDS_LOGOUT_TIME_UNKNOWN), 0);
  EXPECT_EQ(h.EventCount(IDS_LOGOUT_TIME_MATCHES), 1);
  EXPECT_EQ(h.EventCount(IDS_LOGOUT_TIME_DIFFERS), 0);
}

TEST_P(PatrolRunOverFront, ARefusedPasswordIsNotLoggedOutWithBye) {
  qvtest::Watchdog watchdog("password error over pty", std::chrono::seconds(55));
  nifsim::World w;
  w.user(kUser, kPassword).refusePassword();
  Start(std::move(w));
  EXPECT_EQ(Run(), PATROL_PASSWORD_ERROR);
  const Lines lines = HostLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "BYE"), 0);
  EXPECT_TRUE(h.HasEvent(IDS_PASSWORD_ERROR));
  EXPECT_TRUE(h.HasEvent(IDS_PATROL_STOPPED));
}

TEST_F(PatrolRunOverPty, TheAccessNetworkRouteCallsTheServiceFirst) {
  qvtest::Watchdog watchdog("route 2 over pty", std::chrono::seconds(55));
  nifsim::World w;
  w.service.afterLogout = nifsim::AfterLogout::NetPrompt;
  Start(std::move(w), 2);
  ASSERT_EQ(Run(), PATROL_DONE);
  EXPECT_EQ(HostLines(), Cat({kModem, {"C NIF", "SVC", kUser, kPassword}, kOptions, {"BYE", "off"}}));
  EXPECT_TRUE(h.HasEvent(IDS_PATROL_DONE));
}

INSTANTIATE_TEST_SUITE_P(Fronts, PatrolRunOverFront, ::testing::Values(Front::pty, Front::telnet),
                         [](const auto& info) { return info.param == Front::pty ? "pty" : "telnet"; });

}  // namespace
