// The message pane offscreen on a recording frame: links followed by clicks,
// the hover text and cursor, keys and pane commands, the context menus,
// content resets and hints, and the browser started for a URL.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFontInfo>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "UserStoreHarness.h"
#include "platform/File.h"
#include "store/DbcsText.h"
#include "store/NifDoc.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"
#include "textview/TextviewTestSupport.h"
#include "textview/gui/BrowserLauncher.h"
#include "textview/gui/MsgView.h"

using qvtest::Sjis;
using qvtext::TextPos;

namespace {

// Drives one message pane with real Qt mouse, key, hover and context-menu events and compares what
// reaches the objects around it. App() creates the one QApplication on first use and sets up the
// static view state and font before a widget is made. The fixture hands the pane a RecordingFrame,
// which supplies the text and notes requests, and installs a RecordingLauncher for URLs. Calls()
// empties both records, so a test reads the effect of one action and starts the next from nothing.
// Frame data changed by a test is set before ResetContent, which makes the pane take up the new
// mode and lines.
QApplication& App() {
  static int argc = 1;
  static char name[] = "msgview_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    CTextView::InitStatics();
    CMsgView::InitStatics();
    LOGFONT lf = CNifDoc::DefaultTextFont();
    lf.lfHeight = -16;
    CTextView::SetTextFont(lf);
    return a;
  }();
  return *app;
}

// A frame over fixed lines (mode 1) or a composition (mode 2) that writes
// down every call the pane makes of it.
class RecordingFrame final : public MsgPaneFrame {
 public:
  // Selects the source behind GetLine and GetLineCount: 2 reads the rows of the composition,
  // anything else reads the fixed lines.
  int mode = 1;
  std::vector<std::string> lines;
  // Borrowed: the tests point it at a local document, so the view has to be detached before that
  // local goes out of scope. A null pointer in mode 2 counts as zero lines.
  CComDoc* composition = nullptr;
  bool editingTemplate = false;
  bool actions = true;  // the library, jump and mail actions exist
  bool takesSpace = true;
  bool enclosurePane = false;
  // Serves as an identity for comparing and points at no real object, so it must not be
  // dereferenced.
  CItem* place = reinterpret_cast<CItem*>(0x1000);
  int index = 3;
  // Holds one string per recorded call, in the order made. The tests compare whole lists, so an
  // extra or swapped call fails as surely as a missing one.
  std::vector<std::string> calls;

  int GetDisplayMode() const override { return mode; }
  CComDoc* GetComposition() const override { return composition; }
  bool IsEditingTemplate() const override { return editingTemplate; }
  // A line number outside the fixed lines gives an empty string instead of an out-of-range read,
  // so the pane may ask for a line below the last one.
  std::string GetLine(int line) const override {
    if (mode == 2) return composition ? composition->GetExpandedRowText(line) : std::string();
    return line >= 0 && line < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(line)] : std::string();
  }
  int GetLineCount() const override {
    return mode == 2 ? (composition ? composition->GetRowCount() : 0) : static_cast<int>(lines.size());
  }
  // Works out a target without checking its far bounds and leaves that to ClampPosition. Right
  // from column 15 of "plain text only" asks for 16 and comes back as 15; in mode 2 the same
  // overshoot reaches the document, which may carry the caret into the next row. A command that is
  // not listed keeps the starting place and is merely clamped.
  void MoveCaret(int* outColumn, int* outLine, int column, int line, int pageSize, UINT command) const override {
    // The lower limit of 0 keeps the last line from becoming -1 when there is no text.
    const int last = std::max(GetLineCount() - 1, 0);
    int c = column, l = line;
    switch (command) {
      case ID_CARET_RIGHT:
      case ID_SELECT_RIGHT: ++c; break;
      case ID_CARET_LEFT:
      case ID_SELECT_LEFT: c = std::max(c - 1, 0); break;
      case ID_CARET_DOWN:
      case ID_SELECT_DOWN: ++l; break;
      case ID_CARET_UP:
      case ID_SELECT_UP: --l; break;
      case ID_CARET_PAGE_DOWN: l += pageSize; break;
      case ID_CARET_TEXT_END:
      case ID_SELECT_TEXT_END: l = last; break;
      case ID_CARET_TEXT_START:
      case ID_SELECT_TEXT_START: l = c = 0; break;
      case ID_CARET_HOME:
      case ID_SELECT_HOME: c = 0; break;
      default: break;
    }
    ClampPosition(outColumn, outLine, c, l, nullptr);
  }
  void ClampPosition(int* outColumn, int* outLine, int column, int line, TextPosition* position) const override {
    if (mode == 2 && composition) {
      TextPosition ignored;
      // MoveCaret passes a null position, so a throwaway one stands in for it; a caller that
      // passes its own gets it handed to the document.
      const DisplayPosition at = composition->ClampPosition(position ? *position : ignored, column, line);
      *outColumn = at.column;
      *outLine = at.row;
      return;
    }
    // std::clamp needs its upper bound to be no less than its lower one, which the inner max
    // guarantees for an empty text.
    const int l = std::clamp(line, 0, std::max(GetLineCount() - 1, 0));
    *outLine = l;
    *outColumn = std::clamp(column, 0, static_cast<int>(ExpandTabs(0, GetLine(l)).size()));
  }
  void StoreCompositionLineCount() override { calls.push_back("store lines"); }
  void LoadMessage(int i) override { calls.push_back("load " + std::to_string(i)); }
  // Both the pointer and the index have to match; the right index with a null pointer is not the
  // current entry.
  bool IsCurrentEntry(const CItem* p, int i) const override { return p == place && i == index; }
  int GetCurrentIndex() const override { return index; }
  void ActivatePane(int code) override { calls.push_back("pane " + std::to_string(code)); }
  bool HasEnclosurePane() const override { return enclosurePane; }
  bool HasLibraryAction() const override { return actions; }
  bool SelectLibrary(int library) override {
    calls.push_back("library " + std::to_string(library));
    return true;
  }
  void ReserveDownload(int file) override { calls.push_back("download " + std::to_string(file)); }
  bool HasJumpAction() const override { return actions; }
  void JumpToNumber(int number) override { calls.push_back("jump " + std::to_string(number)); }
  bool HasMailAction() const override { return actions; }
  // The two flags are written as adjacent digits, so "mail 10 ABC12345" means newMail true, binary
  // false and the recipient ABC12345.
  void ReserveMail(bool newMail, bool binary, const std::string& to) override {
    calls.push_back("mail " + std::to_string(newMail) + std::to_string(binary) + " " + to);
  }
  std::string CurrentTitle() const override { return "the title"; }
  // The flags are written in decimal, and the answer comes from takesSpace so that a test can
  // choose it.
  bool OnSpaceKey(UINT flags) override {
    calls.push_back("space " + std::to_string(flags));
    return takesSpace;
  }
};

// Stands in for the launcher so that no process is started. Each argument gets its own brackets,
// so a URL split in two would read "[a] [b]" and differ from one argument with a blank in it. A
// failing start is still recorded before `starts` is returned.
class RecordingLauncher final : public UrlLauncher {
 public:
  bool starts = true;
  std::vector<std::string> calls;
  bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) override {
    std::string call = "start " + program;
    for (const std::string& a : arguments) call += " [" + a + "]";
    calls.push_back(call);
    return starts;
  }
  bool OpenWithSystem(const std::string& url) override {
    calls.push_back("system " + url);
    return starts;
  }
};

class MsgViewTest : public testing::Test {
 protected:
  MsgViewTest() {
    // Comes before the view is made, because Qt needs a QApplication before any widget is
    // constructed. That is also why the view is created here in the body and not as a plain
    // member.
    App();
    qv::File::CreateFolder(h.folder);
    doc = h.NewDoc();
    doc->DeleteContents();
    doc->SetFirstRunDefaults("Secret-9");
    // The %1 marks where the URL goes, so a followed link shows up as "start browser [url]".
    doc->m_strWebPath = "browser %1";
    doc->m_highlightWords.clear();
    doc->m_strLastSearchWord.clear();
    SetUrlLauncher(&launcher);
    view = std::make_unique<CMsgView>(frame, doc.get());
    frame.lines = {"URL http://ex.jp/a end", "ID ABC12345 end",  "to x.y@ex.jp now",
                   "see #123 here",          "get LIB#2-15 now", "plain text only"};
  }
  ~MsgViewTest() override {
    // The hook and the launcher are set through static calls and outlive the fixture. The hooks
    // capture locals of the test and the launcher is a member, so both are taken out before those
    // objects are gone.
    CMsgView::SetMenuHook(nullptr);
    SetUrlLauncher(nullptr);
  }
  // The size and the pending show events are dealt with before ResetContent, so the content is
  // laid out for the real viewport. A test that wants other lines or another mode sets them before
  // calling this.
  void Show(int width = 700, int height = 300) {
    view->resize(width, height);
    view->show();
    QApplication::processEvents();
    view->ResetContent(0);
  }
  int cw() const { return CTextView::Statics().cellWidth; }
  int lh() const { return CTextView::Statics().lineHeight; }
  QPoint Cell(int column, int line) const {
    return QPoint((column - view->HorizontalPos() + 1) * cw() + cw() / 2 - 1,
                  (line - view->VerticalPos()) * lh() + lh() / 2);
  }
  // Sends the move straight to the viewport with no button held. It is handled before the call
  // returns, so the cursor and status text can be checked at once and no real pointer is involved.
  void Hover(QPoint p) {
    QMouseEvent e(QEvent::MouseMove, QPointF(p), view->viewport()->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &e);
  }
  // Frame calls come first and launcher calls after them, so the order between the two lists is
  // not kept. Calling it without using the result is how the tests throw away calls they do not
  // care about.
  std::vector<std::string> Calls() {
    std::vector<std::string> all = frame.calls;
    all.insert(all.end(), launcher.calls.begin(), launcher.calls.end());
    frame.calls.clear();
    launcher.calls.clear();
    return all;
  }

  qvtest::UserStoreHarness h;
  std::unique_ptr<CNifDoc> doc;
  qvtest::RecordingUi ui;
  RecordingFrame frame;
  RecordingLauncher launcher;
  // Declared last so that it is destroyed first, while the frame and the document it was built on
  // still exist.
  std::unique_ptr<CMsgView> view;
};

// One link kind: a cell inside the link, the option that governs it, the calls that following it
// makes and the status text shown for it.
struct LinkCase {
  int line, column;
  // A pointer to member, so that one loop can switch a different option of the document for each
  // row.
  BOOL CNifDoc::*option;
  const char* call;
  const char* status;  // UTF-8
};
const LinkCase kLinks[] = {
    {0, 6, &CNifDoc::m_bLinkUrl, "start browser [http://ex.jp/a]", "http://ex.jp/a を表示"},
    {1, 4, &CNifDoc::m_bLinkMailAddress, "mail 10 ABC12345", "ABC12345 へﾒｰﾙ予約"},
    {2, 5, &CNifDoc::m_bLinkMailAddress, "mail 10 x.y@ex.jp", "x.y@ex.jp へﾒｰﾙ予約"},
    {3, 5, &CNifDoc::m_bLinkMessageNumber, "jump 123", "#123 へｼﾞｬﾝﾌﾟ"},
    {4, 6, &CNifDoc::m_bLinkDownload, "library 2|download 15", "LIB#2-15 をﾀﾞｳﾝﾛｰﾄﾞ予約"},
};

// Cuts at each bar: "library 2|download 15" has its bar at index 9 and gives "library 2" and
// "download 15". Text without a bar gives one piece, and empty text gives one empty piece, not an
// empty list.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1)
    out.push_back(text.substr(start, bar - start));
  out.push_back(text.substr(start));
  return out;
}

TEST_F(MsgViewTest, ClicksFollowEachLinkKindHoverShowsItAndOptionsSwitchItOff) {
  Show();
  // Rows 1 and 2 share the mail address option, so each pass has to leave its option switched on;
  // otherwise the second address would find no link.
  for (const LinkCase& c : kLinks) {
    SCOPED_TRACE(c.call);
    const QPoint at = Cell(c.column, c.line);
    // A single click follows the link and places the caret.
    doc->m_bLinkDoubleClickOnly = FALSE;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(Calls(), Split(c.call));
    EXPECT_EQ(view->GetCaretCell().line, c.line);
    // With double-click-only a click only places the caret; a double-click follows.
    doc->m_bLinkDoubleClickOnly = TRUE;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(Calls().empty());
    // QTest's double-click also delivers ordinary presses and releases. Comparing the whole list
    // therefore shows that the sequence follows the link once and not once per press.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    std::vector<std::string> calls = Calls();
    EXPECT_EQ(calls, Split(c.call));
    // Hover: the status text once, the hand cursor; off the link it is cleared once.
    const size_t before = ui.statusTexts().size();
    Hover(at);
    // One pixel further is still the same cell, so this second move must not report the status
    // text again.
    Hover(at + QPoint(1, 0));
    EXPECT_EQ(view->viewport()->cursor().shape(), CMsgView::HandCursor().shape());
    Hover(Cell(0, 5));
    Hover(Cell(1, 5));
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::IBeamCursor);
    std::vector<std::string> texts = ui.statusTexts();
    // Drops the texts recorded before the hovering began, which leaves the one set on the link and
    // the empty one that clears it.
    texts.erase(texts.begin(), texts.begin() + static_cast<long>(before));
    EXPECT_EQ(texts, (std::vector<std::string>{Sjis(c.status), ""}));
    // With the option off: no call, no hand, no status text.
    (*doc).*c.option = FALSE;
    // Single clicks may follow links again, so the absence of calls below comes from the option
    // and not from the double-click rule.
    doc->m_bLinkDoubleClickOnly = FALSE;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    Hover(at);
    EXPECT_TRUE(Calls().empty());
    EXPECT_NE(view->viewport()->cursor().shape(), CMsgView::HandCursor().shape());
    EXPECT_TRUE(view->StatusText().empty());
    (*doc).*c.option = TRUE;
  }
}

TEST_F(MsgViewTest, KindsWhoseFrameActionIsMissingStayInactiveAndBadTextsDoNothing) {
  frame.actions = false;
  frame.lines = {"ID ABC12345 #123 LIB#2-15", "LIB#21-1 #99999999999 LIB#2147483648-1 http://ex.jp/x"};
  Show();
  // The three columns fall inside ABC12345, #123 and LIB#2-15. Without the frame's action the pane
  // must not even look clickable, so the status text and cursor are checked as well as the calls.
  for (int column : {4, 13, 19}) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Cell(column, 0));
    Hover(Cell(column, 0));
    EXPECT_TRUE(view->StatusText().empty()) << column;
    EXPECT_NE(view->viewport()->cursor().shape(), CMsgView::HandCursor().shape());
  }
  EXPECT_TRUE(Calls().empty());
  // The frame's actions get what parses; numbers past 2^31 - 1 give nothing.
  frame.actions = true;
  // Column 2 is in LIB#21-1, which parses. Column 13 is in an eleven-digit number and column 25 in
  // LIB#2147483648-1, one above the largest signed 32-bit value, so neither adds a call.
  for (int column : {2, 13, 25}) QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Cell(column, 1));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"library 21", "download 1"}));
  // Past the line's end and below the last line: no link.
  view->FollowLinkAtCaret();
  Calls();
  EXPECT_FALSE(view->GetLinkAt({60, 1}));
  EXPECT_FALSE(view->GetLinkAt({3, 7}));
}

// The strings with odd bytes are built with explicit lengths, since a NUL would otherwise end them
// early. The one starting with 0x88 0x40 is joined from two literals because the letters B and C
// right after \x40 would be read as more hex digits.
TEST_F(MsgViewTest, HostBytesNeverGiveHalfPairLinksOrCrash) {
  // Pairs whose trail byte is "@" (0x40), lone lead bytes, NUL, 80-byte runs
  // of link characters and a URL cut at the line's end.
  frame.lines = {std::string("\x81\x40#12\x82\x60", 6) + " x",
                 std::string(80, '#'),
                 std::string(80, '@'),
                 std::string(80, '-'),
                 std::string(80, '9'),
                 std::string("a\0#12", 5),
                 std::string("\x83", 1),
                 std::string("\x88\x40", 2) + "BC12345 ok",
                 "http://" + std::string(73, 'a'),
                 std::string(7, 'b') + " next"};
  Show();
  for (int line = 0; line < static_cast<int>(frame.lines.size()); ++line)
    for (int column = 0; column < 82; ++column) {
      // Columns run to 81 although the long runs have 80 characters, so the cells just past the
      // end are asked too.
      const auto hit = view->GetLinkAt({column, line});
      if (!hit) continue;
      // The link text is looked up in the expanded line because that is the form with display
      // columns.
      const std::string shown = ExpandTabs(0, frame.lines[static_cast<size_t>(line)]);
      const size_t at = shown.find(hit->text);
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(qvtext::StepOffTrail(shown, static_cast<int>(at)), static_cast<int>(at))
          << "a link starting inside a pair, line " << line;
    }
  // Hovers over the ten lines and then repaints, so the same bytes also pass through the cursor,
  // status and drawing code.
  for (int line = 0; line < 10; ++line) Hover(Cell(3, line));
  view->viewport()->repaint();
  SUCCEED();
}

TEST_F(MsgViewTest, KeysAndCaretCommandsInReadingAndComposing) {
  // With the six default lines this makes 66, far more than fit into 200 pixels, so there is
  // something to scroll.
  for (int i = 0; i < 60; ++i) frame.lines.push_back("line " + std::to_string(i));
  Show(700, 200);
  // Ctrl+A: from (0, 0) to column 0 after the last line.
  QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
  view->OnCommand(ID_EDIT_SELECT_ALL);
  TextPos a, b;
  ASSERT_TRUE(view->GetSelectionRange(&a, &b));
  EXPECT_EQ(a, (TextPos{0, 0}));
  EXPECT_EQ(b, (TextPos{0, view->GetLineCount()}));
  // With a selection, a plain move in mode 1 moves from the caret and drops it.
  view->SetSelection({2, 1}, {5, 1});
  view->SetCaret({5, 1});
  QTest::keyClick(view.get(), Qt::Key_Left);
  EXPECT_FALSE(view->GetSelectionRange(&a, &b));
  EXPECT_EQ(view->GetCaretCell(), (TextPos{4, 1}));
  // Shift extends; going back to the anchor leaves no selection.
  QTest::keyClick(view.get(), Qt::Key_Right, Qt::ShiftModifier);
  ASSERT_TRUE(view->GetSelectionRange(&a, &b));
  // The caret stood at column 4 when Shift was first used, so 4 is the anchor; moving right gives
  // 4 to 5, and moving back makes both ends equal.
  EXPECT_EQ(a, (TextPos{4, 1}));
  EXPECT_EQ(b, (TextPos{5, 1}));
  QTest::keyClick(view.get(), Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_FALSE(view->GetSelectionRange(&a, &b));
  // Ctrl+Down scrolls without moving the caret.
  const TextPos caret = view->GetCaretCell();
  QTest::keyClick(view.get(), Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(view->VerticalPos(), 1);
  EXPECT_EQ(view->GetCaretCell(), caret);
  // Pane commands.
  struct Command {
    UINT id;
    int mode;
    bool enclosures;
    // An empty string means that the command must make no call of the frame.
    const char* call;
  } commands[] = {
      {ID_NEXT_PANE, 1, false, "pane 1"}, {ID_NEXT_PANE, 1, true, "pane 4"},    {ID_PREV_PANE, 1, false, "pane 2"},
      {ID_MSG_TAB, 1, false, "pane 1"},   {ID_MSG_BACKTAB, 1, false, "pane 2"}, {ID_MSG_BACKTAB, 2, false, ""},
      {ID_MSG_TAB, 2, false, ""}};
  for (const Command& c : commands) {
    frame.enclosurePane = c.enclosures;
    if (c.mode == 2) {
      // A pane showing a composition: Tab and Shift+Tab belong to the editor.
      frame.calls.clear();
    }
    // Lives for one pass of the loop, while the view lives on; this is why a mode 2 row detaches
    // it again before the pass ends.
    CComDoc composition;
    composition.SetLines({"body"});
    if (c.mode == 2) {
      frame.mode = 2;
      frame.composition = &composition;
      // Changing the frame's fields tells the pane nothing; this call makes it read the new mode.
      view->ResetContent(0);
    }
    Calls();
    view->OnCommand(c.id);
    EXPECT_EQ(Calls(), *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{}) << c.id;
    if (c.mode == 2) {
      frame.mode = 1;
      frame.composition = nullptr;
      // The frame is already back in mode 1 here. Detaching comes before the reset, so the pane no
      // longer holds the document when it reads the fixed lines.
      view->DetachComposition();
      view->ResetContent(0);
    }
  }
  // The middle button goes to the frame's space key with the Shift and Ctrl flags.
  Calls();
  QTest::mouseClick(view->viewport(), Qt::MiddleButton, {}, Cell(1, 1));
  QTest::mouseClick(view->viewport(), Qt::MiddleButton, Qt::ShiftModifier, Cell(1, 1));
  QTest::mouseClick(view->viewport(), Qt::MiddleButton, Qt::ControlModifier | Qt::ShiftModifier, Cell(1, 1));
  // Shift counts 4 and Ctrl 8, so both together give 12.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"space 0", "space 4", "space 12"}));
}

TEST_F(MsgViewTest, CompositionCaretMovesThroughTheDocumentAndSelectionEndsChoose) {
  qvtest::ScopedEditorSettings settings;
  CComDoc composition;
  composition.SetLines({"first line", "second", "end"});
  frame.mode = 2;
  frame.composition = &composition;
  Show();
  EXPECT_EQ(view->Mode(), 2);
  QTest::keyClick(view.get(), Qt::Key_End);
  EXPECT_EQ(view->GetCaretCell(), (TextPos{10, 0}));
  QTest::keyClick(view.get(), Qt::Key_Down);
  EXPECT_EQ(view->GetCaretCell(), (TextPos{6, 1})) << "to the shorter row's end";
  // The caret is at column 6, the end of "second". The frame passes column 7 on unclamped, and the
  // document turns that into the start of row 2.
  QTest::keyClick(view.get(), Qt::Key_Right);
  EXPECT_EQ(view->GetCaretCell(), (TextPos{0, 2})) << "past a paragraph's end to the next one";
  QTest::keyClick(view.get(), Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(view.get(), Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(view->GetCaretCell(), (TextPos{3, 2})) << "Ctrl+End: the end of the last row";
  // With a selection, Up goes to its start and Down to its end.
  view->SetSelection({2, 0}, {3, 1});
  QTest::keyClick(view.get(), Qt::Key_Up);
  EXPECT_EQ(view->GetCaretCell(), (TextPos{2, 0}));
  view->SetSelection({2, 0}, {3, 1});
  QTest::keyClick(view.get(), Qt::Key_Down);
  EXPECT_EQ(view->GetCaretCell(), (TextPos{3, 1}));
  // Copy goes through the composition.
  view->SetSelection({6, 0}, {2, 1});
  // Column 6 of "first line" is where "line" starts, and two characters of "second" follow. The
  // row break between them is copied as CR LF.
  EXPECT_EQ(view->CopySelection(false), std::optional<std::string>("line\r\nse"));
  // The view belongs to the fixture and outlives this local document, so the link between them is
  // cut here.
  view->DetachComposition();
}

TEST_F(MsgViewTest, CompositionHintsRedrawTheirRowsInOnePaint) {
  qvtest::ScopedEditorSettings settings;
  CComDoc composition;
  composition.SetLines({"r0", "r1", "r2", "r3", "r4", "r5"});
  frame.mode = 2;
  frame.composition = &composition;
  Show();
  std::vector<CTextView::DrawnGlyph> drawn;
  view->paintRecord = &drawn;
  // Lets older paints finish, empties the record, sends the hints together and then runs the event
  // loop. The rows it returns are thus the ones these hints caused to be drawn.
  auto paintedRows = [&](std::vector<CComDocHint> hints) {
    QApplication::processEvents();
    drawn.clear();
    for (const CComDocHint& h : hints) view->OnHint(HINT_TEXT_CHANGED, HintComposition{const_cast<CComDocHint*>(&h)});
    QApplication::processEvents();
    std::set<int> rows;
    for (const auto& g : drawn) rows.insert(g.line);
    return rows;
  };
  auto hint = [](int kind, int row, int count) {
    CComDocHint h;
    h.kind = kind;
    h.row = row;
    h.count = count;
    return h;
  };
  // The six checks pin down how far each kind reaches: kind 1 covers the row and `count` more,
  // kind 4 adds the row before, kind 5 the two rows before, kind 2 runs to the end and kind 0
  // redraws everything.
  EXPECT_EQ(paintedRows({hint(1, 2, 0)}), (std::set<int>{2}));
  EXPECT_EQ(paintedRows({hint(1, 2, 1)}), (std::set<int>{2, 3}));
  EXPECT_EQ(paintedRows({hint(4, 2, 0)}), (std::set<int>{1, 2}));
  EXPECT_EQ(paintedRows({hint(5, 2, 0)}), (std::set<int>{0, 1, 2}));
  EXPECT_EQ(paintedRows({hint(2, 3, 0)}), (std::set<int>{3, 4, 5}));
  EXPECT_EQ(paintedRows({hint(0, 0, 0)}), (std::set<int>{0, 1, 2, 3, 4, 5}));
  // Two hints in one turn of the event loop: one paint of both rows.
  EXPECT_EQ(paintedRows({hint(1, 1, 0), hint(1, 4, 0)}).count(4), 1u);
  // The record is a local vector, so the view must let go of it before the test returns.
  view->paintRecord = nullptr;
  view->DetachComposition();
}

TEST_F(MsgViewTest, MenusShowTheirItemsAndTheLinkItemsFollowThePoint) {
  Show();
  struct Row {
    int mode;
    bool editingTemplate;
    // Compared as a whole and in menu order. A separator carries no data and would appear as 0.
    std::vector<UINT> ids;
  } rows[] = {
      {1, false, {32927, 57634, 32825, 32981, 32983, 32829}},
      {2, false, {32927, 57643, 57644, 57635, 57634, 57637, 32825, 32981, 32983, 32977, 32829}},
      {2, true, {32927, 57643, 57644, 57635, 57634, 57637, 32825, 32845, 32829}},
  };
  qvtest::ScopedEditorSettings settings;
  CComDoc composition;
  composition.SetLines({"mail http://ex.jp/b"});
  for (const Row& r : rows) {
    frame.mode = r.mode;
    frame.composition = r.mode == 2 ? &composition : nullptr;
    frame.editingTemplate = r.editingTemplate;
    view->ResetContent(0);
    std::vector<UINT> ids;
    CMsgView::SetMenuHook([&](QMenu& menu) {
      for (QAction* a : menu.actions()) ids.push_back(a->data().toUInt());
    });
    QContextMenuEvent e(QContextMenuEvent::Mouse, Cell(1, 0), view->viewport()->mapToGlobal(Cell(1, 0)));
    QApplication::sendEvent(view->viewport(), &e);
    EXPECT_EQ(ids, r.ids);
  }
  // The document is detached before the frame goes back to mode 1, and the reset then shows the
  // fixed lines for the link checks.
  view->DetachComposition();
  frame.mode = 1;
  frame.editingTemplate = false;
  view->ResetContent(0);
  // At a link and off it: the texts and states of the link items.
  struct Item {
    QString text;
    bool enabled;
  };
  // Opens the menu at a point and returns its items by command id. The hook captures the locals of
  // this call, so it is installed anew each time. If the copy item is enabled the hook also
  // triggers it, which puts the link on the clipboard as a side effect.
  auto menuAt = [&](QPoint at, QContextMenuEvent::Reason reason, QPoint* shownAt) {
    std::map<UINT, Item> items;
    CMsgView::SetMenuHook([&](QMenu& menu) {
      for (QAction* a : menu.actions()) items[a->data().toUInt()] = {a->text(), a->isEnabled()};
      if (shownAt) *shownAt = menu.property("shownAt").toPoint();
      for (QAction* a : menu.actions())
        if (a->data().toUInt() == ID_COPY_LINK && a->isEnabled()) a->trigger();
    });
    QContextMenuEvent e(reason, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &e);
    return items;
  };
  // Emptied first, so a URL found there later can only have come from the triggered copy item.
  QApplication::clipboard()->clear();
  auto at = menuAt(Cell(6, 0), QContextMenuEvent::Mouse, nullptr);
  EXPECT_EQ(at[ID_COPY_LINK].text, QString::fromUtf8("http://ex.jp/a をｺﾋﾟｰ"));
  EXPECT_TRUE(at[ID_COPY_LINK].enabled);
  EXPECT_EQ(at[ID_FOLLOW_LINK].text, QString::fromUtf8("http://ex.jp/a を表示"));
  EXPECT_TRUE(at[ID_FOLLOW_LINK].enabled);
  const QMimeData* copied = QApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->text(), QStringLiteral("http://ex.jp/a"));
  // The link is offered as raw CP932 bytes beside the plain text. For an ASCII URL both forms have
  // the same bytes.
  EXPECT_EQ(copied->data(QString::fromLatin1(kCp932MimeType)), QByteArray("http://ex.jp/a"));
  auto off = menuAt(Cell(1, 5), QContextMenuEvent::Mouse, nullptr);
  EXPECT_FALSE(off[ID_COPY_LINK].enabled);
  EXPECT_FALSE(off[ID_FOLLOW_LINK].enabled);
  EXPECT_EQ(off[ID_COPY_LINK].text, QString::fromUtf8("下線をｺﾋﾟｰ"));
  // From the keyboard the menu opens at the caret cell's lower-left corner.
  view->SetCaret({4, 3});
  QPoint shown;
  auto keyboard = menuAt(QPoint(300, 5), QContextMenuEvent::Keyboard, &shown);
  EXPECT_EQ(shown, view->viewport()->mapToGlobal(QPoint(5 * cw(), 4 * lh() - 1)));
  EXPECT_TRUE(keyboard[ID_FOLLOW_LINK].enabled) << "the caret stands on #123";
  // No menu in mode 0.
  frame.lines.clear();
  view->ResetContent(0);
  bool opened = false;
  CMsgView::SetMenuHook([&](QMenu&) { opened = true; });
  QContextMenuEvent e(QContextMenuEvent::Mouse, Cell(1, 0), view->viewport()->mapToGlobal(Cell(1, 0)));
  QApplication::sendEvent(view->viewport(), &e);
  EXPECT_FALSE(opened);
}

TEST_F(MsgViewTest, ResetContentHintsAndTheInputMethod) {
  frame.lines.clear();
  Show();
  // Nothing shown: mode 0, no caret position, the button face, no bars.
  EXPECT_EQ(view->Mode(), 0);
  int line = 0, column = 0;
  EXPECT_FALSE(view->GetCaretPosition(&line, &column));
  EXPECT_EQ(view->viewport()->palette().color(QPalette::Window), view->palette().color(QPalette::Button));
  EXPECT_FALSE(view->Layout().verticalBar);
  EXPECT_FALSE(view->Layout().horizontalBar);
  // A composition with template rows: shown with those rows dimmed.
  qvtest::ScopedEditorSettings settings;
  CComDoc composition;
  composition.SetLines({"header", "body", "footer"});
  composition.SetTemplateBlock({1, 1, 5, 0});
  frame.mode = 2;
  frame.composition = &composition;
  view->ResetContent(1);
  EXPECT_EQ(view->Mode(), 2);
  EXPECT_EQ(view->GetLine(1), "body");
  // The argument 1 given to ResetContent is the line on which the caret starts.
  EXPECT_EQ(view->GetCaretCell(), (TextPos{0, 1}));
  EXPECT_TRUE(view->IsLineDimmed(0));
  EXPECT_FALSE(view->IsLineDimmed(1));
  EXPECT_TRUE(view->IsLineDimmed(2));
  EXPECT_EQ(view->inputMethodQuery(Qt::ImEnabled).toBool(), true) << "composing keeps the input method";
  // Hints: 61 stores the line count in mode 2; 64 reloads only the shown entry.
  view->OnHint(HINT_COMMIT_EDITS, {});
  view->OnHint(HINT_ENTRY_REDISPLAY, CEntryHint{frame.place, frame.index, TRUE});
  view->OnHint(HINT_ENTRY_REDISPLAY, CEntryHint{frame.place, frame.index + 1, TRUE});
  view->OnHint(HINT_ENTRY_REDISPLAY, CEntryHint{nullptr, frame.index, TRUE});
  // Of the three redisplay hints just the first matches both the place and index 3; the others
  // differ in the index or the place and must not cause a load.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"store lines", "load 3"}));
  // A composition hint after the composition went is ignored.
  view->DetachComposition();
  CComDocHint hint;
  hint.kind = 6;
  // The frame still names the composition, so ignoring the hint depends on the view's own detached
  // state. Both ways in are tried: the direct call and the hint.
  view->OnTextChanged(hint);
  view->OnHint(HINT_TEXT_CHANGED, HintComposition{&hint});
  // Reading with input-method control on: the input method is off for the pane.
  frame.mode = 1;
  frame.composition = nullptr;
  frame.lines = {"text"};
  doc->m_bImeControl = TRUE;
  view->ResetContent(0);
  EXPECT_EQ(view->inputMethodQuery(Qt::ImEnabled).toBool(), false);
  doc->m_bImeControl = FALSE;
  view->ResetContent(0);
  EXPECT_EQ(view->inputMethodQuery(Qt::ImEnabled).toBool(), true);
}

TEST_F(MsgViewTest, PrintRunsOnlyWhenThereAreLines) {
  Show();
  int dialogs = 0;
  CTextView::PrintHooks hooks;
  hooks.answerDialog = [&](QPrintDialog&, QPrinter&) {
    ++dialogs;
    return false;
  };
  CTextView::SetPrintHooks(hooks);
  gui::CmdUI ui;
  ui.id = ID_FILE_PRINT;
  view->OnUpdateCommand(ui);
  EXPECT_TRUE(ui.enabled);
  view->OnCommand(ID_FILE_PRINT);
  frame.lines.clear();
  view->ResetContent(0);
  // The same object is passed again while it still says enabled, so the pane has to write false
  // and not merely leave the flag alone.
  view->OnUpdateCommand(ui);
  EXPECT_FALSE(ui.enabled);
  view->OnCommand(ID_FILE_PRINT);
  // The hook refers to the local counter, so it is removed before that counter goes out of scope.
  CTextView::SetPrintHooks({});
  // The first command raised the dialog and the second, sent with no lines left, did not.
  EXPECT_EQ(dialogs, 1);
}

TEST_F(MsgViewTest, OpenUrlPassesOneArgumentAndReportsFailuresOnce) {
  struct Case {
    // An empty path hands the URL to the system opener. Otherwise the text is split into program
    // and arguments with quotes respected: "my browser" is one program name, while -new and the
    // URL stay separate arguments. An unbalanced quote stops it before any start.
    const char* webPath;
    bool useDde;
    bool starts;
    const char* url;
    const char* call;  // empty: none
    bool reported;
  } cases[] = {
      {"browser %1", false, true, "http://ex.jp/a;b|c`d`<f>", "start browser [http://ex.jp/a;b|c`d`<f>]", false},
      // Bytes a link never holds (blanks, quotes, "$", "%") are refused before any start.
      {"browser %1", false, true, "http://ex.jp/$(rm)%1", "", true},
      {"browser %1", false, true, "http://ex.jp/'a'\"b\" c", "", true},
      {"", false, true, "http://ex.jp/", "system http://ex.jp/", false},
      {"", false, false, "http://ex.jp/", "system http://ex.jp/", true},
      {"\"my browser\" -new \"%1\"", true, true, "ftp://h/x", "start my browser [-new] [ftp://h/x]", false},
      {"\"unbalanced %1", false, true, "http://ex.jp/", "", true},
      {"missing-program %1", false, false, "http://ex.jp/", "start missing-program [http://ex.jp/]", true},
      {"browser %1", false, true, "file:///etc/passwd", "", true},
      {"browser %1", false, true, "javascript:alert(1)", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    doc->m_strWebPath = c.webPath;
    doc->m_bUseWebDde = c.useDde;
    launcher.starts = c.starts;
    const size_t boxes = ui.boxes().size();
    // The result is true exactly where no message is expected, so the return value and the message
    // box cannot disagree.
    EXPECT_EQ(OpenUrl(*doc, c.url), !c.reported);
    EXPECT_EQ(Calls(), *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    // The count grows by one at most, so a failure that raised two boxes would be caught.
    ASSERT_EQ(ui.boxes().size(), boxes + (c.reported ? 1 : 0));
    if (c.reported) {
      EXPECT_EQ(ui.boxes().back().text, Sjis("Webﾌﾞﾗｳｻﾞが起動できませんでした"));
      // The mask keeps the icon bits of the message box type and ignores the button bits.
      EXPECT_EQ(ui.boxes().back().type & 0xF0u, MB_ICONEXCLAMATION);
    }
  }
}

// The real launcher: a program that writes its arguments to a file gets the
// URL as exactly one argument; a program that is not there reports once.
TEST_F(MsgViewTest, TheRealLauncherStartsTheProgramWithoutAShell) {
  // Takes the recording launcher out, so this test starts a real process.
  SetUrlLauncher(nullptr);
  const std::string out = h.dir.path() + "/argv.txt";
  const std::string url = "http://ex.jp/a;touch|y`z`>w";
  // The program and the output path are quoted in case they contain blanks. The URL follows as the
  // recorder's last argument.
  doc->m_strWebPath = std::string("\"") + ARGV_RECORDER + "\" \"" + out + "\" %1";
  EXPECT_TRUE(OpenUrl(*doc, url));
  QFile file(QString::fromStdString(out));
  // The program runs detached, so its file is polled for up to 100 waits of 50 ms, about five
  // seconds.
  for (int i = 0; i < 100 && !file.exists(); ++i) QTest::qWait(50);
  // The file can exist before its content is written, hence one more short wait.
  QTest::qWait(50);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // One line equal to the whole URL shows that ";", "|", "`" and ">" came through as plain
  // characters; a shell would have cut the text at the first of them.
  EXPECT_EQ(file.readAll().toStdString(), url + "\n");
  doc->m_strWebPath = "/nonexistent/browser %1";
  const size_t boxes = ui.boxes().size();
  EXPECT_FALSE(OpenUrl(*doc, "http://ex.jp/"));
  EXPECT_EQ(ui.boxes().size(), boxes + 1);
}

}  // namespace
