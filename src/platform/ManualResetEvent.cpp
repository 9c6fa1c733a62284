#include "platform/ManualResetEvent.h"

#include <chrono>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv {

namespace {
// How long a wait looks before it sleeps.
constexpr auto kSpin = std::chrono::microseconds(50);

inline void CpuRelax() {
#if defined(__SSE2__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}
}  // namespace

void ManualResetEvent::Set() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = true;
  setSeen_.store(true, std::memory_order_release);
  changed_.notify_all();
}

void ManualResetEvent::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = false;
  setSeen_.store(false, std::memory_order_release);
}

void ManualResetEvent::Pulse() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++generation_;
  generationSeen_.store(generation_, std::memory_order_release);
  set_ = false;
  setSeen_.store(false, std::memory_order_release);
  changed_.notify_all();
}

bool ManualResetEvent::IsSet() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return set_;
}

bool ManualResetEvent::Wait(int timeoutMs) {
  if (timeoutMs != 0) {
    const uint64_t seen = generationSeen_.load(std::memory_order_acquire);
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (int i = 0;; ++i) {
      if (setSeen_.load(std::memory_order_acquire)) break;
      if (generationSeen_.load(std::memory_order_acquire) != seen) return true;
      if ((i & 63) == 63 && std::chrono::steady_clock::now() >= until) break;
      CpuRelax();
    }
  }
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t start = generation_;
  auto signalled = [&] { return set_ || generation_ != start; };
  if (timeoutMs < 0) {
    changed_.wait(lock, signalled);
    return true;
  }
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), signalled);
}

}  // namespace qv
