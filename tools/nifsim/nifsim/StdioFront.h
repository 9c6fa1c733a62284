// The host on standard input and output, for running under a Telnet server
// (inetutils-telnetd -E): the terminal it is given is made raw with no echo,
// the terminal type is taken from TERM, and the dialogue starts as on the
// direct network. It does no Telnet of its own.
#pragma once

#include "nifsim/HostState.h"

namespace nifsim {

class StdioFront {
 public:
  // Serves one connection on fds 0 and 1 until it ends; returns when it did.
  static void Run(HostState& host, bool utf8);
};

}  // namespace nifsim
