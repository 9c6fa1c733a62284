// The simulated host behind one of its fronts for whole-patrol tests: the
// modem on a pseudo-terminal, or the loopback Telnet front. A case runs over
// both (AllFronts, FrontName); a failing case prints the host's transcript.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "PatrolHarness.h"
#include "nifsim/Sim.h"
#include "nifsim/TranscriptOnFailure.h"

namespace patroltest {

enum class Front { pty, telnet };

inline auto AllFronts() { return ::testing::Values(Front::pty, Front::telnet); }
inline std::string FrontName(const ::testing::TestParamInfo<Front>& info) {
  return info.param == Front::pty ? "pty" : "telnet";
}

class HostFront {
 public:
  HostFront(nifsim::World world, Front front) : front_(front) {
    nifsim::SimOptions options;
    options.telnet = front == Front::telnet;
    options.ptyLines = front == Front::pty ? 1 : 0;
    options.bound = nifsim::Millis(60000);
    sim_ = std::make_unique<nifsim::Sim>(std::move(world), options);
    dump_ = std::make_unique<nifsim::TranscriptOnFailure>(*sim_);
  }
  nifsim::Sim& sim() const { return *sim_; }
  Front front() const { return front_; }

  // The harness's line to this front: the modem's route on the
  // pseudo-terminal, the host's port over Telnet.
  void ConnectHarness(PatrolHarness& h, int route = 5) const {
    if (front_ == Front::pty) h.UseRealLine(sim_->ptyPath(0), route);
    else h.UseTelnet("127.0.0.1", sim_->telnetPort());
  }

 private:
  Front front_;
  std::unique_ptr<nifsim::Sim> sim_;
  std::unique_ptr<nifsim::TranscriptOnFailure> dump_;
};

}  // namespace patroltest
