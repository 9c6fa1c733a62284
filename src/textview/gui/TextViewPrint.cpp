// The text view's printing: the page-setup command, the print dialog and the
// print loop that draws the lines (or the selection) on the view's grid in
// the print font, page by page, with an optional page-number header.
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/ScreenMetrics.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/LogFontConversion.h"
#include "store/NifDoc.h"
#include "store/StoreTexts.h"
#include "textview/core/TextPrint.h"
#include "textview/gui/TextPageSetupDialog.h"
#include "textview/gui/TextView.h"

namespace {

constexpr UINT kIdsPrintFailed = 50420;    // "印刷を開始できませんでした。"
constexpr UINT kIdsPrintCaption = 50421;   // the progress dialog's caption
constexpr UINT kIdsPrintProgress = 50422;  // job, printer, page

// One set of hooks serves the whole process, built on first use. The code that uses a hook tests
// it first and goes to the real dialog or printer when it is empty.
CTextView::PrintHooks& Hooks() {
  static CTextView::PrintHooks hooks;
  return hooks;
}

// The print font's face stands for the installed Mincho, else the Gothic face.
void InstallPrintFontSubstitutions() {
  // Qt's substitution table belongs to the whole application, so filling it once is enough however
  // many jobs are printed.
  static std::once_flag once;
  std::call_once(once, [] {
    QFont::insertSubstitutions(
        gui::FromCp932(qv::LoadString(IDS_FONT_MINCHO)),
        {QStringLiteral("IPAMincho"), QStringLiteral("IPAexMincho"), QStringLiteral("IPAGothic")});
  });
}

// Disables a window for the life of the guard.
class DisabledWindow {
 public:
  explicit DisabledWindow(QWidget* window) : window_(window) {
    if (window_) window_->setEnabled(false);
  }
  ~DisabledWindow() {
    if (window_) window_->setEnabled(true);
  }
  // A copy's destructor would enable the window while the original guard still needs it disabled.
  DisabledWindow(const DisabledWindow&) = delete;
  DisabledWindow& operator=(const DisabledWindow&) = delete;

 private:
  // Not owned and may be null; otherwise the window has to outlive the guard, because the
  // destructor uses it again.
  QWidget* window_;
};

// The print font on the printer and its grid metrics.
struct PrintFont {
  QFont font;
  QRawFont raw;
  // In printer pixels, leading included; the print loop moves down by this amount per line.
  int64_t lineHeight = 0;
  int ascent = 0;
  // Width of one grid column in printer pixels; a character's left edge is its column times this.
  qreal cell = 1;
};

// Sizes in printer pixels from the font description in screen pixels.
int64_t Scaled(LONG value, int printerDpi, int screenDpi) {
  // The sign is dropped because a LOGFONT height may be negative. The value is widened first, so
  // neither abs nor the product overflows a LONG. A height of -16 at 600 printer dpi and 96 screen
  // dpi gives 16 * 600 / 96 = 100. The caller must pass a screenDpi above zero.
  return static_cast<int64_t>(std::abs(static_cast<int64_t>(value))) * printerDpi / screenDpi;
}

// Lays the text out on the grid, gathers what the print font can show into one glyph run and draws
// the remaining characters singly. The y passed in is the top of the line, not its baseline.
void DrawPrintedLine(QPainter& painter, const PrintFont& pf, const std::string& text, qreal y) {
  static const std::vector<qvtext::AttributeRun> kNoRuns{{0, ATTR_END}};
  const auto items = qvtext::LayoutGridLine(text, kNoRuns, ATTR_NORMAL, 0, -1);
  if (items.empty()) return;
  QString chars;
  chars.reserve(static_cast<qsizetype>(items.size()));
  // One QChar per item keeps a single index valid for items, chars, glyphs and advances. A
  // surrogate pair would shift all that follow, so characters above 0xFFFF print as the
  // replacement character.
  for (const auto& it : items) chars += it.ch <= 0xFFFF ? QChar(static_cast<char16_t>(it.ch)) : QChar(0xFFFD);
  // An invalid raw font leaves this list empty, so the sizes differ and all visible characters
  // take the drawText path below.
  const QList<quint32> glyphs = pf.raw.isValid() ? pf.raw.glyphIndexesForString(chars) : QList<quint32>();
  const bool haveGlyphs = glyphs.size() == chars.size();
  QList<QPointF> advances;
  if (haveGlyphs) advances = pf.raw.advancesForGlyphIndexes(glyphs);
  QList<quint32> runGlyphs;
  QList<QPointF> positions;
  runGlyphs.reserve(chars.size());
  positions.reserve(chars.size());
  const qreal baseline = y + pf.ascent;
  for (qsizetype k = 0; k < chars.size(); ++k) {
    const auto& it = items[static_cast<size_t>(k)];
    // Positions come from the layout's column, not from summed advances, so columns stay aligned.
    // With a cell of 50, a two-cell character at column 4 gets left 200 and width 100; an advance
    // of 96 then starts it at 202.
    const qreal left = it.column * pf.cell, width = it.cells * pf.cell;
    if (it.ch == U' ') continue;
    // Glyph index 0 is the font's missing-glyph box, so it counts as not available.
    if (haveGlyphs && glyphs[k] != 0) {
      runGlyphs.push_back(glyphs[k]);
      positions.push_back(QPointF(left + (width - advances[k].x()) / 2, baseline));
    } else {
      // What the print font lacks comes from a fallback face, on its cells.
      const QString t = chars.mid(k, 1);
      // Measured on the painter's own device, so the width is in the same printer pixels as the
      // cell.
      const qreal w = QFontMetricsF(pf.font, painter.device()).horizontalAdvance(t);
      painter.drawText(QPointF(left + (width - w) / 2, baseline), t);
    }
  }
  if (runGlyphs.isEmpty()) return;
  QGlyphRun run;
  run.setRawFont(pf.raw);
  run.setGlyphIndexes(runGlyphs);
  run.setPositions(positions);
  painter.drawGlyphRun(QPointF(0, 0), run);
}

}  // namespace

// Replaces the whole set at once; passing a default-constructed set brings back the real dialogs
// and page feeds.
void CTextView::SetPrintHooks(PrintHooks hooks) { Hooks() = std::move(hooks); }

// The dialog works on copies of the document's settings. They are written back after an accept
// only, so a cancel leaves the document untouched and unmodified.
void CTextView::OnPageSetup() {
  CNifDoc* doc = GetDocument();
  if (!doc) return;
  CTextPageSetupDialog dialog(this);
  dialog.m_nLeft = doc->m_nPrintMarginLeft;
  dialog.m_nTop = doc->m_nPrintMarginTop;
  dialog.m_nBottom = doc->m_nPrintMarginBottom;
  dialog.m_bPageNumbers = doc->m_bPrintPageNumbers;
  dialog.LoadControls();
  const int answer = Hooks().answerPageSetup ? Hooks().answerPageSetup(dialog) : dialog.exec();
  if (answer != QDialog::Accepted) return;
  // A hook stands in for exec, so the values it left in the controls are moved to the members
  // here, before they are copied to the document.
  if (Hooks().answerPageSetup) dialog.SaveControls();
  doc->m_nPrintMarginLeft = dialog.m_nLeft;
  doc->m_nPrintMarginTop = dialog.m_nTop;
  doc->m_nPrintMarginBottom = dialog.m_nBottom;
  doc->m_bPrintPageNumbers = dialog.m_bPageNumbers;
  doc->SetModifiedFlag();
}

bool CTextView::OnPreparePrinting(QPrinter& printer) {
  QPrintDialog dialog(&printer, this);
  // The print loop runs from page 1 to the last and never looks at a page range, so the dialog
  // offers just all pages or the selection.
  dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  TextPos a, b;
  const bool selection = GetSelectionRange(&a, &b);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, selection);
  dialog.setPrintRange(selection ? QAbstractPrintDialog::Selection : QAbstractPrintDialog::AllPages);
  const bool accepted =
      Hooks().answerDialog ? Hooks().answerDialog(dialog, printer) : dialog.exec() == QDialog::Accepted;
  // OnFilePrint reads the range from the printer, not from the dialog. The cast relies on both Qt
  // enums using the same values.
  if (accepted) printer.setPrintRange(static_cast<QPrinter::PrintRange>(dialog.printRange()));
  return accepted;
}

CTextView::PrintOutcome CTextView::OnFilePrint() {
  // 1. The print dialog.
  QPrinter printer(QPrinter::HighResolution);
  if (!OnPreparePrinting(printer)) return PrintOutcome::cancelled;
  TextPos selStart, selEnd;
  // If the selection can't be read any more, the job falls back to all lines.
  const bool selection = printer.printRange() == QPrinter::Selection && GetSelectionRange(&selStart, &selEnd);

  // 2. The job's name, the progress dialog and the main window disabled.
  const std::string jobName = qvtext::PrintJobName(printTitle_);
  printer.setDocName(gui::FromCp932(jobName));
  const QString device =
      printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : printer.printerName();
  QWidget* mainWindow = window();
  QProgressDialog progress(nullptr);
  progress.setWindowTitle(gui::LoadText(kIdsPrintCaption));
  progress.setCancelButtonText(gui::LoadText(gui::kIdsButtonCancel));
  progress.setWindowModality(Qt::ApplicationModal);
  progress.setMinimumDuration(0);
  // Without these two, the dialog could reset or hide itself on reaching its maximum; the function
  // closes it at the end instead.
  progress.setAutoReset(false);
  progress.setAutoClose(false);
  // This arg call fills the two lowest markers, job and device. The page marker stays open and is
  // filled anew for each page.
  const QString labelFormat = gui::LoadText(kIdsPrintProgress).arg(gui::FromCp932(jobName), device);
  // Declared after the progress dialog, so it is destroyed first and the main window is enabled
  // again on each return path below.
  DisabledWindow disabled(mainWindow);

  auto failed = [&] {
    qv::Ui().MessageBox(qv::LoadString(kIdsPrintFailed), MB_OK | MB_ICONEXCLAMATION);
    return PrintOutcome::failedToStart;
  };

  // 4. The lines.
  const qvtext::PrintRange range =
      selection ? qvtext::SelectedLines(*this, {selStart, selEnd}) : qvtext::AllLines(*this);

  // 5. The print font at the printer's resolution.
  InstallPrintFontSubstitutions();
  // Clamped to 1 because screenDpi is a divisor in Scaled and a zero printer resolution would
  // shrink the font to nothing.
  const int dpiX = std::max(printer.logicalDpiX(), 1), dpiY = std::max(printer.logicalDpiY(), 1);
  const int screenDpi = std::max(qv::GetLogPixelsY(), 1);
  const CNifDoc* doc = GetDocument();
  LOGFONT lf = doc ? doc->m_lfPrint : Statics().printFont;
  if (lf.lfHeight == 0) lf.lfHeight = CNifDoc::DefaultPrintFont().lfHeight;
  const int64_t height = Scaled(lf.lfHeight, dpiY, screenDpi);
  // Zero means no explicit width; the cell is then taken from the font's digit width below.
  const int64_t width = lf.lfWidth > 0 ? Scaled(lf.lfWidth, dpiX, screenDpi) : 0;

  // 6. The page is the printable area.
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  qvtext::PageGeometry geometry;
  geometry.pageWidth = page.width();
  geometry.pageHeight = page.height();
  geometry.dpiX = dpiX;
  geometry.dpiY = dpiY;
  if (doc) {
    geometry.marginTop = doc->m_nPrintMarginTop;
    geometry.marginBottom = doc->m_nPrintMarginBottom;
    geometry.marginLeft = doc->m_nPrintMarginLeft;
    geometry.pageNumbers = doc->m_bPrintPageNumbers != FALSE;
  }
  geometry.lineCount = range.lineCount;

  PrintFont pf;
  // Provisional value for a font taller than the page, for which no font is built; otherwise the
  // measured height replaces it below.
  geometry.lineHeight = std::max<int64_t>(height, 1);
  if (height <= page.height()) {
    LOGFONT sized = lf;
    // The height is left out of the conversion because setPixelSize gives it directly in printer
    // pixels.
    sized.lfHeight = 0;
    pf.font = gui::FontFromLogFont(sized);
    pf.font.setPixelSize(static_cast<int>(std::max<int64_t>(height, 1)));
    const QFontMetrics m(pf.font, &printer);
    pf.lineHeight = m.height() + m.leading();
    pf.ascent = m.ascent();
    const qreal half = QFontMetricsF(pf.font, &printer).horizontalAdvance(QLatin1Char('0'));
    // The cell is a whole number of pixels, rounded up so digits don't overlap: 50.2 becomes 51.
    // Taking off 1e-6 first keeps a value like 50.0000001 at 50.
    pf.cell = width > 0 ? static_cast<qreal>(width) : std::max<qreal>(std::ceil(half - 1e-6), 1);
    pf.raw = QRawFont::fromFont(pf.font, QFontDatabase::Any);
    geometry.lineHeight = std::max<int64_t>(pf.lineHeight, 1);
  }

  // 7. Lines per page; none: the job does not start.
  const qvtext::Pagination pages = qvtext::Paginate(geometry);
  if (!pages.fits) return failed();
  // With no pages this is skipped, since 1 to 0 would be a reversed range.
  if (pages.pages > 0) printer.setFromTo(1, static_cast<int>(std::min<int64_t>(pages.pages, INT32_MAX)));

  // 3. Start the document.
  progress.setRange(0, static_cast<int>(std::min<int64_t>(pages.pages, INT32_MAX)));
  progress.setLabelText(labelFormat.arg(1));
  progress.show();
  QPainter painter;
  if (!painter.begin(&printer)) return failed();

  // 8-10. Page by page.
  bool error = false, cancelled = false;
  // Runs on across pages; the inner loop stops at the page's line count or at the end of the
  // range.
  int next = range.firstLine;
  const int end = range.firstLine + range.lineCount;
  for (int64_t number = 1; number <= pages.pages; ++number) {
    // Starting the painter already opened the first page, so a page feed is needed from the second
    // on.
    if (number > 1) {
      const bool ok = Hooks().newPage ? Hooks().newPage(printer) : printer.newPage();
      if (!ok) {
        error = true;
        break;
      }
    }
    progress.setLabelText(labelFormat.arg(number));
    // Counts finished pages: while page 3 is being drawn the bar stands at 2.
    progress.setValue(static_cast<int>(std::min<int64_t>(number - 1, INT32_MAX)));
    // Saved and restored per page, or the offsets would add up from one page to the next.
    painter.save();
    painter.translate(pages.leftOffset, pages.topOffset);
    painter.setFont(pf.font);
    painter.setPen(Qt::black);
    qreal y = 0;
    if (geometry.pageNumbers) {
      char text[64];
      std::snprintf(text, sizeof text, "Page  %d / %d", static_cast<int>(number), static_cast<int>(pages.pages));
      DrawPrintedLine(painter, pf, text, 0);
      // The header takes the first line and leaves the second blank.
      y = 2.0 * static_cast<qreal>(pf.lineHeight);
    }
    for (int i = 0; i < pages.linesPerPage && next < end; ++i, ++next) {
      DrawPrintedLine(painter, pf, qvtext::PrintedLine(*this, range, next), y);
      y += static_cast<qreal>(pf.lineHeight);
    }
    painter.restore();
    // Runs before the cancel check, so a hook can cancel through the dialog and have it take
    // effect after this very page.
    if (Hooks().pagePrinted) Hooks().pagePrinted(progress, static_cast<int>(number));
    // Lets a click on Cancel reach the dialog, as no event loop runs during the job. A cancel
    // during the last page still ends as aborted.
    QCoreApplication::processEvents();
    if (progress.wasCanceled()) {
      cancelled = true;
      break;
    }
  }

  // 11. Abort after an error or a cancel, else end.
  if (error || cancelled) printer.abort();
  painter.end();
  progress.close();
  return error || cancelled ? PrintOutcome::aborted : PrintOutcome::printed;
}
