/*
 * Keeps the quoted bytes as two 32-bit masks, one for 0x00-0x1F and one for 0x80-0x9F, and
 * converts them to the packet's bit order and to a default level. Bytes outside both ranges have
 * no bit, so Add ignores them and Quotes answers false.
 */
#include "bplus/BPlusQuoteSet.h"

#include <algorithm>

namespace {
constexpr uint8_t kStartBytes[] = {0x03, 0x05, 0x10, 0x11, 0x13, 0x15};

// The level of one quoted byte before the announced numbering is applied.
int ByteLevel(uint8_t b) {
  if (b == 0x00) return 1;
  for (uint8_t s : kStartBytes)
    if (b == s) return 0;
  if (b == 0x91 || b == 0x93) return 2;
  return 3;
}
}  // namespace

CBPlusQuoteSet CBPlusQuoteSet::Start() {
  CBPlusQuoteSet set;
  for (uint8_t b : kStartBytes) set.Add(b);
  return set;
}

CBPlusQuoteSet CBPlusQuoteSet::ForLevel(unsigned level) {
  CBPlusQuoteSet set = Start();
  switch (level) {
    case 0: set.Add(0x00); break;
    case 1: break;
    case 2:
      set.Add(0x91);
      set.Add(0x93);
      break;
    default: set.low_ = set.high_ = 0xFFFFFFFFu; break;
  }
  return set;
}

CBPlusQuoteSet CBPlusQuoteSet::FromBytes(const uint8_t bytes[8]) {
  CBPlusQuoteSet set;
  for (int n = 0; n < 32; ++n) {
    // The packet counts bits from the top of each byte, the masks from the bottom: 0x11 is n = 17,
    // so it is bit 0x40 of bytes[2] and bit 17 of low_.
    uint8_t mask = static_cast<uint8_t>(0x80 >> (n % 8));
    if (bytes[n / 8] & mask) set.low_ |= 1u << n;
    if (bytes[4 + n / 8] & mask) set.high_ |= 1u << n;
  }
  return set;
}

void CBPlusQuoteSet::ToBytes(uint8_t bytes[8]) const {
  for (int i = 0; i < 8; ++i) bytes[i] = 0;
  for (int n = 0; n < 32; ++n) {
    uint8_t mask = static_cast<uint8_t>(0x80 >> (n % 8));
    if (low_ & (1u << n)) bytes[n / 8] |= mask;
    if (high_ & (1u << n)) bytes[4 + n / 8] |= mask;
  }
}

bool CBPlusQuoteSet::Quotes(uint8_t byte) const {
  if (byte < 0x20) return (low_ >> byte) & 1u;
  if (byte >= 0x80 && byte < 0xA0) return (high_ >> (byte - 0x80)) & 1u;
  return false;
}

void CBPlusQuoteSet::Add(uint8_t byte) {
  if (byte < 0x20) low_ |= 1u << byte;
  else if (byte >= 0x80 && byte < 0xA0) high_ |= 1u << (byte - 0x80);
}

// The byte of the highest rank decides: the start set with NUL ranks 1 and is announced as 0,
// while a single byte such as 0x1B ranks 3 and is announced as 3.
uint8_t CBPlusQuoteSet::DefaultLevel() const {
  int highest = 0;
  for (int n = 0; n < 32; ++n) {
    if (low_ & (1u << n)) highest = std::max(highest, ByteLevel(static_cast<uint8_t>(n)));
    if (high_ & (1u << n)) highest = std::max(highest, ByteLevel(static_cast<uint8_t>(0x80 + n)));
  }
  // Announced numbering: the set without NUL is level 1, with NUL level 0.
  static constexpr uint8_t kAnnounced[] = {1, 0, 2, 3};
  return kAnnounced[highest];
}
