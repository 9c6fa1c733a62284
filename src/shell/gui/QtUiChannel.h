// The UiChannel of the GUI: lives in the GUI thread and delivers on its Qt
// event loop. Posts and sends from other threads are queued invocations on
// that loop, so they keep one order; a send from another thread waits for its
// answer, a send from the GUI thread runs at once (waiting there would
// deadlock). Handlers may open modal loops; later messages then run nested.
#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/UiChannel.h"

class QtUiChannel final : public QObject, public qv::UiChannel {
 public:
  // Create it in the GUI thread; that thread becomes the owner.
  explicit QtUiChannel(qv::UiMessageHandler* handler = nullptr, QObject* parent = nullptr);
  ~QtUiChannel() override;  // closes

  // GUI thread.
  void SetHandler(qv::UiMessageHandler* handler);

  intptr_t send(qv::Message message) override;
  void post(qv::PostedMessage message) override;
  // Runs the event loop (without user input) while waiting() holds.
  bool ServeWhile(const std::function<bool()>& waiting, std::chrono::milliseconds timeout) override;
  void Wake() override;
  bool IsOwnerThread() const override;

  // Any thread: waiting senders are answered 0, queued posts will do nothing;
  // later sends answer 0 at once and later posts are dropped. A handler that
  // is running finishes and its sender gets the real answer.
  void Close();
  bool IsClosed() const;
  // Senders on other threads whose message has not started to run.
  size_t WaitingSenders() const;

 private:
  struct Waiter;
  intptr_t Deliver(const qv::Message& message);
  void RunSend(uint64_t ticket, const qv::Message& message);
  void CheckServing();

  const std::thread::id owner_;
  qv::UiMessageHandler* handler_ = nullptr;  // GUI thread only
  mutable std::mutex mutex_;
  bool closed_ = false;
  uint64_t nextTicket_ = 0;
  std::map<uint64_t, Waiter*> waiting_;          // sends queued and not yet running
  std::vector<std::function<void()>*> serving_;  // checks of the ServeWhile loops, innermost last
};
