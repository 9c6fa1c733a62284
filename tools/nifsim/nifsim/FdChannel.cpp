#include "nifsim/FdChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace nifsim {

FdChannel::FdChannel(int readFd, int writeFd, Kind kind, Lifetime& life, bool owns, std::function<void()> onClose)
    : readFd_(readFd), writeFd_(writeFd), kind_(kind), life_(life), owns_(owns), onClose_(std::move(onClose)) {
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe2 failed");
}

FdChannel::~FdChannel() {
  if (owns_) {
    if (readFd_ >= 0) ::close(readFd_);
    if (writeFd_ >= 0 && writeFd_ != readFd_) ::close(writeFd_);
  }
  ::close(wake_[0]);
  ::close(wake_[1]);
}

bool FdChannel::peerGone(short revents) const {
  // On a pty master POLLHUP means no slave is open: the client's port is closed.
  return (revents & (POLLHUP | POLLERR | POLLNVAL)) && !(revents & POLLIN);
}

ReadStatus FdChannel::read(std::string& out, SteadyClock::time_point until) {
  while (open_) {
    if (life_.stopping()) return ReadStatus::Closed;
    pollfd fds[3] = {{readFd_, POLLIN, 0}, {wake_[0], POLLIN, 0}, {life_.stopFd(), POLLIN, 0}};
    int timeout = life_.pollTimeout(until);
    int r = poll(fds, 3, timeout);
    if (r < 0) {
      if (errno == EINTR) continue;
      return ReadStatus::Closed;
    }
    if (fds[2].revents) return ReadStatus::Closed;
    if (fds[1].revents) {
      char buf[64];
      while (::read(wake_[0], buf, sizeof buf) > 0) {}
      return ReadStatus::Woken;
    }
    if (r == 0) {
      if (SteadyClock::now() >= until || life_.stopping()) return ReadStatus::Timeout;
      continue;
    }
    if (peerGone(fds[0].revents)) return ReadStatus::Closed;
    char buf[16384];
    ssize_t n = ::read(readFd_, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      return ReadStatus::Data;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return ReadStatus::Closed;  // end of file, EIO on a pty whose slave was closed, or an error
  }
  return ReadStatus::Closed;
}

bool FdChannel::write(std::string_view data, bool) {
  size_t done = 0;
  while (done < data.size()) {
    if (!open_ || life_.stopping()) return false;
    // Try first; wait only when the peer's side is full, so a stop still ends the wait.
    ssize_t n = kind_ == Kind::Socket
                    ? ::send(writeFd_, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT)
                    : ::write(writeFd_, data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd fds[2] = {{writeFd_, POLLOUT, 0}, {life_.stopFd(), POLLIN, 0}};
    int r = poll(fds, 2, life_.pollTimeout(life_.deadline()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || fds[1].revents) return false;
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return false;
  }
  return true;
}

void FdChannel::close() {
  bool was = open_.exchange(false);
  if (!was) return;
  if (kind_ == Kind::Socket) {
    // A graceful end: FIN after everything sent, then what the peer still
    // sends is read and dropped for a moment, so that closing does not reset
    // the connection and lose data the peer has not read yet.
    ::shutdown(readFd_, SHUT_WR);
    auto until = SteadyClock::now() + Millis(500);
    char buf[4096];
    while (SteadyClock::now() < until && !life_.stopping()) {
      pollfd p{readFd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      if (::read(readFd_, buf, sizeof buf) <= 0) break;
    }
  }
  if (onClose_) onClose_();
  wake();
}

void FdChannel::wake() {
  char b = 'w';
  [[maybe_unused]] ssize_t n = ::write(wake_[1], &b, 1);
}

}  // namespace nifsim
