// Painting an 80 x 60 page through the message pane, which recognizes links,
// 50 highlighted words and a query hit on every painted line, against painting
// the same page through the text view with the same runs computed beforehand.
// Target: at most 1.5x (recognizing a line once per paint, never per run or
// cell, nor again for the pointer).
#include <QImage>

#include "BenchTiming.h"
#include "TextViewBenchPage.h"
#include "store/DbcsText.h"
#include "textview/gui/MsgView.h"

namespace {

class PageFrame final : public MsgPaneFrame {
 public:
  std::vector<std::string> lines;
  int GetDisplayMode() const override { return 1; }
  CComDoc* GetComposition() const override { return nullptr; }
  bool IsEditingTemplate() const override { return false; }
  std::string GetLine(int line) const override {
    return line >= 0 && line < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(line)] : std::string();
  }
  int GetLineCount() const override { return static_cast<int>(lines.size()); }
  void MoveCaret(int* outColumn, int* outLine, int column, int line, int, UINT) const override {
    *outColumn = column;
    *outLine = line;
  }
  void ClampPosition(int* outColumn, int* outLine, int column, int line, TextPosition*) const override {
    *outLine = std::clamp(line, 0, GetLineCount() - 1);
    *outColumn = std::max(column, 0);
  }
  void StoreCompositionLineCount() override {}
  void LoadMessage(int) override {}
  bool IsCurrentEntry(const CItem*, int) const override { return false; }
  int GetCurrentIndex() const override { return 0; }
  void ActivatePane(int) override {}
  bool HasEnclosurePane() const override { return false; }
};

}  // namespace

int main() {
  benchpage::App();
  CMsgView::InitStatics();
  CNifDoc doc;
  for (int i = 0; i < 49; ++i) doc.m_highlightWords.push_back("WORD" + std::to_string(i));
  doc.m_highlightWords.push_back(benchpage::Sjis("仮名"));
  doc.m_strLastSearchWord = benchpage::Sjis("検索語");
  PageFrame frame;
  for (int i = 0; i < 60; ++i) frame.lines.push_back(benchpage::PageLine(i));
  const auto& s = CTextView::Statics();

  CMsgView pane(frame, &doc);
  pane.setFrameShape(QFrame::NoFrame);
  pane.resize(81 * s.cellWidth, 60 * s.lineHeight);
  pane.show();
  QApplication::processEvents();
  pane.ResetContent(0);
  QApplication::processEvents();

  // The same page and runs, given to the text view ready made.
  FixtureTextView view;
  LinkScanOptions options;
  options.highlightList = WordList(doc.m_highlightWords);
  options.queryHits = true;
  options.queryWord = WordList(std::vector<std::string>{doc.m_strLastSearchWord});
  for (const std::string& line : frame.lines) {
    view.lines.push_back(line);
    const std::string shown = ExpandTabs(0, line);
    std::vector<qvtext::AttributeRun> runs;
    for (const AttributeRun& r : GetLineAttributes(shown, options)) runs.push_back({r.offset, r.attribute});
    runs.push_back({0, ATTR_END});
    view.runsByText[shown] = runs;
  }
  view.setFrameShape(QFrame::NoFrame);
  view.resize(pane.size());
  view.show();
  QApplication::processEvents();
  view.UpdateScrollBars();

  QImage image(pane.viewport()->size(), QImage::Format_RGB32);
  constexpr int kPages = 1000;
  const double measured = benchtiming::Best(3, [&] {
    for (int i = 0; i < kPages; ++i) pane.viewport()->render(&image);
  });
  const double baseline = benchtiming::Best(3, [&] {
    for (int i = 0; i < kPages; ++i) view.viewport()->render(&image);
  });
  return benchtiming::Report("message pane page paint with recognition (1,000 pages)", measured, baseline, 1.5);
}
