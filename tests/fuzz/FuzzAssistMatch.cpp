// Mail rules over random Shift-JIS conditions and texts: Matches must agree
// with a plain reference that splits both texts into characters and compares
// character runs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "TextFuzzSupport.h"
#include "platform/Cp932.h"
#include "store/Assist.h"

using fuzzsupport::Check;

namespace {

// Characters by a forward walk: a lead byte takes the next byte with it; a
// lead byte at the very end stands alone.
std::vector<std::string_view> Characters(std::string_view s) {
  std::vector<std::string_view> out;
  for (size_t i = 0; i < s.size();) {
    const size_t n = qv::IsDBCSLeadByte(s[i]) && i + 1 < s.size() ? 2 : 1;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

bool ContainsReference(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  const auto t = Characters(text), p = Characters(part);
  for (size_t i = 0; i + p.size() <= t.size(); ++i) {
    size_t k = 0;
    while (k < p.size() && t[i + k] == p[k]) ++k;
    if (k == p.size()) return true;
  }
  return false;
}

// Bytes that make Shift-JIS pairs, trail bytes equal to ASCII letters and
// '\', half-width katakana and plain ASCII likely.
std::string TextFrom(const uint8_t* data, size_t size) {
  static const unsigned char kBytes[] = {0x82, 0x83, 0x95, 0x5C, 0x41, 0x42, 'a', 0x60, 0xA0,
                                         0xB1, 0xE0, 0x40, 0x7E, 0xFC, 0x81, '/', 0x00, 0x9F};
  std::string s;
  for (size_t i = 0; i < size; ++i) s += static_cast<char>(data[i] & 0x80 ? data[i] : kBytes[data[i] % sizeof kBytes]);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const DWORD mailKind = CAssist::ContentKindOf(data[0] << 4 | data[1] << 8);
  const DWORD kinds = static_cast<DWORD>(data[2] << 4 | data[3] << 8) & 0x1830;
  // Six texts: three conditions, then title, name and ID.
  std::string texts[6];
  size_t at = 8;
  for (int i = 0; i < 6; ++i) {
    const size_t n = std::min<size_t>(data[2 + (i % 6)] % 12 + (i >= 3 ? 6 : 0), size - at);
    texts[i] = TextFrom(data + at, n);
    at += n;
  }
  CAssist rule;
  rule.m_strTitle = texts[0];
  rule.m_strName = texts[1];
  rule.m_strID = texts[2];
  rule.m_dwKinds = kinds;
  const bool want = ContainsReference(texts[3], texts[0]) && ContainsReference(texts[4], texts[1]) &&
                    ContainsReference(texts[5], texts[2]) && (mailKind & kinds) != 0;
  Check((rule.Matches(texts[3], texts[4], texts[5], mailKind) != FALSE) == want);
  // A condition taken from the text itself at a character start always matches.
  const auto chars = Characters(texts[3]);
  if (!chars.empty()) {
    const size_t from = data[4] % chars.size();
    std::string part;
    for (size_t i = from; i < chars.size() && i < from + 3; ++i) part += chars[i];
    CAssist self;
    self.m_strTitle = part;
    Check(self.Matches(texts[3], "", "", CAssist::kKindText) == TRUE);
  }
  return 0;
}
