// The command layer without a frame: the CP932 boundary, the message-box
// services and their test hook, the key table on key events, and the route
// of commands through their targets.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/UiServices.h"
#include "shell/gui/IdleDriver.h"
#include "shell/gui/base/AcceleratorTranslator.h"
#include "shell/gui/base/CommandRouter.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "shell/gui/base/QtUiServices.h"

namespace {

// Makes the application object at the first call and returns the same one afterwards, since Qt
// allows one per process. Tests that need widgets, cursors or timers call it first. argc and argv
// are static because the object keeps using them.
QApplication& App() {
  static int argc = 1;
  static char name[] = "gui_base_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's own statics may go first at exit.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// In the stored form 0x1E comes before the Latin access key and becomes the ampersand, while 0x1F
// comes before a kana access key and is dropped together with its letter.
TEST(GuiText, StoredMnemonicBytesBecomeQtMnemonics) {
  // The literal is split after \x1E because the F that follows would otherwise be read as another
  // hex digit. The bytes in the brackets are 0x1E, F, 0x1F and 0xCC, of which only &F is left.
  EXPECT_EQ(gui::MenuText("\xCC\xA7\xB2\xD9(\x1E"
                          "F\x1F\xCC)"),
            QStringLiteral("ﾌｧｲﾙ(&F)"));
  // The second byte of the first character is 0x5C, a backslash, so the text has to be read as
  // whole CP932 characters. V is no hex digit, so no split is needed here.
  EXPECT_EQ(gui::MenuText("\x95\\\x8E\xA6(\x1EV\x1F\xCB)"), QStringLiteral("表示(&V)"));
  // A text that already has an ampersand passes through unchanged.
  EXPECT_EQ(gui::MenuText("plain(&X)"), QStringLiteral("plain(&X)"));
  // A marker with no letter after it is dropped and leaves no stray ampersand.
  EXPECT_EQ(gui::MenuText("broken\x1E"), QStringLiteral("broken"));
}

TEST(GuiText, TypedTextWithoutACp932FormIsRefusedWithABeepAndAStatus) {
  App();
  // The two kanji take two bytes each and the half-width kana one each, six bytes in all.
  EXPECT_EQ(gui::ToCp932(QStringLiteral("漢字ｶﾅ")), std::optional<std::string>("\x8A\xBF\x8E\x9A\xB6\xC5"));
  // Counts the beeps and keeps the last status text; the other services do nothing.
  struct Recorder : qv::UiServices {
    int beeps = 0;
    std::string status;
    int MessageBox(std::string_view, UINT) override { return IDOK; }
    void MessageBeep(UINT) override { ++beeps; }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void SetStatusText(std::string_view text) override { status = text; }
    void SetPatrolStatusText(std::string_view) override {}
  } ui;
  // The recorder lives on the stack, so it is taken out again before the test ends. The one call
  // in between must beep once and set a status.
  qv::InstallUiServices(&ui);
  EXPECT_FALSE(gui::ToCp932OrRefuse(QStringLiteral("emoji \U0001F600")));
  qv::InstallUiServices(nullptr);
  EXPECT_EQ(ui.beeps, 1);
  EXPECT_FALSE(ui.status.empty());
  // A stored text that does not convert is still shown.
  EXPECT_EQ(gui::FromCp932("a\x81"), QStringLiteral("a\uFFFD"));
}

TEST(QtUiServices, TheHookAnswersAndTheDefaultButtonFollowsTheBoxType) {
  App();
  struct Row {
    UINT type;
    int answer;
  };
  // The default-button bits pick the answer and the icon bits play no part. 0x200 asks for the
  // third button, Cancel in a Yes/No/Cancel box; 0x300 asks for a fourth, which an OK/Cancel box
  // lacks, so the answer falls back to OK.
  const Row rows[] = {
      {MB_OK | MB_ICONSTOP, IDOK},
      {MB_YESNO, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | 0x200, IDCANCEL},
      {MB_RETRYCANCEL | MB_ICONEXCLAMATION, IDRETRY},
      {MB_OKCANCEL | 0x300, IDOK},  // no fourth button: the first
  };
  for (const Row& r : rows) {
    // Adds the box type to a failure message, as the rows have no names.
    SCOPED_TRACE(r.type);
    EXPECT_EQ(gui::QtUiServices::DefaultAnswer(r.type), r.answer);
  }
  gui::QtUiServices ui;
  std::vector<gui::BoxRecord> seen;
  // Answers No on purpose: the default of this box is Yes, so getting IDNO back proves the hook's
  // answer is used. The hook is static and refers to a local vector, so it is removed right after
  // the call.
  gui::QtUiServices::SetTestHook([&](const gui::BoxRecord& box) {
    seen.push_back(box);
    return IDNO;
  });
  EXPECT_EQ(ui.MessageBox("\x8A\xBF", MB_YESNO | MB_ICONQUESTION), IDNO);
  gui::QtUiServices::SetTestHook(nullptr);
  ASSERT_EQ(seen.size(), 1u);
  // The text goes in as CP932 bytes, and the record holds it converted to Unicode.
  EXPECT_EQ(seen[0].text, QStringLiteral("漢"));
  EXPECT_EQ(seen[0].type, MB_YESNO | MB_ICONQUESTION);
  // Nested wait cursors unwind one by one.
  ui.BeginWaitCursor();
  // The depth goes 2, 1, 0, and a third End leaves it at 0, so an unpaired End cannot spoil the
  // next Begin.
  ui.BeginWaitCursor();
  ui.EndWaitCursor();
  EXPECT_EQ(ui.waitCursorDepth(), 1);
  ui.EndWaitCursor();
  ui.EndWaitCursor();
  EXPECT_EQ(ui.waitCursorDepth(), 0);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(AcceleratorTranslator, KeyEventsMatchTheTableByVirtualKeyAndExactModifiers) {
  App();
  // FVIRTKEY makes the entries compare virtual keys instead of characters; FNOINVERT has no
  // bearing on the match.
  constexpr BYTE V = FVIRTKEY | FNOINVERT;
  // F5 stands in the table twice, with and without Shift, so a match that ignored modifiers would
  // give the wrong command for one of them.
  auto table = std::make_shared<const std::vector<ACCEL>>(std::vector<ACCEL>{{V | FCONTROL, 0, 'S', 1},
                                                                             {V | FSHIFT, 0, VK_F5, 2},
                                                                             {V, 0, VK_F5, 3},
                                                                             {V | FALT, 0, VK_RETURN, 4},
                                                                             {V | FCONTROL, 0, 0xBB, 5},
                                                                             {V, 0, VK_SPACE, 6}});
  gui::CommandRouter router;
  // The translator gets its table through a callback. The router has no targets here, and Match
  // must find the command all the same.
  gui::AcceleratorTranslator keys(router, [&] { return table; });
  struct Row {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    UINT command;
  };
  // Command 0 means that no entry fits. An extra Shift spoils a match, but the keypad flag does
  // not count as a modifier.
  const Row rows[] = {
      {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, 1},
      {"S alone is not Ctrl+S", Qt::Key_S, Qt::NoModifier, 0},
      {"Ctrl+Shift+S is not Ctrl+S", Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, 0},
      {"Shift+F5", Qt::Key_F5, Qt::ShiftModifier, 2},
      {"F5", Qt::Key_F5, Qt::NoModifier, 3},
      {"the keypad's Enter is Return too", Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier, 4},
      {"Alt+Return", Qt::Key_Return, Qt::AltModifier, 4},
      {"Ctrl+; of a Japanese layout", Qt::Key_Semicolon, Qt::ControlModifier, 5},
      {"Space", Qt::Key_Space, Qt::NoModifier, 6},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The event goes straight to Match, so no window or focus is needed.
    QKeyEvent event(QEvent::KeyPress, r.key, r.mods);
    EXPECT_EQ(keys.Match(event), r.command);
  }
  // The other direction: a table entry turned into the key sequence Qt can display.
  EXPECT_EQ(gui::KeySequenceOf({V | FCONTROL | FSHIFT, 0, 'E', 0}), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
  EXPECT_EQ(gui::KeySequenceOf({V, 0, VK_F4, 0}).toString(), QStringLiteral("F4"));
  // A line edit counts by its type; any other widget has to ask for it through the dynamic
  // property.
  QLineEdit edit;
  EXPECT_TRUE(gui::TakesTyping(&edit));
  QWidget view;
  EXPECT_FALSE(gui::TakesTyping(&view));
  view.setProperty("quorvelTakesTyping", true);
  EXPECT_TRUE(gui::TakesTyping(&view));
}

// Targets in the order of the route: the first with a rule decides the
// state; without rules a command is enabled when some target has it.
TEST(CommandRouter, TheFirstTargetWithARuleDecidesAndTheFirstThatHasItRuns) {
  App();
  // A false from OnUpdateCommand means this target has no rule and the router should ask the next
  // one; true means the state in ui is settled, enabled or not.
  struct Target : gui::CommandTarget {
    std::vector<UINT> has;
    std::vector<UINT> ruled;
    bool enable = true;
    std::vector<UINT> ran;
    bool HasCommand(UINT id) const override { return std::find(has.begin(), has.end(), id) != has.end(); }
    void OnCommand(UINT id) override { ran.push_back(id); }
    bool OnUpdateCommand(gui::CmdUI& ui) override {
      if (std::find(ruled.begin(), ruled.end(), ui.id) == ruled.end()) return false;
      ui.Enable(enable);
      return true;
    }
  };
  // Command 1 is in both view and frame, so the view runs it. For 2 the frame's rule says disabled
  // and the application's would say enabled, and the frame comes first. 4 has no rule but the
  // application has it, so it is enabled. 5 is nowhere.
  Target view, frame, app;
  view.has = {1};
  frame.has = {1, 2, 3};
  frame.ruled = {2};
  frame.enable = false;
  app.has = {4};
  app.ruled = {2};
  gui::CommandRouter router;
  // The order of this list is the order of the route.
  router.SetTargets([&] { return std::vector<gui::CommandTarget*>{&view, &frame, &app}; });
  EXPECT_TRUE(router.Execute(1));
  EXPECT_EQ(view.ran, std::vector<UINT>{1});
  EXPECT_TRUE(frame.ran.empty());
  EXPECT_FALSE(router.Query(2).enabled) << "the frame's rule comes before the application's";
  // Execute respects the state: the frame has command 2, yet it is not run while disabled.
  EXPECT_FALSE(router.Execute(2));
  EXPECT_TRUE(router.Query(4).enabled);
  EXPECT_FALSE(router.Query(5).enabled) << "nobody has it";
  QAction* action = router.Action(3);
  EXPECT_EQ(router.Action(3), action) << "one action per command";
  // A triggered action takes the same route as Execute: the view lacks 3, so the frame runs it.
  action->trigger();
  EXPECT_EQ(frame.ran, std::vector<UINT>{3});
}

}  // namespace

namespace {

TEST(ImageStrip, CellsOfSixteenWithTheMaskTransparentAndOverlaysComposed) {
  App();
  // The images come from the source tree, so QUORVEL_SOURCE_DIR has to be set for this test.
  const QString folder =
      QString::fromLocal8Bit(std::getenv("QUORVEL_SOURCE_DIR")) + QStringLiteral("/resources/images");
  ImageLists lists;
  ASSERT_TRUE(lists.Load(folder));
  EXPECT_EQ(lists.placeTree.Count(), 24) << "the place kinds reach image 21, overlays 22 and 23";
  EXPECT_EQ(lists.subjectTree.Count(), 21);
  // Cells are 16 wide, so x = 15 is the last column, where the background shows; (5, 8) lies
  // inside the drawing.
  const QImage folderImage = lists.placeTree.Image(0).toImage();
  EXPECT_EQ(qAlpha(folderImage.pixel(15, 0)), 0) << "magenta is transparent";
  EXPECT_EQ(qAlpha(folderImage.pixel(5, 8)), 255);
  // Overlay 1 of the place tree (image 22) marks the lower right corner.
  const QImage marked = lists.placeTree.Composed(0, 1).toImage();
  // The overlay must change its own corner and leave the rest of the base image alone.
  EXPECT_NE(marked.pixel(12, 12), folderImage.pixel(12, 12));
  EXPECT_EQ(marked.pixel(3, 8), folderImage.pixel(3, 8));
  // With 24 images the last index is 23; one past it gives a null image and not a neighbouring
  // cell.
  EXPECT_TRUE(lists.placeTree.Image(24).isNull());
  // Overlay 0 means none, so the result equals the bare image.
  EXPECT_EQ(lists.placeTree.Composed(1, 0).toImage(), lists.placeTree.Image(1).toImage());
}

}  // namespace

namespace {

// The idle passes run while the loop waits, end at the first FALSE, do not
// spin afterwards, and start again at 0 on the next message.
void RunLoop(int ms) {
  // The wait happens inside this loop, which is when the idle driver gets its turn. The timer that
  // ends it is an event of its own.
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

TEST(IdleDriver, OnePassPerWaitUntilFalseAndAgainAfterAMessage) {
  App();
  std::vector<long> counts;
  // Returns true for 0 to 49 and false for 50, so one full pass is 51 calls.
  IdleDriver driver([&](long n) {
    counts.push_back(n);
    return n < 50;
  });
  RunLoop(300);
  ASSERT_EQ(counts.size(), 51u) << "one pass, and no spinning while nothing happens";
  EXPECT_EQ(counts.front(), 0);
  EXPECT_EQ(counts.back(), 50);
  // The quit timer of that loop and one more timer: a pass after each.
  counts.clear();
  // The empty timer does nothing but wake the loop, which has to start a new pass.
  QTimer::singleShot(100, [] {});
  RunLoop(300);
  // Two passes of 51 calls make 102, so index 51 is the first call of the second pass and must
  // count from 0 again.
  ASSERT_EQ(counts.size(), 102u);
  EXPECT_EQ(counts[51], 0);
}

}  // namespace

namespace {

// The real box: caption, icon, Japanese buttons in their order, the default
// button from MB_DEFBUTTON2, and the answer of the button clicked.
TEST(QtUiServices, TheRealBoxHasJapaneseButtonsAndItsDefault) {
  App();
  gui::QtUiServices ui;
  QString title;
  QStringList buttons;
  QString defaultButton;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // MessageBox blocks in its own event loop, so the inspection is queued beforehand and runs
  // inside that loop.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    title = box->windowTitle();
    icon = box->icon();
    for (QAbstractButton* b : box->buttons()) buttons << b->text();
    if (box->defaultButton()) defaultButton = box->defaultButton()->text();
    // Clicks Cancel and not the default No, so IDCANCEL shows that the answer comes from the
    // button clicked. This is done last because the click closes the box.
    for (QAbstractButton* b : box->buttons()) {
      if (b->text() == QStringLiteral("ｷｬﾝｾﾙ")) b->click();
    }
  });
  EXPECT_EQ(ui.MessageBox("\x8A\xBF", MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION), IDCANCEL);
  EXPECT_EQ(title, QStringLiteral("Quorvel"));
  EXPECT_EQ(icon, QMessageBox::Question);
  // Both lists are sorted, so the comparison does not depend on the order in which buttons() lists
  // them.
  buttons.sort();
  QStringList expected{QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)"), QStringLiteral("ｷｬﾝｾﾙ")};
  expected.sort();
  EXPECT_EQ(buttons, expected);
  EXPECT_EQ(defaultButton, QStringLiteral("いいえ(&N)"));
}

}  // namespace

namespace {

// The file dialog: the request's filters, folder and name reach a non-native
// dialog, a filter matches names whatever their case, the answer is the
// native path with the filter chosen, and a cancel or a name without a CP932
// form gives no answer.
TEST(QtUiServices, TheFileDialogTakesTheRequestAndAnswersTheChosenFile) {
  App();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path();
  // One name the text filter must match despite its upper case, one it must leave out, and one
  // that has no CP932 form.
  for (const QString& name :
       {QStringLiteral("NOTE.TXT"), QStringLiteral("photo.jpg"), QStringLiteral("\U0001F600.txt")}) {
    QFile f(folder + QLatin1Char('/') + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  gui::QtUiServices ui;
  qv::FileChoiceRequest request;
  request.title = "\x8A\xBF";  // 漢
  // Pairs of name and pattern up to the double bar, so this gives two filters: 0 for text and 1
  // for all files.
  request.filters = qv::ParseFileFilters("text|*.txt|all|*.*||");
  request.firstFolder = QFile::encodeName(folder).toStdString();

  QString choose;  // the file the hook picks, or empty to cancel
  bool dialogSeen = false;
  // The hook drives the dialog: it checks what the request put there, then cancels or accepts. An
  // ASSERT inside it leaves only the lambda, and the test goes on after ChooseFile.
  gui::QtUiServices::SetFileDialogHook([&](QFileDialog& d) {
    dialogSeen = true;
    EXPECT_TRUE(d.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("漢"));
    ASSERT_EQ(d.nameFilters().size(), 2);
    // Both sides are made canonical, since the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QDir(d.directory()).canonicalPath(), QDir(folder).canonicalPath());
    // Takes the patterns out of the brackets at the end of the filter text and tries them on the
    // real folder.
    const auto m = QRegularExpression(QStringLiteral("\\((.*)\\)$")).match(d.nameFilters()[0]);
    ASSERT_TRUE(m.hasMatch());
    const QStringList shown = QDir(folder).entryList(m.captured(1).split(QLatin1Char(' ')), QDir::Files, QDir::Name);
    EXPECT_TRUE(shown.contains(QStringLiteral("NOTE.TXT")));
    EXPECT_FALSE(shown.contains(QStringLiteral("photo.jpg")));
    if (choose.isEmpty()) {
      d.reject();
      return;
    }
    d.selectFile(folder + QLatin1Char('/') + choose);
    // accept is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(&d, "accept");
  });

  choose = QStringLiteral("NOTE.TXT");
  auto answer = ui.ChooseFile(request);
  EXPECT_TRUE(dialogSeen);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->path, QFile::encodeName(folder + QStringLiteral("/NOTE.TXT")).toStdString());
  EXPECT_EQ(answer->filterIndex, 0);
  // The hook never picks a filter, so an answer of 1 shows that the request's filter was selected
  // in the dialog and read back from it.
  request.filterIndex = 1;
  answer = ui.ChooseFile(request);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->filterIndex, 1);
  request.filterIndex = 0;

  // An empty choice makes the hook reject the dialog, which must give no answer at all.
  choose.clear();
  EXPECT_FALSE(ui.ChooseFile(request));

  std::vector<UINT> boxes;
  // The name without a CP932 form is refused with one message box, and this hook answers that box
  // so the test does not wait for a click.
  gui::QtUiServices::SetTestHook([&](const gui::BoxRecord& box) {
    boxes.push_back(box.type);
    return IDOK;
  });
  choose = QStringLiteral("\U0001F600.txt");
  EXPECT_FALSE(ui.ChooseFile(request));
  EXPECT_EQ(boxes.size(), 1u);
  // Both hooks are static and refer to local variables, so they must be gone before the test
  // returns.
  gui::QtUiServices::SetTestHook(nullptr);
  gui::QtUiServices::SetFileDialogHook(nullptr);
}

}  // namespace
