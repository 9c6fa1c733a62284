#include "nifsim/StdioFront.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "nifsim/FdChannel.h"
#include "nifsim/Session.h"
#include "nifsim/Utf8Channel.h"

namespace nifsim {

void StdioFront::Run(HostState& host, bool utf8) {
  if (isatty(0)) {
    termios t{};
    if (tcgetattr(0, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(0, TCSANOW, &t);
    }
  }
  // Writes wait in poll (bounded by the host's lifetime), never in write itself.
  for (int fd : {0, 1}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  int connection = host.nextConnection();
  const char* term = std::getenv("TERM");
  host.setTerminalType(term ? term : "");
  Transcript& t = host.transcript();
  t.record(connection, Direction::Note, Phase::Network, host.lifetime().elapsedMs(),
           std::string("stdio connection, TERM=") + (term ? term : "(none)"));
  FdChannel channel(0, 1, FdChannel::Kind::Stdio, host.lifetime(), false);
  std::optional<Utf8Channel> conv;
  Channel* top = &channel;
  if (utf8) {
    conv.emplace(channel);
    top = &*conv;
  }
  host.addLive(top);
  Wire wire(*top, t, host.faults(), host.lifetime(), connection);
  int route = host.world()->network.telnetRoute;
  Session session(host, wire, false);
  session.run(route);
  // The host has ended the line; a Telnet server in front forwards what is
  // still on its way only while this program runs, so stay until it closes
  // the terminal (the client went) or a moment has passed.
  auto until = SteadyClock::now() + Millis(1000);
  char buf[256];
  while (SteadyClock::now() < until && !host.lifetime().stopping()) {
    pollfd p{0, POLLIN, 0};
    if (poll(&p, 1, host.lifetime().pollTimeout(until)) > 0 && read(0, buf, sizeof buf) <= 0) break;
  }
  t.record(connection, Direction::Note, wire.phase(), host.lifetime().elapsedMs(), "connection ended");
  host.removeLive(top);
  host.connectionEnded();
}

}  // namespace nifsim
