// A UiChannel without any GUI: a locked first-in first-out queue that the
// owner thread empties with ProcessPending or while it waits in ServeWhile,
// and the main frame's timers, delivered as WM_TIMER in the same places.
// Used by the core's tests and by the simulated-host patrols; the GUI uses its
// own channel on its event loop instead.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/UiChannel.h"

namespace qv {

class HeadlessUiChannel final : public UiChannel {
 public:
  // The calling thread becomes the owner (the UI thread).
  explicit HeadlessUiChannel(UiMessageHandler* handler = nullptr);
  ~HeadlessUiChannel() override;  // closes
  HeadlessUiChannel(const HeadlessUiChannel&) = delete;
  HeadlessUiChannel& operator=(const HeadlessUiChannel&) = delete;

  // Owner thread. Without a handler sends answer 0 and posts are dropped.
  void SetHandler(UiMessageHandler* handler);

  intptr_t send(Message message) override;
  void post(PostedMessage message) override;
  bool ServeWhile(const std::function<bool()>& waiting, std::chrono::milliseconds timeout) override;
  void Wake() override;
  bool IsOwnerThread() const override;

  // Owner thread: runs queued messages in order until none is left (also the
  // ones queued meanwhile), then each due timer once and the messages that
  // queued; returns how many ran.
  int ProcessPending();

  // Owner thread. A timer hands WM_TIMER (id in w) to the handler each period
  // while the owner thread is in ProcessPending or ServeWhile; setting an id
  // that runs restarts it. A period below 1 ms counts as 1 ms.
  void SetTimer(UINT id, std::chrono::milliseconds period);
  void KillTimer(UINT id);
  bool HasTimer(UINT id) const;
  size_t PendingCount() const;

  // Any thread. Queued sends are answered 0 and queued posts dropped; a
  // handler already running finishes and its sender gets the real answer.
  // Later sends answer 0 at once, later posts are dropped.
  void Close();
  bool IsClosed() const;

 private:
  struct Waiter;
  struct Entry {
    Message message;
    Waiter* waiter = nullptr;  // null for a post
  };

  // Pops the first entry (there is one) and runs it; the lock is held on
  // entry and released on return.
  void RunFront(std::unique_lock<std::mutex>& lock);
  intptr_t Deliver(const Message& message);
  void RequireOwner(const char* what) const;
  // Delivers every timer that is due; how many ran.
  int RunDueTimers();
  std::chrono::steady_clock::time_point NextTimerDue() const;

  struct Timer {
    std::chrono::milliseconds period;
    std::chrono::steady_clock::time_point due;
  };

  const std::thread::id owner_;
  UiMessageHandler* handler_ = nullptr;  // owner thread only
  mutable std::mutex mutex_;
  std::condition_variable ready_;  // the owner waits here for entries or a wake
  std::deque<Entry> queue_;
  bool closed_ = false;
  bool wake_ = false;
  std::map<UINT, Timer> timers_;  // owner thread only
};

}  // namespace qv
