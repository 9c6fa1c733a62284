// DecodeBase64 against a plain reading of its rules, and JisToSjis on
// arbitrary bytes: seven-bit input gives only half-width katakana and whole
// Shift-JIS pairs, and never more bytes than it had.
#include <cstddef>
#include <cstdint>
#include <string>

#include "TextFuzzSupport.h"
#include "store/TextCodecs.h"

using fuzzsupport::Check;

namespace {

int Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  if (c == '=') return 64;
  return -1;
}

// The rules word for word: skip blanks, tabs, CR and LF; anything else
// outside the alphabet fails; "=" ends the data in the fourth place, and
// fails anywhere else but the third place before a fourth "=".
std::string Reference(const std::string& text, bool* failed) {
  std::string out, group;
  *failed = false;
  for (unsigned char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (Value(c) < 0) {
      *failed = true;
      return {};
    }
    group += static_cast<char>(c);
    if (group.size() < 4) continue;
    int v[4];
    for (int i = 0; i < 4; ++i) v[i] = Value(static_cast<unsigned char>(group[i])) & 63;
    const uint32_t bits = static_cast<uint32_t>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
    const char bytes[3] = {static_cast<char>(bits >> 16), static_cast<char>(bits >> 8), static_cast<char>(bits)};
    if (group[0] == '=' || group[1] == '=' || (group[2] == '=' && group[3] != '=')) {
      *failed = true;
      return {};
    }
    if (group[3] == '=') {
      out.append(bytes, group[2] == '=' ? 1 : 2);
      return out;
    }
    out.append(bytes, 3);
    group.clear();
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string decoded;
  const size_t n = DecodeBase64(text, &decoded);
  bool failed = false;
  const std::string expected = Reference(text, &failed);
  Check(n == decoded.size());
  Check(decoded == expected);
  Check(!failed || n == 0);
  Check(n <= text.size() / 4 * 3);

  std::string sjis;
  JisToSjis(&sjis, text);
  bool sevenBit = true;
  for (unsigned char c : text)
    if (c >= 0x80) sevenBit = false;
  if (sevenBit) {
    Check(sjis.size() <= text.size());
    for (size_t i = 0; i < sjis.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(sjis[i]);
      if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) continue;
      Check(qv::IsDBCSLeadByte(c) && i + 1 < sjis.size());
      const unsigned char t = static_cast<unsigned char>(sjis[++i]);
      Check(t >= 0x40 && t <= 0xFC && t != 0x7F);
    }
  }
  return 0;
}
