// Pasting a 20 MB text into a composition, then undoing and redoing it five
// times, against the first paste. Target: at most 4x; the peak resident size
// grows by at most 3x the text (an inserted range keeps no text).
#include <sys/resource.h>

#include <cstdio>

#include "BenchTiming.h"
#include "CompositionBenchData.h"
#include "textview/core/ComDoc.h"

namespace {

long PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main() {
  SetCurrentEditorSettings(DefaultEditorSettings());
  const std::string text = compbench::Joined(compbench::Lines(), "\r\n");
  const long before = PeakKb();
  CComDoc doc;
  TextPosition p;
  const double paste = benchtiming::Best(1, [&] { doc.InsertText(p, text, 0, 0); });
  const int paragraphs = doc.GetParagraphCount();
  const double cycles = benchtiming::Best(1, [&] {
    for (int i = 0; i < 5; ++i) {
      doc.ExecuteUndo(p, false);
      doc.ExecuteUndo(p, true);
    }
  });
  const long grown = PeakKb() - before;
  const bool same = doc.GetParagraphCount() == paragraphs;
  std::printf("bench_undo: %zu bytes, %d paragraphs%s; peak resident size grew by %ld KB (%.2fx the text)\n",
              text.size(), paragraphs, same ? "" : ", TEXT CHANGED", grown, grown * 1024.0 / text.size());
  int rc = benchtiming::Report("five undo and redo cycles vs the paste", cycles, paste, 4.0);
  const bool memoryMet = grown * 1024.0 <= 3.0 * text.size();
  std::printf("peak resident growth within 3x the text: %s\n", memoryMet ? "met" : "MISSED");
  return rc | (memoryMet ? 0 : 1) | (same ? 0 : 1);
}
