/*
 * Holds the master end of a pseudo-terminal as a non-blocking descriptor and keeps the slave's
 * path for the code under test to open. Write and Read use poll on that descriptor to wait for
 * room or for data. The master stays open until CloseMaster or the destructor, and closing it is
 * what hangs up the slave.
 */
#include "PtyPair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>

PtyPair::PtyPair() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    ADD_FAILURE() << "no pseudo-terminal pair: " << errno;
    return;
  }
  const char* name = ::ptsname(master_);
  if (!name) {
    ADD_FAILURE() << "ptsname failed";
    return;
  }
  slave_ = name;
  // Raw mode turns off echo and line editing, so bytes pass unchanged: a CR stays a CR and does
  // not become an LF.
  termios t{};
  if (::tcgetattr(master_, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(master_, TCSANOW, &t);
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() { CloseMaster(); }

void PtyPair::CloseMaster() {
  if (master_ >= 0) ::close(master_);
  // -1 marks the master as closed, so the destructor does not close the same number again after an
  // explicit CloseMaster.
  master_ = -1;
}

bool PtyPair::Write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      // The terminal's buffer is full: wait up to 100 ms for room, then try the remaining bytes
      // again.
      pollfd p{master_, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else if (!(n < 0 && errno == EINTR)) {
      return false;
    }
  }
  return true;
}

std::string PtyPair::Read(int ms, size_t until) {
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (out.size() < until) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{master_, POLLIN, 0};
    // A time-out or an interrupted poll goes back to the deadline check, which decides whether the
    // loop ends.
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) out.append(buf, static_cast<size_t>(n));
    // On Linux a master whose slave side was closed reads EIO, which ends the loop with what has
    // come so far.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
  }
  return out;
}
