// The two packet checks of B Plus: the folded 8-bit checksum and CRC-16
// (polynomial 0x1021, initial 0xFFFF, high bit first, no final xor), and the
// CRC of a file's content for a resume request.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {
class File;
}

constexpr uint16_t kBPlusCrcInitial = 0xFFFF;

// Shift left one, fold a carry back in; add the byte, fold again.
constexpr uint8_t BPlusChecksumUpdate(uint8_t sum, uint8_t byte) {
  unsigned s = static_cast<unsigned>(sum) << 1;
  if (s > 0xFF) s = (s & 0xFF) + 1;
  s += byte;
  if (s > 0xFF) s = (s & 0xFF) + 1;
  return static_cast<uint8_t>(s);
}

uint16_t BPlusCrcUpdate(uint16_t crc, uint8_t byte);
uint16_t BPlusCrcUpdate(uint16_t crc, const void* data, size_t count);

// The CRC of the whole content of an open file, read from its start in 64 KiB
// blocks; *size gets its length. false on a read error.
bool BPlusFileCrc(qv::File& file, uint64_t* size, uint16_t* crc);
