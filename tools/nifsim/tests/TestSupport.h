// Helpers shared by the host's self-tests: a watchdog that fails a test
// instead of letting it hang, the golden-file comparison, programs started
// by a test, and the world most tests start from.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

#include "nifsim/Sim.h"
#include "nifsim/TranscriptOnFailure.h"

namespace nifsim::test {

// Aborts the test program (with a message) when a test runs longer than its limit.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit = std::chrono::seconds(60));
  ~Watchdog();

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread t_;
};

// Compares text with golden/<name>.txt; on a mismatch (or a missing file) the
// actual text is written to $TMPDIR/nifsim-golden/<name>.txt and the test fails.
void ExpectGolden(const std::string& name, const std::string& actual);

// A program started by a test, ended by its pid (SIGTERM, then SIGKILL) when
// the object goes. Its standard output can be read line by line.
class Child {
 public:
  // argv[0] is the program's path. stdoutFd -1: a pipe for stdout and stderr; stdinFd -1: /dev/null.
  explicit Child(const std::vector<std::string>& argv, int stdinFd = -1, int stdoutFd = -1);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // One line of its output (without the line end); empty after the timeout or at its end.
  std::string readLine(int timeoutMs = 5000);
  // Waits for it to end; its exit status, or -1 after the timeout.
  int wait(int timeoutMs = 5000);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
  bool reaped_ = false;
  int status_ = -1;
};

// The world most dialogue tests start from.
World BaseWorld();

}  // namespace nifsim::test
