// The Shift-JIS text helpers on 1 MB of CP932 text against the same on 100 KB:
// linear work gives a ratio near 10, a rescan from the start for every byte
// gives about 100.
#include <cstdio>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "platform/Cp932.h"
#include "store/DbcsText.h"
#include "store/PathNames.h"

namespace {

// Message-like CP932 text: kanji and kana (some with trail bytes 0x5C, 0x40
// and 0x81), ASCII words, half-width katakana, tabs and field spans, ending
// in a run of blanks and full-width blanks.
std::string MakeText(size_t size) {
  static const char* const kPieces[] = {
      "\x93\xfa\x96\x7b\x8c\xea",  // 日本語
      "\x95\x5c\x8e\xa6",          // 表示 (trail 0x5C)
      "\x83\x5c\x83\x74\x83\x67",  // ソフト (trail 0x5C)
      "\x88\x81@",                 // kanji with trail 0x81, then '@'
      " NIFTY-Serve ",
      "\xb1\xb2\xb3",  // half-width katakana
      "\t",
      "\x01"
      "name\x02",
      "\x82\xcd\x82\xa2\x81\x42",  // はい。
      "RE:12 ",
  };
  const size_t pieces = sizeof kPieces / sizeof kPieces[0];
  std::string s;
  s.reserve(size + 1024);
  for (size_t i = 0; s.size() < size; ++i) s += kPieces[i % pieces];
  for (int k = 0; k < 200; ++k) s += k % 2 ? " " : "\x81\x40";
  return s;
}

struct Sink {
  size_t total = 0;
};

// One pass of every helper over text.
void RunHelpers(const std::string& text, Sink* sink) {
  sink->total += TrimRightSpaces(text).size();
  sink->total += CopyTextDbcsSafe(text, text.size() - 1).size();
  std::vector<uint32_t> offsets;
  CollectWrapOffsets(text.c_str(), offsets);
  sink->total += offsets.size();
  sink->total += MakeFileNameSafe(text, false).size();
}

}  // namespace

int main() {
  const std::string small = MakeText(100 * 1024);
  const std::string large = MakeText(1024 * 1024);
  Sink sink;
  const double baseline = benchtiming::Best(15, [&] { RunHelpers(small, &sink); });
  const double measured = benchtiming::Best(5, [&] { RunHelpers(large, &sink); });
  std::printf("bench_dbcs_linear: %zu bytes processed\n", sink.total);
  return benchtiming::Report("text helpers on 1 MB vs 100 KB", measured, baseline, 15.0);
}
