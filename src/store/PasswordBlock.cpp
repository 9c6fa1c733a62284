/*
 * Turns a password into a block of 112 words and back. Scrambling cuts the text, splits it into
 * two-bit groups and places them in order, with a derived value at each seventh word. Unscrambling
 * walks the same positions, so both loops must agree on IsDerivedPosition.
 */
#include "store/PasswordBlock.h"

#include <cstring>

#include "store/KeyScramble.h"

namespace {

constexpr size_t kGroups = 4 * kMaxPasswordBytes;  // 96
// Every seventh word (6, 13, ..., 111) holds a derived value, the others the
// groups in order.
constexpr size_t kDerivedStride = 7;

bool IsDerivedPosition(size_t i) { return i % kDerivedStride == kDerivedStride - 1; }

// Limits the length first, then ends at the first 0 byte, so whatever follows either point changes
// neither the groups nor the derived values.
std::string Cut(std::string_view password) {
  std::string text(password.substr(0, kMaxPasswordBytes));
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

DWORD Mix(DWORD v) {
  v ^= v >> 16;
  v *= 0x7FEB352Du;
  v ^= v >> 15;
  v *= 0x846CA68Bu;
  v ^= v >> 16;
  return v;
}

}  // namespace

PasswordDerived DerivePasswordValues(std::string_view password) {
  const std::string text = Cut(password);
  PasswordDerived out{};
  for (size_t k = 0; k < kPasswordDerivedValues; ++k) {
    // The index k seeds each hash differently, so one text gives 16 separate values.
    DWORD h = 0x811C9DC5u ^ static_cast<DWORD>(k * 0x9E3779B9u);
    for (unsigned char c : text) h = (h ^ c) * 0x01000193u;
    out[k] = Mix(h ^ static_cast<DWORD>(text.size()));
  }
  return out;
}

PasswordBlock ScramblePassword(std::string_view password) {
  const std::string text = Cut(password);
  uint8_t groups[kGroups + 1];
  SplitToTwoBitGroups(text.c_str(), groups);
  const PasswordDerived derived = DerivePasswordValues(text);
  PasswordBlock block{};
  size_t g = 0, d = 0;
  for (size_t i = 0; i < kPasswordBlockWords; ++i) {
    if (IsDerivedPosition(i)) {
      block[i] = derived[d++];
    } else {
      // Noise from the derived values above the two bits of the group.
      const DWORD noise = Mix(derived[g % kPasswordDerivedValues] + static_cast<DWORD>(i));
      // Only the low two bits carry data. At i = 7, word 6 was derived, so g is 6 and group 6 goes
      // in.
      block[i] = (noise & ~3u) | groups[g++];
    }
  }
  return block;
}

std::string UnscramblePassword(const PasswordBlock& block, PasswordDerived* derived) {
  uint8_t groups[kGroups] = {};
  size_t g = 0, d = 0;
  for (size_t i = 0; i < kPasswordBlockWords; ++i) {
    if (IsDerivedPosition(i)) {
      // The stored values are handed out as read, not compared with the password; derived may be
      // null.
      if (derived) (*derived)[d] = block[i];
      ++d;
    } else {
      groups[g++] = static_cast<uint8_t>(block[i] & 3u);
    }
  }
  char text[kMaxPasswordBytes + 1];
  JoinTwoBitGroups(groups, text);
  return std::string(text, strnlen(text, kMaxPasswordBytes));
}
