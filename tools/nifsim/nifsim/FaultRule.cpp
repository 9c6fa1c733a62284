/*
 * Fills in a FaultRule in two steps: a static function makes one with its trigger, then a chained
 * setter writes the action with its parameters and returns the same object. A rule holds a single
 * action, so the last setter called decides it. Setters share fields such as ms, bytes and data,
 * whose meaning therefore depends on the action.
 */
#include "nifsim/FaultRule.h"

namespace nifsim {

FaultRule FaultRule::OnCommand(std::string regex, int occurrence) {
  FaultRule r;
  r.trigger = TriggerKind::Command;
  r.pattern = std::move(regex);
  r.occurrence = occurrence;
  return r;
}

FaultRule FaultRule::OnOutput(std::string regex, int occurrence) {
  FaultRule r;
  r.trigger = TriggerKind::Output;
  r.pattern = std::move(regex);
  r.occurrence = occurrence;
  return r;
}

FaultRule FaultRule::OnPhase(Phase p) {
  FaultRule r;
  r.trigger = TriggerKind::Phase;
  r.phase = p;
  return r;
}

FaultRule FaultRule::AfterConnect(long ms) {
  FaultRule r;
  r.trigger = TriggerKind::AfterConnect;
  r.afterMs = ms;
  return r;
}

// Relies on the member defaults: trigger Api and action Drop with 0 bytes, so Now() without a
// setter is already a complete drop rule.
FaultRule FaultRule::Now() { return FaultRule{}; }

FaultRule& FaultRule::drop(long afterBytes) {
  action = ActionKind::Drop;
  bytes = afterBytes;
  return *this;
}

FaultRule& FaultRule::stall(long milliseconds) {
  action = ActionKind::Stall;
  ms = milliseconds;
  return *this;
}

FaultRule& FaultRule::stallUntilRelease() { return stall(-1); }

FaultRule& FaultRule::slow(int chunkBytes, long gap, int forAnswers) {
  action = ActionKind::Slow;
  // Counts below 1 become 1, so slow(0, 20) still stands for one byte per write.
  chunk = chunkBytes < 1 ? 1 : chunkBytes;
  gapMs = gap;
  answers = forAnswers;
  return *this;
}

FaultRule& FaultRule::pauseAfter(const WText& text, long pause, int forAnswers) {
  action = ActionKind::PauseAfter;
  data = text.bytes();
  ms = pause;
  answers = forAnswers;
  return *this;
}

FaultRule& FaultRule::inject(std::string rawBytes, Where at) {
  action = ActionKind::Inject;
  data = std::move(rawBytes);
  where = at;
  return *this;
}

FaultRule& FaultRule::replace(std::string regexUtf8, const WText& replacement, int forAnswers) {
  action = ActionKind::Replace;
  regex = std::move(regexUtf8);
  data = replacement.bytes();
  answers = forAnswers;
  return *this;
}

FaultRule& FaultRule::split(const WText& text, size_t at, long gap) {
  action = ActionKind::Split;
  data = text.bytes();
  offset = at;
  ms = gap;
  return *this;
}

FaultRule& FaultRule::garbage(long count, uint32_t seedValue, Where at) {
  action = ActionKind::Garbage;
  bytes = count;
  seed = seedValue;
  where = at;
  return *this;
}

FaultRule& FaultRule::hold() {
  action = ActionKind::Hold;
  return *this;
}

std::string FaultRule::describe() const {
  // Both tables are indexed by enum value. Their order must follow TriggerKind and ActionKind, and
  // a new enumerator needs its name here, or the lookup reads the wrong entry or past the end.
  static const char* triggers[] = {"command", "output", "phase", "after-connect", "api"};
  static const char* actions[] = {"drop",    "stall", "slow",    "pause_after", "inject",
                                  "replace", "split", "garbage", "hold"};
  // OnCommand("^GO$").stall(5) reads "fault stall on command /^GO$/", and AfterConnect(300).drop()
  // reads "fault drop on after-connect 300 ms".
  std::string s =
      std::string("fault ") + actions[static_cast<int>(action)] + " on " + triggers[static_cast<int>(trigger)];
  if (trigger == TriggerKind::Command || trigger == TriggerKind::Output) s += " /" + pattern + "/";
  if (trigger == TriggerKind::Phase) s += std::string(" ") + std::string(PhaseName(phase));
  if (trigger == TriggerKind::AfterConnect) s += " " + std::to_string(afterMs) + " ms";
  return s;
}

}  // namespace nifsim
