// The scanning core of the prompt matcher: up to eight prompts, each with the
// number of its leading bytes matched so far, carried from chunk to chunk.
// A plain prompt matches where it first completes (the lowest index wins on
// the same byte); a must-end prompt only counts when it stands at the end of
// the text so far, which the caller checks after its settle time. With a
// capture, the text before the prompt is kept, at most 49,999 bytes. It
// knows nothing of the queue, its lock or the waiting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Win32Types.h"

class CPromptScanner {
 public:
  static constexpr int kMaxPrompts = 8;
  static constexpr size_t kMaxCapture = 49999;

  // Starts a match: every position 0, the capture (when given) emptied. Empty
  // prompts never match. The prompt bytes must outlive the match.
  void Begin(int count, const std::string_view* prompts, const BOOL* mustEnd, std::string* capture);

  // Scans the next chunk. Returns the index of the plain prompt that
  // completed, with *consumed the bytes up to and including its last one and
  // the capture cut before it; or -1 with *consumed = n. Positions reset
  // after a match.
  int Scan(const char* data, int n, int* consumed);

  // The first must-end prompt (in index order) that the text so far ends
  // with, or -1.
  int EndPromptStanding() const;
  // Cuts the capture to the text before must-end prompt j, which stands at the end.
  void CutCaptureBeforeEnd(int j);

 private:
  struct Prompt {
    const char* bytes = nullptr;
    int length = 0;
    bool mustEnd = false;
    int position = 0;
    int failOffset = 0;  // where its border table starts in fail_
  };

  int Step(Prompt& p, unsigned char c) const;
  void Capture(const char* data, int n);
  void CutCapture(uint64_t promptStart);

  Prompt prompts_[kMaxPrompts];
  int count_ = 0;
  // For each prompt and each matched length p (1..length): the length of the
  // longest proper border of its first p bytes.
  std::vector<int> fail_;
  bool first_[256] = {};  // bytes that start some prompt
  int active_ = 0;        // prompts with a position above 0
  std::string* capture_ = nullptr;
  uint64_t scanned_ = 0;  // bytes scanned since Begin
};
