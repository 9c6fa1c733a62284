// The run loop between packets and the parameter exchange as dialogues: ENQ,
// the identification, bytes that belong to the terminal, silence, a second
// exchange in one run, and the host that never stops asking.
#include <filesystem>

#include "bplus/SessionFixture.h"

namespace {

using namespace qvtest;

class BPlusRun : public BPlusSessionTest {};

// The start answer, DLE '+' '+' DLE '0', due when an ENQ finds no parameters exchanged yet. An ENQ
// that follows a good packet normally gets an acknowledgement with that packet's digit instead, so
// the answer expected in a script tells where the session stands at that point.
const std::string kEnqAnswer = Bytes({0x10, 0x2B, 0x2B, 0x10, 0x30});

std::string Repeat(const std::string& s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

// Each row replays the same finished download first, so the table varies only what reaches the
// loop afterwards. The last packet of that download carries digit 6, which is why ENQ ENQ must
// bring Ack('6') twice, one for each ENQ.
TEST_F(BPlusRun, BetweenPacketsTheLoopAnswersTheHost) {
  struct Row {
    const char* fault;
    std::vector<LineStep> after;  // after a completed download
    // What the run itself passes to the terminal. For "Next: " that is just "N", the byte that
    // ended the run; the "ext: " left over from the same read must turn up in handedBack, so no
    // text is lost.
    std::string terminal;
    std::string handedBack;
  } rows[] = {
      {"ENQ ENQ after TC: the host missed the acknowledgement, a new start would fail a whole file",
       {Host("\x05\x05"), Client(Ack('6') + Ack('6'))},
       "",
       ""},
      {"ESC 'I' is answered with the identification",
       {Host("\x1BI"), Client("#TORVEN:1.51:W31,CA,PB,+1466\r")},
       "",
       ""},
      {"ESC and another byte go to the terminal and end the run", {Host("\x1B[2Jrest")}, "\x1B[", "2Jrest"},
      {"a text byte goes to the terminal and ends the run", {Host("Next: ")}, "N", "ext: "},
      {"DLE and a byte other than 'B' are passed over", {Host("\x10x\r")}, "\r", ""},
      {"silence ends the run and hands nothing to the terminal", {Silence()}, "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fault);
    // The sink collects events and terminal text, so every row starts with a fresh one; otherwise
    // the output of earlier rows would enter the comparison.
    sink = RecordingSink();
    auto script = Opening();
    Append(&script, HostDownload("DONE", "x"));
    Append(&script, r.after);
    BPlusOutcome outcome = Run(script);
    // The completed download settles the result. Silence or text that follows ends the run but
    // must not turn success into failure.
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_EQ(outcome.direction, 'D');
    EXPECT_EQ(sink.terminal, r.terminal);
    EXPECT_EQ(sink.handedBack, r.handedBack);
    EXPECT_EQ(sink.events.back(), "ended ok");
  }
}

// ENQ and ESC 'I' at each point of a session: before "+" the host asks for
// the start again, after it the host resynchronises and the sequence stands.
TEST_F(BPlusRun, EnqAndIdentificationAreAnsweredForWhereTheSessionStands) {
  // The expected text comes from the engine itself, so these rows test when it is sent. What it
  // contains is checked by IdentificationCarriesTheSumOfItsOwnCharacters.
  const std::string id = CBPlusTransfer::Identification();
  // Both "+" packets travel with the checksum and with all control bytes quoted, because nothing
  // has been agreed yet. The two sides share one sequence: the host's '1' is followed by this
  // side's '2', so the host's request comes at '3'.
  const std::string plus = Frame('1', StandardPlus(), Check::sum, AllQuotes());
  const std::string ourPlus = Frame('2', StandardPlus(), Check::sum, AllQuotes());
  struct Row {
    const char* fault;
    std::vector<LineStep> script;
    bool succeeded;
    // Compared as a whole, so an empty list also demands that the session shows no status at all,
    // even after a resynchronisation.
    std::vector<std::string> statuses;
    std::string terminal = {};
  } rows[] = {
      {"ENQ before \"+\" is the host starting again: the start answer, not an acknowledgement",
       {Host("\x05"), Client(kEnqAnswer), Host(plus), Client(ourPlus), Host(Ack('2')), Host(Pkt('3', "TDBA")),
        Client(Ack('3')), Host(Pkt('4', "Na")), Client(Ack('4')), Host(Pkt('5', "TC")), Client(Ack('5'))},
       true,
       {}},
      {"ESC 'I' before \"+\" in the first read is answered, not dropped",
       {Host("\x1BI"), Client(id), Host(plus), Client(ourPlus), Host(Ack('2')), Host(Pkt('3', "TDBA")),
        Client(Ack('3')), Host(Pkt('4', "Na")), Client(Ack('4')), Host(Pkt('5', "TC")), Client(Ack('5'))},
       true,
       {}},
      {"ENQ ENQ after \"+\" (the request was lost): the digit of the last good packet, the host resends",
       {Host(plus), Client(ourPlus), Host(Ack('2')), Host(kEnqEnq), Client(Ack('1') + Ack('1')), Host(Pkt('3', "TDBA")),
        Client(Ack('3')), Host(Pkt('4', "Na")), Client(Ack('4')), Host(Pkt('5', "TC")), Client(Ack('5')),
        Host("\r\n>")},
       true,
       {},
       "\r"},
      {"ENQ ENQ after TC: that transfer's digit twice, then the host's prompt",
       {Host(plus), Client(ourPlus), Host(Ack('2')), Host(Pkt('3', "TDBA")), Client(Ack('3')), Host(Pkt('4', "Na")),
        Client(Ack('4')), Host(Pkt('5', "TC")), Client(Ack('5')), Host(kEnqEnq), Client(Ack('5') + Ack('5')),
        Host("\r\n>")},
       true,
       {},
       "\r"},
      {"ESC 'I' between the packets of a download is answered",
       {Host(plus), Client(ourPlus), Host(Ack('2')), Host(Pkt('3', "TDBA")), Client(Ack('3')), Host("\x1BI"),
        Client(id), Host(Pkt('4', "Na")), Client(Ack('4')), Host(Pkt('5', "TC")), Client(Ack('5'))},
       true,
       {}},
      {"silence after \"+\": no file moved, so no success",
       {Host(plus), Client(ourPlus), Host(Ack('2')), Silence()},
       false,
       {"Remote is not responding"}},
      {"text after \"+\": the host went back to text without a transfer",
       {Host(plus), Client(ourPlus), Host(Ack('2')), Host("\r\n>")},
       false,
       {"Remote is not responding"},
       "\r"},
      {"an abort after \"+\" is told to the host and shown",
       {Host(plus), Client(ourPlus), Host(Ack('2')), AbortHere(), Client(OurFailure('3', 'A', "Transfer cancelled"))},
       false,
       {"Transfer abort acknowledged"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fault);
    sink = RecordingSink();
    // Several rows download to the same name; without the removal a later row would meet the file
    // an earlier one left behind.
    std::filesystem::remove(Down("A"));
    BPlusOutcome outcome = Run(r.script);
    EXPECT_EQ(outcome.succeeded, r.succeeded);
    // In these rows completed follows succeeded: a parameter exchange without a transfer sets
    // neither.
    EXPECT_EQ(outcome.completed, r.succeeded);
    EXPECT_EQ(sink.statuses, r.statuses);
    EXPECT_EQ(sink.terminal, r.terminal);
    EXPECT_EQ(sink.events.back(), r.succeeded ? "ended ok" : "ended failed");
  }
}

// A session cut off at every packet boundary of a download and of an upload:
// it succeeds exactly when the transfer ended with "TC", and a failure always
// says why.
TEST_F(BPlusRun, OnlyASessionThatMovedTheWholeFileSucceeds) {
  // With 1024-byte blocks this makes three data packets, of 1024, 1024 and 452 bytes, so cuts also
  // fall between data packets and not just around the request and "TC".
  const std::string data = EveryByte(2500);
  settings.uploadFile = dir.file("UP");
  WriteFileBytes(settings.uploadFile, data);
  struct Dialogue {
    const char* name;
    bool download;
    std::vector<LineStep> steps;
  } dialogues[] = {{"download", true, Opening()}, {"upload", false, Opening()}};
  Append(&dialogues[0].steps, HostDownload("GET", data));
  Append(&dialogues[1].steps, HostUpload("UP", data, 2));
  for (const Dialogue& d : dialogues) {
    // The bound is inclusive on purpose: cut 0 is a host that never says anything, and cut equal
    // to the number of steps is the full dialogue, which has to succeed.
    for (size_t cut = 0; cut <= d.steps.size(); ++cut) {
      SCOPED_TRACE(std::string(d.name) + " cut after step " + std::to_string(cut));
      // Everything after the cut is silence; what this side then writes is not the point.
      std::vector<LineStep> script(d.steps.begin(), d.steps.begin() + static_cast<long>(cut));
      // Looks for host steps behind the cut. If only client steps are left, the engine has already
      // received all it needs, so a script that lost just a final acknowledgement by this side
      // still counts as whole.
      bool whole = true;
      for (size_t i = cut; i < d.steps.size(); ++i) whole = whole && d.steps[i].kind != LineStep::Kind::host;
      sink = RecordingSink();
      std::filesystem::remove(Down("GET"));
      // The session is called directly on its own line instead of through Run, as after a cut the
      // engine may write repeats that the script does not list.
      ScriptedLine cutLine(script);
      BPlusOutcome outcome = RunBPlusSession(cutLine, sink, settings);
      EXPECT_EQ(outcome.succeeded, whole);
      EXPECT_EQ(outcome.completed, whole);
      if (whole && d.download) {
        EXPECT_TRUE(SameBytes(Read(Down("GET")), data));
      }
      if (!whole) {
        EXPECT_FALSE(sink.statuses.empty()) << "a failure says why";
      }
      EXPECT_EQ(sink.events.back(), whole ? "ended ok" : "ended failed");
    }
  }
}

// The identification is 24 characters up to and including '+', then their sum in decimal, then CR.
// For "#TORVEN:1.51:W31,CA,PB,+" the sum is 1466, four digits, which gives 24 + 4 + 1 = 29 bytes.
TEST_F(BPlusRun, IdentificationCarriesTheSumOfItsOwnCharacters) {
  std::string id = CBPlusTransfer::Identification();
  // An assertion that stops the test, because substr(24) below would throw on an identification
  // shorter than that.
  ASSERT_EQ(id.size(), 29u);
  unsigned sum = 0;
  for (char c : std::string_view(id).substr(0, 24)) sum += static_cast<unsigned char>(c);
  EXPECT_EQ(id.substr(24), std::to_string(sum) + "\r");
}

// The first exchange agrees on 512 bytes, the smaller of the host's 4 and this side's 8, in units
// of 128. The second must open with checksum frames and digit '1' again, yet this side now offers
// 4, so the agreed size outlives the restart while the check method does not.
TEST_F(BPlusRun, ASecondExchangeInOneRunStartsOverWithTheChecksumAndKeepsTheBlockSize) {
  std::string smallBlocks = StandardPlus();
  smallBlocks[3] = 4;  // 512 bytes
  auto script = Opening(smallBlocks, StandardPlus());
  Append(&script, HostDownload("ONE", "first"));
  // The first ENQ may still be the host's resynchronisation; after a quiet
  // moment it starts anew.
  Append(&script, {Host("\x05"), Client(Ack('6')), Silence(), Host("\x05"), Client(kEnqAnswer)});
  std::string ourSecond = StandardPlus();
  ourSecond[3] = 4;  // this side now offers the block size agreed before
  Append(&script, Opening(StandardPlus(), ourSecond));
  // The host offers 8 this time, but the smaller value still wins: 600 bytes arrive as 512 and 88,
  // with digits starting again at '3'.
  Append(&script, HostDownload("TWO", EveryByte(600), 3, true, 512));
  BPlusOutcome outcome = Run(script);
  EXPECT_TRUE(outcome.completed);
  // After two downloads in one run the outcome names the later file; the earlier one is checked on
  // disk only.
  EXPECT_EQ(outcome.path, Down("TWO"));
  EXPECT_EQ(Read(Down("ONE")), "first");
  EXPECT_TRUE(SameBytes(Read(Down("TWO")), EveryByte(600)));
}

TEST_F(BPlusRun, NegotiatedValuesGovernTheTransferThatFollows) {
  // Check method 0: the host's packets and this side's answers stay on the checksum.
  std::string plus = StandardPlus();
  // This side still offers 1 in the same place. The lower value governs, so every frame after the
  // opening is built with Check::sum, and a switch to the CRC would make the comparison fail.
  plus[4] = 0;
  auto script = Opening(plus, StandardPlus());
  script.push_back(Host(Frame('3', "TDBSUM", Check::sum)));
  script.push_back(Client(Ack('3')));
  script.push_back(Host(Frame('4', "Nchecksummed", Check::sum)));
  script.push_back(Client(Ack('4')));
  script.push_back(Host(Frame('5', "TC", Check::sum)));
  script.push_back(Client(Ack('5')));
  EXPECT_TRUE(Run(script).completed);
  EXPECT_EQ(Read(Down("SUM")), "checksummed");
}

// The host's eight quote bytes, from index 7 of its "+" packet, come back in this side's reply and
// then govern what it sends. Here they add 0x1E, 0x91 and 0x93 to the starting set.
TEST_F(BPlusRun, HostQuoteBytesAreQuotedInThisSidesPacketsFromThenOn) {
  const std::string masks = Bytes({0x14, 0x00, 0xD4, 0x02, 0x00, 0x00, 0x50, 0x00});
  std::string plus = StandardPlus();
  plus.replace(7, 8, masks);
  std::string ours = plus;
  ours[5] = 3;
  settings.uploadFile = dir.file("Q");
  // Mixes bytes that must be quoted with neighbours that must not: 0x1E goes out as DLE 0x5E and
  // 0x91 as DLE 0x71, while 0x92 and 0x1D stay single bytes.
  const std::string data = Bytes({0x1E, 0x91, 0x93, 0x92, 0x1D});
  WriteFileBytes(settings.uploadFile, data);
  std::set<unsigned char> quotes = StartQuotes();
  quotes.insert({0x1E, 0x91, 0x93});
  auto script = Opening(plus, ours);
  script.push_back(Host(Pkt('3', "TUBQ")));
  // Data and "TC" stand in one client step because this side sends ahead: both packets must be
  // written before the host acknowledges '4'.
  script.push_back(Client(Frame('4', "N" + data, Check::crc, quotes) + Frame('5', "TC", Check::crc, quotes)));
  script.push_back(Host(Ack('4')));
  script.push_back(Host(Ack('5')));
  EXPECT_TRUE(Run(script).completed);
}

// A "+" packet with no values behind it is accepted, and this side still answers with a full set.
// It offers check method 1, but the host named none, so the transfer stays on the checksum; a data
// packet of 512 bytes must be taken.
TEST_F(BPlusRun, AOneBytePlusPacketStillLeadsToATransfer) {
  auto script = Opening(Bytes({'+'}), Bytes({'+', 2, 2, 8, 1, 0, 0, 0x94, 0, 0xD4, 0, 0, 0, 0, 0, 2, 0, 1}));
  script.push_back(Host(Frame('3', "TDBONE", Check::sum)));
  script.push_back(Client(Ack('3')));
  script.push_back(Host(Frame('4', "N" + std::string(512, 'z'), Check::sum)));
  script.push_back(Client(Ack('4')));
  script.push_back(Host(Frame('5', "TC", Check::sum)));
  script.push_back(Client(Ack('5')));
  EXPECT_TRUE(Run(script).completed);
}

// The limit counts the data behind the 'N', not the letter itself: 129 bytes bring a NAK, 128
// pass. The host repeats digit '4' after the NAK, since a refused packet does not advance the
// sequence.
TEST_F(BPlusRun, APacketLongerThanTheAgreedBlockSizeIsRefused) {
  std::string plus = StandardPlus();
  plus[3] = 1;  // 128-byte blocks
  auto script = Opening(plus, StandardPlus());
  script.push_back(Host(Pkt('3', "TDBLONG")));
  script.push_back(Client(Ack('3')));
  script.push_back(Host(Pkt('4', "N" + std::string(129, 'x'))));
  script.push_back(Client(kNak));
  script.push_back(Host(Pkt('4', "N" + std::string(128, 'x'))));
  script.push_back(Client(Ack('4')));
  script.push_back(Host(Pkt('5', "TC")));
  script.push_back(Client(Ack('5')));
  EXPECT_TRUE(Run(script).completed);
  // Exactly the 128 bytes of the second try: nothing of the refused packet may have reached the
  // file.
  EXPECT_EQ(Read(Down("LONG")), std::string(128, 'x'));
}

// The text shown is what follows "FE", here with the prefix "B protocol Failure: " because it
// arrives in place of the parameters.
TEST_F(BPlusRun, AFailurePacketInsteadOfParametersIsAcknowledgedAndShown) {
  std::vector<LineStep> script = {Host(Frame('1', "FEnot today", Check::sum)), Client(Ack('1'))};
  BPlusOutcome outcome = Run(script);
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_EQ(sink.statuses, std::vector<std::string>{"B protocol Failure: not today"});
  EXPECT_EQ(sink.events.back(), "ended failed");
}

// The refusal takes the next digit, '2', and is a checksum frame, as no other method has been
// agreed at this point.
TEST_F(BPlusRun, AnUnknownFirstPacketIsRefused) {
  std::vector<LineStep> script = {Host(Frame('1', "Qwhat", Check::sum)),
                                  Client(Frame('2', "FNUnexpected packet type", Check::sum)), Host(Ack('2'))};
  EXPECT_FALSE(Run(script).succeeded);
}

// Ten NAKs and no more: each wait that brings nothing costs one, then the host is given up without
// a byte reaching the terminal.
TEST_F(BPlusRun, NoParametersAtAllGiveUpAfterTheErrorLimit) {
  std::vector<LineStep> script = {Client(std::string(10, '\x15'))};
  BPlusOutcome outcome = Run(script);
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_EQ(sink.statuses, std::vector<std::string>{"Remote is not responding"});
  EXPECT_EQ(sink.terminal, "");
}

// Guards against a run that never ends although the host keeps talking. Each row first brings the
// session to a known point, either waiting for a packet after the download request or waiting for
// the acknowledgement of its first upload packet, then repeats one answer without end.
TEST_F(BPlusRun, AHostThatNeverStopsAskingIsGivenUp) {
  settings.timeouts.byteMs = 20;  // waits are tolerated this long
  settings.uploadFile = dir.file("UP");
  WriteFileBytes(settings.uploadFile, "u");
  struct Row {
    const char* fault;
    bool upload;
    std::string forever;
    // The exact bytes written before giving up, so the limits are pinned as well. Endless ENQ gets
    // ten acknowledgements, then ten start answers; endless waits during an upload get ten pairs
    // of ENQ.
    std::string answers;
  } rows[] = {
      {"endless ENQ while a packet is due: each answered, then given up", false, "\x05",
       Repeat(Ack('3'), 10) + Repeat(kEnqAnswer, 10)},
      {"endless NAK while a packet is due", false, "\x15", ""},
      {"endless waits while a packet is due: NAK once the byte time is over", false, "\x10;", std::string(10, '\x15')},
      {"endless NAK while an acknowledgement is due: one resync request", true, "\x15", kEnqEnq},
      {"endless ENQ while an acknowledgement is due", true, "\x05", Repeat(Ack('3'), 10) + Repeat(kEnqAnswer, 10)},
      {"endless waits while an acknowledgement is due", true, "\x10;", std::string(20, '\x05')},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fault);
    sink = RecordingSink();
    // Window 0 keeps the upload rows from sending "TC" ahead, so the engine really is waiting for
    // the acknowledgement of '4' when the endless bytes begin.
    auto script = Opening(PlusWithWindow(0), StandardPlus());
    if (r.upload) {
      script.push_back(Host(Pkt('3', "TUBUP")));
      script.push_back(Client(Pkt('4', "Nu")));
    } else {
      // The first twelve characters of the row's name serve as file name, "endless ENQ " for
      // instance. They differ between the download rows, so no row meets a partial file of
      // another.
      script.push_back(Host(Pkt('3', "TDB" + std::string(r.fault).substr(0, 12))));
      script.push_back(Client(Ack('3')));
    }
    script.push_back(HostForever(r.forever));
    script.push_back(Client(r.answers));
    BPlusOutcome outcome = Run(script);
    EXPECT_FALSE(outcome.completed);
    EXPECT_EQ(sink.statuses, std::vector<std::string>{"Remote is not responding"});
  }
}

}  // namespace
