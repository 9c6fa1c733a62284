// A scripted Telnet host for the line's tests: listens on 127.0.0.1 (port 0),
// accepts one connection, records every byte the client sends and sends
// exact byte sequences when told. Reading can be held back to fill the
// client's send window. Not a Telnet implementation: it answers nothing.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace linetest {

class TelnetPeer {
 public:
  // receiveBuffer > 0 makes the accepted socket's receive buffer that small.
  explicit TelnetPeer(int receiveBuffer = 0);
  ~TelnetPeer();
  TelnetPeer(const TelnetPeer&) = delete;
  TelnetPeer& operator=(const TelnetPeer&) = delete;

  sockaddr_in Address() const;
  bool WaitAccepted(int ms = 5000);
  // Sends every byte (blocking); false when the connection is gone.
  bool Send(const std::string& bytes);
  // Everything received so far.
  std::string Received() const;
  // Waits until the received bytes satisfy done; false after ms.
  bool WaitReceived(const std::function<bool(const std::string&)>& done, int ms = 5000);
  // Waits until at least n bytes came (and returns them all).
  bool WaitSize(size_t n, int ms = 5000) {
    return WaitReceived([n](const std::string& s) { return s.size() >= n; }, ms);
  }
  bool WaitClosedByClient(int ms = 5000);
  void HoldReading(bool hold);
  // Closes the connection (with a reset when reset is set).
  void Close(bool reset = false);

 private:
  void Run();
  void CloseNow(bool reset);

  int listenFd_ = -1;
  int receiveBuffer_;
  std::atomic<int> conn_{-1};
  std::atomic<bool> stop_{false};
  std::atomic<bool> hold_{false};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string received_;
  bool accepted_ = false;
  bool clientClosed_ = false;
  // A close asked of the peer's thread, which owns the descriptor: 1 close,
  // 2 reset; done once closeAsked_ is 0 again.
  int closeAsked_ = 0;
  bool running_ = true;
  std::thread thread_;
};

// The bytes as hex, for failure messages.
std::string Hex(const std::string& bytes);

}  // namespace linetest
