// Downloads against dialogue tables: sizes around the block size and past
// every buffer, resume and its refusals, the new-name rule, the host's faults,
// and names that try to leave the download folder.
#include <filesystem>
#include <regex>

#include "bplus/SessionFixture.h"
#include "platform/File.h"

namespace {

using namespace qvtest;

// Adds nothing to the shared session fixture; it gives these tests their own suite name.
class BPlusDownload : public BPlusSessionTest {};

// Runs one complete download per size and checks the file, the reported events and what is left
// for the terminal. With the type letter, 1024 data bytes make exactly 1025, so 1025 data bytes
// are the first size to need a second packet. 38405 is three times 12800 plus 5.
TEST_F(BPlusDownload, FilesAroundTheBlockSizeAndPastEveryBufferArriveWhole) {
  // 1024 data bytes fill a packet of the 1025-byte block; 38405 bytes are more
  // than the 12800-byte receive buffer three times over and wrap the digits.
  for (size_t size : {0u, 1u, 1023u, 1024u, 1025u, 1026u, 38405u}) {
    SCOPED_TRACE(size);
    // The sink collects over a whole test, so each size starts with a fresh one; the checks below
    // look at its first and last events.
    sink = RecordingSink();
    const std::string name = "F" + std::to_string(size) + ".BIN";
    const std::string data = EveryByte(size);
    auto script = Opening();
    Append(&script, HostDownload(name, data));
    script.push_back(Host("\r\nNext: "));
    BPlusOutcome outcome = Run(script);
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.direction, 'D');
    EXPECT_EQ(outcome.path, Down(name));
    EXPECT_TRUE(SameBytes(Read(Down(name)), data));
    EXPECT_EQ(sink.events.front(), "file");
    EXPECT_EQ(sink.events[1], "size " + std::to_string(size));
    EXPECT_EQ(sink.events.back(), "ended ok");
    EXPECT_EQ(sink.lastPosition, size);
    EXPECT_TRUE(sink.statuses.empty());
    // The host's prompt right behind the last packet goes back to the terminal.
    EXPECT_EQ(sink.terminal, "\r");
    // The terminal's "\r" and this text together are the host's "\r\nNext: ", so no byte is lost
    // or shown twice.
    EXPECT_EQ(sink.handedBack, "\nNext: ");
    EXPECT_EQ(line->states, std::vector<int>{2});
  }
}

TEST_F(BPlusDownload, SendAheadPacketsInOneChunkAreAcknowledgedInOrder) {
  auto script = Opening();
  script.push_back(Host(Pkt('3', "TDBA")));
  script.push_back(Client(Ack('3')));
  // Four packets and the first prompt bytes arrive in one read, so packets behind the first have
  // to be taken from the buffer. The acknowledgements must still come one per packet, in digit
  // order.
  script.push_back(Host(Pkt('4', "Nab") + Pkt('5', "Ncd") + Pkt('6', "Nef") + Pkt('7', "TC") + "\r\n"));
  script.push_back(Client(Ack('4') + Ack('5') + Ack('6') + Ack('7')));
  BPlusOutcome outcome = Run(script);
  EXPECT_TRUE(outcome.completed);
  EXPECT_EQ(Read(Down("A")), "abcdef");
  EXPECT_EQ(sink.handedBack, "\n");
}

TEST_F(BPlusDownload, PacketsSentAgainAfterTheEndAreAcknowledgedAndThePromptBehindThemStaysText) {
  // The host missed acknowledgements and sends its last packets again after
  // this side has taken "TC" and left the transfer.
  auto script = Opening();
  script.push_back(Host(Pkt('3', "TDBA")));
  script.push_back(Client(Ack('3')));
  script.push_back(Host(Pkt('4', "Nab") + Pkt('5', "TC")));
  script.push_back(Client(Ack('4') + Ack('5')));
  script.push_back(Host(Pkt('4', "Nab") + Pkt('5', "TC") + "\r\nLIB>"));
  // Both repeats are answered with '5', the last digit taken, even the repeated '4'. The data
  // isn't written again, and the text behind the packets still reaches the user.
  script.push_back(Client(Ack('5') + Ack('5')));
  BPlusOutcome outcome = Run(script);
  EXPECT_TRUE(outcome.succeeded);
  EXPECT_TRUE(outcome.completed);
  EXPECT_EQ(Read(Down("A")), "ab");
  EXPECT_TRUE(sink.statuses.empty());
  EXPECT_EQ(sink.terminal, "\r");
  EXPECT_EQ(sink.handedBack, "\nLIB>");
}

TEST_F(BPlusDownload, WithoutFileInformationTheSizeStaysUnknown) {
  auto script = Opening();
  // The last argument leaves out the file information packet. The first progress report then
  // follows "file" directly and shows 3 bytes of an unknown size, given as 0.
  Append(&script, HostDownload("A", "xyz", 3, false));
  EXPECT_TRUE(Run(script).completed);
  EXPECT_EQ(sink.events[1], "progress first 3/0");
}

// Each row puts one fault around packet '4' and then goes on with '5' and "TC". A row passes when
// "first" is in the file exactly once, however often the packet was sent, and '5' is still the
// next digit expected.
TEST_F(BPlusDownload, HostFaultsAreRecovered) {
  const std::string p4 = Pkt('4', "Nfirst");
  std::string corrupt = p4;
  // One bit of one byte is flipped and the check is left as it was, so the packet is complete but
  // fails its check.
  corrupt[5] ^= 0x01;
  struct Row {
    const char* fault;
    std::vector<LineStep> middle;  // between the request's acknowledgement and "N" at digit 5
  } rows[] = {
      {"a corrupted byte is answered NAK and the resend taken",
       {Host(corrupt), Client(kNak), Host(p4), Client(Ack('4'))}},
      {"a lost acknowledgement: the host's ENQ ENQ gets it twice",
       {Host(p4), Client(Ack('4')), Host(kEnqEnq), Client(Ack('4') + Ack('4'))}},
      {"a duplicated packet is acknowledged again and written once",
       {Host(p4), Client(Ack('4')), Host(p4), Client(Ack('4'))}},
      {"a wait costs nothing", {Host("\x10;"), Host(p4), Client(Ack('4'))}},
      {"a NAK with nothing outstanding is passed over", {Host(kNak), Host(p4), Client(Ack('4'))}},
      {"a time-out is answered NAK", {Silence(), Client(kNak), Host(p4), Client(Ack('4'))}},
      {"a packet without its check byte times out",
       {Host(p4.substr(0, p4.size() - 2)), Silence(), Client(kNak), Host(p4), Client(Ack('4'))}},
      {"a packet with no ETX before the time-out",
       {Host(p4.substr(0, 9)), Silence(), Client(kNak), Host(p4), Client(Ack('4'))}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fault);
    // A file left by the previous row would make this download take a new name, and the read at
    // the end would find the old file.
    std::filesystem::remove(Down("A"));
    auto script = Opening();
    script.push_back(Host(Pkt('3', "TDBA")));
    script.push_back(Client(Ack('3')));
    Append(&script, r.middle);
    script.push_back(Host(Pkt('5', "Nsecond")));
    script.push_back(Client(Ack('5')));
    script.push_back(Host(Pkt('6', "TC")));
    script.push_back(Client(Ack('6')));
    EXPECT_TRUE(Run(script).completed);
    EXPECT_EQ(Read(Down("A")), "firstsecond");
  }
}

// All rows have received "part" in packet '4' before the transfer breaks off. Whatever the cause,
// both result flags are false, the path is empty, and exactly one status line is shown.
TEST_F(BPlusDownload, TransfersThatEndWithoutAFile) {
  // An abort between packets uses '5', the digit after the last packet taken. Where a row answers
  // a packet '5' from the host, that digit is used up and this side's failure goes out as '6'.
  const std::string cancelled = OurFailure('5', 'A', "Transfer cancelled");
  struct Row {
    const char* fault;
    std::vector<LineStep> after;  // after "N" at digit 4 and its acknowledgement
    std::string status;
  } rows[] = {
      {"the host's failure packet is acknowledged and shown",
       {Host(Pkt('5', "FEhost gave up")), Client(Ack('5'))},
       "B protocol Failure: host gave up"},
      {"a failure packet with another digit is taken too",
       {Host(Pkt('8', "FX")), Client(Ack('8'))},
       "B protocol Failure: "},
      {"an abort between packets sends 'A' even though the line is aborted",
       {AbortHere(), Client(cancelled)},
       "Transfer abort acknowledged"},
      {"silence: NAK up to the error limit, then the host is given up",
       {Client(std::string(10, '\x15'))},
       "Remote is not responding"},
      {"an unexpected packet is refused with 'N'",
       {Host(Pkt('5', "Xwhat")), Client(OurFailure('6', 'N', "Unexpected packet type")), Host(Ack('6'))},
       "Unexpected packet type"},
      {"a new request inside a transfer is unexpected",
       {Host(Pkt('5', "TDBother")), Client(OurFailure('6', 'N', "Unexpected packet type")), Host(Ack('6'))},
       "Unexpected packet type"},
      {"'Tf' without a resume request is unexpected",
       {Host(Pkt('5', "Tf")), Client(OurFailure('6', 'N', "Unexpected packet type")), Host(Ack('6'))},
       "Unexpected packet type"},
      {"packets out of sequence up to the limit end with 'E'",
       {Host(std::string()
                 .append(Pkt('7', "Nx"))
                 .append(Pkt('7', "Nx"))
                 .append(Pkt('7', "Nx"))
                 .append(Pkt('7', "Nx"))
                 .append(Pkt('7', "Nx"))
                 .append(Pkt('7', "Nx"))
                 .append(Pkt('7', "Nx"))
                 .append(Pkt('7', "Nx"))
                 .append(Pkt('7', "Nx"))
                 .append(Pkt('7', "Nx"))
                 .append(Pkt('7', "Nx"))),
        Client(std::string(10, '\x15') + OurFailure('5', 'E', "Protocol out of sequence")), Host(Ack('5'))},
       "Protocol out of sequence"},
  };
  // The error limit shows in two rows. Silence brings ten NAKs before the host is given up. Of the
  // eleven packets numbered '7', ten are answered NAK and the eleventh brings failure 'E', still
  // with digit '5' because no '7' was accepted.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fault);
    std::filesystem::remove(Down("A"));
    sink = RecordingSink();
    auto script = Opening();
    script.push_back(Host(Pkt('3', "TDBA")));
    script.push_back(Client(Ack('3')));
    script.push_back(Host(Pkt('4', "Npart")));
    script.push_back(Client(Ack('4')));
    Append(&script, r.after);
    BPlusOutcome outcome = Run(script);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_FALSE(outcome.completed);
    EXPECT_EQ(outcome.path, "") << "a cut download is not reported as downloaded";
    EXPECT_EQ(sink.statuses, std::vector<std::string>{r.status});
    EXPECT_EQ(sink.events.back(), "ended failed");
  }
}

// The second packet is well-formed but can't be stored, so it gets no acknowledgement; the failure
// packet with the next digit '6' is sent in its place.
TEST_F(BPlusDownload, ADiskWriteErrorSendsFailureI) {
  auto script = Opening();
  script.push_back(Host(Pkt('3', "TDBA")));
  script.push_back(Client(Ack('3')));
  script.push_back(Host(Pkt('4', "Nfirst")));
  script.push_back(Client(Ack('4')));
  script.push_back(Host(Pkt('5', "Nsecond")));
  script.push_back(Client(OurFailure('6', 'I', "Disk write error")));
  script.push_back(Host(Ack('6')));
  // Set right before the run so that no earlier write is counted: "first" is write 1 and passes,
  // "second" is write 2 and fails.
  qv::FileFaults::FailNthWrite(2);
  BPlusOutcome outcome = Run(script);
  // The fault setting isn't tied to this test's objects, so it is cleared before a later test can
  // write.
  qv::FileFaults::Reset();
  EXPECT_FALSE(outcome.completed);
  EXPECT_EQ(sink.statuses, std::vector<std::string>{"Disk write error"});
}

TEST_F(BPlusDownload, AnExistingFileIsKeptAndTheDownloadTakesANewName) {
  WriteFileBytes(Down("FOO.ZIP"), "precious");
  auto script = Opening();
  Append(&script, HostDownload("FOO.ZIP", "new content"));
  BPlusOutcome outcome = Run(script);
  EXPECT_TRUE(outcome.completed);
  EXPECT_EQ(Read(Down("FOO.ZIP")), "precious");
  std::string name = std::filesystem::path(outcome.path).filename().string();
  // The extension gives way to four digits, so FOO.ZIP becomes a name such as FOO.0123. The digits
  // aren't fixed, hence the pattern; the path in the outcome tells where the data went.
  EXPECT_TRUE(std::regex_match(name, std::regex("FOO\\.[0-9]{4}"))) << name;
  EXPECT_EQ(Read(outcome.path), "new content");
  EXPECT_EQ(sink.statuses, std::vector<std::string>{Sjis("同じ名前のﾌｧｲﾙがあるため、ﾌｧｲﾙ名を ") + name +
                                                    Sjis(" に変更してﾀﾞｳﾝﾛｰﾄﾞします。")});
}

TEST_F(BPlusDownload, WhenEveryNumberedNameIsTakenTheDownloadIsRefused) {
  WriteFileBytes(Down("X.BIN"), "");
  // Takes all names from X.0000 to X.9999 besides X.BIN itself. With no free name the request is
  // refused with 'C' instead of replacing one of the files.
  for (int i = 0; i < 10000; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, "X.%04d", i);
    WriteFileBytes(Down(n), "");
  }
  auto script = Opening();
  script.push_back(Host(Pkt('3', "TDBX.BIN")));
  script.push_back(Client(OurFailure('4', 'C', "Cannot create file X.BIN")));
  script.push_back(Host(Ack('4')));
  EXPECT_FALSE(Run(script).completed);
  EXPECT_EQ(sink.statuses, std::vector<std::string>{"Cannot create file X.BIN"});
}

// Starts each test with resume switched on and the first 1500 bytes of a 4000-byte file already in
// the download folder.
class BPlusResume : public BPlusSessionTest {
 protected:
  BPlusResume() {
    settings.resume = true;
    WriteFileBytes(Down("FOO.BIN"), held);
  }
  // TD at '3', and this side's resume request at '4'.
  std::vector<LineStep> Request() {
    auto script = Opening();
    script.push_back(Host(Pkt('3', "TDBFOO.BIN")));
    // The request carries the length and the CRC of the held bytes, both in decimal, so that the
    // host can compare them with its own file. No Ack('3') comes first: this packet is itself the
    // answer to the host's.
    script.push_back(Client(Pkt('4', "Tr1500 " + std::to_string(RefCrc(held)) + " ")));
    return script;
  }
  // Must stay declared before held, which is cut from it. Both are set before the constructor body
  // runs, and that body writes held to disk.
  const std::string whole = EveryByte(4000);
  const std::string held = whole.substr(0, 1500);
};

TEST_F(BPlusResume, AcceptedResumeContinuesAtTheEndOfTheFile) {
  auto script = Request();
  script.push_back(Host(Ack('4')));
  std::vector<LineStep> body = HostFileBody(whole.substr(1500), 5);
  // The body is built from the 2500 missing bytes, so its first step would announce that size. It
  // is replaced to announce the whole file, against which progress is measured.
  body[0] = Host(Pkt('5', FileInfo(4000)));  // the size of the whole file
  Append(&script, body);
  BPlusOutcome outcome = Run(script);
  EXPECT_TRUE(outcome.completed);
  EXPECT_TRUE(SameBytes(Read(Down("FOO.BIN")), whole));
  EXPECT_EQ(sink.statuses, std::vector<std::string>{Sjis("しばらくお待ち下さい")});
  // The count starts at the 1500 bytes held. The remaining 2500 come as 1024, 1024 and 452, which
  // gives 2524, 3548 and 4000.
  std::vector<std::string> expected = {"status " + Sjis("しばらくお待ち下さい"),
                                       "file",
                                       "size 4000",
                                       "progress first 2524/4000",
                                       "progress 3548/4000",
                                       "progress 4000/4000",
                                       "ended ok"};
  EXPECT_EQ(sink.events, expected);
}

// After "Tf" the host sends the file from its first byte. Writing that over the held part would
// lose it if the transfer broke off, so the data goes to a new numbered name and both files exist
// at the end.
TEST_F(BPlusResume, RefusedByTfTheWholeFileComesUnderANewName) {
  auto script = Request();
  script.push_back(Host(Ack('4')));
  script.push_back(Host(Pkt('5', "Tf")));
  script.push_back(Client(Ack('5')));
  Append(&script, HostFileBody(whole, 6));
  BPlusOutcome outcome = Run(script);
  EXPECT_TRUE(outcome.completed);
  EXPECT_TRUE(SameBytes(Read(Down("FOO.BIN")), held)) << "the file held so far stays";
  std::string name = std::filesystem::path(outcome.path).filename().string();
  EXPECT_TRUE(std::regex_match(name, std::regex("FOO\\.[0-9]{4}"))) << name;
  EXPECT_TRUE(SameBytes(Read(outcome.path), whole));
  std::string renamed = Sjis("ｸﾗｯｼｭ ﾘｶﾊﾞﾘに失敗しました。ﾌｧｲﾙ名を ") + name + Sjis(" に変更してﾀﾞｳﾝﾛｰﾄﾞします。");
  EXPECT_EQ(sink.statuses, (std::vector<std::string>{Sjis("しばらくお待ち下さい"), renamed}));
  // Had the count gone on from the held 1500 bytes, it would end at 5500.
  EXPECT_EQ(sink.lastPosition, 4000u) << "the progress starts again from byte 0";
}

TEST_F(BPlusResume, AnAnswerThatComesAsAPacketStandsForTheAcknowledgement) {
  // The host answers the resume request with its next packet at once.
  auto script = Request();
  // No Ack('4') comes before this packet. Its digit '5' is the one due after the request, so it
  // shows that '4' arrived, and the request must not be sent again.
  script.push_back(Host(Pkt('5', "Tf")));
  script.push_back(Client(Ack('5')));
  Append(&script, HostFileBody(whole.substr(0, 1024), 6, false));
  BPlusOutcome outcome = Run(script);
  EXPECT_TRUE(outcome.completed);
  EXPECT_TRUE(SameBytes(Read(outcome.path), whole.substr(0, 1024)));
  EXPECT_TRUE(SameBytes(Read(Down("FOO.BIN")), held));
}

// Unlike "Tf", a failure packet ends the whole transfer: no new file is begun and the path stays
// empty. The status shows the host's text without the type letter and the reason letter in front
// of it.
TEST_F(BPlusResume, RefusedByAFailurePacketTheFileStaysAsItWas) {
  auto script = Request();
  script.push_back(Host(Ack('4')));
  script.push_back(Host(Pkt('5', "FNno resume here")));
  script.push_back(Client(Ack('5')));
  BPlusOutcome outcome = Run(script);
  EXPECT_FALSE(outcome.completed);
  EXPECT_EQ(outcome.path, "");
  EXPECT_TRUE(SameBytes(Read(Down("FOO.BIN")), held));
  EXPECT_EQ(sink.statuses.back(), "Can not resume transfer: no resume here");
}

TEST_F(BPlusResume, AnUnansweredResumeRequestEndsTheTransfer) {
  auto script = Request();
  // Twenty ENQ bytes are ten pairs, so the request is given up after ten time-outs. Nothing has
  // been appended to the held file by then.
  script.push_back(Client(std::string(20, '\x05')));  // ENQ ENQ after each time-out
  BPlusOutcome outcome = Run(script);
  EXPECT_FALSE(outcome.completed);
  EXPECT_EQ(sink.statuses.back(), "Can not resume transfer");
  EXPECT_TRUE(SameBytes(Read(Down("FOO.BIN")), held));
}

TEST_F(BPlusResume, AHostWithoutResumeGetsANewNameInstead) {
  std::string plus = StandardPlus();
  // Takes resume out of what the host offers, while this side's own parameters stay complete. The
  // script then goes straight to a normal download, so a resume request sent anyway would fail the
  // test.
  plus[15] = 0;
  auto script = Opening(plus, StandardPlus());
  Append(&script, HostDownload("FOO.BIN", "fresh"));
  BPlusOutcome outcome = Run(script);
  EXPECT_TRUE(outcome.completed);
  EXPECT_NE(outcome.path, Down("FOO.BIN"));
  EXPECT_TRUE(SameBytes(Read(Down("FOO.BIN")), held));
  EXPECT_EQ(Read(outcome.path), "fresh");
}

// A name from the host is cut to its last component, with both slash and backslash counting as
// separators. When nothing usable is left, as with ".." or "sub/", the request is refused with
// 'C'.
TEST_F(BPlusDownload, HostNamesNeverLeaveTheDownloadFolder) {
  struct Row {
    const char* fault;
    std::string host;
    std::string local;  // "" refused with 'C'
  } rows[] = {
      {"a parent step", "../x1", "x1"},
      {"an absolute path", "/tmp/x2", "x2"},
      {"a drive and a backslash", "C:\\x3", "x3"},
      {"a backslash parent step", "..\\x4", "x4"},
      {"a dot-dot name", "..", ""},
      {"a name of only a folder", "sub/", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fault);
    sink = RecordingSink();
    auto script = Opening();
    if (r.local.empty()) {
      script.push_back(Host(Pkt('3', "TDB" + r.host)));
      // The failure text repeats the name as the host sent it, not the shortened form.
      script.push_back(Client(OurFailure('4', 'C', "Cannot create file " + r.host)));
      script.push_back(Host(Ack('4')));
    } else {
      Append(&script, HostDownload(r.host, "data"));
    }
    BPlusOutcome outcome = Run(script);
    EXPECT_EQ(outcome.completed, !r.local.empty());
    if (!r.local.empty()) {
      EXPECT_EQ(Read(Down(r.local)), "data");
    }
  }
  // Nothing appeared beside the download folder.
  std::vector<std::string> outside;
  // Lists the parent of the download folder: a name that had kept its parent step would have left
  // a file here.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) outside.push_back(e.path().filename());
  // A directory iterator gives no fixed order, so the names are sorted before the comparison.
  std::sort(outside.begin(), outside.end());
  EXPECT_EQ(outside, (std::vector<std::string>{"config", "down"}));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(down) / "sub"));
}

TEST_F(BPlusDownload, ASymbolicLinkInTheFolderIsNeverWrittenThrough) {
  const std::string target = dir.file("target");
  WriteFileBytes(target, "keep");
  std::filesystem::create_symlink(target, Down("LINK"));
  // Runs with resume off and on. With it on, a link to an existing file could pass for a partly
  // received one, and appending would reach the target; the script expects no resume request and a
  // new name in both cases.
  for (bool resume : {false, true}) {
    settings.resume = resume;
    auto script = Opening();
    Append(&script, HostDownload("LINK", "evil"));
    BPlusOutcome outcome = Run(script);
    EXPECT_TRUE(outcome.completed);
    EXPECT_NE(outcome.path, Down("LINK"));
    EXPECT_EQ(Read(target), "keep");
    EXPECT_EQ(Read(outcome.path), "evil");
  }
}

// Each request is answered by a failure packet at '4' without an Ack('3') before it. The text sent
// and the status shown can differ: a wrong direction tells the host "Not implemented" but the user
// "Invalid transfer direction".
TEST_F(BPlusDownload, BadRequestsAreRefusedWithTheirFailurePackets) {
  struct Row {
    const char* fault;
    std::string request;
    std::string failure;  // this side's failure packet data
    std::string status;
  } rows[] = {
      {"a third direction", "TXBFOO", "FNNot implemented", "Invalid transfer direction"},
      {"a third type", "TDXFOO", "FNNot implemented", "Invalid transfer type"},
      {"an empty download name", "TDB", "FCCannot create file ", "Cannot create file "},
      {"a download name over 63 bytes", "TDB" + std::string(64, 'n'), "FCCannot create file " + std::string(63, 'n'),
       "Cannot create file " + std::string(63, 'n')},
      {"an empty upload name", "TUB", "FMCannot access file ", "Cannot access file "},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fault);
    sink = RecordingSink();
    auto script = Opening();
    script.push_back(Host(Pkt('3', r.request)));
    script.push_back(Client(Pkt('4', r.failure)));
    script.push_back(Host(Ack('4')));
    BPlusOutcome outcome = Run(script);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(sink.statuses, std::vector<std::string>{r.status});
  }
}

// Information that can't be read as a size is acknowledged like any other and doesn't stop the
// download; the size is reported as 0. The rows are a missing zero byte, a negative number, a
// trailing letter and a number too large for 32 bits.
TEST_F(BPlusDownload, FileInformationThatIsNoSizeLeavesTheSizeUnknown) {
  using namespace std::string_literals;
  // The s suffix keeps the zero byte inside the string, where a plain literal would end at it.
  // "TIB\0" stands apart from "12x" because "\012" would be read as one octal escape.
  for (std::string info : {"TIB12345"s, "TIB\0-5"s,
                           "TIB\0"
                           "12x"s,
                           "TIB\0"
                           "99999999999"s}) {
    sink = RecordingSink();
    // Without this the second row would find A from the first one and save under a numbered name.
    std::filesystem::remove(Down("A"));
    auto script = Opening();
    script.push_back(Host(Pkt('3', "TDBA")));
    script.push_back(Client(Ack('3')));
    script.push_back(Host(Pkt('4', info)));
    script.push_back(Client(Ack('4')));
    script.push_back(Host(Pkt('5', "Nabc")));
    script.push_back(Client(Ack('5')));
    script.push_back(Host(Pkt('6', "TC")));
    script.push_back(Client(Ack('6')));
    EXPECT_TRUE(Run(script).completed);
    EXPECT_EQ(sink.events[1], "size 0");
  }
}

}  // namespace
