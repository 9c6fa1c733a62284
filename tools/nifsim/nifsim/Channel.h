// The byte path under one connection of the host: a socket, a pseudo-terminal
// master or standard input and output, possibly with Telnet or UTF-8 handling
// on top. Reads wait until a time, the host's stop or a wake(); writes block
// until done or the line is gone.
#pragma once

#include <string>
#include <string_view>

#include "nifsim/Lifetime.h"

namespace nifsim {

enum class ReadStatus { Data, Timeout, Closed, Woken };

class Channel {
 public:
  virtual ~Channel() = default;
  // Appends what arrives before `until` to out.
  virtual ReadStatus read(std::string& out, SteadyClock::time_point until) = 0;
  // raw: these bytes exactly (no Telnet 0xFF doubling, no conversion). False when the line is gone.
  virtual bool write(std::string_view data, bool raw = false) = 0;
  // The host ends the line (a drop, a log-out that closes, the network going away).
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // Makes a pending read return Woken.
  virtual void wake() = 0;
  // The host has sent a whole answer and now waits for input.
  virtual void answerDone() {}
};

}  // namespace nifsim
