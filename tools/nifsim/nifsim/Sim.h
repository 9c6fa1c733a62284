// The simulated host for tests, in process: it serves its fronts on its own
// threads (a loopback Telnet port, pseudo-terminal "telephone lines" with the
// modem emulator, optionally a modem on a loopback TCP port) and stops by
// itself after its bound, at the latest in its destructor.
//
//   nifsim::World w;  w.user("ABC12345", "pw-1");  ...
//   nifsim::Sim sim(std::move(w));
//   connect to 127.0.0.1:sim.telnetPort(), or open sim.ptyPath(0) as a serial port
//   sim.faults().add(nifsim::FaultRule::OnCommand("^BYE$").drop());
//   auto hold = sim.holdAt("^GO FPCUG$");  hold.waitReached(...);  hold.release();
//   sim.commandLines(), sim.world()->findUser("ABC12345")->password, sim.transcript().dump()
//   sim.waitBPlusTransfers(1, timeout), sim.bplusTransfers()[0].content
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "nifsim/HostState.h"

namespace nifsim {

class TcpFront;
class PtyLine;

struct SimOptions {
  Millis bound{60000};
  bool telnet = true;
  std::string listen = "127.0.0.1";  // or "::1"; nothing else is accepted
  int telnetPort = 0;
  int ptyLines = 1;
  bool modemTcp = false;
  int modemPort = 0;
  bool utf8 = false;  // a person at a UTF-8 terminal (never in tests)
  // Data bytes the transcript keeps; a benchmark streaming megabytes may keep
  // fewer so that it measures the dialogue rather than fresh memory.
  size_t transcriptLimit = Transcript::kDefaultLimit;
};

class Sim {
 public:
  explicit Sim(World world, SimOptions options = {});
  ~Sim();
  Sim(const Sim&) = delete;
  Sim& operator=(const Sim&) = delete;

  int telnetPort() const;
  // The slave path of telephone line `line`; after the host dropped the line, the new one.
  std::string ptyPath(int line = 0) const;
  int modemPort() const;

  FaultPlan& faults() { return host_->faults(); }
  // The host stops after the n-th command line matching the expression (its
  // UTF-8 form) until release(); reached() tells that it got there.
  FaultHandle holdAt(const std::string& commandRegex, int occurrence = 1);

  std::vector<CommandRecord> commands() const { return host_->transcript().commands(); }
  std::vector<std::string> commandLines() const { return host_->transcript().commandLines(); }
  std::vector<std::string> dials() const { return host_->dials(); }
  std::string terminalType() const { return host_->terminalType(); }
  int breaks() const { return host_->breaks(); }
  Locked<const World> world() const { return static_cast<const HostState&>(*host_).world(); }
  // The world as the host keeps it, for a test to change between dialogues.
  Locked<World> world() { return host_->world(); }
  // The world to change between two dialogues (never during one).
  Locked<World> editWorld() { return host_->world(); }
  Transcript& transcript() { return host_->transcript(); }
  const Transcript& transcript() const { return host_->transcript(); }
  Clock& clock() { return host_->clock(); }

  // The B Plus transfers that have ended, in order (World::bplus.transfers),
  // and a wait until n of them have.
  std::vector<BPlusRecord> bplusTransfers() const { return world()->bplus.transfers; }
  bool waitBPlusTransfers(size_t n, Millis timeout) const;

  int connections() const { return host_->connections(); }
  // Waits until n connections have ended (their transcript is complete).
  bool waitConnectionsEnded(int n, Millis timeout) const;

  void stop();
  bool stopping() const { return host_->lifetime().stopping(); }

 private:
  std::unique_ptr<HostState> host_;
  std::unique_ptr<TcpFront> telnet_;
  std::unique_ptr<TcpFront> modem_;
  std::vector<std::unique_ptr<PtyLine>> lines_;
};

}  // namespace nifsim
