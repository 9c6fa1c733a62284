// A manual-reset event in the manner of Win32's: it stays set until reset,
// and Pulse releases exactly the threads that wait at that moment without
// leaving it set (a generation counter tells them apart from later waiters).
// No auto-reset mode and no waiting on several events at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace qv {

class ManualResetEvent {
 public:
  explicit ManualResetEvent(bool initiallySet = false) : set_(initiallySet) {}
  ManualResetEvent(const ManualResetEvent&) = delete;
  ManualResetEvent& operator=(const ManualResetEvent&) = delete;

  void Set();
  void Reset();
  // Releases the threads waiting now; the event is clear afterwards.
  void Pulse();
  bool IsSet() const;

  // True when the event was set or pulsed, false after timeoutMs; a negative
  // time-out waits without limit, 0 only looks.
  bool Wait(int timeoutMs);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool set_;
  uint64_t generation_ = 0;  // counts pulses
};

}  // namespace qv
