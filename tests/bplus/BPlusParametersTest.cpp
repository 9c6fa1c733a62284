// The "+" exchange: this side's packet, reading short and odd host packets,
// and the values both sides agree on, over the host parameter sets.
#include <gtest/gtest.h>

#include "bplus/BPlusParameters.h"
#include "bplus/HostFrames.h"

namespace {

using qvtest::Bytes;

// The size 1025 is sent in units of 128 without the extra byte: (1025 - 1) / 128 = 8. The eight
// quote bytes start after the level and a 0.
TEST(BPlusParameters, OurPacketWithTheStartSetIsTheAnnouncedBytes) {
  std::string ours = CBPlusParameters::Ours(1025, CBPlusQuoteSet::Start()).Build();
  EXPECT_EQ(qvtest::Hex(ours), "2B 02 02 08 01 01 00 14 00 D4 00 00 00 00 00 02 00 01");
}

// The level is the highest that a byte in the set calls for. Level 3 takes in whatever the lower
// levels do not cover, so 0x1E gives 3 although it is a smaller value than 0x91.
TEST(BPlusParameters, DefaultQuotingLevelFollowsTheHighestQuotedByte) {
  struct Row {
    const char* fault;
    std::vector<uint8_t> added;
    uint8_t level;
  } rows[] = {
      {"the start set alone is announced as level 1", {}, 1}, {"NUL makes the set level 0", {0x00}, 0},
      {"0x91 and 0x93 make it level 2", {0x91, 0x93}, 2},     {"NUL does not outrank 0x91", {0x00, 0x91}, 2},
      {"any other control byte makes it level 3", {0x1E}, 3}, {"any other high byte makes it level 3", {0x80}, 3},
  };
  for (const Row& r : rows) {
    CBPlusQuoteSet set = CBPlusQuoteSet::Start();
    for (uint8_t b : r.added) set.Add(b);
    EXPECT_EQ(set.DefaultLevel(), r.level) << r.fault;
  }
}

TEST(BPlusParameters, QuoteBytesPutTheLowestValueInTheTopBit) {
  // Bytes 0 to 3 cover values 0x00 to 0x1F and bytes 4 to 7 cover 0x80 to 0x9F, eight to a byte.
  // So 0x80 in byte 0 is value 0x00 and 0x01 in byte 3 is 0x1F. Byte 6 starts at 0x90, and 0x50
  // (0101 0000) sets its second and fourth places, 0x91 and 0x93.
  uint8_t bytes[8] = {0x80, 0x00, 0x00, 0x01, 0x00, 0x00, 0x50, 0x00};
  CBPlusQuoteSet set = CBPlusQuoteSet::FromBytes(bytes);
  EXPECT_TRUE(set.Quotes(0x00));
  EXPECT_TRUE(set.Quotes(0x1F));
  EXPECT_TRUE(set.Quotes(0x91));
  EXPECT_TRUE(set.Quotes(0x93));
  EXPECT_FALSE(set.Quotes(0x01));
  EXPECT_FALSE(set.Quotes(0x92));
  // 0x41 lies outside both ranges, so no quote byte can express it.
  EXPECT_FALSE(set.Quotes(0x41));
  uint8_t back[8];
  set.ToBytes(back);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 8), std::string(reinterpret_cast<char*>(bytes), 8));
}

// One host parameter set: this side's answer and what is then in force.
struct NegotiationRow {
  const char* fault;
  std::string host;
  std::string answer;  // this side's 18 bytes
  int window;
  bool crc;
  int blockSize;
  int downloadResume;
  bool fileInformation;
};

// Takes nine numbers, the level and then eight quote bytes. Seven bytes in front, eight quote
// bytes and three at the end make the 18 of a full answer; a shorter list would shift the last
// three.
std::string Answer(std::initializer_list<int> quoteLevelAndBytes) {
  // '+', 2, 2, 8, 1, then the level, 0, the eight quote bytes, 2, 0, 1.
  std::vector<int> v(quoteLevelAndBytes);
  std::string s = Bytes({'+', 2, 2, 8, 1, v[0], 0});
  for (size_t i = 1; i < v.size(); ++i) s += static_cast<char>(v[i]);
  return s + Bytes({2, 0, 1});
}

const std::string kStartAnswer = Answer({1, 0x14, 0, 0xD4, 0, 0, 0, 0, 0});

// Needs eight quote bytes as well, since dr, ur and fi are found by position. The arguments are
// not checked, so rows can pass values outside what this side offers. Short packets are built with
// Bytes instead.
std::string HostPlus(int ws, int wr, int bs, int cm, int dq, std::initializer_list<int> quotes, int dr, int ur,
                     int fi) {
  std::string s = Bytes({'+', ws, wr, bs, cm, dq, 0});
  for (int q : quotes) s += static_cast<char>(q);
  return s + Bytes({dr, ur, fi});
}

const std::initializer_list<int> kStartQuotes = {0x14, 0, 0xD4, 0, 0, 0, 0, 0};

// Agreed values are capped by this side's offer: a host block size of 16 is held to 8 and gives 8
// * 128 + 1 = 1025. A size of 0 counts as 4 and gives 513. A packet cut short has its missing
// fields read as 0. If it ends before the quote bytes, its level supplies the set: level 0 adds
// NUL, turning the first start byte 0x14 into 0x94. If it ends among them, the bytes present
// count, and 0x01 in the fourth raises the answer to level 3.
std::vector<NegotiationRow> Rows() {
  return {
      {"a host like this side gets window 2, CRC, 1024-byte blocks", HostPlus(2, 2, 8, 1, 1, kStartQuotes, 2, 0, 1),
       kStartAnswer, 2, true, 1025, 2, true},
      {"window receive 0 means one packet at a time", HostPlus(2, 0, 8, 1, 1, kStartQuotes, 2, 0, 1), kStartAnswer, 0,
       true, 1025, 2, true},
      {"window receive 1", HostPlus(1, 1, 8, 1, 1, kStartQuotes, 2, 0, 1), kStartAnswer, 1, true, 1025, 2, true},
      {"the window is taken from the host's receive window, not its send window",
       HostPlus(0, 2, 8, 1, 1, kStartQuotes, 2, 0, 1), kStartAnswer, 2, true, 1025, 2, true},
      {"block size 0 means 512 bytes, not a block of 1", HostPlus(2, 2, 0, 1, 1, kStartQuotes, 2, 0, 1), kStartAnswer,
       2, true, 513, 2, true},
      {"block size 4", HostPlus(2, 2, 4, 1, 1, kStartQuotes, 2, 0, 1), kStartAnswer, 2, true, 513, 2, true},
      {"block size 16 is held to this side's 8", HostPlus(2, 2, 16, 1, 1, kStartQuotes, 2, 0, 1), kStartAnswer, 2, true,
       1025, 2, true},
      {"check method 0 keeps the checksum", HostPlus(2, 2, 8, 0, 1, kStartQuotes, 2, 0, 1), kStartAnswer, 2, false,
       1025, 2, true},
      {"the host's masks add 0x1E, 0x91 and 0x93 to the answer",
       HostPlus(2, 2, 8, 1, 3, {0x14, 0x00, 0xD4, 0x02, 0x00, 0x00, 0x50, 0x00}, 2, 0, 1),
       Answer({3, 0x14, 0x00, 0xD4, 0x02, 0x00, 0x00, 0x50, 0x00}), 2, true, 1025, 2, true},
      {"download resume 0 turns resuming off", HostPlus(2, 2, 8, 1, 1, kStartQuotes, 0, 0, 1), kStartAnswer, 2, true,
       1025, 0, true},
      {"download resume 1", HostPlus(2, 2, 8, 1, 1, kStartQuotes, 1, 0, 1), kStartAnswer, 2, true, 1025, 1, true},
      {"file information 0", HostPlus(2, 2, 8, 1, 1, kStartQuotes, 2, 0, 0), kStartAnswer, 2, true, 1025, 2, false},
      {"a 6-byte packet takes its quotes from its level 0 (NUL) and the rest as 0", Bytes({'+', 1, 1, 8, 1, 0}),
       Answer({0, 0x94, 0, 0xD4, 0, 0, 0, 0, 0}), 1, true, 1025, 0, false},
      {"a 6-byte packet of level 2 adds 0x91 and 0x93", Bytes({'+', 1, 1, 8, 1, 2}),
       Answer({2, 0x14, 0, 0xD4, 0, 0, 0, 0x50, 0}), 1, true, 1025, 0, false},
      {"a 1-byte packet is all zeros: no window, checksum, 512 bytes", Bytes({'+'}),
       Answer({0, 0x94, 0, 0xD4, 0, 0, 0, 0, 0}), 0, false, 513, 0, false},
      {"a packet cut inside the quote bytes keeps the bytes it has",
       Bytes({'+', 2, 2, 8, 1, 1, 0, 0x14, 0x00, 0xD4, 0x01}), Answer({3, 0x14, 0, 0xD4, 0x01, 0, 0, 0, 0}), 2, true,
       1025, 0, false},
      {"parameter bytes of 255 are held to what this side offers", std::string(1, '+') + std::string(17, '\xFF'),
       Answer({3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 2, true, 1025, 2, true},
      {"a quoting level above 3 quotes everything", Bytes({'+', 2, 2, 8, 1, 200}),
       Answer({3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 2, true, 1025, 0, false},
  };
}

TEST(BPlusParameters, NegotiationOverHostParameterSets) {
  for (const NegotiationRow& r : Rows()) {
    CBPlusParameters theirs = CBPlusParameters::Parse(r.host);
    CBPlusQuoteSet quotes = CBPlusQuoteSet::Start();
    // Merging adds the host's quotes to the start set and takes nothing away, so the answer keeps
    // the start bytes even for a host that asks for fewer. The answer is built from the merged
    // set, which is why the host's packet is parsed first.
    quotes.Merge(theirs.quotes);
    EXPECT_EQ(qvtest::Hex(CBPlusParameters::Ours(1025, quotes).Build()), qvtest::Hex(r.answer)) << r.fault;
    BPlusAgreement a = AgreeParameters(theirs, 1025);
    EXPECT_EQ(a.window, r.window) << r.fault;
    EXPECT_EQ(a.crc, r.crc) << r.fault;
    EXPECT_EQ(a.blockSize, r.blockSize) << r.fault;
    // This and uploadResume stay 0 in all rows, even the one where the host sends 255 in its
    // parameter bytes, because this side offers 0 for both.
    EXPECT_EQ(a.transportLayer, 0) << r.fault;
    EXPECT_EQ(a.downloadResume, r.downloadResume) << r.fault;
    EXPECT_EQ(a.uploadResume, 0) << r.fault;
    EXPECT_EQ(a.fileInformation, r.fileInformation) << r.fault;
  }
}

// The first host offers 2 units, so 2 * 128 + 1 = 257 is agreed. Passing that on makes the next
// offer (257 - 1) / 128 = 2, and the 8 the host then asks for is held to 2. A later exchange
// therefore cannot raise the block size again.
TEST(BPlusParameters, ASecondExchangeOffersTheBlockSizeAgreedBefore) {
  BPlusAgreement first = AgreeParameters(CBPlusParameters::Parse(Bytes({'+', 2, 2, 2, 1, 1})), 1025);
  EXPECT_EQ(first.blockSize, 257);
  EXPECT_EQ(CBPlusParameters::Ours(first.blockSize, CBPlusQuoteSet::Start()).blockSize, 2);
  EXPECT_EQ(AgreeParameters(CBPlusParameters::Parse(Bytes({'+', 2, 2, 8, 1, 1})), first.blockSize).blockSize, 257);
}

}  // namespace
