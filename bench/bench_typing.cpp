// Typing 10,000 characters as key events into the message pane at the end of
// a 100,000-row composition, the event loop turning after each, against the
// same key events sent to a bare scroll area that inserts each character
// into its own composition and repaints one row. Target: at most 2x (no
// repaint of the whole page, scroll-bar rebuild or whole-text position
// search per keystroke).
#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QPainter>

#include "BenchTiming.h"
#include "TextViewBenchPage.h"
#include "textview/core/ComDoc.h"
#include "textview/gui/MsgView.h"

namespace {

constexpr int kRows = 100000;
// Each run types 9,837 letters and 163 Enters; see Type().
constexpr int kKeys = 10000;

std::vector<std::string> Lines() {
  std::vector<std::string> lines;
  lines.reserve(kRows);
  for (int i = 0; i < kRows; ++i) lines.push_back("row " + std::to_string(i) + " of the composition");
  return lines;
}

// The smallest frame the pane can work in: text, row count and clamping come straight from the
// composition, and the remaining calls do nothing or give fixed answers. The pointer is used
// without a null test, so it must be set before the pane is created.
class CompositionFrame final : public MsgPaneFrame {
 public:
  CComDoc* composition = nullptr;
  int GetDisplayMode() const override { return 2; }
  CComDoc* GetComposition() const override { return composition; }
  bool IsEditingTemplate() const override { return false; }
  std::string GetLine(int line) const override { return composition->GetExpandedRowText(line); }
  int GetLineCount() const override { return composition->GetRowCount(); }
  // The requested place is accepted unchanged, so the frame adds no caret work of its own to the
  // measured time.
  void MoveCaret(int* outColumn, int* outLine, int column, int line, int, UINT) const override {
    *outColumn = column;
    *outLine = line;
  }
  void ClampPosition(int* outColumn, int* outLine, int column, int line, TextPosition* position) const override {
    // Callers may pass no position; the composition then works on a throwaway one.
    TextPosition ignored;
    const DisplayPosition at = composition->ClampPosition(position ? *position : ignored, column, line);
    *outColumn = at.column;
    *outLine = at.row;
  }
  void StoreCompositionLineCount() override {}
  void LoadMessage(int) override {}
  bool IsCurrentEntry(const CItem*, int) const override { return false; }
  int GetCurrentIndex() const override { return 0; }
  void ActivatePane(int) override {}
  bool HasEnclosurePane() const override { return false; }
};

// The least a typing view does: insert, then repaint the caret's row.
class BareTyping final : public QAbstractScrollArea {
 public:
  // Starts at the end of the last row. PositionMap finds the paragraph from column 0, the offset
  // is then moved to the paragraph's end, and the display place is worked out from that.
  explicit BareTyping(CComDoc& doc) : doc_(doc) {
    TextPosition p = doc_.PositionMap(0, doc.GetRowCount() - 1);
    p.offset = doc_.GetParagraph(p.paragraph).GetLength();
    position_ = p;
    at_ = doc_.TextToDisplay(position_);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Enter arrives with the text "\r" but is inserted as a line feed. Other keys must carry at
    // least one character, since the first is read without a test; Type() sees to that.
    const uint32_t ch = event->key() == Qt::Key_Return ? '\n' : static_cast<uint32_t>(event->text().at(0).unicode());
    at_ = doc_.InsertChar(position_, ch, at_.column, at_.row);
    const auto& s = CTextView::Statics();
    // Computed after the insertion, because both the caret's row and firstRow() depend on the new
    // at_.
    const int y = (at_.row - firstRow()) * s.lineHeight;
    viewport()->update(QRect(0, y, viewport()->width(), s.lineHeight));
  }
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(viewport());
    const auto& s = CTextView::Statics();
    painter.fillRect(event->rect(), Qt::white);
    painter.setFont(s.normal);
    // Turns the top of the dirty rectangle back into a row and draws that one row only, which
    // keeps the baseline at one line of text per key.
    const int row = firstRow() + event->rect().top() / s.lineHeight;
    if (row >= 0 && row < doc_.GetRowCount())
      painter.drawText(QPointF(s.cellWidth, (row - firstRow()) * s.lineHeight + s.ascent),
                       QString::fromLatin1(doc_.GetRowTextFromStart(row).c_str()));
  }

 private:
  // Keeps the caret near the bottom with a line to spare. In a viewport 40 rows high with the
  // caret on row 99,999, the first row is 99,961, so the caret is on the 39th line shown. Short
  // texts start at row 0.
  int firstRow() const {
    const auto& s = CTextView::Statics();
    return std::max(0, at_.row - viewport()->height() / s.lineHeight + 2);
  }
  CComDoc& doc_;
  TextPosition position_;
  DisplayPosition at_;
};

void Type(QWidget& target) {
  for (int i = 0; i < kKeys; ++i) {
    // True for i = 60, 121, 182 and so on, so each Enter follows 60 letters. The letter due at
    // that step is skipped.
    const bool enter = i % 61 == 60;
    const char c = static_cast<char>('a' + i % 26);
    QKeyEvent e(QEvent::KeyPress, enter ? Qt::Key_Return : Qt::Key_A + i % 26, Qt::NoModifier,
                enter ? QStringLiteral("\r") : QString(QLatin1Char(c)));
    QApplication::sendEvent(&target, &e);
    // Lets the repaint asked for by this key happen before the next one. Without it, Qt would
    // merge the updates of many keys into one paint and the cost per key would not show.
    QApplication::processEvents();
  }
}

}  // namespace

int main() {
  benchpage::App();
  // Done before the cell width and line height are read for the window size below.
  CMsgView::InitStatics();
  const std::vector<std::string> lines = Lines();
  const auto& s = CTextView::Statics();
  const QSize size(81 * s.cellWidth, 40 * s.lineHeight);

  double measured = 1e30, baseline = 1e30;
  // Pane and bare view take turns, so a slow spell of the machine tends to hit both, and the best
  // of five is kept for each. Both documents are built anew in each run because typing makes them
  // longer.
  for (int run = 0; run < 5; ++run) {
    CComDoc paneDoc;
    paneDoc.SetLines(lines);
    // The document and frame are declared before the pane, so they are destroyed after it and
    // outlive the pane that uses them.
    CompositionFrame frame;
    frame.composition = &paneDoc;
    CMsgView pane(frame, nullptr);
    pane.resize(size);
    pane.show();
    pane.setFocus();
    QApplication::processEvents();
    // Brings the caret to the end of the last row, where BareTyping also starts. The event loop
    // then turns once so that pending painting is not counted in the timing.
    pane.ResetContent(paneDoc.GetRowCount() - 1);
    pane.DoCaretCommand(ID_CARET_END);
    QApplication::processEvents();
    measured = std::min(measured, benchtiming::Best(1, [&] { Type(pane); }));
    // Outside the timed part, while paneDoc is still alive.
    pane.DetachComposition();

    CComDoc bareDoc;
    bareDoc.SetLines(lines);
    BareTyping bare(bareDoc);
    bare.resize(size);
    bare.show();
    QApplication::processEvents();
    baseline = std::min(baseline, benchtiming::Best(1, [&] { Type(bare); }));
  }
  return benchtiming::Report("typing into a 100,000-row composition (10,000 keys)", measured, baseline, 2.0);
}
