// The scanning core of the prompt matcher: up to eight prompts, carried from
// chunk to chunk. A plain prompt matches where it first completes (the lowest
// index wins on the same byte); a must-end prompt only counts when it stands
// at the end of the text so far, which the caller checks after its settle
// time. With a capture, the text before the prompt is kept, at most 49,999
// bytes. It knows nothing of the queue, its lock or the waiting.
//
// The prompts are compiled into one automaton whose state is the longest end
// of the text that begins some prompt: one table step per received byte for
// all prompts together, however they overlap. The last few prompt sets are
// kept compiled, since a host dialogue waits for the same ones again and again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Win32Types.h"

class CPromptScanner {
 public:
  static constexpr int kMaxPrompts = 8;
  static constexpr size_t kMaxCapture = 49999;

  CPromptScanner();
  ~CPromptScanner();
  CPromptScanner(const CPromptScanner&) = delete;
  CPromptScanner& operator=(const CPromptScanner&) = delete;

  // Starts a match: nothing matched so far, the capture (when given)
  // emptied. Empty prompts never match.
  void Begin(int count, const std::string_view* prompts, const BOOL* mustEnd, std::string* capture);

  // Scans the next chunk. Returns the index of the plain prompt that
  // completed, with *consumed the bytes up to and including its last one and
  // the capture cut before it; or -1 with *consumed = n. After a match the
  // next scan starts afresh.
  int Scan(const char* data, int n, int* consumed);

  // The first must-end prompt (in index order) that the text so far ends
  // with, or -1.
  int EndPromptStanding() const;
  // Cuts the capture to the text before must-end prompt j, which stands at the end.
  void CutCaptureBeforeEnd(int j);

 private:
  struct Automaton;

  const Automaton* Compile(int count, const std::string_view* prompts, const BOOL* mustEnd);
  void Capture(const char* data, int n);
  void CutCapture(uint64_t promptStart);

  // The last compiled prompt sets, the most recent first.
  std::vector<std::unique_ptr<Automaton>> cache_;
  const Automaton* automaton_ = nullptr;
  uint32_t state_ = 0;  // a row offset into the automaton's table
  std::string* capture_ = nullptr;
  uint64_t scanned_ = 0;  // bytes scanned since Begin
};
