// The packet checks against the published example and the host-side reference.
#include <gtest/gtest.h>

#include <random>

#include "bplus/BPlusCheck.h"
#include "bplus/HostFrames.h"
#include "platform/File.h"
#include "support/TempDir.h"

namespace {

// Feeds one byte at a time from a sum of zero. Reading the bytes as unsigned keeps values above
// 0x7F from being sign-extended.
uint8_t Checksum(std::string_view s) {
  uint8_t sum = 0;
  for (unsigned char c : s) sum = BPlusChecksumUpdate(sum, c);
  return sum;
}

TEST(BPlusChecks, PublishedExampleGivesChecksum2AAndCrc57FF) {
  // In ASCII this is "7TDAS.C" followed by ETX, so both checks cover the digit, the data and the
  // closing ETX.
  const std::string packet = qvtest::Bytes({0x37, 0x54, 0x44, 0x41, 0x53, 0x2E, 0x43, 0x03});
  EXPECT_EQ(Checksum(packet), 0x2A);
  EXPECT_EQ(BPlusCrcUpdate(kBPlusCrcInitial, packet.data(), packet.size()), 0x57FF);
}

TEST(BPlusChecks, CrcOverPacketAndItsOwnCrcBytesIsZero) {
  std::string covered = "1TDBFOO.ZIP\x03";
  uint16_t crc = BPlusCrcUpdate(kBPlusCrcInitial, covered.data(), covered.size());
  // High byte first: in this order the CRC run over its own bytes ends at zero, and swapping them
  // would break that.
  covered += static_cast<char>(crc >> 8);
  covered += static_cast<char>(crc & 0xFF);
  EXPECT_EQ(BPlusCrcUpdate(kBPlusCrcInitial, covered.data(), covered.size()), 0);
}

TEST(BPlusChecks, BlockCrcMatchesByteByByteAtEveryLengthAndAlignment) {
  // The eight-byte steps must give what one byte at a time gives, including
  // the tails that are not a multiple of eight.
  std::mt19937 rng(7);
  // A fixed seed gives the same data on each run, so a failing start and length can be repeated.
  std::string data(300, '\0');
  for (char& c : data) c = static_cast<char>(rng());
  // Starts 0 to 8 cover each alignment to eight. Lengths grow by 13, which shares no factor with
  // 8, so all tail lengths from 0 to 7 occur.
  for (size_t start = 0; start < 9; ++start)
    for (size_t len = 0; len + start <= data.size(); len += 13) {
      std::string_view piece(data.data() + start, len);
      uint16_t one = kBPlusCrcInitial;
      for (unsigned char c : piece) one = BPlusCrcUpdate(one, c);
      ASSERT_EQ(BPlusCrcUpdate(kBPlusCrcInitial, piece.data(), piece.size()), one) << start << "+" << len;
      // Compared with the separate reference as well, since both forms of the update could share
      // one mistake.
      ASSERT_EQ(one, qvtest::RefCrc(piece)) << start << "+" << len;
    }
}

TEST(BPlusChecks, ChecksumMatchesReferenceOverEveryByteValue) {
  std::string all = qvtest::EveryByte(256);
  for (size_t n = 0; n <= all.size(); n += 17)
    EXPECT_EQ(Checksum(all.substr(0, n)), qvtest::RefChecksum(all.substr(0, n)));
}

TEST(BPlusChecks, FileCrcCoversTheWholeContentAcrossBlocks) {
  qvtest::TempDir dir;
  // Three full 64 KB lengths and an 11-byte tail, so a lost or doubled block edge would change the
  // CRC.
  std::string content = qvtest::EveryByte(3 * 65536 + 11);
  qvtest::WriteFileBytes(dir.file("f"), content);
  qv::File f;
  ASSERT_TRUE(f.Open(dir.file("f"), qv::File::modeRead));
  f.Seek(100, qv::File::Whence::begin);  // the CRC always starts at the beginning
  uint64_t size = 0;
  uint16_t crc = 0;
  ASSERT_TRUE(BPlusFileCrc(f, &size, &crc));
  EXPECT_EQ(size, content.size());
  EXPECT_EQ(crc, qvtest::RefCrc(content));
}

}  // namespace
