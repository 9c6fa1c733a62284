// Printing a real text view to PDF offscreen, read back with pdfinfo and
// pdftotext: pages and headers, the selection, the failures that end a job,
// the job name, and the page-setup dialog with its archive round trip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMainWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "UserStoreHarness.h"
#include "platform/Cp932.h"
#include "platform/File.h"
#include "shell/gui/base/QtUiServices.h"
#include "store/NifDoc.h"
#include "textview/LineSourceFixture.h"
#include "textview/gui/FixtureTextView.h"
#include "textview/gui/TextPageSetupDialog.h"

using qvtest::Sjis;
using Outcome = CTextView::PrintOutcome;

namespace {

// Prints from a view inside a real main window and checks the PDF with outside tools. The fixture
// gives each test a fresh document and view; its hooks answer the print dialog, count or refuse
// new pages, and watch or cancel the progress dialog, and the tests assert on the members those
// hooks fill. Hooks and UI services are installed outside the fixture object, so its destructor
// takes them down again. App() builds the one QApplication on first use and never deletes it; argc
// and argv are static because Qt keeps referring to them.
QApplication& App() {
  static int argc = 1;
  static char name[] = "textview_print_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    CTextView::InitStatics();
    return a;
  }();
  return *app;
}

// Neither the exit code nor stderr is looked at. A tool that cannot be started gives an empty
// string, which the callers meet as a pattern that does not match.
QString RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}
// Narrow letters sit centred on their cells, so the text comes back with
// blanks between them: compare without blanks.
QString Unblanked(QString text) { return text.remove(QRegularExpression(QStringLiteral("[ \\t]+"))); }

class TextPrintTest : public testing::Test {
 protected:
  TextPrintTest() {
    qv::File::CreateFolder(h.folder);
    doc = h.NewDoc();
    doc->DeleteContents();
    doc->SetFirstRunDefaults("Secret-9");
    qv::InstallUiServices(&qt);
    // Answers IDOK at once, so no box waits for a user, and keeps the text for the tests to count
    // and compare.
    gui::QtUiServices::SetTestHook([this](const gui::BoxRecord& box) {
      boxes.push_back(box.text);
      return IDOK;
    });
    view = new FixtureTextView;
    // The window takes ownership of the view and deletes it; the fixture keeps only a plain
    // pointer.
    main.setCentralWidget(view);
    main.resize(600, 400);
    view->SetDocument(doc.get());
    pdf = QString::fromStdString(h.dir.path() + "/out.pdf");
    SetHooks();
  }
  ~TextPrintTest() override {
    // The hooks capture this, so they are removed here, before the members they write to are
    // destroyed.
    CTextView::SetPrintHooks({});
    gui::QtUiServices::SetTestHook(nullptr);
    qv::InstallUiServices(nullptr);
  }

  // The dialog answered: PDF into the scratch folder; what it offered kept.
  void SetHooks() {
    CTextView::PrintHooks hooks;
    // What the dialog offers is read on each job. The output is set even when answer is false, so
    // a file that is still absent afterwards shows that no job was begun.
    hooks.answerDialog = [this](QPrintDialog& dialog, QPrinter& printer) {
      offeredSelection = dialog.testOption(QAbstractPrintDialog::PrintSelection);
      preselected = dialog.printRange() == QAbstractPrintDialog::Selection;
      offeredFile = dialog.testOption(QAbstractPrintDialog::PrintToFile);
      offeredRange = dialog.testOption(QAbstractPrintDialog::PrintPageRange);
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdf);
      return answer;
    };
    hooks.newPage = [this](QPrinter& printer) {
      ++newPages;
      // The first page needs no newPage call, so the n-th call opens page n + 1. With
      // failNewPageAt = 3 the second call has newPages = 2, 2 + 1 matches, and the job fails with
      // two pages done. Zero turns the fault off.
      if (failNewPageAt && newPages + 1 == failNewPageAt) return false;
      return printer.newPage();
    };
    hooks.pagePrinted = [this](QProgressDialog& progress, int page) {
      pagesDone = page;
      // These two flags start true and are only ever ANDed, so one page with the window enabled or
      // the progress dialog hidden keeps them false to the end.
      windowDisabledWhilePrinting = windowDisabledWhilePrinting && !main.isEnabled();
      progressShown = progressShown && progress.isVisible() && progress.isEnabled();
      if (page == 2) secondPageLabel = progress.labelText();
      if (page == cancelAtPage) progress.cancel();
    };
    CTextView::SetPrintHooks(hooks);
  }

  // Appends to the view's lines. The zero-padded number makes each line unique and findable: i = 7
  // gives "line007 " and the Japanese text, which reads back without the blank.
  void FillLines(int count) {
    for (int i = 0; i < count; ++i) {
      char number[32];
      std::snprintf(number, sizeof number, "line%03d ", i);
      view->lines.push_back(number + Sjis("日本語のテキスト ｶﾀｶﾅ"));
    }
  }
  // Gives -1 when pdfinfo reports no page count, a value that no expected count equals.
  int PdfPages() {
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
  }
  // Pages count from 1, and 0 reads the whole document. The final "-" makes pdftotext write to
  // stdout, where RunTool collects it.
  QString PdfText(int page = 0) {
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
      args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << pdf << QStringLiteral("-");
    return Unblanked(RunTool(QStringLiteral("pdftotext"), args));
  }

  // The declaration order matters. The application must exist before the main window is
  // constructed, and since members die in reverse order, main and the view it owns go before the
  // document the view points to.
  QApplication& app = App();
  qvtest::UserStoreHarness h;
  std::unique_ptr<CNifDoc> doc;
  gui::QtUiServices qt;
  std::vector<QString> boxes;
  QMainWindow main;
  FixtureTextView* view = nullptr;
  QString pdf;
  bool answer = true;
  // The file and range flags start true although the tests expect false, so a dialog hook that
  // never ran would show up as a failure.
  bool offeredSelection = false, preselected = false, offeredFile = true, offeredRange = true;
  int newPages = 0, failNewPageAt = 0, cancelAtPage = 0, pagesDone = 0;
  bool windowDisabledWhilePrinting = true, progressShown = true;
  QString secondPageLabel;
};

TEST_F(TextPrintTest, EveryPageCarriesItsNumberAndTheLinesFollowInOrder) {
  FillLines(130);
  doc->m_bPrintPageNumbers = TRUE;
  ASSERT_EQ(view->OnFilePrint(), Outcome::printed);
  EXPECT_FALSE(offeredFile);
  EXPECT_FALSE(offeredRange);
  EXPECT_FALSE(offeredSelection) << "no selection, no selection choice";
  const int pages = PdfPages();
  ASSERT_GT(pages, 1);
  // The first page's text lines give lines per page; the pages follow from it.
  const QString first = PdfText(1);
  // Each fixture line holds the word "line" once and the page header does not, so the count is the
  // number of text lines on page one.
  const int perPage = static_cast<int>(first.count(QStringLiteral("line")));
  ASSERT_GT(perPage, 0) << first.toStdString();
  // Rounds up, so a part-filled last page counts. With 50 lines a page, (130 + 49) / 50 gives 3.
  EXPECT_EQ(pages, (130 + perPage - 1) / perPage);
  EXPECT_TRUE(windowDisabledWhilePrinting);
  EXPECT_TRUE(progressShown);
  EXPECT_TRUE(secondPageLabel.contains(pdf)) << "the output file stands for the printer";
  EXPECT_TRUE(secondPageLabel.contains(QStringLiteral("2 ﾍﾟｰｼﾞ目"))) << secondPageLabel.toStdString();
  EXPECT_TRUE(main.isEnabled());
  const QString all = PdfText();
  // Each search starts where the last one hit, so a header that is present but out of order fails
  // too. The loop over the lines below works the same way.
  qsizetype at = 0;
  for (int p = 1; p <= pages; ++p) {
    const QString header = QStringLiteral("Page%1/%2").arg(p).arg(pages);
    const qsizetype found = all.indexOf(header, at);
    ASSERT_GE(found, 0) << header.toStdString();
    at = found;
  }
  at = 0;
  for (int i = 0; i < 130; ++i) {
    const QString line = QStringLiteral("line%1日本語のテキストｶﾀｶﾅ").arg(i, 3, 10, QLatin1Char('0'));
    const qsizetype found = all.indexOf(line, at);
    ASSERT_GE(found, 0) << i;
    at = found;
  }

  // The second job writes to the same path, so PdfText reads the new output in place of the first.
  doc->m_bPrintPageNumbers = FALSE;
  ASSERT_EQ(view->OnFilePrint(), Outcome::printed);
  EXPECT_FALSE(PdfText().contains(QStringLiteral("Page"))) << "without page numbers there is no header";
}

TEST_F(TextPrintTest, TheSelectionChoicePrintsOnlyTheSelectedPart) {
  view->lines = {Sjis("zero"),
                 Sjis("one"),
                 Sjis("two"),
                 Sjis("AAAA先頭は印刷しない"),
                 Sjis("BBBB全部を印刷"),
                 Sjis("CCCC末尾は印刷しない"),
                 Sjis("six")};
  view->SetSelection({4, 3}, {4, 5});
  ASSERT_EQ(view->OnFilePrint(), Outcome::printed);
  EXPECT_TRUE(offeredSelection);
  EXPECT_TRUE(preselected);
  const QString text = PdfText();
  EXPECT_TRUE(text.contains(QStringLiteral("先頭は印刷しない"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("BBBB全部を印刷")));
  EXPECT_TRUE(text.contains(QStringLiteral("CCCC")));
  for (const char* absent : {"AAAA", "末尾", "two", "six"})
    EXPECT_FALSE(text.contains(QString::fromUtf8(absent))) << absent;
}

TEST_F(TextPrintTest, ACancelledDialogPrintsNothing) {
  FillLines(3);
  answer = false;
  EXPECT_EQ(view->OnFilePrint(), Outcome::cancelled);
  EXPECT_FALSE(QFile::exists(pdf));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(TextPrintTest, JobsThatCannotGoOnEndAndGiveTheWindowBack) {
  FillLines(300);  // more than three pages
  // Both are copies, because the loop below assigns to pdf itself while the rows refer to these
  // strings. The unwritable path names a folder that was never created.
  const QString good = pdf, unwritable = pdf + QStringLiteral(".missing/out.pdf");
  struct Row {
    const char* fault;
    int margin;
    const QString& output;
    int failNewPageAt, cancelAtPage;
    Outcome outcome;
    int pagesDone;
    size_t boxes;
  } rows[] = {
      {"200 mm top and bottom leave no line", 200, good, 0, 0, Outcome::failedToStart, 0, 1},
      {"a printer that cannot start", 12, unwritable, 0, 0, Outcome::failedToStart, 0, 1},
      {"a cancel after page 2 aborts the job", 12, good, 0, 2, Outcome::aborted, 2, 0},
      {"a failing new page ends the job", 12, good, 3, 0, Outcome::aborted, 2, 0},
  };
  for (const Row& r : rows) {
    // One value serves both margins: 200 takes 400 mm in all, more than the 297 mm height of an A4
    // sheet, while 12 leaves room for text.
    doc->m_nPrintMarginTop = doc->m_nPrintMarginBottom = r.margin;
    pdf = r.output;
    failNewPageAt = r.failNewPageAt;
    cancelAtPage = r.cancelAtPage;
    // The rows share one fixture, so the counters start over; failNewPageAt is right only when
    // newPages counts from the start of the job.
    newPages = pagesDone = 0;
    boxes.clear();
    EXPECT_EQ(view->OnFilePrint(), r.outcome) << r.fault;
    EXPECT_EQ(pagesDone, r.pagesDone) << r.fault;
    // An ASSERT, since boxes[0] is read next and must exist.
    ASSERT_EQ(boxes.size(), r.boxes) << r.fault;
    if (r.boxes) {
      EXPECT_EQ(boxes[0], QStringLiteral("印刷を開始できませんでした。"));
    }
    EXPECT_TRUE(main.isEnabled()) << r.fault;
  }
}

TEST_F(TextPrintTest, TheJobNameIsTheTitleCutOnACharacterBoundary) {
  FillLines(2);
  // The title is 34 bytes: 30 single bytes and two double-byte characters. The expected name is
  // the 30 letters alone, so a character that does not fit whole is dropped, with no stray lead
  // byte left behind.
  view->SetPrintTitle(std::string(30, 'T') + Sjis("題名"));
  ASSERT_EQ(view->OnFilePrint(), Outcome::printed);
  const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
  // The capture runs to the first blank, so anything left over after the last T would be part of
  // it and fail the comparison.
  const auto m = QRegularExpression(QStringLiteral("Title:\\s+(\\S*)")).match(info);
  ASSERT_TRUE(m.hasMatch()) << info.toStdString();
  EXPECT_EQ(m.captured(1), QString(30, QLatin1Char('T')));
}

TEST_F(TextPrintTest, APrintFontHigherThanThePageFitsNoLine) {
  FillLines(2);
  doc->m_lfPrint = CNifDoc::DefaultPrintFont();
  // A negative lfHeight asks for a character height, here far beyond any sheet. The job is refused
  // before it starts, and one box says so.
  doc->m_lfPrint.lfHeight = -100000;
  EXPECT_EQ(view->OnFilePrint(), Outcome::failedToStart);
  EXPECT_EQ(boxes.size(), 1u);
  // Printing again with the same view and document shows that the refused job left nothing behind
  // that blocks the next one.
  doc->m_lfPrint.lfHeight = 0;  // the default height
  EXPECT_EQ(view->OnFilePrint(), Outcome::printed);
  EXPECT_EQ(PdfPages(), 1);
}

TEST_F(TextPrintTest, PageSetupKeepsItsRangeAndStoresOnlyOnOk) {
  doc->m_nPrintMarginLeft = -5;
  doc->m_nPrintMarginTop = 100000;
  doc->m_nPrintMarginBottom = 30;
  doc->m_bPrintPageNumbers = FALSE;
  doc->SetModifiedFlag(false);
  struct Seen {
    int left, top, bottom;
  } seen{};
  bool ok = false;
  // These hooks replace the fixture's whole set, so the print dialog is not answered in this test.
  CTextView::PrintHooks hooks;
  // ok is captured by reference, so one hook serves both openings: the first is rejected, the
  // second accepted.
  hooks.answerPageSetup = [&](CTextPageSetupDialog& dialog) {
    // Read before the typing below changes the boxes, so seen holds what the dialog opened with.
    seen = {dialog.LeftBox()->value(), dialog.TopBox()->value(), dialog.BottomBox()->value()};
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ﾍﾟｰｼﾞ設定"));
    EXPECT_EQ(dialog.PageNumbersBox()->text(), QStringLiteral("ﾍﾟｰｼﾞ番号の表示(&P)"));
    for (QSpinBox* box : {dialog.LeftBox(), dialog.TopBox(), dialog.BottomBox()}) {
      box->selectAll();
      // The spin box may refuse a digit that would pass its maximum, so the value left over is not
      // fixed; only the upper bound is checked.
      QTest::keyClicks(box, QStringLiteral("250"));
      box->interpretText();
      EXPECT_LE(box->value(), 200);
    }
    // Three different numbers, so margins swapped on the way to the document or the archive would
    // show.
    dialog.LeftBox()->setValue(7);
    dialog.TopBox()->setValue(8);
    dialog.BottomBox()->setValue(9);
    // A click toggles the box. The document still holds FALSE after the rejected round, so both
    // openings go from off to on.
    QTest::mouseClick(dialog.PageNumbersBox(), Qt::LeftButton);
    return ok ? QDialog::Accepted : QDialog::Rejected;
  };
  CTextView::SetPrintHooks(hooks);

  view->OnCommand(ID_FILE_PAGE_SETUP);
  EXPECT_EQ(seen.left, 0) << "out of range values are clamped when the dialog opens";
  EXPECT_EQ(seen.top, 200);
  EXPECT_EQ(seen.bottom, 30);
  EXPECT_EQ(doc->m_nPrintMarginLeft, -5) << "cancel keeps what the archive held";
  EXPECT_EQ(doc->m_nPrintMarginTop, 100000);
  EXPECT_FALSE(doc->IsModified());

  ok = true;
  view->OnCommand(ID_FILE_PAGE_SETUP);
  EXPECT_EQ(doc->m_nPrintMarginLeft, 7);
  EXPECT_EQ(doc->m_nPrintMarginTop, 8);
  EXPECT_EQ(doc->m_nPrintMarginBottom, 9);
  EXPECT_EQ(doc->m_bPrintPageNumbers, TRUE);
  EXPECT_TRUE(doc->IsModified());

  ASSERT_TRUE(doc->SaveArchive(h.path));
  auto loaded = h.NewDoc();
  ASSERT_TRUE(loaded->LoadArchive(h.path, nullptr));
  EXPECT_EQ(loaded->m_nPrintMarginLeft, 7);
  EXPECT_EQ(loaded->m_nPrintMarginTop, 8);
  EXPECT_EQ(loaded->m_nPrintMarginBottom, 9);
  EXPECT_EQ(loaded->m_bPrintPageNumbers, TRUE);
  // loaded is destroyed at the end of this body, before the fixture, so the router is pointed at
  // the document that outlives it.
  h.router.SetDocument(doc.get());
}

}  // namespace
