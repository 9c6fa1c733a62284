// The host in its stdio mode behind a real Telnet server (inetutils-telnetd
// run the way inetd runs it): the client's negotiation meets a third-party
// server, and the dialogue crosses it unchanged in both directions.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "ScriptedClient.h"
#include "TestSupport.h"

namespace nifsim::test {
namespace {

const char* kTelnetd = "/usr/sbin/telnetd";

// The test plays inetd: it accepts one connection and gives that socket to telnetd, which runs the
// host program behind it. Here the client negotiates for itself, since Tcp is called with telnet
// left on.
TEST(Telnetd, Route5ThroughARealTelnetServer) {
  if (access(kTelnetd, X_OK) != 0) GTEST_SKIP() << kTelnetd << " is not installed (Debian package inetutils-telnetd)";
  Watchdog dog;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/nifsim-telnetd-XXXXXX";
  // mkdtemp writes the final name into its argument, so it needs a writable, null-terminated copy.
  std::vector<char> dir(pattern.begin(), pattern.end());
  dir.push_back('\0');
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  std::string transcript = std::string(dir.data()) + "/transcript.txt";

  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is left at 0, so the system picks a free one, and getsockname reads it back for the
  // client.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t len = sizeof sa;
  getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);

  // Connecting before accept works in a single thread because the listen backlog completes the
  // connection; the client's first requests wait in the socket buffer.
  auto client = ScriptedClient::Tcp(ntohs(sa.sin_port));
  int conn = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  ASSERT_GE(conn, 0);
  std::string host = std::string(NIFSIM_PROGRAM) +
                     " --stdio --fixture " NIFSIM_FIXTURE_DIR "/demo.json --bound 20 --transcript " + transcript;
  std::unique_ptr<Child> telnetd(new Child({kTelnetd, "-h", "-E", host}, conn, conn));
  // The child has its own copies. Were this one kept open, the client would see no end of file
  // when telnetd exits, and waitClosed would time out.
  close(conn);

  // Total silence is taken as an environment that cannot run telnetd and skips the test; once any
  // byte has come, a missing prompt is a failure.
  if (!client->waitAnything(3000))
    GTEST_SKIP() << "telnetd accepted the connection but sent nothing: it cannot run in this environment";
  ASSERT_TRUE(client->expect("n-ID  --->", 10000))
      << "telnet commands so far: " << Transcript::Readable(client->telnetBytes())
      << "\ndata: " << Transcript::Readable(client->received());
  client->send("SVC\r");
  ASSERT_TRUE(client->expect("r-ID  --->"));
  // The password is sent together with the ID, ahead of its prompt, so type-ahead has to survive
  // the server as well.
  client->send("ABC12345\rpw-1\r");
  ASSERT_TRUE(client->expect(S("ようこそNIFTY-Serveへ"))) << "Shift-JIS crosses the server unchanged";
  ASSERT_TRUE(client->expect(S("＞")));
  client->send("GO FPCUG\r");
  ASSERT_TRUE(client->expect(S("＜パソコン通信フォーラム＞    FPCUG\r\n")));
  client->send("BYE\r");
  EXPECT_TRUE(client->expect(S("ご利用誠にありがとうございました。\r\n")));
  EXPECT_TRUE(client->waitClosed(5000));
  client->close();
  // The transcript is read only after the server has ended or been killed; reset ends it if this
  // wait ran out.
  telnetd->wait(5000);
  telnetd.reset();

  std::ifstream in(transcript);
  std::ostringstream text;
  text << in.rdbuf();
  if (HasFailure())
    std::cerr << "host transcript:\n"
              << text.str() << "client received: " << Transcript::Readable(client->raw()) << "\n";
  // The client calls itself UNKNOWN in capitals; the host's transcript is expected to show it in
  // lower case.
  EXPECT_NE(text.str().find("TERM=unknown"), std::string::npos) << "the server passes the terminal type on:\n"
                                                                << text.str();
  // The file goes first because rmdir removes only an empty directory.
  std::remove(transcript.c_str());
  rmdir(dir.data());
}

}  // namespace
}  // namespace nifsim::test
