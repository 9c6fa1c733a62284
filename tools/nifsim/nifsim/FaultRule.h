// One fault of the host: a trigger (a received command line, text the host is
// about to send, a phase, a time after the connection, or a direct API call)
// and what then happens on the wire. Built with the chainable setters:
//   FaultRule::OnCommand("^GO FPCUG$").stall(5000)
//   FaultRule::OnPhase(Phase::Banner).drop(40)
// It only describes the fault; Wire carries it out.
#pragma once

#include <cstdint>
#include <string>

#include "nifsim/Phase.h"
#include "nifsim/World.h"

namespace nifsim {

enum class TriggerKind { Command, Output, Phase, AfterConnect, Api };
enum class ActionKind { Drop, Stall, Slow, PauseAfter, Inject, Replace, Split, Garbage, Hold };
enum class Where { Before, After, Instead };

struct FaultRule {
  TriggerKind trigger = TriggerKind::Api;
  std::string pattern;  // Command, Output: ECMAScript expression searched in the UTF-8 form
  int occurrence = 1;   // the n-th matching line or answer fires the rule
  Phase phase = Phase::Service;
  long afterMs = 0;

  ActionKind action = ActionKind::Drop;
  long bytes = 0;     // Drop: after this many more bytes; Garbage: how many bytes
  long ms = 0;        // Stall (-1 = until release), PauseAfter pause, Split gap
  int chunk = 1;      // Slow: bytes per write
  long gapMs = 0;     // Slow: pause between writes
  int answers = 1;    // how many answers Slow, PauseAfter, Replace and Split last
  std::string data;   // Inject: raw bytes; PauseAfter, Split: CP932 text; Replace: CP932 replacement
  std::string regex;  // Replace: expression (UTF-8 source) matched on the answer's bytes
  size_t offset = 1;  // Split: write boundary after this many bytes of `data`
  Where where = Where::Before;
  uint32_t seed = 1;

  static FaultRule OnCommand(std::string regex, int occurrence = 1);
  static FaultRule OnOutput(std::string regex, int occurrence = 1);
  static FaultRule OnPhase(Phase p);
  static FaultRule AfterConnect(long ms);
  static FaultRule Now();

  FaultRule& drop(long afterBytes = 0);
  FaultRule& stall(long ms);
  FaultRule& stallUntilRelease();
  FaultRule& slow(int chunkBytes, long gap, int forAnswers = 1);
  FaultRule& pauseAfter(const WText& text, long pause, int forAnswers = 1);
  FaultRule& inject(std::string rawBytes, Where at = Where::Before);
  FaultRule& replace(std::string regexUtf8, const WText& replacement, int forAnswers = 1);
  FaultRule& split(const WText& text, size_t at, long gap = 50);
  FaultRule& garbage(long count, uint32_t seedValue, Where at = Where::Before);
  FaultRule& hold();

  std::string describe() const;
};

}  // namespace nifsim
