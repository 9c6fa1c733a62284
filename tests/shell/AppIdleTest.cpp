/*
 * Checks the idle work of the shell by calling RunIdleStep with rising counts, as an idle loop
 * would. A fake application answers the questions the step asks and logs the actions it takes, so
 * a test compares the log with the expected order. The IdleState is carried from count to count
 * and from pass to pass, which is how work that must happen once is told from work that comes
 * again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/core/AppIdle.h"

namespace {

struct FakeApp : IdleActions {
  bool document = true;
  bool patrol = false;
  bool tapiBusy = false;
  bool online = false;
  std::vector<std::string> calls;

  bool HasDocument() const override { return document; }
  void SendCommand(UINT id) override { calls.push_back("command " + std::to_string(id)); }
  void InitDropTargets() override { calls.push_back("drop"); }
  void DocumentIdle() override { calls.push_back("doc idle"); }
  void StartCommandLinePatrol(bool exitAfter, int level, const std::string& pattern) override {
    // The flag is written as 0 or 1, so "patrol 1 2 P" means exit afterwards, level 2, pattern P.
    calls.push_back("patrol " + std::to_string(exitAfter) + " " + std::to_string(level) + " " + pattern);
  }
  bool IsPatrolRunning() const override { return patrol; }
  bool IsTelephonyBusy() const override { return tapiBusy; }
  bool IsConnectedOrConnecting() const override { return online; }
  void CloseMainWindow() override { calls.push_back("close"); }
};

// Runs counts 0.. until the answer is FALSE (at most 100).
long RunPass(IdleState& s, FakeApp& app) {
  // The last argument is true only for counts 0 and 1, so from count 2 on a further call depends
  // on the step itself. The result is the count that was answered FALSE, or 100 if none was.
  long n = 0;
  while (n < 100 && RunIdleStep(s, app, n, n < 2)) ++n;
  return n;
}

TEST(AppIdle, CountsTenAndFiveDoTheirWorkOnce) {
  IdleState s;
  s.openPropertiesAtIdle = true;
  s.patrolMode = 2;
  s.patrolLevel = 2;
  s.patternName = "P";
  FakeApp app;
  EXPECT_EQ(RunPass(s, app), 50);
  const std::vector<std::string> first = {"patrol 1 2 P", "command 32829", "drop", "doc idle"};
  EXPECT_EQ(app.calls, first);
  // The mode is reset once the patrol has started, which keeps the second pass from starting
  // another.
  EXPECT_EQ(s.patrolMode, 0);
  // A second pass: the patrol and drag and drop do not come again.
  app.calls.clear();
  // Cleared by the test, so the absence of the command in the second pass comes from here.
  s.openPropertiesAtIdle = false;
  RunPass(s, app);
  EXPECT_EQ(app.calls, std::vector<std::string>{"doc idle"});
}

TEST(AppIdle, WithoutADocumentNothingOfTheDocumentRuns) {
  IdleState s;
  s.patrolMode = 1;
  s.exitWhenIdle = true;
  s.dropState = IdleState::kDropOff;
  FakeApp app;
  app.document = false;
  RunPass(s, app);
  EXPECT_TRUE(app.calls.empty());
  EXPECT_EQ(s.patrolMode, 1);  // kept for when a user is open
}

TEST(AppIdle, ExitAtFiftyOnlyWhileNoPatrolRunsAndTheLineIsIdle) {
  struct Row {
    const char* name;
    bool patrol, tapi, online, closes;
  };
  const Row rows[] = {
      {"idle line closes", false, false, false, true},
      {"a running patrol keeps the window", true, false, false, false},
      {"a telephony call being dropped keeps it", false, true, false, false},
      {"a line still connected or dialling keeps it", false, false, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    IdleState s;
    s.exitWhenIdle = true;
    // Each row starts from fresh state, with drag and drop already marked as started.
    s.dropState = IdleState::kDropStarted;
    FakeApp app;
    app.patrol = r.patrol;
    app.tapiBusy = r.tapi;
    app.online = r.online;
    for (long n = 0; n <= 50; ++n) RunIdleStep(s, app, n, FALSE);
    const bool closed = std::count(app.calls.begin(), app.calls.end(), "close") == 1;
    EXPECT_EQ(closed, r.closes);
    // The request is used up by closing and kept otherwise, so a later pass can still close the
    // window.
    EXPECT_EQ(s.exitWhenIdle, !r.closes);
  }
}

TEST(AppIdle, CountsBelowFiftyAlwaysWantMore) {
  IdleState s;
  FakeApp app;
  EXPECT_TRUE(RunIdleStep(s, app, 49, FALSE));
  EXPECT_FALSE(RunIdleStep(s, app, 50, FALSE));
  // From 50 on the answer matches the last argument; below that it is TRUE even when the argument
  // is FALSE.
  EXPECT_TRUE(RunIdleStep(s, app, 51, TRUE));
}

}  // namespace
