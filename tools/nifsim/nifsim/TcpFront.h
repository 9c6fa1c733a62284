// A loopback TCP front of the host: listens on 127.0.0.1 or ::1 only (any
// other address is refused), port 0 by default, and serves each connection on
// its own thread, either with Telnet and the direct network (the client's
// Telnet line) or with the modem emulator (for a socat pty relay).
#pragma once

#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "nifsim/HostState.h"

namespace nifsim {

class TcpFront {
 public:
  enum class Mode { Telnet, Modem };
  static constexpr int kMaxConnections = 64;

  // address: "127.0.0.1", "::1" (or "[::1]"); throws std::invalid_argument for any other.
  TcpFront(HostState& host, const std::string& address, int port, Mode mode, bool utf8);
  ~TcpFront();
  TcpFront(const TcpFront&) = delete;
  TcpFront& operator=(const TcpFront&) = delete;

  int port() const { return port_; }
  const std::string& address() const { return address_; }
  void join();

  // True when address names the loopback interface.
  static bool IsLoopback(const std::string& address);

 private:
  void acceptLoop();
  void serve(int fd);

  HostState& host_;
  std::string address_;
  Mode mode_;
  bool utf8_;
  int listenFd_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  std::mutex threadsMutex_;
  std::list<std::thread> threads_;
};

}  // namespace nifsim
