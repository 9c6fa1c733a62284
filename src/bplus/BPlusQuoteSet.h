// The set of bytes a B Plus packet sends quoted: control bytes 0x00-0x1F and
// the bytes 0x80-0x9F, one bit each. It turns to and from the eight quote-set
// bytes of a transport-parameter packet and gives the default quoting level.
#pragma once

#include <cstdint>

class CBPlusQuoteSet {
 public:
  // ETX, ENQ, DLE, XON, XOFF and NAK.
  static CBPlusQuoteSet Start();
  // The set a default quoting level stands for: 0 the start set and NUL, 1 the
  // start set, 2 the start set and 0x91, 0x93, 3 (and above) everything.
  static CBPlusQuoteSet ForLevel(unsigned level);
  // bytes[0..3] cover 0x00-0x1F, bytes[4..7] 0x80-0x9F; the most significant
  // bit of each byte is the lowest value.
  static CBPlusQuoteSet FromBytes(const uint8_t bytes[8]);
  void ToBytes(uint8_t bytes[8]) const;

  bool Quotes(uint8_t byte) const;
  void Add(uint8_t byte);
  void Merge(const CBPlusQuoteSet& other) {
    low_ |= other.low_;
    high_ |= other.high_;
  }
  // The default quoting level announced for this set.
  uint8_t DefaultLevel() const;

  friend bool operator==(const CBPlusQuoteSet&, const CBPlusQuoteSet&) = default;

 private:
  uint32_t low_ = 0;   // bit n: control byte n
  uint32_t high_ = 0;  // bit n: byte 0x80 + n
};
