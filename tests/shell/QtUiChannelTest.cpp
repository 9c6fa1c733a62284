/*
 * Drives the channel from both sides: the test body runs on the thread that built the application
 * object, so it counts as the GUI thread, while short-lived workers send and post. A recording
 * handler logs what arrives, and its return value travels back as the sender's answer. Messages a
 * worker queues are handled only while the GUI thread serves the channel or runs events, so each
 * test decides when delivery can happen.
 */
#include "shell/gui/QtUiChannel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using qv::Message;
using qv::PostedMessage;

// Upper bound for waits that should end much earlier; it turns a hang into a failed assertion.
constexpr auto kWatchdog = 20s;

// One application object for the whole run, on the offscreen platform.
class QtEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    // The platform is chosen while QApplication is constructed, so the variable has to be set
    // first. A value from the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = new QApplication(argc_, argv_);
  }
  void TearDown() override { delete app_; }

 private:
  // QApplication takes argc by reference and keeps using argv, so both live in members that
  // outlast it. The name's 15 characters plus the terminator fill the 16 bytes exactly.
  int argc_ = 1;
  char name_[16] = "qt_channel_test";
  char* argv_[2] = {name_, nullptr};
  QApplication* app_ = nullptr;
};
// Registered during static initialisation, before the tests start. GoogleTest owns the environment
// and deletes it.
const auto* const g_env = testing::AddGlobalTestEnvironment(new QtEnvironment);

class Recorder : public qv::UiMessageHandler {
 public:
  std::function<intptr_t(const Message&)> onMessage;
  intptr_t OnMessage(const Message& m) override {
    codes.push_back(m.code);
    onGuiThread.push_back(std::this_thread::get_id() == gui);
    return onMessage ? onMessage(m) : static_cast<intptr_t>(m.code) + 1000;
  }
  // Taken at construction, so a Recorder must be built on the GUI thread for the comparison in
  // OnMessage to mean anything.
  const std::thread::id gui = std::this_thread::get_id();
  std::vector<UINT> codes;  // GUI thread only
  std::vector<bool> onGuiThread;
};

// Joined on every path; a stuck sender is released by closing the channel.
class Worker {
 public:
  Worker(QtUiChannel& channel, std::function<void()> body) : channel_(channel), thread_(std::move(body)) {}
  ~Worker() {
    if (thread_.joinable()) {
      channel_.Close();
      thread_.join();
    }
  }
  // Afterwards the thread is no longer joinable, so the destructor leaves the channel open.
  void Join() { thread_.join(); }

 private:
  QtUiChannel& channel_;
  std::thread thread_;
};

TEST(QtUiChannel, WorkerSendRunsOnTheGuiThreadAndReturnsTheAnswer) {
  Recorder handler;
  QtUiChannel channel(&handler);
  std::atomic<intptr_t> answer{-1};
  Worker worker(channel, [&] { answer = channel.send(Message(0x500)); });
  ASSERT_TRUE(channel.ServeWhile([&] { return answer == -1; }, kWatchdog));
  worker.Join();
  EXPECT_EQ(answer, 0x500 + 1000);
  EXPECT_EQ(handler.onGuiThread, std::vector<bool>{true});
}

TEST(QtUiChannel, SendFromTheGuiThreadRunsAtOnceWithoutDeadlock) {
  Recorder handler;
  QtUiChannel channel(&handler);
  // Queued although it comes from the GUI thread itself: code 1 is handled only by processEvents,
  // after the send of 2 has returned 1002.
  channel.post(PostedMessage{1});
  EXPECT_EQ(channel.send(Message(2)), 1002);
  EXPECT_EQ(handler.codes, std::vector<UINT>{2}) << "the send does not wait for the event loop";
  QCoreApplication::processEvents();
  EXPECT_EQ(handler.codes, (std::vector<UINT>{2, 1}));
}

TEST(QtUiChannel, SendsAndPostsFromAWorkerKeepTheirOrder) {
  Recorder handler;
  QtUiChannel channel(&handler);
  std::atomic<bool> done{false};
  Worker worker(channel, [&] {
    for (UINT code = 1; code <= 5; ++code) channel.post(PostedMessage{code});
    channel.send(Message(6));
    channel.post(PostedMessage{7});
    channel.send(Message(8));
    done = true;
  });
  ASSERT_TRUE(channel.ServeWhile([&] { return !done; }, kWatchdog));
  worker.Join();
  EXPECT_EQ(handler.codes, (std::vector<UINT>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(QtUiChannel, HandlerInAModalLoopServesLaterSends) {
  // A handler that asks the user (a nested event loop) must not leave a
  // worker's send waiting until the question is answered.
  Recorder handler;
  QtUiChannel channel(&handler);
  std::vector<std::string> trace;
  QEventLoop* modal = nullptr;
  handler.onMessage = [&](const Message& m) -> intptr_t {
    trace.push_back("begin " + std::to_string(m.code));
    if (m.code == 1) {
      QEventLoop loop;
      modal = &loop;
      // With the loop as context object, the timer dies with it and cannot fire on a destroyed
      // loop.
      QTimer::singleShot(std::chrono::milliseconds(kWatchdog).count(), &loop, &QEventLoop::quit);
      loop.exec();
      // Cleared before the loop goes out of scope, so a later message 2 would not quit a dead
      // object.
      modal = nullptr;
    } else if (m.code == 2 && modal) {
      modal->quit();  // the user answers once the worker's send got through
    }
    trace.push_back("end " + std::to_string(m.code));
    return m.code * 10;
  };
  std::atomic<intptr_t> answer{-1};
  Worker worker(channel, [&] {
    channel.post(PostedMessage{1});
    answer = channel.send(Message(2));
  });
  // The answer 20 can be stored before the outer handler has unwound, so the wait also needs "end
  // 1" in the trace.
  ASSERT_TRUE(channel.ServeWhile([&] { return answer == -1 || trace.empty() || trace.back() != "end 1"; }, kWatchdog));
  worker.Join();
  EXPECT_EQ(answer, 20);
  EXPECT_EQ(trace, (std::vector<std::string>{"begin 1", "begin 2", "end 2", "end 1"}));
}

TEST(QtUiChannel, CloseAnswersAWaitingSenderAndSilencesQueuedPosts) {
  Recorder handler;
  QtUiChannel channel(&handler);
  std::atomic<intptr_t> answer{-1};
  channel.post(PostedMessage{1});
  Worker worker(channel, [&] { answer = channel.send(Message(2)); });
  // Let the send reach the queue without running the event loop.
  const auto deadline = std::chrono::steady_clock::now() + kWatchdog;
  while (channel.WaitingSenders() < 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(channel.WaitingSenders(), 1u);
  channel.Close();
  worker.Join();
  // Zero comes from the close: the start value is -1 and the handler would have returned 1002.
  EXPECT_EQ(answer, 0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(handler.codes.empty()) << "nothing queued before the close runs after it";
  EXPECT_EQ(channel.send(Message(3)), 0);
  intptr_t late = -1;
  std::thread([&] { late = channel.send(Message(4)); }).join();
  EXPECT_EQ(late, 0);
}

TEST(QtUiChannel, ServeWhileEndsOnWakeAndOnTimeOut) {
  QtUiChannel channel;
  std::atomic<bool> ready{false};
  Worker worker(channel, [&] {
    // Set before the wake, so that the condition is already false when the GUI thread looks again.
    ready = true;
    channel.Wake();
  });
  EXPECT_TRUE(channel.ServeWhile([&] { return !ready; }, kWatchdog));
  worker.Join();
  EXPECT_FALSE(channel.ServeWhile([] { return true; }, 30ms));
}

}  // namespace
