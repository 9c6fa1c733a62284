/*
 * Keeps the rules in a list behind a mutex and hands out those whose trigger is met. add()
 * compiles and stores a rule, the event methods go through match() or matchText(), and a fired
 * rule stays in the list but is skipped from then on. The plan, its callers and the handles share
 * one RuleState, whose atomic flags carry fired and released between threads, and life_.notify()
 * follows a change that someone may be waiting for.
 */
#include "nifsim/FaultPlan.h"

#include <regex>

namespace nifsim {

bool FaultHandle::waitFired(Millis timeout) const {
  if (!s_ || !life_) return false;
  auto s = s_;
  return life_->waitUntil([s] { return s->fired.load(); }, SteadyClock::now() + timeout);
}

void FaultHandle::release() {
  if (!s_) return;
  // Set before notify(), so that a woken waiter finds the flag already true.
  s_->released = true;
  if (life_) life_->notify();
}

FaultHandle FaultPlan::add(FaultRule rule) {
  auto s = std::make_shared<RuleState>();
  // A bad expression is the test's mistake: it throws std::regex_error here.
  if (rule.trigger == TriggerKind::Command || rule.trigger == TriggerKind::Output)
    s->trigger = std::regex(rule.pattern);
  // Compiled here just to reject a bad expression before the rule joins the list; the result is
  // dropped.
  if (rule.action == ActionKind::Replace) (void)std::regex(rule.regex);
  s->rule = std::move(rule);
  std::function<void()> waker;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    rules_.push_back(s);
    waker = waker_;
  }
  // Runs after mutex_ is released, so a waker that calls back into the plan does not deadlock.
  if (waker) waker();
  return FaultHandle(s, &life_);
}

void FaultPlan::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& r : rules_) r->released = true;
  rules_.clear();
  life_.notify();
}

void FaultPlan::setWaker(std::function<void()> waker) {
  std::lock_guard<std::mutex> lock(mutex_);
  waker_ = std::move(waker);
}

std::vector<std::shared_ptr<RuleState>> FaultPlan::match(TriggerKind kind,
                                                         const std::function<bool(const FaultRule&)>& hit) {
  std::vector<std::shared_ptr<RuleState>> out;
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& r : rules_) {
    if (r->fired || r->rule.trigger != kind || !hit(r->rule)) continue;
    // With occurrence 3 the first two matches raise seen to 1 and 2 and are passed over; the third
    // one fires.
    if (++r->seen < r->rule.occurrence) continue;
    r->fired = true;
    out.push_back(r);
  }
  if (!out.empty()) life_.notify();
  return out;
}

std::vector<std::shared_ptr<RuleState>> FaultPlan::matchText(TriggerKind kind, std::string_view utf8) {
  std::vector<std::shared_ptr<RuleState>> out;
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& r : rules_) {
    if (r->fired || r->rule.trigger != kind) continue;
    if (!std::regex_search(utf8.begin(), utf8.end(), r->trigger)) continue;
    if (++r->seen < r->rule.occurrence) continue;
    r->fired = true;
    out.push_back(r);
  }
  if (!out.empty()) life_.notify();
  return out;
}

std::vector<std::shared_ptr<RuleState>> FaultPlan::onCommand(std::string_view utf8) {
  return matchText(TriggerKind::Command, utf8);
}

std::vector<std::shared_ptr<RuleState>> FaultPlan::onOutput(std::string_view utf8) {
  return matchText(TriggerKind::Output, utf8);
}

std::vector<std::shared_ptr<RuleState>> FaultPlan::onPhase(Phase p) {
  return match(TriggerKind::Phase, [&](const FaultRule& r) { return r.phase == p; });
}

std::vector<std::shared_ptr<RuleState>> FaultPlan::due(long msSinceConnect, long* nextDueMs) {
  // match() locks mutex_ itself and the mutex is not recursive, so this call must be over before
  // the lock below. Rules that fire here are marked fired and no longer count for the next due
  // time.
  auto out = match(TriggerKind::AfterConnect, [&](const FaultRule& r) { return r.afterMs <= msSinceConnect; });
  long next = -1;
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& r : rules_)
    if (!r->fired && r->rule.trigger == TriggerKind::AfterConnect && (next < 0 || r->rule.afterMs < next))
      next = r->rule.afterMs;
  *nextDueMs = next;
  return out;
}

std::vector<std::shared_ptr<RuleState>> FaultPlan::takeApi() {
  return match(TriggerKind::Api, [](const FaultRule&) { return true; });
}

bool FaultPlan::watchesOutput() const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& r : rules_)
    if (!r->fired && r->rule.trigger == TriggerKind::Output) return true;
  return false;
}

}  // namespace nifsim
