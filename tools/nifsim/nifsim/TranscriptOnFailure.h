// For tests that drive the simulated host: prints the host's transcript (every
// byte both ways, readable) to stderr when the running GoogleTest test has
// failed. Header only, so that the library itself needs no test framework.
#pragma once

#include <gtest/gtest.h>

#include <iostream>

#include "nifsim/Sim.h"

namespace nifsim {

class TranscriptOnFailure {
 public:
  explicit TranscriptOnFailure(const Sim& sim) : sim_(sim) {}
  ~TranscriptOnFailure() {
    if (::testing::Test::HasFailure()) std::cerr << "host transcript:\n" << sim_.transcript().dump();
  }
  TranscriptOnFailure(const TranscriptOnFailure&) = delete;
  TranscriptOnFailure& operator=(const TranscriptOnFailure&) = delete;

 private:
  const Sim& sim_;
};

}  // namespace nifsim
