/*
 * Runs a one-connection loopback host on its own thread, which accepts, reads and normally closes
 * the socket, while Send writes from the caller's thread. The thread adds incoming bytes and state
 * flags under mutex_ and signals changed_, on which the Wait calls sleep. Close hands its request
 * to that thread, or closes the socket itself once the thread has ended.
 */
#include "TelnetPeer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace linetest {

TelnetPeer::TelnetPeer(int receiveBuffer) : receiveBuffer_(receiveBuffer) {
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("socket");
  // Set before listen, because accepted sockets take their buffer size from the listening one.
  if (receiveBuffer_ > 0) setsockopt(listenFd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer_, sizeof receiveBuffer_);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(listenFd_, 4) != 0) {
    throw std::runtime_error("bind/listen");
  }
  thread_ = std::thread([this] { Run(); });
}

TelnetPeer::~TelnetPeer() {
  // Run polls for at most 20 ms at a time, so it soon sees the flag. Only after the join may the
  // descriptors be closed here.
  stop_ = true;
  thread_.join();
  CloseNow(false);
  if (listenFd_ >= 0) close(listenFd_);
}

sockaddr_in TelnetPeer::Address() const {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&sa), &len);
  return sa;
}

void TelnetPeer::Run() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        // Stored before accepted_ is set, so a caller back from WaitAccepted can Send at once.
        conn_ = fd;
        std::lock_guard<std::mutex> lock(mutex_);
        accepted_ = true;
        changed_.notify_all();
        break;
      }
    }
  }
  char buffer[65536];
  while (!stop_) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (closeAsked_) {
        CloseNow(closeAsked_ == 2);
        closeAsked_ = 0;
        changed_.notify_all();
        continue;
      }
    }
    const int fd = conn_.load();
    // Bytes left unread fill the socket buffers. A client's close also goes unnoticed while
    // reading is held, but a Close request is still served above.
    if (fd < 0 || hold_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    // A reset counts as closed by the client, just like an orderly end.
    if (n <= 0) {
      clientClosed_ = true;
      changed_.notify_all();
      break;
    }
    received_.append(buffer, static_cast<size_t>(n));
    changed_.notify_all();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = false;
  changed_.notify_all();
}

bool TelnetPeer::WaitAccepted(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return accepted_; });
}

bool TelnetPeer::Send(const std::string& bytes) {
  const int fd = conn_.load();
  if (fd < 0) return false;
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return, not a SIGPIPE that
    // would kill the test.
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

std::string TelnetPeer::Received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

bool TelnetPeer::WaitReceived(const std::function<bool(const std::string&)>& done, int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  // done runs with mutex_ held, so it must not call Received or other locking members.
  return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done(received_); });
}

bool TelnetPeer::WaitClosedByClient(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return clientClosed_; });
}

void TelnetPeer::HoldReading(bool hold) { hold_ = hold; }

void TelnetPeer::Close(bool reset) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!running_) {
    CloseNow(reset);
    return;
  }
  closeAsked_ = reset ? 2 : 1;
  changed_.wait(lock, [this] { return closeAsked_ == 0 || !running_; });
  // The thread ended before serving the request, so it is finished here.
  if (closeAsked_) {
    closeAsked_ = 0;
    CloseNow(reset);
  }
}

void TelnetPeer::CloseNow(bool reset) {
  // The exchange lets only one caller get the descriptor, so it is never closed twice.
  const int fd = conn_.exchange(-1);
  if (fd < 0) return;
  if (reset) {
    // Lingering for zero seconds makes close send a reset.
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  }
  close(fd);
}

std::string Hex(const std::string& bytes) {
  std::string out;
  // Two digits, a space and the terminator fill the four bytes exactly.
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  return out;
}

}  // namespace linetest
