// The faults of one simulated host, shared by all its connections. Sessions
// report what happens (a command line, an answer about to go out, a phase, the
// time) and take the rules that fire; tests add rules and watch or release
// them through FaultHandle. A rule fires once, on its n-th match.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string_view>
#include <vector>

#include "nifsim/FaultRule.h"
#include "nifsim/Lifetime.h"

namespace nifsim {

struct RuleState {
  FaultRule rule;
  std::regex trigger;  // compiled pattern of a Command or Output rule
  std::atomic<int> seen{0};
  std::atomic<bool> fired{false};
  std::atomic<bool> released{false};
};

class FaultHandle {
 public:
  FaultHandle() = default;
  FaultHandle(std::shared_ptr<RuleState> s, Lifetime* life) : s_(std::move(s)), life_(life) {}

  // The rule has fired (for a hold: the host has stopped after the command).
  bool fired() const { return s_ && s_->fired; }
  bool reached() const { return fired(); }
  // Waits until the rule fired; false after the timeout or when the host stops.
  bool waitFired(Millis timeout) const;
  bool waitReached(Millis timeout) const { return waitFired(timeout); }
  // Ends a hold or a stall until release.
  void release();

 private:
  std::shared_ptr<RuleState> s_;
  Lifetime* life_ = nullptr;
};

class FaultPlan {
 public:
  explicit FaultPlan(Lifetime& life) : life_(life) {}

  FaultHandle add(FaultRule rule);
  void clear();

  // Sessions: each returns the rules that fire now.
  std::vector<std::shared_ptr<RuleState>> onCommand(std::string_view utf8);
  std::vector<std::shared_ptr<RuleState>> onOutput(std::string_view utf8);
  std::vector<std::shared_ptr<RuleState>> onPhase(Phase p);
  // Time rules due at msSinceConnect; *nextDueMs gets the next one's time (or -1).
  std::vector<std::shared_ptr<RuleState>> due(long msSinceConnect, long* nextDueMs);
  std::vector<std::shared_ptr<RuleState>> takeApi();
  // True when some unfired rule looks at the host's output (saves converting answers).
  bool watchesOutput() const;

  // Called after a rule was added, so that waiting sessions look at once.
  void setWaker(std::function<void()> waker);
  Lifetime& lifetime() { return life_; }

 private:
  std::vector<std::shared_ptr<RuleState>> match(TriggerKind kind, const std::function<bool(const FaultRule&)>& hit);
  std::vector<std::shared_ptr<RuleState>> matchText(TriggerKind kind, std::string_view utf8);

  Lifetime& life_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<RuleState>> rules_;
  std::function<void()> waker_;
};

}  // namespace nifsim
