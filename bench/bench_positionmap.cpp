// 1,000,000 random PositionMap calls (caret mode, no hint) in a composition of
// 100,000 paragraphs, against as many std::upper_bound calls on a vector of
// first rows. Target: at most 10x.
#include <algorithm>
#include <cstdio>
#include <random>

#include "BenchTiming.h"
#include "TextModelBenchData.h"
#include "textview/core/ComDoc.h"

// Times PositionMap on a filled document against a binary search that finds no more than the
// paragraph of a row. Both loops walk the same targets, drawn beforehand, so neither timing
// includes the random numbers. Their results run into one sum, which is printed so that the
// compiler can't drop the work.
int main() {
  SetCurrentEditorSettings(DefaultEditorSettings());
  const auto paragraphs = textbench::MakeParagraphs(100000u * 160, 20, 280);
  CComDoc doc;
  doc.SetLines(
      std::vector<std::string>(paragraphs.begin(), paragraphs.begin() + std::min<size_t>(paragraphs.size(), 100000)));
  std::vector<int> firstRows;
  for (int i = 0; i < doc.GetParagraphCount(); ++i) firstRows.push_back(doc.GetParagraph(i).GetFirstRow());
  std::mt19937 rng(7);
  std::vector<std::pair<int, int>> targets;
  for (int i = 0; i < 1000000; ++i)
    targets.emplace_back(static_cast<int>(rng() % 80),
                         static_cast<int>(rng() % static_cast<unsigned>(doc.GetRowCount())));
  long long sink = 0;
  const double baseline = benchtiming::Best(5, [&] {
    // The result counts the paragraphs that start at or before the row: with first rows 0, 3, 5,
    // row 4 gives 2, so it lies in paragraph 1.
    for (const auto& t : targets)
      sink += std::upper_bound(firstRows.begin(), firstRows.end(), t.second) - firstRows.begin();
  });
  const double measured = benchtiming::Best(5, [&] {
    for (const auto& t : targets) sink += doc.PositionMap(t.first, t.second, MAP_CARET).offset;
  });
  std::printf("bench_positionmap: %d paragraphs, %d rows, %lld\n", doc.GetParagraphCount(), doc.GetRowCount(), sink);
  return benchtiming::Report("1,000,000 PositionMap calls vs upper_bound", measured, baseline, 10.0);
}
