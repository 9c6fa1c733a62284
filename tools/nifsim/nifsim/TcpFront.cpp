/*
 * Opens a listening socket on a loopback address and serves the connections it accepts, each on
 * its own thread. The constructor checks the address and port, binds, and starts the accept
 * thread. For each connection a stack of channels is built over the socket, with Telnet and UTF-8
 * layers as configured, and a Wire on top carries either the modem emulator or a session. The
 * shared lifetime ends the accept loop, after which join() collects the threads.
 */
#include "nifsim/TcpFront.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "nifsim/FdChannel.h"
#include "nifsim/ModemEmulator.h"
#include "nifsim/Session.h"
#include "nifsim/TelnetChannel.h"
#include "nifsim/Utf8Channel.h"

namespace nifsim {
namespace {

// Turns "[::1]" into "::1", because inet_pton takes no brackets.
std::string Bare(const std::string& a) {
  if (a.size() >= 2 && a.front() == '[' && a.back() == ']') return a.substr(1, a.size() - 2);
  return a;
}

}  // namespace

bool TcpFront::IsLoopback(const std::string& address) {
  std::string a = Bare(address);
  in_addr v4{};
  if (inet_pton(AF_INET, a.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, a.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

TcpFront::TcpFront(HostState& host, const std::string& address, int port, Mode mode, bool utf8)
    : host_(host), address_(Bare(address)), mode_(mode), utf8_(utf8) {
  if (!IsLoopback(address_)) throw std::invalid_argument("refusing to listen on " + address + ": loopback only");
  if (port < 0 || port > 65535) throw std::invalid_argument("bad port " + std::to_string(port));
  bool v6 = address_.find(':') != std::string::npos;
  listenFd_ = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  int one = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  int rc;
  if (v6) {
    sockaddr_in6 sa{};
    sa.sin6_family = AF_INET6;
    sa.sin6_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET6, address_.c_str(), &sa.sin6_addr);
    rc = bind(listenFd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  } else {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address_.c_str(), &sa.sin_addr);
    rc = bind(listenFd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  }
  if (rc != 0 || listen(listenFd_, 16) != 0) {
    // The error text is taken before close(), which may change errno.
    std::string why = std::strerror(errno);
    close(listenFd_);
    throw std::runtime_error("cannot listen on " + address_ + ":" + std::to_string(port) + ": " + why);
  }
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  // With port 0 the kernel picks a free port, so the real number is read back from the socket.
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&ss), &len);
  port_ = ntohs(ss.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port
                                         : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  // The thread starts last: it needs the listening socket ready, and an exception after this point
  // would destroy a joinable std::thread, which terminates the program.
  acceptor_ = std::thread([this] { acceptLoop(); });
}

TcpFront::~TcpFront() {
  host_.lifetime().stop();
  join();
  if (listenFd_ >= 0) close(listenFd_);
}

void TcpFront::join() {
  // The accept thread goes first; once it has ended nothing adds to threads_, so the list can be
  // joined and cleared.
  if (acceptor_.joinable()) acceptor_.join();
  std::lock_guard<std::mutex> lock(threadsMutex_);
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

void TcpFront::acceptLoop() {
  Lifetime& life = host_.lifetime();
  int served = 0;
  while (!life.stopping()) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {life.stopFd(), POLLIN, 0}};
    int r = poll(fds, 2, life.pollTimeout(life.deadline()));
    if (r < 0 && errno == EINTR) continue;
    // A timeout and a stop signal both go back to the loop condition, which decides whether to
    // end.
    if (r <= 0 || fds[1].revents) continue;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Counts connections over the whole life of the front, not those open at once: the 65th and
    // later ones are accepted and closed straight away.
    if (++served > kMaxConnections) {
      close(fd);
      continue;
    }
    std::lock_guard<std::mutex> lock(threadsMutex_);
    threads_.emplace_back([this, fd] { serve(fd); });
  }
}

void TcpFront::serve(int fd) {
  int connection = host_.nextConnection();
  FdChannel socket(fd, fd, FdChannel::Kind::Socket, host_.lifetime(), true);
  std::optional<TelnetChannel> telnet;
  Channel* top = &socket;
  Transcript& t = host_.transcript();
  Lifetime& life = host_.lifetime();
  Phase notePhase = mode_ == Mode::Modem ? Phase::Modem : Phase::Network;
  if (mode_ == Mode::Telnet) {
    telnet.emplace(socket, host_.world()->telnet, [&t, &life, connection, notePhase](const std::string& note) {
      t.record(connection, Direction::Note, notePhase, life.elapsedMs(), note);
    });
    telnet->onTerminalType = [this](const std::string& type) { host_.setTerminalType(type); };
    telnet->onBreak = [this] { host_.addBreak(); };
    top = &*telnet;
  }
  std::optional<Utf8Channel> utf8;
  // The conversion sits above Telnet, so it sees data with the Telnet commands already taken out.
  if (utf8_) {
    utf8.emplace(*top);
    top = &*utf8;
  }
  host_.addLive(top);
  t.record(connection, Direction::Note, notePhase, life.elapsedMs(),
           mode_ == Mode::Telnet ? "telnet connection accepted" : "modem line connected");
  Wire wire(*top, t, host_.faults(), life, connection);
  wire.setPhase(notePhase);
  try {
    // telnet is empty in modem mode, so the mode must be tested before greet() is called. A false
    // greet() skips the session but still runs the closing steps below.
    if (mode_ == Mode::Modem) {
      ModemEmulator(host_, wire).serve();
    } else if (telnet->greet()) {
      int route = host_.world()->network.telnetRoute;
      Session session(host_, wire, false);
      session.run(route);
    }
  } catch (const LineClosed&) {}
  // The last note is recorded before connectionEnded(), so whoever waits for that count finds it
  // in the transcript. removeLive() must run before this function returns, because top points at a
  // local channel.
  t.record(connection, Direction::Note, wire.phase(), life.elapsedMs(), "connection ended");
  host_.removeLive(top);
  top->close();
  host_.connectionEnded();
}

}  // namespace nifsim
