// Printing a 10,000-line view of mixed text to PDF through the view's print
// command (dialog answered, progress shown), against drawing the same lines,
// converted to QString beforehand, with one drawText per line on the same
// kind of printer with the same pages. Target: at most 2x.
#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "BenchTiming.h"
#include "TextViewBenchPage.h"
#include "platform/ScreenMetrics.h"
#include "shell/gui/base/LogFontConversion.h"
#include "textview/core/TextPrint.h"

int main() {
  benchpage::App();
  constexpr int kLines = 10000;
  FixtureTextView view;
  for (int i = 0; i < kLines; ++i) view.lines.push_back(benchpage::PageLine(i));
  const QString out = QDir::tempPath() + QStringLiteral("/quorvel-bench-print-%1.pdf").arg(getpid());
  auto toPdf = [&](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out);
  };
  CTextView::PrintHooks hooks;
  hooks.answerDialog = [&](QPrintDialog&, QPrinter& printer) {
    toPdf(printer);
    return true;
  };
  CTextView::SetPrintHooks(hooks);
  const double measured = benchtiming::Best(3, [&] { view.OnFilePrint(); });

  // The same pages: the print font at the printer's resolution, 12 mm margins.
  QPrinter printer(QPrinter::HighResolution);
  toPdf(printer);
  LOGFONT lf = CNifDoc::DefaultPrintFont();
  QFont font = gui::FontFromLogFont(lf);
  font.setPixelSize(static_cast<int>(-lf.lfHeight * printer.logicalDpiY() / qv::GetLogPixelsY()));
  const QFontMetrics m(font, &printer);
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  qvtext::PageGeometry g;
  g.pageWidth = page.width();
  g.pageHeight = page.height();
  g.dpiX = printer.logicalDpiX();
  g.dpiY = printer.logicalDpiY();
  g.lineHeight = m.height() + m.leading();
  g.lineCount = kLines;
  const qvtext::Pagination p = qvtext::Paginate(g);
  std::vector<QString> texts;
  for (const auto& line : view.lines) texts.push_back(QString::fromStdString(qv::Cp932ToUtf8(line)));
  const double baseline = benchtiming::Best(3, [&] {
    QPainter painter(&printer);
    painter.setFont(font);
    int line = 0;
    for (int64_t n = 0; n < p.pages; ++n) {
      if (n > 0) printer.newPage();
      for (int i = 0; i < p.linesPerPage && line < kLines; ++i, ++line)
        painter.drawText(QPointF(p.leftOffset, p.topOffset + i * g.lineHeight + m.ascent()), texts[line]);
    }
  });
  QFile::remove(out);
  return benchtiming::Report("print 10,000 lines to PDF", measured, baseline, 2.0);
}
