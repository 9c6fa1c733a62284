// 10,000 mail headers against 50 mail rules (Matches), against
// std::string_view::find over the same (condition, text) pairs in the same
// order. The texts are Shift-JIS, so that lead bytes give many candidates.
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "BenchTiming.h"
#include "store/Assist.h"

namespace {

struct Header {
  std::string title, name, id;
};

// A random character: mostly hiragana and kanji pairs, some ASCII.
void AddCharacter(std::mt19937& rng, std::string* s) {
  // Of ten values, 0 to 3 give hiragana, 4 to 6 kanji, 7 katakana, and 8 and 9 a capital letter.
  const int k = static_cast<int>(rng() % 10);
  if (k < 4) {  // hiragana 0x829F-0x82F1
    *s += '\x82';
    *s += static_cast<char>(0x9F + rng() % 0x53);
  } else if (k < 7) {  // kanji, lead 0x88-0x9F
    *s += static_cast<char>(0x88 + rng() % 0x18);
    // Gives 0x40 to 0xFC. 0x7F is no trail byte in Shift-JIS, so it moves up to 0x80; the katakana
    // branch stops at 0x7E and needs no such step.
    unsigned t = 0x40 + rng() % 0xBD;
    if (t == 0x7F) t = 0x80;
    *s += static_cast<char>(t);
  } else if (k < 8) {  // katakana 0x8340-0x8396
    *s += '\x83';
    *s += static_cast<char>(0x40 + rng() % 0x3F);
  } else {
    *s += static_cast<char>('A' + rng() % 26);
  }
}

std::string Text(std::mt19937& rng, int minChars, int maxChars) {
  std::string s;
  const int n = minChars + static_cast<int>(rng() % static_cast<unsigned>(maxChars - minChars + 1));
  for (int i = 0; i < n; ++i) AddCharacter(rng, &s);
  return s;
}

// A piece of a text starting at a character start.
std::string PieceOf(std::mt19937& rng, const std::string& text, int chars) {
  // Text must not be empty, or the modulo below divides by zero. Testing for leads 0x81 to 0x9F is
  // enough here, because AddCharacter makes no lead byte above 0x9F.
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size();
       i += static_cast<unsigned char>(text[i]) >= 0x81 && static_cast<unsigned char>(text[i]) <= 0x9F ? 2 : 1)
    starts.push_back(i);
  const size_t from = starts[rng() % starts.size()];
  // A piece that starts near the end of the text comes out shorter than chars: asking for 2 from
  // the last character gives 1.
  size_t end = from;
  for (int c = 0; c < chars && end < text.size(); ++c)
    end += static_cast<unsigned char>(text[end]) >= 0x81 && static_cast<unsigned char>(text[end]) <= 0x9F ? 2 : 1;
  return text.substr(from, end - from);
}

}  // namespace

int main() {
  // The fixed seed gives the same headers and rules in every run, so the match counts can be
  // compared between runs.
  std::mt19937 rng(5);
  std::vector<Header> headers(10000);
  for (Header& h : headers) {
    h.title = Text(rng, 10, 30);
    h.name = Text(rng, 3, 10);
    h.id = std::string(3, static_cast<char>('A' + rng() % 26)) + std::to_string(10000 + rng() % 90000);
  }
  std::vector<CAssist> rules(50);
  for (size_t i = 0; i < rules.size(); ++i) {
    CAssist& r = rules[i];
    const Header& from = headers[rng() % headers.size()];
    // 50 rules make 20 on the title, 10 on the name, 10 on the three ID letters and 10 on a random
    // title with the first two ID digits. Pieces cut from a real header give the search something
    // to find.
    switch (i % 5) {
      case 0:
      case 1: r.m_strTitle = PieceOf(rng, from.title, 2); break;
      case 2: r.m_strName = PieceOf(rng, from.name, 2); break;
      case 3: r.m_strID = from.id.substr(0, 3); break;
      default:
        r.m_strTitle = Text(rng, 1, 2);
        r.m_strID = from.id.substr(3, 2);
        break;
    }
  }

  // An empty condition passes every text, so a rule with just a title is decided by the title.
  auto plain = [](std::string_view text, const std::string& part) {
    return part.empty() || text.find(part) != std::string_view::npos;
  };
  long baseHits = 0, hits = 0;
  const double baseline = benchtiming::Best(7, [&] {
    long s = 0;
    for (const Header& h : headers)
      for (const CAssist& r : rules)
        s += plain(h.title, r.m_strTitle) && plain(h.name, r.m_strName) && plain(h.id, r.m_strID) &&
             (CAssist::kKindText & r.m_dwKinds) != 0;
    // Assigned, not added, so the count is that of one run and not of all seven.
    baseHits = s;
  });
  const double measured = benchtiming::Best(7, [&] {
    long s = 0;
    for (const Header& h : headers)
      for (const CAssist& r : rules) s += r.Matches(h.title, h.name, h.id, CAssist::kKindText);
    hits = s;
  });
  std::printf("%ld matches of %zu pairs (the plain search finds %ld, some starting on trail bytes)\n", hits,
              headers.size() * rules.size(), baseHits);
  // The plain search also accepts a hit on a trail byte, such as "A" (0x41) inside the pair 0x83
  // 0x41. Matches may therefore find fewer pairs than it, but not more.
  if (hits == 0 || hits > baseHits) {
    std::printf("bench_assist: wrong answers\n");
    return 2;
  }
  return benchtiming::Report("Matches, 10,000 headers x 50 rules", measured, baseline, 4.0);
}
