// The sheet, page, wizard and validator bases on real widgets, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWhatsThis>

#include <cstdlib>
#include <string>
#include <vector>

#include "dialogs/gui/kit/ByteSortProxy.h"
#include "dialogs/gui/kit/IconComboDelegate.h"
#include "dialogs/gui/kit/ModelessSheet.h"
#include "dialogs/gui/kit/PropertySheet.h"
#include "dialogs/gui/kit/WizardSheet.h"
#include "platform/UiServices.h"
#include "shell/gui/base/ByteLimitValidator.h"
#include "shell/gui/base/QtUiServices.h"
#include "support/TempDir.h"

namespace {

// Qt allows one QApplication per process while gtest makes a new fixture for each test, so the
// object is built on the first call and handed out again after that. It is left undeleted at exit.
// The argument variables are static because QApplication keeps references to argc and argv for as
// long as it lives.
QApplication& App() {
  static int argc = 1;
  static char name[] = "dialogs_kit_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A page of two edits and a reset button; the first edit is in the help table.
class TestPage final : public CMyPropertyPage {
 public:
  // The controls are made here rather than in OnInitDialog, so a test can fill them before the
  // page has been shown. They are children of the page and are deleted with it.
  explicit TestPage(const QString& caption, UINT templateId = 20001) : CMyPropertyPage(templateId) {
    SetCaption(caption);
    first = new QLineEdit(this);
    first->setGeometry(5, 5, 100, 24);
    gui::SetControlId(first, 1001);
    second = new QLineEdit(this);
    second->setGeometry(5, 35, 100, 24);
    gui::SetControlId(second, 1002);
    reset = new QPushButton(this);
    reset->setGeometry(5, 65, 60, 24);
    gui::SetControlId(reset, kIdReset);
  }
  // The caller gets a bare pointer with no length, so the {0, 0} pair marks the end. Control 1002
  // is left out on purpose, to send HelpIdFor down its other path.
  const gui::HelpIdPair* GetHelpIds() const override {
    static const gui::HelpIdPair table[] = {{1001, 7001}, {0, 0}};
    return table;
  }
  bool OnInitDialog() override {
    log.push_back("init");
    return true;
  }
  bool OnSetActive() override {
    log.push_back("active");
    // The buttons are worked out once, when the page becomes active. Text entered later does not
    // run this again, so a test that fills the field afterwards has to call SetWizardButtons
    // itself. With finish at 0 the last term adds nothing.
    if (Wizard()) SetWizardButtons(PSWIZB_BACK | (first->text().isEmpty() ? 0 : PSWIZB_NEXT) | finish);
    return true;
  }
  bool OnKillActive() override {
    // Logged before the decision, so a refused leave also counts as a "kill" in the log.
    log.push_back("kill");
    // Refuse moves the focus to the second edit, and its result is what keeps the page active.
    return refuseKill ? Refuse(second) : true;
  }
  void OnOK() override { log.push_back("ok"); }
  void OnCancel() override { log.push_back("cancel"); }
  bool OnQueryCancel() override { return !refuseCancel; }
  void OnReset() override { log.push_back("reset"); }
  // 0 lets the wizard move on; -1 keeps it on this page.
  int OnWizardNext() override { return next; }

  QLineEdit* first;
  QLineEdit* second;
  QPushButton* reset;
  // The hooks in the order they ran. Tests compare the whole list, so an extra or missing call
  // fails as surely as a wrong order.
  std::vector<std::string> log;
  bool refuseKill = false;
  bool refuseCancel = false;
  int next = 0;
  DWORD finish = 0;
};

// Message boxes are recorded and given their default answer, and beeps are counted, so no test
// waits for a user. Help topics are read from a temporary folder that belongs to the one test.
class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before anything else because widgets cannot be made without an application object.
    App();
    gui::SetHelpFolder(QString::fromStdString(dir_.file("help")));
    QDir().mkpath(QString::fromStdString(dir_.file("help")));
    qv::InstallUiServices(&ui_);
    gui::QtUiServices::SetTestHook([this](const gui::BoxRecord& box) {
      boxes_.push_back(box.text);
      return gui::QtUiServices::DefaultAnswer(box.type);
    });
    gui::QtUiServices::SetBeepHook([this] { ++beeps_; });
  }
  void TearDown() override {
    // Both hooks capture this fixture and the installed services point at its member, so all three
    // are taken back before the fixture is destroyed. Left in place, the next box or beep would
    // reach a dead object.
    gui::QtUiServices::SetBeepHook(nullptr);
    gui::QtUiServices::SetTestHook(nullptr);
    qv::InstallUiServices(nullptr);
  }
  void Topic(DWORD id, const char* html) {
    // The file name is the id in decimal: control 1002 with 0x10000 added would be 66538.html.
    qvtest::WriteFileBytes(dir_.file("help/" + std::to_string(id) + ".html"), html);
  }
  // Runs a modal dialog with an action queued into its loop.
  template <class Dialog, class Action>
  int RunWith(Dialog& dialog, Action action) {
    // DoModal blocks, so the action is queued first and runs once the dialog's own loop is
    // turning. The action has to end the dialog, or DoModal does not return. With the dialog as
    // context object, the shot is dropped if the dialog is destroyed before it fires.
    QTimer::singleShot(0, &dialog, [&dialog, action] {
      // Focus and key handling depend on the active window, and offscreen there is no user to
      // activate it.
      QApplication::setActiveWindow(&dialog);
      action();
    });
    return dialog.DoModal();
  }

  qvtest::TempDir dir_;
  gui::QtUiServices ui_;
  std::vector<QString> boxes_;
  int beeps_ = 0;
};

TEST_F(KitTest, ByteLimitValidatorTable) {
  // The limit counts CP932 bytes, two for a kanji and one for a half-width kana. Text that is too
  // long is cut without a beep: "abcdefgあ" is 7 + 2 = 9 bytes, and cutting at 8 would split the
  // pair, so 7 remain. A character with no CP932 code refuses the whole insert, which is why "ab"
  // is lost along with the emoji.
  struct Case {
    const char* what;
    int bytes;
    QString typed;
    QString kept;
    bool refused;
  };
  const Case cases[] = {
      {"8 bytes of ASCII fit", 8, QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"), false},
      {"4 kanji fit", 8, QStringLiteral("漢字漢字"), QStringLiteral("漢字漢字"), false},
      {"a 5th kanji does not", 8, QStringLiteral("漢字漢字字"), QStringLiteral("漢字漢字"), false},
      {"a 9-byte paste is cut before the pair", 8, QStringLiteral("abcdefgあ"), QStringLiteral("abcdefg"), false},
      {"half-width kana take one byte", 4, QStringLiteral("ｱｲｳｴｵ"), QStringLiteral("ｱｲｳｴ"), false},
      {"an emoji is refused whole", 8, QStringLiteral("ab\U0001F600"), QString(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new edit for each case, as text left from the one before would use up part of the limit.
    QLineEdit edit;
    edit.setValidator(new CByteLimitValidator(c.bytes, &edit));
    // The counter belongs to the fixture and would otherwise carry a beep into the next case.
    beeps_ = 0;
    edit.insert(c.typed);
    EXPECT_EQ(edit.text(), c.kept);
    EXPECT_EQ(beeps_ > 0, c.refused);
  }
  // Typing into a full field keeps what is there, whatever the cursor.
  QLineEdit full;
  full.setValidator(new CByteLimitValidator(4, &full));
  full.insert(QStringLiteral("ABCD"));
  // With the cursor after A, cutting the result "AxBCD" to four bytes would give "AxBC" and lose
  // the D. The new character has to give way, not the old text.
  full.setCursorPosition(1);
  full.insert(QStringLiteral("x"));
  EXPECT_EQ(full.text(), QStringLiteral("ABCD"));

  QLineEdit upper;
  auto* upperCase = new CByteLimitValidator(8, &upper);
  upperCase->SetUpperCase(true);
  upper.setValidator(upperCase);
  // Sent key by key, so each letter is raised as it arrives; digits pass unchanged.
  QTest::keyClicks(&upper, QStringLiteral("pcs00a1"));
  EXPECT_EQ(upper.text(), QStringLiteral("PCS00A1"));
}

TEST_F(KitTest, IntegerModeRefusesOutsideItsRange) {
  QLineEdit edit;
  auto* validator = new CByteLimitValidator(5, &edit);
  validator->SetIntegerRange(10, 1000);
  edit.setValidator(validator);
  // 9 is below the minimum and is still accepted while typing, since it may be the start of 90.
  // The range is checked only by CheckInteger.
  QTest::keyClicks(&edit, QStringLiteral("9x"));
  EXPECT_EQ(edit.text(), QStringLiteral("9")) << "a letter is not typed";
  EXPECT_FALSE(validator->CheckInteger(&edit));
  // Asserted rather than expected, because the next line reads the first entry.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], QStringLiteral("10 から 1000 までの整数を入力してください。"));
  // An empty field gets a message of its own, without the range.
  edit.setText(QString());
  EXPECT_FALSE(validator->CheckInteger(&edit));
  EXPECT_EQ(boxes_.back(), QStringLiteral("整数を入力してください。"));
  // The upper bound itself is valid. No third box appears, so the count stays at 2.
  edit.setText(QStringLiteral("1000"));
  EXPECT_TRUE(validator->CheckInteger(&edit));
  EXPECT_EQ(boxes_.size(), 2u);
}

TEST_F(KitTest, ModalSheetPageChangesOkCancelAndLastPage) {
  TestPage one(QStringLiteral("一"));
  TestPage two(QStringLiteral("二"));
  {
    // This sheet is destroyed at the end of the block while both pages live on. What follows shows
    // that it let the pages go instead of deleting them.
    CMyPropertySheet sheet(QStringLiteral("設定"));
    sheet.AddPage(&one);
    sheet.AddPage(&two);
    EXPECT_EQ(RunWith(sheet, [&] { sheet.reject(); }), IDCANCEL);
    EXPECT_EQ(sheet.GetLastActivePage(), 0) << "closed before any page change";
    // Cancel does not ask the page for leave: there is no "kill" before "cancel".
    EXPECT_EQ(one.log, (std::vector<std::string>{"init", "active", "cancel"}));
    EXPECT_TRUE(two.log.empty()) << "a page never shown is never made";
    EXPECT_FALSE(two.IsCreated());
  }
  EXPECT_EQ(one.parent(), nullptr) << "the pages stay the caller's";
  // Only the log is cleared. The page stays made, so in the second sheet it starts with "active"
  // and no new "init".
  one.log.clear();
  CMyPropertySheet sheet(QStringLiteral("設定"));
  sheet.AddPage(&one);
  sheet.AddPage(&two);
  const int code = RunWith(sheet, [&] {
    one.refuseKill = true;
    // The tab widget has already switched when the page is asked, so a refusal has to put the old
    // tab back.
    sheet.Tabs()->setCurrentIndex(1);
    EXPECT_EQ(sheet.Tabs()->currentIndex(), 0) << "a refused leave keeps its tab";
    EXPECT_EQ(QApplication::focusWidget(), one.second) << "the focus stays where the page put it";
    one.refuseKill = false;
    sheet.Tabs()->setCurrentIndex(1);
    EXPECT_EQ(sheet.GetActivePage(), &two);
    two.refuseCancel = true;
    // Escape takes the cancel path, where OnQueryCancel is asked before OnCancel. The refusal
    // leaves no "cancel" in the log of page two.
    QTest::keyClick(two.first, Qt::Key_Escape);
    EXPECT_TRUE(sheet.isVisible()) << "a refused cancel leaves the sheet open";
    // The test page connects nothing to this button; the base class finds it by its control id and
    // calls OnReset.
    QTest::mouseClick(two.reset, Qt::LeftButton);
    // Called twice to show that a repeat does no harm.
    sheet.CancelToClose();
    sheet.CancelToClose();
    EXPECT_EQ(sheet.CancelButton()->text(), QStringLiteral("閉じる"));
    sheet.OkButton()->click();
  });
  EXPECT_EQ(code, IDOK);
  EXPECT_EQ(sheet.GetLastActivePage(), 1);
  // The first "kill" is the refused leave, the second the accepted one. "ok" arrives although page
  // two is the active page by then.
  EXPECT_EQ(one.log, (std::vector<std::string>{"active", "kill", "kill", "ok"})) << "made once only";
  // On OK the active page is first asked for leave, then told "ok".
  EXPECT_EQ(two.log, (std::vector<std::string>{"init", "active", "reset", "kill", "ok"}));
  // A page ends the sheet with a code of its own.
  CMyPropertySheet other(QStringLiteral("設定"));
  other.AddPage(&one);
  EXPECT_EQ(RunWith(other, [&] { other.done(254); }), 254);
}

TEST_F(KitTest, PageHelpHitTestF1AndRightClick) {
  TestPage page(QStringLiteral("一"), 20001);
  EXPECT_EQ(page.HelpIdFor(page.first), 7001u) << "in the table";
  // A control outside the table gets its own id plus 0x10000, here 1002 + 65536 = 66538.
  EXPECT_EQ(page.HelpIdFor(page.second), 1002u + 0x10000) << "not in the table";
  EXPECT_EQ(page.HelpIdFor(&page), 0u) << "no control";

  Topic(7001, "<p>最初の欄</p>");
  // A page's topic is 0x20000 plus its template id: 131072 + 20001 = 151073. Nothing is written
  // for control 1002, so the right click below has to fall back to this one.
  Topic(0x20000 + 20001, "<p>このﾍﾟｰｼﾞ</p>");
  CMyModelessSheet sheet(nullptr);
  sheet.AddPage(&page);
  sheet.show();
  QApplication::setActiveWindow(&sheet);
  page.first->setFocus();
  QTest::keyClick(page.first, Qt::Key_F1);
  EXPECT_EQ(page.LastHelpId(), 7001u);
  EXPECT_EQ(page.LastHelpText(), QStringLiteral("<p>最初の欄</p>"));
  EXPECT_FALSE(sheet.KeepsOnDeactivation());
  // The event is built by hand and sent directly, so its handling is finished when sendEvent
  // returns and the checks can follow at once.
  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(2, 2), page.second->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(page.second, &rightClick);
  EXPECT_TRUE(sheet.KeepsOnDeactivation()) << "the sheet is told before the pop-up";
  // The id stays that of the control asked about, even though the text comes from the page's
  // topic.
  EXPECT_EQ(page.LastHelpId(), 1002u + 0x10000);
  EXPECT_EQ(page.LastHelpText(), QStringLiteral("<p>このﾍﾟｰｼﾞ</p>")) << "falls back to the page's topic";
  // The pop-up is a window of its own and would stay open into the next test.
  QWhatsThis::hideText();
  sheet.RemoveAllPages();
}

TEST_F(KitTest, TheSheetsOwnButtonsShowTheirTopics) {
  // The sheet's own buttons use their control id plus 0x10000. The pin button is 148 and the help
  // button 149; 149 gets no topic here, so that the fallback text can be checked.
  Topic(148 + 0x10000, "<p>ﾋﾟﾝ</p>");
  Topic(IDOK + 0x10000, "<p>OK</p>");
  Topic(CWizardSheet::kIdNext + 0x10000, "<p>次へ</p>");
  CMyModelessSheet modeless(nullptr);
  modeless.show();
  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(2, 2), modeless.PinButton()->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(modeless.PinButton(), &rightClick);
  EXPECT_TRUE(modeless.KeepsOnDeactivation()) << "the sheet is told before the pop-up";
  EXPECT_EQ(modeless.OwnControlHelp().LastHelpText(), QStringLiteral("<p>ﾋﾟﾝ</p>"));
  // Qt sends this event when a widget is clicked in What's This mode. Sending it directly tests
  // the button's answer without entering the mode.
  QHelpEvent whatsThis(QEvent::WhatsThis, QPoint(2, 2), modeless.HelpButton()->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(modeless.HelpButton(), &whatsThis);
  EXPECT_EQ(modeless.OwnControlHelp().LastHelpId(), 149u + 0x10000);
  EXPECT_EQ(modeless.OwnControlHelp().LastHelpText(), QStringLiteral("ﾍﾙﾌﾟはありません")) << "no topic written here";
  QWhatsThis::hideText();

  // F1 on a focused button: the sheet's command asks its own buttons first.
  TestPage page(QStringLiteral("一"));
  CMyPropertySheet sheet(QStringLiteral("ｼｰﾄ"));
  sheet.AddPage(&page);
  RunWith(sheet, [&] {
    sheet.OkButton()->setFocus();
    QTest::keyClick(sheet.OkButton(), Qt::Key_F1);
    sheet.reject();
  });
  EXPECT_EQ(sheet.OwnControlHelp().LastHelpId(), static_cast<DWORD>(IDOK + 0x10000));
  EXPECT_EQ(sheet.OwnControlHelp().LastHelpText(), QStringLiteral("<p>OK</p>"));
  EXPECT_EQ(page.LastHelpId(), 0u) << "not the page's";
  QWhatsThis::hideText();
  sheet.RemoveAllPages();

  TestPage first(QStringLiteral("始め"));
  CWizardSheet wizard(QStringLiteral("ｳｨｻﾞｰﾄﾞ"));
  wizard.AddPage(&first);
  RunWith(wizard, [&] {
    QAbstractButton* next = wizard.button(QWizard::NextButton);
    next->setFocus();
    QTest::keyClick(next, Qt::Key_F1);
    QTest::keyClick(next, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode()) << "Shift+F1 on a button too";
    // The mode holds for the whole application, so it is left before the wizard closes.
    QWhatsThis::leaveWhatsThisMode();
    wizard.EndDialog(IDCANCEL);
  });
  // Entering What's This mode shows no topic, so the last text is still the one from plain F1.
  EXPECT_EQ(wizard.OwnControlHelp().LastHelpText(), QStringLiteral("<p>次へ</p>"));
  QWhatsThis::hideText();
}

TEST_F(KitTest, EveryOwnButtonOfTheKitHasATopicInTheProgram) {
  // Looks at the program's real help folder, not the fixture's temporary one, so the variable must
  // name the root of the source tree.
  const QString folder = QString::fromLocal8Bit(std::getenv("QUORVEL_SOURCE_DIR")) + QStringLiteral("/resources/help");
  const int ids[] = {IDOK,
                     IDCANCEL,
                     CMyModelessSheet::kIdPin,
                     CMyModelessSheet::kIdHelp,
                     CWizardSheet::kIdBack,
                     CWizardSheet::kIdNext,
                     CWizardSheet::kIdFinish};
  for (int id : ids) {
    SCOPED_TRACE(id);
    // For IDOK, which is 1, this is 65537.html. A new button in the kit needs an entry in the list
    // above and a topic file.
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/%1.html").arg(id + 0x10000)));
  }
}

TEST_F(KitTest, ModelessSheetEscPinAndHelpActivation) {
  QWidget mainWindow;
  mainWindow.resize(300, 200);
  mainWindow.show();
  // The sheet sits inside a tool window, and hiding the sheet hides that window. The visibility
  // checks below are therefore made on the frame.
  auto* frame = new QWidget(&mainWindow, Qt::Tool);
  auto* sheet = new CMyModelessSheet(frame);
  TestPage page(QStringLiteral("一"));
  sheet->AddPage(&page);
  frame->resize(300, 200);
  sheet->resize(300, 200);
  // Events are run again after the switch, so that whatever the change of window has queued is
  // done before the caller checks.
  const auto activate = [](QWidget* w) {
    QApplication::processEvents();  // the activations the platform queued at show
    QApplication::setActiveWindow(w);
    QApplication::processEvents();
  };
  frame->show();
  activate(frame);
  // 300 - 52 = 248 is the left side; with a width of 42 the bar ends at 290, 10 short of the edge.
  EXPECT_EQ(sheet->ToolBar()->geometry(), QRect(300 - 52, 0, 42, 24)) << "from 52 to 10 pixels left of the edge";

  for (Qt::KeyboardModifier held : {Qt::ShiftModifier, Qt::ControlModifier}) {
    QTest::keyClick(page.first, Qt::Key_Escape, held);
    EXPECT_TRUE(frame->isVisible()) << held;
  }
  QTest::keyClick(page.first, Qt::Key_Escape);
  EXPECT_FALSE(frame->isVisible()) << "Esc alone hides";

  frame->show();
  activate(frame);
  sheet->PinButton()->click();
  EXPECT_TRUE(sheet->IsPinned());
  activate(&mainWindow);
  EXPECT_TRUE(frame->isVisible()) << "pinned";
  // Hiding also releases the pin. The last part relies on this, as a pinned sheet would never hide
  // on deactivation.
  sheet->HideSheet();
  EXPECT_FALSE(sheet->IsPinned());

  frame->show();
  activate(frame);
  // Asking for help moves the activation away from the sheet, so the click lets it survive one
  // deactivation. That allowance is then used up: the first switch to the main window keeps the
  // frame, the second hides it.
  sheet->HelpButton()->click();
  QWhatsThis::leaveWhatsThisMode();
  activate(&mainWindow);
  EXPECT_TRUE(frame->isVisible()) << "the first activation after help keeps it";
  activate(frame);
  activate(&mainWindow);
  EXPECT_FALSE(frame->isVisible()) << "the second hides it";
  // The page is a local variable, so it is taken out before deleting the frame destroys the sheet
  // inside it.
  sheet->RemoveAllPages();
  delete frame;
}

TEST_F(KitTest, WizardNextFollowsTheFieldAndEndsWithACode) {
  TestPage one(QStringLiteral("始め"));
  TestPage two(QStringLiteral("終わり"));
  // Adds Finish to the buttons page two sets when it becomes active. Its field is filled
  // beforehand, so it would offer Next as well.
  two.finish = PSWIZB_FINISH;
  two.first->setText(QStringLiteral("x"));
  CWizardSheet wizard(QStringLiteral("ｳｨｻﾞｰﾄﾞ"));
  wizard.AddPage(&one);
  wizard.AddPage(&two);
  const int code = RunWith(wizard, [&] {
    QAbstractButton* next = wizard.button(QWizard::NextButton);
    EXPECT_EQ(next->text(), QStringLiteral("次へ(&N) >"));
    EXPECT_FALSE(next->isEnabled()) << "Next is off until the field is filled";
    one.first->setText(QStringLiteral("名前"));
    // The test page does not watch its edit, so the test makes the call a real page would make
    // when its text changes.
    one.SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    EXPECT_TRUE(next->isEnabled());
    one.next = -1;
    // Goes through OnWizardNext, whose -1 is the refusal.
    wizard.PressButton(CWizardSheet::kNext);
    EXPECT_EQ(wizard.ActivePage(), &one) << "a refused Next stays";
    one.next = 0;
    wizard.PressButton(CWizardSheet::kNext);
    EXPECT_EQ(wizard.ActivePage(), &two);
    // The wizard's title follows the caption of the active page.
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("終わり"));
    EXPECT_TRUE(wizard.button(QWizard::FinishButton)->isVisible());
    wizard.EndDialog(249);
  });
  EXPECT_EQ(code, 249);
}

TEST_F(KitTest, WizardLoopsBackPastACommitPage) {
  TestPage start(QStringLiteral("始め"));
  TestPage add(QStringLiteral("追加"));
  TestPage more(QStringLiteral("もう一つ"));
  // Filled before the wizard runs, so that each page turns Next on as it becomes active.
  for (TestPage* page : {&start, &add, &more}) page->first->setText(QStringLiteral("x"));
  more.finish = PSWIZB_FINISH;
  CWizardSheet wizard(QStringLiteral("ｳｨｻﾞｰﾄﾞ"));
  wizard.AddPage(&start);
  const int addId = wizard.AddPage(&add);
  wizard.AddPage(&more);
  wizard.SetCommitPage(&add, true);
  // Declared outside the action so that the number of finished rounds can be checked after the
  // wizard has closed.
  int rounds = 0;
  const int code = RunWith(wizard, [&] {
    wizard.next();
    for (rounds = 0; rounds < 2; ++rounds) {
      ASSERT_EQ(wizard.ActivePage(), &add);
      wizard.next();
      ASSERT_EQ(wizard.ActivePage(), &more);
      // Queued events are run first, so the state of the Back button is the settled one.
      QApplication::processEvents();
      EXPECT_FALSE(wizard.button(QWizard::BackButton)->isEnabled()) << "no way back past the commit";
      ASSERT_TRUE(wizard.ReturnToPage(addId));
    }
    wizard.EndDialog(324);
  });
  EXPECT_EQ(rounds, 2);
  EXPECT_EQ(code, 324);
  // Once when coming from the start page and once for each of the two returns.
  EXPECT_EQ(std::count(add.log.begin(), add.log.end(), "active"), 3);
}

TEST_F(KitTest, SortProxyOrdersByCp932Bytes) {
  QStandardItemModel model;
  // Unicode puts あ (U+3042) before ー (U+30FC); CP932 has ー 815B before あ 82A0,
  // and half-width ｱ (B1) after every double-byte lead below A0.
  for (const char* text : {"ｱ", "あ", "ー", "A"}) model.appendRow(new QStandardItem(QString::fromUtf8(text)));
  CByteSortProxy proxy;
  proxy.setSourceModel(&model);
  proxy.sort(0);
  QStringList order;
  for (int row = 0; row < proxy.rowCount(); ++row) order << proxy.index(row, 0).data().toString();
  // By bytes: A is 41, ー 815B, あ 82A0 and ｱ B1.
  EXPECT_EQ(order.join(QLatin1Char(' ')), QStringLiteral("A ー あ ｱ"));
}

TEST_F(KitTest, IconComboRowsShowTheNoneItemAndKeepTheirHeight) {
  QStandardItemModel model;
  auto* none = new QStandardItem(QString());
  // The item's own text is empty; this flag is what makes the delegate show the "none" text in its
  // place.
  none->setData(true, CIconComboDelegate::kNoneRole);
  model.appendRow(none);
  model.appendRow(new QStandardItem(QStringLiteral("ﾃﾝﾌﾟﾚｰﾄ")));
  EXPECT_EQ(CIconComboDelegate::TextOf(model.index(0, 0)), QStringLiteral("(なし)"));
  EXPECT_EQ(CIconComboDelegate::TextOf(model.index(1, 0)), QStringLiteral("ﾃﾝﾌﾟﾚｰﾄ"));
  CIconComboDelegate delegate(nullptr, nullptr);
  QStyleOptionViewItem option;
  // No view is involved to fill in the option, so the font, the rectangle and the colours are all
  // set by hand.
  option.fontMetrics = QFontMetrics(QApplication::font());
  option.rect = QRect(0, 0, 200, 18);
  EXPECT_GE(delegate.sizeHint(option, model.index(1, 0)).height(), 18);
  // The text starts 20 pixels in: the first 20 columns stay the background.
  QImage picture(200, 18, QImage::Format_ARGB32);
  picture.fill(Qt::white);
  // Fixed colours make the pixel check independent of the platform's palette: whatever is not
  // white was drawn.
  option.palette.setColor(QPalette::Base, Qt::white);
  option.palette.setColor(QPalette::Text, Qt::black);
  {
    // The painter lives in its own block, so painting has ended before the image is read.
    QPainter painter(&picture);
    delegate.paint(&painter, option, model.index(1, 0));
  }
  bool inked = false;
  for (int x = 0; x < 200; ++x) {
    for (int y = 0; y < 18; ++y) {
      if (picture.pixelColor(x, y) != QColor(Qt::white)) {
        EXPECT_GE(x, 20) << "ink left of the text column";
        inked = true;
      }
    }
  }
  // Without this an empty picture would pass, because the loop checks only pixels that were drawn.
  EXPECT_TRUE(inked);
}

}  // namespace
