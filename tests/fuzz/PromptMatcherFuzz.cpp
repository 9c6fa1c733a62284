// The prompt matcher against the plainest reference: random plain prompts
// over a small alphabet (so that they overlap each other and themselves),
// random text, random chunks. Each match must end where the reference's
// earliest prompt end is, with the same index and capture; matching goes on
// after it as the next call would.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "../patrol/ReferenceMatcher.h"
#include "patrol/PromptScanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  size_t at = 0;
  const int count = 1 + data[at++] % CPromptScanner::kMaxPrompts;
  std::vector<std::string> prompts;
  for (int j = 0; j < count && at < size; ++j) {
    const size_t length = data[at++] % 7;  // empty prompts too
    std::string p;
    for (size_t k = 0; k < length && at < size; ++k) p += static_cast<char>('a' + data[at++] % 3);
    prompts.push_back(p);
  }
  if (at >= size) return 0;
  const size_t chunkSeed = data[at++];
  std::string text;
  for (; at < size; ++at) text += static_cast<char>('a' + data[at] % 4);

  std::vector<std::string_view> views(prompts.begin(), prompts.end());
  CPromptScanner scanner;
  size_t pos = 0;
  while (pos < text.size()) {
    const std::string_view rest(text.data() + pos, text.size() - pos);
    const reference::Match want = reference::FirstPlainMatch(rest, prompts);
    std::string capture;
    scanner.Begin(static_cast<int>(views.size()), views.data(), nullptr, &capture);
    size_t scanned = 0;
    int got = -1;
    size_t end = 0;
    size_t piece = 1 + chunkSeed % 11;
    while (scanned < rest.size()) {
      const size_t n = std::min(piece, rest.size() - scanned);
      int consumed = 0;
      got = scanner.Scan(rest.data() + scanned, static_cast<int>(n), &consumed);
      if (got >= 0) {
        end = scanned + static_cast<size_t>(consumed);
        break;
      }
      scanned += n;
      piece = 1 + (piece * 7 + 3) % 17;
    }
    if (got != want.index) std::abort();
    if (got < 0) break;
    if (end != want.end || capture != want.capture) std::abort();
    pos += end;
  }
  return 0;
}
