/*
 * Computes the packet checks, converts between quote masks and look-up sets, and builds framed
 * packets. The checksum and the CRC both take a start value, so a caller can chain them over
 * digit, data and ETX without joining the pieces. Masks are the compact form, which two sides can
 * combine by OR; a QuoteSet is the same choice spread over 256 flags for quick tests while
 * framing. Apart from the CRC tables, built once, nothing is kept between calls.
 */
#include "nifsim/BPlusFrame.h"

#include <cstring>

namespace nifsim {
namespace {

// Eight tables: the first the CRC of each byte value, each next one that
// of the byte followed by one more zero byte, so that eight bytes are taken
// in one step of independent look-ups.
using CrcTables = std::array<std::array<uint16_t, 256>, 8>;

const CrcTables& CrcTable() {
  static const CrcTables tables = [] {
    CrcTables t{};
    for (unsigned i = 0; i < 256; ++i) {
      unsigned v = i << 8;
      for (int k = 0; k < 8; ++k) v = (v & 0x8000) ? ((v << 1) ^ 0x1021) : (v << 1);
      t[0][i] = static_cast<uint16_t>(v);
    }
    for (size_t k = 1; k < t.size(); ++k)
      for (unsigned i = 0; i < 256; ++i) {
        const unsigned v = t[k - 1][i];
        // Moves the previous table's CRC on by one zero byte: shift out the high byte and fold it
        // back through table 0.
        t[k][i] = static_cast<uint16_t>(((v << 8) ^ t[0][v >> 8]) & 0xFFFF);
      }
    return t;
  }();
  return tables;
}

// Only the two control ranges have a quoted form; the mask functions ignore other bytes.
bool Quotable(unsigned c) { return c < 0x20 || (c >= 0x80 && c < 0xA0); }

// Writes c at *at, quoted where the set says, and moves past it.
void Put(char*& at, unsigned char c, const BPlusFrame::QuoteSet& quote) {
  if (quote[c]) {
    *at++ = static_cast<char>(BPlusFrame::kDle);
    *at++ = static_cast<char>(c < 0x20 ? c + 0x40 : c - 0x20);
  } else {
    *at++ = static_cast<char>(c);
  }
}

}  // namespace

// Example of the carry folding: from 0xC0, byte 0x90 shifts to 0x180, folds to 0x81, adds up to
// 0x111 and folds to 0x12.
uint8_t BPlusFrame::Checksum(std::string_view bytes, uint8_t start) {
  unsigned c = start;
  for (unsigned char b : bytes) {
    c <<= 1;
    if (c > 0xFF) c = (c & 0xFF) + 1;
    c += b;
    if (c > 0xFF) c = (c & 0xFF) + 1;
  }
  return static_cast<uint8_t>(c);
}

uint16_t BPlusFrame::Crc(std::string_view bytes, uint16_t start) {
  const CrcTables& t = CrcTable();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  unsigned c = start;
  // The running CRC is only 16 bits, so it mixes into the first two of the eight bytes; 20 bytes
  // take two such steps and four single ones.
  for (; n >= 8; p += 8, n -= 8)
    c = t[7][p[0] ^ (c >> 8)] ^ t[6][p[1] ^ (c & 0xFF)] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^
        t[1][p[6]] ^ t[0][p[7]];
  for (; n > 0; ++p, --n) c = ((c << 8) ^ t[0][((c >> 8) ^ *p) & 0xFF]) & 0xFFFF;
  return static_cast<uint16_t>(c);
}

bool BPlusFrame::InMask(const Mask& mask, unsigned char c) {
  if (!Quotable(c)) return false;
  unsigned n = c & 0x1F;
  // Example: 0x91 has n = 17, so it is bit 6 (0x40) of mask byte 6.
  size_t index = (c >= 0x80 ? 4 : 0) + n / 8;
  return (mask[index] >> (7 - n % 8)) & 1;
}

void BPlusFrame::AddToMask(Mask& mask, unsigned char c) {
  if (!Quotable(c)) return;
  unsigned n = c & 0x1F;
  size_t index = (c >= 0x80 ? 4 : 0) + n / 8;
  mask[index] = static_cast<uint8_t>(mask[index] | (1u << (7 - n % 8)));
}

BPlusFrame::QuoteSet BPlusFrame::FromMask(const Mask& mask) {
  QuoteSet q{};
  for (unsigned c = 0; c < 256; ++c) q[c] = InMask(mask, static_cast<unsigned char>(c));
  return q;
}

BPlusFrame::Mask BPlusFrame::LevelMask(int level) {
  Mask m{};
  if (level >= 3) {
    m.fill(0xFF);
    return m;
  }
  for (unsigned char c : {0x03, 0x05, 0x10, 0x11, 0x13, 0x15}) AddToMask(m, c);
  if (level == 0) AddToMask(m, 0x00);
  if (level == 2) {
    AddToMask(m, 0x91);
    AddToMask(m, 0x93);
  }
  return m;
}

BPlusFrame::QuoteSet BPlusFrame::Everything() {
  QuoteSet q{};
  for (unsigned c = 0; c < 256; ++c) q[c] = Quotable(c);
  return q;
}

std::string BPlusFrame::Frame(char digit, std::string_view data, std::string_view checked, bool crc,
                              const QuoteSet& quote) {
  // Every byte may take two, and the frame's own bytes at most eight.
  std::string out(2 * data.size() + 8, '\0');
  char* at = out.data();
  *at++ = static_cast<char>(kDle);
  *at++ = 'B';
  *at++ = digit;
  // Runs of bytes sent as they are are copied whole.
  for (size_t i = 0; i < data.size();) {
    size_t end = i;
    while (end < data.size() && !quote[static_cast<unsigned char>(data[end])]) ++end;
    std::memcpy(at, data.data() + i, end - i);
    at += end - i;
    if (end < data.size()) Put(at, static_cast<unsigned char>(data[end++]), quote);
    i = end;
  }
  *at++ = static_cast<char>(kEtx);
  const char head[1] = {digit};
  const char tail[1] = {static_cast<char>(kEtx)};
  if (crc) {
    // The check covers digit, unquoted data and ETX, but not the leading DLE 'B'. The high byte
    // goes first, so a receiver that runs the CRC on over both check bytes ends at 0.
    uint16_t v = Crc(std::string_view(tail, 1), Crc(checked, Crc(std::string_view(head, 1))));
    Put(at, static_cast<unsigned char>(v >> 8), quote);
    Put(at, static_cast<unsigned char>(v & 0xFF), quote);
  } else {
    uint8_t v = Checksum(std::string_view(tail, 1), Checksum(checked, Checksum(std::string_view(head, 1))));
    Put(at, v, quote);
  }
  out.resize(static_cast<size_t>(at - out.data()));
  return out;
}

int BPlusFrame::Unquote(unsigned char x) {
  // Quoted values lie in 0x40-0x7F: 0x43 stands for 0x03 and 0x71 for 0x91.
  if (x < 0x40 || x >= 0x80) return -1;
  unsigned v = x >= 0x60 ? x + 0x80 : x;
  return static_cast<int>(v & 0x9F);
}

}  // namespace nifsim
