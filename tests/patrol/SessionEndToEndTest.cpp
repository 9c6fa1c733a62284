// Whole sessions against the simulated host, driven by the user's commands
// on the UI thread: skipping an access point that still dials, cancelling
// and disconnecting, a patrol-and-exit run, a level changed while the host
// holds, and texts sent at the host's prompt over the pseudo-terminal and
// over Telnet.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "HostFront.h"
#include "PatrolHarness.h"
#include "line/LineStrings.h"
#include "line/NifLine.h"
#include "nifsim/Sim.h"
#include "patrol/PatrolContext.h"
#include "patrol/areas/ConferenceRooms.h"
#include "shell/core/TextSendSession.h"
#include "store/ItemArray.h"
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
constexpr UINT IDS_TEXT_SEND_STARTED = 16839;
constexpr UINT IDS_TEXT_SEND_ENDED = 16840;

class SessionEndToEnd : public ::testing::Test {
 protected:
  void Start(nifsim::World world, Front front = Front::pty) {
    world.user(kUser, kPassword);
    host = std::make_unique<HostFront>(std::move(world), front);
    sim = &host->sim();
    h.frame->Line().Context().timeDivisor = 20;
    host->ConnectHarness(h);
  }
  // The harness's access point and the others after it become the list.
  bool StartSession(bool autoPatrol, const std::vector<CAccessPoint>& more = {}) {
    CConnectionSettings& list = h.frame->Connections();
    list.m_accessPoints.clear();
    list.Add(h.accessPoint);
    for (const CAccessPoint& ap : more) list.Add(ap);
    return h.frame->StartSession(autoPatrol);
  }
  bool HostTook(const std::string& line, int ms = 10000) {
    return h.frame->ServeUntil(
        [&] {
          const Lines lines = sim->commandLines();
          return std::find(lines.begin(), lines.end(), line) != lines.end();
        },
        ms);
  }
  // The lines the host took from the first one equal to first on.
  Lines LinesFrom(const std::string& first) const {
    const Lines all = sim->commandLines();
    return Lines(std::find(all.begin(), all.end(), first), all.end());
  }
  CNifLine& Line() { return h.frame->Line(); }

  PatrolHarness h;
  std::unique_ptr<HostFront> host;
  nifsim::Sim* sim = nullptr;
};

TEST_F(SessionEndToEnd, SkipWhileTheFirstNumberDialsPatrolsThroughTheSecond) {
  qvtest::Watchdog watchdog("skip end to end", std::chrono::seconds(55));
  nifsim::World w;
  w.dial("0311111111", "BUSY", 20000);
  // The line stays up after the log-out: the patrol-and-exit run hangs it up.
  w.service.afterLogout = nifsim::AfterLogout::NetPrompt;
  Start(std::move(w));
  h.accessPoint.m_strPhoneNumber = "0311111111";
  h.accessPoint.m_strAPName = "slow";
  CAccessPoint second = h.accessPoint;
  second.m_strPhoneNumber = "0322222222";
  second.m_strAPName = "second";
  second.m_nDisconnectAfterLogout = 0;
  h.accessPoint.m_nDisconnectAfterLogout = 0;
  h.frame->exitAfterPatrol = true;
  ASSERT_TRUE(StartSession(true, {second}));
  ASSERT_TRUE(HostTook("ATDT0311111111"));
  ASSERT_TRUE(h.frame->ServeUntil([&] { return Line().IsConnecting(); }, 5000));
  Line().SkipAccessPoint();
  Line().SkipAccessPoint();  // a second skip while the first is taken acts only by its rule
  ASSERT_TRUE(h.frame->WaitForSessionEnd(40000));
  EXPECT_EQ(Line().GetLastExitCode(), PATROL_DONE);
  EXPECT_TRUE(h.HasEvent(IDS_SKIPPED));
  EXPECT_EQ(sim->dials(), (Lines{"ATDT0311111111", "ATDT0322222222"}));
  EXPECT_TRUE(HostTook("BYE", 0));
  // The run hung up before it asked to close, once.
  EXPECT_EQ(h.frame->closeRequests, 1);
  EXPECT_FALSE(Line().IsConnected());
}

TEST_F(SessionEndToEnd, CancelWhileConnectedLeavesTheLineUpAndDisconnectAsks) {
  qvtest::Watchdog watchdog("cancel end to end", std::chrono::seconds(55));
  Start(nifsim::World{});
  h.frame->exitAfterPatrol = true;
  nifsim::FaultHandle hold = sim->holdAt("^SET DLM ON$");
  ASSERT_TRUE(StartSession(true));
  ASSERT_TRUE(h.frame->ServeUntil([&] { return hold.reached(); }, 20000));
  ASSERT_TRUE(Line().IsConnected());
  Line().OnAbortCommand();
  EXPECT_TRUE(h.ui.boxes().empty()) << "cancel while connected does not ask";
  hold.release();
  ASSERT_TRUE(h.frame->WaitForSessionEnd(20000));
  EXPECT_EQ(Line().GetLastExitCode(), PATROL_CANCELLED);
  EXPECT_TRUE(Line().IsConnected()) << "a cancel leaves the line up";
  EXPECT_EQ(h.frame->closeRequests, 0) << "a cancelled patrol-and-exit run does not close";
  EXPECT_FALSE(HostTook("BYE", 200));
  // Disconnect now asks; "no" keeps the line, "yes" hangs up.
  h.ui.SetAnswer(IDNO);
  Line().LoginOnlyOrDisconnect();
  ASSERT_EQ(h.ui.boxes().size(), 1u);
  EXPECT_TRUE(Line().IsConnected());
  h.ui.SetAnswer(IDYES);
  Line().LoginOnlyOrDisconnect();
  EXPECT_EQ(h.ui.boxes().size(), 2u);
  EXPECT_FALSE(Line().IsConnected());
  EXPECT_FALSE(Line().HasSessionThread());
}

// Two forums with a room each, one of priority A, one of priority B.
class LevelAtAHold : public SessionEndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(LevelAtAHold, ChangesWhichLaterPlacesAreVisited) {
  qvtest::Watchdog watchdog("level end to end", std::chrono::seconds(55));
  const int levelAtHold = GetParam();
  nifsim::World w;
  w.user(kUser, kPassword).setHandle("テスト太郎");
  for (const char* name : {"FAAA", "FBBB"}) {
    w.forum(name, "フォーラム").member(kUser, "テスト太郎").room(1, "雑談").counts(0, 1).post(1, "題").line("本文");
  }
  Start(std::move(w));
  h.doc->m_nPatrolLevel = PATROL_LEVEL_ALL;
  CItemArray& tree = h.Tree();
  int priority = 0;
  for (const char* name : {"FAAA", "FBBB"}) {
    const int forum = tree.AddForum(0, name, Sjis("フォーラム").c_str());
    const int folder = forum + 3;
    const int room = tree.AddItem(folder, 1, 0, name, Sjis("雑談").c_str(), KIND_CONFERENCE, 0, {}, "", "", 0, 0);
    h.Reserve(folder, priority);
    h.Reserve(room, priority, CConferenceRooms::kActionRead);
    ++priority;
  }
  nifsim::FaultHandle hold = sim->holdAt("^GO FAAA$");
  ASSERT_TRUE(StartSession(true));
  ASSERT_TRUE(h.frame->ServeUntil([&] { return hold.reached(); }, 20000));
  h.doc->m_nPatrolLevel = levelAtHold;
  hold.release();
  ASSERT_TRUE(h.frame->WaitForSessionEnd(40000));
  EXPECT_EQ(Line().GetLastExitCode(), PATROL_DONE);
  const Lines lines = sim->commandLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "GO FBBB"), levelAtHold == PATROL_LEVEL_A ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelAtAHold, ::testing::Values(PATROL_LEVEL_A, PATROL_LEVEL_AB));

// The progress a send shows, as its window would.
struct Window final : TextSendView {
  void ShowProgress(const std::string&, uint64_t t, uint64_t p, int, bool) override {
    total = t;
    position = p;
  }
  void OnClosed() override { ++closed; }
  uint64_t total = 0, position = 0;
  int closed = 0;
};

class TextSendEndToEnd : public SessionEndToEnd, public ::testing::WithParamInterface<Front> {
 protected:
  // Logs in only and leaves the line to the terminal.
  void LogInOnly() {
    Start(nifsim::World{}, GetParam());
    ASSERT_TRUE(StartSession(false));
    ASSERT_TRUE(h.frame->WaitForSessionEnd(30000));
    ASSERT_TRUE(Line().IsOnlineAndIdle());
    h.frame->ServeUntil([] { return false; }, 300);  // the host's last answer is in
  }
  bool Send(const std::string& path, const std::string& text) {
    return h.frame->TextSend().StartTextSend(path, text, path.empty(), *h.doc->GetEditorSettings(), &window);
  }
  // The send has ended, the host has taken its last line and answered it.
  // (The host's answers hold LFs of their own, which release pieces too.)
  bool SendEnds(const std::string& lastLine) {
    if (!h.frame->ServeUntil([&] { return !h.frame->TextSend().IsRunning(); }, 10000)) return false;
    if (!HostTook(lastLine)) return false;
    h.frame->ServeUntil([] { return false; }, 300);
    return true;
  }

  qvtest::TempDir dir;
  Window window;
};

TEST_P(TextSendEndToEnd, FileAndMemoryTextsGoLineByLineReleasedByTheEcho) {
  qvtest::Watchdog watchdog("text send end to end", std::chrono::seconds(55));
  ASSERT_NO_FATAL_FAILURE(LogInOnly());
  const std::string path = dir.path() + "/SEND.TXT";
  {
    std::ofstream out(path, std::ios::binary);
    out << std::string(100, 'a') << "\r\nx\ty\r\nend\r\n";
  }
  ASSERT_TRUE(Send(path, ""));
  ASSERT_TRUE(SendEnds("end"));
  // Width 70: the long line goes as two pieces; the tab goes expanded.
  EXPECT_EQ(LinesFrom(std::string(70, 'a')), (Lines{std::string(70, 'a'), std::string(30, 'a'), "x       y", "end"}));
  EXPECT_EQ(window.closed, 1);
  EXPECT_EQ(window.position, window.total);
  EXPECT_EQ(h.EventCount(IDS_TEXT_SEND_STARTED), 1);
  EXPECT_EQ(h.EventCount(IDS_TEXT_SEND_ENDED), 1);

  // A memory text with LF line ends.
  ASSERT_TRUE(Send("", "m1\nm2\nm3"));
  ASSERT_TRUE(SendEnds("m3"));
  EXPECT_EQ(LinesFrom("m1"), (Lines{"m1", "m2", "m3"}));

  // While the host holds after h1's echo, h3 waits for h2's echo or Skip.
  nifsim::FaultHandle hold = sim->holdAt("^h1$");
  ASSERT_TRUE(Send("", "h1\nh2\nh3\n"));
  ASSERT_TRUE(h.frame->ServeUntil([&] { return hold.reached(); }, 5000));
  CTextSender* sender = h.frame->TextSend().Sender();
  ASSERT_TRUE(h.frame->ServeUntil([&] { return sender->Position() == 3; }, 5000)) << "h2 went after h1's echo";
  h.frame->ServeUntil([] { return false; }, 200);
  EXPECT_EQ(sender->Position(), 3u) << "h3 waits for h2's echo";
  sender->Skip();
  EXPECT_EQ(sender->Position(), 6u);
  hold.release();
  ASSERT_TRUE(SendEnds("h3"));
  EXPECT_EQ(LinesFrom("h1"), (Lines{"h1", "h2", "h3"}));
  EXPECT_EQ(h.EventCount(IDS_TEXT_SEND_ENDED), 3);
}

TEST_P(TextSendEndToEnd, ASessionStartCancelsASendThatWaits) {
  qvtest::Watchdog watchdog("text send and session", std::chrono::seconds(55));
  ASSERT_NO_FATAL_FAILURE(LogInOnly());
  nifsim::FaultHandle hold = sim->holdAt("^s1$");
  ASSERT_TRUE(Send("", "s1\ns2\ns3\n"));
  // s2 goes at s1's echo; s3 would go at s2's.
  ASSERT_TRUE(h.frame->ServeUntil([&] { return hold.reached(); }, 5000));
  ASSERT_TRUE(StartSession(false));
  EXPECT_FALSE(h.frame->TextSend().IsRunning());
  EXPECT_EQ(h.EventCount(IDS_TEXT_SEND_ENDED), 1);
  hold.release();
  ASSERT_TRUE(h.frame->WaitForSessionEnd(30000));
  const Lines lines = sim->commandLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "s3"), 0) << "nothing of the text after the start";
}

INSTANTIATE_TEST_SUITE_P(Fronts, TextSendEndToEnd, patroltest::AllFronts(), patroltest::FrontName);

}  // namespace
