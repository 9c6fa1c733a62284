// Four workers each make 10,000 sends and posts in a mix while the owner
// thread serves them; run under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/HeadlessUiChannel.h"

namespace {

using namespace std::chrono_literals;

constexpr int kWorkers = 4;
constexpr int kPerWorker = 10000;

intptr_t AnswerFor(intptr_t worker, intptr_t seq) { return worker * 1000003 + seq * 7 + 1; }

// Runs on the owner thread only, so it needs no lock of its own.
class OrderChecker : public qv::UiMessageHandler {
 public:
  intptr_t OnMessage(const qv::Message& m) override {
    const auto* args = std::get_if<qv::IntArgs>(&m.payload);
    if (!args || args->w < 0 || args->w >= kWorkers) {
      ++malformed;
      return -1;
    }
    intptr_t& last = lastSeq[args->w];
    if (args->l != last + 1) ++outOfOrder;
    last = args->l;
    ++handled;
    return AnswerFor(args->w, args->l);
  }

  std::array<intptr_t, kWorkers> lastSeq{-1, -1, -1, -1};
  int handled = 0;
  int outOfOrder = 0;
  int malformed = 0;
};

TEST(ChannelStress, MixedSendsAndPostsKeepEachWorkersOrderAndAnswers) {
  OrderChecker checker;
  qv::HeadlessUiChannel channel(&checker);
  std::atomic<int> wrongAnswers{0};
  std::atomic<int> finished{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      for (int seq = 0; seq < kPerWorker; ++seq) {
        // Bursts of posts broken by sends, in a different rhythm per worker.
        if ((seq + w) % (3 + w) == 0) {
          if (channel.send(qv::Message(0x500, 0, qv::IntArgs{w, seq})) != AnswerFor(w, seq)) ++wrongAnswers;
        } else {
          channel.post(qv::PostedMessage{0x501, 0, qv::IntArgs{w, seq}});
        }
      }
      ++finished;
      channel.Wake();
    });
  }
  const bool served = channel.ServeWhile([&] { return finished < kWorkers || channel.PendingCount() > 0; }, 120s);
  if (!served) channel.Close();  // the watchdog: release any worker still in a send
  for (auto& t : workers) t.join();
  channel.ProcessPending();

  ASSERT_TRUE(served) << "the owner thread did not get through the messages in time";
  EXPECT_EQ(checker.handled, kWorkers * kPerWorker);
  EXPECT_EQ(checker.outOfOrder, 0);
  EXPECT_EQ(checker.malformed, 0);
  EXPECT_EQ(wrongAnswers, 0);
}

}  // namespace
