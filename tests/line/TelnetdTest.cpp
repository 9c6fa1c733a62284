// The Telnet line against a real Telnet server: inetutils-telnetd run per
// connection by socat the way inetd runs it, with a small echoing program in
// place of the log-in. A relay between the line and the server counts what
// crosses. The negotiation must end, the terminal type reach the server,
// "\r", Shift-JIS and 0xFF cross unchanged both ways, and the program's exit
// be a lost line.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "LineHarness.h"
#include "TelnetPeer.h"
#include "TelnetdServer.h"
#include "line/LineStrings.h"
#include "line/TextSendSink.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {

using linetest::Harness;
using linetest::Hex;

using linetest::ConnectToLoopback;
using linetest::TelnetdServer;

// Passes bytes between the line and the server and keeps both streams.
class Relay {
 public:
  explicit Relay(int serverPort) : serverPort_(serverPort) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(listen_, 1);
    thread_ = std::thread([this] { Run(); });
  }
  ~Relay() {
    stop_ = true;
    thread_.join();
    close(listen_);
  }
  sockaddr_in Address() const {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len);
    return sa;
  }
  std::string FromClient() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fromClient_;
  }
  std::string FromServer() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fromServer_;
  }

 private:
  void Run() {
    int client = -1;
    while (!stop_ && client < 0) {
      pollfd p{listen_, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) client = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (client < 0) return;
    const int server = ConnectToLoopback(serverPort_);
    if (server < 0) {
      close(client);
      return;
    }
    char buffer[8192];
    bool open = true;
    while (!stop_ && open) {
      pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (poll(p, 2, 20) <= 0) continue;
      for (int i = 0; i < 2 && open; ++i) {
        if (!p[i].revents) continue;
        const ssize_t n = recv(p[i].fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
          open = false;
          break;
        }
        {
          std::lock_guard<std::mutex> lock(mutex_);
          (i == 0 ? fromClient_ : fromServer_).append(buffer, static_cast<size_t>(n));
        }
        send(i == 0 ? server : client, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
      }
    }
    close(client);
    close(server);
  }

  int serverPort_;
  int listen_ = -1;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::string fromClient_, fromServer_;
  std::thread thread_;
};

class RecordingText final : public TextSendSink {
 public:
  void OnReceivedText(const char* text, int length) override { all.append(text, static_cast<size_t>(length)); }
  std::string all;
};

// The option commands (IAC and the bytes of its command) in a stream.
size_t CommandBytes(const std::string& s) {
  size_t n = 0;
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (static_cast<unsigned char>(s[i]) != 0xFF) continue;
    const unsigned char c = static_cast<unsigned char>(s[i + 1]);
    if (c == 0xFF) {
      ++i;
    } else if (c >= 251) {
      n += 3;
      i += 2;
    }
  }
  return n;
}

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

TEST(Telnetd, TheLineMeetsARealTelnetServer) {
  const std::string missing = TelnetdServer::Missing();
  if (!missing.empty()) {
    if (TelnetdServer::InCi()) FAIL() << missing << "; CI needs it";
    GTEST_SKIP() << missing;
  }
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("telnetd");
  TelnetdServer server;
  ASSERT_TRUE(server.Start(TELNET_ECHO_PEER)) << "socat did not start listening";
  Relay relay(server.Port());

  Harness h;
  RecordingText text;
  CAccessPoint ap;
  ap.m_nLine = ACCESS_LINE_TELNET;
  h.line().SetAccessPoint(ap);
  h.line().SetTelnetAddress(relay.Address());
  h.line().SetTextSendSink(&text);
  ASSERT_TRUE(h.line().OpenTelnetLine());
  const std::string prompt = "\x82\xa0\x82\xa2>";
  ASSERT_TRUE(h.ServeUntil([&] { return Contains(text.all, prompt); }, 15000))
      << "text: " << Hex(text.all) << "\nfrom the server: " << Hex(relay.FromServer());
  EXPECT_EQ(h.doc.CountEvent(IDS_CONNECTED), 1);

  // The terminal type reached the server (which may fold its case).
  const size_t at = text.all.find("TERM=");
  ASSERT_NE(at, std::string::npos);
  std::string term = text.all.substr(at + 5, text.all.find('\r', at) - at - 5);
  std::transform(term.begin(), term.end(), term.begin(), [](unsigned char c) { return std::toupper(c); });
  EXPECT_EQ(term, "UNKNOWN");

  // BINARY holds both ways: CR, Shift-JIS and 0xFF cross unchanged.
  const std::string fromServer = relay.FromServer();
  EXPECT_TRUE(Contains(fromServer, "\xFF\xFB" + std::string(1, '\0')) ||
              Contains(fromServer, "\xFF\xFD" + std::string(1, '\0')))
      << Hex(fromServer);
  const std::string payload =
      "\x93\xfa\x96\x7b\r\xFF"
      "a\x81\x5c";
  const size_t before = text.all.size();
  h.Serve(200);
  ASSERT_TRUE(h.line().SendString(payload));
  ASSERT_TRUE(h.ServeUntil([&] { return Contains(text.all.substr(before), payload); }, 10000))
      << "echo: " << Hex(text.all.substr(before));
  EXPECT_TRUE(Contains(relay.FromClient(),
                       "\x93\xfa\x96\x7b\r\xFF\xFF"
                       "a\x81\x5c"))
      << "0xFF doubled on the wire";
  EXPECT_TRUE(Contains(relay.FromServer(),
                       "\r\xFF\xFF"
                       "a"))
      << "and doubled by the server on its way back";

  // The negotiation ended within a bounded number of option bytes each way.
  EXPECT_LE(CommandBytes(relay.FromClient()), 3u * 40) << Hex(relay.FromClient());
  EXPECT_LE(CommandBytes(relay.FromServer()), 3u * 40) << Hex(relay.FromServer());

  if (HasFailure())
    std::fprintf(stderr, "client: %s\nserver: %s\ntext: %s\n", Hex(relay.FromClient()).c_str(),
                 Hex(relay.FromServer()).c_str(), Hex(text.all).c_str());
  // The program's exit ends the connection: a lost line.
  ASSERT_TRUE(h.line().SendString("BYE\r"));
  EXPECT_TRUE(h.ServeUntil([&] { return !h.line().IsConnected(); }, 10000));
  h.Serve(50);
  EXPECT_EQ(h.doc.CountEvent(IDS_LINE_LOST), 1);
  EXPECT_EQ(h.line().GetSocket(), -1);
  h.line().SetTextSendSink(nullptr);
}

}  // namespace
