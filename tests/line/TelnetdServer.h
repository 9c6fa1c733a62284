// inetutils-telnetd run per connection by socat the way inetd runs it:
// socat listens on a free loopback port and starts the server with a program
// of the test's in place of the log-in. Ended by its pid.
#pragma once

#include <sys/types.h>

#include <string>

namespace linetest {

class TelnetdServer {
 public:
  static constexpr const char* kTelnetd = "/usr/sbin/telnetd";
  static constexpr const char* kSocat = "/usr/bin/socat";
  // Why the server cannot run here (empty when both programs are installed).
  static std::string Missing();
  // CI must run the server's tests rather than skip them.
  static bool InCi();

  TelnetdServer() = default;
  ~TelnetdServer();
  TelnetdServer(const TelnetdServer&) = delete;
  TelnetdServer& operator=(const TelnetdServer&) = delete;

  // Starts socat and waits until it accepts (the probe's own server ends at once).
  bool Start(const std::string& program);
  int Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// A connection to a loopback port, or -1.
int ConnectToLoopback(int port);

// A loopback port that was free a moment ago (nothing listens on it now).
int FreePort();

}  // namespace linetest
