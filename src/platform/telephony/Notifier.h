// One application's notification path: a thread that hands the layer's
// messages to the application's callback in the order they were posted, one
// at a time and without any lock of the layer held. It does not decide what
// is sent; the layer and the lines post.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/telephony/TelephonyApi.h"

namespace qv {

class Notifier : public std::enable_shared_from_this<Notifier> {
 public:
  struct Message {
    DWORD device;
    DWORD message;
    uintptr_t instance;
    uintptr_t param1;
    uintptr_t param2;
    uintptr_t param3;
    HLINE line;  // the line it belongs to (0: the application's own)
  };

  explicit Notifier(LINECALLBACK callback) : callback_(callback) {}

  // Starts the thread; FALSE when none can be made.
  bool Start();
  void Post(const Message& m);
  // Forgets the undelivered messages of a closed line.
  void Purge(HLINE line);
  // Ends delivery. Waits for the thread to finish, except when called from
  // the callback itself, and waits at most callbackWait for a callback that
  // is running (it may be waiting for the caller).
  void Stop(std::chrono::milliseconds callbackWait);

 private:
  void Run();

  LINECALLBACK callback_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Message> queue_;
  std::thread::id thread_;
  bool stop_ = false;
  bool done_ = false;
};

}  // namespace qv
