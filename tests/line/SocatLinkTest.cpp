// A pseudo-terminal made by another program: socat creates it behind a link
// path and joins it to a loopback TCP connection that the test accepts, so
// the test talks to the line through a device it did not open itself.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "LineHarness.h"
#include "platform/Settings.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

// POSIX leaves this declaration to the program; socat is started with the test's own environment.
extern char** environ;

namespace {

using linetest::Harness;
using namespace std::chrono_literals;

// Owns the listening socket, the accepted connection and the socat process. The constructor
// listens, starts socat and waits for its link; the caller then opens the line on that link and
// calls Accept, and only after that do Send and Receive have a connection to work on.
class SocatPty {
 public:
  SocatPty(const std::string& link) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // Port 0 lets the kernel pick a free port, and getsockname writes the chosen one back into
    // addr for socat's command line.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ADD_FAILURE() << "no loopback listener";
      return;
    }
    // With wait-slave, socat holds off its TCP connection until the slave is opened, so Accept has
    // to follow the line's open.
    const std::string pty = "PTY,link=" + link + ",rawer,wait-slave";
    const std::string tcp = "TCP:127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    std::vector<std::string> args = {"socat", pty, tcp};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must stay unchanged until the spawn has
    // returned.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawnp(&pid_, "socat", nullptr, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
      ADD_FAILURE() << "socat could not be started (is it installed?)";
      return;
    }
    // Ready once the link stands.
    struct stat st {};
    // At most 500 waits of 10 ms, about 5 s; lstat looks at the link itself and not at the device
    // behind it.
    for (int i = 0; i < 500 && ::lstat(link.c_str(), &st) != 0; ++i) std::this_thread::sleep_for(10ms);
  }

  ~SocatPty() {
    if (peer_ >= 0) ::close(peer_);
    if (listener_ >= 0) ::close(listener_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }

  bool Started() const { return pid_ > 0; }

  // socat connects once the line has opened the pseudo-terminal.
  bool Accept(int ms) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return false;
    peer_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return peer_ >= 0;
  }

  bool Send(const std::string& bytes) {
    // MSG_NOSIGNAL turns a closed connection into a failed send, where SIGPIPE would end the test
    // program; a partial send counts as a failure too.
    return ::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

  // TCP may split the bytes, so pieces are gathered until want is reached, time runs out or the
  // connection ends. The result can be shorter than want, or longer, as one recv takes up to 1024
  // bytes.
  std::string Receive(size_t want, int ms) {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out.size() < want && std::chrono::steady_clock::now() < deadline) {
      pollfd p{peer_, POLLIN, 0};
      // Short polls of 50 ms bring the loop back to its deadline check.
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[1024];
      const ssize_t n = ::recv(peer_, buf, sizeof buf, 0);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }

 private:
  int listener_ = -1;
  int peer_ = -1;
  pid_t pid_ = -1;
};

TEST(SocatLink, APseudoTerminalMadeBySocatServesAsPortOneThroughItsLink) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("socat link");
  const std::string link = dir.file("ttyQ0");
  // Destruction runs in reverse: the harness goes first, then socat, and the directory holding the
  // link last.
  SocatPty socat(link);
  ASSERT_TRUE(socat.Started());
  qv::Settings::App().WriteString("Settings", "ComDevice1", link);
  Harness h;
  CAccessPoint ap;
  ap.m_nLine = ACCESS_LINE_SERIAL;
  ap.m_nPort = 1;
  h.line().SetAccessPoint(ap);
  ASSERT_TRUE(h.line().OpenComLine());
  ASSERT_TRUE(socat.Accept(10000)) << "socat did not connect after the slave was opened";

  ASSERT_TRUE(h.line().SendString("ATDT123\r"));
  // Eight bytes: the seven characters of ATDT123 and the CR.
  EXPECT_EQ(socat.Receive(8, 5000), "ATDT123\r");
  ASSERT_TRUE(socat.Send("CONNECT 9600\r\n"));
  ASSERT_TRUE(h.ServeUntil([&] { return h.doc.ring.GetCurrentLine() >= 1; }));
  EXPECT_EQ(std::string(h.line().GetTerminalLine(0)), "CONNECT 9600");
}

}  // namespace
