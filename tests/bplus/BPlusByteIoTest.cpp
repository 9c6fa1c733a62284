// Byte input and output of a binary transfer: whole-buffer reads, batching,
// 0xFF doubled on Telnet only, the serial output-queue limits, the abort flag
// and the hand-back of unread bytes at the end.
#include <gtest/gtest.h>

#include <deque>

#include "bplus/BinaryTransfer.h"
#include "bplus/RecordingSink.h"

namespace {

// A line whose output queue drains by a fixed step per transmit event.
class FakeLine : public TransferLine {
 public:
  bool IsTelnet() const override { return telnet; }
  bool IsAborted() const override { return aborted; }
  // Gives at most one chunk per call and ignores the time-out: -1 when aborted, 0 when nothing is
  // queued. A chunk has to fit the capacity, as the part past it is dropped.
  int Receive(char* buffer, int capacity, int) override {
    ++receives;
    if (aborted) return -1;
    if (chunks.empty()) return 0;
    std::string c = chunks.front();
    chunks.pop_front();
    int n = std::min<int>(capacity, static_cast<int>(c.size()));
    std::copy(c.begin(), c.begin() + n, buffer);
    return n;
  }
  int OutputQueued() override { return queued; }
  // Each call stands for one transmit event and takes drain bytes off the queue, never below zero.
  // On the wait numbered carrierLostAtWait the line aborts instead and the queue stays as it was.
  bool WaitForOutputRoom() override {
    ++waits;
    if (carrierLostAtWait && waits == carrierLostAtWait) {
      aborted = true;
      return false;
    }
    queued = std::max(0, queued - drain);
    return true;
  }
  // Notes the bytes and the queue depth at that moment. It doesn't add to queued, so a test's
  // numbers change through waits alone.
  bool Write(const char* data, int count) override {
    writes.emplace_back(data, static_cast<size_t>(count));
    queuedAtWrite.push_back(queued);
    return true;
  }
  void SetLineState(int) override {}
  void EndBinary(std::string* rest) override {
    ++ends;
    *rest = binaryRest;
  }

  bool telnet = false;
  bool aborted = false;
  std::deque<std::string> chunks;
  int queued = 0;
  int drain = 1000;
  // Counted from 1; 0 means the carrier is never lost.
  int carrierLostAtWait = 0;
  int receives = 0;
  int waits = 0;
  int ends = 0;
  std::vector<std::string> writes;
  std::vector<int> queuedAtWrite;
  std::string binaryRest;
};

// Joins the writes, for tests that care about the byte stream and not about how it was divided.
std::string All(const std::vector<std::string>& writes) {
  std::string s;
  for (const auto& w : writes) s += w;
  return s;
}

TEST(BPlusByteIo, GetByteTakesTheWholeBinaryBufferInOneMove) {
  FakeLine line;
  qvtest::RecordingSink sink;
  // The first chunk is as large as the receive buffer, so 12800 GetByte calls must cost a single
  // Receive; the next byte then needs a second one.
  line.chunks = {std::string(12800, 'a'), "bc"};
  CBinaryTransfer io(line, sink);
  for (int i = 0; i < 12800; ++i) ASSERT_EQ(io.GetByte(100), 'a');
  EXPECT_EQ(line.receives, 1);
  EXPECT_EQ(io.GetByte(100), 'b');
  EXPECT_EQ(line.receives, 2);
  EXPECT_EQ(io.GetByte(100), 'c');
  // Both chunks are used up, so Receive returns 0, which GetByte reports as a time-out and not as
  // an abort.
  EXPECT_EQ(io.GetByte(0), CBinaryTransfer::kTimedOut);
}

TEST(BPlusByteIo, AbortFailsReadsAtOnceEvenWithBytesBuffered) {
  FakeLine line;
  qvtest::RecordingSink sink;
  line.chunks = {"xyz"};
  CBinaryTransfer io(line, sink);
  EXPECT_EQ(io.GetByte(100), 'x');
  // 'y' and 'z' are still buffered here; the next read must fail all the same.
  line.aborted = true;
  EXPECT_EQ(io.GetByte(100), CBinaryTransfer::kAborted);
  EXPECT_FALSE(io.PutByte('a'));
  EXPECT_FALSE(io.WriteBlock("ab"));
  EXPECT_TRUE(line.writes.empty());
  EXPECT_TRUE(io.WriteBlockDespiteAbort("F"));  // the one notice still owed
  EXPECT_EQ(All(line.writes), "F");
}

TEST(BPlusByteIo, FFIsDoubledOnTelnetAndOnlyThere) {
  // The length is given explicitly, and the literal is split because "\xFFb" would be read as one
  // longer hex escape.
  const std::string block(
      "a\xFF"
      "b\xFF\xFF",
      5);
  // Sends 0xFF through a lone PutByte, a block, a batch and the write that ignores an abort.
  // Serial gives 9 bytes; Telnet doubles the six 0xFF among them and gives 15.
  for (bool telnet : {false, true}) {
    FakeLine line;
    line.telnet = telnet;
    qvtest::RecordingSink sink;
    CBinaryTransfer io(line, sink);
    ASSERT_TRUE(io.PutByte(0xFF));
    ASSERT_TRUE(io.WriteBlock(block));
    io.BeginBatch();
    ASSERT_TRUE(io.PutByte(0xFF));
    ASSERT_TRUE(io.PutByte('z'));
    ASSERT_TRUE(io.Flush());
    ASSERT_TRUE(io.WriteBlockDespiteAbort("\xFF"));
    std::string expected = telnet ? std::string(
                                        "\xFF\xFF"
                                        "a\xFF\xFF"
                                        "b\xFF\xFF\xFF\xFF"
                                        "\xFF\xFF"
                                        "z"
                                        "\xFF\xFF")
                                  : std::string(
                                        "\xFF"
                                        "a\xFF"
                                        "b\xFF\xFF"
                                        "\xFF"
                                        "z"
                                        "\xFF");
    EXPECT_EQ(All(line.writes), expected) << (telnet ? "telnet" : "serial");
  }
}

TEST(BPlusByteIo, ABlockIsOneWriteEvenWhenLargerThanTheBatch) {
  FakeLine line;
  qvtest::RecordingSink sink;
  CBinaryTransfer io(line, sink);
  std::string packet(2058, '\x10');  // a full quoted packet is more than 2000 bytes
  ASSERT_TRUE(io.WriteBlock(packet));
  ASSERT_EQ(line.writes.size(), 1u);
  EXPECT_EQ(line.writes[0], packet);
}

TEST(BPlusByteIo, BatchedBytesGoOutInBlocksOfAtMost2000) {
  FakeLine line;
  qvtest::RecordingSink sink;
  CBinaryTransfer io(line, sink);
  io.BeginBatch();
  // 4500 bytes fill two batches of 2000, which go out on their own; the last 500 need the Flush.
  for (int i = 0; i < 4500; ++i) ASSERT_TRUE(io.PutByte(static_cast<uint8_t>('a' + i % 26)));
  EXPECT_EQ(line.writes.size(), 2u);  // two full batches so far, the rest waits
  ASSERT_TRUE(io.Flush());
  ASSERT_EQ(line.writes.size(), 3u);
  for (const auto& w : line.writes) EXPECT_LE(w.size(), 2000u);
  EXPECT_EQ(All(line.writes).size(), 4500u);
  ASSERT_TRUE(io.PutByte('!'));  // Flush ended the batch: this goes out alone
  EXPECT_EQ(line.writes.back(), "!");
}

TEST(BPlusByteIo, SerialWritesWaitForRoomInTheOutputQueue) {
  {
    FakeLine line;
    qvtest::RecordingSink sink;
    CBinaryTransfer io(line, sink);
    line.queued = 12783;  // one above the single-byte limit
    line.drain = 1;
    ASSERT_TRUE(io.PutByte('a'));
    EXPECT_EQ(line.waits, 1);
    EXPECT_EQ(line.queuedAtWrite.back(), 12782);
  }
  {
    FakeLine line;
    qvtest::RecordingSink sink;
    CBinaryTransfer io(line, sink);
    // The queue goes 12000, 11900, 11800, 11700. At 11800 it is still above 11784, so a third wait
    // is needed before the block is written.
    line.queued = 12000;
    line.drain = 100;
    ASSERT_TRUE(io.WriteBlock(std::string(1000, 'b')));  // needs the queue at 11784 or less
    EXPECT_EQ(line.waits, 3);
    EXPECT_EQ(line.queuedAtWrite.back(), 11700);
  }
  {
    FakeLine line;  // Telnet has no queue to watch
    line.telnet = true;
    // Far above both serial limits tested before, so any look at the queue would show up as a
    // wait.
    line.queued = 20000;
    qvtest::RecordingSink sink;
    CBinaryTransfer io(line, sink);
    ASSERT_TRUE(io.WriteBlock("abc"));
    ASSERT_TRUE(io.PutByte('d'));
    EXPECT_EQ(line.waits, 0);
  }
}

TEST(BPlusByteIo, CarrierLossWhileWaitingForRoomFailsTheWriteAndEverythingAfter) {
  FakeLine line;
  qvtest::RecordingSink sink;
  CBinaryTransfer io(line, sink);
  // The first wait leaves 12783, still too full for three bytes; the second one loses the carrier,
  // so nothing is written.
  line.queued = 12784;
  line.drain = 1;
  line.carrierLostAtWait = 2;
  line.chunks = {"x"};
  EXPECT_FALSE(io.WriteBlock("abc"));
  EXPECT_TRUE(line.writes.empty());
  // The chunk "x" is ready on the line, but the abort comes first.
  EXPECT_EQ(io.GetByte(100), CBinaryTransfer::kAborted);
  EXPECT_FALSE(io.Flush());
}

TEST(BPlusByteIo, EndHandsBackUnreadBytesThenTheLinesRestOnce) {
  FakeLine line;
  qvtest::RecordingSink sink;
  line.chunks = {
      "\x03"
      "\r\nNext prompt: "};
  line.binaryRest = "more";
  {
    // End is called twice and the destructor runs after it, yet the line leaves binary mode once
    // and the bytes are handed back once. The 0x03 was read and so isn't part of them.
    CBinaryTransfer io(line, sink);
    EXPECT_EQ(io.GetByte(100), 0x03);
    io.End();
    io.End();
  }
  EXPECT_EQ(line.ends, 1);
  EXPECT_EQ(sink.handBacks, 1);
  EXPECT_EQ(sink.handedBack, "\r\nNext prompt: more");
}

TEST(BPlusByteIo, NothingLeftMeansNoHandBackButTheLineStillLeavesBinaryMode) {
  FakeLine line;
  qvtest::RecordingSink sink;
  { CBinaryTransfer io(line, sink); }
  // No End call here: the destructor alone has to bring the line out of binary mode.
  EXPECT_EQ(line.ends, 1);
  EXPECT_EQ(sink.handBacks, 0);
}

TEST(BPlusByteIo, ProgressCountsFromTheResumeOffsetAndFlagsTheFirstReport) {
  FakeLine line;
  qvtest::RecordingSink sink;
  CBinaryTransfer io(line, sink);
  io.ReportFileStarted();
  // Restarting makes no event itself; it sets the base and marks the next report as first. From
  // 1000, adding 100 reports 1100 and adding 50 reports 1150; after the restart at 0, adding 10
  // reports 10 as first again.
  io.RestartProgress(1000);
  io.ReportFileSize(5000);
  io.AddProgress(100);
  io.AddProgress(50);
  io.RestartProgress(0);
  io.AddProgress(10);
  std::vector<std::string> expected = {"file", "size 5000", "progress first 1100/5000", "progress 1150/5000",
                                       "progress first 10/5000"};
  EXPECT_EQ(sink.events, expected);
}

}  // namespace
