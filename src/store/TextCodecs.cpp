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
  out->reserve(text.size() / 4 * 3 + 3);
  uint8_t group[4];
  int have = 0;
  for (unsigned char c : text) {
    const uint8_t v = kBase64[c];
    if (v == kSkip) continue;
    if (v == kBad) {
      out->clear();
      return 0;
    }
    group[have++] = v;
    if (have < 4) continue;
    have = 0;
    const uint8_t a = group[0] & 0x3F, b = group[1] & 0x3F, d3 = group[2] & 0x3F, d4 = group[3] & 0x3F;
    const char bytes[3] = {static_cast<char>(a << 2 | b >> 4), static_cast<char>(b << 4 | d3 >> 2),
                           static_cast<char>(d3 << 6 | d4)};
    if (group[3] == kPad) {
      out->append(bytes, group[2] == kPad ? 1 : 2);
      break;
    }
    out->append(bytes, 3);
  }
  return out->size();
}

void JisToSjis(std::string* out, std::string_view in) {
  out->clear();
  out->reserve(in.size());
  enum class Escape { none, started, twoByteSet, oneByteSet };
  Escape escape = Escape::none;
  bool twoByte = false;
  bool kana = false;
  int pending = -1;  // first byte of a pair in two-byte mode
  for (unsigned char c : in) {
    switch (escape) {
      case Escape::started:
        escape = c == '$' ? Escape::twoByteSet : c == '(' ? Escape::oneByteSet : Escape::none;
        continue;
      case Escape::twoByteSet:
        if (c == 'B' || c == '@') twoByte = true;
        escape = Escape::none;
        continue;
      case Escape::oneByteSet:
        if (c == 'B' || c == 'J' || c == 'H') twoByte = false;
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
      kana = c == kShiftOut;
      continue;
    }
    if (!twoByte) {
      out->push_back(static_cast<char>(kana ? c | 0x80 : c));
      continue;
    }
    if (c < 0x21 || c > 0x7E) {
      // Not a JIS X 0208 byte: a pair cut short is dropped; line ends survive.
      pending = -1;
      if (c == '\r' || c == '\n') out->push_back(static_cast<char>(c));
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
    out->push_back(static_cast<char>(s1));
    out->push_back(static_cast<char>(s2));
  }
}
