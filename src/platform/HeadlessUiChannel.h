// A UiChannel without any GUI: a locked first-in first-out queue that the
// owner thread empties with ProcessPending or while it waits in ServeWhile.
// Used by the core's tests and by the simulated-host patrols; the GUI uses its
// own channel on its event loop instead.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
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
  // ones queued meanwhile); returns how many ran.
  int ProcessPending();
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

  const std::thread::id owner_;
  UiMessageHandler* handler_ = nullptr;  // owner thread only
  mutable std::mutex mutex_;
  std::condition_variable ready_;  // the owner waits here for entries or a wake
  std::deque<Entry> queue_;
  bool closed_ = false;
  bool wake_ = false;
};

}  // namespace qv
