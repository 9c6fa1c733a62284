// The packet layer by itself: framing and quoting of every byte value in both
// quoting modes, the largest packet, and the reader's answers to faults.
#include <gtest/gtest.h>

#include "bplus/BPlusLink.h"
#include "bplus/HostFrames.h"
#include "bplus/RecordingSink.h"
#include "bplus/ScriptedLine.h"

namespace {

using namespace qvtest;

// Collects what one side writes so that another side can read it.
class Wire : public TransferLine {
 public:
  bool IsTelnet() const override { return false; }
  bool IsAborted() const override { return false; }
  // Hands over whatever is queued, up to capacity, and returns 0 at once when nothing is left. The
  // wait argument is ignored, so a test whose input runs dry ends immediately.
  int Receive(char* buffer, int capacity, int) override {
    int n = std::min<int>(capacity, static_cast<int>(in.size()));
    std::copy(in.begin(), in.begin() + n, buffer);
    in.erase(0, static_cast<size_t>(n));
    return n;
  }
  int OutputQueued() override { return 0; }
  bool WaitForOutputRoom() override { return true; }
  bool Write(const char* data, int count) override {
    out.append(data, static_cast<size_t>(count));
    return true;
  }
  void SetLineState(int) override {}
  void EndBinary(std::string*) override {}
  std::string in;
  std::string out;
};

// blockSize counts the packet's type letter as well: the default 1025 is 8 units of 128 bytes plus
// one, and 513 is 4 units plus one.
BPlusAgreement Agreement(bool crc, int blockSize = 1025) {
  BPlusAgreement a;
  a.window = 2;
  a.crc = crc;
  a.blockSize = blockSize;
  return a;
}

// Sends data from one link and reads it with another; returns the wire bytes.
std::string RoundTrip(const std::string& data, bool crc, bool quoteAll, std::string* received) {
  // Both links get the same agreement, but only the sender is told the quoting mode; the reader
  // has to undo either kind of quoting from the wire alone. The sender finishes before its output
  // is copied to the reader, so SendPacket must return without having seen an acknowledgement.
  Wire a, b;
  RecordingSink sink;
  CBinaryTransfer ioA(a, sink), ioB(b, sink);
  CBPlusLink sender(ioA, {}), reader(ioB, {});
  sender.Apply(Agreement(crc));
  reader.Apply(Agreement(crc));
  sender.SetQuoteAll(quoteAll);
  EXPECT_TRUE(sender.SendPacket(data));
  b.in = a.out;
  EXPECT_TRUE(reader.ReadPacket(false));
  *received = reader.packet();
  EXPECT_EQ(b.out, "") << "a good packet is answered by the caller, not the reader";
  return a.out;
}

// The round trip alone would miss a framing mistake made the same way in sender and reader.
// Comparing the wire with Frame, which builds its bytes apart from the link, catches that. The
// digit is '1' because a new link numbers its first packet 1.
TEST(BPlusLink, EveryByteValueRoundTripsInBothQuotingModesAndBothChecks) {
  const std::string all = EveryByte(256);
  for (bool quoteAll : {false, true})
    for (bool crc : {false, true}) {
      std::string received;
      std::string wire = RoundTrip(all, crc, quoteAll, &received);
      EXPECT_TRUE(SameBytes(received, all)) << quoteAll << crc;
      EXPECT_EQ(Hex(wire), Hex(Frame('1', all, crc ? Check::crc : Check::sum, quoteAll ? AllQuotes() : StartQuotes())))
          << "quote all " << quoteAll << ", crc " << crc;
    }
}

TEST(BPlusLink, QuotedBytesNeverAppearPlainOnTheWire) {
  const std::string all = EveryByte(256);
  for (bool quoteAll : {false, true}) {
    std::string received;
    std::string wire = RoundTrip(all, true, quoteAll, &received);
    // Past DLE 'B' digit: every DLE starts a pair, and the one plain ETX ends the data.
    std::set<unsigned char> quoted = quoteAll ? AllQuotes() : StartQuotes();
    int plainEtx = 0;
    // The walk goes on past the ETX, so the CRC bytes are held to the same rule: a check byte of
    // 0x03 sent plain would raise plainEtx to 2. The extra step after a DLE skips the second half
    // of the pair, which would otherwise be judged as a byte of its own.
    for (size_t i = 3; i < wire.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(wire[i]);
      if (c == 0x10) {
        ++i;
        continue;
      }
      if (c == 0x03) {
        ++plainEtx;
        continue;
      }
      EXPECT_FALSE(quoted.count(c)) << "plain " << int(c) << " at " << i << ", quote all " << quoteAll;
    }
    EXPECT_EQ(plainEtx, 1);
  }
}

TEST(BPlusLink, AFullPacketOfControlBytesQuotedThroughoutRoundTrips) {
  // Twice the block size plus framing and a quoted CRC: more than a buffer of
  // twice the block size could hold.
  std::string data(1025, '\x10');
  std::string received;
  std::string wire = RoundTrip(data, true, true, &received);
  EXPECT_TRUE(SameBytes(received, data));
  // Each of the 1025 DLE bytes becomes a pair, giving 2050, and DLE, 'B', the digit and the ETX
  // add 4, so 2054 is the least possible. The CRC bytes are left out of the sum because quoting
  // changes their length.
  EXPECT_GE(wire.size(), 2u * 1025 + 4);
}

TEST(BPlusLink, OurParameterAnswerFramesAsTheAnnouncedBytes) {
  Wire w;
  RecordingSink sink;
  CBinaryTransfer io(w, sink);
  CBPlusLink link(io, {});
  // After the host's '+' with digit '1', this side's answer carries '2'.
  w.in = Frame('1', StandardPlus(), Check::sum, AllQuotes());
  ASSERT_TRUE(link.ReadPacket(false));
  // Set after the host's packet is read, so it affects only the answer. Apply is not called here,
  // which leaves the link on its starting checksum.
  link.SetQuoteAll(true);
  ASSERT_TRUE(link.SendPacket(CBPlusParameters::Ours(1025, CBPlusQuoteSet::Start()).Build()));
  // A quoted control byte goes out as DLE and the value plus 0x40: 02 becomes 10 42 and 14 becomes
  // 10 54, while 2B and D4 stay plain. After the ETX (03), 10 48 is a single check byte of 08.
  EXPECT_EQ(Hex(w.out),
            "10 42 32 2B 10 42 10 42 10 48 10 41 10 41 10 40 10 54 10 40 D4 10 40 10 40 10 40 10 40 10 40 10 42 10 40 "
            "10 41 03 10 48");
}

TEST(BPlusLink, ReaderFaults) {
  // Nine bytes come before the ETX: DLE, 'B', '1' and the six letters. So good.substr(9) starts at
  // the ETX, and the corrupted row joins a changed last letter to the check bytes of the unchanged
  // text.
  const std::string good = Pkt('1', "NHELLO");
  struct Row {
    const char* fault;
    // Literals break after an escape such as \x10 when a hex digit follows; "\x10B1" in one piece
    // would be read as a longer escape. Where good comes after a fault, the same ReadPacket call
    // must recover and take it. Rows that expect Ack('0') rely on a new link counting 0 as its
    // last good digit.
    std::string in;
    std::string answer;  // what the reader writes
    bool taken;
  } rows[] = {
      {"a good packet is taken without an answer", good, "", true},
      {"a corrupted byte is answered NAK, the resend taken",
       "\x10"
       "B1NHELLP" +
           good.substr(9) + good,
       kNak, true},
      {"a packet longer than the block size is answered NAK once", Pkt('1', "N" + std::string(600, 'x')) + good, kNak,
       true},
      {"a DLE before no quoted value spoils the packet",
       "\x10"
       "B1N\x10\x01"
       "A\x03"
       "ab" +
           good,
       kNak, true},
      {"ETX outside a packet is an error", "\x03" + good, kNak, true},
      {"a packet out of sequence is an error", Pkt('5', "NHELLO") + good, kNak, true},
      {"a repeat of the last good packet is acknowledged again", Pkt('0', "Nold") + good, Ack('0'), true},
      {"a failure packet is taken with any digit", Pkt('7', "FEboom"), "", true},
      {"ENQ is answered with the last good packet's digit", "\x05" + good, Ack('0'), true},
      {"an acknowledgement with nothing outstanding is passed over", Ack('4') + good, "", true},
      {"a wait is no error", "\x10;" + good, "", true},
      {"text before the packet is passed over", "hello\r\n" + good, "", true},
      {"a missing check byte times out",
       "\x10"
       "B1NHELLO\x03",
       kNak, false},
      {"four DLE in a row give up at once", "\x10\x10\x10\x10" + good, "", false},
  };
  for (const Row& r : rows) {
    Wire w;
    RecordingSink sink;
    CBinaryTransfer io(w, sink);
    CBPlusLink link(io, {0, 1});  // one error survives
    // With 513 as the limit, the row of 600 'x' is too long; under the default 1025 it would fit.
    link.Apply(Agreement(true, 513));
    w.in = r.in;
    bool taken = link.ReadPacket(false);
    EXPECT_EQ(taken, r.taken) << r.fault;
    // The type letter picks the expected text. In the fault rows this also shows that nothing of
    // the spoiled or repeated packet is left in packet().
    if (taken) {
      EXPECT_EQ(link.packet()[0] == 'F' ? "FEboom" : "NHELLO", link.packet()) << r.fault;
    }
    EXPECT_EQ(Hex(w.out), Hex(r.answer)) << r.fault;
  }
}

TEST(BPlusLink, SequenceDigitsWrapPastNine) {
  Wire w;
  RecordingSink sink;
  CBinaryTransfer io(w, sink);
  CBPlusLink link(io, {});
  link.Apply(Agreement(true));
  // The digit is a single character, so 23 packets pass the wrap from 9 to 0 twice, at packets 10
  // and 20.
  for (int n = 1; n <= 23; ++n) {
    w.in = Pkt(Seq(n), "N" + std::to_string(n));
    ASSERT_TRUE(link.ReadPacket(false)) << n;
    ASSERT_EQ(link.packet(), "N" + std::to_string(n));
    ASSERT_TRUE(link.SendAck());
    ASSERT_EQ(w.out, Ack(Seq(n)));
    // Emptied each round so that the comparison sees one acknowledgement, not the whole series.
    w.out.clear();
  }
}

}  // namespace

TEST(BPlusLink, PlainRunsAreTakenUpToTheBlockSizeAndNoFurther) {
  // A run of plain bytes received at once, each side of the block size.
  for (size_t size : {512u, 513u, 514u}) {
    SCOPED_TRACE(size);
    // The letter N counts towards the size: at 513 the packet is N and 512 'x', exactly the agreed
    // block size, and 514 is one byte over.
    const std::string data = "N" + std::string(size - 1, 'x');
    const std::string good = Pkt('1', "NHELLO");
    Wire w;
    RecordingSink sink;
    CBinaryTransfer io(w, sink);
    CBPlusLink link(io, {0, 1});
    link.Apply(Agreement(true, 513));
    // The second packet carries the same digit and serves as the resend when the first is refused.
    // For the two sizes that fit, the single ReadPacket call returns with the first packet.
    w.in = Pkt('1', data) + good;
    ASSERT_TRUE(link.ReadPacket(false));
    if (size <= 513) {
      EXPECT_EQ(link.packet(), data);
      EXPECT_EQ(w.out, "");
    } else {
      EXPECT_EQ(Hex(w.out), Hex(kNak)) << "too long: answered NAK";
      EXPECT_EQ(link.packet(), "NHELLO") << "the packet sent again is taken";
    }
  }
}
