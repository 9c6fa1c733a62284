// GetLineAttributes over 100,000 lines of 80 bytes of Japanese text with
// URLs, IDs, addresses, "#" numbers and "DL#" references, 50 highlight words
// and a query word set, against upper-casing the same lines (the
// recognizer's first step).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "textview/core/LinkScan.h"

namespace {

// CP932 bytes, written as escapes. Each piece ends in a space, so neighbours drawn by Lines() stay
// separate words.
const char* const kPieces[] = {
    "\x8f\xda\x82\xb5\x82\xad\x82\xcd ",          // 詳しくは
    "\x83\x74\x83\x48\x81\x5b\x83\x89\x83\x80 ",  // フォーラム
    "\x82\xc5\x82\xb7\x81\x42 ",                  // です。
    "\x89\xef\x8b\x63\x8e\xba\x82\xcc ",          // 会議室の
    "http://www.example.co.jp/forum/index.html ",
    "ABC12345 ",
    "xyz00042 ",
    "someone@example.ne.jp ",
    "#1234 ",
    "DL#12-345 ",
    "LIB#3-7 ",
    "patrol ",
    "WORD07 ",
    "the message ",
    "(\x8f\xda\x8d\xd7) ",  // (詳細)
};

std::vector<std::string> Lines(int count) {
  std::vector<std::string> lines;
  lines.reserve(count);
  uint32_t seed = 12345;
  // A linear congruential generator that relies on unsigned wrap-around. The shift drops the low
  // bits, which repeat after short periods, and the fixed seed gives the same lines on every run.
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  constexpr size_t kPieceCount = sizeof kPieces / sizeof kPieces[0];
  for (int n = 0; n < count; ++n) {
    std::string line;
    while (line.size() < 80) line += kPieces[next() % kPieceCount];
    // Cut at 80 bytes, keeping pairs whole.
    size_t cut = 0;
    // Moves cut one whole character at a time; a lead byte counts two. With a lead byte at 79, 79
    // + 2 exceeds 80, so cut stays at 79 and one space fills the line up to 80 bytes.
    while (cut < 80) {
      const unsigned char c = static_cast<unsigned char>(line[cut]);
      const size_t step = ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) ? 2 : 1;
      if (cut + step > 80) break;
      cut += step;
    }
    line.resize(cut);
    line.append(80 - cut, ' ');
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

int main() {
  constexpr int kLines = 100000;
  const std::vector<std::string> lines = Lines(kLines);
  std::vector<std::string> words;
  // Gives WORD00 to WORD39; of these the pieces contain WORD07.
  for (int k = 0; k < 40; ++k) words.push_back("WORD" + std::to_string(k / 10) + std::to_string(k % 10));
  // フォ followed by A to J. These share four bytes with the フォーラム piece, but no generated line
  // contains one, since フォ is followed there by 0x81 or padding.
  for (int k = 0; k < 10; ++k) words.push_back("\x83\x74\x83\x48" + std::string(1, static_cast<char>('A' + k)));
  LinkScanOptions options;
  options.highlightList = WordList(words);
  options.queryHits = true;
  // Differs in case from the "patrol" piece, so a hit depends on matching without regard to case.
  options.queryWord = WordList({"Patrol"});

  size_t upperBytes = 0;
  const double baseline = benchtiming::Best(5, [&] {
    upperBytes = 0;
    for (const std::string& line : lines) upperBytes += UpperCaseAscii(line).size();
  });
  size_t runCount = 0;
  const double measured = benchtiming::Best(5, [&] {
    runCount = 0;
    for (const std::string& line : lines) runCount += static_cast<size_t>(GetLineAttributes(line, options).count);
  });
  // Every line has to come back from upper-casing at 80 bytes, 8,000,000 in all, and the scan has
  // to average at least four runs a line, 400,000 in all.
  if (upperBytes != static_cast<size_t>(kLines) * 80 || runCount < static_cast<size_t>(kLines) * 4) {
    std::printf("bench_link_scan: the lines were not scanned (%zu runs)\n", runCount);
    return 2;
  }
  std::printf("bench_link_scan: %d lines of 80 bytes, %zu runs\n", kLines, runCount);
  return benchtiming::Report("GetLineAttributes", measured, baseline, 8.0);
}
