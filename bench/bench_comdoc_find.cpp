// FindText of an absent word over 1,000 compositions of 200 paragraphs,
// against std::search of the word over the same paragraph texts. Targets: at
// most 2x matching case, at most 5x ignoring it.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "BenchTiming.h"
#include "TextModelBenchData.h"
#include "textview/core/ComDoc.h"

int main() {
  SetCurrentEditorSettings(DefaultEditorSettings());
  const auto all = textbench::MakeParagraphs(200000u * 80, 20, 150);
  std::vector<std::unique_ptr<CComDoc>> docs;
  std::vector<std::string> texts;
  for (size_t d = 0; d < 1000; ++d) {
    std::vector<std::string> lines(all.begin() + static_cast<long>(d * 200),
                                   all.begin() + static_cast<long>(d * 200 + 200));
    texts.insert(texts.end(), lines.begin(), lines.end());
    docs.push_back(std::make_unique<CComDoc>());
    docs.back()->SetLines(lines);
  }
  const std::string word = "quorvex";
  size_t sink = 0;
  const double baseline = benchtiming::Best(5, [&] {
    for (const std::string& t : texts) sink += std::search(t.begin(), t.end(), word.begin(), word.end()) != t.end();
  });
  const double matchCase = benchtiming::Best(5, [&] {
    for (const auto& d : docs) sink += d->FindText(word, true);
  });
  const double ignoreCase = benchtiming::Best(5, [&] {
    for (const auto& d : docs) sink += d->FindText(word, false);
  });
  std::printf("bench_comdoc_find: %zu paragraphs, %zu found\n", texts.size(), sink);
  int rc = benchtiming::Report("FindText matching case vs std::search", matchCase, baseline, 2.0);
  rc |= benchtiming::Report("FindText ignoring case vs std::search", ignoreCase, baseline, 5.0);
  return rc;
}
