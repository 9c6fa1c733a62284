// 1,000 one-line scrolls of a 100,000-line source with the event loop turning
// after each, against 1,000 full repaints of the same page. Target: at most 0.3x.
#include <QScrollBar>

#include "BenchTiming.h"
#include "TextViewBenchPage.h"

int main() {
  benchpage::App();
  FixtureTextView view;
  for (int i = 0; i < 100000; ++i) view.lines.push_back(benchpage::PageLine(i % 60));
  for (int i = 0; i < 60; ++i) benchpage::AddRuns(view, benchpage::PageLine(i));
  const auto& s = CTextView::Statics();
  view.resize(81 * s.cellWidth + 30, 40 * s.lineHeight);
  view.show();
  QApplication::processEvents();
  view.UpdateScrollBars();
  constexpr int kSteps = 1000;
  int line = 0;
  const double measured = benchtiming::Best(3, [&] {
    for (int i = 0; i < kSteps; ++i) {
      view.ScrollTo(0, ++line);
      QApplication::processEvents();
    }
  });
  const double baseline = benchtiming::Best(3, [&] {
    for (int i = 0; i < kSteps; ++i) {
      view.viewport()->update();
      QApplication::processEvents();
    }
  });
  return benchtiming::Report("text view one-line scrolls (1,000)", measured, baseline, 0.3);
}
