// The host as test infrastructure: loopback only, bounded in time, and the
// nifsim program's command line.
#include <gtest/gtest.h>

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
  const AddressRow rows[] = {{"127.0.0.1", true}, {"127.3.2.1", true}, {"::1", true},       {"[::1]", true},
                             {"0.0.0.0", false},  {"10.0.0.1", false}, {"::", false},       {"localhost", false},
                             {"", false},         {"::ffff:127.0.0.1", false}};
  for (const auto& r : rows) EXPECT_EQ(TcpFront::IsLoopback(r.address), r.loopback) << r.address;
  SimOptions o;
  o.listen = "0.0.0.0";
  o.ptyLines = 0;
  EXPECT_THROW(Sim(BaseWorld(), o), std::invalid_argument);
}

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
  Child p({NIFSIM_PROGRAM, "--fixture", kDemo, "--listen", "0.0.0.0:0", "--bound", "5"});
  EXPECT_EQ(p.readLine(), "nifsim: refusing to listen on 0.0.0.0: loopback only");
  EXPECT_EQ(p.wait(), 1);
}

TEST(Program, ReportsAFixtureErrorWithItsPath) {
  Child p({NIFSIM_PROGRAM, "--fixture", "/nonexistent/fixture.json", "--bound", "5"});
  EXPECT_EQ(p.readLine(), "nifsim: fixture /nonexistent/fixture.json: $: cannot open /nonexistent/fixture.json");
  EXPECT_EQ(p.wait(), 1);
}

TEST(Program, PrintsItsPortAndServesAPersonAtAUtf8Terminal) {
  Watchdog dog;
  Child p({NIFSIM_PROGRAM, "--fixture", kDemo, "--listen", "127.0.0.1:0", "--utf8", "--bound", "20"});
  std::string line = p.readLine();
  int port = 0;
  ASSERT_EQ(sscanf(line.c_str(), "TELNET 127.0.0.1:%d", &port), 1) << line;
  auto c = ScriptedClient::Tcp(port);
  ASSERT_TRUE(c->expect("n-ID  --->"));
  c->send("SVC\rABC12345\rpw-1\r");
  ASSERT_TRUE(c->expect("ようこそNIFTY-Serveへ")) << "UTF-8 on the wire: " << c->received();
  c->send("GO FPCUG\r");
  ASSERT_TRUE(c->expect("＜パソコン通信フォーラム＞    FPCUG"));
  c->send("GO PASSWORD\rpw-1\rpw-2\rpw-2\r");
  ASSERT_TRUE(c->expect("パスワードは変更されました"));
  c->send("BYE\r");
  EXPECT_TRUE(c->expect("ご利用誠にありがとうございました。"));
  EXPECT_TRUE(c->waitClosed());
}

}  // namespace
}  // namespace nifsim::test
