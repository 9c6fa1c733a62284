// End to end: a call through the loaded layer to the simulated host's modem
// on a pseudo-terminal, the log-in dialogue over the handed-over tty, and
// both ends of the hang-up (the program's drop, the host's log-out).
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "nifsim/Sim.h"
#include "nifsim/TranscriptOnFailure.h"
#include "platform/telephony/LayerFixture.h"

namespace {

using namespace qv;
using namespace std::chrono_literals;
using qvtest::kWait;

// Connect fills app and line, which stay members so that a test can close the line after the call
// has ended.
class LayerNifsim : public qvtest::LayerFixture {
 protected:
  static nifsim::SimOptions PtyOnly() {
    nifsim::SimOptions o;
    o.telnet = false;
    o.ptyLines = 1;
    o.bound = 30s;
    return o;
  }

  // Dials through the layer and gives the tty the program adopts on CONNECTED.
  int Connect(nifsim::Sim& sim, HCALL* call) {
    Declare({{sim.ptyPath(0), std::string("Simulated modem")}});
    app = Init();
    line = Open(app, 0);
    LONG request = lib.lineMakeCall(line, call, "0312345678", 0, nullptr);
    EXPECT_GT(request, 0);
    // The checks here are not fatal, so a failed dial still runs on to the return. Callers
    // therefore test the descriptor before using it, and they close it.
    EXPECT_TRUE(recorder.WaitForState(*call, LINECALLSTATE_CONNECTED, kWait));
    std::vector<char> block(1048, 0);
    auto* id = reinterpret_cast<VarString*>(block.data());
    id->totalSize = static_cast<DWORD>(block.size());
    // LINECALLSELECT_CALL selects by call handle, which is why line and address are 0. The answer
    // lands in block, so the descriptor is taken out before block goes out of scope.
    EXPECT_EQ(lib.lineGetID(0, 0, *call, LINECALLSELECT_CALL, id, "comm/datamodem"), 0);
    return CommDescriptorOf(id);
  }

  // Reads until the received bytes end with want.
  static bool Expect(int fd, const std::string& want) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (std::chrono::steady_clock::now() < deadline) {
      // Only the tail is compared, so a prompt can be given by its last characters: "d --->"
      // matches whatever stands before the d.
      if (got.size() >= want.size() && got.compare(got.size() - want.size(), want.size(), want) == 0) return true;
      pollfd p{fd, POLLIN, 0};
      // The short poll lets the loop look at the deadline again while the line is silent. Reading
      // one byte at a time leaves everything after the match in the tty for the next Expect.
      if (::poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
        char c;
        if (::read(fd, &c, 1) == 1) got += c;
      }
    }
    ADD_FAILURE() << "no \"" << want << "\" in \"" << got << "\"";
    return false;
  }

  static void Send(int fd, const std::string& s) {
    // A short write fails too. The assertion returns from Send only, and the caller carries on.
    ASSERT_EQ(::write(fd, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }

  // Each answer waits for its prompt. The user and password must be those OneUser registers.
  void LogIn(int fd) {
    ASSERT_TRUE(Expect(fd, "n-ID  --->"));
    Send(fd, "SVC\r");
    ASSERT_TRUE(Expect(fd, "r-ID  --->"));
    Send(fd, "ABC12345\r");
    ASSERT_TRUE(Expect(fd, "d --->"));
    Send(fd, "pw-1\r");
    ASSERT_TRUE(Expect(fd, qvtest::Sjis("＞")));
  }

  HLINEAPP app = 0;
  HLINE line = 0;
};

nifsim::World OneUser() {
  nifsim::World w;
  w.user("ABC12345", "pw-1");
  return w;
}

TEST_F(LayerNifsim, DialsLogsInAndDropsTheCall) {
  nifsim::Sim sim(OneUser(), PtyOnly());
  nifsim::TranscriptOnFailure dump(sim);
  HCALL call = 0;
  int fd = Connect(sim, &call);
  ASSERT_GE(fd, 0);
  LogIn(fd);
  EXPECT_EQ(sim.dials(), (std::vector<std::string>{"ATDT0312345678"}));

  ::close(fd);  // the program stops its reader, then hangs up
  LONG request = lib.lineDrop(call);
  ASSERT_GT(request, 0);
  // Starts at a value other than 0, so the 0 expected below can only come from the reply.
  LONG result = -1;
  ASSERT_TRUE(WaitReply(request, &result));
  EXPECT_EQ(result, 0);
  // The call handle is released only after IDLE has arrived; the reply to the drop alone is not
  // taken as the end of the call.
  ASSERT_TRUE(recorder.WaitForState(call, LINECALLSTATE_IDLE, kWait));
  EXPECT_EQ(lib.lineDeallocateCall(call), 0);
  EXPECT_EQ(lib.lineClose(line), 0);
  EXPECT_TRUE(sim.waitConnectionsEnded(1, std::chrono::duration_cast<nifsim::Millis>(kWait)));
}

TEST_F(LayerNifsim, HostHangingUpAfterTheLogOutIsANormalDisconnect) {
  nifsim::Sim sim(OneUser(), PtyOnly());
  nifsim::TranscriptOnFailure dump(sim);
  HCALL call = 0;
  int fd = Connect(sim, &call);
  ASSERT_GE(fd, 0);
  LogIn(fd);
  Send(fd, "BYE\r");
  qvtest::CallbackMessage m{};
  // m receives the matching message, whose param2 holds the disconnect mode.
  ASSERT_TRUE(recorder.WaitForState(call, LINECALLSTATE_DISCONNECTED, kWait, &m));
  EXPECT_EQ(m.param2, LINEDISCONNECTMODE_NORMAL) << "the host dropped the line: the carrier went";
  ::close(fd);
  // A call the host has ended is still dropped by the program, and IDLE is awaited before the
  // handle is released. The line stays open here and is left to the shutdown in TearDown.
  LONG request = lib.lineDrop(call);
  ASSERT_GT(request, 0);
  ASSERT_TRUE(recorder.WaitForState(call, LINECALLSTATE_IDLE, kWait));
  EXPECT_EQ(lib.lineDeallocateCall(call), 0);
}

}  // namespace
