// The host as test infrastructure: loopback only, bounded in time, and the
// nifsim program's command line.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "ScriptedClient.h"
#include "TestSupport.h"
#include "nifsim/TcpFront.h"

namespace nifsim::test {
namespace {

struct AddressRow {
  const char* address;
  bool loopback;
};

TEST(Lifetime, OnlyLoopbackAddressesAreServed) {
  const AddressRow rows[] = {{"127.0.0.1", true}, {"127.3.2.1", true},        {"::1", true}, {"[::1]", true},
                             {"0.0.0.0", false},  {"10.0.0.1", false},        {"::", false}, {"localhost", false},
                             {"", false},         {"::ffff:127.0.0.1", false}};
  for (const auto& r : rows) EXPECT_EQ(TcpFront::IsLoopback(r.address), r.loopback) << r.address;
  SimOptions o;
  o.listen = "0.0.0.0";
  o.ptyLines = 0;
  // The refusal comes from the constructor, so no Sim exists afterwards that would have to be
  // stopped.
  EXPECT_THROW(Sim(BaseWorld(), o), std::invalid_argument);
}

TEST(Lifetime, TheTelnetFrontServesTheIpv6Loopback) {
  Watchdog dog;
  SimOptions o;
  o.listen = "::1";
  o.ptyLines = 0;
  o.bound = std::chrono::seconds(10);
  std::unique_ptr<Sim> sim;
  try {
    // A machine without IPv6 shows up as a runtime_error and skips the test. A refused address is
    // an invalid_argument, which is no runtime_error, so it is not caught here and fails the test
    // instead of hiding behind the skip.
    sim = std::make_unique<Sim>(BaseWorld(), o);
  } catch (const std::runtime_error& e) {
    GTEST_SKIP() << "no IPv6 loopback here: " << e.what();
  }
  int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 sa{};
  sa.sin6_family = AF_INET6;
  sa.sin6_port = htons(static_cast<uint16_t>(sim->telnetPort()));
  sa.sin6_addr = in6addr_loopback;
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  std::string got;
  // Up to 50 polls of 100 ms give a silent host about 5 seconds, less than its bound of 10. The
  // search covers everything received so far, so a prompt split over two reads is still found.
  for (int i = 0; i < 50 && got.find("n-ID  --->") == std::string::npos; ++i) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  EXPECT_NE(got.find("\r\nService-Selection-ID  --->"), std::string::npos) << Transcript::Readable(got);
}

// Nothing here asks the host to stop. The prompt first proves that it was serving; then the close
// has to come from the 400 ms bound, with 3000 ms allowed for it on a slow machine.
TEST(Lifetime, AHostLeftRunningStopsByItselfAfterItsBound) {
  Watchdog dog;
  SimOptions o;
  o.bound = std::chrono::milliseconds(400);
  Sim sim(BaseWorld(), o);
  auto c = ScriptedClient::Tcp(sim.telnetPort());
  ASSERT_TRUE(c->expect("n-ID  --->"));
  EXPECT_TRUE(c->waitClosed(3000)) << "the connection ends with the bound";
  EXPECT_TRUE(sim.stopping());
}

const std::string kDemo = std::string(NIFSIM_FIXTURE_DIR) + "/demo.json";

TEST(Program, RefusesAListenAddressOutsideLoopback) {
  // Port 0 does not appear in the message, which names the address alone. The bound limits the
  // child's life should it start serving after all.
  Child p({NIFSIM_PROGRAM, "--fixture", kDemo, "--listen", "0.0.0.0:0", "--bound", "5"});
  EXPECT_EQ(p.readLine(), "nifsim: refusing to listen on 0.0.0.0: loopback only");
  EXPECT_EQ(p.wait(), 1);
}

// A file that cannot be opened has no value to blame, so the path is "$", the same as for text
// that is not JSON.
TEST(Program, ReportsAFixtureErrorWithItsPath) {
  Child p({NIFSIM_PROGRAM, "--fixture", "/nonexistent/fixture.json", "--bound", "5"});
  EXPECT_EQ(p.readLine(), "nifsim: fixture /nonexistent/fixture.json: $: cannot open /nonexistent/fixture.json");
  EXPECT_EQ(p.wait(), 1);
}

TEST(Program, PrintsItsPortAndServesAPersonAtAUtf8Terminal) {
  Watchdog dog;
  // Port 0 lets the system pick a free port, so tests can run side by side; the number is known
  // only from the line the program prints first.
  Child p({NIFSIM_PROGRAM, "--fixture", kDemo, "--listen", "127.0.0.1:0", "--utf8", "--bound", "20"});
  std::string line = p.readLine();
  int port = 0;
  ASSERT_EQ(sscanf(line.c_str(), "TELNET 127.0.0.1:%d", &port), 1) << line;
  auto c = ScriptedClient::Tcp(port);
  ASSERT_TRUE(c->expect("n-ID  --->"));
  // Service, user and password go out in one piece, ahead of their prompts, so the host must keep
  // typed-ahead lines for the steps that follow.
  c->send("SVC\rABC12345\rpw-1\r");
  ASSERT_TRUE(c->expect("ようこそNIFTY-Serveへ")) << "UTF-8 on the wire: " << c->received();
  c->send("GO FPCUG\r");
  ASSERT_TRUE(c->expect("＜パソコン通信フォーラム＞    FPCUG"));
  // The lines after the command answer the questions in turn: the current password, the new one,
  // and the new one again.
  c->send("GO PASSWORD\rpw-1\rpw-2\rpw-2\r");
  ASSERT_TRUE(c->expect("パスワードは変更されました"));
  c->send("BYE\r");
  EXPECT_TRUE(c->expect("ご利用誠にありがとうございました。"));
  EXPECT_TRUE(c->waitClosed());
}

}  // namespace
}  // namespace nifsim::test
