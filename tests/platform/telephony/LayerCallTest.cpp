// Calls through the loaded layer to the Hayes test peer on a pseudo-terminal:
// the dial dialogue, the result words, the handed-over tty, the carrier, the
// drop, the device failing under the call, and the test seams.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/Settings.h"
#include "platform/telephony/DeviceConfig.h"
#include "platform/telephony/HayesPeer.h"
#include "platform/telephony/LayerFixture.h"
#include "platform/telephony/TelephonyStore.h"

namespace {

using namespace qv;
using namespace std::chrono_literals;
using qvtest::CallbackMessage;
using qvtest::HayesPeer;
using qvtest::kWait;
using Answer = HayesPeer::Answer;

// The commands a device with default settings gets before the dial. It is a list so that a test
// can append the dial command and compare the whole with peer->Commands().
const std::vector<std::string> kInit = {"ATE1Q0V1&C1&D2"};

// Gives each test one peer, one application and one line. The usual order is to set the peer's
// answers, call Start, then Dial, wait for states and end with DropAndFree.
class LayerCall : public qvtest::LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    peer = std::make_unique<HayesPeer>();
  }
  void TearDown() override {
    // The base goes first, so that the peer's end of the pseudo-terminal still exists while the
    // fixture cleans up.
    LayerFixture::TearDown();
    peer.reset();
  }

  // extra writes further settings into the device's section. It has to be handed in here because
  // the device is declared, the application initialized and the line opened in one go.
  void Start(std::function<void(Settings&, const std::string&)> extra = nullptr) {
    Declare({{peer->slavePath(), std::string("Peer"), std::move(extra)}});
    app = Init();
    line = Open(app, 0);
    ASSERT_EQ(lib.lineSetStatusMessages(line, 0xBFFFFF, 0x1FF), 0);
  }

  // lineMakeCall as the program makes it: 176 bytes of parameters, then the displayable address.
  HCALL Dial(const std::string& number, LONG* request = nullptr) {
    // For "0312345678" the text is "+81 0312345678", 14 characters and a NUL, so the block is 176
    // + 15 = 191 bytes and the address begins at offset 176.
    const std::string shown = "+81 " + number;
    std::vector<char> block(sizeof(LineCallParams) + shown.size() + 1, 0);
    auto* p = reinterpret_cast<LineCallParams*>(block.data());
    p->totalSize = static_cast<DWORD>(block.size());
    p->bearerMode = LINEBEARERMODE_VOICE;
    p->mediaMode = LINEMEDIAMODE_DATAMODEM;
    p->callParamFlags = LINECALLPARAMFLAGS_IDLE;
    p->addressMode = LINEADDRESSMODE_ADDRESSID;
    p->displayableAddressOffset = sizeof(LineCallParams);
    p->displayableAddressSize = static_cast<DWORD>(shown.size() + 1);
    std::memcpy(block.data() + sizeof(LineCallParams), shown.c_str(), shown.size() + 1);
    HCALL call = 0;
    // A positive result is a request id and not yet success; the outcome comes later as a reply
    // with that id. The call handle is usable as soon as this returns.
    LONG r = lib.lineMakeCall(line, &call, number.c_str(), 0, p);
    EXPECT_GT(r, 0) << "lineMakeCall " << number;
    if (request) *request = r;
    return call;
  }

  CallbackMessage AwaitState(HCALL call, DWORD state) {
    CallbackMessage m{};
    // A time-out is recorded as a failure but does not stop the test, and the returned message is
    // then all zeros.
    EXPECT_TRUE(recorder.WaitForState(call, state, kWait, &m)) << "state " << state << " of call " << call;
    return m;
  }

  // Ends a call in the order the layer needs: the drop request, its reply, the IDLE state, and
  // only then the deallocation, which is refused while the call is still in progress.
  void DropAndFree(HCALL call) {
    LONG request = lib.lineDrop(call);
    ASSERT_GT(request, 0);
    LONG result = -1;
    ASSERT_TRUE(WaitReply(request, &result));
    EXPECT_EQ(result, 0);
    AwaitState(call, LINECALLSTATE_IDLE);
    EXPECT_EQ(lib.lineDeallocateCall(call), 0);
  }

  // Fetches the tty by call handle, so line and address stay 0. The caller has to close the
  // descriptor it gets.
  int TakeDescriptor(HCALL call) {
    std::vector<char> block(256, 0);
    auto* v = reinterpret_cast<VarString*>(block.data());
    v->totalSize = static_cast<DWORD>(block.size());
    EXPECT_EQ(lib.lineGetID(0, 0, call, LINECALLSELECT_CALL, v, "comm/datamodem"), 0);
    EXPECT_STREQ(CommDeviceNameOf(v), peer->slavePath().c_str());
    return CommDescriptorOf(v);
  }

  // When the request fails the structure has no meaning, so tests that expect an error look at rc.
  LineCallStatus Status(HCALL call, LONG* rc = nullptr) {
    LineCallStatus s{};
    s.totalSize = sizeof s;
    LONG r = lib.lineGetCallStatus(call, &s);
    if (rc) *rc = r;
    return s;
  }

  std::unique_ptr<HayesPeer> peer;
  HLINEAPP app = 0;
  // Dial uses this handle, so a test that closes the line and opens it again must store the new
  // one here.
  HLINE line = 0;
};

// Polls until pred holds or the wait ends.
bool Eventually(const std::function<bool()>& pred) {
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Reads what the descriptor gives until it holds want (or the wait ends).
std::string ReadUntil(int fd, const std::string& want) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  // Searches everything read so far, because the wanted text may arrive in pieces. After the
  // deadline it returns what it has, and the comparison in the test then shows the difference.
  while (got.find(want) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // The short poll lets the loop look at the deadline every 50 ms even when nothing arrives.
    if (::poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
      char buf[256];
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
  }
  return got;
}

TEST_F(LayerCall, ConnectHandsTheTtyOverAndTheDropHangsUp) {
  peer->SetDialAnswer("0312345678", Answer::Word("CONNECT 38400", 20, "WELCOME\r\n"));
  Start();
  // The program asks for the tty from inside the callback, as its handler does.
  std::atomic<int> fromCallback{-2};
  // -2 means that the callback has not stored anything yet, which differs from the -1 of a missing
  // descriptor.
  HCALL call = 0;
  recorder.SetOnMessage([&](const CallbackMessage& m) {
    // Takes the handle from the message, because the callback runs on another thread and may come
    // before Dial has stored its result in call.
    if (m.message == LINE_CALLSTATE && m.param1 == LINECALLSTATE_CONNECTED) fromCallback = TakeDescriptor(m.device);
  });
  LONG request = 0;
  call = Dial("0312345678", &request);
  LONG result = -1;
  ASSERT_TRUE(WaitReply(request, &result));
  EXPECT_EQ(result, 0);
  CallbackMessage connected = AwaitState(call, LINECALLSTATE_CONNECTED);
  EXPECT_EQ(connected.instance, 7u) << "line messages carry lineOpen's instance";
  // Seeing CONNECTED recorded does not mean the handler is done, so the test waits for the value
  // itself before it takes the handler away.
  ASSERT_TRUE(Eventually([&] { return fromCallback != -2; }));
  recorder.SetOnMessage(nullptr);
  int fd = fromCallback;
  ASSERT_GE(fd, 0);
  // The list must match exactly, so a repeated or additional state fails too.
  EXPECT_EQ(recorder.States(call),
            (std::vector<DWORD>{LINECALLSTATE_DIALING, LINECALLSTATE_PROCEEDING, LINECALLSTATE_CONNECTED}));
  std::vector<std::string> expected = kInit;
  expected.push_back("ATDT0312345678");
  EXPECT_EQ(peer->Commands(), expected);

  // Nothing behind the word was taken from the tty: the line end after its
  // CR and the host's first bytes are the program's.
  EXPECT_EQ(ReadUntil(fd, "WELCOME\r\n"), "\nWELCOME\r\n");
  ASSERT_EQ(::write(fd, "hello", 5), 5);
  EXPECT_TRUE(Eventually([&] { return peer->Data() == "hello"; })) << peer->Data();

  LONG rc;
  LineCallStatus s = Status(call, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(s.callState, LINECALLSTATE_CONNECTED);
  EXPECT_EQ(s.callPrivilege, LINECALLPRIVILEGE_OWNER);
  EXPECT_TRUE(s.callFeatures & LINECALLFEATURE_DROP);
  LineAddressStatus as{};
  as.totalSize = sizeof as;
  ASSERT_EQ(lib.lineGetAddressStatus(line, 0, &as), 0);
  // The one call takes up the line's address, so the address no longer offers MAKECALL.
  EXPECT_EQ(as.numActiveCalls, 1u);
  EXPECT_FALSE(as.addressFeatures & LINEADDRFEATURE_MAKECALL);

  ::close(fd);  // the program's reader ends first, then the call is dropped
  DropAndFree(call);
  // The peer sees the tty close only when the last descriptor on it is gone. That is why the
  // program's copy is closed before the drop; had it stayed open, the modem would not notice the
  // hang-up.
  EXPECT_TRUE(Eventually([&] { return peer->slaveCloses() == 1; }))
      << "the DTR drop reaches the modem as the tty closing";
  EXPECT_EQ(lib.lineDrop(call), LINEERR_INVALCALLHANDLE);
  Status(call, &rc);
  EXPECT_EQ(rc, LINEERR_INVALCALLHANDLE);
  EXPECT_EQ(lib.lineClose(line), 0);
}

TEST_F(LayerCall, ResultWordsGiveCallStates) {
  struct Case {
    const char* fault;
    const char* word;
    DWORD state;
    DWORD mode;
  };
  const Case cases[] = {
      {"a busy number is BUSY", "BUSY", LINECALLSTATE_BUSY, 0},
      {"no carrier is no answer", "NO CARRIER", LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NOANSWER},
      {"no answer", "NO ANSWER", LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NOANSWER},
      {"no dial tone", "NO DIALTONE", LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NODIALTONE},
      {"a refused dial command", "ERROR", LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_UNAVAIL},
      {"a number the network forbids", "FORBIDDEN", LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_UNAVAIL},
      {"a redial the network delays", "DELAYED", LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_UNAVAIL},
  };
  int i = 0;
  // Gives every case its own number, 5550 for BUSY up to 5556 for DELAYED, so one line can run
  // through them all. The second loop starts counting at 0 again to dial the same numbers.
  for (const Case& c : cases) peer->SetDialAnswer("555" + std::to_string(i++), Answer::Word(c.word, 5));
  Start();
  i = 0;
  for (const Case& c : cases) {
    HCALL call = Dial("555" + std::to_string(i++));
    CallbackMessage m{};
    // Waits for any of the three possible outcomes and not just the expected one, so a wrong state
    // fails at once in the comparison below instead of after the full wait.
    ASSERT_TRUE(recorder.WaitFor(
        [&](const CallbackMessage& x) {
          return x.message == LINE_CALLSTATE && x.device == call &&
                 (x.param1 == LINECALLSTATE_BUSY || x.param1 == LINECALLSTATE_DISCONNECTED ||
                  x.param1 == LINECALLSTATE_CONNECTED);
        },
        kWait, &m))
        << c.fault;
    EXPECT_EQ(m.param1, c.state) << c.fault;
    EXPECT_EQ(m.param2, c.mode) << c.fault;
    EXPECT_EQ(Status(call).callState, c.state) << c.fault;
    // The address takes one call at a time, so each case has to be ended before the next can dial.
    DropAndFree(call);
  }
}

TEST_F(LayerCall, InitialisationErrorEndsTheCallBeforeTheDial) {
  // The modem refuses the first command, so the dialogue must stop there. The call ends as
  // UNAVAIL, the same mode as a refused dial command.
  peer->SetCommandAnswer(kInit[0], Answer::Word("ERROR"));
  Start();
  HCALL call = Dial("123");
  CallbackMessage m = AwaitState(call, LINECALLSTATE_DISCONNECTED);
  EXPECT_EQ(m.param2, LINEDISCONNECTMODE_UNAVAIL);
  DropAndFree(call);
  EXPECT_EQ(peer->Commands(), kInit) << "no ATD after a refused initialisation";
}

TEST_F(LayerCall, SplitAndNoisyAnswersStillCount) {
  // A line of noise comes first, then CONNECT 9600 in the pieces "CON", "NEC" and "T 9600" with
  // pauses between them. The layer has to keep an unfinished line between reads and pass over
  // lines that are no result word.
  peer->SetDialAnswer(
      "77", Answer::Raw({{5, "\r\n\x13\x80\xff garbage\r\n\r\nCON"}, {40, "NEC"}, {40, "T 9600\r"}, {40, "\n"}}, true));
  Start();
  HCALL call = Dial("77");
  AwaitState(call, LINECALLSTATE_CONNECTED);
  EXPECT_EQ(recorder.States(call),
            (std::vector<DWORD>{LINECALLSTATE_DIALING, LINECALLSTATE_PROCEEDING, LINECALLSTATE_CONNECTED}));
  DropAndFree(call);
}

TEST_F(LayerCall, NoUsableAnswerWaitsForTheDrop) {
  struct Case {
    const char* fault;
    Answer answer;
  };
  const Case cases[] = {
      {"no answer at all", Answer::None()},
      {"garbage and half a word", Answer::Raw({{0, "\r\n#$%&\r\nBUS"}})},
  };
  int i = 0;
  for (const Case& c : cases) peer->SetDialAnswer("88" + std::to_string(i++), c.answer);
  Start();
  i = 0;
  for (const Case& c : cases) {
    HCALL call = Dial("88" + std::to_string(i++));
    AwaitState(call, LINECALLSTATE_PROCEEDING);
    // Leaves time for a wrong state to appear; without the pause the check could pass before the
    // peer had even answered.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(recorder.States(call), (std::vector<DWORD>{LINECALLSTATE_DIALING, LINECALLSTATE_PROCEEDING})) << c.fault;
    DropAndFree(call);  // the program's time-out ends it
  }
}

TEST_F(LayerCall, CarrierLossAfterConnectIsANormalDisconnect) {
  peer->SetDialAnswer("1", Answer::Word("CONNECT"));
  Start();
  HCALL call = Dial("1");
  AwaitState(call, LINECALLSTATE_CONNECTED);
  // The program holds the tty by now, and the layer must still notice the lost carrier on its own.
  int fd = TakeDescriptor(call);
  ASSERT_GE(fd, 0);
  peer->HangUpRemote();
  CallbackMessage m = AwaitState(call, LINECALLSTATE_DISCONNECTED);
  EXPECT_EQ(m.param2, LINEDISCONNECTMODE_NORMAL);
  DropAndFree(call);
  // Only the call ends here. The line can still be closed with success, unlike after a device
  // failure, where LINE_CLOSE takes the line handle away as well.
  EXPECT_EQ(Count(LINE_CLOSE), 0) << "a lost carrier leaves the line open";
  ::close(fd);
  EXPECT_EQ(lib.lineClose(line), 0);
}

TEST_F(LayerCall, DeviceFailingWhileDiallingClosesTheLine) {
  peer->SetDialAnswer("2", Answer::None());
  Start();
  HCALL call = Dial("2");
  AwaitState(call, LINECALLSTATE_PROCEEDING);
  // The same hang-up as in the carrier test, but before CONNECT. It is therefore treated as a
  // failing device, giving UNAVAIL and a closed line in place of a normal disconnect.
  peer->HangUpRemote();  // the tty fails under the service (EIO)
  CallbackMessage m = AwaitState(call, LINECALLSTATE_DISCONNECTED);
  EXPECT_EQ(m.param2, LINEDISCONNECTMODE_UNAVAIL);
  ASSERT_TRUE(
      recorder.WaitFor([&](const CallbackMessage& x) { return x.message == LINE_CLOSE && x.device == line; }, kWait));
  auto all = recorder.Messages();
  auto close = std::find_if(all.begin(), all.end(), [](const auto& x) { return x.message == LINE_CLOSE; });
  auto disc = std::find_if(all.begin(), all.end(), [](const auto& x) {
    return x.message == LINE_CALLSTATE && x.param1 == LINECALLSTATE_DISCONNECTED;
  });
  // Compares positions in the recorded list. A missing DISCONNECTED would sit at the end of the
  // list and fail the check too.
  EXPECT_LT(disc, close) << "DISCONNECTED first, then LINE_CLOSE";
  EXPECT_EQ(lib.lineDrop(call), LINEERR_INVALCALLHANDLE) << "after LINE_CLOSE the handles are gone";
  EXPECT_EQ(lib.lineClose(line), LINEERR_INVALLINEHANDLE);
  // The kernel takes a pseudo-terminal's node away in deferred work after its
  // last close, so the device may still be listed for a moment.
  LineDevCaps caps{};
  LONG result = 0;
  for (auto deadline = std::chrono::steady_clock::now() + kWait; std::chrono::steady_clock::now() < deadline;
       std::this_thread::sleep_for(10ms)) {
    // Set up afresh on every pass, because a successful answer writes into the structure. The loop
    // stops at the first NODEVICE, and otherwise result keeps the last answer for the check below.
    caps = LineDevCaps{};
    caps.totalSize = sizeof caps;
    if ((result = lib.lineGetDevCaps(app, 0, 0x10004, &caps)) == LINEERR_NODEVICE) break;
  }
  EXPECT_EQ(result, LINEERR_NODEVICE) << "the device has disappeared";
}

TEST_F(LayerCall, LocationAndConfigurationShapeTheCommands) {
  {
    Settings s(settingsPath());
    s.WriteInt(TelephonyStore::kGeneral, "Locations", 1);
    s.WriteInt(TelephonyStore::LocationSection(0), "Id", 1);
    s.WriteInt(TelephonyStore::LocationSection(0), "Country", 81);
    s.WriteInt(TelephonyStore::LocationSection(0), "Pulse", 1);
  }
  peer->SetDialAnswer("123", Answer::Word("BUSY"));
  Start();
  std::vector<char> block(512, 0);
  auto* v = reinterpret_cast<VarString*>(block.data());
  v->totalSize = static_cast<DWORD>(block.size());
  ASSERT_EQ(lib.lineGetDevConfig(0, v, "comm/datamodem"), 0);
  // The configuration is read from the device and then changed, not built from nothing, because
  // the layer accepts only one that belongs to that device.
  auto config = DeviceConfig::Parse(block.data() + v->stringOffset, v->stringSize);
  ASSERT_TRUE(config);
  config->init = "ATZ";
  config->speaker = 0;
  std::string blob = config->Format();
  ASSERT_EQ(lib.lineSetDevConfig(0, blob.data(), static_cast<DWORD>(blob.size()), "comm/datamodem"), 0);
  HCALL call = Dial("123");
  AwaitState(call, LINECALLSTATE_BUSY);
  // Each setting shows up in one command: init gives ATZ in place of the default, speaker 0 adds
  // ATM0, and the location's Pulse turns ATDT into ATDP.
  EXPECT_EQ(peer->Commands(), (std::vector<std::string>{"ATZ", "ATM0", "ATDP123"}));
  DropAndFree(call);
}

TEST_F(LayerCall, EscapeDropMethodSendsTheEscapeAndATH) {
  // The escape is recognised by the silence around it. With a clock that runs too fast, the pauses
  // would be too short for the peer to separate "+++" from ordinary data.
  lib.setClockScale(0.2);  // guard times the peer can tell apart from data
  peer->SetDialAnswer("3", Answer::Word("CONNECT"));
  Start([](Settings& s, const std::string& sec) { s.WriteInt(sec, "DropMethod", 1); });
  HCALL call = Dial("3");
  AwaitState(call, LINECALLSTATE_CONNECTED);
  DropAndFree(call);
  EXPECT_EQ(peer->athHangUps(), 1);
  // The peer is still online when the escape comes, so the three characters are also recorded as
  // data. Nothing else may have been sent before them.
  EXPECT_EQ(peer->Data(), "+++");
  EXPECT_EQ(peer->Commands().back(), "ATH");
}

TEST_F(LayerCall, DeviceIsExclusiveWhileACallIsUp) {
  peer->SetDialAnswer("4", Answer::Word("CONNECT"));
  Start();
  HCALL call = Dial("4");
  AwaitState(call, LINECALLSTATE_CONNECTED);
  // A second application in the same process. The device is refused to it while the call has the
  // tty open, and the last line shows that it gets the device after the drop.
  HLINEAPP other = Init();
  HLINE otherLine = 0;
  EXPECT_EQ(lib.lineOpen(other, 0, &otherLine, 0x10004, 0, LINECALLPRIVILEGE_NONE, LINEMEDIAMODE_DATAMODEM),
            LINEERR_ALLOCATED)
      << "a trial open finds the device in use";
  HCALL second = 0;
  // The line itself is busy, so a second call on it is refused before anything about its number or
  // its missing parameters matters.
  EXPECT_EQ(lib.lineMakeCall(line, &second, "5", 0, nullptr), LINEERR_CALLUNAVAIL);
  EXPECT_EQ(lib.lineDeallocateCall(call), LINEERR_INVALCALLSTATE) << "a call in progress is dropped first";
  DropAndFree(call);
  EXPECT_NE(Open(other, 0), 0u);
}

TEST_F(LayerCall, DialStringCannotCarryCommands) {
  Start();
  // A CR would end the dial command and let ATZ run as a command of its own. A semicolon, a line
  // feed, an escape character and an empty number are refused in the same way, before anything is
  // sent.
  for (const char* bad : {"123\rATZ", "123;", "", "12\n3", "1\x1b"}) {
    HCALL call = 0;
    EXPECT_EQ(lib.lineMakeCall(line, &call, bad, 0, nullptr), LINEERR_INVALADDRESS) << '"' << bad << '"';
  }
  std::vector<char> block(sizeof(LineCallParams), 0);
  auto* p = reinterpret_cast<LineCallParams*>(block.data());
  p->totalSize = sizeof(LineCallParams);
  // The address would start at the very end of the block and run 40 bytes past totalSize. The
  // layer must refuse it without reading there.
  p->displayableAddressOffset = sizeof(LineCallParams);
  p->displayableAddressSize = 40;
  HCALL call = 0;
  EXPECT_EQ(lib.lineMakeCall(line, &call, "123", 0, p), LINEERR_INVALCALLPARAMS)
      << "a displayable address past the block";
  std::this_thread::sleep_for(50ms);
  // After a short wait even the initialisation commands are absent, so a refused call does not
  // touch the modem.
  EXPECT_TRUE(peer->Commands().empty());
}

TEST_F(LayerCall, LostDropReplyStillEndsIdle) {
  TelephonyFaults f{};
  f.loseDropReplies = 1;
  lib.setFaults(&f);
  peer->SetDialAnswer("6", Answer::Word("CONNECT"));
  Start();
  HCALL call = Dial("6");
  AwaitState(call, LINECALLSTATE_CONNECTED);
  // DropAndFree cannot be used here because it insists on the reply. The drop itself still works,
  // so IDLE is the only sign the program gets that the call has ended.
  LONG request = lib.lineDrop(call);
  ASSERT_GT(request, 0);
  AwaitState(call, LINECALLSTATE_IDLE);
  EXPECT_FALSE(WaitReply(request, nullptr, 200ms)) << "the reply of this drop is lost";
  EXPECT_EQ(lib.lineDeallocateCall(call), 0) << "the call can still be deallocated";
}

TEST_F(LayerCall, FailingCallStatusReadsFailAsOftenAsAsked) {
  peer->SetDialAnswer("7", Answer::Word("BUSY"));
  Start();
  HCALL call = Dial("7");
  AwaitState(call, LINECALLSTATE_BUSY);
  TelephonyFaults f{};
  // A positive count fails that many reads and then lets them through: the first two give the
  // chosen error and the third reads BUSY again.
  f.failCallStatus = 2;
  f.callStatusError = LINEERR_RESOURCEUNAVAIL;
  lib.setFaults(&f);
  LONG rc;
  Status(call, &rc);
  EXPECT_EQ(rc, LINEERR_RESOURCEUNAVAIL);
  Status(call, &rc);
  EXPECT_EQ(rc, LINEERR_RESOURCEUNAVAIL);
  EXPECT_EQ(Status(call, &rc).callState, LINECALLSTATE_BUSY);
  EXPECT_EQ(rc, 0);
  // -1 fails every read until the faults are cleared, and with no error chosen (0) the reads
  // report OPERATIONFAILED.
  f.failCallStatus = -1;
  f.callStatusError = 0;
  lib.setFaults(&f);
  for (int i = 0; i < 3; ++i) {
    Status(call, &rc);
    EXPECT_EQ(rc, LINEERR_OPERATIONFAILED);
  }
  // Cleared before the drop, so that the call can be ended in the normal way.
  lib.setFaults(nullptr);
  DropAndFree(call);
}

TEST_F(LayerCall, InjectedCloseEndsTheLineAndReleasesTheDevice) {
  peer->SetDialAnswer("8", Answer::Word("CONNECT"));
  Start();
  HCALL call = Dial("8");
  AwaitState(call, LINECALLSTATE_CONNECTED);
  ASSERT_EQ(lib.injectClose(line), 0);
  ASSERT_TRUE(
      recorder.WaitFor([&](const CallbackMessage& x) { return x.message == LINE_CLOSE && x.device == line; }, kWait));
  EXPECT_EQ(lib.lineDrop(call), LINEERR_INVALCALLHANDLE);
  // No test code took the descriptor, so this single close is the layer's own, made without a drop
  // by the program.
  EXPECT_TRUE(Eventually([&] { return peer->slaveCloses() == 1; }));
  EXPECT_NE(Open(app, 0), 0u) << "the device is free again";
}

TEST_F(LayerCall, DeviceGoneDuringACall) {
  peer->SetDialAnswer("9", Answer::Word("CONNECT"));
  Start();
  HCALL call = Dial("9");
  AwaitState(call, LINECALLSTATE_CONNECTED);
  // The argument is the device id. The peer itself stays up, so the disappearance exists only
  // inside the layer, and clearing the faults is enough to undo it.
  ASSERT_EQ(lib.injectDeviceGone(0), 0);
  CallbackMessage m = AwaitState(call, LINECALLSTATE_DISCONNECTED);
  EXPECT_EQ(m.param2, LINEDISCONNECTMODE_UNAVAIL);
  ASSERT_TRUE(recorder.WaitFor([&](const CallbackMessage& x) { return x.message == LINE_CLOSE; }, kWait));
  LineDevCaps caps{};
  caps.totalSize = sizeof caps;
  EXPECT_EQ(lib.lineGetDevCaps(app, 0, 0x10004, &caps), LINEERR_NODEVICE);
  HLINE again = 0;
  EXPECT_EQ(lib.lineOpen(app, 0, &again, 0x10004, 0, LINECALLPRIVILEGE_NONE, LINEMEDIAMODE_DATAMODEM),
            LINEERR_NODEVICE);
  lib.setFaults(nullptr);
  EXPECT_EQ(lib.lineGetDevCaps(app, 0, 0x10004, &caps), 0) << "cleared faults bring it back";
}

TEST_F(LayerCall, SlowModemHoldsItsAnswer) {
  TelephonyFaults f{};
  // 200000 ms passing in 10 s means a clock twenty times as fast, which is still far longer than
  // the test needs to drop the call.
  f.slowModemMs = 200000;  // 10 s at the test's clock
  lib.setFaults(&f);
  peer->SetDialAnswer("10", Answer::Word("CONNECT"));
  Start([](Settings& s, const std::string& sec) { s.WriteString(sec, "Init", ""); });
  HCALL call = Dial("10");
  AwaitState(call, LINECALLSTATE_PROCEEDING);
  // Without this check the state below could be PROCEEDING simply because the modem had not
  // answered yet.
  ASSERT_TRUE(Eventually([&] { return peer->online(); })) << "the modem has answered";
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(Status(call).callState, LINECALLSTATE_PROCEEDING) << "the answer is still held";
  DropAndFree(call);
  // The held CONNECT must not slip out when the call is dropped: IDLE follows PROCEEDING directly.
  EXPECT_EQ(recorder.States(call),
            (std::vector<DWORD>{LINECALLSTATE_DIALING, LINECALLSTATE_PROCEEDING, LINECALLSTATE_IDLE}));
}

TEST_F(LayerCall, CloseWhileDiallingIsQuietAndFreesTheDevice) {
  peer->SetDialAnswer("11", Answer::None());
  Start();
  HCALL call = Dial("11");
  AwaitState(call, LINECALLSTATE_PROCEEDING);
  ASSERT_EQ(lib.lineClose(line), 0);
  // Counted only after lineClose has returned, since messages up to that point are allowed. The
  // pause then gives a late one time to show itself.
  size_t after = recorder.Messages().size();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(recorder.Messages().size(), after) << "nothing for a line after lineClose returned";
  EXPECT_EQ(lib.lineDrop(call), LINEERR_INVALCALLHANDLE);
  line = Open(app, 0);
  // Reaching PROCEEDING again on a new line shows that the interrupted dial has let go of the tty.
  HCALL next = Dial("11");
  AwaitState(next, LINECALLSTATE_PROCEEDING);
}

TEST_F(LayerCall, ShutdownWithACallUpHangsUp) {
  peer->SetDialAnswer("12", Answer::Word("CONNECT"));
  Start();
  HCALL call = Dial("12");
  AwaitState(call, LINECALLSTATE_CONNECTED);
  // No drop and no close of the line come first. The shutdown alone has to close the tty, which
  // hangs up the modem, and make the call handle invalid.
  Shutdown(app);
  EXPECT_TRUE(Eventually([&] { return peer->slaveCloses() == 1; }));
  EXPECT_EQ(lib.lineDrop(call), LINEERR_INVALCALLHANDLE);
}

}  // namespace
