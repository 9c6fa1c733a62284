// A non-blocking IPv4 TCP socket whose readiness is announced to the UI
// thread as WM_SOCKET_EVENT notices, in the manner of an asynchronous select:
// one FD_CONNECT when a connect completes (its error in the high word), one
// FD_READ at a time (announced again only after ArmRead), and
// one FD_CLOSE when a receive meets the end of the stream or a reset. A small
// watcher thread polls the descriptor and posts; it never waits for the UI.
// Each socket carries a generation number so that notices of a closed socket
// are not taken for those of a new one on the same descriptor.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/Thread.h"

namespace qv {

class UiChannel;

class AsyncSocket {
 public:
  enum class ConnectResult { started, failed };

  AsyncSocket() = default;
  ~AsyncSocket();  // closes
  AsyncSocket(const AsyncSocket&) = delete;
  AsyncSocket& operator=(const AsyncSocket&) = delete;

  // A fresh socket (closing any earlier one); false with errno in *error.
  bool Create(int* error);
  // Starts the connect and the watcher whose notices go to channel, stamped
  // with the document serial. An immediate success and a connect in progress
  // both are started: FD_CONNECT follows. failed with errno in *error.
  ConnectResult Connect(const sockaddr_in& address, UiChannel& channel, uint32_t documentSerial, int* error);

  // Bytes sent (MSG_NOSIGNAL), or -1 with errno in *error (EAGAIN when the
  // socket buffer is full).
  int Send(const char* data, int length, int* error);
  // Waits up to ms until the socket can take more bytes (or has failed).
  bool WaitWritable(int ms);
  // One recv: bytes received, 0 at the end of the stream, -1 with errno. The
  // end of the stream or a failure posts the one FD_CLOSE.
  int Receive(char* buffer, int capacity, int* error);
  // FD_READ may be announced again once the descriptor is readable (at once
  // when it still is, or when the last receive filled its whole buffer, so
  // that a stream in full flow needs no look at the descriptor per chunk; a
  // notice that finds nothing is harmless); nothing after the FD_CLOSE.
  // True when the notice was posted at once.
  bool ArmRead();

  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // The descriptor, -1 when closed.
  intptr_t Handle() const { return fd_; }
  uint32_t Generation() const { return generation_; }

 private:
  int WatchProc();
  void Post(uint32_t event);
  void WakeWatcher();

  int fd_ = -1;
  bool lastFilled_ = false;  // the last receive took all it could (owner thread)
  int wakeFd_ = -1;
  uint32_t generation_ = 0;
  UiChannel* channel_ = nullptr;
  uint32_t documentSerial_ = 0;
  Thread watcher_;
  std::mutex mutex_;
  bool connectPending_ = false;  // under mutex_
  bool readArmed_ = false;       // under mutex_
  bool stop_ = false;            // under mutex_
  bool closePosted_ = false;     // under mutex_
};

}  // namespace qv
