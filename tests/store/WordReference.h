// A slow word test to hold the query's against: both texts decoded into
// CP932 characters (a lead byte with a trail byte makes one, any other byte
// stands alone), single-byte letters folded without match case, and the
// word's characters looked for as a run of the text's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvtest {

inline std::vector<std::string> DecodeCharacters(std::string_view text, bool fold) {
  auto lead = [](unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); };
  auto trail = [](unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); };
  std::vector<std::string> chars;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (lead(c) && i + 1 < text.size() && trail(static_cast<unsigned char>(text[i + 1]))) {
      chars.emplace_back(text.substr(i, 2));
      i += 2;
    } else {
      chars.emplace_back(1, static_cast<char>(fold && c >= 'a' && c <= 'z' ? c - 32 : c));
      ++i;
    }
  }
  return chars;
}

inline bool ReferenceContains(std::string_view text, std::string_view word, bool matchCase) {
  std::vector<std::string> w = DecodeCharacters(word, !matchCase);
  if (!w.empty() && w.back().size() == 1) {
    const unsigned char b = static_cast<unsigned char>(w.back()[0]);
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) w.pop_back();  // the half pair at the end
  }
  if (w.empty()) return true;
  const std::vector<std::string> t = DecodeCharacters(text, !matchCase);
  for (size_t i = 0; i + w.size() <= t.size(); ++i) {
    size_t k = 0;
    while (k < w.size() && t[i + k] == w[k]) ++k;
    if (k == w.size()) return true;
  }
  return false;
}

}  // namespace qvtest
