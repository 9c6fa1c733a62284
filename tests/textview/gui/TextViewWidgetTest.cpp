// The text view widget offscreen: glyph positions and colours on a fixture
// page, mouse and key selection, the wheel, the clipboard, the repaint of a
// scroll, and the search's report.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QImage>
#include <QMimeData>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <memory>
#include <string>
#include <vector>

#include "store/NifDoc.h"
#include "store/UiHelpers.h"
#include "support/RecordingUi.h"
#include "textview/LineSourceFixture.h"
#include "textview/gui/FixtureTextView.h"

using qvtest::Sjis;
using qvtext::TextPos;

namespace {

// Drives CTextView with real Qt events and checks its state, its pixels and the clipboard. A test
// fills view->lines, calls Show to size the widget and measure the scroll bars, then sends events
// or calls the view and reads the result. Positions are {column, line}, with columns counted in
// half-width cells, so a kanji takes two. Fonts and cell size are static and outlive a single
// test: App() sets a 16-pixel font on first use, and a test that changes it has to put it back.
QApplication& App() {
  static int argc = 1;
  static char name[] = "textview_gui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    CTextView::InitStatics();
    LOGFONT lf = CNifDoc::DefaultTextFont();
    lf.lfHeight = -16;
    CTextView::SetTextFont(lf);
    return a;
  }();
  return *app;
}

class TextViewTest : public testing::Test {
 protected:
  void SetUp() override {
    App();
    // Qt replaces a font it cannot find without an error, so the family really in use is checked.
    // The cell widths and pixel positions expected below hold for this font; with another the test
    // stops here, before a view is made.
    const QString family = QFontInfo(CTextView::Statics().normal).family();
    ASSERT_TRUE(family.contains(QStringLiteral("IPAGothic")))
        << "the text font is " << family.toStdString() << "; install the package fonts-ipafont-gothic";
    view = std::make_unique<FixtureTextView>();
  }
  // The pending resize and show events are handled first, so that UpdateScrollBars measures the
  // viewport at its final size.
  void Show(int width, int height) {
    view->resize(width, height);
    view->show();
    QApplication::processEvents();
    view->UpdateScrollBars();
  }
  // Both sizes are read from the statics on each call, so they follow a change of font in the
  // middle of a test.
  int cw() const { return CTextView::Statics().cellWidth; }
  int lh() const { return CTextView::Statics().lineHeight; }
  QPoint CellCentre(int column, int line) const {
    return QPoint((column - view->HorizontalPos() + 1) * cw() + cw() / 2 - 1,
                  (line - view->VerticalPos()) * lh() + lh() / 2);
  }
  // The text starts one cell in from the left edge, hence the + 1. In an unscrolled view with
  // 8-pixel cells, column 2 spans x 24 to 31 and this gives 25, just inside its left edge, at
  // mid-height of the row.
  QPoint CellLeft(int column, int line) const {
    return QPoint((column - view->HorizontalPos() + 1) * cw() + 1, (line - view->VerticalPos()) * lh() + lh() / 2);
  }
  std::unique_ptr<FixtureTextView> view;
};

// A colour near the wanted one somewhere in the rectangle (glyph edges are smoothed).
bool HasColour(const QImage& image, QRect r, QColor want) {
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // The three channel differences are added up. For grey (128, 128, 128) a pixel (140, 135,
      // 130) is 12 + 7 + 2 = 21 away and counts as a match.
      if (std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) + std::abs(c.blue() - want.blue()) < 40)
        return true;
    }
  return false;
}

TEST_F(TextViewTest, GlyphsSitInTheirCellsAndColoursFollowTheAttributes) {
  ASSERT_EQ(cw(), 8);
  view->lines = {Sjis("ASCII 漢字 ｱｲｳ"),
                 "\tTab",
                 "bell\x07",
                 "\x01name\x02",
                 "MMMM MMMM MMMM MMMM MMMM MMMM MMMM MMMM",
                 "dimmed",
                 "selected"};
  std::vector<qvtext::AttributeRun> runs;
  // A run is a start offset and an attribute. Each attribute colours one group of four Ms, and the
  // blank after it returns to 1: for a = 5 the run starts at 10 and ends at 14. The {0, 0} entry
  // closes the list.
  for (int a = 3; a <= 10; ++a) {
    runs.push_back({5 * (a - 3), a});
    runs.push_back({5 * (a - 3) + 4, 1});
  }
  runs.push_back({0, 0});
  view->runsByText[view->lines[4]] = runs;
  view->dimmed = {5};
  view->SetSelection({0, 6}, {4, 6});
  std::vector<CTextView::DrawnGlyph> drawn;
  // Set before Show, so the first paint is already recorded.
  view->paintRecord = &drawn;
  Show(700, 200);
  const QImage image = view->viewport()->grab().toImage();
  ASSERT_FALSE(drawn.empty());
  bool sawKanji = false, sawG = false, sawBrackets = false;
  for (const auto& g : drawn) {
    // Glyphs are drawn on the cell grid and not by font advance, so each x follows from the column
    // alone, with one cell of margin before column 0.
    EXPECT_DOUBLE_EQ(g.x, (g.column + 1) * cw()) << "line " << g.line << " column " << g.column;
    if (g.ch == U'漢') {
      sawKanji = true;
      EXPECT_EQ(g.cells, 2);
      // "ASCII " fills columns 0 to 5.
      EXPECT_EQ(g.column, 6);
    }
    // The control byte 0x07 is shown as the letter 0x40 above it, 0x47 or G, in a single cell.
    if (g.line == 2 && g.column == 4) sawG = g.ch == U'G';
    if (g.line == 3 && g.column == 0 && g.ch == U'[') sawBrackets = true;
    if (g.line == 1 && g.ch == U'T') {
      // The tab at column 0 moves the text to the next stop, column 8.
      EXPECT_EQ(g.column, 8);
    }
  }
  EXPECT_TRUE(sawKanji);
  EXPECT_TRUE(sawG);
  EXPECT_TRUE(sawBrackets);
  const auto& s = CTextView::Statics();
  auto cell = [&](int column, int line) { return QRect((column + 1) * cw(), line * lh(), cw(), lh()); };
  auto backAt = [&](int column, int line) {
    // Samples the top right corner of the cell, where these glyphs leave the background showing.
    // QRect::right() is the last pixel inside, so the neighbouring cell is not touched.
    return image.pixelColor(cell(column, line).right(), cell(column, line).top() + 1);
  };
  EXPECT_EQ(backAt(0, 0), s.back[ATTR_NORMAL]);
  EXPECT_EQ(backAt(4, 2), s.text[ATTR_NORMAL]) << "a control cell swaps its colours";
  EXPECT_TRUE(HasColour(image, cell(4, 2), s.back[ATTR_NORMAL]));
  // The selection ends before column 4, so column 1 shows the selection colour and column 5 the
  // normal one.
  EXPECT_EQ(backAt(1, 6), s.back[ATTR_SELECTION]);
  EXPECT_EQ(backAt(5, 6), s.back[ATTR_NORMAL]);
  EXPECT_TRUE(HasColour(image, cell(0, 5), QColor(128, 128, 128))) << "a dimmed line is grey";
  for (int a = 3; a <= 10; ++a) {
    // The second M of each group, well inside its run: column 1 for a = 3, column 6 for a = 4.
    const int column = 5 * (a - 3) + 1;
    SCOPED_TRACE(a);
    EXPECT_EQ(backAt(column, 4), s.back[a]);
    EXPECT_TRUE(HasColour(image, cell(column, 4), s.text[a]));
  }
  EXPECT_EQ(s.back[ATTR_HIGHLIGHT], QColor(255, 255, 0));
  EXPECT_EQ(s.back[ATTR_QUERY_HIT], QColor(128, 255, 128));
  EXPECT_EQ(s.text[ATTR_FIELD_TAG], QColor(0, 128, 0));
}

TEST_F(TextViewTest, MarginPressSelectsALineOnlyAtHorizontalPositionZero) {
  view->lines = {"first", "second", "third"};
  Show(300, 150);
  // The second half of the test scrolls sideways, which needs a window too narrow for the text.
  ASSERT_TRUE(view->Layout().horizontalBar);
  // x = 2 lies in the margin cell left of column 0, and the y is in the second row. The selected
  // line runs to column 0 of the next one.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(2, lh() + 3));
  TextPos a, b;
  ASSERT_TRUE(view->GetSelectionRange(&a, &b));
  EXPECT_EQ(a, (TextPos{0, 1}));
  EXPECT_EQ(b, (TextPos{0, 2}));
  // Once the view is scrolled sideways the same pixel lies over text, so the press only places the
  // caret on that line and drops the selection.
  view->horizontalScrollBar()->setValue(8);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(2, lh() + 3));
  EXPECT_FALSE(view->GetSelectionRange(&a, &b));
  EXPECT_EQ(view->GetCaretCell().line, 1);
}

TEST_F(TextViewTest, DoubleClicksSelectWordsByClass) {
  view->lines = {Sjis("漢字漢字かなカナ　語")};
  Show(700, 150);
  struct Row {
    int column;
    const char* want;
  };
  // The kanji fill columns 0 to 7, the kana 8 to 15, the wide space 16 and 17. Columns 9 and 13
  // fall in hiragana and katakana but select the same four characters, so both kinds form one
  // class; the wide space is selected on its own.
  for (const Row& r : std::vector<Row>{{2, "漢字漢字"}, {9, "かなカナ"}, {16, "　"}, {13, "かなカナ"}}) {
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, CellLeft(r.column, 0));
    EXPECT_EQ(view->GetSelectionText(), Sjis(r.want)) << r.want;
  }
}

TEST_F(TextViewTest, ShiftArrowsExtendAndPlainArrowsDrop) {
  view->lines = {Sjis("a漢b"), "second"};
  Show(700, 150);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, CellLeft(0, 0));
  QTest::keyClick(view.get(), Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(view.get(), Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(view->GetSelectionText(), Sjis("a漢"));
  QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
  TextPos a, b;
  ASSERT_TRUE(view->GetSelectionRange(&a, &b));
  // The arrows step by character, not by cell: a is one cell and the kanji two, so two steps reach
  // column 3, and Down keeps that column on the next line.
  EXPECT_EQ(b, (TextPos{3, 1}));
  int line = -1, column = -1;
  ASSERT_TRUE(view->GetCaretPosition(&line, &column));
  EXPECT_EQ(line, 1);
  EXPECT_EQ(column, 3);
  QTest::keyClick(view.get(), Qt::Key_Left);
  EXPECT_FALSE(view->GetSelectionRange(&a, &b));
}

TEST_F(TextViewTest, WheelHalfNotchesScrollEverySecondStepAndCtrlDoesNothing) {
  for (int i = 0; i < 100; ++i) view->lines.push_back("line " + std::to_string(i));
  Show(700, 200);
  SetWheelScrollLines(3);
  // A full notch is 120 units. Half notches of 60 are saved up, so with three lines a notch the
  // position changes on the second and fourth event: 0, 3, 3, 6.
  auto wheel = [&](int delta, Qt::KeyboardModifiers keys) {
    QWheelEvent e(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, delta), Qt::NoButton, keys, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(view->viewport(), &e);
  };
  std::vector<int> positions;
  for (int i = 0; i < 4; ++i) {
    wheel(-60, {});
    positions.push_back(view->VerticalPos());
  }
  EXPECT_EQ(positions, (std::vector<int>{0, 3, 3, 6}));
  wheel(-120, Qt::ControlModifier);
  wheel(-120, Qt::ShiftModifier);
  EXPECT_EQ(view->VerticalPos(), 6);
}

TEST_F(TextViewTest, CopyPutsTextAndExactBytesAndLeavesTheClipboardWithoutASelection) {
  view->lines = {Sjis("ab漢字"), Sjis("二行目"), "third", std::string("\x85\x40", 2)};
  Show(700, 150);
  QClipboard* clip = QApplication::clipboard();
  // A known text, so that a copy without a selection can be seen to leave the clipboard untouched.
  clip->setText(QStringLiteral("before"));
  view->OnCommand(ID_TEXT_COPY);
  EXPECT_EQ(clip->text(), QStringLiteral("before"));
  // The two kanji cover columns 2 to 5 after "ab"; the end column 6 is exclusive.
  view->SetSelection({2, 0}, {6, 0});
  view->OnCommand(ID_TEXT_COPY);
  EXPECT_EQ(clip->text(), QStringLiteral("漢字"));
  EXPECT_EQ(clip->mimeData()->data(QString::fromLatin1(kCp932MimeType)).toStdString(), Sjis("漢字"));
  TextPos a, b;
  EXPECT_FALSE(view->GetSelectionRange(&a, &b)) << "a copy drops the selection";
  // Quoted, ending at column 0 of a line: no empty last part.
  view->SetSelection({0, 1}, {0, 2});
  view->OnCommand(ID_TEXT_COPY_QUOTED);
  EXPECT_EQ(clip->text(), QStringLiteral(">二行目\r\n"));
  // A pair CP932 lacks keeps its bytes in the private type.
  view->SetSelection({0, 3}, {2, 3});
  view->OnCommand(ID_TEXT_COPY);
  EXPECT_EQ(clip->mimeData()->data(QString::fromLatin1(kCp932MimeType)).toStdString(), view->lines[3]);
}

class PaintSpy : public QObject {
 public:
  QRegion painted;
  // Returning false lets the viewport handle the paint as usual; the spy only adds up the regions.
  // They pile up across paints, so painted is cleared between two measurements.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
    return false;
  }
};

TEST_F(TextViewTest, AOneLineScrollRepaintsOneRowAndAFarMoveEverything) {
  for (int i = 0; i < 200; ++i) view->lines.push_back(Sjis("行 ") + std::to_string(i));
  Show(400, 320);
  // Lets outstanding paints finish before the spy is installed, so the first drawing of the page
  // is not counted.
  QApplication::processEvents();
  PaintSpy spy;
  view->viewport()->installEventFilter(&spy);
  view->ScrollTo(0, 1);
  QApplication::processEvents();
  ASSERT_FALSE(spy.painted.isEmpty());
  // Moving by one line reuses the pixels already on screen, and only the row that comes into view
  // is painted, with one pixel of tolerance.
  EXPECT_LE(spy.painted.boundingRect().height(), lh() + 1);
  EXPECT_TRUE(view->IsScrolledBack());
  spy.painted = QRegion();
  view->ScrollTo(0, 100);
  QApplication::processEvents();
  EXPECT_EQ(spy.painted.boundingRect(), view->viewport()->rect());
  view->viewport()->removeEventFilter(&spy);
}

TEST_F(TextViewTest, FindNextSelectsOrReportsTheWordNotFound) {
  qvtest::RecordingUi ui;
  CNifDoc doc;
  view->SetDocument(&doc);
  for (int i = 0; i < 60; ++i) view->lines.push_back("filler " + std::to_string(i));
  // Far below the first page, so the search has to scroll to show its hit.
  view->lines[45] = Sjis("ここに目印がある");
  Show(500, 200);
  EXPECT_TRUE(view->FindNext(Sjis("目印"), true, false));
  EXPECT_EQ(view->GetSelectionText(), Sjis("目印"));
  EXPECT_LE(view->VerticalPos(), 45);
  EXPECT_GT(view->VerticalPos() + view->Layout().pageLines, 45) << "the found line is on the page";
  // The count before the search is also the index the new event will get, which is how it is
  // fetched below.
  const int events = doc.GetEventCount();
  EXPECT_FALSE(view->FindNext("absent", true, false));
  ASSERT_EQ(doc.GetEventCount(), events + 1);
  EXPECT_NE(doc.GetEvent(events)->m_strText.find("absent"), std::string::npos);
  EXPECT_EQ(ui.beeps(), 1);
  EXPECT_EQ(view->GetSelectionText(), Sjis("目印")) << "a failed search keeps the selection";
}

TEST_F(TextViewTest, InputMethodGetsTheCaretCellAndTheTextFont) {
  for (int i = 0; i < 100; ++i) view->lines.push_back("line " + std::to_string(i));
  Show(400, 200);
  view->setFocus();
  view->SetCaret({2, 1});
  const QPoint origin = view->viewport()->mapTo(view.get(), QPoint(0, 0));
  // The caret at column 2 sits three cells in, margin included, and one row down. The query goes
  // to the widget and not to its viewport, so the viewport's origin is added.
  EXPECT_EQ(view->inputMethodQuery(Qt::ImCursorRectangle).toRect().topLeft(), origin + QPoint(3 * cw(), lh()));
  EXPECT_FALSE(view->inputMethodQuery(Qt::ImEnabled).toBool());
  EXPECT_EQ(view->inputMethodQuery(Qt::ImFont).value<QFont>(), CTextView::Statics().normal);
  view->ScrollTo(0, 50);
  EXPECT_EQ(view->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), origin.x() - 2 * cw())
      << "a caret line off the page puts the composition left of the view";
}

TEST_F(TextViewTest, ADragBelowThePageScrollsALineATickAndExtendsTheSelection) {
  for (int i = 0; i < 100; ++i) view->lines.push_back("line " + std::to_string(i));
  Show(400, 200);
  QTest::mousePress(view->viewport(), Qt::LeftButton, {}, CellLeft(1, 1));
  // Twenty pixels below the viewport, so the drag has left the page while the button is still
  // down.
  const QPoint below(CellLeft(2, 0).x(), view->viewport()->height() + 20);
  QMouseEvent move(QEvent::MouseMove, QPointF(below), view->viewport()->mapToGlobal(QPointF(below)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &move);
  // Time for about five ticks of 50 ms. The bounds of 1 and 8 leave room for timers that run late.
  QTest::qWait(280);
  const int scrolled = view->VerticalPos();
  EXPECT_GE(scrolled, 1);
  EXPECT_LE(scrolled, 8) << "one line per 50 ms tick";
  const int bottomLine = scrolled + view->Layout().pageLines - 1;
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, CellLeft(2, bottomLine));
  TextPos a, b;
  ASSERT_TRUE(view->GetSelectionRange(&a, &b));
  EXPECT_EQ(a, (TextPos{1, 1}));
  EXPECT_EQ(b, (TextPos{2, bottomLine}));
  // More than two ticks long, so a timer still running would move the view.
  QTest::qWait(120);
  EXPECT_EQ(view->VerticalPos(), scrolled) << "the release ends the scrolling";
}

TEST_F(TextViewTest, ANewTextFontRemeasuresTheCellsAndTheOpenViews) {
  for (int i = 0; i < 30; ++i) view->lines.push_back("line " + std::to_string(i));
  Show(400, 200);
  const int pageLines = view->Layout().pageLines;
  LOGFONT lf = CNifDoc::DefaultTextFont();
  lf.lfHeight = -13;
  CTextView::SetTextFont(lf);
  // Half of the 13-pixel height is 6.5; rounding down would make the cell narrower than the digit.
  EXPECT_EQ(cw(), 7) << "a 6.5-pixel digit advance rounds up";
  EXPECT_GT(view->Layout().pageLines, pageLines);
  EXPECT_EQ(QFontInfo(CTextView::Statics().underlined).underline(), true);
  // The statics are shared with the tests that run later, so the 16-pixel font is set again; the
  // first page size must come back with it.
  lf.lfHeight = -16;
  CTextView::SetTextFont(lf);
  EXPECT_EQ(cw(), 8);
  EXPECT_EQ(view->Layout().pageLines, pageLines);
  // The page is what the viewport holds, bars taken off once.
  EXPECT_EQ(view->Layout().pageLines, view->viewport()->height() / lh());
  EXPECT_EQ(view->Layout().pageColumns, view->viewport()->width() / cw());
}

}  // namespace
