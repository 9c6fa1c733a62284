/*
 * Opens a tty, takes it for exclusive use and sets it up for raw modem traffic. Open comes first,
 * then Configure; the remaining operations tolerate a closed port. Open also finds out whether the
 * device has modem lines, and SetDtr relies on that answer. Probe goes through the same opening
 * steps on a descriptor of its own and leaves the object out of it.
 */
#include "platform/telephony/ModemPort.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>

#include "platform/telephony/TelephonyApi.h"

namespace qv {
namespace {

LONG FromErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR: return LINEERR_NODEVICE;
    case EBUSY:
    case EWOULDBLOCK: return LINEERR_ALLOCATED;
    case EMFILE:
    case ENFILE: return LINEERR_RESOURCEUNAVAIL;
    default: return LINEERR_OPERATIONFAILED;
  }
}

speed_t SpeedConstant(uint32_t speed) {
  switch (speed) {
    case 300: return B300;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    // A speed not listed falls back to 38400 rather than failing.
    default: return B38400;
  }
}

int OpenTty(const std::string& path, LONG* error) {
  // O_NONBLOCK keeps open from waiting for a carrier, and O_NOCTTY keeps the modem from becoming
  // the controlling terminal, where a hang-up would signal the process.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = FromErrno(errno);
    return -1;
  }
  if (!::isatty(fd)) {
    ::close(fd);
    *error = LINEERR_OPERATIONFAILED;
    return -1;
  }
  // LOCK_NB makes a held device answer at once instead of blocking the caller.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *error = errno == EWOULDBLOCK ? LINEERR_ALLOCATED : LINEERR_OPERATIONFAILED;
    ::close(fd);
    return -1;
  }
  *error = 0;
  return fd;
}

}  // namespace

LONG ModemPort::Open(const std::string& path) {
  Close();
  LONG error = 0;
  fd_ = OpenTty(path, &error);
  if (fd_ < 0) return error;
  ::ioctl(fd_, TIOCEXCL);
  int bits = 0;
  // A device that cannot report its modem lines is taken to have none.
  hasLines_ = ::ioctl(fd_, TIOCMGET, &bits) == 0;
  return 0;
}

LONG ModemPort::Probe(const std::string& path) {
  LONG error = 0;
  int fd = OpenTty(path, &error);
  if (fd < 0) return error;
  ::flock(fd, LOCK_UN);
  ::close(fd);
  return 0;
}

bool ModemPort::Configure(const DeviceConfig& config) {
  if (fd_ < 0) return false;
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) return false;
  ::cfmakeraw(&t);
  // Cleared first, so nothing a previous user of the tty set survives; the chosen flow control is
  // added below.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  // CLOCAL lets the tty work before there is a carrier; HUPCL lowers DTR on the last close.
  t.c_cflag |= CS8 | CREAD | CLOCAL | HUPCL;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  if (config.flow == FlowControl::hardware) t.c_cflag |= CRTSCTS;
  if (config.flow == FlowControl::xonxoff) {
    t.c_iflag |= IXON | IXOFF;
    // 17 and 19 are the XON and XOFF characters.
    t.c_cc[VSTART] = 17;
    t.c_cc[VSTOP] = 19;
  }
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, SpeedConstant(config.speed));
  ::cfsetospeed(&t, SpeedConstant(config.speed));
  if (::tcsetattr(fd_, TCSANOW, &t) != 0) return false;
  ::tcflush(fd_, TCIOFLUSH);
  return true;
}

ModemPort::Carrier ModemPort::ReadCarrier() const {
  if (fd_ < 0) return Carrier::failed;
  int bits = 0;
  // EIO means that the device itself failed; other errors mean that it has no lines to read.
  if (::ioctl(fd_, TIOCMGET, &bits) != 0) return errno == EIO ? Carrier::failed : Carrier::noLines;
  return (bits & TIOCM_CD) ? Carrier::on : Carrier::off;
}

void ModemPort::SetDtr(bool on) const {
  if (fd_ < 0 || !hasLines_) return;
  int bit = TIOCM_DTR;
  ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit);
}

void ModemPort::Close() {
  // A second close does nothing, so Open and the destructor may both call this.
  if (fd_ < 0) return;
  ::tcflush(fd_, TCIOFLUSH);
  ::close(fd_);
  fd_ = -1;
  hasLines_ = false;
}

}  // namespace qv
