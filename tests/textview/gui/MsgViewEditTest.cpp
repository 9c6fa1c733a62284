// The message pane editing its composition offscreen: keys through the real
// key table, the input method, the clipboard, undo, template fields and the
// line-end marks (drops: DragDropWidgetTest). The main composition is a reply reservation of a
// first-run store with its template applied.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "platform/StringTable.h"
#include "shell/gui/base/AcceleratorTranslator.h"
#include "shell/gui/base/CommandRouter.h"
#include "store/DefaultAccelerators.h"
#include "store/NifDoc.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"
#include "textview/ComposeStore.h"
#include "textview/core/MessageTemplate.h"
#include "textview/gui/CompositionPaneFrame.h"
#include "textview/gui/InsertFieldChooser.h"
#include "textview/gui/MsgView.h"
#include "textview/gui/TextDragDrop.h"

using qvtest::Sjis;
using qvtext::TextPos;
using Lines = std::vector<std::string>;

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "msgview_edit_tests";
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

// The commands of the key table the pane does not have (reserve a post, a
// comment, a new mail; the address book): what ran.
struct CommandRecorder final : gui::CommandTarget {
  std::vector<UINT> ran;
  bool HasCommand(UINT id) const override { return id == 32872 || id == 32785 || id == 32786 || id == 32938; }
  void OnCommand(UINT id) override { ran.push_back(id); }
};

class MsgViewEditTest : public testing::Test {
 protected:
  MsgViewEditTest() {
    App();
    composition = store.Composition(store.outgoing, store.reply);
    ApplyMessageTemplate(store.f.doc, store.ReplyRequest(), *composition);
    body = composition->GetTemplateHeaderCount();
    frame.composition = composition;
    view = std::make_unique<CMsgView>(frame, &store.f.doc);
    router.SetTargets([this] { return std::vector<gui::CommandTarget*>{view.get(), &recorder}; });
    table =
        std::make_shared<const std::vector<ACCEL>>(DefaultAcceleratorTable().begin(), DefaultAcceleratorTable().end());
    keys = std::make_unique<gui::AcceleratorTranslator>(router, [this] { return table; });
    qApp->installEventFilter(keys.get());
    view->resize(700, 300);
    view->show();
    view->activateWindow();
    view->setFocus();
    EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->ResetContent(body);
  }
  ~MsgViewEditTest() override {
    qApp->removeEventFilter(keys.get());
    RegisteredInsertFieldChooser() = nullptr;
    view.reset();
  }
  int cw() const { return CTextView::Statics().cellWidth; }
  int lh() const { return CTextView::Statics().lineHeight; }
  QPoint Cell(int column, int line) const {
    return QPoint((column - view->HorizontalPos() + 1) * cw() + cw() / 2 - 1,
                  (line - view->VerticalPos()) * lh() + lh() / 2);
  }
  // The body paragraph set to text (one edit), the caret at its start.
  void SetBody(const std::string& text) {
    const DisplayPosition a = composition->TextToDisplay({0, body});
    const DisplayPosition b = composition->TextToDisplay({composition->GetParagraph(body).GetLength(), body});
    TextPosition p{0, body};
    if (!(a == b)) composition->DeleteRange(p, a.column, a.row, b.column, b.row);
    p = {0, body};
    composition->InsertText(p, text, a.column, a.row);
    view->ResetContent(a.row);
  }
  // The caret placed as a click places it (with the pane's text position).
  void Click(int column, int row) { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Cell(column, row)); }
  std::string Body() const { return composition->GetParagraphText(body); }
  size_t Undo() const { return composition->GetUndoList().size(); }

  qvtest::ComposeStore store;
  qvtest::RecordingUi ui;
  CComDoc* composition = nullptr;
  int body = 0;
  qvtest::CompositionPaneFrame frame;
  std::unique_ptr<CMsgView> view;
  CommandRecorder recorder;
  gui::CommandRouter router;
  gui::AcceleratorTranslator::Table table;
  std::unique_ptr<gui::AcceleratorTranslator> keys;
};

struct Key {
  int key;
  Qt::KeyboardModifiers mods = Qt::NoModifier;
  char text = 0;  // the character the key gives, when it is not the key's own
};

TEST_F(MsgViewEditTest, KeyTableThroughTheDefaultKeys) {
  ASSERT_EQ(frame.composition, composition);
  struct Row {
    const char* name;
    int mode;
    bool selected;  // "bc" of "abc def", the caret after it
    std::vector<Key> keys;
    Lines paragraphs;  // from the body on; empty: unchanged
    TextPos caret;     // relative to the body's row
    size_t records;
    std::vector<UINT> commands;
  } rows[] = {
      {"Enter breaks the line", 2, false, {{Qt::Key_Return}}, {"abc", " def"}, {0, 1}, 1, {}},
      {"Enter replaces the selection", 2, true, {{Qt::Key_Return}}, {"a", " def"}, {0, 1}, 2, {}},
      {"Backspace deletes only the selection", 2, true, {{Qt::Key_Backspace}}, {"a def"}, {1, 0}, 1, {}},
      {"Backspace without one", 2, false, {{Qt::Key_Backspace}}, {"ab def"}, {2, 0}, 1, {}},
      {"Delete with a selection", 2, true, {{Qt::Key_Delete}}, {"a def"}, {1, 0}, 1, {}},
      {"Delete without one", 2, false, {{Qt::Key_Delete}}, {"abcdef"}, {3, 0}, 1, {}},
      {"Esc leaves the selection", 2, true, {{Qt::Key_Escape}}, {}, {3, 0}, 0, {}},
      {"Ctrl+B runs its command only", 2, true, {{Qt::Key_B, Qt::ControlModifier}}, {}, {3, 0}, 0, {32938}},
      {"Tab is typed", 2, false, {{Qt::Key_Tab}}, {"abc\t def"}, {8, 0}, 1, {}},
      {"single-letter keys type", 2, false, {{Qt::Key_S}, {Qt::Key_C}, {Qt::Key_M}}, {"abcscm def"}, {6, 0}, 3, {}},
      {"Shift+letter", 2, false, {{Qt::Key_S, Qt::ShiftModifier, 'S'}}, {"abcS def"}, {4, 0}, 1, {}},
      {"Shift+Right selects, a letter replaces",
       2,
       false,
       {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_X}},
       {"abcxef"},
       {4, 0},
       2,
       {}},
      {"the same letters read",
       1,
       false,
       {{Qt::Key_S}, {Qt::Key_C}, {Qt::Key_M}},
       {},
       {0, 0},
       0,
       {32872, 32785, 32786}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    frame.mode = 2;
    SetBody("abc def");
    const int row = composition->TextToDisplay({0, body}).row;
    const Lines before = qvtest::Paragraphs(*composition);
    frame.mode = r.mode;
    view->ResetContent(r.mode == 2 ? row : 0);
    if (r.mode == 2) {
      Click(3, row);
      if (r.selected) view->SetSelection({1, row}, {3, row});
    }
    const size_t records = Undo();
    recorder.ran.clear();
    for (const Key& k : r.keys) {
      if (k.text) QTest::keyClick(view.get(), k.text, k.mods);
      else QTest::keyClick(view.get(), static_cast<Qt::Key>(k.key), k.mods);
    }
    Lines expected = before;
    if (!r.paragraphs.empty()) {
      expected.erase(expected.begin() + body);
      expected.insert(expected.begin() + body, r.paragraphs.begin(), r.paragraphs.end());
    }
    EXPECT_EQ(qvtest::Paragraphs(*composition), expected);
    EXPECT_EQ(Undo() - records, r.records);
    EXPECT_EQ(recorder.ran, r.commands);
    if (r.mode == 2) {
      EXPECT_EQ(view->GetCaretCell(), (TextPos{r.caret.column, row + r.caret.line}));
      TextPos a, b;
      EXPECT_EQ(view->GetSelectionRange(&a, &b), r.selected && r.paragraphs.empty()) << "the selection kept or gone";
      EXPECT_TRUE(view->hasFocus()) << "Tab never moves the focus";
      if (r.records > 0) {
        EXPECT_EQ(CMsgView::LastTypedPane(), view.get());
      }
    }
  }
  // Ctrl+letter that reaches the pane (no command bound) is no character.
  qApp->removeEventFilter(keys.get());
  frame.mode = 2;
  SetBody("abc def");
  const int row = composition->TextToDisplay({0, body}).row;
  view->SetSelection({1, row}, {3, row});
  QKeyEvent ctrlB(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier, QStringLiteral("\x02"));
  QApplication::sendEvent(view.get(), &ctrlB);
  QKeyEvent ctrlLetter(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier, QStringLiteral("b"));
  QApplication::sendEvent(view.get(), &ctrlLetter);
  EXPECT_EQ(Body(), "abc def");
  TextPos a, b;
  EXPECT_TRUE(view->GetSelectionRange(&a, &b));
  qApp->installEventFilter(keys.get());
}

TEST_F(MsgViewEditTest, TypingRefusesWhatCp932CannotHoldAndWhatThePaneNoLongerEdits) {
  SetBody("abc");
  const int row = composition->TextToDisplay({0, body}).row;
  Click(3, row);
  QKeyEvent emoji(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\xF0\x9F\x98\x80"));
  QApplication::sendEvent(view.get(), &emoji);
  EXPECT_EQ(Body(), "abc");
  EXPECT_EQ(ui.beeps(), 1);
  EXPECT_EQ(view->StatusText(), CNifDoc::FormatString(kIdsDropNoCp932Form, "U+1F600"));
  EXPECT_EQ(Sjis("Shift-JIS で表せない文字 (U+1F600) が含まれているため、入力できません。"), view->StatusText());
  // A wave dash goes in as 0x81 0x60.
  QKeyEvent wave(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\xEF\xBD\x9E"));
  QApplication::sendEvent(view.get(), &wave);
  EXPECT_EQ(Body(), "abc\x81\x60");
  // A paragraph at its limit takes nothing more: a beep.
  SetBody(std::string(3999, 'x'));
  const Lines full = qvtest::Paragraphs(*composition);
  QTest::keyClick(view.get(), Qt::Key_Y);
  EXPECT_EQ(qvtest::Paragraphs(*composition), full);
  EXPECT_EQ(ui.beeps(), 2);
  // At the row limit Enter adds no paragraph: message 1037.
  composition->SetRowLimit(composition->GetRowCount() - 1);
  QTest::keyClick(view.get(), Qt::Key_Return);
  EXPECT_EQ(qvtest::Paragraphs(*composition), full);
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, qv::LoadString(IDS_TOO_MANY_ROWS));
  // Detached by a send: the pane leaves mode 2 and keys change nothing.
  view->DetachComposition();
  EXPECT_NE(view->Mode(), 2);
  const Lines detached = qvtest::Paragraphs(*composition);
  QTest::keyClick(view.get(), Qt::Key_Z);
  EXPECT_EQ(qvtest::Paragraphs(*composition), detached);
  EXPECT_FALSE(view->TakesTypingKey(QKeyEvent(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"))));
}

TEST_F(MsgViewEditTest, InputMethodSequence) {
  SetBody("ab");
  const int row = composition->TextToDisplay({0, body}).row;
  Click(2, row);
  const QRect caretRect = view->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  // Right of the caret, where the overlay goes (the blinking caret left out).
  const QRect overlay(view->viewport()->mapFrom(view.get(), caretRect.topLeft()) + QPoint(3, 0), QSize(8 * cw(), lh()));
  const QImage plain = view->viewport()->grab().toImage().copy(overlay);
  auto send = [&](const QString& preedit, const QString& commit, int cursor = -1) {
    QList<QInputMethodEvent::Attribute> attributes;
    if (cursor >= 0) attributes.append({QInputMethodEvent::Cursor, cursor, 1});
    QInputMethodEvent e(preedit, attributes);
    e.setCommitString(commit);
    QApplication::sendEvent(view.get(), &e);
  };
  const Lines start = qvtest::Paragraphs(*composition);
  const size_t records = Undo();
  // A pre-edit is shown at the caret and changes nothing.
  send(QString::fromUtf8("にほんご"), {}, 4);
  EXPECT_EQ(qvtest::Paragraphs(*composition), start);
  EXPECT_EQ(Undo(), records);
  EXPECT_NE(view->viewport()->grab().toImage().copy(overlay), plain) << "the overlay is drawn";
  EXPECT_GT(view->inputMethodQuery(Qt::ImCursorRectangle).toRect().x(), caretRect.x()) << "at the pre-edit's cursor";
  EXPECT_EQ(view->inputMethodQuery(Qt::ImSurroundingText).toString(), QString());
  // Changed, long, or holding what CP932 cannot hold: still only shown.
  send(QString::fromUtf8("日本語"), {}, 3);
  send(QString(500, QChar(0x3042)) + QString::fromUtf8("\xF0\x9F\x98\x80"), {});
  EXPECT_EQ(qvtest::Paragraphs(*composition), start);
  // The commit: six bytes, one record, and undo takes them out.
  send({}, QString::fromUtf8("日本語"));
  EXPECT_EQ(Body(), "ab" + Sjis("日本語"));
  EXPECT_EQ(Undo(), records + 1);
  EXPECT_EQ(CMsgView::LastTypedPane(), view.get());
  QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Body(), "ab");
  // An emoji commit is refused as a whole; an empty one does nothing.
  send({}, QString::fromUtf8("a\xF0\x9F\x98\x80"));
  send({}, {});
  EXPECT_EQ(Body(), "ab");
  EXPECT_EQ(view->StatusText(), CNifDoc::FormatString(kIdsDropNoCp932Form, "U+1F600"));
  // Focus lost with a pre-edit: it goes in where it was typed.
  send(QString::fromUtf8("い"), {});
  QLineEdit other;
  other.show();
  other.activateWindow();
  other.setFocus();
  QApplication::processEvents();
  EXPECT_EQ(Body(), "ab" + Sjis("い"));
  view->activateWindow();
  view->setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  // A pre-edit pending when the entry changes goes into the old composition;
  // a commit arriving after that, in mode 1, is dropped.
  send(QString::fromUtf8("う"), {});
  frame.mode = 1;
  frame.composition = nullptr;
  view->ResetContent(0);
  EXPECT_EQ(Body(), "ab" + Sjis("いう"));
  send({}, QString::fromUtf8("え"));
  EXPECT_EQ(Body(), "ab" + Sjis("いう"));
  // With input-method control on: enabled exactly while composing.
  store.f.doc.m_bImeControl = TRUE;
  view->ResetContent(0);
  EXPECT_FALSE(view->inputMethodQuery(Qt::ImEnabled).toBool());
  frame.mode = 2;
  frame.composition = composition;
  view->ResetContent(row);
  EXPECT_TRUE(view->inputMethodQuery(Qt::ImEnabled).toBool());
  frame.mode = 1;
  view->ResetContent(0);
  EXPECT_FALSE(view->inputMethodQuery(Qt::ImEnabled).toBool());
}

TEST_F(MsgViewEditTest, ClipboardUndoAndRedo) {
  SetBody("a\tb");
  TextPosition p{3, body};
  const DisplayPosition end = composition->TextToDisplay(p);
  composition->InsertChar(p, '\n', end.column, end.row);
  p = {0, body + 1};
  composition->InsertText(p, "c", 0, end.row + 1);
  view->ResetContent(end.row);
  const Lines original = qvtest::Paragraphs(*composition);
  auto enabled = [&](UINT id) { return router.Query(id).enabled; };
  // Ctrl+C: the tab kept, the paragraphs joined with CR LF.
  view->SetSelection({0, end.row}, {1, end.row + 1});
  QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->data(QString::fromLatin1(kCp932MimeType)), QByteArray("a\tb\r\nc"));
  EXPECT_EQ(data->text(), QStringLiteral("a\tb\r\nc"));
  // Ctrl+X, then Ctrl+V: byte for byte through the private type.
  view->SetSelection({0, end.row}, {1, end.row + 1});
  EXPECT_TRUE(enabled(ID_EDIT_CUT));
  QTest::keyClick(view.get(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(Body(), "");
  EXPECT_FALSE(enabled(ID_EDIT_CUT)) << "no selection";
  EXPECT_TRUE(enabled(ID_EDIT_PASTE));
  QTest::keyClick(view.get(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(qvtest::Paragraphs(*composition), original);
  // Undo and redo are enabled exactly when their lists are not empty.
  EXPECT_EQ(enabled(ID_EDIT_UNDO), composition->CanUndo());
  EXPECT_FALSE(enabled(ID_EDIT_REDO));
  while (composition->CanUndo()) QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(enabled(ID_EDIT_UNDO));
  EXPECT_TRUE(enabled(ID_EDIT_REDO));
  while (composition->CanRedo()) QTest::keyClick(view.get(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(qvtest::Paragraphs(*composition), original);
  EXPECT_FALSE(enabled(ID_EDIT_REDO));
  // A text with an emoji is refused with the message; nothing changes, the
  // clipboard stays.
  auto* emoji = new QMimeData;
  emoji->setText(QString::fromUtf8("x\xF0\x9F\x98\x80y"));
  QApplication::clipboard()->setMimeData(emoji);
  const size_t records = Undo();
  QTest::keyClick(view.get(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(qvtest::Paragraphs(*composition), original);
  EXPECT_EQ(Undo(), records);
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, CNifDoc::FormatString(kIdsDropNoCp932Form, "U+1F600"));
  EXPECT_EQ(ui.boxes()[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
  EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("x\xF0\x9F\x98\x80y"));
  // Control bytes of a foreign text: the composition's paste rules.
  QApplication::clipboard()->setText(QStringLiteral("p\x01q\x02r\x00s"));
  Click(0, end.row + 1);
  QTest::keyClick(view.get(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(composition->GetParagraphText(body + 1).find('\x01'), std::string::npos);
  // A large paste with every line end: one undo restores the text before it.
  std::string big;
  for (int i = 0; i < 2000; ++i) big += std::string(40, 'k') + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\r" : "\n");
  big += std::string(100000, 'w');
  QApplication::clipboard()->setMimeData(MakeTextDragData(big));
  const Lines beforeBig = qvtest::Paragraphs(*composition);
  QTest::keyClick(view.get(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_GT(composition->GetParagraphCount(), 2000);
  EXPECT_GE(ui.waitCursorsShown(), 1);
  QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(qvtest::Paragraphs(*composition), beforeBig);
}

TEST_F(MsgViewEditTest, InsertFieldOnlyWhileEditingATemplate) {
  auto enabled = [&] { return router.Query(ID_INSERT_FIELD).enabled; };
  std::optional<InsertFieldChoice> answer = InsertFieldChoice{2, "%H"};
  EXPECT_FALSE(enabled()) << "a composition that is no template";
  frame.editingTemplate = true;
  view->ResetContent(0);
  EXPECT_FALSE(enabled()) << "no dialog yet";
  RegisteredInsertFieldChooser() = [&](QWidget*) { return answer; };
  EXPECT_TRUE(enabled());
  SetBody("ab");
  const int row = composition->TextToDisplay({0, body}).row;
  Click(1, row);
  view->OnCommand(ID_INSERT_FIELD);
  EXPECT_EQ(Body(), "a\x01" + qv::LoadString(8194) + " %H\x02" + "b");
  answer.reset();  // cancelled
  view->OnCommand(ID_INSERT_FIELD);
  EXPECT_EQ(Body(), "a\x01" + qv::LoadString(8194) + " %H\x02" + "b");
  frame.mode = 1;
  view->ResetContent(0);
  EXPECT_FALSE(enabled());
}

TEST_F(MsgViewEditTest, LineEndMarksInTheComposingPen) {
  SetBody("ab");
  view->clearFocus();  // no caret in the picture
  QApplication::processEvents();
  const QImage image = view->viewport()->grab().toImage();
  const int q = lh() / 4, h = cw() / 2;
  const QColor pen(0, 128, 255);
  auto markAt = [&](int row, int length, bool endOfText) {
    const QPoint cell = Cell(length, row) - QPoint(cw() / 2 - 1, lh() / 2);
    const QPoint probe = endOfText ? cell + QPoint(h, 2 * q) : cell + QPoint(h, 2 * q + 1);
    return image.pixelColor(probe) == pen;
  };
  const int last = composition->GetRowCount() - 1;
  const int bodyRow = composition->TextToDisplay({0, body}).row;
  EXPECT_TRUE(markAt(bodyRow, 2, false)) << "a paragraph end: the down arrow";
  EXPECT_TRUE(markAt(last, static_cast<int>(composition->GetExpandedRowText(last).size()), true))
      << "the end of the text";
}

}  // namespace
