// The Telnet line over loopback TCP against a scripted host: opening and the
// requests at connect, refused and stale connects, the answers the receive
// path sends, IAC IAC and commands in received text, 0xFF in what is sent,
// the break, sends into a full window, loss and hang-up, and the binary
// receive of a transfer.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "LineHarness.h"
#include "TelnetPeer.h"
#include "line/LineStrings.h"
#include "line/TextSendSink.h"
#include "platform/FrameMessages.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {

using linetest::Harness;
using linetest::Hex;
using linetest::TelnetPeer;
using P = CTelnetParser;

// IAC DO SGA, IAC WILL TTYPE, IAC WILL SGA, IAC DO BINARY, IAC WILL BINARY
const std::string kConnectRequests("\xFF\xFD\x03\xFF\xFB\x18\xFF\xFB\x03\xFF\xFD\x00\xFF\xFB\x00", 15);

// The braces build the string from three characters, so an option of 0, as in BINARY, stays in it;
// a C string would end there.
std::string Cmd(BYTE verb, BYTE option) { return {'\xFF', static_cast<char>(verb), static_cast<char>(option)}; }

// Collects what the receive path hands to the text-send window. It appends by length, so a zero
// byte would be kept as well.
class RecordingText final : public TextSendSink {
 public:
  void OnReceivedText(const char* text, int length) override { text_.append(text, static_cast<size_t>(length)); }
  std::string text_;
};

// A loopback address on which nothing listens.
sockaddr_in ClosedPort() {
  // The port is left 0, so bind picks a free one, getsockname tells which, and close gives it
  // back. The socket never listens, so a connect to that address is refused.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  socklen_t len = sizeof sa;
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  close(fd);
  return sa;
}

// Joins the line under test to a scripted host on loopback. Tests first call Connect, then serve
// the harness's queue, because the line's socket events are handled there; bytes are checked at
// the peer and text at the recording sink.
struct TelnetFixture {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog{"telnet"};
  Harness h;
  TelnetPeer peer;
  RecordingText text;

  // Tests that need a full window pass a small receive buffer, so that a host that stops reading
  // soon blocks the sender; with 0 no size is asked for.
  explicit TelnetFixture(int peerReceiveBuffer = 0) : peer(peerReceiveBuffer) {
    CAccessPoint ap;
    ap.m_nLine = ACCESS_LINE_TELNET;
    h.line().SetAccessPoint(ap);
    h.line().SetTelnetAddress(peer.Address());
    h.line().SetTextSendSink(&text);
  }
  // Members are destroyed in reverse order, text before h, so the line must forget the sink before
  // its object goes.
  ~TelnetFixture() { h.line().SetTextSendSink(nullptr); }

  // Opens, serves until the connection is declared and the five requests
  // have reached the host.
  void Connect() {
    ASSERT_TRUE(h.line().OpenTelnetLine());
    ASSERT_TRUE(peer.WaitAccepted());
    ASSERT_TRUE(h.ServeUntil([&] { return h.line().IsConnected(); }));
    // AfterRequests cuts these 15 bytes off, and substr throws if fewer have come, so Connect
    // waits for all of them. A failed ASSERT in here ends Connect and not the calling test.
    ASSERT_TRUE(peer.WaitSize(kConnectRequests.size()));
  }
  // What the host received after the connect requests.
  std::string AfterRequests() { return peer.Received().substr(kConnectRequests.size()); }
  // Serves until the host has received n bytes after the connect requests.
  bool ServeUntilReceived(size_t n, int ms = 5000) {
    return h.ServeUntil([&] { return peer.Received().size() >= kConnectRequests.size() + n; }, ms);
  }
};

TEST(TelnetConnect, TheFiveRequestsGoOutInOrderThenTheConnectionIsDeclared) {
  TelnetFixture f;
  f.Connect();
  EXPECT_EQ(Hex(f.peer.Received()), Hex(kConnectRequests));
  EXPECT_EQ(f.h.doc.EventIds(), (std::vector<UINT>{IDS_TELNET_CONNECTING, IDS_CONNECTED}));
  EXPECT_EQ(f.h.doc.events[0].argument, "127.0.0.1");
  EXPECT_EQ(f.h.doc.clockStarts, 1);
  EXPECT_TRUE(f.h.context().wake.IsSet());
  EXPECT_NE(f.h.line().GetSocket(), -1);
  EXPECT_TRUE(f.h.line().IsLineOpen());
  EXPECT_EQ(f.h.line().TelnetParser().LastWillWont(P::OPT_BINARY), P::WILL) << "each request is recorded";
  // The requests sent at connect are recorded like answers; that record is what later lets the
  // host's agreement go without a reply.
  EXPECT_EQ(f.h.line().TelnetParser().LastDoDont(P::OPT_SGA), P::DO);
}

TEST(TelnetConnect, ARefusedConnectIsAFailedConnectNotAConnection) {
  TelnetFixture f;
  f.h.line().SetTelnetAddress(ClosedPort());
  // Reset first, so that finding it set at the end is the work of the failed connect.
  f.h.context().wake.Reset();
  ASSERT_TRUE(f.h.line().OpenTelnetLine()) << "the connect is under way";
  // Opening does not wait for the outcome: it returns success at once, and the refusal comes as a
  // socket event that has to be served.
  ASSERT_TRUE(f.h.ServeUntil([&] { return f.h.line().GetSocket() == -1; }));
  EXPECT_EQ(f.h.doc.EventIds(), (std::vector<UINT>{IDS_TELNET_CONNECTING, IDS_NO_CONNECTION}));
  EXPECT_FALSE(f.h.line().IsConnected());
  EXPECT_EQ(f.h.doc.clockStarts, 0) << "no connect clock for a connection that never was";
  EXPECT_EQ(f.h.context().result.load(), PATROL_LINE_LOST);
  EXPECT_TRUE(f.h.context().wake.IsSet()) << "the patrol's connect attempt wakes";
}

TEST(TelnetConnect, AStaleConnectNoticeOfAnEarlierSocketDoesNotReachTheNewOne) {
  TelnetFixture f;
  ASSERT_TRUE(f.h.line().OpenTelnetLine());
  ASSERT_TRUE(f.peer.WaitAccepted());
  // The first socket's FD_CONNECT waits in the queue, unserved.
  for (int i = 0; i < 500 && f.h.channel.PendingCount() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The wait above sleeps without serving, up to 500 * 5 ms, so the success notice of the first
  // socket is still in the queue when that socket is closed.
  ASSERT_GT(f.h.channel.PendingCount(), 0u);
  const intptr_t first = f.h.line().GetSocket();
  f.h.line().HangUp(FALSE);
  f.h.line().SetTelnetAddress(ClosedPort());
  ASSERT_TRUE(f.h.line().OpenTelnetLine());
  // The system hands out the lowest free descriptor, so the new socket has the old number. The
  // number alone therefore cannot tell an old notice from a new one; the generation in the event
  // has to.
  EXPECT_EQ(f.h.line().GetSocket(), first) << "the descriptor is reused at once";
  ASSERT_TRUE(f.h.ServeUntil([&] { return f.h.line().GetSocket() == -1; }));
  f.h.Serve(50);
  EXPECT_EQ(f.h.doc.CountEvent(IDS_CONNECTED), 0) << "the earlier socket's success was not taken for the new one";
  EXPECT_EQ(f.h.doc.CountEvent(IDS_NO_CONNECTION), 1);
}

TEST(TelnetConnect, ANoticeForAnotherSocketIsIgnored) {
  TelnetFixture f;
  f.Connect();
  // Two made-up close notices, each wrong in one part: the first has another socket with the
  // current generation, the second the right socket with a later generation. Either mismatch must
  // be enough to ignore it.
  f.h.channel.post(
      qv::PostedMessage(WM_SOCKET_EVENT, f.h.doc.serial,
                        qv::SocketEvent{f.h.line().GetSocket() + 1, FD_CLOSE, f.h.line().GetSocketGeneration()}));
  f.h.channel.post(
      qv::PostedMessage(WM_SOCKET_EVENT, f.h.doc.serial,
                        qv::SocketEvent{f.h.line().GetSocket(), FD_CLOSE, f.h.line().GetSocketGeneration() + 1}));
  f.h.Serve(50);
  EXPECT_TRUE(f.h.line().IsConnected());
  EXPECT_EQ(f.h.doc.CountEvent(IDS_LINE_LOST), 0);
}

// Each row: what the host sends, and what the client must answer (nothing
// for an agreement to its own request or for a repeat). Played in order on
// one connection; a request for an unknown option after each row marks its
// end on the wire.
TEST(TelnetAnswers, TheHostsRequestsAreAnsweredByTheTableWithTheRepeatRule) {
  // The rows depend on their order, because the parser remembers the last answer per option across
  // them. A new row has to go where the state left by the rows before it fits.
  struct Row {
    const char* what;
    std::string host, answer;
  } rows[] = {
      {"WILL BINARY agrees to our DO BINARY", Cmd(P::WILL, 0), ""},
      {"DO BINARY agrees to our WILL BINARY", Cmd(P::DO, 0), ""},
      {"a repeated DO BINARY is answered", Cmd(P::DO, 0), Cmd(P::WILL, 0)},
      {"... not the second time", Cmd(P::DO, 0), ""},
      {"... again the third", Cmd(P::DO, 0), Cmd(P::WILL, 0)},
      {"WILL SGA agrees to our DO SGA", Cmd(P::WILL, 3), ""},
      {"DO TTYPE agrees to our WILL TTYPE", Cmd(P::DO, 24), ""},
      {"WILL ECHO is accepted", Cmd(P::WILL, 1), Cmd(P::DO, 1)},
      {"WONT ECHO is DONT ECHO", Cmd(P::WONT, 1), Cmd(P::DONT, 1)},
      {"WONT BINARY is still DO BINARY", Cmd(P::WONT, 0), Cmd(P::DO, 0)},
      {"WILL of an unknown option is refused", Cmd(P::WILL, 5), Cmd(P::DONT, 5)},
      {"WONT of it repeats the refusal: none", Cmd(P::WONT, 5), ""},
      {"DO NAWS is refused", Cmd(P::DO, 31), Cmd(P::WONT, 31)},
      {"DONT TTYPE is WONT TTYPE", Cmd(P::DONT, 24), Cmd(P::WONT, 24)},
      {"DO ECHO is refused", Cmd(P::DO, 1), Cmd(P::WONT, 1)},
      {"SB TTYPE SEND is answered UNKNOWN", std::string("\xFF\xFA\x18\x01\xFF\xF0", 6),
       std::string("\xFF\xFA\x18\x00UNKNOWN\xFF\xF0", 13)},
      {"NOP and GA are not answered", "\xFF\xF1\xFF\xF9", ""},
  };
  TelnetFixture f;
  // The repeat rule in numbers: Connect sent WILL BINARY, so the first DO BINARY, whose answer
  // would be the same, gets none and uses up the record. The second DO is answered with WILL, the
  // third is silent again, and the fourth is answered.
  f.Connect();
  size_t seen = 0;
  // Each row takes a fresh option from 100 up, so its DO is the first for that option and the WONT
  // reply cannot be held back as a repeat.
  BYTE marker = 100;
  for (const Row& row : rows) {
    const std::string end = Cmd(P::WONT, marker);
    ASSERT_TRUE(f.peer.Send(row.host + Cmd(P::DO, marker)));
    ASSERT_TRUE(f.h.ServeUntil([&] { return f.AfterRequests().find(end, seen) != std::string::npos; })) << row.what;
    const std::string all = f.AfterRequests();
    const size_t at = all.find(end, seen);
    // Whatever lies between the last marker and this one belongs to the row, so an unexpected
    // extra reply shows up as well as a missing one.
    EXPECT_EQ(Hex(all.substr(seen, at - seen)), Hex(row.answer)) << row.what;
    seen = at + end.size();
    ++marker;
  }
  EXPECT_EQ(f.text.text_, "") << "no command reaches the text";
}

TEST(TelnetReceive, CommandsAreTakenOutOfTheTextAndIacIacIsOneByteInTheOutputOnly) {
  TelnetFixture f;
  f.Connect();
  // The literal is cut before "C" and "D" because these are hex digits and would be read into the
  // escape before them.
  ASSERT_TRUE(
      f.peer.Send(std::string("\xFF\xF9"
                              "AB\xFF\xFF"
                              "C\xFF\xF1"
                              "D\r\n",
                              12)));
  ASSERT_TRUE(f.h.ServeUntil([&] { return f.text.text_.find('\n') != std::string::npos; }));
  EXPECT_EQ(Hex(f.text.text_), Hex("AB\xFF"
                                   "CD\r\n"))
      << "GA keeps the A, IAC IAC gives one 0xFF";
  // The same input goes two ways: the text-send window gets the 0xFF that IAC IAC stands for, and
  // the ring leaves it out.
  EXPECT_EQ(std::string(f.h.doc.ring.GetTerminalLine(0)), "ABCD") << "the ring holds no 0xFF";
}

TEST(TelnetReceive, ACommandSplitAcrossTwoChunksIsAnsweredOnce) {
  TelnetFixture f;
  f.Connect();
  ASSERT_TRUE(f.peer.Send("x\xFF"));
  ASSERT_TRUE(f.h.ServeUntil([&] { return f.text.text_ == "x"; }));
  // Gives the client time to take the lone IAC as a chunk of its own. The parser must hold it back
  // until the verb and the option arrive, and the text shows just "x" meanwhile.
  f.h.Serve(50);
  ASSERT_TRUE(f.peer.Send(std::string("\xFD\x01y", 3)));
  ASSERT_TRUE(f.h.ServeUntil([&] { return f.text.text_ == "xy"; }));
  ASSERT_TRUE(f.ServeUntilReceived(3));
  EXPECT_EQ(Hex(f.AfterRequests()), Hex(Cmd(P::WONT, 1)));
}

TEST(TelnetReceive, TheBinaryReceiveOfATransferKeepsFilteredBytes) {
  TelnetFixture f;
  f.Connect();
  // As a transfer's start leaves the line.
  f.h.line().Line().lineState = 3;
  f.h.line().Line().binaryMode = 1;
  f.h.line().Line().binaryData.Reset();
  // Of these 12 bytes six remain: IAC IAC becomes one 0xFF, the NOP and the DO ECHO are taken out,
  // and the control byte 0x10 stays as data.
  ASSERT_TRUE(
      f.peer.Send(std::string("A\xFF\xFF"
                              "B\xFF\xF1"
                              "C\x10\xFF\xFD\x01"
                              "D",
                              12)));
  CCommLine& line = f.h.line().Line();
  // The count and the buffer are read under the line's own lock, since the receive path may be
  // filling them.
  auto count = [&] {
    qv::CriticalSectionLock lock(line.binaryLock);
    return line.binaryCount;
  };
  ASSERT_TRUE(f.h.ServeUntil([&] { return count() >= 6; }));
  {
    qv::CriticalSectionLock lock(line.binaryLock);
    EXPECT_EQ(Hex(std::string(line.binaryBuffer, static_cast<size_t>(line.binaryCount))), Hex("A\xFF"
                                                                                              "BC\x10"
                                                                                              "D"));
  }
  EXPECT_TRUE(line.binaryData.IsSet());
  EXPECT_EQ(f.text.text_, "") << "nothing goes to the text path during a transfer";
  ASSERT_TRUE(f.ServeUntilReceived(3)) << "requests are still answered";
  EXPECT_EQ(Hex(f.AfterRequests()), Hex(Cmd(P::WONT, 1)));
  // Puts the line back into its idle state by hand, as no transfer is there to end the mode.
  line.binaryMode = 0;
  line.lineState = 0;
}

TEST(TelnetSend, A0xFFOfTheTextIsDoubledOnTheWireAndCommandsAreNot) {
  TelnetFixture f;
  f.Connect();
  ASSERT_TRUE(
      f.h.line().SendString("a\xFF"
                            "b"));
  ASSERT_TRUE(f.h.line().SendByte(0xFF));
  // A batch boundary falls inside the doubled byte: it is not split.
  std::string long_(1999, 'x');
  long_ += '\xFF';
  long_ += "yz";
  // In this send the doubled byte takes places 2000 and 2001 on the wire, so a batch of 2000 bytes
  // would cut it in two.
  ASSERT_TRUE(f.h.line().SendBytes(long_.data(), static_cast<int>(long_.size())));
  ASSERT_TRUE(f.h.line().SendBreak());
  ASSERT_TRUE(f.h.line().SendTelnetOption(P::WONT, P::OPT_ECHO));
  // The doubled bytes come from text and data. The break, 0xFF 0xF3, and the option command keep a
  // single 0xFF, since doubling it would turn them into data for the host.
  std::string expected =
      "a\xFF\xFF"
      "b\xFF\xFF" +
      std::string(1999, 'x') + "\xFF\xFFyz" + "\xFF\xF3" + Cmd(P::WONT, 1);
  ASSERT_TRUE(f.ServeUntilReceived(expected.size()));
  EXPECT_EQ(Hex(f.AfterRequests()), Hex(expected));
  EXPECT_EQ(f.h.doc.CountEvent(IDS_BREAK_SENT), 1);
}

TEST(TelnetSend, AnOptionAnswerNeverLandsInsideAnotherSend) {
  TelnetFixture f(4096);
  f.Connect();
  // With the host not reading and its buffer small, the long text fills the window and the send
  // has to wait halfway.
  f.peer.HoldReading(true);
  // The host asks while our long text cannot leave: the answer waits.
  std::thread host([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    f.peer.Send(Cmd(P::DO, P::OPT_ECHO) + Cmd(P::WILL, 5));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    f.peer.HoldReading(false);
  });
  std::string text;
  // Running digits show the place if anything is pushed in between, and without a 0xFF the length
  // on the wire equals text.size().
  for (int i = 0; i < 200000; ++i) text += static_cast<char>('0' + i % 10);
  text += "\r";
  const BOOL ok = f.h.line().SendString(text);
  host.join();
  ASSERT_TRUE(ok);
  // The six bytes more are the two answers of three bytes each, expected behind the text in the
  // order the host asked.
  ASSERT_TRUE(f.ServeUntilReceived(text.size() + 6));
  EXPECT_EQ(f.AfterRequests().substr(0, text.size()), text) << "the text went out whole";
  EXPECT_EQ(Hex(f.AfterRequests().substr(text.size())), Hex(Cmd(P::WONT, 1) + Cmd(P::DONT, 5)));
}

TEST(TelnetSend, AHostThatNeverReadsEndsTheConnectionAfterTheWriteTimeOut) {
  TelnetFixture f(4096);
  f.Connect();
  f.peer.HoldReading(true);
  // 64 MiB is far more than the socket buffers of both ends take, so the send cannot finish
  // without a reader.
  const std::string text(64 * 1024 * 1024, 'q');
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(f.h.line().SendString(text));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(CNifLine::kWriteTimeoutMs - 100));
  ASSERT_EQ(f.h.doc.CountEvent(IDS_WRITE_FAILED), 1);
  for (const auto& e : f.h.doc.events) {
    if (e.id == IDS_WRITE_FAILED) {
      // The event carries the error number. EAGAIN says that the socket took no more bytes, not
      // that the peer closed it.
      EXPECT_EQ(e.argument, std::to_string(EAGAIN));
    }
  }
  EXPECT_EQ(f.h.line().GetSocket(), -1);
  EXPECT_FALSE(f.h.line().IsConnected());
  EXPECT_EQ(f.h.context().result.load(), PATROL_LINE_LOST);
  EXPECT_FALSE(f.h.line().SendString("x")) << "no socket: nothing to send on";
}

TEST(TelnetLoss, TheHostsCloseIsALostLine) {
  // Once an orderly close and once a reset. The socket layer reports them differently, but the
  // line must end in the same state.
  for (const bool reset : {false, true}) {
    TelnetFixture f;
    f.Connect();
    f.h.context().wake.Reset();
    f.peer.Close(reset);
    ASSERT_TRUE(f.h.ServeUntil([&] { return !f.h.line().IsConnected(); })) << "reset " << reset;
    // Serves on after the loss, so that a second notice for the same socket would be counted.
    f.h.Serve(30);
    EXPECT_EQ(f.h.doc.CountEvent(IDS_LINE_LOST), 1) << "reset " << reset;
    EXPECT_EQ(f.h.line().GetSocket(), -1);
    EXPECT_EQ(f.h.context().result.load(), PATROL_LINE_LOST);
    EXPECT_TRUE(f.h.context().wake.IsSet());
    EXPECT_FALSE(f.h.doc.clockRunning);
  }
}

TEST(TelnetLoss, AHostThatClosesRightAfterAcceptingNeverLeavesAHalfOpenLine) {
  TelnetFixture f;
  ASSERT_TRUE(f.h.line().OpenTelnetLine());
  ASSERT_TRUE(f.peer.WaitAccepted());
  f.peer.Close(true);
  ASSERT_TRUE(f.h.ServeUntil([&] { return f.h.line().GetSocket() == -1; }));
  f.h.Serve(30);
  EXPECT_FALSE(f.h.line().IsConnected());
  // Whether the reset arrives before or after the connect is noticed is a matter of timing, so two
  // outcomes are right: connected and then lost, or a failed connect. A mixture of them is not.
  const bool lostAfterConnect = f.h.doc.CountEvent(IDS_CONNECTED) == 1 && f.h.doc.CountEvent(IDS_LINE_LOST) == 1;
  const bool failedConnect = f.h.doc.CountEvent(IDS_NO_CONNECTION) == 1 && f.h.doc.CountEvent(IDS_CONNECTED) == 0;
  EXPECT_TRUE(lostAfterConnect || failedConnect) << testing::PrintToString(f.h.doc.EventIds());
}

TEST(TelnetLoss, HangUpClosesTheSocketAndMarksTheLineLost) {
  TelnetFixture f;
  f.Connect();
  f.h.line().HangUp(FALSE);
  EXPECT_EQ(f.h.doc.CountEvent(IDS_HANGING_UP), 1);
  EXPECT_EQ(f.h.line().GetSocket(), -1);
  EXPECT_FALSE(f.h.line().IsConnected());
  EXPECT_EQ(f.h.context().result.load(), PATROL_LINE_LOST);
  EXPECT_TRUE(f.peer.WaitClosedByClient());
  // Gives a close notice the chance to turn up. The user's own hang-up sets the result to a lost
  // line but must not show the lost-line event as well.
  f.h.Serve(30);
  EXPECT_EQ(f.h.doc.CountEvent(IDS_LINE_LOST), 0) << "no close notice of the closed socket arrives";
  EXPECT_FALSE(f.h.line().CanSendBreak());
}

}  // namespace

namespace {

// A session's waits over Telnet: prompts arrive with commands taken out; a
// subnegotiation that never ends swallows the rest, so the wait runs into its
// time-out; the host's close ends the next wait with a lost line.
TEST(TelnetSession, PromptsArriveFilteredAnUnendedSubnegotiationTimesOutAndTheHostsCloseIsALostLine) {
  TelnetFixture f;
  f.Connect();
  // Tells the main thread which wait the session is in, so that the host's next bytes are sent in
  // the right phase.
  std::atomic<int> stage{0};
  int first = 99, second = 99, third = 99;
  f.h.StartSession([&](CPatrolSession& s) {
    s.GetContext()->timeout = 3000;
    first = s.WaitFor("ID:");
    stage = 1;
    s.GetContext()->timeout = 300;
    second = s.WaitFor("PASSWORD:");
    // Clears the time-out of the second wait, so the third one's outcome comes from the host's
    // close. The close has to wait for stage 2, or this line could wipe out the loss.
    s.GetContext()->result = 0;
    s.GetContext()->timeout = 5000;
    stage = 2;
    third = s.WaitFor("never");
  });
  // A NOP stands between "I" and "D:", so the prompt matches just if commands are removed before
  // the text is searched.
  ASSERT_TRUE(
      f.peer.Send(std::string("\xFF\xFB\x01Hello\r\nI\xFF\xF1"
                              "D:",
                              15)));
  ASSERT_TRUE(f.h.ServeUntil([&] { return stage.load() >= 1; }));
  // No IAC SE follows, so the parser takes everything from here on as part of the subnegotiation,
  // the prompt included.
  ASSERT_TRUE(
      f.peer.Send(std::string("\xFF\xFA\x20"
                              "38400,38400"
                              "\r\nPASSWORD:",
                              25)));
  ASSERT_TRUE(f.h.ServeUntil([&] { return stage.load() >= 2; }));
  f.peer.Close();
  ASSERT_TRUE(f.h.JoinSession());
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, PATROL_TIMEOUT) << "the prompt was inside the subnegotiation";
  EXPECT_EQ(third, PATROL_LINE_LOST);
  // The endless subnegotiation must not grow the parser's store beyond its fixed size.
  EXPECT_LE(f.h.line().TelnetParser().Stored(), CTelnetParser::kBufferSize);
}

// The host writes its last screen and closes at once; the patrol only comes
// to its waits after the loss: the screen reaches the ring, the text-send
// window and the waits all the same, and the loss ends the wait after it.
TEST(TelnetSession, TheLastScreenBeforeTheHostsCloseStillAnswersTheWaits) {
  TelnetFixture f;
  f.Connect();
  int head = 99, date = 99, thanks = 99, after = 99;
  std::atomic<bool> ready{false};
  std::string captured;
  f.h.StartSession([&](CPatrolSession& s) {
    s.GetContext()->timeout = 5000;
    ready = true;
    while (s.GetResult() != PATROL_LINE_LOST) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The waits start after the loss is known and still find their text, because it was received
    // before. Each one goes on where the one before stopped, so the capture holds what lies
    // between "LOG OUT --- " and the next "\r".
    head = s.WaitFor("LOG OUT --- ");
    date = s.WaitAndCapture(&captured, "\r");
    thanks = s.WaitFor("Thank you.");
    // The host did not send this text, so once the received text is used up the wait ends with the
    // loss.
    after = s.WaitFor("\n*");
  });
  ASSERT_TRUE(f.h.ServeUntil([&] { return ready.load(); }));
  ASSERT_TRUE(f.peer.Send("\r\n        LOG OUT --- 2026/12/27 05:06:07\r\nThank you.\r\n"));
  f.peer.Close();
  ASSERT_TRUE(f.h.JoinSession());
  EXPECT_EQ(head, 0);
  EXPECT_EQ(date, 0);
  EXPECT_EQ(captured, "2026/12/27 05:06:07");
  EXPECT_EQ(thanks, 0);
  EXPECT_EQ(after, PATROL_LINE_LOST);
  EXPECT_EQ(f.h.doc.CountEvent(IDS_LINE_LOST), 1);
  EXPECT_NE(f.text.text_.find("Thank you."), std::string::npos);
  EXPECT_EQ(std::string(f.h.line().GetTerminalLine(2)), "Thank you.");
}

// A host that sends much faster than one chunk at a time and then waits:
// the text reaches the session whole, in order and with IAC IAC as one 0xFF,
// and the session sees the end of it at once, not after its time-out.
TEST(TelnetSession, AFloodOfTextReachesTheSessionWholeAndItsEndIsSeenAtOnce) {
  TelnetFixture f;
  f.Connect();
  std::string sent, expected;
  for (int line = 0; sent.size() < 600000; ++line) {
    std::string text =
        "line " + std::to_string(line) + std::string(static_cast<size_t>(20 + line % 53), 'a' + line % 26);
    // Lines whose number divides by 7 carry IAC IAC on the wire and a single 0xFF in the expected
    // text, spread out so that some may fall on a chunk's edge.
    sent += text + (line % 7 ? "" : "\xFF\xFF") + "\r\n";
    expected += text + (line % 7 ? "" : "\xFF") + "\r\n";
  }
  const std::string end = "<<END>>";
  sent += end;
  expected += end;
  std::atomic<int> found{99};
  int after = 99;
  f.h.StartSession([&](CPatrolSession& s) {
    // Longer than the four seconds the main thread serves below. A session that noticed the end
    // just through its own time-out would come too late and fail the test.
    s.GetContext()->timeout = 5000;
    found = s.WaitFor(end.c_str());
    after = s.WaitFor("never");
  });
  // Sent from a second thread, since the peer's send can block until the client reads, and the
  // client reads while this thread serves.
  std::thread host([&] { f.peer.Send(sent); });
  // Nothing but the text itself may wake the session: the host stays quiet.
  const bool ended = f.h.ServeUntil([&] { return found.load() != 99; }, 4000);
  host.join();
  f.peer.Close();
  ASSERT_TRUE(f.h.JoinSession());
  EXPECT_TRUE(ended) << "the end was seen when it came";
  EXPECT_EQ(found.load(), 0);
  EXPECT_EQ(after, PATROL_LINE_LOST);
  EXPECT_EQ(f.text.text_.size(), expected.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of 600 KB; the size
  // check before it gives the first hint.
  EXPECT_TRUE(f.text.text_ == expected) << "the text in order, 0xFF once";
}

}  // namespace
