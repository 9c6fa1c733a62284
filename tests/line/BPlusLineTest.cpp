// B Plus transfers on the document's line, end to end: the simulated host on
// a pseudo-terminal in raw 8-bit mode, the serial line with its reader
// thread, the ENQ answered from the receive path, the transfer thread on the
// binary buffer reporting to the UI thread, and the patrol thread that asked
// for the file waiting for the host's next prompt behind the transfer.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "LineHarness.h"
#include "bplus/BPlusTransfer.h"
#include "line/LineStrings.h"
#include "nifsim/Sim.h"
#include "nifsim/TranscriptOnFailure.h"
#include "patrol/PatrolSession.h"
#include "platform/Cp932.h"
#include "platform/Settings.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {

using namespace std::chrono_literals;
using linetest::Harness;

// The literals in this source are UTF-8, while the line and the terminal rows hold Shift-JIS
// bytes, so text to be waited for or compared with a row goes through here first.
std::string Sjis(const char* utf8) { return qv::Utf8ToCp932(utf8); }
// The line break is part of the match, so that a "＞" in the middle of a line is not taken for the
// prompt.
std::string TopPrompt() { return "\r\n" + Sjis("＞"); }

// A generator with a fixed seed gives the same bytes on every run, so a failure can be repeated
// with the same content. Each test passes its own seed and length.
std::string Random(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

// Runs through 0x00 to 0xFF in order, so control bytes, NUL and 0xFF all have to cross the line
// unharmed; the length is 256 times the argument, 1536 bytes for 6.
std::string EveryByteValue(int times) {
  std::string s;
  for (int t = 0; t < times; ++t)
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

// The world is returned by value so that a test can still change w.bplus, its parameters and
// faults, before Start moves it into the simulator.
nifsim::World HostWith(const std::string& name, const std::string& content) {
  nifsim::World w;
  w.user("ABC12345", "pw-1").setHandle("テスト太郎");
  w.bplusFile(name, content);
  return w;
}

// What the patrol thread saw of one transfer.
struct Step {
  // The start value stays when the login fails and Transfer is not reached, so a test that expects
  // 0 cannot pass without a transfer having been tried.
  int prompt = -100;  // the index of the prompt after the transfer, or the result code
  TransferOutcome outcome;
};

// Start must come first in a test, since it creates sim and h; settings of the document and fault
// rules on the running host follow it, and RunSession comes last. Results that the patrol writes
// into the test's locals may be read once RunSession has returned.
class BPlusOnTheLine : public ::testing::Test {
 protected:
  BPlusOnTheLine() : down(dir.path()) {}

  // The simulated host with the line to it: a pseudo-terminal and its modem,
  // or with telnet its loopback Telnet front.
  void Start(nifsim::World w, bool telnet = false) {
    nifsim::SimOptions o;
    o.bound = 60s;
    o.telnet = telnet;
    // One transport is set up per test: with telnet no pseudo-terminal is made, and ptyPath(0)
    // below is valid just for the serial case.
    o.ptyLines = telnet ? 0 : 1;
    sim = std::make_unique<nifsim::Sim>(std::move(w), o);
    dump = std::make_unique<nifsim::TranscriptOnFailure>(*sim);
    // A new harness brings a new document, so settings such as resumeDownloads can be changed only
    // after this point.
    h = std::make_unique<Harness>();
    h->doc.settings.downloadFolder = down;
    // Handed to the login helper later: the serial line has a modem in front of the host, the
    // Telnet line reaches the host directly.
    dial = !telnet;
    if (telnet) {
      CAccessPoint ap;
      ap.m_nLine = ACCESS_LINE_TELNET;
      h->line().SetAccessPoint(ap);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      // The simulator chooses its port, so the port is asked for at run time; port and address
      // both go into the structure in network byte order.
      address.sin_port = htons(static_cast<uint16_t>(sim->telnetPort()));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      h->line().SetTelnetAddress(address);
      ASSERT_TRUE(h->line().OpenTelnetLine());
      // A successful open does not yet mean a connection. The wait serves the line's events on
      // this thread until the connection has been reported, so that no session starts on a
      // half-open line.
      ASSERT_TRUE(h->ServeUntil([&] { return h->line().IsConnected(); }));
      return;
    }
    // The device path is stored under the number that m_nPort names below, port 1 here, and it has
    // to be in the settings before OpenComLine runs.
    qv::Settings::App().WriteString("Settings", "ComDevice1", sim->ptyPath(0));
    CAccessPoint ap;
    ap.m_nLine = ACCESS_LINE_SERIAL;
    ap.m_nPort = 1;
    ap.m_nBaudRate = 38400;
    ap.m_nCdAlwaysOn = 1;  // a pseudo-terminal has no carrier line; a hang-up still counts
    h->line().SetAccessPoint(ap);
    ASSERT_TRUE(h->line().OpenComLine());
    // Nothing on a pseudo-terminal reports a connection, so the test itself takes the line out of
    // its dial phase and declares it connected, where the Telnet branch waits for the real event.
    h->line().SetAtDialPhase(false);
    h->line().OnConnectionState(true);
  }

  // A transfer command at the top prompt, its name at "ファイル名", then the
  // wait for the prompt behind the transfer.
  static Step Transfer(CPatrolSession& s, const std::string& command, const std::string& name) {
    Step step;
    s.SendCommand(command + "\r", TRUE);
    // A negative index means that the name prompt did not come. The file name is then not sent,
    // the reason is kept as the step's result, and the outcome stays at its default.
    if (s.WaitFor(Sjis("ファイル名") + "\r\n" + Sjis("：")) < 0) {
      step.prompt = s.GetResult();
      return step;
    }
    s.SendCommand(name + "\r", FALSE);
    // With a single text to wait for, success is index 0; a lost line or a cancel comes back as
    // its PATROL_ code in the same field.
    step.prompt = s.WaitFor(TopPrompt());
    // Read after the wait, because before it the context may still hold the outcome of the
    // transfer before. It is copied even when the wait failed, which the lost-line test relies on.
    step.outcome = s.GetContext()->GetTransferOutcome();
    return step;
  }

  // Runs the body on the patrol thread while this thread serves the UI side, and returns after
  // that thread has ended. Bodies capture the test's locals by reference, so the join must not be
  // left out. The transport flag is copied into the session instead of being read through the
  // fixture.
  void RunSession(std::function<void(CPatrolSession&)> body) {
    h->StartSession([body = std::move(body), d = dial](CPatrolSession& s) {
      if (!linetest::LogInWithMenusOff(s, d)) return;
      body(s);
    });
    // The two limits, 45 and 10 seconds, add up to 55, so a patrol that hangs is cancelled and
    // named here before the tests' 60 second watchdog fires.
    if (!h->JoinSession(45000)) {
      // Ended here, so that it never outlives what it writes into.
      h->context().SetResult(PATROL_CANCELLED);
      ASSERT_TRUE(h->JoinSession(10000));
      FAIL() << "the patrol did not end";
    }
    // The prompt behind the last transfer can reach the patrol before the
    // transfer's end has been reported.
    ASSERT_TRUE(h->ServeUntil([&] { return !h->line().IsTransferRunning(); }));
  }

  // Collects the arguments of one event in the order reported, so back() is the latest message. An
  // event that never came gives an empty list.
  std::vector<std::string> Texts(UINT id) const {
    std::vector<std::string> out;
    for (const auto& e : h->doc.events)
      if (e.id == id) out.push_back(e.argument);
    return out;
  }

  // Members are destroyed in reverse order: the harness with its line first, then the transcript
  // dump, which refers to the simulator, then the simulator, and last the directory. down also has
  // to follow dir, from which it is initialised.
  qvtest::TempDir dir;
  std::string down;
  bool dial = true;
  std::unique_ptr<nifsim::Sim> sim;
  std::unique_ptr<nifsim::TranscriptOnFailure> dump;
  std::unique_ptr<Harness> h;
};

TEST_F(BPlusOnTheLine, ADownloadArrivesWholeAndThePatrolFindsThePromptBehindIt) {
  qvtest::Watchdog watchdog("pty download", 60s);
  // 6 * 256 + 3000 makes 4536 bytes, so the size event must read "4536" and the last progress
  // event "4536/4536".
  const std::string content = EveryByteValue(6) + Random(3000, 1);
  nifsim::World w = HostWith("FOO.ZIP", content);
  w.bplus.params.promptBehindLastPacket = true;  // the prompt comes back with the bytes left over
  Start(std::move(w));
  Step step;
  RunSession([&](CPatrolSession& s) { step = Transfer(s, "BPLDOW FOO.ZIP", "FOO.ZIP"); });

  EXPECT_EQ(step.prompt, 0);
  EXPECT_TRUE(step.outcome.succeeded);
  EXPECT_EQ(step.outcome.direction, 'D');
  EXPECT_EQ(step.outcome.serial, 1u);
  EXPECT_EQ(step.outcome.lastDownload, down + "/FOO.ZIP");
  EXPECT_EQ(qvtest::ReadFileBytes(down + "/FOO.ZIP"), content);
  // The host closes its own record of the transfer independently of the client, so the record is
  // waited for before element 0 is read.
  ASSERT_TRUE(sim->waitBPlusTransfers(1, 5s));
  EXPECT_TRUE(sim->bplusTransfers()[0].ok);

  EXPECT_EQ(h->doc.CountEvent(IDS_BPLUS_STARTED), 1);
  EXPECT_EQ(h->doc.CountEvent(IDS_BPLUS_ENDED), 1);
  EXPECT_EQ(Texts(IDS_BPLUS_FILE_SIZE), std::vector<std::string>{std::to_string(content.size())});
  const auto progress = Texts(IDS_BPLUS_PROGRESS);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), std::to_string(content.size()) + "/" + std::to_string(content.size()));
  EXPECT_TRUE(Texts(IDS_BPLUS_STATUS).empty()) << "no failure told";
  EXPECT_FALSE(h->line().IsTransferRunning());
  // Back at 0, the line gives received bytes to the text path again instead of the transfer's
  // buffer.
  EXPECT_EQ(h->line().Line().binaryMode.load(), 0);
  EXPECT_EQ(h->context().result.load(), 0);
}

TEST_F(BPlusOnTheLine, AnUploadSendsTheRegisteredFileAndAResumedDownloadFollowsOnTheSameLine) {
  qvtest::Watchdog watchdog("pty upload and resume", 60s);
  const std::string upload = Random(2500, 2) + EveryByteValue(1);
  const std::string content = Random(7000, 3);
  qvtest::WriteFileBytes(dir.file("UP.BIN"), upload);
  // The first 5000 of 7000 bytes are already there and match the host's file, so a resume must
  // start at 5000 and fetch the other 2000.
  qvtest::WriteFileBytes(down + "/FOO.ZIP", content.substr(0, 5000));  // cut off by a lost line
  Start(HostWith("FOO.ZIP", content));
  h->doc.settings.resumeDownloads = true;
  Step up, resumed;
  const std::string registered = dir.file("UP.BIN");
  RunSession([&](CPatrolSession& s) {
    // The full local path is registered before the command goes out, while the host is told just
    // the bare name "UP.BIN".
    s.GetContext()->RegisterUpload(registered);
    up = Transfer(s, "BPLUPL", "UP.BIN");
    resumed = Transfer(s, "BPLDOW FOO.ZIP", "FOO.ZIP");
  });

  EXPECT_EQ(up.prompt, 0);
  EXPECT_TRUE(up.outcome.succeeded);
  EXPECT_EQ(up.outcome.direction, 'U');
  EXPECT_EQ(up.outcome.lastDownload, "");
  EXPECT_EQ(resumed.prompt, 0);
  EXPECT_TRUE(resumed.outcome.succeeded);
  // The serial goes on counting over both directions: the upload was 1, this download is 2.
  EXPECT_EQ(resumed.outcome.serial, 2u);
  EXPECT_EQ(qvtest::ReadFileBytes(down + "/FOO.ZIP"), content);
  ASSERT_TRUE(sim->waitBPlusTransfers(2, 5s));
  const auto records = sim->bplusTransfers();
  EXPECT_TRUE(records[0].ok);
  EXPECT_EQ(records[0].content, upload);
  EXPECT_EQ(records[1].resume, nifsim::BPlusResume::Accepted);
  EXPECT_EQ(records[1].resumedAt, 5000u);
  EXPECT_EQ(h->doc.CountEvent(IDS_BPLUS_STARTED), 2);
  EXPECT_EQ(h->doc.CountEvent(IDS_BPLUS_ENDED), 2);
}

TEST_F(BPlusOnTheLine, AFailedTransferTellsThePatrolAndTheLineCarriesTextAgain) {
  qvtest::Watchdog watchdog("pty failure", 60s);
  const std::string content = Random(4000, 4);
  nifsim::World w = HostWith("FOO.ZIP", content);
  // The host gives up in the middle of its first transfer only.
  w.bplus.faults = {nifsim::BPlusFault::Fail(4, "EHost disk trouble").inTransfer(1)};
  Start(std::move(w));
  Step failed, again;
  RunSession([&](CPatrolSession& s) {
    failed = Transfer(s, "BPLDOW FOO.ZIP", "FOO.ZIP");
    again = Transfer(s, "BPLDOW FOO.ZIP", "FOO.ZIP");
  });

  EXPECT_EQ(failed.prompt, 0) << "the host's prompt still ends the step";
  EXPECT_FALSE(failed.outcome.succeeded);
  EXPECT_EQ(failed.outcome.lastDownload, "") << "a cut file is no download";
  EXPECT_EQ(failed.outcome.serial, 1u);
  const auto status = Texts(IDS_BPLUS_STATUS);
  ASSERT_EQ(status.size(), 2u);
  // The first character of the host's failure text, the E of "EHost disk trouble", is not part of
  // what the user is told. The list covers both transfers, and only its first message is compared
  // word for word.
  EXPECT_EQ(status[0], "B protocol Failure: Host disk trouble");

  EXPECT_EQ(again.prompt, 0);
  EXPECT_TRUE(again.outcome.succeeded);
  // Read through the reported path, since FOO.ZIP still holds the cut file of the first attempt.
  EXPECT_EQ(qvtest::ReadFileBytes(again.outcome.lastDownload), content);
  EXPECT_NE(again.outcome.lastDownload, down + "/FOO.ZIP") << "the cut file is kept beside";
  EXPECT_EQ(h->doc.CountEvent(IDS_BPLUS_ENDED), 2);
}

TEST_F(BPlusOnTheLine, ATransferOutlastingThePatrolsTimeOutDoesNotEndThePatrol) {
  qvtest::Watchdog watchdog("pty long transfer", 60s);
  const std::string content = Random(3000, 10);
  nifsim::World w = HostWith("FOO.ZIP", content);
  // The host's pause of 900 is three times the patrol's time-out of 300 set below, so a wait that
  // kept its limit during a transfer would give up here.
  w.bplus.faults = {nifsim::BPlusFault::Pause(4, 900)};
  Start(std::move(w));
  Step step;
  RunSession([&](CPatrolSession& s) {
    // Shorter than the transfer: the patrol waits for the host without a limit.
    s.GetContext()->timeout = 300;
    step = Transfer(s, "BPLDOW FOO.ZIP", "FOO.ZIP");
  });
  EXPECT_EQ(step.prompt, 0);
  EXPECT_TRUE(step.outcome.succeeded);
  EXPECT_EQ(qvtest::ReadFileBytes(down + "/FOO.ZIP"), content);
}

TEST_F(BPlusOnTheLine, ARefusedResumeKeepsTheExistingFile) {
  qvtest::Watchdog watchdog("pty refused resume", 60s);
  const std::string content = Random(3000, 7);
  const std::string other = "not the host's first bytes";
  // These 26 bytes are fewer than the host's 3000, so the file looks like a part of a download and
  // a resume is tried.
  qvtest::WriteFileBytes(down + "/FOO.ZIP", other);
  nifsim::World w = HostWith("FOO.ZIP", content);
  w.bplus.params.downloadResume = 1;  // the host refuses with a failure packet
  Start(std::move(w));
  h->doc.settings.resumeDownloads = true;
  Step refusedByF;
  RunSession([&](CPatrolSession& s) { refusedByF = Transfer(s, "BPLDOW FOO.ZIP", "FOO.ZIP"); });
  EXPECT_EQ(refusedByF.prompt, 0);
  EXPECT_FALSE(refusedByF.outcome.succeeded);
  EXPECT_EQ(qvtest::ReadFileBytes(down + "/FOO.ZIP"), other);
  const auto status = Texts(IDS_BPLUS_STATUS);
  // Searched for in the whole list, as its place among the other status messages is not what this
  // test fixes.
  EXPECT_NE(std::find(status.begin(), status.end(), "Can not resume transfer: Cannot resume this file"), status.end());
}

TEST_F(BPlusOnTheLine, ResumeRefusedByTfReceivesTheWholeFileUnderANewName) {
  qvtest::Watchdog watchdog("pty tf", 60s);
  const std::string content = Random(3000, 8);
  const std::string other = "not the host's first bytes";
  qvtest::WriteFileBytes(down + "/FOO.ZIP", other);
  Start(HostWith("FOO.ZIP", content));
  h->doc.settings.resumeDownloads = true;
  Step step;
  RunSession([&](CPatrolSession& s) { step = Transfer(s, "BPLDOW FOO.ZIP", "FOO.ZIP"); });
  EXPECT_EQ(step.prompt, 0);
  EXPECT_TRUE(step.outcome.succeeded);
  EXPECT_EQ(qvtest::ReadFileBytes(down + "/FOO.ZIP"), other) << "the existing file stays";
  // "0000" stands for four characters of extension whose value is left open: the length is
  // compared here, and the next check compares the folder and "/FOO.", which is 5 characters
  // beyond down.
  ASSERT_EQ(step.outcome.lastDownload.size(), (down + "/FOO.0000").size());
  EXPECT_EQ(step.outcome.lastDownload.substr(0, down.size() + 5), down + "/FOO.");
  EXPECT_EQ(qvtest::ReadFileBytes(step.outcome.lastDownload), content);
  ASSERT_TRUE(sim->waitBPlusTransfers(1, 5s));
  EXPECT_EQ(sim->bplusTransfers()[0].resume, nifsim::BPlusResume::RefusedTf);
  const auto status = Texts(IDS_BPLUS_STATUS);
  ASSERT_FALSE(status.empty());
  // The message names the file without its folder; down.size() + 1 skips the folder and the slash.
  EXPECT_NE(status.back().find(step.outcome.lastDownload.substr(down.size() + 1)), std::string::npos)
      << "the new name is told";
}

// The host's parameter sets and faults over the real line: what both sides
// settle on carries the file whole.
struct HostSet {
  const char* name;
  // Applied to the host's settings before Start, as the world is moved away there.
  std::function<void(nifsim::BPlusSettings&)> set;
};

class BPlusHostSets : public BPlusOnTheLine, public ::testing::WithParamInterface<HostSet> {};

TEST_P(BPlusHostSets, TheFileArrivesWhole) {
  qvtest::Watchdog watchdog("pty host set", 60s);
  // 4 * 256 + 2049 makes 3073 bytes, one more than 6 * 512, so blocks of 512 file bytes end with a
  // packet carrying a single byte.
  const std::string content = EveryByteValue(4) + Random(2049, 9);
  nifsim::World w = HostWith("FOO.ZIP", content);
  GetParam().set(w.bplus);
  // Has to be noted before the world is moved into Start; afterwards w.bplus.faults no longer
  // tells whether this set had any.
  const bool faults = !w.bplus.faults.empty();
  Start(std::move(w));
  Step step;
  RunSession([&](CPatrolSession& s) { step = Transfer(s, "BPLDOW FOO.ZIP", "FOO.ZIP"); });
  EXPECT_EQ(step.prompt, 0);
  EXPECT_TRUE(step.outcome.succeeded);
  EXPECT_EQ(qvtest::ReadFileBytes(down + "/FOO.ZIP"), content);
  ASSERT_TRUE(sim->waitBPlusTransfers(1, 5s));
  const nifsim::BPlusRecord record = sim->bplusTransfers()[0];
  EXPECT_TRUE(record.ok);
  if (faults) {
    // Some faults show up as a packet sent again and others as an error, so the sum is tested; at
    // 0 the case would have passed without its faults being met.
    EXPECT_GT(record.resent + record.errors, 0) << "the faults were played";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sets, BPlusHostSets,
    ::testing::Values(HostSet{"window_0_checksum",
                              [](nifsim::BPlusSettings& b) {
                                b.params.windowReceive = b.params.windowSend = 0;
                                b.params.checkMethod = 0;
                              }},
                      HostSet{"block_size_0_means_512", [](nifsim::BPlusSettings& b) { b.params.blockSize = 0; }},
                      HostSet{"block_size_16_against_our_8", [](nifsim::BPlusSettings& b) { b.params.blockSize = 16; }},
                      HostSet{"a_6_byte_plus", [](nifsim::BPlusSettings& b) { b.params.plusLength = 6; }},
                      HostSet{"quote_masks_adding_1E_91_93",
                              [](nifsim::BPlusSettings& b) {
                                b.params.quoteMask = {0x14, 0x00, 0xD4, 0x02, 0x00, 0x00, 0x50, 0x00};
                              }},
                      HostSet{"faults_the_engine_recovers_from",
                              [](nifsim::BPlusSettings& b) {
                                // A shorter wait on the host's side lets it notice missing bytes
                                // soon, so that several recoveries fit into RunSession's 45
                                // seconds.
                                b.params.byteTimeoutMs = 500;
                                // The first arguments, 4, 5, 6, 1 and 7, all differ, so no two
                                // faults fall on the same packet.
                                b.faults = {nifsim::BPlusFault::Corrupt(4, 10), nifsim::BPlusFault::Duplicate(5),
                                            nifsim::BPlusFault::Wait(6, 2), nifsim::BPlusFault::Nak(1),
                                            nifsim::BPlusFault::IgnoreAck(7)};
                              }}),
    [](const ::testing::TestParamInfo<HostSet>& info) { return std::string(info.param.name); });

// The host's resynchronisations between packets and its question before its
// "+", over both lines and both ways: the file arrives whole, both sides
// succeed and the host's next prompt follows.
struct Recovery {
  const char* name;
  bool telnet;
  bool upload;
  std::function<void(nifsim::BPlusSettings&)> set;
};

class BPlusRecovers : public BPlusOnTheLine, public ::testing::WithParamInterface<Recovery> {};

TEST_P(BPlusRecovers, TheFileArrivesWholeAndBothSidesSucceed) {
  qvtest::Watchdog watchdog("recovery", 60s);
  const Recovery& r = GetParam();
  // "+" 1, "TD"/"TU" 2, "TI" 3, three "N" and "TC" 7.
  const std::string content = Random(2744, 11) + EveryByteValue(1);
  nifsim::World w = HostWith("FOO.ZIP", content);
  w.bplus.params.byteTimeoutMs = 500;
  // Runs after the shorter time-out is set, so a case could still choose its own, and before
  // askIdentification is read below.
  r.set(w.bplus);
  const bool identify = w.bplus.params.askIdentification;
  qvtest::WriteFileBytes(dir.file("UP.BIN"), content);
  const std::string registered = dir.file("UP.BIN");
  Start(std::move(w), r.telnet);
  Step step;
  RunSession([&](CPatrolSession& s) {
    if (r.upload) s.GetContext()->RegisterUpload(registered);
    step = r.upload ? Transfer(s, "BPLUPL", "UP.BIN") : Transfer(s, "BPLDOW FOO.ZIP", "FOO.ZIP");
  });
  EXPECT_EQ(step.prompt, 0) << "the host's prompt follows";
  EXPECT_TRUE(step.outcome.succeeded);
  EXPECT_TRUE(Texts(IDS_BPLUS_STATUS).empty()) << "no failure told";
  ASSERT_TRUE(sim->waitBPlusTransfers(1, 5s));
  const nifsim::BPlusRecord record = sim->bplusTransfers()[0];
  EXPECT_TRUE(record.ok) << record.failure;
  if (r.upload) {
    // Compared inside EXPECT_TRUE, so that a mismatch prints the length received and not thousands
    // of binary bytes.
    EXPECT_TRUE(record.content == content) << record.content.size() << " bytes came";
  } else {
    EXPECT_TRUE(qvtest::ReadFileBytes(down + "/FOO.ZIP") == content);
  }
  if (identify) {
    EXPECT_EQ(record.identification, CBPlusTransfer::Identification());
    // Asked once means that the host took the first answer and did not have to repeat its
    // question.
    EXPECT_EQ(record.identificationAsks, 1);
  } else {
    // These cases would pass just as well if the fault had never struck, so the host must have
    // counted at least one error.
    EXPECT_GT(record.errors, 0) << "the fault was played";
  }
}

// Packet 2 is the host's request, "TD" or "TU", so the same setting serves downloads and uploads.
const auto kLoseRequest = [](nifsim::BPlusSettings& b) { b.faults = {nifsim::BPlusFault::Lose(2)}; };
// Number 7 is the "TC" only while the content is 2744 + 256 = 3000 bytes, which makes three data
// packets. Another length can shift the number and move the fault to a different packet.
const auto kIgnoreAckOfTc = [](nifsim::BPlusSettings& b) { b.faults = {nifsim::BPlusFault::IgnoreAck(7)}; };
const auto kAskIdentification = [](nifsim::BPlusSettings& b) { b.params.askIdentification = true; };

// The lost acknowledgement is played for downloads alone, where the host is the side that sends
// the "TC"; the other two settings run over both lines and in both directions.
INSTANTIATE_TEST_SUITE_P(Faults, BPlusRecovers,
                         ::testing::Values(Recovery{"lost_request_download_pty", false, false, kLoseRequest},
                                           Recovery{"lost_request_download_telnet", true, false, kLoseRequest},
                                           Recovery{"lost_request_upload_pty", false, true, kLoseRequest},
                                           Recovery{"lost_request_upload_telnet", true, true, kLoseRequest},
                                           Recovery{"lost_ack_of_tc_pty", false, false, kIgnoreAckOfTc},
                                           Recovery{"lost_ack_of_tc_telnet", true, false, kIgnoreAckOfTc},
                                           Recovery{"identification_download_pty", false, false, kAskIdentification},
                                           Recovery{"identification_download_telnet", true, false, kAskIdentification},
                                           Recovery{"identification_upload_pty", false, true, kAskIdentification},
                                           Recovery{"identification_upload_telnet", true, true, kAskIdentification}),
                         [](const ::testing::TestParamInfo<Recovery>& info) { return std::string(info.param.name); });

// The download holds 8 + 3000 = 3008 bytes of 0xFF among 5048, the upload 1500 + 2 = 1502 among
// 2012. A missing doubling or a missing removal would change the length or the content of the
// file.
TEST_F(BPlusOnTheLine, OverLoopbackTelnetEvery0xFFIsDoubledOnTheWireAndArrivesOnce) {
  qvtest::Watchdog watchdog("telnet transfers", 60s);
  const std::string content = EveryByteValue(8) + std::string(3000, '\xFF');
  const std::string upload = std::string(1500, '\xFF') + EveryByteValue(2);
  qvtest::WriteFileBytes(dir.file("UP.BIN"), upload);
  nifsim::World w = HostWith("FOO.ZIP", content);
  w.bplus.params.promptBehindLastPacket = true;
  Start(std::move(w), true);
  Step down1, up;
  const std::string registered = dir.file("UP.BIN");
  RunSession([&](CPatrolSession& s) {
    down1 = Transfer(s, "BPLDOW FOO.ZIP", "FOO.ZIP");
    s.GetContext()->RegisterUpload(registered);
    up = Transfer(s, "BPLUPL", "UP.BIN");
  });
  EXPECT_EQ(down1.prompt, 0);
  EXPECT_TRUE(down1.outcome.succeeded);
  EXPECT_EQ(qvtest::ReadFileBytes(down + "/FOO.ZIP"), content);
  EXPECT_EQ(up.prompt, 0);
  EXPECT_TRUE(up.outcome.succeeded);
  ASSERT_TRUE(sim->waitBPlusTransfers(2, 5s));
  EXPECT_EQ(sim->bplusTransfers()[1].content, upload);
  // Confirms that the transfers really ran with the line in its Telnet state, without which the
  // 0xFF bytes would prove nothing.
  EXPECT_EQ(h->line().Line().telnet.load(), 1);
  EXPECT_EQ(h->doc.CountEvent(IDS_BPLUS_ENDED), 2);
}

TEST_F(BPlusOnTheLine, ALineLostInTheMiddleAbortsTheTransferAndEndsThePatrol) {
  qvtest::Watchdog watchdog("pty drop", 60s);
  Start(HostWith("FOO.ZIP", Random(20000, 5)));
  // Added after Start, which creates the simulator, and before the session, so that it is in place
  // when the transfer phase begins. 2500 lies far below the 20000 bytes of the file.
  sim->faults().add(nifsim::FaultRule::OnPhase(nifsim::Phase::Transfer).drop(2500));
  Step step;
  RunSession([&](CPatrolSession& s) { step = Transfer(s, "BPLDOW FOO.ZIP", "FOO.ZIP"); });

  // The wait behind the transfer ends with the lost line's code, not with a time-out, although the
  // patrol waits without a limit while a transfer runs.
  EXPECT_EQ(step.prompt, PATROL_LINE_LOST);
  EXPECT_FALSE(step.outcome.succeeded);
  EXPECT_EQ(step.outcome.lastDownload, "");
  EXPECT_EQ(h->doc.CountEvent(IDS_LINE_LOST), 1);
  EXPECT_EQ(h->doc.CountEvent(IDS_BPLUS_ENDED), 1);
  EXPECT_FALSE(h->line().IsTransferRunning());
  EXPECT_FALSE(h->line().HasTransferThread()) << "joined before the port closed";
  EXPECT_FALSE(h->line().Line().IsPortOpen());
}

// A long download that the user stops once part of it has come.
class BPlusStoppedByTheUser : public BPlusOnTheLine {
 protected:
  // RunSession would block this thread until the patrol ends, so the session is started and joined
  // by hand with the stop between. The checks are EXPECT because gtest's ASSERT cannot be used in
  // a function that returns a value.
  Step StopInTheMiddle(const std::function<void()>& stop) {
    // 4 << 20 is 4194304 bytes. The stop comes once more than 50000 have arrived, a little over
    // one percent, which leaves plenty still to be sent.
    Start(HostWith("FOO.ZIP", Random(4 << 20, 7)));
    Step step;
    h->StartSession([&step, d = dial](CPatrolSession& s) {
      if (linetest::LogInWithMenusOff(s, d)) step = Transfer(s, "BPLDOW FOO.ZIP", "FOO.ZIP");
    });
    // Waiting for progress, not for a fixed time, makes sure that data packets have already passed
    // when the stop comes.
    EXPECT_TRUE(h->ServeUntil([&] { return h->line().Line().transferProgress.load() > 50000; }, 20000));
    stop();
    EXPECT_TRUE(h->JoinSession(20000));
    EXPECT_TRUE(h->ServeUntil([&] { return !h->line().IsTransferRunning(); }));
    return step;
  }
};

TEST_F(BPlusStoppedByTheUser, ACancelEndsTheTransferWithItsFailurePacketAndKeepsTheLine) {
  qvtest::Watchdog watchdog("pty cancel", 60s);
  // Called from the thread that serves the UI, while the patrol and transfer threads are both at
  // work.
  const Step step = StopInTheMiddle([&] { h->line().AbortSession(); });

  EXPECT_EQ(step.prompt, PATROL_CANCELLED);
  ASSERT_TRUE(sim->waitBPlusTransfers(1, 5s));
  EXPECT_FALSE(sim->bplusTransfers()[0].ok);
  // The host's record keeps the failure packet's text whole, with its leading letter A.
  EXPECT_EQ(sim->bplusTransfers()[0].clientFailure, "ATransfer cancelled");
  EXPECT_EQ(Texts(IDS_BPLUS_STATUS), std::vector<std::string>{"Transfer abort acknowledged"});
  EXPECT_EQ(h->doc.CountEvent(IDS_BPLUS_ENDED), 1);
  // Taken from the context once the transfer has been reported as ended, whereas step holds what
  // the patrol saw when its wait returned.
  const TransferOutcome outcome = h->context().GetTransferOutcome();
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_EQ(outcome.lastDownload, "");

  // The line stays up in text mode: the host's prompt behind the transfer reaches the screen.
  EXPECT_TRUE(h->line().IsConnected());
  // An empty line makes the host print its prompt once more, so the check does not depend on what
  // the stopped transfer left on the screen.
  h->line().SendString("\r");
  EXPECT_TRUE(h->ServeUntil(
      [&] {
        // The index is tested first, so that a negative current line is not passed to
        // GetTerminalLine. The whole row must equal the prompt.
        return h->doc.ring.GetCurrentLine() >= 0 &&
               std::string(h->line().GetTerminalLine(h->doc.ring.GetCurrentLine())) == Sjis("＞");
      },
      10000));
}

TEST_F(BPlusStoppedByTheUser, AHangUpAbortsTheTransferAndEndsThePatrol) {
  qvtest::Watchdog watchdog("pty hang-up", 60s);
  const Step step = StopInTheMiddle([&] { h->line().HangUp(FALSE); });

  EXPECT_EQ(step.prompt, PATROL_LINE_LOST);
  // The same message as after a cancel: the host has acknowledged the abort before the port is
  // closed, though here the line does not survive.
  EXPECT_EQ(Texts(IDS_BPLUS_STATUS), std::vector<std::string>{"Transfer abort acknowledged"});
  EXPECT_EQ(h->doc.CountEvent(IDS_BPLUS_ENDED), 1);
  EXPECT_FALSE(h->context().GetTransferOutcome().succeeded);
  EXPECT_FALSE(h->line().IsConnected());
  EXPECT_FALSE(h->line().HasTransferThread());
  EXPECT_FALSE(h->line().Line().IsPortOpen());
}

TEST_F(BPlusOnTheLine, AtTheTerminalTheTransferRunsWithoutAPatrolAndThePromptReachesTheScreen) {
  qvtest::Watchdog watchdog("pty terminal", 60s);
  const std::string content = Random(1500, 6);
  Start(HostWith("FOO.ZIP", content));
  RunSession([](CPatrolSession&) {});  // logged in; the patrol is over
  h->line().SendString("BPLDOW FOO.ZIP\r");
  ASSERT_TRUE(h->ServeUntil(
      [&] {
        // The host's question ends with a line break before "：", so the current row consists of
        // that character alone when it is ready for the name.
        return h->doc.ring.GetCurrentLine() >= 0 &&
               std::string(h->line().GetTerminalLine(h->doc.ring.GetCurrentLine())) == Sjis("：");
      },
      10000));
  h->line().SendString("FOO.ZIP\r");
  // No patrol is waiting here, so the end event is what tells that the file is complete; the
  // screen is looked at after it.
  ASSERT_TRUE(h->ServeUntil([&] { return h->doc.CountEvent(IDS_BPLUS_ENDED) == 1; }, 20000));
  ASSERT_TRUE(h->ServeUntil(
      [&] { return std::string(h->line().GetTerminalLine(h->doc.ring.GetCurrentLine())) == Sjis("＞"); }, 10000));
  EXPECT_EQ(qvtest::ReadFileBytes(down + "/FOO.ZIP"), content);
  // The outcome is recorded in the context even though no patrol asked for the transfer.
  EXPECT_TRUE(h->context().GetTransferOutcome().succeeded);
}

}  // namespace
