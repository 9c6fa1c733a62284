// Line breaking of 20 MB of paragraphs with word wrap, kinsoku and a
// 20-word face-mark list, against one pass over the same bytes that only
// classifies lead bytes and counts columns. Target: at most 5x.
#include <cstdio>

#include "BenchTiming.h"
#include "TextModelBenchData.h"
#include "platform/Cp932.h"
#include "textview/core/LineBreak.h"

int main() {
  const auto paragraphs = textbench::MakeParagraphs(20u << 20, 200, 3999);
  const EditorSettings settings = textbench::SettingsWithFaceMarks(20);
  size_t sink = 0;
  std::vector<uint32_t> rows;
  const double baseline = benchtiming::Best(3, [&] {
    for (const std::string& p : paragraphs) {
      long long column = 0;
      size_t count = 1;
      for (size_t i = 0; i < p.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (qv::IsDBCSLeadByte(c) && i + 1 < p.size()) {
          column += 2;
          ++i;
        } else if (c == '\t') {
          column += 8 - column % 8;
        } else {
          column += 1;
        }
        if (column > 70) {
          column = 0;
          ++count;
        }
      }
      sink += count;
    }
  });
  const double measured = benchtiming::Best(3, [&] {
    for (const std::string& p : paragraphs) sink += static_cast<size_t>(qvtext::ComputeLineBreaks(p, settings, rows));
  });
  std::printf("bench_linebreak: %zu paragraphs, %zu\n", paragraphs.size(), sink);
  return benchtiming::Report("line breaking of 20 MB vs a column count", measured, baseline, 5.0);
}
