#include "store/TextCodecs.h"

#include <array>
#include <cstdint>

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
      case Escape::none:
        break;
    }
    if (c == kEsc) {
      escape = Escape::started;
      pending = -1;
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
    if (c < 0x21 || c > 0x7E) {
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
    const int j1 = pending, j2 = c;
    pending = -1;
    int s1 = (j1 - 0x21) / 2 + 0x81;
    if (s1 > 0x9F) s1 += 0x40;
    int s2;
    if (j1 & 1) {
      s2 = j2 + 0x1F;
      if (s2 >= 0x7F) ++s2;
    } else {
      s2 = j2 + 0x7E;
    }
    *dst++ = static_cast<unsigned char>(s1);
    *dst++ = static_cast<unsigned char>(s2);
  }
  out->resize(static_cast<size_t>(dst - reinterpret_cast<unsigned char*>(out->data())));
}
