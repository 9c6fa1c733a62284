#include "store/TextCodecs.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr uint8_t kSkip = 0xFE;
constexpr uint8_t kBad = 0xFF;
constexpr uint8_t kPad = 0x40;  // '=': value 0, remembered as padding

constexpr std::array<uint8_t, 256> MakeBase64Table() {
  std::array<uint8_t, 256> t{};
  for (auto& v : t) v = kBad;
  for (int i = 0; i < 26; ++i) {
    t['A' + i] = static_cast<uint8_t>(i);
    t['a' + i] = static_cast<uint8_t>(26 + i);
  }
  for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<uint8_t>(52 + i);
  t['+'] = 62;
  t['/'] = 63;
  t['='] = kPad;
  t[' '] = t['\t'] = t['\r'] = t['\n'] = kSkip;
  return t;
}

constexpr std::array<uint8_t, 256> kBase64 = MakeBase64Table();

constexpr char kEsc = 0x1B;
constexpr char kShiftOut = 0x0E;
constexpr char kShiftIn = 0x0F;

}  // namespace

size_t DecodeBase64(std::string_view text, std::string* out) {
  out->clear();
  out->resize(text.size() / 4 * 3 + 3);
  auto* dst = reinterpret_cast<unsigned char*>(out->data());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = p + text.size();
  uint8_t group[4];
  int have = 0;
  while (p < end) {
    // Whole groups of four alphabet characters, the bulk of any text.
    if (have == 0) {
      while (end - p >= 4) {
        const uint8_t a = kBase64[p[0]], b = kBase64[p[1]], c = kBase64[p[2]], d = kBase64[p[3]];
        if ((a | b | c | d) & 0xC0) break;
        dst[0] = static_cast<unsigned char>(a << 2 | b >> 4);
        dst[1] = static_cast<unsigned char>(b << 4 | c >> 2);
        dst[2] = static_cast<unsigned char>(c << 6 | d);
        dst += 3;
        p += 4;
      }
      if (p == end) break;
    }
    const uint8_t v = kBase64[*p++];
    if (v == kSkip) continue;
    if (v == kBad) {
      out->clear();
      return 0;
    }
    group[have++] = v;
    if (have < 4) continue;
    have = 0;
    // '=' may stand only in the last place, or in the last two.
    const bool pad3 = group[2] == kPad, pad4 = group[3] == kPad;
    if (group[0] == kPad || group[1] == kPad || (pad3 && !pad4)) {
      out->clear();
      return 0;
    }
    const uint8_t a = group[0], b = group[1], d3 = group[2] & 0x3F, d4 = group[3] & 0x3F;
    const unsigned char bytes[3] = {static_cast<unsigned char>(a << 2 | b >> 4),
                                    static_cast<unsigned char>(b << 4 | d3 >> 2),
                                    static_cast<unsigned char>(d3 << 6 | d4)};
    const int n = pad4 ? (pad3 ? 1 : 2) : 3;
    for (int i = 0; i < n; ++i) *dst++ = bytes[i];
    if (pad4) break;
  }
  out->resize(static_cast<size_t>(dst - reinterpret_cast<unsigned char*>(out->data())));
  return out->size();
}

namespace {

// Bytes that end a plain run of one-byte text: ESC, SO and SI.
constexpr std::array<bool, 256> MakeSpecial() {
  std::array<bool, 256> t{};
  t[0x1B] = t[0x0E] = t[0x0F] = true;
  return t;
}
constexpr std::array<bool, 256> kSpecial = MakeSpecial();

// The two bytes of a JIS X 0208 pair in Shift-JIS: the first depends on j1
// alone, the second on j1's parity and j2.
constexpr std::array<uint8_t, 256> MakeLead() {
  std::array<uint8_t, 256> t{};
  for (int j1 = 0x21; j1 <= 0x7E; ++j1) {
    int s1 = (j1 - 0x21) / 2 + 0x81;
    if (s1 > 0x9F) s1 += 0x40;
    t[j1] = static_cast<uint8_t>(s1);
  }
  return t;
}
constexpr std::array<std::array<uint8_t, 256>, 2> MakeTrail() {
  std::array<std::array<uint8_t, 256>, 2> t{};
  for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
    int odd = j2 + 0x1F;
    if (odd >= 0x7F) ++odd;
    t[1][j2] = static_cast<uint8_t>(odd);
    t[0][j2] = static_cast<uint8_t>(j2 + 0x7E);
  }
  return t;
}
constexpr std::array<uint8_t, 256> kLead = MakeLead();
constexpr std::array<std::array<uint8_t, 256>, 2> kTrail = MakeTrail();

constexpr bool IsJisByte(unsigned char c) { return c >= 0x21 && c <= 0x7E; }

// Whether all eight bytes of x lie in 0x21-0x7E. Below 0x80 no sum carries
// into the next byte: b + 0x5F reaches 0x80 when b >= 0x21, b + 0x01 when b >= 0x7F.
constexpr bool AllJisBytes(uint64_t x) {
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  return (x & kHigh) == 0 && ((x + 0x5F5F5F5F5F5F5F5Full) & kHigh) == kHigh &&
         ((x + 0x0101010101010101ull) & kHigh) == 0;
}

}  // namespace

void JisToSjis(std::string* out, std::string_view in) {
  out->clear();
  out->resize(in.size());
  auto* dst = reinterpret_cast<unsigned char*>(out->data());
  enum class Escape { none, started, twoByteSet, oneByteSet };
  Escape escape = Escape::none;
  bool twoByte = false;
  bool shiftOut = false;  // SO ... SI
  bool kanaSet = false;   // ESC ( I ... the next designation
  int pending = -1;       // first byte of a pair in two-byte mode
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const unsigned char* const end = p + in.size();
  while (p < end) {
    if (escape == Escape::none) {
      // The bulk of a text: plain one-byte runs and whole two-byte pairs.
      if (!twoByte && !shiftOut && !kanaSet) {
        while (p < end && !kSpecial[*p]) *dst++ = *p++;
      } else if (twoByte && pending < 0) {
        // Four pairs at a time while all eight bytes are JIS X 0208 bytes.
        while (end - p >= 8) {
          uint64_t x;
          std::memcpy(&x, p, 8);
          if (!AllJisBytes(x)) break;
          unsigned char j[8], o[8];  // locals: no store can alias the input
          std::memcpy(j, p, 8);
          for (int k = 0; k < 8; k += 2) {
            o[k] = kLead[j[k]];
            o[k + 1] = kTrail[j[k] & 1][j[k + 1]];
          }
          std::memcpy(dst, o, 8);
          dst += 8;
          p += 8;
        }
        while (end - p >= 2 && IsJisByte(p[0]) && IsJisByte(p[1])) {
          dst[0] = kLead[p[0]];
          dst[1] = kTrail[p[0] & 1][p[1]];
          dst += 2;
          p += 2;
        }
      }
      if (p == end) break;
    }
    const unsigned char c = *p++;
    switch (escape) {
      case Escape::started:
        escape = c == '$' ? Escape::twoByteSet : c == '(' ? Escape::oneByteSet : Escape::none;
        continue;
      case Escape::twoByteSet:
        if (c == 'B' || c == '@') {
          twoByte = true;
          kanaSet = false;
        }
        escape = Escape::none;
        continue;
      case Escape::oneByteSet:
        if (c == 'B' || c == 'J' || c == 'H' || c == 'I') {
          twoByte = false;
          kanaSet = c == 'I';
        }
        escape = Escape::none;
        continue;
      case Escape::none: break;
    }
    if (c == kEsc) {
      pending = -1;
      // The common designations whole; anything else byte by byte below.
      if (end - p >= 2 && p[0] == '$' && (p[1] == 'B' || p[1] == '@')) {
        twoByte = true;
        kanaSet = false;
        p += 2;
      } else if (end - p >= 2 && p[0] == '(' && (p[1] == 'B' || p[1] == 'J' || p[1] == 'H' || p[1] == 'I')) {
        twoByte = false;
        kanaSet = p[1] == 'I';
        p += 2;
      } else {
        escape = Escape::started;
      }
      continue;
    }
    if (c == kShiftOut || c == kShiftIn) {
      shiftOut = c == kShiftOut;
      continue;
    }
    if (!twoByte) {
      // Half-width katakana are the bytes 0x21-0x5F of their set; anything
      // else passes as it is, so that line ends and ASCII stay themselves.
      *dst++ = (shiftOut || kanaSet) && c >= 0x21 && c <= 0x5F ? static_cast<unsigned char>(c | 0x80) : c;
      continue;
    }
    if (!IsJisByte(c)) {
      // Not a JIS X 0208 byte: a pair cut short is dropped. A line end
      // survives and returns to one-byte mode, as every line of a mail
      // text starts in it.
      pending = -1;
      if (c == '\r' || c == '\n') {
        *dst++ = c;
        twoByte = false;
      }
      continue;
    }
    if (pending < 0) {
      pending = c;
      continue;
    }
    dst[0] = kLead[pending];
    dst[1] = kTrail[pending & 1][c];
    dst += 2;
    pending = -1;
  }
  out->resize(static_cast<size_t>(dst - reinterpret_cast<unsigned char*>(out->data())));
}
