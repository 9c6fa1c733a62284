/*
 * Builds B Plus packets and reads the host's bytes back into units. Frame computes the check over
 * the digit, the unquoted data and ETX, then quotes data and check bytes alike; read undoes the
 * quoting and checks the same span. How many check bytes read takes depends on the peer's crc
 * flag, so a test must set it once the "+" exchange has settled the method. Doubling for Telnet
 * comes last, in send, and is no part of the frame.
 */
#include "BPlusPeer.h"

#include <cstdio>

namespace nifsim::test {

BPlusPeer::Quote BPlusPeer::QuoteAll() {
  return [](unsigned char c) { return c <= 0x1F || (c >= 0x80 && c <= 0x9F); };
}

BPlusPeer::Quote BPlusPeer::QuoteOnly(std::string_view bytes) {
  // The predicate keeps a copy, since the view may point at a temporary that is gone when the
  // predicate is called.
  std::string set(bytes);
  return [set](unsigned char c) { return set.find(static_cast<char>(c)) != std::string::npos; };
}

unsigned BPlusPeer::Sum(std::string_view bytes) {
  unsigned s = 0;
  for (unsigned char b : bytes) {
    // Double, then add, each time bringing a carry back in at the bottom, so s stays below 256.
    // For "7TD": 0x37, then 0x6E + 0x54 = 0xC2, then 0x184 folds to 0x85 and + 0x44 gives 0xC9.
    s = s * 2;
    if (s >= 256) s = s - 256 + 1;
    s = s + b;
    if (s >= 256) s = s - 256 + 1;
  }
  return s;
}

unsigned BPlusPeer::Crc(std::string_view bytes) {
  unsigned crc = 0xFFFF;
  for (unsigned char b : bytes) {
    for (int bit = 7; bit >= 0; --bit) {
      bool in = (b >> bit) & 1;
      bool top = (crc >> 15) & 1;
      crc = (crc << 1) & 0xFFFF;
      // Comparing each data bit with the top bit feeds the data in at the high end, so no 16 zero
      // bits have to follow the message.
      if (in != top) crc ^= 0x1021;
    }
  }
  return crc;
}

std::string BPlusPeer::Frame(char digit, std::string_view data, bool crc, const Quote& quote) {
  auto put = [&](std::string& out, unsigned char c) {
    if (quote(c)) {
      out += '\x10';
      out += static_cast<char>(c < 0x80 ? c + 0x40 : c - 0x20);
    } else {
      out += static_cast<char>(c);
    }
  };
  std::string covered = std::string(1, digit) + std::string(data) + "\x03";
  // The literal is split because a hex escape would take the B as one more digit.
  std::string out =
      "\x10"
      "B";
  out += digit;
  for (unsigned char c : data) put(out, c);
  out += '\x03';
  if (crc) {
    unsigned v = Crc(covered);
    put(out, static_cast<unsigned char>(v >> 8));
    put(out, static_cast<unsigned char>(v & 0xFF));
  } else {
    put(out, static_cast<unsigned char>(Sum(covered)));
  }
  return out;
}

std::string BPlusPeer::Hex(std::string_view bytes) {
  std::string s;
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X", c);
    if (!s.empty()) s += ' ';
    s += b;
  }
  return s;
}

void BPlusPeer::send(std::string_view bytes) {
  if (!telnet_) return c_.send(bytes);
  std::string doubled;
  for (char c : bytes) {
    doubled += c;
    if (c == '\xFF') doubled += c;
  }
  c_.send(doubled);
}

int BPlusPeer::byte(int timeoutMs) {
  std::string b = c_.take(1, timeoutMs);
  return b.empty() ? -1 : static_cast<unsigned char>(b[0]);
}

BPlusPeer::Unit BPlusPeer::read(int timeoutMs) {
  Unit u;
  int b = byte(timeoutMs);
  if (b < 0) return u;
  u.raw += static_cast<char>(b);
  // The caller's time covers only the first byte of a unit; each later byte gets this wait of its
  // own.
  const int wait = 2000;
  if (b == 0x05) u.kind = Unit::Enq;
  else if (b == 0x15) u.kind = Unit::Nak;
  else if (b != 0x10) u.kind = Unit::Other;
  if (b != 0x10) return u;
  int c = byte(wait);
  if (c < 0) {
    u.kind = Unit::Broken;
    return u;
  }
  u.raw += static_cast<char>(c);
  if (c >= '0' && c <= '9') {
    u.kind = Unit::Ack;
    u.digit = static_cast<char>(c);
    return u;
  }
  if (c == ';') {
    u.kind = Unit::Wait;
    return u;
  }
  if (c != 'B') {
    u.kind = Unit::Other;
    return u;
  }
  // Set ahead so that the early returns inside a packet report it as Broken; it becomes Packet
  // only once ETX was read.
  u.kind = Unit::Broken;
  int d = byte(wait);
  if (d < 0) return u;
  u.raw += static_cast<char>(d);
  u.digit = static_cast<char>(d);
  // One byte of data or check, undoing DLE quoting; -1 at the time-out, -2 for ETX.
  auto value = [&](bool etxEnds) {
    int x = byte(wait);
    if (x < 0) return -1;
    u.raw += static_cast<char>(x);
    if (x == 0x03 && etxEnds) return -2;
    if (x != 0x10) return x;
    int y = byte(wait);
    if (y < 0) return -1;
    u.raw += static_cast<char>(y);
    // The mask drops bits 5 and 6: 0x43 gives 0x03, while 0x71 becomes 0xF1 and then 0x91.
    return y >= 0x60 ? (y + 0x80) & 0x9F : y & 0x9F;
  };
  while (true) {
    int v = value(true);
    if (v == -1) return u;
    if (v == -2) break;
    u.data += static_cast<char>(v);
  }
  std::string covered = std::string(1, u.digit) + u.data + "\x03";
  u.kind = Unit::Packet;
  if (crc) {
    // ETX counts as a value here, not as an end. The two declarators are evaluated in order, so
    // the high byte is read first.
    int hi = value(false), lo = value(false);
    if (hi < 0 || lo < 0) {
      u.kind = Unit::Broken;
      return u;
    }
    u.good = Crc(covered) == static_cast<unsigned>(hi * 256 + lo);
  } else {
    int s = value(false);
    if (s < 0) {
      u.kind = Unit::Broken;
      return u;
    }
    u.good = Sum(covered) == static_cast<unsigned>(s);
  }
  return u;
}

}  // namespace nifsim::test
