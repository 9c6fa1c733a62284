/*
 * One mutex guards the flag and the pulse counter, and waiters test both again after each wake-up,
 * so a spurious wake-up does not end a wait.
 */
#include "platform/ManualResetEvent.h"

#include <chrono>

namespace qv {

void ManualResetEvent::Set() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = true;
  changed_.notify_all();
}

void ManualResetEvent::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = false;
}

void ManualResetEvent::Pulse() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++generation_;
  set_ = false;
  changed_.notify_all();
}

bool ManualResetEvent::IsSet() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return set_;
}

bool ManualResetEvent::Wait(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Read under the mutex before sleeping: a pulse leaves set_ false, so only the changed counter
  // tells this thread that it was released.
  const uint64_t start = generation_;
  auto signalled = [&] { return set_ || generation_ != start; };
  if (timeoutMs < 0) {
    changed_.wait(lock, signalled);
    return true;
  }
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), signalled);
}

}  // namespace qv
