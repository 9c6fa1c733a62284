// The manual-reset event, the worker thread wrapper and the channel's timers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/FrameMessages.h"
#include "platform/HeadlessUiChannel.h"
#include "platform/ManualResetEvent.h"
#include "platform/Thread.h"
#include "support/Watchdog.h"

namespace {

using namespace std::chrono_literals;

TEST(ManualResetEvent, StaysSetUntilResetAndTimesOutWhenClear) {
  qv::ManualResetEvent event(true);
  // A timeout of 0 asks for the state without blocking.
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait(0)) << "a manual-reset event is not consumed by a wait";
  event.Reset();
  EXPECT_FALSE(event.Wait(0));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(event.Wait(50));
  // The bound is a little under the 50 ms asked for, to allow for timer rounding; there is no
  // upper bound, as a busy machine may wake the thread late.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 45ms);
}

TEST(ManualResetEvent, PulseReleasesTheWaitersOfThatMomentOnly) {
  qvtest::Watchdog watchdog("pulse");
  qv::ManualResetEvent event;
  std::atomic<int> waiting{0}, released{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([&] {
      // The count goes up before Wait is entered, so waiting == 3 alone does not prove that the
      // threads are blocked. The sleep after the loop gives them time to get there; a pulse sent
      // too early would miss them.
      ++waiting;
      // -1 waits without a limit, so a lost pulse would hang the join; the watchdog is there for
      // that case.
      if (event.Wait(-1)) ++released;
    });
  }
  while (waiting < 3) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(20ms);  // all three inside Wait
  event.Pulse();
  for (auto& t : threads) t.join();
  EXPECT_EQ(released, 3);
  EXPECT_FALSE(event.IsSet()) << "a pulse leaves the event clear";
  EXPECT_FALSE(event.Wait(20)) << "a later waiter is not released by an earlier pulse";
}

// The third argument of Start creates the thread suspended: it exists and has not ended, but the
// callable waits for Resume. Join then hands back the callable's return value and leaves the
// object empty.
TEST(Thread, SuspendedThreadRunsOnlyAfterResumeAndKeepsItsExitCode) {
  qvtest::Watchdog watchdog("suspended thread");
  std::atomic<bool> ran{false};
  qv::Thread thread;
  ASSERT_TRUE(thread.Start(
      [&] {
        ran = true;
        return 7;
      },
      true, qv::Thread::Priority::belowNormal));
  EXPECT_TRUE(thread.Exists());
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(ran) << "the latch holds the thread";
  EXPECT_FALSE(thread.HasEnded());
  thread.Resume();
  EXPECT_TRUE(thread.WaitEnded(5000));
  EXPECT_EQ(thread.Join(), 7);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(thread.Exists());
}

// Join on a thread that was never resumed must return instead of waiting for ever. It gives 0, not
// the callable's 1, because the callable is skipped.
TEST(Thread, JoiningASuspendedThreadDoesNotRunIt) {
  qvtest::Watchdog watchdog("join suspended");
  std::atomic<bool> ran{false};
  qv::Thread thread;
  ASSERT_TRUE(thread.Start(
      [&] {
        ran = true;
        return 1;
      },
      true));
  EXPECT_EQ(thread.Join(), 0);
  EXPECT_FALSE(ran);
  // The object can start another thread afterwards.
  ASSERT_TRUE(thread.Start([] { return 3; }));
  EXPECT_EQ(thread.Join(), 3);
}

// Keeps the ids of the timer messages in order of arrival. The onTimer hook runs after the id is
// stored and for every message, whatever its code.
class TimerRecorder : public qv::UiMessageHandler {
 public:
  intptr_t OnMessage(const qv::Message& m) override {
    if (m.code == WM_TIMER) ids.push_back(static_cast<UINT>(std::get<qv::IntArgs>(m.payload).w));
    if (onTimer) onTimer();
    return 0;
  }
  std::vector<UINT> ids;
  std::function<void()> onTimer;
};

TEST(HeadlessUiChannelTimers, FireWhileServingAndStopWhenKilled) {
  qvtest::Watchdog watchdog("timers");
  TimerRecorder recorder;
  qv::HeadlessUiChannel channel(&recorder);
  channel.SetTimer(ID_TIMER_LINE, 20ms);
  // Serving ends as soon as the third tick makes the condition false; the 5000 ms is only a limit
  // for slow machines, as three ticks need about 60 ms.
  EXPECT_TRUE(channel.ServeWhile([&] { return recorder.ids.size() < 3; }, 5000ms));
  EXPECT_GE(recorder.ids.size(), 3u);
  for (UINT id : recorder.ids) EXPECT_EQ(id, ID_TIMER_LINE);
  channel.KillTimer(ID_TIMER_LINE);
  const size_t seen = recorder.ids.size();
  // The condition stays true, so this serves for the full 80 ms, four periods of the killed timer;
  // one more tick would change the count.
  channel.ServeWhile([] { return true; }, 80ms);
  EXPECT_EQ(recorder.ids.size(), seen);
  EXPECT_FALSE(channel.HasTimer(ID_TIMER_LINE));
}

TEST(HeadlessUiChannelTimers, AOneShotKilledFromItsOwnHandlerRunsOnce) {
  TimerRecorder recorder;
  qv::HeadlessUiChannel channel(&recorder);
  // A timer repeats until it is killed, as the test above shows, so the kill inside the handler is
  // what makes this a one-shot. The channel must allow a timer to be removed while its message is
  // being handled.
  recorder.onTimer = [&] { channel.KillTimer(ID_TIMER_BREAK); };
  channel.SetTimer(ID_TIMER_BREAK, 10ms);
  // Sleeping past the 10 ms period makes the timer due before the channel is served, so
  // ProcessPending has exactly one message to run.
  std::this_thread::sleep_for(15ms);
  EXPECT_EQ(channel.ProcessPending(), 1) << "a due timer runs in ProcessPending";
  channel.ServeWhile([] { return true; }, 60ms);
  EXPECT_EQ(recorder.ids, std::vector<UINT>{ID_TIMER_BREAK});
}

}  // namespace
