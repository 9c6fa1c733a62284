// Painting an 80 x 60 page through the real text view into a QImage, against
// drawing the same 60 lines (converted to QString once beforehand) with one
// QPainter::drawText per line. Target: at most 3x.
#include <QImage>
#include <QPainter>

#include "BenchTiming.h"
#include "TextViewBenchPage.h"

int main() {
  benchpage::App();
  FixtureTextView view;
  for (int i = 0; i < 60; ++i) {
    view.lines.push_back(benchpage::PageLine(i));
    benchpage::AddRuns(view, view.lines.back());
  }
  const auto& s = CTextView::Statics();
  view.setFrameShape(QFrame::NoFrame);
  view.resize(81 * s.cellWidth, 60 * s.lineHeight);
  view.show();
  QApplication::processEvents();
  view.UpdateScrollBars();
  view.SetSelection({10, 5}, {20, 6});
  QImage image(view.viewport()->size(), QImage::Format_RGB32);
  constexpr int kPages = 1000;
  const double measured = benchtiming::Best(3, [&] {
    for (int i = 0; i < kPages; ++i) view.viewport()->render(&image);
  });
  std::vector<QString> texts;
  for (const auto& line : view.lines) texts.push_back(QString::fromStdString(qv::Cp932ToUtf8(line)));
  QImage base(image.size(), QImage::Format_RGB32);
  const double baseline = benchtiming::Best(3, [&] {
    for (int i = 0; i < kPages; ++i) {
      QPainter p(&base);
      p.fillRect(base.rect(), Qt::white);
      p.setFont(s.normal);
      for (int l = 0; l < 60; ++l) p.drawText(QPointF(s.cellWidth, l * s.lineHeight + s.ascent), texts[l]);
    }
  });
  return benchtiming::Report("text view page paint (1,000 pages)", measured, baseline, 3.0);
}
