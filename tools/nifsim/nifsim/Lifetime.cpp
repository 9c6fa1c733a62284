/*
 * Bounds waits by a stop flag and a steady-clock deadline fixed at construction. Threads blocked
 * in poll are woken through a pipe, threads in sleepFor or waitUntil through a condition variable,
 * and stop() triggers both. Reaching the deadline triggers neither, so timed waits are cut short
 * to end there.
 */
#include "nifsim/Lifetime.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace nifsim {

Lifetime::Lifetime(Millis bound) : started_(SteadyClock::now()), deadline_(started_ + bound) {
  if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe2 failed");
}

Lifetime::~Lifetime() {
  close(pipe_[0]);
  close(pipe_[1]);
}

bool Lifetime::stopping() const { return stopped_.load() || SteadyClock::now() >= deadline_; }

void Lifetime::stop() {
  stopped_ = true;
  // A stop leaves the pipe readable for good, so every later poll returns at once.
  char b = 's';
  [[maybe_unused]] ssize_t n = write(pipe_[1], &b, 1);
  notify();
}

long Lifetime::elapsedMs() const {
  return static_cast<long>(std::chrono::duration_cast<Millis>(SteadyClock::now() - started_).count());
}

int Lifetime::pollTimeout(SteadyClock::time_point until) const {
  auto end = std::min(until, deadline_);
  auto now = SteadyClock::now();
  if (end <= now) return 0;
  // The cast rounds down, so 1 ms is added to keep a poll from waking just before its end: 2.4 ms
  // gives 3. Waits over 1000 ms are capped and need repeated calls.
  auto ms = std::chrono::duration_cast<Millis>(end - now).count() + 1;
  return static_cast<int>(std::min<long long>(ms, 1000));
}

bool Lifetime::sleepFor(long ms) {
  auto until = SteadyClock::now() + Millis(ms);
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping()) {
    auto end = std::min(until, deadline_);
    if (SteadyClock::now() >= end) return !stopping();
    cv_.wait_until(lock, end);
  }
  return false;
}

bool Lifetime::waitUntil(const std::function<bool()>& pred, SteadyClock::time_point until) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    if (pred()) return true;
    if (stopping()) return false;
    auto end = std::min(until, deadline_);
    if (SteadyClock::now() >= end) return false;
    // Slices of at most 100 ms recheck pred even when a change comes without notify().
    cv_.wait_until(lock, std::min(end, SteadyClock::now() + Millis(100)));
  }
}

// Taking the mutex, even briefly, keeps a wake-up from falling between a waiter's check and its
// wait.
void Lifetime::notify() {
  { std::lock_guard<std::mutex> lock(mutex_); }
  cv_.notify_all();
}

}  // namespace nifsim
