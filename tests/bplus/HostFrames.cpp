/*
 * Builds the byte strings from which the dialogue tests compose their scripts. Frame is the
 * centre: it computes the check over the plain bytes with RefChecksum or RefCrc, then quotes data
 * and check bytes by the given set. Opening joins such frames into the parameter exchange that
 * comes before a transfer, with StandardPlus as the usual offer.
 */
#include "bplus/HostFrames.h"

namespace qvtest {

std::set<unsigned char> StartQuotes() { return {0x03, 0x05, 0x10, 0x11, 0x13, 0x15}; }

std::set<unsigned char> AllQuotes() {
  std::set<unsigned char> all;
  for (int b = 0; b < 0x20; ++b) {
    all.insert(static_cast<unsigned char>(b));
    all.insert(static_cast<unsigned char>(b + 0x80));
  }
  return all;
}

// Rotating sum with the carry added back in: 0x81 shifted is 0x102, which becomes 0x03. The sum
// stays within one byte after each step.
unsigned char RefChecksum(std::string_view bytes) {
  unsigned s = 0;
  for (unsigned char c : bytes) {
    s <<= 1;
    if (s >= 256) s = (s & 0xFF) + 1;
    s += c;
    if (s >= 256) s = (s & 0xFF) + 1;
  }
  return static_cast<unsigned char>(s);
}

// CRC-16 with polynomial 0x1021, start value 0xFFFF, high bit first; "123456789" gives 0x29B1.
unsigned RefCrc(std::string_view bytes) {
  unsigned crc = 0xFFFF;
  for (unsigned char c : bytes) {
    crc ^= static_cast<unsigned>(c) << 8;
    for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
  }
  return crc;
}

namespace {
// A quoted byte becomes DLE and a printable one: 0x03 turns into DLE 'C', 0x93 into DLE 0x73.
void Quoted(std::string* out, unsigned char c, const std::set<unsigned char>& quotes) {
  if (!quotes.count(c)) {
    *out += static_cast<char>(c);
  } else if (c < 0x20) {
    *out += '\x10';
    *out += static_cast<char>(c + 0x40);
  } else {
    *out += '\x10';
    *out += static_cast<char>(c - 0x20);
  }
}
}  // namespace

std::string Frame(char seq, std::string_view data, Check check, const std::set<unsigned char>& quotes) {
  // The check covers digit, unquoted data and ETX, but not the leading DLE 'B'.
  std::string covered = std::string(1, seq) + std::string(data) + "\x03";
  // Two literals, because "\x10B" would be read as a single hex escape.
  std::string out =
      "\x10"
      "B";
  out += seq;
  for (unsigned char c : data) Quoted(&out, c, quotes);
  out += '\x03';
  if (check == Check::sum) {
    Quoted(&out, RefChecksum(covered), quotes);
  } else {
    unsigned crc = RefCrc(covered);
    Quoted(&out, static_cast<unsigned char>(crc >> 8), quotes);
    Quoted(&out, static_cast<unsigned char>(crc & 0xFF), quotes);
  }
  return out;
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

std::string StandardPlus() {
  return Bytes({'+', 2, 2, 8, 1, 1, 0, 0x14, 0x00, 0xD4, 0x00, 0x00, 0x00, 0x00, 0x00, 2, 0, 1});
}

std::vector<LineStep> Opening(const std::string& hostPlus, const std::string& ourPlus) {
  return {Host(Frame('1', hostPlus, Check::sum, AllQuotes())), Client(Frame('2', ourPlus, Check::sum, AllQuotes())),
          Host(Ack('2'))};
}

std::vector<LineStep> Opening() { return Opening(StandardPlus(), StandardPlus()); }

std::string EveryByte(size_t count) {
  std::string s(count, '\0');
  // 7 and 256 share no factor, so any 256 consecutive bytes hold every value once.
  for (size_t i = 0; i < count; ++i) s[i] = static_cast<char>(i * 7 % 256);
  return s;
}

void Append(std::vector<LineStep>* to, const std::vector<LineStep>& steps) {
  to->insert(to->end(), steps.begin(), steps.end());
}

::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  // Stops at the shorter length, so substr stays in range when one string is the beginning of the
  // other.
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << actual.size() << " bytes, expected " << expected.size()
                                       << "; first difference at " << at << ": " << Hex(actual.substr(at, 16))
                                       << " instead of " << Hex(expected.substr(at, 16));
}

}  // namespace qvtest
