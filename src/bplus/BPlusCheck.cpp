/*
 * Computes a CRC over a byte, a buffer or a whole file from lookup tables built on first use. The
 * buffer form takes eight bytes per step and leaves the last few to the byte form. The file form
 * carries the register from block to block, so short reads do not change the result.
 */
#include "bplus/BPlusCheck.h"

#include <array>
#include <vector>

#include "platform/File.h"

namespace {

// tables[k][b]: the CRC register after byte b followed by k zero bytes,
// starting from 0. Eight of them take eight bytes per step.
struct CrcTables {
  std::array<std::array<uint16_t, 256>, 8> t{};
  CrcTables() {
    for (unsigned b = 0; b < 256; ++b) {
      unsigned c = b << 8;
      for (int i = 0; i < 8; ++i) c = (c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1;
      t[0][b] = static_cast<uint16_t>(c);
    }
    for (int k = 1; k < 8; ++k)
      for (unsigned b = 0; b < 256; ++b) {
        uint16_t prev = t[k - 1][b];
        // Feeds one more zero byte to the previous entry: t[0][1] is 0x1021, so t[1][1] is 0x2100
        // ^ t[0][0x10] = 0x3331.
        t[k][b] = static_cast<uint16_t>((prev << 8) ^ t[0][prev >> 8]);
      }
  }
};

const CrcTables& Tables() {
  static const CrcTables tables;
  return tables;
}

}  // namespace

uint16_t BPlusCrcUpdate(uint16_t crc, uint8_t byte) {
  return static_cast<uint16_t>((crc << 8) ^ Tables().t[0][(crc >> 8) ^ byte]);
}

uint16_t BPlusCrcUpdate(uint16_t crc, const void* data, size_t count) {
  const auto& t = Tables().t;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (count >= 8) {
    // The old register mixes only into the first two bytes; each table number is how many of the
    // eight bytes still follow.
    uint8_t b0 = static_cast<uint8_t>(p[0] ^ (crc >> 8));
    uint8_t b1 = static_cast<uint8_t>(p[1] ^ (crc & 0xFF));
    crc = static_cast<uint16_t>(t[7][b0] ^ t[6][b1] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^
                                t[0][p[7]]);
    p += 8;
    count -= 8;
  }
  while (count-- > 0) crc = BPlusCrcUpdate(crc, *p++);
  return crc;
}

bool BPlusFileCrc(qv::File& file, uint64_t* size, uint16_t* crc) {
  std::vector<char> block(64 * 1024);
  uint16_t c = kBPlusCrcInitial;
  uint64_t total = 0;
  try {
    file.SeekToBegin();
    for (;;) {
      size_t n = file.Read(block.data(), block.size());
      if (n == 0) break;
      c = BPlusCrcUpdate(c, block.data(), n);
      total += n;
    }
  } catch (const qv::FileError&) {
    // *size and *crc stay unwritten here, whereas an empty file succeeds with 0 and 0xFFFF.
    return false;
  }
  *size = total;
  *crc = c;
  return true;
}
