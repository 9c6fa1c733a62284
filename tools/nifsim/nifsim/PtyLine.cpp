#include "nifsim/PtyLine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "nifsim/FdChannel.h"
#include "nifsim/ModemEmulator.h"

namespace nifsim {

PtyLine::PtyLine(HostState& host, int index, PathChanged onPath)
    : host_(host), index_(index), onPath_(std::move(onPath)) {
  open();
  thread_ = std::thread([this] { run(); });
}

PtyLine::~PtyLine() {
  host_.lifetime().stop();
  join();
  std::lock_guard<std::mutex> lock(mutex_);
  if (master_ >= 0) close(master_);
}

void PtyLine::join() {
  if (thread_.joinable()) thread_.join();
}

std::string PtyLine::path() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return path_;
}

void PtyLine::open() {
  int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) {
    if (m >= 0) close(m);
    throw std::runtime_error(std::string("cannot make a pseudo-terminal: ") + std::strerror(errno));
  }
  char name[128];
  if (ptsname_r(m, name, sizeof name) != 0) {
    close(m);
    throw std::runtime_error("ptsname failed");
  }
  // Raw once, here: the settings stay with the pair while the master lives.
  int s = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (s < 0) {
    close(m);
    throw std::runtime_error(std::string("cannot open ") + name);
  }
  termios t{};
  tcgetattr(s, &t);
  cfmakeraw(&t);
  tcsetattr(s, TCSANOW, &t);
  close(s);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    master_ = m;
    path_ = name;
  }
  if (onPath_) onPath_(index_, name);
}

void PtyLine::drainSlave() {
  // Closing the master throws away what the client has not read yet, so wait
  // (a little) until it has taken everything, as a serial line would deliver it.
  std::string name = path();
  int s = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (s < 0) return;
  // Bytes may still be on their way from the master to the slave, so
  // "nothing queued" counts once it follows bytes seen queued, or holds for
  // 50 ms in a row. At most 2 s.
  bool seen = false;
  int empty = 0;
  for (int i = 0; i < 400; ++i) {
    if (!host_.lifetime().sleepFor(5)) break;
    int queued = 0;
    if (ioctl(s, FIONREAD, &queued) != 0) break;
    if (queued > 0) {
      seen = true;
      empty = 0;
    } else if (++empty >= (seen ? 2 : 10)) {
      break;
    }
  }
  close(s);
}

void PtyLine::run() {
  Lifetime& life = host_.lifetime();
  Transcript& t = host_.transcript();
  while (!life.stopping()) {
    int m;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      m = master_;
    }
    // Wait for the client to open its port: the master stops reporting POLLHUP.
    pollfd p{m, POLLIN, 0};
    if (poll(&p, 1, 0) < 0 || (p.revents & POLLHUP)) {
      life.sleepFor(10);
      continue;
    }
    int connection = host_.nextConnection();
    t.record(connection, Direction::Note, Phase::Modem, life.elapsedMs(), "port opened on " + path());
    dropped_ = false;
    {
      FdChannel channel(m, m, FdChannel::Kind::Pty, life, false, [this] { dropped_ = true; });
      host_.addLive(&channel);
      Wire wire(channel, t, host_.faults(), life, connection);
      wire.setPhase(Phase::Modem);
      try {
        ModemEmulator(host_, wire).serve();
      } catch (const LineClosed&) {}
      host_.removeLive(&channel);
      t.record(connection, Direction::Note, wire.phase(), life.elapsedMs(),
               dropped_ ? "line dropped: a fresh pseudo-terminal follows" : "port closed");
    }
    if (dropped_ && !life.stopping()) {
      drainSlave();
      std::string old = path();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        close(master_);
        master_ = -1;
      }
      open();
      t.record(connection, Direction::Note, Phase::Modem, life.elapsedMs(), old + " replaced by " + path());
    }
    host_.connectionEnded();
  }
}

}  // namespace nifsim
