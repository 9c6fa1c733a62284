// RecountRows of 50,000 paragraphs against ComputeLineBreaks over the same
// paragraphs alone. Target: at most 1.3x.
#include <cstdio>

#include "BenchTiming.h"
#include "TextModelBenchData.h"
#include "textview/core/ComDoc.h"
#include "textview/core/LineBreak.h"

// Shows what the document adds to the bare cost of breaking text into rows. The settings installed
// for the document are also passed to ComputeLineBreaks, since both sides must break alike for the
// ratio to mean anything. The output vector is reused between calls, and the printed sum keeps the
// compiler from dropping the work.
int main() {
  const EditorSettings settings = textbench::SettingsWithFaceMarks(5);
  SetCurrentEditorSettings(settings);
  const auto all = textbench::MakeParagraphs(50000u * 300, 40, 600);
  const std::vector<std::string> paragraphs(all.begin(), all.begin() + std::min<size_t>(all.size(), 50000));
  CComDoc doc;
  doc.SetLines(paragraphs);
  size_t sink = 0;
  std::vector<uint32_t> rows;
  const double baseline = benchtiming::Best(5, [&] {
    for (const std::string& p : paragraphs) sink += static_cast<size_t>(qvtext::ComputeLineBreaks(p, settings, rows));
  });
  const double measured = benchtiming::Best(5, [&] {
    doc.RecountRows();
    sink += static_cast<size_t>(doc.GetRowCount());
  });
  std::printf("bench_recount: %zu paragraphs, %zu\n", paragraphs.size(), sink);
  return benchtiming::Report("RecountRows of 50,000 paragraphs vs breaking them", measured, baseline, 1.3);
}
