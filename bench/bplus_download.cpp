// A 16 MiB B Plus download of random bytes from the simulated host over a
// pseudo-terminal pair, through the whole line (reader thread, binary buffer,
// transfer thread, progress reports, file), against its floor measured in the
// same run: the same number of 1 KiB packets and two-byte acknowledgements
// exchanged by two bare threads over a raw pair with the window the host
// keeps. Target: at most 2.5 times the floor. The same bytes pushed through a
// raw pair with plain writes and reads are printed beside it.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BenchTiming.h"
#include "LineHarness.h"
#include "PtyRoundTrips.h"
#include "nifsim/Sim.h"
#include "patrol/PatrolSession.h"
#include "platform/Cp932.h"
#include "platform/Settings.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr size_t kSize = 16u << 20;

std::string Random(size_t n) {
  std::mt19937_64 rng(16);
  std::string s(n, '\0');
  for (size_t i = 0; i < n; i += 8) {
    const uint64_t w = rng();
    for (size_t k = 0; k < 8 && i + k < n; ++k) s[i + k] = static_cast<char>(w >> (8 * k));
  }
  return s;
}

// The bytes go from the master to the slave of a fresh raw pair.
double PlainThroughPty(const std::string& bytes) {
  int m = -1, s = -1;
  benchtiming::OpenRawPtyPair(&m, &s);
  const auto start = Clock::now();
  std::thread writer([&] {
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(m, bytes.data() + done, std::min<size_t>(4096, bytes.size() - done));
      if (n <= 0) std::exit(2);
      done += static_cast<size_t>(n);
    }
  });
  std::vector<char> buffer(1 << 16);
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(s, buffer.data(), buffer.size());
    if (n <= 0) std::exit(2);
    got += static_cast<size_t>(n);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  writer.join();
  close(s);
  close(m);
  return seconds;
}

std::string Sjis(const char* utf8) { return qv::Utf8ToCp932(utf8); }

// The download as the patrol asks for it: the command, the name, the host's
// prompt behind the transfer. Seconds, or a negative value on failure.
double Download(const std::string& content, std::string* arrived) {
  qvtest::TempDir dir;
  nifsim::World w;
  w.user("ABC12345", "pw-1").setHandle("テスト太郎");
  w.bplusFile("RANDOM.BIN", content);
  nifsim::SimOptions o;
  o.bound = 300s;
  o.ptyLines = 1;
  nifsim::Sim sim(std::move(w), o);
  linetest::Harness h;
  h.doc.settings.downloadFolder = dir.path();
  qv::Settings::App().WriteString("Settings", "ComDevice1", sim.ptyPath(0));
  CAccessPoint ap;
  ap.m_nLine = ACCESS_LINE_SERIAL;
  ap.m_nPort = 1;
  ap.m_nBaudRate = 38400;
  ap.m_nCdAlwaysOn = 1;
  h.line().SetAccessPoint(ap);
  if (!h.line().OpenComLine()) return -1;
  h.line().SetAtDialPhase(false);
  h.line().OnConnectionState(true);

  double seconds = -1;
  TransferOutcome outcome;
  h.StartSession([&](CPatrolSession& s) {
    if (!linetest::LogInWithMenusOff(s, true)) return;
    s.GetContext()->timeout = 60000;
    const auto start = Clock::now();
    s.SendCommand("BPLDOW RANDOM.BIN\r", TRUE);
    if (s.WaitFor(Sjis("ファイル名") + "\r\n" + Sjis("：")) < 0) return;
    s.SendCommand("RANDOM.BIN\r", FALSE);
    if (s.WaitFor("\r\n" + Sjis("＞")) != 0) return;
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    outcome = s.GetContext()->GetTransferOutcome();
  });
  if (!h.JoinSession(300000)) return -1;
  h.ServeUntil([&] { return !h.line().IsTransferRunning(); });
  if (!outcome.succeeded) return -1;
  *arrived = qvtest::ReadFileBytes(outcome.lastDownload);
  return seconds;
}

}  // namespace

int main() {
  const std::string content = Random(kSize);
  // The transfer is bound by acknowledgements: the host keeps at most three
  // packets of 1 KiB of data unacknowledged (the window this side offers),
  // and each acknowledgement is two bytes.
  constexpr size_t kPacketData = 1024, kPacketOnWire = 1045, kInFlight = 3;
  const size_t packets = (kSize + kPacketData - 1) / kPacketData;
  const double plain = benchtiming::Best(3, [&] { PlainThroughPty(content); });
  // Floor and download take turns, so that a busy spell of the machine
  // weighs on both.
  std::string arrived;
  double measured = 1e30, floor = 1e30;
  for (int round = 0; round < 3; ++round) {
    floor = std::min(floor,
                     benchtiming::Best(1, [&] { benchtiming::PtyRoundTrips(packets, 2, kPacketOnWire, kInFlight); }));
    const double seconds = Download(content, &arrived);
    if (seconds < 0 || arrived != content) {
      std::fprintf(stderr, "bplus_download: the download failed or arrived changed\n");
      return 2;
    }
    measured = std::min(measured, seconds);
  }
  std::printf("bplus_download: the same 16 MiB pushed through a bare raw pair take %.3f ms, the download %.2f x that\n",
              plain * 1e3, measured / plain);
  benchtiming::ReportFloor("bplus_download: the acknowledged packets alone", packets, floor, plain);
  return benchtiming::Report("bplus_download: 16 MiB over the pseudo-terminal against that floor", measured, floor,
                             2.5);
}
