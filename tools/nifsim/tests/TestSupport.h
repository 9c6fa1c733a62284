// Helpers shared by the host's self-tests: a watchdog that fails a test
// instead of letting it hang, the golden-file comparison, and the transcript
// printed when a test failed.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "nifsim/Sim.h"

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

// Prints the host's transcript when the running test has failed.
class TranscriptOnFailure {
 public:
  explicit TranscriptOnFailure(const Sim& sim) : sim_(sim) {}
  ~TranscriptOnFailure();

 private:
  const Sim& sim_;
};

// Compares text with golden/<name>.txt; on a mismatch (or a missing file) the
// actual text is written to $TMPDIR/nifsim-golden/<name>.txt and the test fails.
void ExpectGolden(const std::string& name, const std::string& actual);

// The world most dialogue tests start from.
World BaseWorld();

}  // namespace nifsim::test
