// The host's B Plus packet layer and "+" negotiation, against the published
// vectors and against the test peer's own framing.
#include <gtest/gtest.h>

#include "BPlusPeer.h"
#include "nifsim/BPlusFrame.h"
#include "nifsim/BPlusHost.h"

namespace nifsim::test {
namespace {

using F = BPlusFrame;
using P = BPlusPeer;

// Takes ints because a braced 0xD4 would be a narrowing error where char is signed, and builds the
// string byte by byte so that zeros are kept.
std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s += static_cast<char>(b);
  return s;
}

std::string MaskHex(const F::Mask& m) { return P::Hex(std::string(m.begin(), m.end())); }

std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

TEST(BPlusFrame, PublishedVectors) {
  // The check covers the digit, the data and the closing ETX, but not the DLE B in front, so the
  // vectors start at the digit.
  const std::string tdas = "7TDAS.C\x03";
  EXPECT_EQ(F::Checksum(tdas), 0x2A);
  EXPECT_EQ(F::Crc(tdas), 0x57FF);
  EXPECT_EQ(P::Sum(tdas), 0x2Au);
  EXPECT_EQ(P::Crc(tdas), 0x57FFu);

  std::string foo = "1TDBFOO.ZIP\x03";
  unsigned crc = P::Crc(foo);
  // The CRC goes on high byte first. Only in that order does running the CRC over the packet and
  // its own check come out at 0; swapped bytes would leave a remainder.
  foo += static_cast<char>(crc >> 8);
  foo += static_cast<char>(crc & 0xFF);
  EXPECT_EQ(F::Crc(foo), 0) << "a good packet leaves no CRC remainder";
  // The second argument of Crc is the value to go on from, so the result for the first four bytes
  // is the start value for the rest.
  EXPECT_EQ(F::Crc(std::string_view(foo).substr(4), F::Crc(std::string_view(foo).substr(0, 4))), 0)
      << "the CRC runs on in pieces";
}

TEST(BPlusFrame, CrcOfEveryLengthAndSplitMatchesTheBytewiseOne) {
  std::string bytes;
  uint32_t seed = 7;
  for (int i = 0; i < 1100; ++i) {
    // A fixed sequence gives the same bytes on each run. Bits 16 to 23 are taken because the low
    // bits of such a generator repeat after a short period.
    seed = seed * 1103515245u + 12345u;
    bytes += static_cast<char>(seed >> 16);
  }
  // The lengths fall just below, on and just above 8 and 16, where code that takes several bytes
  // at a step would change over to its tail, and 0 checks that no input leaves the start value.
  for (size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 63, 1024, 1100}) {
    const std::string_view data = std::string_view(bytes).substr(0, length);
    EXPECT_EQ(F::Crc(data), P::Crc(data)) << length;
    // For length 17 the cuts are 0, 5 and 17. The first and last feed one empty piece, which must
    // leave the running CRC as it was.
    for (size_t cut : {size_t{0}, length / 3, length}) {
      EXPECT_EQ(F::Crc(data.substr(cut), F::Crc(data.substr(0, cut))), P::Crc(data)) << length << " cut " << cut;
    }
  }
}

TEST(BPlusFrame, ThePlusAnswerWithDigitTwoFramesAsPublished) {
  // After DLE B and the digit 0x32, each control value is a pair: 2 is 10 42, 8 is 10 48 and 0x14
  // is 10 54. 0xD4 goes bare because quoting covers only 0x00 to 0x1F and 0x80 to 0x9F. Behind the
  // bare ETX comes the checksum 0x08, quoted as 10 48.
  const std::string want = Bytes({0x10, 0x42, 0x32, 0x2B, 0x10, 0x42, 0x10, 0x42, 0x10, 0x48, 0x10, 0x41, 0x10, 0x41,
                                  0x10, 0x40, 0x10, 0x54, 0x10, 0x40, 0xD4, 0x10, 0x40, 0x10, 0x40, 0x10, 0x40, 0x10,
                                  0x40, 0x10, 0x40, 0x10, 0x42, 0x10, 0x40, 0x10, 0x41, 0x03, 0x10, 0x48});
  const std::string plus = Bytes({0x2B, 2, 2, 8, 1, 1, 0, 0x14, 0, 0xD4, 0, 0, 0, 0, 0, 2, 0, 1});
  EXPECT_EQ(BPlusHost::PlusData(BPlusParams{}), plus) << "the host's default \"+\" is the client's start set";
  EXPECT_EQ(P::Hex(F::Frame('2', plus, false, F::Everything())), P::Hex(want));
  EXPECT_EQ(P::Hex(P::Frame('2', plus, false, P::QuoteAll())), P::Hex(want)) << "the test peer agrees";
}

TEST(BPlusFrame, EveryByteValueSurvivesQuotingInEachSet) {
  // Pairs the host's set with a predicate of the peer for the same bytes, so a wrong reading of
  // the mask shows up as a difference between the two framings.
  struct Row {
    const char* name;
    F::QuoteSet host;
    P::Quote peer;
  };
  F::Mask extra{0x14, 0x00, 0xD4, 0x02, 0x00, 0x00, 0x50, 0x00};
  const Row rows[] = {
      {"quote everything", F::Everything(), P::QuoteAll()},
      {"the start set", F::FromMask(F::LevelMask(1)), P::QuoteOnly("\x03\x05\x10\x11\x13\x15")},
      {"the start set with 0x1E, 0x91 and 0x93", F::FromMask(extra),
       P::QuoteOnly("\x03\x05\x10\x11\x13\x15\x1E\x91\x93")},
  };
  const std::string all = AllBytes();
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    for (bool crc : {false, true}) {
      std::string framed = F::Frame('5', all, crc, r.host);
      EXPECT_EQ(P::Hex(framed), P::Hex(P::Frame('5', all, crc, r.peer)));
      // No byte of the set goes out bare inside the data.
      std::string body = framed.substr(3, framed.find('\x03', 3) - 3);
      for (size_t i = 0; i < body.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(body[i]);
        if (c == 0x10) {
          ++i;
          continue;
        }
        EXPECT_FALSE(r.host[c]) << "bare " << P::Hex(std::string(1, static_cast<char>(c)));
      }
    }
  }
}

TEST(BPlusFrame, UnquoteTakesOnlyQuotedValues) {
  for (int x = 0; x < 256; ++x) {
    int v = F::Unquote(static_cast<unsigned char>(x));
    if (x < 0x40 || x >= 0x80) {
      EXPECT_EQ(v, -1) << "DLE " << P::Hex(std::string(1, static_cast<char>(x))) << " is no quoted value";
    } else {
      // 0x40 to 0x5F stand for 0x00 to 0x1F and 0x60 to 0x7F for 0x80 to 0x9F: 0x43 gives 0x03,
      // and 0x71 gives 0x91.
      EXPECT_EQ(v, x < 0x60 ? x - 0x40 : x + 0x20);
    }
  }
}

TEST(BPlusFrame, QuotingLevelsAndMaskBytes) {
  // Level 0 differs from level 1 only in the top bit of the first byte, 0x94 against 0x14, and
  // that bit is NUL.
  EXPECT_EQ(MaskHex(F::LevelMask(0)), "94 00 D4 00 00 00 00 00");
  EXPECT_EQ(MaskHex(F::LevelMask(1)), "14 00 D4 00 00 00 00 00");
  EXPECT_EQ(MaskHex(F::LevelMask(2)), "14 00 D4 00 00 00 50 00");
  EXPECT_EQ(MaskHex(F::LevelMask(3)), "FF FF FF FF FF FF FF FF");
  EXPECT_EQ(F::LevelMask(200), F::LevelMask(3)) << "a level above 3 counts as 3";
  // Mask bits run from the high bit down. The first four bytes cover 0x00 to 0x1F and the last
  // four 0x80 to 0x9F: 0x02 in the fourth byte is place 30, so 0x1E, and 0x50 in the seventh is
  // places 1 and 3 after 0x90, so 0x91 and 0x93.
  F::QuoteSet q = F::FromMask({0x14, 0x00, 0xD4, 0x02, 0x00, 0x00, 0x50, 0x00});
  std::string in;
  for (int c = 0; c < 256; ++c)
    if (q[c]) in += static_cast<char>(c);
  EXPECT_EQ(P::Hex(in), "03 05 10 11 13 15 1E 91 93");
}

// The client's "+" in these rows is the client's start set unless a row says otherwise.
TEST(BPlusFrame, NegotiationTable) {
  // The second and third bytes are the send and receive windows and the fourth is the block size
  // in units of 128 bytes; the rows with a client "+" of their own change only these.
  const std::string client = Bytes({0x2B, 2, 2, 8, 1, 1, 0, 0x14, 0, 0xD4, 0, 0, 0, 0, 0, 2, 0, 1});
  struct Row {
    const char* name;
    std::function<void(BPlusParams&)> host;
    std::string client;
    // The block counts the type byte of the packet as well, so size 8 gives 8 * 128 + 1 = 1025.
    int window, block;
    bool crc;
    int resume;
    bool info;
    const char* mask;
  };
  const Row rows[] = {
      {"start values on both sides", nullptr, client, 2, 1025, true, 2, true, "14 00 D4 00 00 00 00 00"},
      {"the send window is the least of the host's send and the client's receive window",
       [](BPlusParams& p) { p.windowSend = 1; }, client, 1, 1025, true, 2, true, "14 00 D4 00 00 00 00 00"},
      {"window 0 waits for each acknowledgement", [](BPlusParams& p) { p.windowSend = 0; }, client, 0, 1025, true, 2,
       true, "14 00 D4 00 00 00 00 00"},
      {"the client's receive window 0 holds the host back", nullptr,
       Bytes({0x2B, 2, 0, 8, 1, 1, 0, 0x14, 0, 0xD4, 0, 0, 0, 0, 0, 2, 0, 1}), 0, 1025, true, 2, true,
       "14 00 D4 00 00 00 00 00"},
      {"block size 0 stands for 512", [](BPlusParams& p) { p.blockSize = 0; }, client, 2, 513, true, 2, true,
       "14 00 D4 00 00 00 00 00"},
      {"block size 4", [](BPlusParams& p) { p.blockSize = 4; }, client, 2, 513, true, 2, true,
       "14 00 D4 00 00 00 00 00"},
      {"block size 16 is cut to the client's 8", [](BPlusParams& p) { p.blockSize = 16; }, client, 2, 1025, true, 2,
       true, "14 00 D4 00 00 00 00 00"},
      {"block size 16 on both sides", [](BPlusParams& p) { p.blockSize = 16; },
       Bytes({0x2B, 2, 2, 16, 1, 1, 0, 0x14, 0, 0xD4, 0, 0, 0, 0, 0, 2, 0, 1}), 2, 2049, true, 2, true,
       "14 00 D4 00 00 00 00 00"},
      {"check method 0 keeps the checksum", [](BPlusParams& p) { p.checkMethod = 0; }, client, 2, 1025, false, 2, true,
       "14 00 D4 00 00 00 00 00"},
      {"the host's quote bytes add 0x1E, 0x91 and 0x93",
       [](BPlusParams& p) { p.quoteMask = {0x14, 0x00, 0xD4, 0x02, 0x00, 0x00, 0x50, 0x00}; }, client, 2, 1025, true, 2,
       true, "14 00 D4 02 00 00 50 00"},
      {"download resume 0", [](BPlusParams& p) { p.downloadResume = 0; }, client, 2, 1025, true, 0, true,
       "14 00 D4 00 00 00 00 00"},
      {"download resume 1", [](BPlusParams& p) { p.downloadResume = 1; }, client, 2, 1025, true, 1, true,
       "14 00 D4 00 00 00 00 00"},
      {"file information 0", [](BPlusParams& p) { p.fileInfo = 0; }, client, 2, 1025, true, 2, false,
       "14 00 D4 00 00 00 00 00"},
      {"a 6-byte \"+\" leaves resume and file information at 0 and takes quoting from its level",
       [](BPlusParams& p) { p.plusLength = 6; }, client, 2, 1025, true, 0, false, "14 00 D4 00 00 00 00 00"},
      {"a 1-byte \"+\": window 0, 512 bytes, checksum, NUL quoted by level 0", [](BPlusParams& p) { p.plusLength = 1; },
       client, 0, 513, false, 0, false, "94 00 D4 00 00 00 00 00"},
      {"parameter bytes of 255 are clamped",
       [](BPlusParams& p) {
         // With each of these at 255 the outcome must equal the start values, so an oversized byte
         // may neither wrap round nor beat what the client offers.
         p.windowSend = p.windowReceive = p.blockSize = p.checkMethod = p.transport = 255;
         p.downloadResume = p.uploadResume = p.fileInfo = 255;
       },
       client, 2, 1025, true, 2, true, "14 00 D4 00 00 00 00 00"},
      {"a window above the five slots is cut to four", [](BPlusParams& p) { p.windowSend = 9; },
       Bytes({0x2B, 9, 9, 8, 1, 1, 0, 0x14, 0, 0xD4, 0, 0, 0, 0, 0, 2, 0, 1}), 4, 1025, true, 2, true,
       "14 00 D4 00 00 00 00 00"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    BPlusParams p;
    // A row without a function keeps the default parameters; calling an empty std::function would
    // throw.
    if (r.host) r.host(p);
    // The host's parameters are written out and parsed back before they are negotiated, so the
    // effects of plusLength and of clamping are part of the result.
    BPlusNegotiated n =
        BPlusHost::Negotiate(BPlusHost::ParsePlus(BPlusHost::PlusData(p)), BPlusHost::ParsePlus(r.client));
    EXPECT_EQ(n.sendWindow, r.window);
    EXPECT_EQ(n.blockSize, r.block);
    EXPECT_EQ(n.crc, r.crc);
    EXPECT_EQ(n.downloadResume, r.resume);
    // The client's upload resume byte is 0 in each row, so even the host's 255 has to come out as
    // 0.
    EXPECT_EQ(n.uploadResume, 0);
    EXPECT_EQ(n.fileInfo, r.info);
    EXPECT_EQ(MaskHex(n.quoteMask), r.mask);
  }
}

TEST(BPlusFrame, AShortPlusGoesOutCut) {
  BPlusParams p;
  // The length counts the type byte: 6 leaves "+" and five parameters, which cuts off the quote
  // mask and what follows it.
  p.plusLength = 6;
  EXPECT_EQ(P::Hex(BPlusHost::PlusData(p)), "2B 02 02 08 01 01");
  p.plusLength = 0;
  EXPECT_EQ(P::Hex(BPlusHost::PlusData(p)), "2B") << "at least the type byte";
}

}  // namespace
}  // namespace nifsim::test
