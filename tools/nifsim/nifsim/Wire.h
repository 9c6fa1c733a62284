// One connection's dialogue I/O: the answer being composed, echo of what the
// client types, line input, the transcript and the faults armed for this
// connection. The host composes an answer with send() and it goes out, with
// whatever faults apply to it, when the host next waits for input (or on
// flush()). Input that arrives while the host answers stays queued.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nifsim/Channel.h"
#include "nifsim/FaultPlan.h"
#include "nifsim/Phase.h"
#include "nifsim/Transcript.h"

namespace nifsim {

// The line is gone (client closed it, the host dropped it, or the host stops).
struct LineClosed {};

class Wire {
 public:
  // On: echo as typed, CR as CR LF. Secret: only CR is echoed (as CR LF) and
  // the line is recorded as a password. Modem: echo as typed, CR as CR. Off: no echo.
  enum class Echo { On, Secret, Modem, Off };
  struct Line {
    std::string bytes;
    bool tooLong = false;
  };
  static constexpr size_t kMaxLine = 4096;

  Wire(Channel& channel, Transcript& transcript, FaultPlan& faults, Lifetime& life, int connection);

  int connection() const { return connection_; }
  Phase phase() const { return phase_; }
  void setPhase(Phase p);
  long msSinceConnect() const;

  void send(std::string_view bytes) { answer_.append(bytes); }
  void flush();
  void note(const std::string& text);
  void pause(long ms);

  Line readLine(Echo mode = Echo::On);
  // Echoes input until it ends with `token`; returns everything read.
  std::string readUntil(std::string_view token);
  // Reads the bytes of `expect` one by one with echo; false (and *got set) at the first wrong byte.
  bool expectBytes(std::string_view expect, std::string* got);
  // Waits up to ms for input; true when some came (it is taken and thrown away).
  bool inputWithin(long ms);
  // Throws away input that is queued now.
  void discardInput() { pending_.clear(); }

  // Binary transfers. sendNow writes the bytes at once as they are (after
  // what was composed; Telnet still doubles 0xFF), with no answer faults and
  // no end-of-answer marks. readSome appends what is queued, or else what
  // arrives before `until`; false when nothing came. unread puts bytes back
  // in front of the queued input, for the dialogue after the transfer.
  void sendNow(std::string_view bytes);
  bool readSome(std::string& out, SteadyClock::time_point until);
  void unread(std::string_view bytes) { pending_.insert(0, bytes); }

  [[noreturn]] void drop(const std::string& why);
  Channel& channel() { return channel_; }

 private:
  struct Armed {
    std::shared_ptr<RuleState> rule;
    int answersLeft;
  };
  struct Piece {
    std::string bytes;
    bool raw;
    long pauseAfter;
  };

  void fill(SteadyClock::time_point until, bool untilIsHard);
  // Arms the rules that fire now; returns when the next timed one is due (ms since connecting, or -1).
  long pollFaults();
  void arm(const std::vector<std::shared_ptr<RuleState>>& rules);
  void writeOut(std::string_view bytes, bool raw);
  void echoOut(std::string_view bytes);
  std::vector<Piece> shape(std::string answer);

  Channel& channel_;
  Transcript& transcript_;
  FaultPlan& faults_;
  Lifetime& life_;
  int connection_;
  SteadyClock::time_point connected_;
  Phase phase_ = Phase::Network;
  std::string answer_;
  std::string pending_;
  bool skipLf_ = false;
  std::vector<Armed> armed_;
  long dropBudget_ = -1;
};

}  // namespace nifsim
