// How fast the simulated host streams a long paged listing, against a plain
// loopback socket writer sending as many bytes in the same run, so that later
// benchmarks of the client measure the client. Also how long one host takes
// to start and stop. Prints the figures, the baseline and the targets; exits
// non-zero when a target is missed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "BenchTiming.h"
#include "nifsim/Cp932.h"
#include "nifsim/Sim.h"

namespace {

constexpr size_t kTargetBytes = 20u << 20;
constexpr double kMaxStartStopMs = 50.0;
// Entries of this many lines, paged every half entry: some 120 page prompts in all.
constexpr int kLinesPerEntry = 7000;

int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    std::perror("connect");
    std::exit(2);
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

void Send(int fd, const std::string& s) {
  if (::send(fd, s.data(), s.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(s.size())) std::exit(2);
}

// Reads and discards until `end` has arrived; returns the bytes read.
size_t Discard(int fd, const std::string& end) {
  size_t total = 0;
  std::string tail;
  std::vector<char> buf(1 << 16);
  while (true) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 30000) <= 0) {
      std::fprintf(stderr, "reader: nothing for 30 s\n");
      std::exit(2);
    }
    ssize_t n = recv(fd, buf.data(), buf.size(), 0);
    if (n <= 0) return total;
    total += static_cast<size_t>(n);
    tail.append(buf.data() + std::max<ssize_t>(0, n - 32), buf.data() + n);
    if (tail.size() > 32) tail.erase(0, tail.size() - 32);
    auto endsWith = [&tail](const std::string& s) {
      return tail.size() >= s.size() && tail.compare(tail.size() - s.size(), s.size(), s) == 0;
    };
    if (endsWith(end)) return total;
  }
}

nifsim::World ListingWorld(int* pageBreaks) {
  nifsim::World w;
  w.user("ABC12345", "pw-1");
  w.service.welcome = true;
  auto& cat = w.forumList.category("分野");
  const std::string line = "この行はフォーラム一覧の長い項目の一行です。0123456789 ABCDEFGHIJKLMNOPQRSTU";
  std::vector<nifsim::WText> lines;
  for (int i = 0; i < kLinesPerEntry; ++i) lines.push_back(nifsim::WText(line));
  size_t bytes = 0;
  for (int e = 0; bytes < kTargetBytes; ++e) {
    cat.entry("ベンチマーク用のフォーラム", "FBENCH" + std::to_string(e), lines);
    bytes += kLinesPerEntry * (nifsim::Cp932::FromUtf8OrThrow(line).size() + 2);
  }
  w.forumList.pageLines = kLinesPerEntry / 2;
  // "more>" after every page of an entry's lines (its head line counted) that
  // has more after it, "next>" between entries.
  int perEntry = kLinesPerEntry / w.forumList.pageLines;  // kLinesPerEntry + 1 lines a piece
  *pageBreaks = static_cast<int>(cat.entries.size() * (perEntry + 1) - 1);
  return w;
}

}  // namespace

int main() {
  constexpr int kRuns = 5;
  // The host: log in once, then time "ALL" to the closing prompt, best of a few runs.
  size_t bytes = 0;
  double hostSeconds = 0;
  {
    nifsim::SimOptions o;
    o.ptyLines = 0;
    o.bound = std::chrono::seconds(120);
    // The transcript keeps its first megabyte: what is timed is the dialogue,
    // not the first touch of the memory for 100 MB of kept bytes.
    o.transcriptLimit = 1u << 20;
    int pageBreaks = 0;
    nifsim::Sim sim(ListingWorld(&pageBreaks), o);
    int fd = Connect(sim.telnetPort());
    const std::string top = "\r\n" + nifsim::Cp932::FromUtf8OrThrow("＞");
    Discard(fd, "n-ID  --->");
    Send(fd, "SVC\rABC12345\rpw-1\rSET MEN OFF\r");
    Discard(fd, "SET MEN OFF\r\n" + top);
    Send(fd, "GO FLIST\r");
    Discard(fd, top);
    hostSeconds = benchtiming::Best(kRuns, [&] {
      Send(fd, "1\r");
      Discard(fd, nifsim::Cp932::FromUtf8OrThrow("番号 (ALL:全部)＞"));
      // The reader types its answers to the page prompts ahead, as the host
      // keeps input until it asks: what is timed is the host's streaming, not
      // the round trips of the reader.
      Send(fd, "ALL\r" + std::string(static_cast<size_t>(pageBreaks), '\r'));
      bytes = Discard(fd, top);
      Send(fd, "\r");  // back to the category menu
      Discard(fd, top);
    });
    close(fd);
  }

  // The baseline: a plain writer on a loopback socket, the same number of bytes.
  double rawSeconds = benchtiming::Best(kRuns, [bytes] {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    listen(listener, 1);
    socklen_t len = sizeof sa;
    getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);
    std::thread writer([listener, bytes] {
      int fd = accept(listener, nullptr, nullptr);
      std::string block(1 << 16, 'x');
      for (size_t sent = 0; sent < bytes;) {
        ssize_t r = ::send(fd, block.data(), std::min(block.size(), bytes - sent), MSG_NOSIGNAL);
        if (r <= 0) break;
        sent += static_cast<size_t>(r);
      }
      close(fd);
    });
    int fd = Connect(ntohs(sa.sin_port));
    size_t got = Discard(fd, "never");
    writer.join();
    close(fd);
    close(listener);
    if (got != bytes) std::fprintf(stderr, "baseline read %zu of %zu bytes\n", got, bytes);
  });

  // Starting and stopping one host with its default fronts (Telnet and one pty line).
  constexpr int kRounds = 20;
  double startStop = benchtiming::Best(kRuns,
                                       [] {
                                         for (int i = 0; i < kRounds; ++i) {
                                           nifsim::Sim sim(nifsim::World{});
                                           sim.stop();
                                         }
                                       }) /
                     kRounds;

  std::printf(
      "nifsim_stream: %zu bytes of a paged listing from the host at %.0f MB/s, a plain loopback writer at %.0f MB/s\n",
      bytes, bytes / 1e6 / hostSeconds, bytes / 1e6 / rawSeconds);
  int rc = benchtiming::Report("nifsim_stream host time against the plain writer (target: at least 1/3 of its rate)",
                               hostSeconds, rawSeconds, 3.0);
  bool fast = startStop * 1e3 < kMaxStartStopMs;
  std::printf("start and stop of one host: %.2f ms, target < %.0f ms: %s\n", startStop * 1e3, kMaxStartStopMs,
              fast ? "met" : "MISSED");
  return rc != 0 || !fast ? 1 : 0;
}
