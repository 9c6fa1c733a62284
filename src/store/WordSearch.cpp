#include "store/WordSearch.h"

#include <cstring>

#include "platform/Cp932.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qvstore {

namespace {

constexpr bool IsTrail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// A lead byte with a trail byte after it makes one character; any other byte
// (a lone lead included) is a character of its own. So an LF, never a trail
// byte, always starts a character.
inline size_t CharWidth(const char* p, const char* end) {
  const unsigned char c = static_cast<unsigned char>(*p);
  return qv::IsDBCSLeadByte(c) && p + 1 < end && IsTrail(static_cast<unsigned char>(p[1])) ? 2 : 1;
}

constexpr unsigned char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }
constexpr unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

}  // namespace

std::string_view CutDanglingLead(std::string_view word) {
  const char* p = word.data();
  const char* end = p + word.size();
  while (p < end) {
    const size_t w = CharWidth(p, end);
    if (w == 1 && p + 1 == end && qv::IsDBCSLeadByte(static_cast<unsigned char>(*p)))
      return word.substr(0, word.size() - 1);
    p += w;
  }
  return word;
}

WordSearch::WordSearch(std::string_view word, bool matchCase) : word_(CutDanglingLead(word)), matchCase_(matchCase) {
  bool lastIsSingle = false;
  const char* end = word_.data() + word_.size();
  for (char* p = word_.data(); p < end;) {
    const size_t w = CharWidth(p, end);
    if (w == 1 && !matchCase_) *p = static_cast<char>(Upper(static_cast<unsigned char>(*p)));
    lastIsSingle = w == 1;
    p += w;
  }
  if (word_.empty()) return;
  const unsigned char f = static_cast<unsigned char>(word_.front());
  const unsigned char l = static_cast<unsigned char>(word_.back());
  first_[0] = f;
  first_[1] = matchCase_ ? f : Lower(f);
  last_[0] = l;
  last_[1] = matchCase_ || !lastIsSingle ? l : Lower(l);
}

// The next position at or after from whose bytes could hold the word: the
// first and last bytes through the filter, the rest compared byte by byte
// (folded as a whole without match case; Verify then looks at characters).
size_t WordSearch::Candidates(std::string_view text, size_t from) const {
  const size_t m = word_.size();
  const size_t n = text.size();
  const unsigned char* base = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* w = reinterpret_cast<const unsigned char*>(word_.data());
  auto middle = [&](size_t pos) {
    if (m <= 2) return true;
    if (matchCase_) return std::memcmp(base + pos + 1, w + 1, m - 2) == 0;
    for (size_t k = 1; k + 1 < m; ++k)
      if (Upper(base[pos + k]) != Upper(w[k])) return false;
    return true;
  };
  size_t i = from;
#if defined(__SSE2__)
  const __m128i f0 = _mm_set1_epi8(static_cast<char>(first_[0]));
  const __m128i f1 = _mm_set1_epi8(static_cast<char>(first_[1]));
  const __m128i l0 = _mm_set1_epi8(static_cast<char>(last_[0]));
  const __m128i l1 = _mm_set1_epi8(static_cast<char>(last_[1]));
  for (; i + m - 1 + 16 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i + m - 1));
    const __m128i fa = _mm_or_si128(_mm_cmpeq_epi8(a, f0), _mm_cmpeq_epi8(a, f1));
    const __m128i lb = _mm_or_si128(_mm_cmpeq_epi8(b, l0), _mm_cmpeq_epi8(b, l1));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(fa, lb)));
    while (mask) {
      const size_t pos = i + static_cast<size_t>(__builtin_ctz(mask));
      if (middle(pos)) return pos;
      mask &= mask - 1;
    }
  }
#endif
  for (; i + m <= n; ++i) {
    const unsigned char a = base[i], b = base[i + m - 1];
    if ((a == first_[0] || a == first_[1]) && (b == last_[0] || b == last_[1]) && middle(i)) return i;
  }
  return std::string_view::npos;
}

// Character by character from a character start: a double-byte character
// must be equal, a single byte equal after folding.
bool WordSearch::Verify(const char* at, const char* end) const {
  const size_t m = word_.size();
  size_t i = 0;
  while (i < m) {
    const size_t width = CharWidth(at + i, end);
    if (width == 2) {
      if (i + 1 >= m || at[i] != word_[i] || at[i + 1] != word_[i + 1]) return false;
    } else {
      const unsigned char c = static_cast<unsigned char>(at[i]);
      if ((matchCase_ ? c : Upper(c)) != static_cast<unsigned char>(word_[i])) return false;
    }
    i += width;
  }
  return true;
}

size_t WordSearch::Find(std::string_view text, size_t from) const {
  const size_t m = word_.size();
  const size_t n = text.size();
  if (from > n) return std::string_view::npos;
  if (m == 0) return from;
  const char* base = text.data();
  const char* end = base + n;
  size_t sync = from;  // a character start at or before every candidate still to come
  size_t pos = from;
  while (pos + m <= n) {
    const size_t cand = Candidates(text, pos);
    if (cand == std::string_view::npos) return cand;
    // Re-aligned from the start of the candidate's line, or from the last
    // known character start when that is nearer.
    size_t at = sync;
    if (cand > sync) {
      const void* lf = memrchr(base + sync, '\n', cand - sync);
      if (lf) at = static_cast<size_t>(static_cast<const char*>(lf) - base) + 1;
    }
    while (at < cand) at += CharWidth(base + at, end);
    sync = at;
    if (at == cand && Verify(base + cand, end)) return cand;
    pos = cand + 1;
  }
  return std::string_view::npos;
}

bool WordSearch::Contains(std::string_view text) const { return Find(text) != std::string_view::npos; }

}  // namespace qvstore
