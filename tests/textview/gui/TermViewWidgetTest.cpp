// The terminal view offscreen over a scripted ring fed through the real
// receive filter: the hints' actions, scrolling back while output streams,
// the caret keys, and what typing, pastes and drops send under each line
// state.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "line/ReceiveFilter.h"
#include "store/NifDoc.h"
#include "store/TerminalRing.h"
#include "support/RecordingUi.h"
#include "textview/gui/DragEvents.h"
#include "textview/gui/TermView.h"

using qvtext::TermInputState;

namespace {

// Runs a terminal view in both directions without a real line. Bytes given to Feed pass through
// the receive filter into the ring, the filter's hints go by way of HintsToViews to the document's
// views, and the view scrolls and repaints. In the other direction keys, pastes, drops and menu
// commands end in FakeHost, which records them under a line state the test chooses. Painting
// happens in the event loop, so tests run processEvents before they judge what was drawn. Make has
// to come first, because it builds the objects that the other helpers use.
QApplication& App() {
  static int argc = 1;
  static char name[] = "termview_gui_tests";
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

class FakeHost final : public TermViewHost {
 public:
  // Keeps a reference, so the ring has to outlive the host.
  explicit FakeHost(CTerminalRing& ring) : ring_(ring) {}
  CTerminalRing* Ring() override { return &ring_; }
  TermInputState InputState() const override { return state; }
  // Refuses bytes on a closed line and checks no other part of the state, so any other refusal
  // seen in the tests was decided by the view.
  bool SendByte(unsigned char byte) override {
    if (!state.lineOpen) return false;
    sent.push_back(static_cast<char>(byte));
    return true;
  }
  // Accepts and records whatever comes, whatever the line state. An empty list therefore means
  // that the view held the text back.
  bool SendText(const std::string& cp932, bool fromClipboard) override {
    texts.push_back(cp932);
    clipboardFlags.push_back(fromClipboard);
    return true;
  }
  void Execute(UINT id) override { executed.push_back(id); }

  // In order: patrol running, typing allowed during patrol, line open, transfer running, text send
  // running. The default is an open, idle line.
  TermInputState state{false, false, true, false, false};
  std::string sent;
  std::vector<std::string> texts;
  // Runs parallel to texts: the flag at a given index belongs to the text at the same index.
  std::vector<bool> clipboardFlags;
  std::vector<UINT> executed;

 private:
  CTerminalRing& ring_;
};

// The line's receive path in small: the filter's hints go to the document's views.
class HintsToViews final : public ReceiveFilterSink {
 public:
  explicit HintsToViews(CNifDoc& doc) : doc_(doc) {}
  // The 32-bit hint value carries the whole message, so the object that goes with it stays empty.
  void OnTermHint(uint32_t hint) override { doc_.UpdateAllViews(hint, HintObject{}); }
  void OnBell() override {}
  void OnEnquiry() override {}

 private:
  CNifDoc& doc_;
};

// Counts paint events and gathers the region they cover. It returns false so that the widget still
// receives the event and really draws.
class PaintSpy final : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++paints;
      painted += static_cast<QPaintEvent*>(event)->region();
    }
    return false;
  }
  int paints = 0;
  // Grows with each paint until the test resets it, so a region painted in several steps counts as
  // covered.
  QRegion painted;
};

class TermViewTest : public testing::Test {
 protected:
  // Builds the chain from the ring upwards, as each part refers to earlier ones. The ring size is
  // a parameter because some tests need it to overflow and others need it not to. The height holds
  // ten text lines with four pixels to spare.
  void Make(int ringLines) {
    App();
    ring = std::make_unique<CTerminalRing>(ringLines);
    host = std::make_unique<FakeHost>(*ring);
    sink = std::make_unique<HintsToViews>(doc);
    filter = std::make_unique<CReceiveFilter>(*ring, *sink);
    view = std::make_unique<CTermView>(&doc, host.get());
    view->resize(700, 10 * CTextView::Statics().lineHeight + 4);
    view->show();
    QApplication::processEvents();
  }
  void Feed(const std::string& bytes) {
    // The filter also writes an output buffer, which is not examined here. Five input bytes get 2
    // * 5 + 16 = 26 bytes of room.
    std::vector<char> out(bytes.size() * 2 + 16);
    filter->Filter(out.data(), static_cast<int>(out.size()), bytes.data(), static_cast<int>(bytes.size()));
  }
  // Joins the lines into one chunk and feeds it in a single call, so the hints arrive in one burst
  // before any paint can run.
  void FeedLines(int from, int count) {
    std::string chunk;
    for (int i = from; i < from + count; ++i) chunk += "line " + std::to_string(i) + "\r\n";
    Feed(chunk);
  }
  std::string Top() const { return view->GetLine(view->VerticalPos()); }
  int Max() const { return view->Layout().maxVertical; }

  qvtest::RecordingUi ui;
  CNifDoc doc;
  std::unique_ptr<CTerminalRing> ring;
  std::unique_ptr<FakeHost> host;
  std::unique_ptr<HintsToViews> sink;
  std::unique_ptr<CReceiveFilter> filter;
  // Last member, so it is destroyed before the filter, sink, host, ring and document.
  std::unique_ptr<CTermView> view;
};

TEST_F(TermViewTest, TheViewFollowsTheOutputAndKeepsItsPlaceWhenScrolledBack) {
  Make(100);
  FeedLines(0, 150);  // the ring is full and has scrolled
  QApplication::processEvents();
  EXPECT_EQ(view->GetLineCount(), 100);
  EXPECT_EQ(view->VerticalPos(), Max()) << "not scrolled back: at the newest output";
  EXPECT_EQ(view->GetLine(98), "line 149");
  EXPECT_EQ(view->GetCaretCell().line, 99);

  // Scrolled back while a chunk scrolls the ring by 3 lines: the same text stays in view.
  view->ScrollTo(0, 50);
  ASSERT_TRUE(view->IsScrolledBack());
  const std::string top = Top();
  FeedLines(150, 3);
  QApplication::processEvents();
  // The ring dropped three lines at the top, so the same text now sits three rows higher: 50 - 3 =
  // 47.
  EXPECT_EQ(view->VerticalPos(), 47);
  EXPECT_EQ(Top(), top);
  EXPECT_TRUE(view->IsScrolledBack());

  // At position 1 only one line can be taken off the position: the text moves by 2.
  view->ScrollTo(0, 1);
  const std::string third = view->GetLine(3);
  FeedLines(153, 3);
  QApplication::processEvents();
  EXPECT_EQ(view->VerticalPos(), 0);
  // 1 - 3 would be negative, so the position stops at 0, and the text that was in row 3 is now in
  // row 0.
  EXPECT_EQ(Top(), third);

  // Esc and the middle button bring back the newest output.
  QTest::keyClick(view.get(), Qt::Key_Escape);
  EXPECT_EQ(view->VerticalPos(), Max());
  EXPECT_FALSE(view->IsScrolledBack());
  QTest::keyClick(view.get(), Qt::Key_PageUp);
  EXPECT_EQ(view->VerticalPos(), Max() - view->Layout().pageLines);
  QTest::mouseClick(view->viewport(), Qt::MiddleButton);
  EXPECT_EQ(view->VerticalPos(), Max());
  QTest::keyClick(view.get(), Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(view->VerticalPos(), 0);
  FeedLines(156, 2);
  EXPECT_EQ(view->VerticalPos(), 0) << "scrolled back to the top, where the oldest lines go";

  // A ring made smaller while scrolled back: the position is clamped into it.
  view->ScrollTo(0, 80);
  ring->Resize(20);
  doc.UpdateAllViews(MakeTermHint(TERM_HINT_REDRAW), HintObject{});
  QApplication::processEvents();
  EXPECT_EQ(view->GetLineCount(), 20);
  EXPECT_LE(view->VerticalPos(), Max());
  // The shrunken ring keeps the newest text: row 19 is the empty caret row, and row 18 above it
  // holds the last line fed.
  EXPECT_EQ(view->GetLine(18), "line 157");
}

TEST_F(TermViewTest, AChunkOfManyLinesPaintsOnceAndRedrawHintsPlaceTheCaret) {
  Make(3000);
  FeedLines(0, 40);
  // Paints still pending from the first 40 lines are finished before the spy is installed, so that
  // they are not counted.
  QApplication::processEvents();
  PaintSpy spy;
  view->viewport()->installEventFilter(&spy);
  FeedLines(40, 25);
  QApplication::processEvents();
  EXPECT_LE(spy.paints, 1) << "a burst of hints costs one paint";
  EXPECT_EQ(view->VerticalPos(), Max());
  // Only 65 lines went into a ring of 3000, so nothing has scrolled out and the row number equals
  // the line number.
  EXPECT_EQ(view->GetLine(64), "line 64");

  for (const uint32_t hint : {uint32_t{HINT_REDRAW_ALL}, MakeTermHint(TERM_HINT_REDRAW)}) {
    Feed("abc");
    spy.painted = QRegion();
    doc.UpdateAllViews(hint, HintObject{});
    QApplication::processEvents();
    EXPECT_EQ(view->GetCaretCell().column, ring->column);
    // Subtracting what was painted from the viewport leaves nothing, which proves that the whole
    // area was redrawn, in however many steps.
    EXPECT_TRUE((QRegion(view->viewport()->rect()) - spy.painted).isEmpty()) << std::hex << hint;
  }
  view->viewport()->removeEventFilter(&spy);
}

TEST_F(TermViewTest, ALineHintPastTheSixteenBitRowDrawsTheNamedLine) {
  Make(CTerminalRing::kMaxLines);
  std::vector<char> rows(static_cast<size_t>(CTerminalRing::kMaxLines) * CTerminalRing::kColumns, 0);
  std::fill_n(rows.begin() + 70000 * CTerminalRing::kColumns, 40, ' ');
  // Restores a full-size ring with the caret in row 70000 at column 40, just after the 40 blanks
  // written above, so the text fed later starts at that column.
  ring->Restore(CTerminalRing::kMaxLines, CTerminalRing::kMaxLines, rows.data(), 70000, 40);
  doc.UpdateAllViews(HINT_REDRAW_ALL, HintObject{});
  QApplication::processEvents();
  ASSERT_EQ(view->VerticalPos() + view->Layout().pageLines - 1, 70000);
  PaintSpy spy;
  view->viewport()->installEventFilter(&spy);
  Feed("XYZ");  // a line hint whose row holds 70000 - 65536
  // 70000 - 65536 is 4464. A view that trusted the row in the hint would redraw that line, far
  // above the visible ones, and leave the new text undrawn.
  QApplication::processEvents();
  view->viewport()->removeEventFilter(&spy);
  const int cw = CTextView::Statics().cellWidth, lh = CTextView::Statics().lineHeight;
  // Covers the three cells of "XYZ", with one cell added for the left margin.
  const QRect cells((40 + 1) * cw, (70000 - view->VerticalPos()) * lh, 3 * cw, lh);
  EXPECT_TRUE((QRegion(cells) - spy.painted).isEmpty()) << "line 70000 is repainted from the changed column";
  EXPECT_EQ(view->GetLine(70000).substr(40), "XYZ");
}

TEST_F(TermViewTest, TypingAndPastesFollowTheLineState) {
  Make(200);
  struct Row {
    const char* name;
    TermInputState state;  // patrol, allowed, open, transfer, send
    // Whether keys reach the line, whether each key raises a document event instead, and whether a
    // paste goes out. Typing and pasting differ while a text is being sent: keys still pass, but a
    // paste does not.
    bool typed, event1058, pasted;
  };
  const Row rows[] = {
      {"idle line", {false, false, true, false, false}, true, false, true},
      {"patrol without the option", {true, false, true, false, false}, false, true, false},
      {"patrol with the option", {true, true, true, false, false}, true, false, true},
      {"transfer running", {false, false, true, true, false}, false, false, false},
      {"text send running", {false, false, true, false, true}, true, false, false},
      {"line closed", {false, false, false, false, false}, false, false, false},
  };
  QGuiApplication::clipboard()->setText(QStringLiteral("one\r\ntwo\r\nthree\r\n"));
  view->setFocus();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    host->state = r.state;
    host->sent.clear();
    host->texts.clear();
    const int events = doc.GetEventCount();
    QTest::keyClicks(view.get(), QStringLiteral("ls"));
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(host->sent, r.typed ? std::string("ls\r") : std::string());
    // Three keys are pressed, l, s and Return, so a patrol that blocks typing raises three events.
    // The difference is used because the count also holds events from earlier rows.
    EXPECT_EQ(doc.GetEventCount() - events, r.event1058 ? 3 : 0);
    view->OnCommand(ID_TEXT_PASTE);
    ASSERT_EQ(host->texts.size(), r.pasted ? 1u : 0u);
    if (r.pasted) {
      EXPECT_EQ(host->texts[0], "one\r\ntwo\r\nthree\r\n");
      EXPECT_TRUE(host->clipboardFlags.back());
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("one\r\ntwo\r\nthree\r\n"))
        << "the clipboard stays readable";
  }
  EXPECT_NE(doc.GetEvent(doc.GetEventCount() - 1), nullptr);

  host->state = {false, false, true, false, false};
  host->sent.clear();
  const int beeps = ui.beeps();
  QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(view.get(), Qt::Key_Backspace);
  QTest::keyClick(view.get(), Qt::Key_Tab);
  view->TypeText(QString::fromUtf8("\xF0\x9F\x98\x80"));  // no CP932 form
  // Ctrl+C, Backspace and Tab arrive as the control bytes 3, 8 and 9. The character without a
  // CP932 form adds nothing here and shows up as the one beep.
  EXPECT_EQ(host->sent, std::string("\x03\x08\x09"));
  EXPECT_EQ(ui.beeps(), beeps + 1);
  view->TypeText(QString::fromUtf8("日本"));
  // The first three bytes are the control characters from before; the two kanji follow as two
  // bytes each.
  EXPECT_EQ(host->sent.substr(3), "\x93\xFA\x96\x7B");

  // Plain typing passes the key table; Shift+Space and F-keys go to it.
  EXPECT_TRUE(view->TakesTypingKey(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"))));
  EXPECT_FALSE(
      view->TakesTypingKey(QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::ShiftModifier, QStringLiteral(" "))));
  EXPECT_FALSE(view->TakesTypingKey(QKeyEvent(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier)));
}

TEST_F(TermViewTest, TheContextMenuOffersItsFiveCommandsAndClearsThroughTheHost) {
  Make(200);
  FeedLines(0, 3);
  view->setFocus();
  QGuiApplication::clipboard()->setText(QStringLiteral("x"));  // the paste is offered
  QStringList texts;
  std::vector<bool> enabled;
  QPoint at;
  // The menu runs its own event loop inside sendEvent, so this timer is what can look at it and
  // close it. If no menu is open it returns at once, and the empty lists fail the checks below.
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    at = menu->pos();
    for (QAction* a : menu->actions()) {
      texts << a->text();
      enabled.push_back(a->isEnabled());
    }
    // Index 3 is the fourth entry, 消去, and Return runs it, which also ends the menu's loop.
    menu->setActiveAction(menu->actions().at(3));
    QTest::keyClick(menu, Qt::Key_Return);
  });
  QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0), view->mapToGlobal(QPoint(0, 0)));
  QApplication::sendEvent(view.get(), &event);
  EXPECT_EQ(texts, QString::fromUtf8("ｺﾋﾟｰ,貼り付け,引用付きｺﾋﾟｰ,消去,ﾌﾟﾛﾊﾟﾃｨ").split(QLatin1Char(',')));
  EXPECT_EQ(enabled, (std::vector<bool>{false, true, false, true, true})) << "the copies wait for a selection";
  EXPECT_EQ(at, view->viewport()->mapToGlobal(QPoint(5, 5))) << "from the keyboard: the client's corner + 5";
  EXPECT_EQ(host->executed, (std::vector<UINT>{ID_TERM_CLEAR}));
}

}  // namespace

TEST_F(TermViewTest, DropsGoToTheHostUnderTheLineStateAndDragsOfferCopyOnly) {
  Make(200);
  FeedLines(0, 3);
  QApplication::processEvents();
  // Creating and showing the view does not make it a drop target; the hint sent next does.
  EXPECT_FALSE(view->IsDropTargetRegistered());
  doc.UpdateAllViews(HINT_INIT_DROP_TARGET, HintObject{});
  ASSERT_TRUE(view->IsDropTargetRegistered());
  const Qt::DropActions both = Qt::MoveAction | Qt::CopyAction;
  struct Row {
    const char* name;
    TermInputState state;  // patrol, allowed, open, transfer, send
    QString text;
    Qt::KeyboardModifiers mods;
    Qt::DropActions possible;
    // The two answers can differ: a transfer or unsendable text is accepted while the pointer is
    // over the view and turned down at the drop, whereas a closed line is refused from the start.
    Qt::DropAction over, want;  // the answer while over the view, at the drop
    bool sent, beep, message;
  };
  const TermInputState idle{false, false, true, false, false};
  const TermInputState closed{false, false, false, false, false};
  const TermInputState sending{false, false, true, false, true};
  const TermInputState patrol{true, false, true, false, false};
  const TermInputState transfer{false, false, true, true, false};
  const Qt::DropAction none = Qt::IgnoreAction, copy = Qt::CopyAction, move = Qt::MoveAction;
  const QString ls = QStringLiteral("ls"), emoji = QStringLiteral("a\U0001F600");
  const Row rows[] = {
      {"copied by default", idle, ls, Qt::NoModifier, both, copy, copy, true, false, false},
      {"moved with Shift when the source allows", idle, ls, Qt::ShiftModifier, both, move, move, true, false, false},
      {"Shift copies from a copy-only source", idle, ls, Qt::ShiftModifier, copy, copy, copy, true, false, false},
      {"line closed", closed, ls, Qt::NoModifier, both, none, none, false, false, false},
      {"text send running", sending, ls, Qt::NoModifier, both, none, none, false, false, false},
      {"patrol without the option", patrol, ls, Qt::NoModifier, both, none, none, false, false, false},
      {"transfer running: a beep at the drop", transfer, ls, Qt::NoModifier, both, copy, none, false, true, false},
      {"an emoji is refused at the drop", idle, emoji, Qt::NoModifier, both, copy, none, false, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    host->state = r.state;
    host->texts.clear();
    const int beeps = ui.beeps();
    const size_t boxes = ui.boxes().size();
    QMimeData data;
    data.setText(r.text);
    // Each row is dragged twice. The last argument, false, stops before the drop and gives the
    // answer while over the view; the second call drops. Just one text may be sent in total, so
    // hovering must send nothing.
    EXPECT_EQ(qvtest::DragAndDrop(view->viewport(), &data, qvtest::CellPoint(*view, {2, 1}), r.possible, r.mods, false),
              r.over);
    EXPECT_EQ(qvtest::DragAndDrop(view->viewport(), &data, qvtest::CellPoint(*view, {2, 1}), r.possible, r.mods),
              r.want);
    ASSERT_EQ(host->texts.size(), r.sent ? 1u : 0u);
    if (r.sent) {
      EXPECT_EQ(host->texts[0], "ls");
      // Dropped text is marked as not coming from the clipboard, unlike a paste.
      EXPECT_FALSE(host->clipboardFlags.back());
    }
    EXPECT_EQ(ui.beeps() - beeps, r.beep ? 1 : 0);
    EXPECT_EQ(ui.boxes().size() - boxes, r.message ? 1u : 0u);
  }

  // A drop onto the own selection sends nothing; a drag of it offers copy only.
  host->state = {false, false, true, false, false};
  host->texts.clear();
  view->SetSelection({0, 1}, {4, 1});
  QMimeData own;
  own.setText(QStringLiteral("ls"));
  EXPECT_EQ(qvtest::DragAndDrop(view->viewport(), &own, qvtest::CellPoint(*view, {2, 1}), both, Qt::NoModifier),
            Qt::IgnoreAction);
  EXPECT_TRUE(host->texts.empty());
  // Selected again so that the drag starts from a known selection, whatever the refused drop did
  // to it.
  view->SetSelection({0, 1}, {4, 1});
  Qt::DropActions offered;
  std::string carried;
  // The callback takes the place of the real drag loop. It notes what is offered and returns
  // IgnoreAction, as if no target had taken the text.
  qvtest::DragOut(*view, {2, 1}, [&](QDrag& drag, Qt::DropActions allowed) {
    offered = allowed;
    carried = drag.mimeData()->text().toStdString();
    return Qt::IgnoreAction;
  });
  // The hook is static and the callback refers to locals of this test, so it is removed here.
  CTextView::SetDragExecHook(nullptr);
  EXPECT_EQ(offered, Qt::DropActions(Qt::CopyAction));
  EXPECT_EQ(carried, "line");
  qvtext::TextPos a, b;
  EXPECT_FALSE(view->GetSelectionRange(&a, &b)) << "nothing dropped: the selection goes";
}
