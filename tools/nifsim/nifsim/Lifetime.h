// The bound of one simulated host: a stop flag, a deadline after which the
// host stops by itself, and a descriptor that turns readable on stop so that
// every poll of the host ends at once. Per-connection wake-ups live elsewhere.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace nifsim {

using SteadyClock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

class Lifetime {
 public:
  explicit Lifetime(Millis bound);
  ~Lifetime();
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

  // True once stop() was called or the bound has passed.
  bool stopping() const;
  void stop();
  SteadyClock::time_point deadline() const { return deadline_; }
  SteadyClock::time_point started() const { return started_; }
  long elapsedMs() const;

  // Readable for good once stop() was called.
  int stopFd() const { return pipe_[0]; }

  // Poll timeout in ms for a wait that should end at `until` (or earlier at the deadline).
  int pollTimeout(SteadyClock::time_point until) const;

  // Sleeps up to ms; returns false when the host is stopping.
  bool sleepFor(long ms);
  // Waits until pred() holds; false on stop, bound or timeout.
  bool waitUntil(const std::function<bool()>& pred, SteadyClock::time_point until);
  // Wakes the waiters of waitUntil (call after changing what a predicate reads).
  void notify();

 private:
  SteadyClock::time_point started_;
  SteadyClock::time_point deadline_;
  std::atomic<bool> stopped_{false};
  int pipe_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::condition_variable cv_;
};

}  // namespace nifsim
