/*
 * Drives a tty through one non-blocking descriptor and an eventfd. Open or Adopt hands the
 * descriptor to Prepare, which resets the per-port state; SaveSettings must then succeed before
 * ApplySettings or RestoreSettings can work. WaitEvent sleeps on both descriptors, and
 * SetEventMask wakes it through the eventfd. Read and Write try the call first and turn to poll
 * only afterwards, within a deadline fixed at entry.
 */
#include "platform/TermiosCommPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

namespace qv {
namespace {

// How often the comm-event wait samples the carrier.
constexpr int kCarrierSampleMs = 150;

// A device without modem lines answers these.
bool NoModemLines(int err) { return err == ENOTTY || err == EINVAL; }

struct SpeedEntry {
  DWORD rate;
  speed_t speed;
};
constexpr SpeedEntry kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},       {200, B200},
    {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200}, {230400, B230400},
    {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600},
};

// Fractions are cut off, so 0.4 ms left counts as 0 and the callers stop. Working from a fixed
// deadline keeps retries from stretching the time-out: 200 ms into a 500 ms limit, poll gets 300.
int MillisLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

TermiosCommPort::~TermiosCommPort() { Close(); }

bool TermiosCommPort::SpeedOf(DWORD baudRate, speed_t* speed) {
  for (const SpeedEntry& e : kSpeeds) {
    if (e.rate == baudRate) {
      *speed = e.speed;
      return true;
    }
  }
  return false;
}

// The eventfd comes first because it is the only step that can fail: fd_ is still unset then, so
// the descriptor stays with the caller.
bool TermiosCommPort::Prepare(int fd) {
  eventFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (eventFd_ < 0) return false;
  fd_ = fd;
  mask_ = 0;
  hungUp_ = false;
  hangupReported_ = false;
  haveSaved_ = false;
  // Must follow the resets, since CarrierOn reads fd_ and hungUp_. A carrier already on becomes
  // the starting state and is not reported as a change.
  lastCarrier_ = CarrierOn();
  return true;
}

bool TermiosCommPort::Open(const std::string& device, int* error) {
  Close();
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = errno;
    return false;
  }
  // The lock holds against every other opener, root included; TIOCEXCL keeps
  // out programs that do not lock.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is read before close, which may overwrite it. A lock held elsewhere gives EWOULDBLOCK,
    // passed on as EBUSY.
    if (error) *error = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    return false;
  }
  (void)::ioctl(fd, TIOCEXCL);
  if (!Prepare(fd)) {
    if (error) *error = errno;
    ::close(fd);
    return false;
  }
  // Linux raises DTR when a serial port is opened, so it is dropped until the caller asks for it.
  SetDtr(false);
  return true;
}

bool TermiosCommPort::Adopt(int fd) {
  Close();
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
  if (!Prepare(fd)) return false;
  return true;
}

void TermiosCommPort::Close() {
  if (fd_ >= 0) {
    (void)::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
  }
  if (eventFd_ >= 0) {
    ::close(eventFd_);
    eventFd_ = -1;
  }
}

bool TermiosCommPort::SaveSettings() {
  if (fd_ < 0) return false;
  haveSaved_ = ::tcgetattr(fd_, &saved_) == 0;
  return haveSaved_;
}

bool TermiosCommPort::ApplySettings(const CommSettings& s) {
  if (fd_ < 0 || !haveSaved_) return false;
  speed_t speed;
  if (!SpeedOf(s.baudRate, &speed)) return false;
  // Each call starts from the saved settings, so nothing of an earlier ApplySettings carries over.
  termios t = saved_;
  ::cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  switch (s.byteSize) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
  }
  if (s.parity == 1) t.c_cflag |= PARENB | PARODD;
  if (s.parity == 2) t.c_cflag |= PARENB;
  if (s.stopBits == 2) t.c_cflag |= CSTOPB;
  // The carrier is watched through the modem status, never through the
  // tty's own hang-up; closing drops DTR.
  t.c_cflag |= CREAD | CLOCAL | HUPCL;
  // cfmakeraw clears IXON but not IXOFF or IXANY, so saved flow control could otherwise survive.
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  if (s.ctsFlow) t.c_cflag |= CRTSCTS;
  if (s.xonXoff) {
    t.c_iflag |= IXON | IXOFF;
    t.c_cc[VSTART] = static_cast<cc_t>(s.xonChar);
    t.c_cc[VSTOP] = static_cast<cc_t>(s.xoffChar);
  }
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0) return false;
  return ::tcsetattr(fd_, TCSANOW, &t) == 0;
}

bool TermiosCommPort::RestoreSettings() {
  if (fd_ < 0 || !haveSaved_) return false;
  return ::tcsetattr(fd_, TCSANOW, &saved_) == 0;
}

bool TermiosCommPort::SetDtr(bool on) {
  if (fd_ < 0) return false;
  int bits = TIOCM_DTR;
  if (::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) == 0) return true;
  // A pseudo-terminal has no such line to switch, so that counts as success.
  return NoModemLines(errno);
}

bool TermiosCommPort::SetBreak(bool on) {
  if (fd_ < 0) return false;
  if (::ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) == 0) return true;
  return NoModemLines(errno);
}

void TermiosCommPort::Purge() {
  if (fd_ >= 0) (void)::tcflush(fd_, TCIOFLUSH);
}

bool TermiosCommPort::CarrierOn() {
  if (fd_ < 0 || hungUp_) return false;
  int status = 0;
  if (::ioctl(fd_, TIOCMGET, &status) != 0) return false;
  return (status & TIOCM_CAR) != 0;
}

bool TermiosCommPort::SetEventMask(DWORD mask) {
  if (eventFd_ < 0) return false;
  // Stored before the write, because a waiter woken by the eventfd must find the new mask. If this
  // happens just before the waiter's poll, the readable eventfd ends that poll at once.
  mask_ = mask;
  const uint64_t one = 1;
  return ::write(eventFd_, &one, sizeof one) == static_cast<ssize_t>(sizeof one);
}

void TermiosCommPort::DrainEventFd() {
  uint64_t value;
  // One read takes the whole count, however many masks were set; the next fails with EAGAIN and
  // ends the loop.
  while (::read(eventFd_, &value, sizeof value) > 0) {}
}

bool TermiosCommPort::WaitEvent(DWORD* events) {
  *events = 0;
  if (fd_ < 0 || eventFd_ < 0) return false;
  for (;;) {
    const DWORD mask = mask_.load();
    pollfd fds[2] = {{eventFd_, POLLIN, 0}, {fd_, POLLIN, 0}};
    // With no mask, or once a hang-up was reported, only a new mask ends the wait.
    const bool watchPort = mask != 0 && !hangupReported_;
    // poll does not tell of modem line changes, so the wait ends every 150 ms to sample the
    // carrier.
    const int r = ::poll(fds, watchPort ? 2 : 1, watchPort ? kCarrierSampleMs : -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (fds[0].revents & POLLIN) {
      DrainEventFd();
      // A new mask ends the wait with no events: the answer is true for a nonzero mask and false
      // for mask 0, which lets another thread stop the reader.
      return mask_.load() != 0;
    }
    if (!watchPort) continue;
    DWORD found = 0;
    if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      hungUp_ = true;
      // POLLHUP stays raised, so polling the port again would return at once without end.
      hangupReported_ = true;
      lastCarrier_ = false;
      found |= EV_RLSD;
    } else {
      if (fds[1].revents & POLLIN) found |= EV_RXCHAR;
      const bool carrier = CarrierOn();
      if (carrier != lastCarrier_) found |= EV_RLSD;
      lastCarrier_ = carrier;
    }
    found &= mask;
    if (found) {
      *events = found;
      return true;
    }
  }
}

int TermiosCommPort::InputCount() {
  int n = 0;
  if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &n) != 0) return 0;
  return n;
}

int TermiosCommPort::OutputCount() {
  int n = 0;
  if (fd_ < 0 || ::ioctl(fd_, TIOCOUTQ, &n) != 0) return 0;
  return n;
}

int TermiosCommPort::Read(char* buffer, int count, int timeoutMs) {
  if (fd_ < 0) return -1;
  if (count <= 0) return 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, static_cast<size_t>(count));
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return -1;
    const int left = MillisLeft(deadline);
    if (left == 0) return 0;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, left) <= 0) return 0;
  }
}

bool TermiosCommPort::Write(const char* data, int count, int timeoutMs, int* written, int* error) {
  *written = 0;
  *error = 0;
  if (fd_ < 0) {
    *error = EBADF;
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, data + done, static_cast<size_t>(count - done));
    if (n > 0) {
      // The tty may take only part of the data: if 100 of 300 bytes went out, the next write
      // starts at offset 100.
      done += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      *error = errno;
      *written = done;
      return false;
    }
    const int left = MillisLeft(deadline);
    if (left == 0) {
      *error = ETIMEDOUT;
      *written = done;
      return false;
    }
    // The poll result is not needed: the loop tries the write again, and the deadline decides when
    // to give up.
    pollfd p{fd_, POLLOUT, 0};
    (void)::poll(&p, 1, left);
  }
  *written = done;
  return true;
}

bool TermiosCommPort::WaitOutputRoom(int timeoutMs) {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLOUT, 0};
  // POLLERR or POLLHUP alone also makes poll return above 0, so POLLOUT is checked by itself.
  return ::poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLOUT);
}

}  // namespace qv
