// Drags and drops of text on the message pane offscreen: synthetic drag
// events on the viewport of a pane composing a real composition, drags out
// of its selection up to the point where QDrag::exec runs, the end of a drag
// for each action (also for a pane closed meanwhile), and when views register
// for drops.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/NifDoc.h"
#include "support/RecordingUi.h"
#include "textview/TextviewTestSupport.h"
#include "textview/gui/DragEvents.h"
#include "textview/gui/MsgView.h"
#include "textview/gui/TextDragDrop.h"

using qvtest::DragAndDrop;
using qvtest::DragOut;
using qvtext::TextPos;
using Lines = std::vector<std::string>;

namespace {

// Builds the application on the first call and hands out the same one afterwards, since a process
// can have only one. It is not deleted.
QApplication& App() {
  // QApplication keeps a reference to argc and the argv pointer, so these must live as long as it
  // does and cannot be plain locals.
  static int argc = 1;
  static char name[] = "dragdrop_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    CTextView::InitStatics();
    CMsgView::InitStatics();
    LOGFONT lf = CNifDoc::DefaultTextFont();
    // In a LOGFONT a negative height gives the size of the characters themselves, without the
    // internal leading.
    lf.lfHeight = -16;
    CTextView::SetTextFont(lf);
    return a;
  }();
  return *app;
}

// A browser frame that shows one composition (mode 2) or fixed lines (mode 1).
class ComposeFrame final : public MsgPaneFrame {
 public:
  int mode = 2;
  // Held by value, so the frame must outlive any pane that shows it. The tests declare the frame
  // before its pane for this reason.
  CComDoc composition;
  Lines lines;

  int GetDisplayMode() const override { return mode; }
  // The interface asks for a changeable document from a const method, and the pane edits the text
  // through this pointer.
  CComDoc* GetComposition() const override { return const_cast<CComDoc*>(&composition); }
  bool IsEditingTemplate() const override { return false; }
  std::string GetLine(int line) const override {
    if (mode == 2) return composition.GetExpandedRowText(line);
    return line >= 0 && line < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(line)] : std::string();
  }
  int GetLineCount() const override { return mode == 2 ? composition.GetRowCount() : static_cast<int>(lines.size()); }
  void MoveCaret(int* outColumn, int* outLine, int column, int line, int, UINT) const override {
    ClampPosition(outColumn, outLine, column, line, nullptr);
  }
  // In mode 2 the document decides, and a null position is replaced by a scratch one. In mode 1
  // the line is clamped first, because the column limit is the length of the line that was
  // reached.
  void ClampPosition(int* outColumn, int* outLine, int column, int line, TextPosition* position) const override {
    if (mode == 2) {
      TextPosition ignored;
      const DisplayPosition at = composition.ClampPosition(position ? *position : ignored, column, line);
      *outColumn = at.column;
      *outLine = at.row;
      return;
    }
    *outLine = std::clamp(line, 0, std::max(GetLineCount() - 1, 0));
    *outColumn = std::clamp(column, 0, static_cast<int>(GetLine(*outLine).size()));
  }
  void StoreCompositionLineCount() override {}
  void LoadMessage(int) override {}
  bool IsCurrentEntry(const CItem*, int) const override { return false; }
  int GetCurrentIndex() const override { return 0; }
  void ActivatePane(int) override {}
  bool HasEnclosurePane() const override { return false; }
};

// Gives each test the application, default editor settings and a recorder for message boxes. Drag
// and drop is switched on before a test makes its panes, because a view looks at the switch when
// it is made.
class DragDropTest : public testing::Test {
 protected:
  DragDropTest() {
    App();
    SetTextDragDropOn(true);
  }
  // The drag hook and the switch are shared by the whole process, so both are put back or the next
  // test would inherit them.
  ~DragDropTest() override {
    CTextView::SetDragExecHook(nullptr);
    SetTextDragDropOn(false);
  }
  // Fills the composition, then shows the pane and lets the pending events run so that it has its
  // real size before the content is reset to the top. In mode 1 the text argument still goes to
  // the composition, while the pane shows the frame's own lines.
  std::unique_ptr<CMsgView> Pane(ComposeFrame& frame, const Lines& text, int height = 300) {
    frame.composition.SetLines(text);
    auto pane = std::make_unique<CMsgView>(frame, nullptr);
    pane->resize(600, height);
    pane->show();
    QApplication::processEvents();
    pane->ResetContent(0);
    return pane;
  }
  // Turns a column and row into a point on the viewport, so that the tests do not depend on the
  // size of the font.
  static QPoint Cell(const CTextView& view, TextPos p) { return qvtest::CellPoint(view, p); }

  qvtest::ScopedEditorSettings settings;
  qvtest::RecordingUi ui;
};

enum class Source { own, text, privateBytes, files, html, remoteUrls };

// The caller owns the result. For an own drag it stays empty, as the pane makes the data itself in
// that case.
QMimeData* MakeData(Source source, const QString& text, const std::string& bytes) {
  auto* data = new QMimeData;
  switch (source) {
    case Source::own: break;
    case Source::text: data->setText(text); break;
    case Source::privateBytes:
      data->setData(QString::fromLatin1(kCp932MimeType), QByteArray::fromStdString(bytes));
      break;
    case Source::files: data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))}); break;
    case Source::html: data->setHtml(QStringLiteral("<b>XY</b>")); break;
    case Source::remoteUrls: data->setUrls({QUrl(QStringLiteral("https://ex.jp/a.txt"))}); break;
  }
  return data;
}

// One drop and its outcome. The expected lines are the whole document afterwards, so a row also
// shows that nothing else changed.
struct DropCase {
  const char* name;
  Source source;
  QString text;       // of Source::text
  std::string bytes;  // of Source::privateBytes
  Qt::KeyboardModifiers mods;
  Qt::DropActions possible;  // of a foreign source; an own drag offers move and copy
  // Column first, then row: {5, 1} lies between "k" and "l" of "ghijkl".
  TextPos at;
  // The action the drop event ends with, which is also what the source of the drag is told.
  Qt::DropAction want;
  Lines lines;
  bool message;
};

const Lines kText = {"abcdef", "ghijkl"};
const Qt::DropActions kBoth = Qt::MoveAction | Qt::CopyAction;

// Each row starts with "bc" selected in the first line. Moving it to {5, 1} takes it out of
// "abcdef" and gives "adef" and "ghijkbcl"; a copy leaves the first line whole. Control bytes are
// dropped on the way in, so 82 A0 01 "Z" arrives as three bytes. One character that cannot be
// converted refuses the whole text, so the "X" before the emoji is not inserted either.
const DropCase kDrops[] = {
    {"own text moves by default",
     Source::own,
     {},
     {},
     Qt::NoModifier,
     kBoth,
     {5, 1},
     Qt::MoveAction,
     {"adef", "ghijkbcl"},
     false},
    {"own text is copied with Ctrl",
     Source::own,
     {},
     {},
     Qt::ControlModifier,
     kBoth,
     {5, 1},
     Qt::CopyAction,
     {"abcdef", "ghijkbcl"},
     false},
    {"own text dropped onto its selection changes nothing",
     Source::own,
     {},
     {},
     Qt::NoModifier,
     kBoth,
     {2, 0},
     Qt::IgnoreAction,
     kText,
     false},
    {"foreign text is copied by default",
     Source::text,
     "XY",
     {},
     Qt::NoModifier,
     kBoth,
     {5, 1},
     Qt::CopyAction,
     {"abcdef", "ghijkXYl"},
     false},
    {"foreign text is moved with Shift when its source allows",
     Source::text,
     "XY",
     {},
     Qt::ShiftModifier,
     kBoth,
     {5, 1},
     Qt::MoveAction,
     {"abcdef", "ghijkXYl"},
     false},
    {"Shift copies when the source allows copy only",
     Source::text,
     "XY",
     {},
     Qt::ShiftModifier,
     Qt::CopyAction,
     {5, 1},
     Qt::CopyAction,
     {"abcdef", "ghijkXYl"},
     false},
    {"foreign Japanese text is converted",
     Source::text,
     QStringLiteral("あ〜"),
     {},
     Qt::NoModifier,
     kBoth,
     {0, 0},
     Qt::CopyAction,
     {"\x82\xA0\x81\x60"
      "abcdef",
      "ghijkl"},
     false},
    {"NUL and control bytes follow the paste rules",
     Source::text,
     QString::fromUtf8("P\0Q\aR", 5),
     {},
     Qt::NoModifier,
     kBoth,
     {0, 1},
     Qt::CopyAction,
     {"abcdef", "PQRghijkl"},
     false},
    {"another instance's bytes are taken as they are and filtered",
     Source::privateBytes,
     {},
     "\x82\xA0\x01Z",
     Qt::NoModifier,
     kBoth,
     {6, 0},
     Qt::CopyAction,
     {"abcdef\x82\xA0Z", "ghijkl"},
     false},
    {"a file drop is taken as copy and changes nothing",
     Source::files,
     {},
     {},
     Qt::NoModifier,
     kBoth,
     {5, 1},
     Qt::CopyAction,
     kText,
     false},
    {"text/html alone is not taken",
     Source::html,
     {},
     {},
     Qt::NoModifier,
     kBoth,
     {5, 1},
     Qt::IgnoreAction,
     kText,
     false},
    {"remote URLs alone are not taken",
     Source::remoteUrls,
     {},
     {},
     Qt::NoModifier,
     kBoth,
     {5, 1},
     Qt::IgnoreAction,
     kText,
     false},
    {"an emoji is refused with the message and changes nothing",
     Source::text,
     QStringLiteral("X\U0001F600"),
     {},
     Qt::NoModifier,
     kBoth,
     {5, 1},
     Qt::IgnoreAction,
     kText,
     true},
};

// Runs each row on a fresh frame and pane, so that no text, selection or caret is carried over to
// the next.
TEST_F(DragDropTest, DropsOnAComposingPane) {
  for (const DropCase& c : kDrops) {
    SCOPED_TRACE(c.name);
    ComposeFrame frame;
    auto pane = Pane(frame, kText);
    pane->SetSelection({1, 0}, {3, 0});  // "bc"
    // The recorder lives as long as the test and keeps the boxes of earlier rows, so only the
    // growth since this point belongs to the row.
    const size_t boxes = ui.boxes().size();
    Qt::DropAction got = Qt::IgnoreAction;
    bool ran = false;
    // An own drag has to start from the pane itself, by a press inside the selection, or the pane
    // would take its text for foreign and copy by default. The drop runs inside the callback,
    // while the drag is still open.
    if (c.source == Source::own) {
      DragOut(*pane, {2, 0}, [&](QDrag& drag, Qt::DropActions allowed) {
        ran = true;
        got = DragAndDrop(pane->viewport(), drag.mimeData(), Cell(*pane, c.at), allowed, c.mods);
        // The returned action stands for the result of the drag. The pane acts on it once the
        // callback ends, and the expected lines show that a move within one pane removes the text
        // just once.
        return got;
      });
      EXPECT_TRUE(ran);
      EXPECT_FALSE(pane->IsDraggingOwnText());
    } else {
      // No QDrag takes over this data, so the test has to free it.
      std::unique_ptr<QMimeData> data(MakeData(c.source, c.text, c.bytes));
      got = DragAndDrop(pane->viewport(), data.get(), Cell(*pane, c.at), c.possible, c.mods);
    }
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(frame.composition.GetParagraphTexts(), c.lines);
    EXPECT_EQ(pane->DragCaretShape(), 0) << "the solid caret is back";
    const std::vector<qvtest::RecordingUi::Box> shown = ui.boxes();
    // Has to stop the test on a mismatch, because the last box is read right after it.
    ASSERT_EQ(shown.size() - boxes, c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_NE(shown.back().text.find("U+1F600"), std::string::npos) << shown.back().text;
    }
    // A refused drop keeps the selection as it was, and a file drop is accepted without touching
    // the text, so neither is checked here.
    if (c.want != Qt::IgnoreAction && c.source != Source::files) {
      TextPos a, b;
      EXPECT_FALSE(pane->GetSelectionRange(&a, &b)) << "the selection is dropped after a drop";
    }
    pane->DetachComposition();
  }
}

// Two ways to be refused: a reading pane takes nothing and shows no box, while a composing pane
// looks through the whole text and names the character it cannot take.
TEST_F(DragDropTest, PanesOutsideCompositionTakeNoDropAndALongRefusedTextNamesItsCharacter) {
  ComposeFrame reading;
  // Set before the pane is made, so that the pane comes up reading and not composing.
  reading.mode = 1;
  reading.lines = kText;
  auto pane = Pane(reading, {});
  std::unique_ptr<QMimeData> data(MakeData(Source::text, QStringLiteral("XY"), {}));
  EXPECT_EQ(DragAndDrop(pane->viewport(), data.get(), Cell(*pane, {1, 0}), kBoth, Qt::NoModifier), Qt::IgnoreAction);
  EXPECT_EQ(pane->DragCaretShape(), 0);

  // 10 MB of text with one emoji at its end: refused whole, the character named.
  ComposeFrame frame;
  auto composing = Pane(frame, kText);
  // The only bad character stands at the very end, so a check of just the first part of the text
  // would miss it.
  QString text(10 * 1024 * 1024, QLatin1Char('x'));
  text += QStringLiteral("\U0001F600");
  data.reset(MakeData(Source::text, text, {}));
  EXPECT_EQ(DragAndDrop(composing->viewport(), data.get(), Cell(*composing, {1, 0}), kBoth, Qt::NoModifier),
            Qt::IgnoreAction);
  EXPECT_EQ(frame.composition.GetParagraphTexts(), kText);
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_NE(ui.boxes()[0].text.find("U+1F600"), std::string::npos);
  EXPECT_EQ(ui.boxes()[0].type, MB_OK | MB_ICONEXCLAMATION);
  composing->DetachComposition();
}

TEST_F(DragDropTest, TheDragDataCarriesTextAndTheExactBytes) {
  // A lone lead byte has no character: the text shows it, the private type keeps it.
  const std::string bytes = "a\x82\xA0\x81";
  std::unique_ptr<QMimeData> data(MakeTextDragData(bytes));
  EXPECT_EQ(data->text(), QStringLiteral("aあ\uFFFD"));
  QByteArray first = data->data(QString::fromLatin1(kCp932MimeType));
  // Changing this array must not reach the data object, which the next read confirms.
  first[0] = 'z';
  EXPECT_EQ(data->data(QString::fromLatin1(kCp932MimeType)).toStdString(), bytes) << "each read is its own copy";
  // The data offers both forms. The text form has already lost the last byte, so getting all the
  // bytes back shows that the private type is preferred.
  EXPECT_EQ(DecodeTextDrop(*data), std::optional<std::string>(bytes));
}

// The pointer is placed by pixel and not by cell, as the scroll zones are measured from the edges
// of the viewport. Entering a zone scrolls one line at once, and a timer goes on from there.
TEST_F(DragDropTest, LeavingEndsTheDragCaretAndTheScrollTimerNearTheTopScrolls) {
  ComposeFrame frame;
  Lines many;
  for (int i = 0; i < 60; ++i) many.push_back("line " + std::to_string(i));
  auto pane = Pane(frame, many, 200);
  pane->ScrollTo(0, 30);
  ASSERT_EQ(pane->VerticalPos(), 30);
  std::unique_ptr<QMimeData> data(MakeData(Source::text, QStringLiteral("XY"), {}));
  // Row 8 is the last pixel row of the upper zone; the check at row 9 further down finds no
  // scrolling.
  const QPoint nearTop(40, 8);
  QDragEnterEvent enter(nearTop, kBoth, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pane->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
  EXPECT_EQ(pane->DragCaretShape(), 2) << "the grey drag caret";
  EXPECT_EQ(pane->VerticalPos(), 29) << "one line at once";
  QTest::qWait(350);
  const int scrolled = pane->VerticalPos();
  // About three ticks fit into 350 ms, which takes the pane from 29 to 26. The limits 27 and 24
  // leave room for a timer that runs late or a wait that takes longer.
  EXPECT_LE(scrolled, 27) << "one line per 100 ms tick";
  EXPECT_GE(scrolled, 24);
  QDragLeaveEvent leave;
  QApplication::sendEvent(pane->viewport(), &leave);
  EXPECT_EQ(pane->DragCaretShape(), 0);
  // Long enough for two more ticks, so a timer that still ran would show.
  QTest::qWait(250);
  EXPECT_EQ(pane->VerticalPos(), scrolled) << "the timer stopped";
  EXPECT_EQ(frame.composition.GetParagraphTexts(), many);
  // Nine pixels and more from the top: no scrolling.
  QDragEnterEvent again(QPoint(40, 9), kBoth, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pane->viewport(), &again);
  EXPECT_EQ(pane->VerticalPos(), scrolled);
  QApplication::sendEvent(pane->viewport(), &leave);
  // Within ten pixels of the bottom: one line down.
  const int height = pane->viewport()->height();
  // With a height of 200 the rows would be 189, which does not scroll, and 190, which scrolls one
  // line. The start is read again on each pass, and the leave event ends the drag before a tick
  // can add another line.
  for (const auto& [y, lines] : {std::pair{height - 11, 0}, std::pair{height - 10, 1}}) {
    const int from = pane->VerticalPos();
    QDragEnterEvent low(QPoint(40, y), kBoth, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane->viewport(), &low);
    QApplication::sendEvent(pane->viewport(), &leave);
    EXPECT_EQ(pane->VerticalPos(), from + lines) << y;
  }
  pane->DetachComposition();
}

// A press inside a selection is undecided until the pointer moves far enough or the button comes
// up, so the selection has to survive the press in both cases.
TEST_F(DragDropTest, APressInsideTheSelectionClicksOrStartsADragPastTheDistance) {
  ComposeFrame frame;
  auto pane = Pane(frame, kText);
  bool ran = false;
  Qt::DropActions offered;
  std::string carried;
  auto record = [&](QDrag& drag, Qt::DropActions allowed) {
    ran = true;
    offered = allowed;
    carried = drag.mimeData()->data(QString::fromLatin1(kCp932MimeType)).toStdString();
    return Qt::IgnoreAction;
  };
  pane->SetSelection({1, 0}, {4, 1});
  // One pixel short of the distance at which Qt regards a movement as a drag.
  DragOut(*pane, {2, 0}, record, QApplication::startDragDistance() - 1);
  EXPECT_FALSE(ran) << "short of the distance";
  // Released on the cell that was pressed, so it counts as a click: the selection goes and the
  // caret lands there.
  QTest::mouseRelease(pane->viewport(), Qt::LeftButton, Qt::NoModifier, Cell(*pane, {2, 0}));
  TextPos a, b;
  EXPECT_FALSE(pane->GetSelectionRange(&a, &b)) << "a click drops the selection";
  EXPECT_EQ(pane->GetCaretCell(), (TextPos{2, 0}));

  // The click has dropped the first selection, and a drag needs one under the pointer.
  pane->SetSelection({1, 0}, {4, 1});
  DragOut(*pane, {2, 0}, record);
  EXPECT_TRUE(ran);
  EXPECT_EQ(offered, kBoth);
  // The selection runs from column 1 of the first line up to column 4 of the second, and its lines
  // are joined by CRLF.
  EXPECT_EQ(carried, "bcdef\r\nghij") << "the selection without quote marks";
  QTest::mouseRelease(pane->viewport(), Qt::LeftButton);
  pane->DetachComposition();
}

// The result of the drag alone does not decide: the text is deleted only after a move, from a
// composition the pane still shows, and only if that text has not changed since the drag began.
TEST_F(DragDropTest, TheEndOfADragOutDeletesOnlyAMovedTextThatIsStillThere) {
  struct Case {
    const char* name;
    int mode;
    Qt::DropAction result;
    int meanwhile;  // while the drag runs: 1 the text changes, 2 the pane leaves the composition
    Lines after;
  };
  const Case cases[] = {
      {"a move deletes the text", 2, Qt::MoveAction, 0, {"adef", "ghijkl"}},
      {"a copy keeps it", 2, Qt::CopyAction, 0, kText},
      {"a cancel keeps it", 2, Qt::IgnoreAction, 0, kText},
      {"a move of text changed meanwhile deletes nothing", 2, Qt::MoveAction, 1, {"Xabcdef", "ghijkl"}},
      {"a move after the pane left the composition deletes nothing", 2, Qt::MoveAction, 2, kText},
      {"a move out of a reading pane keeps its text", 1, Qt::MoveAction, 0, kText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComposeFrame frame;
    frame.mode = c.mode;
    frame.lines = kText;
    auto pane = Pane(frame, kText);
    pane->SetSelection({1, 0}, {3, 0});
    DragOut(*pane, {2, 0}, [&](QDrag&, Qt::DropActions) {
      // Puts "X" in front of the first line, so the remembered columns 1 to 3 now cover "ab"
      // instead of "bc". Deleting by position would remove the wrong letters.
      if (c.meanwhile == 1) {
        TextPosition at;
        frame.composition.InsertFromGlobal(at, "X", 1, 0);
      } else if (c.meanwhile == 2) {
        pane->DetachComposition();
      }
      return c.result;
    });
    // A reading pane shows the frame's fixed lines, so these are compared in mode 1 and the
    // composition in mode 2.
    EXPECT_EQ(c.mode == 2 ? frame.composition.GetParagraphTexts() : frame.lines, c.after);
    EXPECT_FALSE(pane->IsDraggingOwnText());
    TextPos a, b;
    // After leaving the composition the pane is in mode 0 and has no caret or selection worth
    // checking. A cancelled drag ends like a click on the pressed cell; a move or copy puts the
    // caret at column 1, where the dragged text began, even if nothing was deleted.
    if (c.meanwhile == 2) {
      EXPECT_EQ(pane->Mode(), 0);
    } else if (c.result == Qt::IgnoreAction) {
      EXPECT_FALSE(pane->GetSelectionRange(&a, &b));
      EXPECT_EQ(pane->GetCaretCell(), (TextPos{2, 0})) << "the caret where it was pressed";
    } else {
      EXPECT_EQ(pane->GetCaretCell(), (TextPos{1, 0})) << "the caret at the dragged text's start";
    }
    pane->DetachComposition();
  }
}

// Each pane does its own half: the target inserts during the drop, and the source deletes after
// the drag has reported a move.
TEST_F(DragDropTest, AMoveToAPaneOfAnotherWindowTakesTheTextAcross) {
  ComposeFrame fromFrame, toFrame;
  auto from = Pane(fromFrame, kText);
  auto to = Pane(toFrame, {"12345"});
  from->SetSelection({1, 0}, {3, 0});
  Qt::DropAction got = Qt::IgnoreAction;
  DragOut(*from, {2, 0}, [&](QDrag& drag, Qt::DropActions allowed) {
    // The target does not know this drag as its own, so without Shift it would copy and the source
    // would keep its text.
    got = DragAndDrop(to->viewport(), drag.mimeData(), Cell(*to, {2, 0}), allowed, Qt::ShiftModifier);
    return got;
  });
  EXPECT_EQ(got, Qt::MoveAction) << "foreign to the other pane: Shift moves";
  EXPECT_EQ(toFrame.composition.GetParagraphTexts(), (Lines{"12bc345"}));
  EXPECT_EQ(fromFrame.composition.GetParagraphTexts(), (Lines{"adef", "ghijkl"}));
  from->DetachComposition();
  to->DetachComposition();
}

TEST_F(DragDropTest, ViewsRegisterOnceDragAndDropIsOn) {
  // The fixture has switched it on, so it must go off before the pane is made to get a view that
  // is not registered.
  SetTextDragDropOn(false);  // before idle time, or for good with UseOLE=0
  ComposeFrame early;
  auto before = Pane(early, kText);
  EXPECT_FALSE(before->HasDropSource());
  EXPECT_FALSE(before->viewport()->acceptDrops());
  std::unique_ptr<QMimeData> data(MakeData(Source::text, QStringLiteral("XY"), {}));
  EXPECT_EQ(DragAndDrop(before->viewport(), data.get(), Cell(*before, {1, 0}), kBoth, Qt::NoModifier),
            Qt::IgnoreAction);
  before->SetSelection({1, 0}, {3, 0});
  bool ran = false;
  // The same press and movement that starts a drag in the other tests; here it has to fall back to
  // ordinary selecting.
  DragOut(*before, {2, 0}, [&](QDrag&, Qt::DropActions) {
    ran = true;
    return Qt::IgnoreAction;
  });
  EXPECT_FALSE(ran) << "no drop source, no drag: the press selects";
  QTest::mouseRelease(before->viewport(), Qt::LeftButton);
  EXPECT_EQ(early.composition.GetParagraphTexts(), kText);

  // Moves the pointer over the selection with no button held and returns the cursor shape. The
  // selection is made anew each time, because the press above has replaced it.
  auto hover = [&] {
    before->SetSelection({1, 0}, {3, 0});
    const QPoint at = Cell(*before, {2, 0});
    QMouseEvent e(QEvent::MouseMove, QPointF(at), before->viewport()->mapToGlobal(QPointF(at)), Qt::NoButton,
                  Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(before->viewport(), &e);
    return before->viewport()->cursor().shape();
  };
  EXPECT_EQ(hover(), Qt::IBeamCursor);

  // Idle time switches it on and tells every view.
  SetTextDragDropOn(true);
  // A view that already exists registers when this hint reaches it, so the switch and the hint
  // belong together.
  before->OnHint(HINT_INIT_DROP_TARGET, HintObject{});
  EXPECT_TRUE(before->viewport()->acceptDrops());
  EXPECT_EQ(hover(), Qt::ArrowCursor) << "over the selection of a drag source";
  // The same data was refused by this pane before the switch, so only the registration makes the
  // difference.
  EXPECT_EQ(DragAndDrop(before->viewport(), data.get(), Cell(*before, {0, 0}), kBoth, Qt::NoModifier), Qt::CopyAction);
  ComposeFrame late;
  auto after = Pane(late, kText);
  // This pane gets no hint: it finds the switch on while it is being made.
  EXPECT_TRUE(after->HasDropSource()) << "made afterwards: at once";
  before->DetachComposition();
  after->DetachComposition();
}

// The pane is destroyed inside its own mouse handling, so after the drag returns the code may not
// touch any member before it has made sure that the pane still exists.
TEST_F(DragDropTest, APaneClosedWhileItsDragRunsIsLeftAlone) {
  ComposeFrame frame;
  auto pane = Pane(frame, kText);
  pane->SetSelection({1, 0}, {3, 0});
  // The callback resets the owning pointer, so the drag is started through a plain one.
  CMsgView* raw = pane.get();
  DragOut(*raw, {2, 0}, [&](QDrag&, Qt::DropActions) {
    raw->DetachComposition();
    pane.reset();
    // A move is the hardest result here, as it asks the source to delete its text. The composition
    // outlives the pane and must keep both lines.
    return Qt::MoveAction;
  });
  EXPECT_EQ(pane, nullptr);
  EXPECT_EQ(frame.composition.GetParagraphTexts(), kText);
}

}  // namespace
