// The Telnet line's receive path: 16 MiB of host-like text (CR LF lines with
// Shift-JIS pairs, about one IAC IAC per 1,000 bytes and a few option
// requests) sent by a loopback peer and received through the line (socket
// notices on a headless UI loop, recv of at most 12,800 bytes, the Telnet
// parser, the terminal ring, the patrol queue emptied by a consumer thread),
// against a plain recv loop over the same loopback stream in the same run.
// Target: at most 4x.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "BenchLineDocument.h"
#include "BenchTiming.h"
#include "HostTextData.h"
#include "line/LineDocument.h"
#include "line/NifLine.h"
#include "platform/FrameMessages.h"
#include "platform/HeadlessUiChannel.h"
#include "store/TerminalRing.h"

namespace {

constexpr size_t kTotal = 16u << 20;

// The main frame's socket route, for the one line.
class SocketRoute final : public qv::UiMessageHandler {
 public:
  CNifLine* line = nullptr;
  intptr_t OnMessage(const qv::Message& message) override {
    const auto* event = std::get_if<qv::SocketEvent>(&message.payload);
    if (!event || event->socket != line->GetSocket() || event->generation != line->GetSocketGeneration()) return 1;
    switch (event->event & 0xFFFF) {
      case FD_READ: line->ReadAndDispatch(); break;
      case FD_CONNECT: line->OnTelnetConnected(event->socket, static_cast<int>(event->event >> 16)); break;
      case FD_CLOSE: line->OnLineLost(); break;
    }
    return 1;
  }
};

std::string HostStream() {
  return benchtext::HostLikeText(kTotal, [](std::string& text, auto& next) {
    if (next() % 1000 == 0) text += "\xFF\xFF";
    if (next() % 200000 == 0) text += "\xFF\xFD\x01";  // DO ECHO
  });
}

int Listener(sockaddr_in* address) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  address->sin_family = AF_INET;
  address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address->sin_port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(address), sizeof *address) != 0 || listen(fd, 1) != 0) std::abort();
  socklen_t len = sizeof *address;
  getsockname(fd, reinterpret_cast<sockaddr*>(address), &len);
  return fd;
}

// Accepts one connection, sends the stream and closes; reads what comes back.
void Peer(int listener, const std::string& stream) {
  const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) std::abort();
  char sink[4096];
  size_t sent = 0;
  while (sent < stream.size()) {
    const ssize_t n = send(fd, stream.data() + sent, std::min<size_t>(65536, stream.size() - sent), MSG_NOSIGNAL);
    if (n <= 0) std::abort();
    sent += static_cast<size_t>(n);
    while (recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {}
  }
  shutdown(fd, SHUT_WR);
  while (recv(fd, sink, sizeof sink, 0) > 0) {}
  close(fd);
}

double ThroughTheLine(const std::string& stream, uint64_t* delivered) {
  bench::LineBenchDocument doc;
  doc.settings.logMode = 0;
  SocketRoute route;
  qv::HeadlessUiChannel channel(&route);
  CNifLine line(doc, channel);
  route.line = &line;
  CAccessPoint ap;
  ap.m_nLine = ACCESS_LINE_TELNET;
  line.SetAccessPoint(ap);
  sockaddr_in address{};
  const int listener = Listener(&address);
  line.SetTelnetAddress(address);

  std::atomic<bool> done{false};
  std::atomic<uint64_t> consumed{0};
  CPatrolContext& c = line.Context();
  line.StartSessionThread([&] {
    while (!done.load()) {
      c.wake.Wait(5);
      c.wake.Reset();
      bool wakeProducer = false;
      {
        qv::CriticalSectionLock lock(c.queueLock);
        consumed += static_cast<uint64_t>(c.count);
        wakeProducer = c.Consume(c.count);
      }
      if (wakeProducer) c.WakeProducer();
    }
    return 0;
  });

  const auto start = std::chrono::steady_clock::now();
  std::thread peer(Peer, listener, std::cref(stream));
  if (!line.OpenTelnetLine()) std::abort();
  channel.ServeWhile([&] { return line.GetSocket() != -1; }, std::chrono::seconds(60));
  // Everything queued has been taken.
  channel.ServeWhile(
      [&] {
        qv::CriticalSectionLock lock(c.queueLock);
        return c.count != 0;
      },
      std::chrono::seconds(60));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  peer.join();
  close(listener);
  done = true;
  c.sessionActive = 0;
  channel.ServeWhile([&] { return !line.SessionThread().HasEnded(); }, std::chrono::seconds(10));
  line.SessionThread().Join();
  *delivered = consumed.load();
  return seconds;
}

double PlainRecv(const std::string& stream) {
  sockaddr_in address{};
  const int listener = Listener(&address);
  const auto start = std::chrono::steady_clock::now();
  std::thread peer(Peer, listener, std::cref(stream));
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
  std::vector<char> buffer(CNifLine::kReadBufferSize);
  size_t total = 0;
  for (;;) {
    const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) break;
    total += static_cast<size_t>(n);
  }
  close(fd);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  peer.join();
  close(listener);
  if (total != stream.size()) std::abort();
  return seconds;
}

}  // namespace

int main() {
  const std::string stream = HostStream();
  double measured = 1e30, baseline = 1e30;
  uint64_t delivered = 0;
  for (int run = 0; run < 7; ++run) {
    measured = std::min(measured, ThroughTheLine(stream, &delivered));
    baseline = std::min(baseline, PlainRecv(stream));
  }
  std::printf("telnet_receive: %zu bytes sent, %llu bytes of text delivered to the patrol queue\n", stream.size(),
              static_cast<unsigned long long>(delivered));
  return benchtiming::Report("Telnet receive, 16 MiB over loopback vs a plain recv loop", measured, baseline, 4.0);
}
