// The UI channel against plain mutex-and-condition-variable hand-offs between
// the same two threads: 100,000 posts dispatched in order (target: at most 4x
// the plain queue) and one send round trip (target: at most 3x a ping-pong).
// Each figure is the best of several rounds; the exit status says whether
// both targets were met.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "BenchTiming.h"
#include "platform/HeadlessUiChannel.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPosts = 100000;
// Divides the total time of ChannelSends and PingPong, so both report seconds per round trip,
// while the post figures cover a whole run.
constexpr int kSends = 20000;
constexpr int kRounds = 5;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The sequence number travels in the first integer, where Counter reads it back to check the
// order.
qv::PostedMessage Payload(int seq) { return qv::PostedMessage{0x501, 1, qv::IntArgs{seq, 0}}; }

// Handles the messages on both the channel and the baseline side, so each pays for the same work
// per message.
class Counter : public qv::UiMessageHandler {
 public:
  // Returns the sequence number plus one, which ChannelSends compares with its own count. After a
  // gap it carries on from the number received, so one jump counts once: 0, 1, 3, 4 gives a single
  // error, at 3. A message without IntArgs counts as an error and moves the count on by one.
  intptr_t OnMessage(const qv::Message& m) override {
    const auto* args = std::get_if<qv::IntArgs>(&m.payload);
    if (!args || args->w != next) ++outOfOrder;
    next = args ? args->w + 1 : next + 1;
    return next;
  }
  intptr_t next = 0;
  int outOfOrder = 0;
};

double ChannelPosts(int* outOfOrder) {
  Counter counter;
  qv::HeadlessUiChannel channel(&counter);
  const auto start = Clock::now();
  std::thread worker([&] {
    for (int i = 0; i < kPosts; ++i) channel.post(Payload(i));
  });
  // Serving can end before all posts have arrived; the final count is therefore compared with
  // kPosts, and a short run adds one error.
  channel.ServeWhile([&] { return counter.next < kPosts; }, std::chrono::seconds(60));
  // Taken before the join, so the worker's exit is not timed; its start is, here and in the other
  // three functions.
  const auto end = Clock::now();
  worker.join();
  *outOfOrder += counter.outOfOrder + (counter.next == kPosts ? 0 : 1);
  return Seconds(end - start);
}

double QueuePosts() {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<qv::Message> queue;
  Counter counter;
  const auto start = Clock::now();
  std::thread worker([&] {
    for (int i = 0; i < kPosts; ++i) {
      std::lock_guard<std::mutex> lock(mutex);
      queue.push_back(qv::Message(Payload(i)));
      ready.notify_one();
    }
  });
  while (counter.next < kPosts) {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate is tested before sleeping, so a notification sent while this thread was busy
    // is not lost.
    ready.wait(lock, [&] { return !queue.empty(); });
    qv::Message m = std::move(queue.front());
    queue.pop_front();
    // Unlocked before the handler runs, so that the worker can queue more messages meanwhile.
    lock.unlock();
    counter.OnMessage(m);
  }
  const auto end = Clock::now();
  worker.join();
  return Seconds(end - start);
}

double ChannelSends(int* wrong) {
  Counter counter;
  qv::HeadlessUiChannel channel(&counter);
  bool done = false;
  std::mutex doneMutex;
  const auto start = Clock::now();
  std::thread worker([&] {
    for (int i = 0; i < kSends; ++i)
      if (channel.send(qv::Message(Payload(i))) != i + 1) ++*wrong;
    // The serving condition reads the flag under the same mutex, since the worker writes it from
    // another thread.
    std::lock_guard<std::mutex> lock(doneMutex);
    done = true;
    // No message follows the last send, so the serving thread is woken to look at the flag, which
    // must be set first.
    channel.Wake();
  });
  channel.ServeWhile(
      [&] {
        std::lock_guard<std::mutex> lock(doneMutex);
        return !done;
      },
      std::chrono::seconds(60));
  const auto end = Clock::now();
  worker.join();
  return Seconds(end - start) / kSends;
}

// One slot passes back and forth under two flags, and each side clears the flag it waited for. The
// worker fills the slot and raises request; this thread clears it, handles the message and raises
// reply.
double PingPong() {
  std::mutex mutex;
  std::condition_variable cv;
  bool request = false, reply = false;
  qv::Message slot;
  Counter counter;
  const auto start = Clock::now();
  std::thread worker([&] {
    for (int i = 0; i < kSends; ++i) {
      std::unique_lock<std::mutex> lock(mutex);
      slot = qv::Message(Payload(i));
      request = true;
      cv.notify_all();
      cv.wait(lock, [&] { return reply; });
      // Left set, it would end the next wait at once, and the slot could be overwritten before its
      // message was handled.
      reply = false;
    }
  });
  for (int i = 0; i < kSends; ++i) {
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [&] { return request; });
    request = false;
    counter.OnMessage(slot);
    reply = true;
    cv.notify_all();
  }
  const auto end = Clock::now();
  worker.join();
  return Seconds(end - start) / kSends;
}

}  // namespace

int main() {
  int outOfOrder = 0, wrong = 0;
  // Rounds alternate between the channel and its baseline so that a busy
  // machine weighs on both alike.
  double posts = 1e9, queue = 1e9, sends = 1e9, pingPong = 1e9;
  for (int r = 0; r < kRounds; ++r) {
    posts = std::min(posts, ChannelPosts(&outOfOrder));
    queue = std::min(queue, QueuePosts());
    // Errors add up over all rounds, whereas the times keep only the smallest.
    sends = std::min(sends, ChannelSends(&wrong));
    pingPong = std::min(pingPong, PingPong());
  }

  int missed = benchtiming::Report("100,000 posts dispatched in order vs a mutex-and-condition-variable queue", posts,
                                   queue, 4.0);
  missed |= benchtiming::Report("one send round trip vs a condition-variable ping-pong", sends, pingPong, 3.0);
  // Wrong order or wrong answers fail the run even when both time targets are met.
  if (outOfOrder || wrong) {
    std::printf("FAIL: %d post runs out of order, %d sends with a wrong answer\n", outOfOrder, wrong);
    missed = 1;
  }
  return missed;
}
