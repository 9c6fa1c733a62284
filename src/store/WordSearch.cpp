#include "store/WordSearch.h"

#include <algorithm>
#include <cstring>

#include "platform/Cp932.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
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

namespace {

// How often a byte is expected in stored CP932 text, roughly: the leads of
// kana and of the common kanji, and ASCII, are frequent; the other trail
// bytes are spread over many values.
int ByteRank(unsigned char b) {
  if (b >= 0x81 && b <= 0x84) return 4;
  if (b == ' ' || b == '\r' || b == '\n' || (b >= 0x88 && b <= 0x9F)) return 3;
  if (b < 0x80) return 2;
  return 1;
}

}  // namespace

WordSearch::WordSearch(std::string_view word, bool matchCase) : word_(CutDanglingLead(word)), matchCase_(matchCase) {
  const char* end = word_.data() + word_.size();
  std::string single(word_.size(), 0);  // 1 where a single-byte character stands
  for (char* p = word_.data(); p < end;) {
    const size_t w = CharWidth(p, end);
    if (w == 1) {
      single[static_cast<size_t>(p - word_.data())] = 1;
      if (!matchCase_) *p = static_cast<char>(Upper(static_cast<unsigned char>(*p)));
    }
    p += w;
  }
  if (word_.empty()) return;
  // The filter looks at the two rarest bytes of the word (the first and the
  // last of equal rank, so that they lie far apart).
  const size_t m = word_.size();
  size_t best1 = 0;
  for (size_t i = 1; i < m; ++i)
    if (ByteRank(static_cast<unsigned char>(word_[i])) < ByteRank(static_cast<unsigned char>(word_[best1]))) best1 = i;
  size_t best2 = m - 1 == best1 ? (m > 1 ? 0 : best1) : m - 1;
  for (size_t i = m; i-- > 0;)
    if (i != best1 &&
        ByteRank(static_cast<unsigned char>(word_[i])) < ByteRank(static_cast<unsigned char>(word_[best2])))
      best2 = i;
  pos_[0] = std::min(best1, best2);
  pos_[1] = std::max(best1, best2);
  for (int k = 0; k < 2; ++k) {
    const unsigned char b = static_cast<unsigned char>(word_[pos_[k]]);
    bytes_[k][0] = b;
    bytes_[k][1] = !matchCase_ && single[pos_[k]] ? Lower(b) : b;
  }
}

namespace {

// The filter's state for one call: the text, the word, the two positions
// and their allowed bytes.
struct Filter {
  const unsigned char* base;
  size_t n;
  const unsigned char* w;
  size_t m;
  size_t p1, p2;
  unsigned char a1, b1, a2, b2;
  bool matchCase;

  bool Whole(size_t pos) const {
    if (matchCase) return std::memcmp(base + pos, w, m) == 0;
    for (size_t k = 0; k < m; ++k)
      if (Upper(base[pos + k]) != Upper(w[k])) return false;
    return true;
  }
  // Candidates from the bits of a mask of 32 starts at i.
  size_t Walk(size_t i, uint64_t mask) const {
    while (mask) {
      const size_t pos = i + static_cast<size_t>(__builtin_ctzll(mask));
      if (Whole(pos)) return pos;
      mask &= mask - 1;
    }
    return std::string_view::npos;
  }
  size_t Scalar(size_t i) const {
    for (; i + m <= n; ++i) {
      const unsigned char x = base[i + p1], y = base[i + p2];
      if ((x == a1 || x == b1) && (y == a2 || y == b2) && Whole(i)) return i;
    }
    return std::string_view::npos;
  }
};

#if defined(__SSE2__)
// 32 starts a round in two blocks of 16; *at is where the rounds stopped.
template <bool Fold>
size_t FilterSse2(const Filter& f, size_t* at) {
  const __m128i a1 = _mm_set1_epi8(static_cast<char>(f.a1)), b1 = _mm_set1_epi8(static_cast<char>(f.b1));
  const __m128i a2 = _mm_set1_epi8(static_cast<char>(f.a2)), b2 = _mm_set1_epi8(static_cast<char>(f.b2));
  auto block = [&](size_t i) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.base + i + f.p1));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.base + i + f.p2));
    __m128i fx = _mm_cmpeq_epi8(x, a1), fy = _mm_cmpeq_epi8(y, a2);
    if constexpr (Fold) {
      fx = _mm_or_si128(fx, _mm_cmpeq_epi8(x, b1));
      fy = _mm_or_si128(fy, _mm_cmpeq_epi8(y, b2));
    }
    return _mm_and_si128(fx, fy);
  };
  size_t i = *at;
  for (; i + 32 + f.m - 1 <= f.n; i += 32) {
    const __m128i lo = block(i), hi = block(i + 16);
    if (_mm_movemask_epi8(_mm_or_si128(lo, hi)) == 0) continue;
    const uint64_t mask = static_cast<uint32_t>(_mm_movemask_epi8(lo)) | static_cast<uint64_t>(_mm_movemask_epi8(hi))
                                                                             << 16;
    const size_t hit = f.Walk(i, mask);
    if (hit != std::string_view::npos) return hit;
  }
  *at = i;
  return std::string_view::npos;
}
#endif

#if defined(__x86_64__)
// The same with 32-byte vectors, 64 starts a round, where the processor has
// them (chosen at run time; the build targets the x86-64 baseline).
template <bool Fold>
__attribute__((target("avx2"))) size_t FilterAvx2(const Filter& f, size_t* at) {
  const __m256i a1 = _mm256_set1_epi8(static_cast<char>(f.a1)), b1 = _mm256_set1_epi8(static_cast<char>(f.b1));
  const __m256i a2 = _mm256_set1_epi8(static_cast<char>(f.a2)), b2 = _mm256_set1_epi8(static_cast<char>(f.b2));
  auto block = [&](size_t i) __attribute__((target("avx2"))) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f.base + i + f.p1));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f.base + i + f.p2));
    __m256i fx = _mm256_cmpeq_epi8(x, a1), fy = _mm256_cmpeq_epi8(y, a2);
    if constexpr (Fold) {
      fx = _mm256_or_si256(fx, _mm256_cmpeq_epi8(x, b1));
      fy = _mm256_or_si256(fy, _mm256_cmpeq_epi8(y, b2));
    }
    return _mm256_and_si256(fx, fy);
  };
  size_t i = *at;
  for (; i + 64 + f.m - 1 <= f.n; i += 64) {
    const __m256i lo = block(i), hi = block(i + 32);
    if (_mm256_testz_si256(_mm256_or_si256(lo, hi), _mm256_or_si256(lo, hi))) continue;
    const uint64_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(lo)) |
                          static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hi))) << 32;
    const size_t hit = f.Walk(i, mask);
    if (hit != std::string_view::npos) return hit;
  }
  *at = i;
  return std::string_view::npos;
}

const bool kHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

}  // namespace

// The next position at or after from whose bytes could hold the word: the
// two filter bytes through the filter, then every byte compared (folded as
// a whole without match case; Verify then looks at characters).
size_t WordSearch::Candidates(std::string_view text, size_t from) const {
  const bool fold = bytes_[0][0] != bytes_[0][1] || bytes_[1][0] != bytes_[1][1];
  const Filter f{reinterpret_cast<const unsigned char*>(text.data()),
                 text.size(),
                 reinterpret_cast<const unsigned char*>(word_.data()),
                 word_.size(),
                 pos_[0],
                 pos_[1],
                 bytes_[0][0],
                 bytes_[0][1],
                 bytes_[1][0],
                 bytes_[1][1],
                 matchCase_};
  size_t at = from;
  size_t hit = std::string_view::npos;
#if defined(__x86_64__)
  if (kHasAvx2) hit = fold ? FilterAvx2<true>(f, &at) : FilterAvx2<false>(f, &at);
  if (hit != std::string_view::npos) return hit;
#endif
#if defined(__SSE2__)
  hit = fold ? FilterSse2<true>(f, &at) : FilterSse2<false>(f, &at);
  if (hit != std::string_view::npos) return hit;
#endif
  (void)fold;
  return f.Scalar(at);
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
