// Uploads against dialogue tables: sizes around the block size, send-ahead,
// the one registered file, and the host's faults while acknowledgements are due.
#include "bplus/SessionFixture.h"
#include "platform/File.h"

namespace {

using namespace qvtest;

class BPlusUpload : public BPlusSessionTest {
 protected:
  // Registers the path only. The file does not exist until a test writes it, so each test must do
  // that before Run unless it wants the upload refused.
  BPlusUpload() {
    upload = dir.file("UP.BIN");
    settings.uploadFile = upload;
  }
  // The opening with the host's receive window, the request at '3'.
  std::vector<LineStep> Start(int window) {
    // The request takes digit '3', so this side's first packet in every script built on Start has
    // digit '4'.
    auto script = Opening(PlusWithWindow(window), StandardPlus());
    script.push_back(Host(Pkt('3', "TUBUP.BIN")));
    return script;
  }
  std::string upload;
};

// The sizes cover the empty file, one byte, and one byte either side of a full 1024-byte block.
// 38405 is 37 full blocks and 517 bytes, 38 data packets, enough for the single sequence digit to
// wrap several times. Every size runs with each window, as sending ahead changes the order of
// packets and acknowledgements.
TEST_F(BPlusUpload, FilesAroundTheBlockSizeAndPastEveryBufferAreSentWhole) {
  for (int window : {0, 1, 2})
    for (size_t size : {0u, 1u, 1023u, 1024u, 1025u, 38405u}) {
      SCOPED_TRACE("window " + std::to_string(window) + ", size " + std::to_string(size));
      sink = RecordingSink();
      const std::string data = EveryByte(size);
      WriteFileBytes(upload, data);
      auto script = Opening(PlusWithWindow(window), StandardPlus());
      Append(&script, HostUpload("UP.BIN", data, window));
      script.push_back(Host("\r\n"));
      BPlusOutcome outcome = Run(script);
      EXPECT_TRUE(outcome.succeeded);
      EXPECT_TRUE(outcome.completed);
      EXPECT_EQ(outcome.direction, 'U');
      // An upload reports no path; only downloads name a file here.
      EXPECT_EQ(outcome.path, "");
      // The name must be announced before the size, and both before any progress.
      EXPECT_EQ(sink.events[0], "file");
      EXPECT_EQ(sink.events[1], "size " + std::to_string(size));
      EXPECT_EQ(sink.lastPosition, size);
      EXPECT_EQ(line->states, std::vector<int>{1});
    }
}

TEST_F(BPlusUpload, ASmallerAgreedBlockSizeMakesSmallerPackets) {
  const std::string data = EveryByte(600);
  WriteFileBytes(upload, data);
  std::string plus = PlusWithWindow(0);
  // The host's 2 is below this side's 8 and wins, so 600 bytes leave as 256, 256 and 88.
  plus[3] = 2;  // 256-byte blocks
  auto script = Opening(plus, StandardPlus());
  Append(&script, HostUpload("UP.BIN", data, 0, 3, 256));
  EXPECT_TRUE(Run(script).completed);
}

// The host may ask only for the registered file. "secret" really exists beside it, so its refusal
// cannot come from a missing file, and the other names try a relative path, an absolute path and a
// plain wrong name.
TEST_F(BPlusUpload, AnotherFileThanTheRegisteredOneIsRefused) {
  WriteFileBytes(upload, "x");
  WriteFileBytes(dir.file("secret"), "do not send");
  for (std::string name : {"secret", "../secret", "/etc/passwd", "OTHER.BIN"}) {
    SCOPED_TRACE(name);
    sink = RecordingSink();
    auto script = Opening();
    script.push_back(Host(Pkt('3', "TUB" + name)));
    script.push_back(Client(OurFailure('4', 'M', "Cannot access file " + name)));
    script.push_back(Host(Ack('4')));
    EXPECT_FALSE(Run(script).completed);
    EXPECT_EQ(sink.statuses, std::vector<std::string>{"Cannot access file " + name});
  }
  // With nothing registered even UP.BIN is refused, although the file is still on disk from above.
  settings.uploadFile.clear();
  auto script = Opening();
  script.push_back(Host(Pkt('3', "TUBUP.BIN")));
  script.push_back(Client(OurFailure('4', 'M', "Cannot access file UP.BIN")));
  script.push_back(Host(Ack('4')));
  EXPECT_FALSE(Run(script).completed) << "nothing registered, nothing sent";
}

// Every row must end with '4' acknowledged and the transfer complete. In answer to ENQ ENQ the
// host names the last packet it has: '2' or its own '3' means '4' never arrived and is sent again,
// while '4' twice means only the acknowledgement was lost and nothing is repeated.
TEST_F(BPlusUpload, HostFaultsWhileAcknowledgementsAreDueAreRecovered) {
  const std::string n4 = Pkt('4', "Nabc");
  struct Row {
    const char* fault;
    std::vector<LineStep> middle;  // after this side's first packet, until it is acknowledged
  } rows[] = {
      {"a NAK asks for the last good packet and resends after the same answer twice",
       {Host(kNak), Client(kEnqEnq), Host(Ack('2') + Ack('2')), Client(n4), Host(Ack('4'))}},
      {"a resync answered with the host's own counter also resends once",
       {Host(kNak), Client(kEnqEnq), Host(Ack('3') + Ack('3')), Client(n4), Host(Ack('4'))}},
      {"NAK after NAK asks only once until an answer comes",
       {Host(kNak + kNak + kNak), Client(kEnqEnq), Host(Ack('2') + Ack('2')), Client(n4), Host(Ack('4'))}},
      {"a lost acknowledgement: a time-out asks again", {Silence(), Client(kEnqEnq), Host(Ack('4') + Ack('4'))}},
      {"a wait costs nothing", {Host("\x10;"), Host(Ack('4'))}},
      {"a repeated request is acknowledged again", {Host(Pkt('3', "TUBUP.BIN")), Client(Ack('3')), Host(Ack('4'))}},
  };
  WriteFileBytes(upload, "abc");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fault);
    // With window 0 "TC" may follow only once '4' is acknowledged, so its place after the middle
    // steps proves that the recovery has finished.
    auto script = Start(0);
    script.push_back(Client(n4));
    Append(&script, r.middle);
    script.push_back(Client(Pkt('5', "TC")));
    script.push_back(Host(Ack('5')));
    EXPECT_TRUE(Run(script).completed);
  }
}

// Each row breaks off while '4' is still unacknowledged. The upload must then end as failed with
// exactly one status, whether the host, the user or an error limit ended it.
TEST_F(BPlusUpload, UploadsThatEndWithoutTheFile) {
  const std::string n4 = Pkt('4', "Nabc");
  struct Row {
    const char* fault;
    std::vector<LineStep> after;  // after this side's first packet
    std::string status;
  } rows[] = {
      {"the host's failure packet is acknowledged and its text shown",
       {Host(Pkt('7', "FEdisk full")), Client(Ack('7'))},
       "disk full"},
      {"an empty failure packet", {Host(Pkt('4', "FE")), Client(Ack('4'))}, "Empty error packet from remote"},
      {"an abort sends 'A' although the line is aborted",
       {AbortHere(), Client(OurFailure('5', 'A', "Transfer cancelled"))},
       "Transfer abort acknowledged"},
      {"silence: ENQ ENQ after each time-out, then the host is given up",
       {Client(std::string(20, '\x05'))},
       "Remote is not responding"},
      {"DLE '+' while an acknowledgement is due: the host went back to text",
       {Host("\x10++\x10"
             "0")},
       "Remote is not responding"},
      {"four DLE in a row end the transfer", {Host("\x10\x10\x10\x10")}, "Remote is not responding"},
      {"another packet instead of an acknowledgement is unexpected",
       {Host(Pkt('5', "Nxyz")), Client(OurFailure('6', 'E', "Unexpected packet type")), Host(Ack('6'))},
       "Unexpected packet type"},
      {"packets out of sequence up to the limit end with 'E'",
       {Host([] {
          std::string s;
          // Digit '8' is never the one due. Ten of the eleven packets are answered with NAK and
          // the eleventh passes the limit; the failure then goes out as '5', after the host has
          // acknowledged '4'.
          for (int i = 0; i < 11; ++i) s += Pkt('8', "Nx");
          return s;
        }()),
        Client(std::string(10, '\x15')), Host(Ack('4')), Client(OurFailure('5', 'E', "Protocol out of sequence")),
        Host(Ack('5'))},
       "Protocol out of sequence"},
  };
  WriteFileBytes(upload, "abc");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fault);
    sink = RecordingSink();
    auto script = Start(0);
    script.push_back(Client(n4));
    Append(&script, r.after);
    settings.timeouts.byteMs = 0;
    BPlusOutcome outcome = Run(script);
    EXPECT_FALSE(outcome.completed);
    EXPECT_EQ(sink.statuses, std::vector<std::string>{r.status});
    EXPECT_EQ(sink.events.back(), "ended failed");
  }
}

// The file opens, so the request is not refused with 'M'; the first read fails instead and the
// failure packet takes digit '4', where the data would have been.
TEST_F(BPlusUpload, AReadErrorSendsFailureI) {
  WriteFileBytes(upload, "abc");
  auto script = Start(0);
  script.push_back(Client(OurFailure('4', 'I', "Disk read error")));
  script.push_back(Host(Ack('4')));
  // Armed directly before Run, so that the first read counted is one made by the session.
  qv::FileFaults::FailNthRead(1);
  BPlusOutcome outcome = Run(script);
  // The fault setting is not tied to this fixture, so it is cleared at once, before the checks,
  // and cannot reach a later test.
  qv::FileFaults::Reset();
  EXPECT_FALSE(outcome.completed);
  EXPECT_EQ(sink.statuses, std::vector<std::string>{"Disk read error"});
}

TEST_F(BPlusUpload, TelnetDoublesFFInsidePacketsAndNowhereElse) {
  const std::string data("\xFF\x01\xFF", 3);
  WriteFileBytes(upload, data);
  // Applied to finished frames, so the check value covers each 0xFF once and the doubling belongs
  // to the line alone. "N" FF 01 FF becomes "N" FF FF 01 FF FF.
  auto doubled = [](std::string s) {
    std::string out;
    for (char c : s) {
      out += c;
      if (c == '\xFF') out += c;
    }
    return out;
  };
  std::vector<LineStep> script = {Host(Frame('1', StandardPlus(), Check::sum, AllQuotes())),
                                  Client(doubled(Frame('2', StandardPlus(), Check::sum, AllQuotes()))),
                                  Host(Ack('2')),
                                  Host(Pkt('3', "TUBUP.BIN")),
                                  Client(doubled(Pkt('4', "N" + data) + Pkt('5', "TC"))),
                                  Host(Ack('4')),
                                  Host(Ack('5'))};
  EXPECT_TRUE(Run(script, true).completed);
  // Makes sure the case was really exercised: a doubled 0xFF must have been on the line.
  EXPECT_NE(line->written().find("\xFF\xFF"), std::string::npos);
}

}  // namespace
