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

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "nifsim/Cp932.h"
#include "nifsim/Sim.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kTargetBytes = 20u << 20;
constexpr double kMinRatio = 1.0 / 3.0;
constexpr double kMaxStartStopMs = 50.0;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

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

// Reads and discards until `end` has arrived, answering page prompts with CR; returns the bytes read.
size_t Discard(int fd, const std::string& end, bool answerPages) {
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
    if (answerPages && (endsWith("more>") || endsWith("next>"))) Send(fd, "\r");
  }
}

nifsim::World ListingWorld() {
  nifsim::World w;
  w.user("ABC12345", "pw-1");
  w.service.welcome = true;
  auto& cat = w.forumList.category("分野");
  const std::string line = "この行はフォーラム一覧の長い項目の一行です。0123456789 ABCDEFGHIJKLMNOPQRSTU";
  std::vector<nifsim::WText> lines;
  for (int i = 0; i < 7000; ++i) lines.push_back(nifsim::WText(line));
  size_t bytes = 0;
  for (int e = 0; bytes < kTargetBytes; ++e) {
    cat.entry("ベンチマーク用のフォーラム", "FBENCH" + std::to_string(e), lines);
    bytes += 7000 * (nifsim::Cp932::FromUtf8OrThrow(line).size() + 2);
  }
  w.forumList.pageLines = 3500;
  return w;
}

}  // namespace

int main() {
  // The host: log in, choose the category, then time "ALL" to the closing prompt.
  double hostMs = 0;
  size_t bytes = 0;
  {
    nifsim::SimOptions o;
    o.ptyLines = 0;
    o.bound = std::chrono::seconds(120);
    nifsim::Sim sim(ListingWorld(), o);
    int fd = Connect(sim.telnetPort());
    Discard(fd, "n-ID  --->", false);
    Send(fd, "SVC\rABC12345\rpw-1\rSET MEN OFF\r");
    Discard(fd, "SET MEN OFF\r\n\r\n" + nifsim::Cp932::FromUtf8OrThrow("＞"), false);
    Send(fd, "GO FLIST\r");
    Discard(fd, "\r\n" + nifsim::Cp932::FromUtf8OrThrow("＞"), false);
    Send(fd, "1\r");
    Discard(fd, nifsim::Cp932::FromUtf8OrThrow("番号 (ALL:全部)＞"), false);
    auto t0 = Clock::now();
    Send(fd, "ALL\r");
    bytes = Discard(fd, "\r\n" + nifsim::Cp932::FromUtf8OrThrow("＞"), true);
    hostMs = Ms(Clock::now() - t0);
    close(fd);
  }

  // The baseline: a plain writer on a loopback socket, the same number of bytes.
  double rawMs = 0;
  {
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
        size_t n = std::min(block.size(), bytes - sent);
        ssize_t r = ::send(fd, block.data(), n, MSG_NOSIGNAL);
        if (r <= 0) break;
        sent += static_cast<size_t>(r);
      }
      close(fd);
    });
    int fd = Connect(ntohs(sa.sin_port));
    auto t0 = Clock::now();
    size_t got = Discard(fd, "never", false);
    rawMs = Ms(Clock::now() - t0);
    writer.join();
    close(fd);
    close(listener);
    if (got != bytes) std::fprintf(stderr, "baseline read %zu of %zu bytes\n", got, bytes);
  }

  // Starting and stopping one host with its default fronts.
  constexpr int kRounds = 20;
  auto s0 = Clock::now();
  for (int i = 0; i < kRounds; ++i) {
    nifsim::Sim sim(nifsim::World{});
    sim.stop();
  }
  double startStopMs = Ms(Clock::now() - s0) / kRounds;

  double ratio = rawMs / hostMs;
  std::printf("nifsim_stream: %zu bytes paged by the host in %.1f ms (%.0f MB/s)\n", bytes, hostMs,
              bytes / 1e3 / hostMs);
  std::printf("baseline: plain loopback writer, same bytes, %.1f ms (%.0f MB/s)\n", rawMs, bytes / 1e3 / rawMs);
  std::printf("rate ratio host/baseline %.2f, target >= %.2f\n", ratio, kMinRatio);
  std::printf("start and stop of one host: %.1f ms, target < %.0f ms\n", startStopMs, kMaxStartStopMs);
  bool ok = ratio >= kMinRatio && startStopMs < kMaxStartStopMs;
  std::printf("%s\n", ok ? "PASS" : "MISS");
  return ok ? 0 : 1;
}
