/*
 * Runs a procedure on a std::thread that first waits at the resumed_ latch, which is already set
 * unless the start was suspended. exitCode_ is stored before ended_ is set, so a successful
 * WaitEnded finds it ready.
 */
#include "platform/Thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace qv {
namespace {

// Nice steps added for a below-normal thread.
constexpr int kBelowNormalSteps = 2;

void LowerPriority() {
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  // -1 is also a valid nice value, so only errno, cleared beforehand, tells an error.
  errno = 0;
  const int current = ::getpriority(PRIO_PROCESS, tid);
  if (current == -1 && errno != 0) return;
  (void)::setpriority(PRIO_PROCESS, tid, current + kBelowNormalSteps);
}

}  // namespace

Thread::~Thread() {
  if (!thread_.joinable()) return;
  // Set before the latch opens, so that the released thread sees it and skips the procedure.
  if (!resumed_.IsSet()) cancelled_ = true;
  resumed_.Set();
  thread_.join();
}

bool Thread::Start(std::function<int()> procedure, bool suspended, Priority priority) {
  if (thread_.joinable()) return false;
  ended_.Reset();
  cancelled_ = false;
  exitCode_ = 0;
  if (suspended) {
    resumed_.Reset();
  } else {
    resumed_.Set();
  }
  try {
    thread_ = std::thread([this, body = std::move(procedure), priority] {
      if (priority == Priority::belowNormal) LowerPriority();
      resumed_.Wait(-1);
      if (!cancelled_) exitCode_ = body();
      ended_.Set();
    });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void Thread::Resume() { resumed_.Set(); }

int Thread::Join() {
  if (!thread_.joinable()) return exitCode_.load();
  if (!resumed_.IsSet()) cancelled_ = true;
  resumed_.Set();
  thread_.join();
  return exitCode_.load();
}

}  // namespace qv
