// Pasting a 100,000-line text into an empty composition, and deleting all of
// it again, against building the same paragraphs directly (one paragraph per
// line and one renumbering). Target: at most 2x each. Also prints the bytes
// the undo and redo lists hold.
#include <cstdio>

#include "BenchTiming.h"
#include "TextModelBenchData.h"
#include "platform/UiServices.h"
#include "textview/core/ComDoc.h"

namespace {

size_t RecordBytes(const std::deque<CUndoRecord>& list) {
  size_t bytes = 0;
  for (const CUndoRecord& r : list) bytes += sizeof r + r.text.capacity() + r.block.capacity();
  return bytes;
}

}  // namespace

int main() {
  SetCurrentEditorSettings(DefaultEditorSettings());
  const auto lines = textbench::MakeParagraphs(6u << 20, 20, 100);
  std::string text;
  for (size_t i = 0; i < lines.size() && i < 100000; ++i) {
    if (i) text += "\r\n";
    text += lines[i];
  }
  const std::vector<std::string> used(lines.begin(), lines.begin() + std::min<size_t>(lines.size(), 100000));
  int rc = 0;
  const double baseline = benchtiming::Best(3, [&] {
    CComDoc doc;
    doc.SetLines(used);
  });
  size_t undoBytes = 0;
  const double paste = benchtiming::Best(3, [&] {
    CComDoc doc;
    TextPosition p;
    doc.InsertText(p, text, 0, 0);
    undoBytes = RecordBytes(doc.GetUndoList()) + RecordBytes(doc.GetRedoList());
  });
  double remove = 1e30;
  for (int i = 0; i < 3; ++i) {
    CComDoc doc;
    doc.SetLines(used);
    TextPosition p;
    remove = std::min(remove, benchtiming::Best(1, [&] { doc.DeleteRange(p, 0, 0, 0, doc.GetRowCount()); }));
    if (!doc.IsEmpty()) rc = 1;
    if (i == 2) undoBytes += RecordBytes(doc.GetUndoList());
  }
  std::printf("bench_comdoc_paste: %zu lines, %zu bytes of text, %zu bytes in undo and redo records\n", used.size(),
              text.size(), undoBytes);
  rc |= benchtiming::Report("pasting 100,000 lines vs building them", paste, baseline, 2.0);
  rc |= benchtiming::Report("deleting them all vs building them", remove, baseline, 2.0);
  return rc;
}
