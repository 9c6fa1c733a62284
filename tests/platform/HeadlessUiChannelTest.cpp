/*
 * Drives the channel through which worker threads reach the thread that owns the user interface, a
 * part played here by the test's own thread. A send waits for the handler's answer, while a post
 * queues a message that owns its payload. Work queued by other threads runs only when the owner
 * calls ProcessPending or ServeWhile, so each test decides when that happens. Recorder logs what
 * was handled, and Worker makes sure that a failed check cannot leave a thread blocked in a send.
 */
#include "platform/HeadlessUiChannel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/FrameMessages.h"
#include "support/Watchdog.h"

namespace {

using namespace std::chrono_literals;
using qv::HeadlessUiChannel;
using qv::IntArgs;
using qv::Message;
using qv::PostedMessage;

// Every multi-thread case waits at most this long before it fails.
constexpr auto kWatchdog = 20s;

// The payload types decide what may be posted: nothing that points into the
// sender's memory.
static_assert(qv::kPostable<IntArgs>);
static_assert(qv::kPostable<qv::TextArg>);
static_assert(qv::kPostable<qv::PlaceRef>);
static_assert(qv::kPostable<qv::EntryRef>);
static_assert(qv::kPostable<qv::SocketEvent>);
static_assert(qv::kPostable<qv::LineRequest>);
static_assert(!qv::kPostable<qv::LineRecordRequest>, "a request record pointer must not be posted");
static_assert(!qv::kPostable<qv::DestinationsRequest>, "an output buffer must not be posted");
static_assert(!std::is_convertible_v<Message, PostedMessage>, "a sent message cannot be posted");
// Posted messages reach the same handler as sent ones, and OnMessage takes a Message, so this
// direction has to work.
static_assert(std::is_convertible_v<PostedMessage, Message>);

// Records what it ran, on which thread, and answers with a function of its own.
class Recorder : public qv::UiMessageHandler {
 public:
  std::function<intptr_t(const Message&)> onMessage;

  // The lock covers only the logging and is released before onMessage runs. A handler may serve
  // the channel again and re-enter this method on the same thread, where holding the non-recursive
  // mutex would deadlock. Without an onMessage the answer is ten times the code, so code 2 answers
  // 20 and a test can tell whose answer it got.
  intptr_t OnMessage(const Message& m) override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      codes.push_back(m.code);
      threads.push_back(std::this_thread::get_id());
    }
    return onMessage ? onMessage(m) : static_cast<intptr_t>(m.code) * 10;
  }
  std::vector<UINT> Codes() {
    std::lock_guard<std::mutex> lock(mutex);
    return codes;
  }

  // Guards codes and threads. Tests that read threads directly do so after the worker has been
  // joined.
  std::mutex mutex;
  std::vector<UINT> codes;
  std::vector<std::thread::id> threads;
};

// Waits, without running anything, until n messages are queued.
bool WaitUntilQueued(const HeadlessUiChannel& channel, size_t n) {
  // The steady clock keeps the limit right even if the system time is changed during the wait.
  const auto deadline = std::chrono::steady_clock::now() + kWatchdog;
  while (channel.PendingCount() < n) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A worker that is always joined; the channel is closed first so a worker
// stuck in a send after a failed check gets out.
class Worker {
 public:
  // The thread starts running at once, so everything the body captures by reference must be
  // declared before the Worker. Such locals are then destroyed after it, when the thread has
  // ended.
  Worker(HeadlessUiChannel& channel, std::function<void()> body) : channel_(channel), thread_(std::move(body)) {}
  ~Worker() {
    // After Join the thread is no longer joinable, so a test that ran to its end does not have its
    // channel closed here.
    if (thread_.joinable()) {
      channel_.Close();
      thread_.join();
    }
  }
  void Join() { thread_.join(); }

 private:
  HeadlessUiChannel& channel_;
  std::thread thread_;
};

TEST(HeadlessUiChannel, SendFromWorkerRunsOnOwnerThreadAndReturnsTheAnswer) {
  Recorder handler;
  HeadlessUiChannel channel(&handler);
  std::atomic<intptr_t> answer{-1};
  // No answer in this test is -1, so that value means the send has not returned yet.
  Worker worker(channel, [&] { answer = channel.send(Message(0x500, 0)); });
  ASSERT_TRUE(channel.ServeWhile([&] { return answer == -1; }, kWatchdog));
  worker.Join();
  EXPECT_EQ(answer, 0x500 * 10);
  ASSERT_EQ(handler.threads.size(), 1u);
  EXPECT_EQ(handler.threads[0], std::this_thread::get_id());
}

TEST(HeadlessUiChannel, SendNeverOvertakesPostsQueuedBeforeIt) {
  // Posts queued before a send are handled first, so a hint cannot arrive
  // after a later request deleted its entry.
  Recorder handler;
  HeadlessUiChannel channel(&handler);
  std::atomic<bool> done{false};
  Worker worker(channel, [&] {
    for (UINT code = 1; code <= 5; ++code) channel.post(PostedMessage{code});
    channel.send(Message(6, 0));
    channel.post(PostedMessage{7});
    done = true;
  });
  // The flag alone is not enough, since message 7 may still be queued when done is seen. It is
  // posted before done is set, so once done is true the pending count is sure to cover it.
  ASSERT_TRUE(channel.ServeWhile([&] { return !done || channel.PendingCount() > 0; }, kWatchdog));
  worker.Join();
  EXPECT_EQ(handler.Codes(), (std::vector<UINT>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(HeadlessUiChannel, SendOnOwnerThreadRunsAtOnceAheadOfQueuedPosts) {
  Recorder handler;
  HeadlessUiChannel channel(&handler);
  channel.post(PostedMessage{1});
  // The owner cannot wait for itself to empty the queue, so the handler is called directly and
  // message 1 stays queued. The order handled is therefore 2, 1.
  EXPECT_EQ(channel.send(Message(2, 0)), 20);
  EXPECT_EQ(handler.Codes(), (std::vector<UINT>{2}));
  EXPECT_EQ(channel.ProcessPending(), 1);
  EXPECT_EQ(handler.Codes(), (std::vector<UINT>{2, 1}));
}

TEST(HeadlessUiChannel, PostedPayloadIsOwnedByTheMessage) {
  Recorder handler;
  std::string seen;
  handler.onMessage = [&](const Message& m) {
    if (auto* t = std::get_if<qv::TextArg>(&m.payload)) seen = t->text;
    return 0;
  };
  HeadlessUiChannel channel(&handler);
  {
    std::string text = "temporary %1 text";
    channel.post(PostedMessage{WM_EVENT_LOG, 0, qv::TextArg{1031, text}});
    // Overwrites the characters in place at the same length. A message that still pointed at this
    // text would show a row of x.
    text.assign(text.size(), 'x');
  }
  channel.ProcessPending();
  EXPECT_EQ(seen, "temporary %1 text");
}

TEST(HeadlessUiChannel, CloseAnswersQueuedSendsAndDropsLaterTraffic) {
  Recorder handler;
  HeadlessUiChannel channel(&handler);
  std::atomic<int> answered{0};
  std::vector<intptr_t> answers(3, -1);
  // The joins below have no time limit of their own, so a send that Close failed to release would
  // hang the test and not fail a check.
  qvtest::Watchdog watchdog("close with queued sends", std::chrono::duration_cast<std::chrono::seconds>(kWatchdog));
  std::vector<std::thread> senders;
  for (int i = 0; i < 3; ++i) {
    // The index is captured by value because the loop goes on changing it. Each sender writes only
    // its own element of answers, and the vector is read after the joins, so it needs no lock.
    senders.emplace_back([&, i] {
      answers[i] = channel.send(Message(0x600 + i, 0));
      ++answered;
    });
  }
  EXPECT_TRUE(WaitUntilQueued(channel, 3));
  // The owner has not served the queue, so the three sends are still waiting. Close has to release
  // them with 0 without calling the handler.
  channel.Close();
  for (auto& t : senders) t.join();
  EXPECT_EQ(answered, 3);
  EXPECT_EQ(answers, (std::vector<intptr_t>{0, 0, 0}));
  EXPECT_TRUE(handler.Codes().empty());

  // After the close: a send from another thread answers 0 at once, a post is dropped.
  intptr_t late = -1;
  std::thread([&] { late = channel.send(Message(0x700, 0)); }).join();
  EXPECT_EQ(late, 0);
  channel.post(PostedMessage{0x701});
  // This send comes from the owner thread, which would otherwise run the handler directly. The
  // close must stop that path as well.
  EXPECT_EQ(channel.send(Message(0x702, 0)), 0);
  EXPECT_EQ(channel.ProcessPending(), 0);
  EXPECT_TRUE(handler.Codes().empty());
}

TEST(HeadlessUiChannel, CloseDuringAHandlerLetsItsSenderHaveTheRealAnswer) {
  Recorder handler;
  HeadlessUiChannel channel(&handler);
  handler.onMessage = [&](const Message& m) {
    if (m.code == 1) channel.Close();  // program exit while this send is being handled
    return 42;
  };
  std::atomic<intptr_t> first{-1};
  std::atomic<intptr_t> second{-1};
  Worker a(channel, [&] { first = channel.send(Message(1, 0)); });
  // Waiting here before the second worker starts fixes the queue order as 1, then 2. Otherwise
  // either send could be the one that is being handled when the channel closes.
  ASSERT_TRUE(WaitUntilQueued(channel, 1));
  Worker b(channel, [&] { second = channel.send(Message(2, 0)); });
  ASSERT_TRUE(WaitUntilQueued(channel, 2));
  // Handles message 1, whose handler closes the channel but still returns 42 to its sender.
  // Message 2 is only queued at that moment, so it is answered 0 and never reaches the handler.
  channel.ProcessPending();
  a.Join();
  b.Join();
  EXPECT_EQ(first, 42);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(handler.Codes(), (std::vector<UINT>{1}));
}

TEST(HeadlessUiChannel, WaitOnTheUiThreadServesTheWorkersSend) {
  // The UI thread waits for the worker to free space while the worker is in a
  // send (an event report): the wait must run the send or both hang.
  Recorder handler;
  HeadlessUiChannel channel(&handler);
  std::atomic<bool> spaceFreed{false};
  Worker worker(channel, [&] {
    channel.send(Message(WM_EVENT_LOG, 0, IntArgs{1025, 0}));
    spaceFreed = true;
    // Setting the flag queues no message, so the waiting thread is prompted to test its condition
    // again.
    channel.Wake();
  });
  EXPECT_TRUE(channel.ServeWhile([&] { return !spaceFreed; }, kWatchdog));
  worker.Join();
  EXPECT_EQ(handler.Codes(), (std::vector<UINT>{WM_EVENT_LOG}));
}

TEST(HeadlessUiChannel, ServeWhileAnswersFalseOnTimeOutAndTrueWhenDone) {
  HeadlessUiChannel channel;
  EXPECT_FALSE(channel.ServeWhile([] { return true; }, 20ms));
  // The condition is tested before the time limit, so a wait that is already over succeeds even
  // with 0 ms.
  EXPECT_TRUE(channel.ServeWhile([] { return false; }, 0ms));
  channel.Close();
  EXPECT_FALSE(channel.ServeWhile([] { return true; }, kWatchdog)) << "a closed channel ends the wait";
}

TEST(HeadlessUiChannel, HandlerWaitingNestedRunsLaterMessages) {
  // A handler that waits (a modal question) keeps serving: later messages run
  // inside it, in order, and the outer handler then finishes.
  Recorder handler;
  HeadlessUiChannel channel(&handler);
  std::vector<std::string> trace;
  handler.onMessage = [&](const Message& m) {
    trace.push_back("begin " + std::to_string(m.code));
    // The trace holds one entry when this wait starts. Messages 2 and 3 add two each, and the
    // fifth entry ends the wait, so "end 1" comes last.
    if (m.code == 1) channel.ServeWhile([&] { return trace.size() < 5; }, kWatchdog);
    trace.push_back("end " + std::to_string(m.code));
    return 0;
  };
  channel.post(PostedMessage{1});
  channel.post(PostedMessage{2});
  channel.post(PostedMessage{3});
  EXPECT_EQ(channel.ProcessPending(), 1) << "the nested wait ran the other two";
  EXPECT_EQ(trace, (std::vector<std::string>{"begin 1", "begin 2", "end 2", "begin 3", "end 3", "end 1"}));
}

TEST(HeadlessUiChannel, SenderIsAnsweredWhenTheHandlerThrows) {
  Recorder handler;
  handler.onMessage = [](const Message&) -> intptr_t { throw std::runtime_error("handler failed"); };
  HeadlessUiChannel channel(&handler);
  std::atomic<intptr_t> answer{-1};
  Worker worker(channel, [&] { answer = channel.send(Message(1, 0)); });
  ASSERT_TRUE(WaitUntilQueued(channel, 1));
  // The exception leaves through ProcessPending on the owner thread. The sender must be answered
  // on the way out, or the join below would never return.
  EXPECT_THROW(channel.ProcessPending(), std::runtime_error);
  worker.Join();
  EXPECT_EQ(answer, 0);
}

TEST(HeadlessUiChannel, WithoutHandlerSendsAnswerZero) {
  HeadlessUiChannel channel;
  EXPECT_EQ(channel.send(Message(1, 0)), 0);
  channel.post(PostedMessage{2});
  // A message counts as processed even when there is no handler to receive it.
  EXPECT_EQ(channel.ProcessPending(), 1);
}

TEST(HeadlessUiChannel, DocumentSerialsAreFreshAndNeverZero) {
  const uint32_t a = qv::NewDocumentSerial();
  const uint32_t b = qv::NewDocumentSerial();
  EXPECT_NE(a, qv::kAnyDocument);
  EXPECT_NE(b, qv::kAnyDocument);
  EXPECT_NE(a, b);
}

TEST(MainFrameChannel, WithoutAnInstalledChannelSendsAnswerZero) {
  EXPECT_EQ(qv::MainFrameChannel().send(Message(WM_EVENT_LOG, 0, IntArgs{1031, 0})), 0);
  Recorder handler;
  HeadlessUiChannel channel(&handler);
  qv::InstallMainFrameChannel(&channel);
  EXPECT_EQ(qv::MainFrameChannel().send(Message(3, 0)), 30);
  // The channel is a local object, so it is taken out before it is destroyed. Later sends then go
  // back to answering 0.
  qv::InstallMainFrameChannel(nullptr);
  EXPECT_EQ(qv::MainFrameChannel().send(Message(3, 0)), 0);
}

}  // namespace
