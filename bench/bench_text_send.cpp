// Sending a 20,000-line file through the line over a pseudo-terminal to a peer
// thread that echoes every byte (CR as CR LF), each line going when the echo
// of the one before has come back through the reader thread and the UI
// hand-off, against the same 20,000 request/answer exchanges of the same
// lengths on a bare raw pair, in the same run. Catches per-line costs of the
// sender: re-reading the file, re-breaking with a fresh settings copy, a wait
// that the LF does not end. Target: at most 3x.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchTiming.h"
#include "LineHarness.h"
#include "PtyRoundTrips.h"
#include "line/NifLine.h"
#include "patrol/AccessPoint.h"
#include "platform/Settings.h"
#include "platform/TermiosCommPort.h"
#include "shell/core/TextSendSession.h"
#include "support/TempDir.h"

namespace {

constexpr size_t kLines = 20000;
constexpr size_t kLineBytes = 60;  // below the width: one piece a line
constexpr double kTarget = 3.0;

// The far end on the pair's master: every byte back, CR as CR LF, until stopped.
class EchoPeer {
 public:
  explicit EchoPeer(int master) : master_(master), thread_([this] { Run(); }) {}
  ~EchoPeer() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run() {
    std::vector<char> in(4096);
    std::string out;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::read(master_, in.data(), in.size());
      if (n <= 0) return;
      out.clear();
      for (ssize_t i = 0; i < n; ++i) {
        out += in[static_cast<size_t>(i)];
        if (in[static_cast<size_t>(i)] == '\r') out += '\n';
      }
      for (size_t done = 0; done < out.size();) {
        const ssize_t w = ::write(master_, out.data() + done, out.size() - done);
        if (w <= 0) return;
        done += static_cast<size_t>(w);
      }
    }
  }

  int master_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

int main() {
  qvtest::TempDir dir;
  ::setenv("QUORVEL_CONFIG_DIR", dir.path().c_str(), 1);
  qv::Settings::ResetAppForTesting();
  const std::string path = dir.path() + "/SEND.TXT";
  {
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < kLines; ++i) {
      std::string line = std::to_string(i) + ' ';
      line.resize(kLineBytes, 'x');
      out << line << "\r\n";
    }
  }

  double measured = 0;
  {
    int master = -1, slave = -1;
    benchtiming::OpenRawPtyPair(&master, &slave);
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) return 2;
    qv::Settings::App().WriteString("Settings", "ComDevice1", name);
    linetest::Harness h;
    h.line().SetPortFactory([] { return std::make_unique<qv::TermiosCommPort>(); });
    CAccessPoint ap;
    ap.m_nLine = ACCESS_LINE_SERIAL;
    ap.m_nPort = 1;
    ap.m_nCdAlwaysOn = 1;
    h.line().SetAccessPoint(ap);
    if (!h.line().OpenComLine()) return 2;
    ::close(slave);
    h.line().SetAtDialPhase(false);
    h.line().OnConnectionState(true);
    if (!h.line().IsConnected()) return 2;
    EchoPeer peer(master);
    TextSendSession send(h.line(), h.doc);
    measured = benchtiming::Best(1, [&] {
      if (!send.StartTextSend(path, {}, false, EditorSettings{})) std::exit(2);
      if (!h.ServeUntil([&] { return !send.IsRunning(); }, 600000)) std::exit(2);
    });
    if (send.Sender()->Position() != send.Sender()->Total()) return 2;
    h.line().HangUp(TRUE);
    ::close(master);
  }
  const double baseline =
      benchtiming::Best(2, [&] { benchtiming::PtyRoundTrips(kLines, kLineBytes + 1, kLineBytes + 2); });
  std::printf("bench_text_send: %zu lines of %zu bytes\n", kLines, kLineBytes);
  return benchtiming::Report("text send through the line vs the bare pair's exchanges", measured, baseline, kTarget);
}
