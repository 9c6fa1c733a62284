// The answer a blocking send waits for on a UI channel: it lives on the
// sending thread's stack; the thread that handles the message (or the
// channel's close) completes it once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace qv {

struct SendWaiter {
  std::mutex mutex;
  std::condition_variable done;
  bool answered = false;
  intptr_t answer = 0;

  void Complete(intptr_t value) {
    std::lock_guard<std::mutex> lock(mutex);
    answer = value;
    answered = true;
    done.notify_one();  // under the lock: the sender cannot leave before we let go
  }
  intptr_t Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    done.wait(lock, [this] { return answered; });
    return answer;
  }
};

}  // namespace qv
