// The pictures of printing for scripts/screenshots: the page-setup dialog
// as argv[1] (PNG) and a 130-line fixture view printed with page numbers as
// argv[2] (PDF).
#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

#include <cstdio>
#include <string>

#include "platform/Cp932.h"
#include "store/NifDoc.h"
#include "textview/gui/FixtureTextView.h"
#include "textview/gui/TextPageSetupDialog.h"

// Makes two outputs in one run: a grab of the page-setup dialog filled from a fresh document's
// margins, then a PDF printed through the view while a hook answers the print dialog. InitStatics
// runs after QApplication exists and before a view is built. The exit code is 2 for missing
// arguments and 1 for a failed save or print; a path goes to stdout only once its output has been
// written.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: textprint_shot OUT.png OUT.pdf\n");
    return 2;
  }
  QApplication app(argc, argv);
  CTextView::InitStatics();
  CNifDoc doc;
  doc.DeleteContents();
  doc.m_bPrintPageNumbers = TRUE;

  CTextPageSetupDialog dialog;
  dialog.m_nLeft = doc.m_nPrintMarginLeft;
  dialog.m_nTop = doc.m_nPrintMarginTop;
  dialog.m_nBottom = doc.m_nPrintMarginBottom;
  dialog.m_bPageNumbers = doc.m_bPrintPageNumbers;
  dialog.LoadControls();
  dialog.show();
  QApplication::processEvents();
  if (!dialog.grab().save(QString::fromLocal8Bit(argv[1]))) return 1;
  std::printf("%s\n", argv[1]);

  FixtureTextView view;
  view.SetDocument(&doc);
  for (int i = 0; i < 130; ++i) {
    char head[32];
    std::snprintf(head, sizeof head, "%3d: ", i + 1);
    view.lines.push_back(head + qv::Utf8ToCp932Strict("日本語のテキスト ｶﾀｶﾅ ASCII text\tafter a tab").value_or("?"));
  }
  const QString pdf = QString::fromLocal8Bit(argv[2]);
  CTextView::PrintHooks hooks;
  // Returning true accepts the dialog. The lambda holds pdf by reference, so the string has to
  // live until OnFilePrint returns.
  hooks.answerDialog = [&](QPrintDialog&, QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return true;
  };
  CTextView::SetPrintHooks(hooks);
  view.SetPrintTitle(qv::Utf8ToCp932Strict("印刷の見本").value_or(""));
  if (view.OnFilePrint() != CTextView::PrintOutcome::printed) return 1;
  std::printf("%s\n", argv[2]);
  return 0;
}
