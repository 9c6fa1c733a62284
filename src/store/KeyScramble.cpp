/*
 * Converts short texts to and from two stored forms. ScrambleKey packs a key of up to 8 bytes into
 * two DWORDs and UnscrambleKey reverses it; SplitToTwoBitGroups spreads up to 24 bytes over four
 * small values each and JoinTwoBitGroups puts them together again.
 */
#include "store/KeyScramble.h"

#include <cstring>

namespace {

// One offset per key position. They are byte values that never occur in
// CP932 text, so no key byte from 0x01 to 0xFC turns into 0 (a 0 ends the key).
constexpr uint8_t kOffsets[8] = {0xFD, 0xFF, 0xFE, 0xFD, 0xFF, 0xFE, 0xFF, 0xFD};

constexpr size_t kKeyBytes = 8;
constexpr size_t kGroupTextBytes = 24;

}  // namespace

void ScrambleKey(const char* key, DWORD* part1, DWORD* part2) {
  uint8_t bytes[kKeyBytes] = {};
  size_t length = key ? strnlen(key, kKeyBytes) : 0;
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint8_t>(key[i]) - kOffsets[i]);
  DWORD words[2] = {};
  // Lowest byte first: bytes 0 to 3 fill the first word, 4 to 7 the second.
  for (size_t i = 0; i < kKeyBytes; ++i) words[i / 4] |= static_cast<DWORD>(bytes[i]) << (8 * (i % 4));
  if (part1) *part1 = words[0];
  if (part2) *part2 = words[1];
}

void UnscrambleKey(DWORD part1, DWORD part2, char* out) {
  if (!out) return;
  const DWORD words[2] = {part1, part2};
  for (size_t i = 0; i < kKeyBytes; ++i) {
    uint8_t b = static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4)));
    // A zero byte marks the unused end of a short key, so it stays zero and gets no offset. out
    // needs 9 bytes.
    out[i] = b ? static_cast<char>(static_cast<uint8_t>(b + kOffsets[i])) : '\0';
  }
  out[kKeyBytes] = '\0';
}

void SplitToTwoBitGroups(const char* text, uint8_t* out) {
  if (!out) return;
  std::memset(out, 0, 4 * kGroupTextBytes + 1);
  size_t length = text ? strnlen(text, kGroupTextBytes) : 0;
  for (size_t i = 0; i < length; ++i) {
    uint8_t b = static_cast<uint8_t>(text[i]);
    // Lowest bits first: 0xB4 gives 0, 1, 3, 2, which JoinTwoBitGroups adds up as 0 + 4 + 48 +
    // 128. out needs 97 bytes.
    for (size_t k = 0; k < 4; ++k) out[4 * i + k] = static_cast<uint8_t>((b >> (2 * k)) & 3);
  }
}

void JoinTwoBitGroups(const uint8_t* groups, char* out) {
  if (!out) return;
  std::memset(out, 0, kGroupTextBytes + 1);
  if (!groups) return;
  // Reads all 96 groups whatever the text's length; out needs 25 bytes.
  for (size_t i = 0; i < kGroupTextBytes; ++i) {
    const uint8_t* g = groups + 4 * i;
    out[i] = static_cast<char>(static_cast<uint8_t>(g[0] + 4 * g[1] + 16 * g[2] + 64 * g[3]));
  }
}
