/*
 * Builds the shared host state first, then the fronts that serve it over Telnet, a modem TCP port
 * and pseudo-terminal lines. Stopping ends the shared lifetime, wakes the live channels and only
 * then joins the fronts. The waits block on that same lifetime with a condition read from the host
 * state.
 */
#include "nifsim/Sim.h"

#include "nifsim/PtyLine.h"
#include "nifsim/TcpFront.h"

namespace nifsim {

Sim::Sim(World world, SimOptions options)
    : host_(std::make_unique<HostState>(std::move(world), options.bound, options.transcriptLimit)) {
  try {
    if (options.telnet)
      telnet_ =
          std::make_unique<TcpFront>(*host_, options.listen, options.telnetPort, TcpFront::Mode::Telnet, options.utf8);
    if (options.modemTcp)
      modem_ = std::make_unique<TcpFront>(*host_, options.listen, options.modemPort, TcpFront::Mode::Modem, false);
    for (int i = 0; i < options.ptyLines; ++i) lines_.push_back(std::make_unique<PtyLine>(*host_, i));
  } catch (...) {
    // A throwing constructor never reaches the destructor, so the fronts already started are
    // stopped and joined here.
    stop();
    throw;
  }
}

Sim::~Sim() { stop(); }

void Sim::stop() {
  host_->lifetime().stop();
  host_->wakeAll();
  if (telnet_) telnet_->join();
  if (modem_) modem_->join();
  for (auto& l : lines_) l->join();
}

int Sim::telnetPort() const { return telnet_ ? telnet_->port() : 0; }
int Sim::modemPort() const { return modem_ ? modem_->port() : 0; }

std::string Sim::ptyPath(int line) const {
  // An index outside the configured lines, including a negative one, gives an empty path.
  return line >= 0 && static_cast<size_t>(line) < lines_.size() ? lines_[static_cast<size_t>(line)]->path() : "";
}

FaultHandle Sim::holdAt(const std::string& commandRegex, int occurrence) {
  return faults().add(FaultRule::OnCommand(commandRegex, occurrence).hold());
}

bool Sim::waitBPlusTransfers(size_t n, Millis timeout) const {
  HostState* h = host_.get();
  return h->lifetime().waitUntil([h, n] { return h->world()->bplus.transfers.size() >= n; },
                                 SteadyClock::now() + timeout);
}

bool Sim::waitConnectionsEnded(int n, Millis timeout) const {
  HostState* h = host_.get();
  return h->lifetime().waitUntil([h, n] { return h->connectionsEnded() >= n; }, SteadyClock::now() + timeout);
}

}  // namespace nifsim
