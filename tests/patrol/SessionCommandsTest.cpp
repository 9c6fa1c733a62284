// The session commands of the line in each state of a session: what they do
// to the result code, the events, the line and the session thread, with the
// user's answer to the disconnect question scripted.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "LineHarness.h"
#include "PatrolHarness.h"
#include "line/LineStrings.h"
#include "line/NifLine.h"
#include "patrol/PatrolSession.h"
#include "patrol/PatrolStrings.h"
#include "platform/StringTable.h"
#include "shell/core/TextSendSession.h"
#include "shell/core/UserCommands.h"
#include "textview/core/TextSender.h"

using patroltest::PatrolHarness;

namespace {

enum class State { Idle, Connecting, ConnectedPatrol, ConnectedLoginOnly };
enum class Command { AutoPatrol, LoginOrDisconnect, Skip, Abort };

std::atomic<int> holding{0};

// A step that holds the session until a command stops it (or 5 s pass).
int HoldUntilStopped(CPatrolSession& s) {
  CPatrolContext* c = s.GetContext();
  ++holding;
  for (int i = 0; i < 500 && c->result.load() == 0 && !c->abort.IsSet(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  --holding;
  return c->result.load();
}

// Brings the harness into the state; false when it could not.
bool Enter(PatrolHarness& h, State state) {
  CNifLine& line = h.frame->Line();
  h.frame->Connections().m_accessPoints.clear();
  h.frame->Connections().Add(h.accessPoint);
  if (state == State::Idle) return true;
  line.SetAccessPoint(h.accessPoint);
  if (!line.OpenComLine()) return false;
  if (state == State::Connecting) {
    h.steps.Connect = [](CPatrolSession& s) {
      s.GetContext()->connecting = 1;
      const int code = HoldUntilStopped(s);
      s.GetContext()->connecting = 0;
      return code;
    };
    if (!h.frame->StartSession(true)) return false;
    return h.frame->ServeUntil([&] { return line.IsConnecting() && holding.load() > 0; }, 3000);
  }
  line.SetAtDialPhase(false);
  line.OnConnectionState(true);
  if (!line.IsConnected()) return false;
  if (state == State::ConnectedLoginOnly) return true;
  h.steps.Login = HoldUntilStopped;
  if (!h.frame->StartSession(true)) return false;
  return h.frame->ServeUntil([&] { return holding.load() > 0; }, 3000);
}

void Issue(CNifLine& line, Command command) {
  switch (command) {
    case Command::AutoPatrol: line.OnAutoPatrol(); break;
    case Command::LoginOrDisconnect: line.LoginOnlyOrDisconnect(); break;
    case Command::Skip: line.SkipAccessPoint(); break;
    case Command::Abort: line.OnAbortCommand(); break;
  }
}

struct Row {
  State state;
  Command command;
  int answer;  // to 18197
  bool asked;  // 18197 was asked
  int result;  // the result code right after the command
  bool connectedAfter;
  bool threadAfter;  // a session thread exists right after the command
  UINT event;        // an event the command reports (0: none expected)
};

}  // namespace

TEST(SessionCommands, EachCommandActsByItsRuleInEveryState) {
  const Row rows[] = {
      // Idle: the patrol starts; log-in only starts a session; skip and cancel do nothing to the line.
      {State::Idle, Command::AutoPatrol, IDYES, false, 0, false, true, IDS_AUTO_PATROL_STARTED},
      {State::Idle, Command::LoginOrDisconnect, IDYES, false, 0, false, true, 0},
      {State::Idle, Command::Skip, IDYES, false, 0, false, false, 0},
      {State::Idle, Command::Abort, IDYES, false, PATROL_CANCELLED, false, false, 0},
      // Connecting: no question; skip moves on; a second patrol is refused.
      {State::Connecting, Command::AutoPatrol, IDYES, false, 0, false, true, 0},
      {State::Connecting, Command::LoginOrDisconnect, IDNO, false, PATROL_CANCELLED, false, true, 0},
      {State::Connecting, Command::Skip, IDYES, false, PATROL_NEXT_ACCESS_POINT, false, true, IDS_SKIPPED},
      {State::Connecting, Command::Abort, IDNO, false, PATROL_CANCELLED, false, true, 0},
      // Connected during a patrol: disconnect asks; "no" leaves everything running.
      {State::ConnectedPatrol, Command::LoginOrDisconnect, IDNO, true, 0, true, true, 0},
      {State::ConnectedPatrol, Command::LoginOrDisconnect, IDYES, true, PATROL_CANCELLED, false, true, 0},
      {State::ConnectedPatrol, Command::Skip, IDYES, false, 0, true, true, 0},
      // Cancel while connected stops the patrol and leaves the line up.
      {State::ConnectedPatrol, Command::Abort, IDYES, false, PATROL_CANCELLED, true, true, 0},
      {State::ConnectedPatrol, Command::AutoPatrol, IDYES, false, 0, true, true, 0},
      // Connected after a log-in only: disconnect asks; the patrol may start.
      {State::ConnectedLoginOnly, Command::LoginOrDisconnect, IDNO, true, 0, true, false, 0},
      {State::ConnectedLoginOnly, Command::LoginOrDisconnect, IDYES, true, PATROL_CANCELLED, false, false, 0},
      {State::ConnectedLoginOnly, Command::AutoPatrol, IDYES, false, 0, true, true, IDS_AUTO_PATROL_STARTED},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "state " << static_cast<int>(row.state) << " command "
                                    << static_cast<int>(row.command) << " answer " << row.answer);
    PatrolHarness h;
    h.preConnect = false;
    // Sessions the commands start hold at their connect until they are stopped.
    h.steps.Connect = HoldUntilStopped;
    ASSERT_TRUE(Enter(h, row.state));
    if (row.state == State::ConnectedLoginOnly) h.steps.Login = HoldUntilStopped;
    CNifLine& line = h.frame->Line();
    const int startedBefore = h.EventCount(IDS_AUTO_PATROL_STARTED);
    const size_t boxesBefore = h.ui.boxes().size();
    h.ui.SetAnswer(row.answer);
    const bool threadBefore = line.HasSessionThread();
    Issue(line, row.command);
    EXPECT_EQ(h.ui.boxes().size() > boxesBefore, row.asked);
    EXPECT_EQ(line.Context().result.load(), row.result);
    EXPECT_EQ(line.IsConnected(), row.connectedAfter);
    // A command may start a session only where none runs (a running one may
    // already have been joined by the hang-up's wait).
    if (!threadBefore) {
      EXPECT_EQ(line.HasSessionThread(), row.threadAfter);
    }
    if (row.event == IDS_AUTO_PATROL_STARTED) {
      EXPECT_EQ(h.EventCount(IDS_AUTO_PATROL_STARTED), startedBefore + 1);
    } else if (row.event != 0) {
      EXPECT_TRUE(h.HasEvent(row.event));
    } else {
      EXPECT_EQ(h.EventCount(IDS_AUTO_PATROL_STARTED), startedBefore);
      EXPECT_FALSE(h.HasEvent(IDS_SKIPPED));
    }
    // Whatever runs is stopped; no command has made a second thread.
    if (line.HasSessionThread()) {
      // A session the command started is stopped once it holds (a cancel
      // before the session has begun would be cleared by its start).
      if (!threadBefore) {
        EXPECT_TRUE(h.frame->ServeUntil([] { return holding.load() > 0; }, 3000));
      }
      line.AbortSession();
      EXPECT_TRUE(h.frame->WaitForSessionEnd(10000));
    }
    EXPECT_FALSE(line.IsAutoPatrol());
  }
}

TEST(SessionCommands, AnAutoPatrolWithoutAnAccessPointLeavesNoFlag) {
  PatrolHarness h;
  CNifLine& line = h.frame->Line();
  // No access point: 18194 and no session; the flag is clear again.
  line.OnAutoPatrol();
  EXPECT_FALSE(line.HasSessionThread());
  EXPECT_FALSE(line.IsAutoPatrol());
  EXPECT_TRUE(h.HasEvent(IDS_AUTO_PATROL_STARTED));
  EXPECT_TRUE(line.CanStartSession());
}

TEST(SessionCommands, ACancelBeforeTheThreadRunsStands) {
  // The real connect: a lost cancel would dial the first access point.
  PatrolHarness h;
  h.preConnect = false;
  std::atomic<int> seen{99};
  std::atomic<bool> cancelled{false};
  h.steps.Connect = [&](CPatrolSession& s) {
    // The first step waits for the cancel: it always comes after the thread
    // started and before the thread's first step, never after it.
    for (int i = 0; i < 5000 && !cancelled; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    seen = s.GetContext()->result.load();
    return s.Connect();
  };
  h.steps.Login = [](CPatrolSession&) {
    ADD_FAILURE() << "a cancelled session logged in";
    return 0;
  };
  h.frame->Connections().m_accessPoints.clear();
  h.frame->Connections().Add(h.accessPoint);
  ASSERT_TRUE(h.frame->StartSession(true));
  h.frame->Line().AbortSession();
  cancelled = true;
  ASSERT_TRUE(h.frame->WaitForSessionEnd(10000));
  EXPECT_EQ(seen.load(), PATROL_CANCELLED);
  EXPECT_EQ(h.frame->Line().GetLastExitCode(), PATROL_CANCELLED);
  EXPECT_TRUE(h.HasEvent(IDS_CONNECT_CANCELLED));
  std::lock_guard lock(h.port->mutex);
  EXPECT_EQ(h.port->written.find("ATD"), std::string::npos) << "no dial after the cancel";
}

TEST(SessionCommands, SessionWindowWorkAndPatrolAndExit) {
  PatrolHarness h;
  h.doc->m_bMinimizeTerminals = TRUE;
  h.doc->m_bShowPatrolStatusBar = TRUE;
  h.frame->exitAfterPatrol = true;
  EXPECT_EQ(h.Run(true), 0);
  EXPECT_EQ(h.frame->terminalsMinimized, 1);
  EXPECT_EQ(h.frame->terminalBroughtForward, 0);
  // The bar was shown for the session and hidden after; its visibility is kept.
  EXPECT_FALSE(h.frame->patrolBarVisible);
  EXPECT_TRUE(h.doc->m_bShowPatrolStatusBar);
  // The run hangs up and asks to close, once.
  EXPECT_EQ(h.frame->closeRequests, 1);
  EXPECT_FALSE(h.frame->exitAfterPatrol);
  EXPECT_FALSE(h.frame->Line().IsConnected());
}

TEST(SessionCommands, ACancelledPatrolAndExitRunDoesNotClose) {
  PatrolHarness h;
  h.frame->exitAfterPatrol = true;
  h.doc->m_bShowPatrolStatusBar = FALSE;
  h.steps.Login = [](CPatrolSession& s) {
    s.GetContext()->SetResult(PATROL_CANCELLED);
    return PATROL_CANCELLED;
  };
  EXPECT_EQ(h.Run(true), PATROL_CANCELLED);
  EXPECT_EQ(h.frame->closeRequests, 0);
  EXPECT_TRUE(h.frame->exitAfterPatrol);
  EXPECT_FALSE(h.doc->m_bShowPatrolStatusBar);
}

TEST(SessionCommands, ASessionStartCancelsATextSend) {
  PatrolHarness h;
  int sent = 0;
  CTextSender sender(
      EditorSettings{},
      [&](const char*, int) {
        ++sent;
        return true;
      },
      nullptr);
  sender.OpenText("one\ntwo\n", "");
  h.frame->Line().SetTextSendSink(&sender);
  sender.SendNextPiece();
  EXPECT_EQ(h.Run(true), 0);
  EXPECT_TRUE(sender.IsCancelled());
  EXPECT_EQ(sent, 1) << "the host's text during the patrol released nothing";
  h.frame->Line().SetTextSendSink(nullptr);
}

TEST(SessionCommands, ATextSendRunsOnceAndLogsItsStartAndEnd) {
  linetest::Harness h;
  auto port = h.UseFakePort();
  h.Connect(*port);
  TextSendSession session(h.line(), h.doc);
  EXPECT_TRUE(session.StartTextSend("", "one\ntwo", false, EditorSettings{}));
  EXPECT_FALSE(session.StartTextSend("", "again", false, EditorSettings{})) << "one at a time";
  EXPECT_TRUE(h.ServeUntil([&] { return port->Written().find("one\r") != std::string::npos; }, 3000));
  port->Feed("one\r\n");
  EXPECT_TRUE(h.ServeUntil([&] { return port->Written().find("two\r") != std::string::npos; }, 3000));
  port->Feed("two\r\n");
  EXPECT_TRUE(h.ServeUntil([&] { return !session.IsRunning(); }, 3000));
  EXPECT_EQ(h.doc.CountEvent(16839), 1);
  EXPECT_EQ(h.doc.CountEvent(16840), 1);
  // A file that cannot be read is told and starts nothing.
  EXPECT_FALSE(session.StartTextSend("/nonexistent/x.txt", "", false, EditorSettings{}));
  EXPECT_EQ(h.doc.boxes.back().first, 18299u);
}

TEST(SessionCommands, NoTextGoesIntoATransfer) {
  linetest::Harness h;
  auto port = h.UseFakePort();
  h.Connect(*port);
  TextSendSession session(h.line(), h.doc);
  ASSERT_TRUE(session.StartTextSend("", "one\ntwo\nthree\n", false, EditorSettings{}));
  ASSERT_TRUE(h.ServeUntil([&] { return port->Written().find("one\r") != std::string::npos; }, 3000));
  // An ENQ at the end of a chunk starts a B Plus transfer.
  port->Feed("one\r\n\x05");
  ASSERT_TRUE(h.ServeUntil([&] { return h.line().IsTransferRunning(); }, 3000));
  const size_t before = port->Written().size();
  session.Skip();
  port->Feed("\n\n");
  h.Serve(100);
  const std::string after = port->Written().substr(before);
  EXPECT_EQ(after.find("two"), std::string::npos) << "neither Skip nor an LF sends into the transfer";
  EXPECT_EQ(after.find("three"), std::string::npos);
  session.Cancel();
  EXPECT_FALSE(session.IsRunning());
}

namespace {

struct ItemState final : CCmdUI {
  explicit ItemState(UINT id) : CCmdUI(id) {}
  void Enable(bool on) override { enabled = on; }
  void SetCheck(int) override {}
  void SetRadio(bool) override {}
  void SetText(const std::string&) override {}
  bool enabled = true;
};

}  // namespace

TEST(SessionCommands, TheTextSendCommandAsksForAFileFromTheLastFolder) {
  PatrolHarness h;
  UserCommands commands(*h.doc, h.frame->Line(), h.frame->TextSend());
  ItemState item(kCmdSendText);
  ASSERT_TRUE(commands.Update(item));
  EXPECT_FALSE(item.enabled) << "off line";

  h.doc->m_strTextPath = "/home/u/texts/";
  h.ui.ScriptFileChoice(std::nullopt);
  EXPECT_FALSE(commands.ChooseTextFile());
  EXPECT_EQ(h.doc->m_strTextPath, "/home/u/texts/") << "a cancel remembers nothing";
  h.ui.ScriptFileChoice(qv::FileChoice{"/data/other/NOTE.TXT", 0});
  EXPECT_EQ(commands.ChooseTextFile(), std::optional<std::string>("/data/other/NOTE.TXT"));
  EXPECT_EQ(h.doc->m_strTextPath, "/data/other/");
  const qv::FileChoiceRequest asked = h.ui.fileRequests().back();
  EXPECT_EQ(asked.kind, qv::FileChoiceRequest::Kind::open);
  EXPECT_EQ(asked.title, qv::LoadString(1120));
  EXPECT_EQ(asked.firstFolder, "/home/u/texts");
  EXPECT_EQ(asked.defaultExtension, "TXT");
  EXPECT_TRUE(asked.hideReadOnly);
  ASSERT_EQ(asked.filters.size(), 2u);
  EXPECT_EQ(asked.filters[0].patterns, std::vector<std::string>{"*.TXT"});
  EXPECT_EQ(asked.filters[1].patterns, std::vector<std::string>{"*.*"});

  // After a log-in only the line is the user's: the command is enabled, and
  // disabled again while a send runs.
  CNifLine& line = h.frame->Line();
  line.SetAccessPoint(h.accessPoint);
  ASSERT_TRUE(line.OpenComLine());
  line.SetAtDialPhase(false);
  line.OnConnectionState(true);
  ASSERT_TRUE(line.IsOnlineAndIdle());
  commands.Update(item);
  EXPECT_TRUE(item.enabled);
  ASSERT_TRUE(commands.SendText("one\ntwo\n", true, nullptr));
  commands.Update(item);
  EXPECT_FALSE(item.enabled);
  EXPECT_EQ(h.frame->TextSend().Sender()->Position(), 0u);
}

TEST(SessionCommands, ASessionEndsWhileTheUiThreadIsBusy) {
  PatrolHarness h;
  // The log-in step asks the UI thread once (a blocking request), then the session ends.
  h.steps.Login = [](CPatrolSession& s) {
    s.ReportEvent(IDS_SKIPPED);
    return 0;
  };
  CNifLine& line = h.frame->Line();
  h.frame->Connections().m_accessPoints.clear();
  h.frame->Connections().Add(h.accessPoint);
  line.SetAccessPoint(h.accessPoint);
  ASSERT_TRUE(line.OpenComLine());
  line.SetAtDialPhase(false);
  line.OnConnectionState(true);
  ASSERT_TRUE(h.frame->StartSession(false));
  ASSERT_TRUE(h.frame->ServeUntil([&] { return h.HasEvent(IDS_SKIPPED); }, 5000));
  // The UI thread is busy elsewhere: the thread still ends, its end posted
  // and nothing after it waiting for this thread.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!line.SessionThread().HasEnded() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(line.SessionThread().HasEnded());
  // Commands while the ended thread waits for its join: a patrol is refused,
  // a cancel only sets its code.
  line.OnAutoPatrol();
  line.OnAbortCommand();
  EXPECT_FALSE(h.HasEvent(IDS_AUTO_PATROL_STARTED));
  EXPECT_EQ(line.Context().result.load(), PATROL_CANCELLED);
  // Served again, the end joins at once.
  ASSERT_TRUE(h.frame->WaitForSessionEnd(1000));
  EXPECT_FALSE(line.HasSessionThread());
  EXPECT_EQ(line.GetLastExitCode(), 0);
}
