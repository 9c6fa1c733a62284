#include "line/PromptScanner.h"

#include <algorithm>
#include <cstring>

void CPromptScanner::Begin(int count, const std::string_view* prompts, const BOOL* mustEnd, std::string* capture) {
  count_ = std::clamp(count, 0, kMaxPrompts);
  std::memset(first_, 0, sizeof first_);
  fail_.clear();
  for (int j = 0; j < count_; ++j) {
    Prompt& p = prompts_[j];
    p.bytes = prompts[j].data();
    p.length = static_cast<int>(prompts[j].size());
    p.mustEnd = mustEnd && mustEnd[j];
    p.position = 0;
    p.failOffset = static_cast<int>(fail_.size());
    if (p.length == 0) continue;
    first_[static_cast<unsigned char>(p.bytes[0])] = true;
    // fail[p] for p = 0..length (index 0 unused).
    fail_.resize(fail_.size() + static_cast<size_t>(p.length) + 1, 0);
    int* fail = fail_.data() + p.failOffset;
    int b = 0;
    for (int q = 1; q < p.length; ++q) {
      while (b > 0 && p.bytes[q] != p.bytes[b]) b = fail[b];
      if (p.bytes[q] == p.bytes[b]) ++b;
      fail[q + 1] = b;
    }
  }
  active_ = 0;
  scanned_ = 0;
  capture_ = capture;
  if (capture_) capture_->clear();
}

// The next position after byte c: one more when c continues the match, else
// the longest border of the matched bytes that c continues (0 when none).
inline int CPromptScanner::Step(Prompt& p, unsigned char c) const {
  const int* fail = fail_.data() + p.failOffset;
  int pos = p.position;
  while (pos > 0 && (pos == p.length || static_cast<unsigned char>(p.bytes[pos]) != c)) pos = fail[pos];
  if (static_cast<unsigned char>(p.bytes[pos]) == c) ++pos;
  return pos;
}

void CPromptScanner::CutCapture(uint64_t promptStart) {
  if (!capture_) return;
  if (promptStart < capture_->size()) capture_->resize(static_cast<size_t>(promptStart));
}

// The capture keeps the first kMaxCapture bytes of what was scanned; only
// the bytes up to a match are taken, so a match early in a full queue costs
// no copy of the rest.
void CPromptScanner::Capture(const char* data, int n) {
  if (capture_ && capture_->size() < kMaxCapture) {
    capture_->append(data, std::min(static_cast<size_t>(n), kMaxCapture - capture_->size()));
  }
}

int CPromptScanner::Scan(const char* data, int n, int* consumed) {
  const uint64_t base = scanned_;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  int i = 0;
  while (i < n) {
    if (active_ == 0) {
      // No prompt is under way: only a byte that starts one matters.
      while (i < n && !first_[bytes[i]]) ++i;
      if (i == n) break;
    }
    const unsigned char c = bytes[i];
    for (int j = 0; j < count_; ++j) {
      Prompt& p = prompts_[j];
      if (p.length == 0) continue;
      const int before = p.position;
      const int after = Step(p, c);
      p.position = after;
      active_ += (after > 0) - (before > 0);
      if (!p.mustEnd && after == p.length) {
        const uint64_t end = base + static_cast<uint64_t>(i) + 1;
        scanned_ = end;
        *consumed = i + 1;
        Capture(data, i + 1);
        CutCapture(end - static_cast<uint64_t>(p.length));
        for (int k = 0; k < count_; ++k) prompts_[k].position = 0;
        active_ = 0;
        return j;
      }
    }
    ++i;
  }
  scanned_ = base + static_cast<uint64_t>(n);
  *consumed = n;
  Capture(data, n);
  return -1;
}

int CPromptScanner::EndPromptStanding() const {
  for (int j = 0; j < count_; ++j) {
    const Prompt& p = prompts_[j];
    if (p.mustEnd && p.length > 0 && p.position == p.length) return j;
  }
  return -1;
}

void CPromptScanner::CutCaptureBeforeEnd(int j) {
  if (j < 0 || j >= count_) return;
  CutCapture(scanned_ - static_cast<uint64_t>(prompts_[j].length));
}
