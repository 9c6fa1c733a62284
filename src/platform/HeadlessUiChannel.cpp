/*
 * Threads hand messages to the owner thread through a queue guarded by mutex_, and the owner runs
 * them one by one through the handler. A send from another thread blocks on a Waiter in its own
 * stack frame until the owner completes it; a post queues the same kind of entry without a waiter.
 * Timers sit in a map outside the lock and are looked at between messages, in ProcessPending and
 * ServeWhile. Close shuts the queue under the lock and then answers the senders still in it.
 */
#include "platform/HeadlessUiChannel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/FrameMessages.h"
#include "platform/SendWaiter.h"
#include "platform/ServedRequest.h"

namespace qv {
namespace {
// A ServeWhile looks at its predicate at least this often without a Wake.
constexpr std::chrono::milliseconds kPollInterval{10};
}  // namespace

// Lives on the sending thread's stack; the owner thread only completes it.
struct HeadlessUiChannel::Waiter : SendWaiter {};

HeadlessUiChannel::HeadlessUiChannel(UiMessageHandler* handler)
    : owner_(std::this_thread::get_id()), handler_(handler) {}

HeadlessUiChannel::~HeadlessUiChannel() { Close(); }

void HeadlessUiChannel::RequireOwner(const char* what) const {
  if (!IsOwnerThread()) {
    std::fprintf(stderr, "HeadlessUiChannel::%s called off the owner thread\n", what);
    std::abort();
  }
}

void HeadlessUiChannel::SetHandler(UiMessageHandler* handler) {
  RequireOwner("SetHandler");
  handler_ = handler;
}

bool HeadlessUiChannel::IsOwnerThread() const { return std::this_thread::get_id() == owner_; }

intptr_t HeadlessUiChannel::Deliver(const Message& message) { return handler_ ? handler_->OnMessage(message) : 0; }

intptr_t HeadlessUiChannel::send(Message message) {
  CheckSendAllowed();
  message.senderThread = CurrentThreadKey();
  // The owner runs its own send directly, ahead of what is queued; if it were queued, the owner
  // would wait for itself.
  if (IsOwnerThread()) {
    if (IsClosed()) return 0;
    return Deliver(message);
  }
  Waiter waiter;
  {
    // closed_ is tested under the lock that guards the push, so an entry is either queued before
    // Close empties the queue, and answered there, or refused here.
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return 0;
    queue_.push_back(Entry{std::move(message), &waiter});
    ready_.notify_one();
  }
  return waiter.Wait();
}

void HeadlessUiChannel::post(PostedMessage message) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return;
  queue_.push_back(Entry{Message(std::move(message)), nullptr});
  ready_.notify_one();
}

void HeadlessUiChannel::RunFront(std::unique_lock<std::mutex>& lock) {
  Entry entry = std::move(queue_.front());
  queue_.pop_front();
  // The handler runs unlocked because it may post or call Close, which take this non-recursive
  // mutex. The entry has already left the queue, so Close cannot complete its waiter a second
  // time.
  lock.unlock();
  // The sender is answered even when the handler throws; it must never hang.
  struct Answer {
    Waiter* waiter;
    intptr_t value = 0;
    ~Answer() {
      if (waiter) waiter->Complete(value);
    }
  } answer{entry.waiter};
  // If Deliver throws, value is still 0 and the sender gets that, while the exception goes on to
  // the owner's caller.
  answer.value = Deliver(entry.message);
}

int HeadlessUiChannel::ProcessPending() {
  RequireOwner("ProcessPending");
  int ran = 0;
  auto runQueued = [&] {
    for (;;) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (queue_.empty()) return;
      RunFront(lock);
      ++ran;
    }
  };
  runQueued();
  // Timers get one look per call, so a short period cannot by itself keep this loop going.
  if (RunDueTimers() > 0) {
    ++ran;
    runQueued();
  }
  return ran;
}

void HeadlessUiChannel::SetTimer(UINT id, std::chrono::milliseconds period) {
  RequireOwner("SetTimer");
  period = std::max(period, std::chrono::milliseconds(1));
  timers_[id] = Timer{period, std::chrono::steady_clock::now() + period};
}

void HeadlessUiChannel::KillTimer(UINT id) {
  RequireOwner("KillTimer");
  timers_.erase(id);
}

bool HeadlessUiChannel::HasTimer(UINT id) const { return timers_.count(id) != 0; }

int HeadlessUiChannel::RunDueTimers() {
  // IsClosed locks mutex_, so a caller must not hold it; ServeWhile unlocks first for this reason.
  if (timers_.empty() || IsClosed()) return 0;
  const auto now = std::chrono::steady_clock::now();
  // The ids are collected first because a handler may call SetTimer or KillTimer and change the
  // map during the walk.
  std::vector<UINT> due;
  for (auto& [id, timer] : timers_) {
    if (timer.due <= now) due.push_back(id);
  }
  int ran = 0;
  for (UINT id : due) {
    // A handler that ran before may have killed or restarted this timer.
    auto it = timers_.find(id);
    if (it == timers_.end() || it->second.due > now) continue;
    // The next due time counts from now, so missed periods are not made up: a 100 ms timer found
    // 350 ms late fires once, then 100 ms later. It is set before Deliver because the handler may
    // erase the timer, which would leave the iterator dangling.
    it->second.due = now + it->second.period;
    Deliver(Message(WM_TIMER, kAnyDocument, IntArgs{static_cast<intptr_t>(id), 0}));
    ++ran;
  }
  return ran;
}

std::chrono::steady_clock::time_point HeadlessUiChannel::NextTimerDue() const {
  // Without timers this stays at max() and drops out of the minimum that ServeWhile takes.
  auto next = std::chrono::steady_clock::time_point::max();
  for (const auto& [id, timer] : timers_) next = std::min(next, timer.due);
  return next;
}

bool HeadlessUiChannel::ServeWhile(const std::function<bool()>& waiting, std::chrono::milliseconds timeout) {
  RequireOwner("ServeWhile");
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (!waiting()) return true;  // looked at again after every message
    std::unique_lock<std::mutex> lock(mutex_);
    if (closed_) return false;
    if (!queue_.empty()) {
      RunFront(lock);
      continue;
    }
    lock.unlock();
    if (RunDueTimers() > 0) continue;
    lock.lock();
    const auto now = std::chrono::steady_clock::now();
    // The deadline counts after the queue was found empty and no timer ran, so even a zero timeout
    // first serves what is waiting.
    if (now >= deadline) return false;
    // Sleeps until the earliest of three times: with the deadline 500 ms away and a timer due in 3
    // ms, about 3 ms. The condition is tested under the lock, so an entry queued since the unlock
    // above is noticed.
    ready_.wait_until(lock, std::min({deadline, now + kPollInterval, NextTimerDue()}),
                      [this] { return !queue_.empty() || wake_ || closed_; });
    wake_ = false;
  }
}

void HeadlessUiChannel::Wake() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The flag keeps a Wake that comes while the owner is busy in a handler; its next wait then ends
  // at once.
  wake_ = true;
  ready_.notify_all();
}

size_t HeadlessUiChannel::PendingCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

void HeadlessUiChannel::Close() {
  std::deque<Entry> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    closed_ = true;
    dropped.swap(queue_);
    ready_.notify_all();
  }
  // The waiters are completed from a private list after the lock is released, so woken senders do
  // not run into it.
  for (Entry& entry : dropped) {
    if (entry.waiter) entry.waiter->Complete(0);
  }
}

bool HeadlessUiChannel::IsClosed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

}  // namespace qv
