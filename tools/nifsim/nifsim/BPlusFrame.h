// The B Plus packet layer as the host speaks it: the checksum and the CRC-16,
// the quote set and its eight "+" mask bytes, and one packet framed as
// DLE 'B' digit, quoted data, ETX, quoted check. It keeps no state of a
// transfer (BPlusHost does) and parses nothing it receives.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace nifsim {

class BPlusFrame {
 public:
  static constexpr unsigned char kEtx = 0x03, kEnq = 0x05, kDle = 0x10, kNak = 0x15;

  // Which bytes go out as DLE + a letter: flags for 0x00-0x1F and 0x80-0x9F.
  using QuoteSet = std::array<bool, 256>;
  using Mask = std::array<uint8_t, 8>;

  // Start 0; per byte: shift left, fold a carry out of 8 bits back in; add the byte, fold again.
  static uint8_t Checksum(std::string_view bytes, uint8_t start = 0);
  // CRC-16, polynomial 0x1021, high bit first, no reflection, no final xor.
  static uint16_t Crc(std::string_view bytes, uint16_t start = 0xFFFF);

  // Mask bytes 0-3 hold 0x00-0x1F, 4-7 0x80-0x9F, the most significant bit first.
  static QuoteSet FromMask(const Mask& mask);
  static bool InMask(const Mask& mask, unsigned char c);
  static void AddToMask(Mask& mask, unsigned char c);
  // The set a default quoting level stands for (0: NUL, ETX, ENQ, DLE, XON,
  // XOFF, NAK; 1: the same without NUL; 2: level 1 with 0x91 and 0x93; 3 and
  // above: everything).
  static Mask LevelMask(int level);
  static QuoteSet Everything();

  // The framed packet. `checked` is the data the check covers (normally the
  // same as `data`; a corrupted packet differs). Check bytes are quoted like data.
  static std::string Frame(char digit, std::string_view data, std::string_view checked, bool crc,
                           const QuoteSet& quote);
  static std::string Frame(char digit, std::string_view data, bool crc, const QuoteSet& quote) {
    return Frame(digit, data, data, crc, quote);
  }
  // A received DLE x stands for this byte; -1 when x is no quoted value.
  static int Unquote(unsigned char x);
};

}  // namespace nifsim
