#include "patrol/PromptScanner.h"

#include <algorithm>
#include <cstring>
#include <deque>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// A table entry: the next state's row offset, with this bit set when a plain
// prompt ends there. Rows are an even number of entries long, so the offset
// itself never has it.
constexpr uint32_t kPlainEnds = 1u;
constexpr size_t kCacheSize = 16;
}  // namespace

struct CPromptScanner::Automaton {
  // The key: the prompts and their flags as given.
  std::vector<std::string> prompts;
  std::vector<bool> mustEnd;

  int classes = 1;  // byte classes; 0 holds every byte no prompt uses
  // The distinct first bytes of the prompts, for a quick search while no
  // prompt is under way (when there are at most four of them).
  unsigned char firsts[4] = {};
  int firstCount = 0;
  uint16_t classOf[256] = {};
  bool starts[256] = {};        // bytes that begin some prompt
  std::vector<uint32_t> table;  // state * classes + class -> entry
  // Per state: the lowest-index plain prompt and must-end prompt that end
  // there (-1 none), prompts that are ends of longer ones included.
  std::vector<int8_t> plainAt;
  std::vector<int8_t> mustEndAt;

  bool Matches(int count, const std::string_view* p, const BOOL* flags) const {
    if (static_cast<int>(prompts.size()) != count) return false;
    for (int j = 0; j < count; ++j) {
      if (prompts[j] != p[j] || mustEnd[j] != (flags && flags[j])) return false;
    }
    return true;
  }

  void Build() {
    // Byte classes.
    for (const std::string& p : prompts) {
      for (unsigned char c : p) {
        if (classOf[c] == 0) classOf[c] = static_cast<uint16_t>(classes++);
      }
    }
    classes += classes & 1;
    const size_t C = static_cast<size_t>(classes);
    // The trie of all prompts; -1 for a missing edge.
    std::vector<int32_t> edges(C, -1);
    plainAt.assign(1, -1);
    mustEndAt.assign(1, -1);
    int nodes = 1;
    for (size_t j = 0; j < prompts.size(); ++j) {
      const std::string& p = prompts[j];
      if (p.empty()) continue;
      const unsigned char first = static_cast<unsigned char>(p[0]);
      if (!starts[first]) {
        if (firstCount < 4) firsts[firstCount] = first;
        ++firstCount;
      }
      starts[first] = true;
      int node = 0;
      for (unsigned char c : p) {
        int32_t& next = edges[static_cast<size_t>(node) * C + classOf[c]];
        if (next < 0) {
          next = nodes++;
          edges.resize(static_cast<size_t>(nodes) * C, -1);
          plainAt.push_back(-1);
          mustEndAt.push_back(-1);
        }
        node = edges[static_cast<size_t>(node) * C + classOf[c]];
      }
      std::vector<int8_t>& at = mustEnd[j] ? mustEndAt : plainAt;
      if (at[static_cast<size_t>(node)] < 0) at[static_cast<size_t>(node)] = static_cast<int8_t>(j);
    }
    // Breadth first: each missing edge follows the longest proper end of the
    // state that begins a prompt; what ends at that end ends here too.
    std::vector<int32_t> fail(static_cast<size_t>(nodes), 0);
    std::vector<int32_t> next(static_cast<size_t>(nodes) * C, 0);
    std::deque<int32_t> queue;
    for (size_t c = 0; c < C; ++c) {
      const int32_t v = edges[c];
      if (v > 0) {
        next[c] = v;
        queue.push_back(v);
      }
    }
    while (!queue.empty()) {
      const int32_t u = queue.front();
      queue.pop_front();
      const size_t su = static_cast<size_t>(u);
      const size_t f = static_cast<size_t>(fail[su]);
      auto lower = [](int8_t a, int8_t b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); };
      plainAt[su] = lower(plainAt[su], plainAt[f]);
      mustEndAt[su] = lower(mustEndAt[su], mustEndAt[f]);
      for (size_t c = 0; c < C; ++c) {
        const int32_t v = edges[su * C + c];
        if (v > 0) {
          fail[static_cast<size_t>(v)] = next[f * C + c];
          next[su * C + c] = v;
          queue.push_back(v);
        } else {
          next[su * C + c] = next[f * C + c];
        }
      }
    }
    table.resize(next.size());
    for (size_t i = 0; i < next.size(); ++i) {
      const uint32_t v = static_cast<uint32_t>(next[i]);
      table[i] = static_cast<uint32_t>(v * C) | (plainAt[v] >= 0 ? kPlainEnds : 0);
    }
  }

  int Node(uint32_t state) const { return static_cast<int>(state / static_cast<uint32_t>(classes)); }
};

CPromptScanner::CPromptScanner() = default;
CPromptScanner::~CPromptScanner() = default;

const CPromptScanner::Automaton* CPromptScanner::Compile(int count, const std::string_view* prompts,
                                                         const BOOL* mustEnd) {
  for (size_t i = 0; i < cache_.size(); ++i) {
    if (cache_[i]->Matches(count, prompts, mustEnd)) {
      std::rotate(cache_.begin(), cache_.begin() + static_cast<long>(i), cache_.begin() + static_cast<long>(i) + 1);
      return cache_.front().get();
    }
  }
  auto a = std::make_unique<Automaton>();
  for (int j = 0; j < count; ++j) {
    a->prompts.emplace_back(prompts[j]);
    a->mustEnd.push_back(mustEnd && mustEnd[j]);
  }
  a->Build();
  if (cache_.size() == kCacheSize) cache_.pop_back();
  cache_.insert(cache_.begin(), std::move(a));
  return cache_.front().get();
}

void CPromptScanner::Begin(int count, const std::string_view* prompts, const BOOL* mustEnd, std::string* capture) {
  automaton_ = Compile(std::clamp(count, 0, kMaxPrompts), prompts, mustEnd);
  state_ = 0;
  scanned_ = 0;
  capture_ = capture;
  if (capture_) capture_->clear();
}

// The capture keeps the first kMaxCapture bytes of what was scanned; only
// the bytes up to a match are taken, so a match early in a full queue costs
// no copy of the rest.
void CPromptScanner::Capture(const char* data, int n) {
  if (capture_ && capture_->size() < kMaxCapture) {
    capture_->append(data, std::min(static_cast<size_t>(n), kMaxCapture - capture_->size()));
  }
}

void CPromptScanner::CutCapture(uint64_t promptStart) {
  if (!capture_) return;
  if (promptStart < capture_->size()) capture_->resize(static_cast<size_t>(promptStart));
}

int CPromptScanner::Scan(const char* data, int n, int* consumed) {
  const Automaton& a = *automaton_;
  const uint32_t* table = a.table.data();
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
#if defined(__SSE2__)
  // Sixteen bytes at a time while nothing is under way and few bytes can
  // begin a prompt: host prompts mostly begin with a line end.
  const bool wide = a.firstCount > 0 && a.firstCount <= 4;
  const __m128i f0 = _mm_set1_epi8(static_cast<char>(a.firsts[0]));
  const __m128i f1 = _mm_set1_epi8(static_cast<char>(a.firsts[a.firstCount > 1 ? 1 : 0]));
  const __m128i f2 = _mm_set1_epi8(static_cast<char>(a.firsts[a.firstCount > 2 ? 2 : 0]));
  const __m128i f3 = _mm_set1_epi8(static_cast<char>(a.firsts[a.firstCount > 3 ? 3 : 0]));
#endif
  uint32_t state = state_;
  int i = 0;
  while (i < n) {
    if (state == 0) {
      // Nothing under way: only a byte that begins a prompt matters.
#if defined(__SSE2__)
      if (wide) {
        while (n - i >= 16) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
          const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, f0), _mm_cmpeq_epi8(v, f1)),
                                           _mm_or_si128(_mm_cmpeq_epi8(v, f2), _mm_cmpeq_epi8(v, f3)));
          const int mask = _mm_movemask_epi8(hit);
          if (mask) {
            i += __builtin_ctz(static_cast<unsigned>(mask));
            break;
          }
          i += 16;
        }
      }
#endif
      while (i < n && !a.starts[bytes[i]]) ++i;
      if (i == n) break;
    }
    const uint32_t entry = table[state + a.classOf[bytes[i]]];
    ++i;
    state = entry;
    if (entry & kPlainEnds) {
      state = entry & ~kPlainEnds;
      const int j = a.plainAt[static_cast<size_t>(a.Node(state))];
      const uint64_t end = scanned_ + static_cast<uint64_t>(i);
      scanned_ = end;
      *consumed = i;
      Capture(data, i);
      CutCapture(end - a.prompts[static_cast<size_t>(j)].size());
      state_ = 0;
      return j;
    }
  }
  state_ = state;
  scanned_ += static_cast<uint64_t>(n);
  *consumed = n;
  Capture(data, n);
  return -1;
}

int CPromptScanner::EndPromptStanding() const {
  return automaton_ ? automaton_->mustEndAt[static_cast<size_t>(automaton_->Node(state_))] : -1;
}

void CPromptScanner::CutCaptureBeforeEnd(int j) {
  if (!automaton_ || j < 0 || j >= static_cast<int>(automaton_->prompts.size())) return;
  CutCapture(scanned_ - automaton_->prompts[static_cast<size_t>(j)].size());
}
