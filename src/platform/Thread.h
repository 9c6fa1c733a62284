// A worker thread in the manner of Win32's CreateThread: it may start
// suspended (held at a latch until Resume), may run below normal priority
// (a higher nice value for that thread; refused changes are ignored), keeps
// its procedure's exit code and is joined explicitly. It never kills a thread.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "platform/ManualResetEvent.h"

namespace qv {

class Thread {
 public:
  enum class Priority { normal, belowNormal };

  Thread() = default;
  // A thread still suspended is let go without running its procedure; a
  // running one is joined.
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // False when the thread could not be created (or one exists already).
  bool Start(std::function<int()> procedure, bool suspended = false, Priority priority = Priority::normal);
  void Resume();

  // Started and not joined yet.
  bool Exists() const { return thread_.joinable(); }
  // The procedure has returned.
  bool HasEnded() const { return ended_.IsSet(); }
  // True once the procedure has returned, false after timeoutMs.
  bool WaitEnded(int timeoutMs) { return ended_.Wait(timeoutMs); }
  // Waits for the end; the exit code (0 when nothing was started). A thread
  // still suspended ends without running its procedure.
  int Join();
  int ExitCode() const { return exitCode_.load(); }

 private:
  std::thread thread_;
  ManualResetEvent resumed_;
  ManualResetEvent ended_;
  std::atomic<bool> cancelled_{false};
  std::atomic<int> exitCode_{0};
};

}  // namespace qv
