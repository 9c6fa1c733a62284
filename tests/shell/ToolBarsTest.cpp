// The main frame's tool bars, their saved state across two starts, the
// tool-bar popup, list and customise dialogs, the drop-down buttons and the
// patrol-status bar, on the real main window (offscreen) with a real
// settings file.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/File.h"
#include "platform/FrameMessages.h"
#include "platform/Settings.h"
#include "platform/StringTable.h"
#include "shell/core/ToolBarTable.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/MainToolBar.h"
#include "shell/gui/PatrolStatusBar.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/ToolBarCustomizeDialog.h"
#include "shell/gui/ToolBarListDialog.h"
#include "shell/gui/base/CommandRouter.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/QtUiServices.h"
#include "store/EventEntry.h"
#include "store/NifDoc.h"
#include "store/ProgramUser.h"
#include "support/TempDir.h"

namespace {

constexpr char kUser[] = "ABC12345";
constexpr char kPassword[] = "pw-1";

// A snapshot of what a restart must bring back for one bar. The comparison covers the four
// members, so a change in title, buttons, visibility or row makes two snapshots differ.
struct BarView {
  std::string title;
  std::vector<int> buttons;
  bool shown;
  bool breakBefore;
  bool operator==(const BarView&) const = default;
};
// GoogleTest finds this by its name and argument type and uses it in failure messages.
void PrintTo(const BarView& b, std::ostream* os) {
  *os << "{" << b.buttons.size() << " buttons, " << (b.shown ? "shown" : "hidden") << (b.breakBefore ? ", new row" : "")
      << "}";
}

class ToolBarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<qvtest::TempDir>();
    // The application settings are shared by the whole process, so they are reset before and after
    // each test to keep one test's values out of the next.
    qv::Settings::ResetAppForTesting();
    const std::string data = dir_->file("data");
    ASSERT_TRUE(qvtest::PrepareProgramUser(data, kUser, kPassword));
    // A message box nobody expects fails the test, but it still gets its default answer, so the
    // run goes on instead of waiting for a user.
    gui::QtUiServices::SetTestHook([](const gui::BoxRecord& box) {
      ADD_FAILURE() << "unexpected box: " << box.text.toStdString();
      return gui::QtUiServices::DefaultAnswer(box.type);
    });
    gui::QtUiServices::SetBeepHook([this] { ++beeps_; });
  }
  void TearDown() override {
    // The program must end first, while the hooks and the data directory still exist. The beep
    // hook holds this fixture and therefore has to be removed before the fixture goes.
    Stop();
    gui::QtUiServices::SetTestHook(nullptr);
    gui::QtUiServices::SetBeepHook(nullptr);
    dir_.reset();
    qv::Settings::ResetAppForTesting();
  }

  // A program start on the settings file as it stands.
  void Start() {
    // Ends a running program first, so a second Start() in a test is a restart.
    Stop();
    qv::Settings::ResetAppForTesting();
    // The program overwrites the password in its arguments: fresh ones each start.
    argc_ = 2;
    arg0_ = "quorvel";
    arg1_ = std::string(kUser) + ";" + kPassword;
    // argv_ points into the two member strings, which must stay unchanged while the program runs.
    // They are reassigned only after Stop() has ended the previous one.
    argv_[0] = arg0_.data();
    argv_[1] = arg1_.data();
    argv_[2] = nullptr;
    app_ = std::make_unique<CQuorvelApp>(argc_, argv_, CQuorvelApp::Options{QUORVEL_BUILD_DIR});
    ASSERT_TRUE(app_->InitInstance());
    // A fixed size keeps the row layout of the bars independent of the default window size.
    Frame().resize(900, 600);
    Frame().show();
    QApplication::processEvents();
  }
  void Stop() {
    // Makes a second call harmless: TearDown stops again after tests that have already stopped.
    if (!app_) return;
    // Nothing of this start may reach the next one's application object.
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    QApplication::processEvents();
    app_->ExitInstance();
    app_.reset();
  }

  CMainFrame& Frame() { return *app_->MainFrame(); }
  std::vector<BarView> Bars() {
    std::vector<BarView> bars;
    for (int i = 0; i < Frame().ToolBarCount(); ++i) {
      CMainToolBar* bar = Frame().ToolBarAt(i);
      // isHidden reports an explicit hide of the bar itself; isVisible would also depend on the
      // state of the main window.
      bars.push_back({bar->Title(), bar->Buttons(), !bar->isHidden(), Frame().toolBarBreak(bar)});
    }
    return bars;
  }
  std::string Setting(const char* section, const std::string& key) {
    // The default text tells a missing key from one stored with an empty value.
    return qv::Settings::App().GetString(section, key, "<none>");
  }
  // The result is dereferenced unchecked, so the text must be convertible to code page 932.
  static std::string Cp932(const char* utf8) { return *gui::ToCp932(QString::fromUtf8(utf8)); }
  // Index 0 is deleted again and again, because the remaining bars move down after each deletion.
  void ClearBars() {
    while (Frame().ToolBarCount() > 0) Frame().DeleteToolBar(0);
  }

  std::unique_ptr<qvtest::TempDir> dir_;
  std::unique_ptr<CQuorvelApp> app_;
  int argc_ = 2;
  std::string arg0_;
  std::string arg1_;
  char* argv_[3] = {};
  int beeps_ = 0;
};

TEST_F(ToolBarsTest, AFirstStartShowsTheDefaultBarsAndASecondStartRestoresTheSavedOnes) {
  Start();
  const char* titles[] = {"ｽﾀﾝﾀﾞｰﾄﾞ", "編集", "ﾌﾞﾗｳｻﾞ", "移動", "挿入", "表示", "ﾏｰｸ"};
  ASSERT_EQ(Frame().ToolBarCount(), 7);
  for (int i = 0; i < 7; ++i) {
    CMainToolBar* bar = Frame().ToolBarAt(i);
    EXPECT_EQ(bar->windowTitle(), QString::fromUtf8(titles[i]));
    EXPECT_EQ(bar->objectName(), QStringLiteral("ToolBar%1").arg(i));
    // Control ids follow the position, from 34816 for the first bar to 34822 for the seventh.
    EXPECT_EQ(bar->ControlId(), 34816u + static_cast<UINT>(i));
    EXPECT_EQ(bar->isHidden(), i == 6) << titles[i];
    EXPECT_EQ(bar->Buttons(), DefaultToolBars()[static_cast<size_t>(i)].buttons);
  }
  // The first bar's buttons are the commands' own actions, in table order.
  const QList<QAction*> actions = Frame().ToolBarAt(0)->actions();
  ASSERT_EQ(actions.size(), 27);
  EXPECT_EQ(gui::CommandRouter::IdOf(actions[0]), 32783u);
  EXPECT_TRUE(actions[1]->isSeparator());
  // The bar holds the very action object of the command, not a copy, so both share one state.
  EXPECT_EQ(actions[7], Frame().Commands().Action(32795));
  EXPECT_FALSE(actions[7]->icon().isNull());
  // Tips come from the command's string, else from the button's own name.
  EXPECT_EQ(ToolButtonText(5), QStringLiteral("自動巡回"));
  EXPECT_EQ(ToolButtonText(36), QStringLiteral("ｸｴﾘｰ強調を消去"));

  // Changed, saved, and started again.
  Frame().ToolBarAt(1)->SetTitle(Cp932("私のﾊﾞｰ"));
  Frame().ToolBarAt(2)->SetButtons({5, -1, 7});
  Frame().ToolBarAt(0)->hide();
  Frame().ToolBarAt(6)->show();
  // Lets the hide and show settle before the snapshot that the second start is compared with.
  QApplication::processEvents();
  const std::vector<BarView> before = Bars();
  Frame().SaveBarState();
  EXPECT_EQ(Setting("Settings", "ControlBarsVersion"), "8");
  EXPECT_EQ(Setting("ToolBar", "ToolBarsCount"), "7");
  EXPECT_EQ(Setting("ToolBar", "Title1"), Cp932("私のﾊﾞｰ"));
  EXPECT_EQ(Setting("ToolBar", "State2"), "5,-1,7");
  // The layout is kept as binary data under Settings, apart from the titles and button lists under
  // ToolBar.
  EXPECT_TRUE(qv::Settings::App().GetBinary("Settings", "ControlBars").has_value());
  Start();
  // Compares titles, buttons, visibility and row breaks of the bars in one go.
  EXPECT_EQ(Bars(), before);
}

TEST_F(ToolBarsTest, AnInvalidSavedStateGivesTheDefaultsOrTheBarsWithoutTheLayout) {
  // The settings are written by hand before each start. bars is the count the program must end up
  // with: 7 means that it fell back to the defaults.
  struct Case {
    const char* fault;
    int version;
    int count;
    std::vector<std::pair<std::string, std::string>> values;
    int bars;
  } cases[] = {
      {"another version", 7, 2, {}, 7},
      {"too many bars", 8, 33, {}, 7},
      {"a negative count", 8, -3, {}, 7},
      {"no first title, a broken list, a title that does not convert",
       8,
       2,
       {{"State1", "x,3,95,-1,,7"}, {"Title1", "\x82"}},
       2},
      {"no bars at all", 8, 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // Removes what the previous case saved, so that a missing key, such as the first title here,
    // is really missing.
    qv::Settings::App().DeleteSection("ToolBar");
    qv::Settings::App().WriteInt("Settings", "ControlBarsVersion", c.version);
    qv::Settings::App().WriteInt("ToolBar", "ToolBarsCount", c.count);
    // Seven bytes that are not a window layout; the program has to start in spite of them.
    qv::Settings::App().WriteBinary("Settings", "ControlBars", "refused", 7);
    for (const auto& [key, value] : c.values) qv::Settings::App().WriteString("ToolBar", key, value);
    Start();
    ASSERT_EQ(Frame().ToolBarCount(), c.bars);
    // Only the case with the broken list expects two bars.
    if (c.bars == 2) {
      EXPECT_EQ(Frame().ToolBarAt(0)->Title(), "");
      // From "x,3,95,-1,,7" the x and the empty value do not parse and 95 lies past the last
      // index, 94. This leaves 3, -1 and 7.
      EXPECT_EQ(Frame().ToolBarAt(1)->Buttons(), (std::vector<int>{3, -1, 7}));
      // 0x82 is the first half of a two-byte character with nothing after it, so the window title
      // shows the replacement character.
      EXPECT_EQ(Frame().ToolBarAt(1)->windowTitle(), QString(QChar(0xFFFD)));
    }
    // The next save writes a valid state.
    Frame().SaveBarState();
    EXPECT_EQ(Setting("Settings", "ControlBarsVersion"), "8");
    // No bars at all is a valid state too: a count of 0 is saved as 0 and not turned into the
    // defaults.
    EXPECT_EQ(Setting("ToolBar", "ToolBarsCount"), std::to_string(c.bars));
    // The program ends before the next case writes its settings, so nothing it does on its way out
    // can touch them.
    Stop();
  }
}

TEST_F(ToolBarsTest, DeletingTheFirstOfThreeBarsRenumbersTheRestAndSavesTwo) {
  Start();
  while (Frame().ToolBarCount() > 3) Frame().DeleteToolBar(Frame().ToolBarCount() - 1);
  // Saves three bars first, so that keys with index 2 exist and their removal can be seen below.
  Frame().SaveBarState();
  EXPECT_EQ(Setting("ToolBar", "Title2"), Cp932("ﾌﾞﾗｳｻﾞ"));
  Frame().DeleteToolBar(0);
  ASSERT_EQ(Frame().ToolBarCount(), 2);
  // The bars that remain take the ids and object names of their new positions.
  EXPECT_EQ(Frame().ToolBarAt(0)->ControlId(), 34816u);
  EXPECT_EQ(Frame().ToolBarAt(1)->ControlId(), 34817u);
  EXPECT_EQ(Frame().ToolBarAt(0)->objectName(), QStringLiteral("ToolBar0"));
  EXPECT_EQ(Frame().ToolBarAt(0)->Title(), Cp932("編集"));
  EXPECT_EQ(Frame().ToolBarAt(1)->Title(), Cp932("ﾌﾞﾗｳｻﾞ"));
  Frame().SaveBarState();
  EXPECT_EQ(Setting("ToolBar", "ToolBarsCount"), "2");
  EXPECT_EQ(Setting("ToolBar", "Title0"), Cp932("編集"));
  // The save must also remove the keys of bars that are gone; otherwise the old third bar would
  // stay in the settings.
  EXPECT_EQ(Setting("ToolBar", "Title2"), "<none>");
  EXPECT_EQ(Setting("ToolBar", "State2"), "<none>");
}

TEST_F(ToolBarsTest, ANewBarSharesThePreviousRowOnlyWhileMoreThan340PixelsRemain) {
  Start();
  Frame().resize(1000, 600);
  // The default bars would take up room in the rows and spoil the measurement.
  ClearBars();
  ASSERT_EQ(Frame().CreateToolBar("a", {0, 2}), 0);
  ASSERT_EQ(Frame().CreateToolBar("b", {3, 4}), 1);
  std::vector<int> wide;
  // 26 buttons make the third bar wide enough to leave less than 340 pixels of the 1000.
  for (int i = 0; i < 26; ++i) wide.push_back(i);
  ASSERT_EQ(Frame().CreateToolBar("c", wide), 2);
  ASSERT_EQ(Frame().CreateToolBar("d", {5}), 3);
  // The bars have their final geometry only after the pending layout events have run.
  QApplication::processEvents();
  EXPECT_FALSE(Frame().toolBarBreak(Frame().ToolBarAt(1)));
  EXPECT_FALSE(Frame().toolBarBreak(Frame().ToolBarAt(2)));
  const int right = Frame().ToolBarAt(2)->geometry().right();
  // The check on the fourth bar depends on this, and the width of a button depends on the style.
  // The test stops here if the row still has room.
  ASSERT_LT(Frame().width() - right, 340) << "the wide bar leaves little room";
  EXPECT_TRUE(Frame().toolBarBreak(Frame().ToolBarAt(3)));
  // The positions confirm the break flags: the first and third bars share a row and the fourth
  // lies below it.
  EXPECT_EQ(Frame().ToolBarAt(0)->y(), Frame().ToolBarAt(2)->y());
  EXPECT_GT(Frame().ToolBarAt(3)->y(), Frame().ToolBarAt(2)->y());
}

TEST_F(ToolBarsTest, TheListDialogTogglesDeletesAndStopsMakingBarsAt32) {
  Start();
  CToolBarListDialog dialog(Frame(), app_->m_images.get());
  dialog.setModal(true);  // as the command runs it: the frame's keys stay out
  dialog.show();
  QTreeWidget* list = dialog.List();
  ASSERT_EQ(list->topLevelItemCount(), 7);
  EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("編集"));
  // State image 15 marks a shown bar and 2 a hidden one; of the default bars the seventh is
  // hidden.
  EXPECT_EQ(dialog.StateImageOf(0), 15);
  EXPECT_EQ(dialog.StateImageOf(6), 2);
  // No row is selected yet, so there is nothing to delete or customise.
  EXPECT_FALSE(dialog.DeleteButton()->isEnabled());
  EXPECT_FALSE(dialog.CustomizeButton()->isEnabled());
  // A click on the state image hides the bar.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, dialog.StateImageRect(0).center());
  EXPECT_TRUE(Frame().ToolBarAt(0)->isHidden());
  EXPECT_EQ(dialog.StateImageOf(0), 2);
  // After the click the row is selected as well, which enables the buttons.
  EXPECT_TRUE(dialog.DeleteButton()->isEnabled());
  // F2 edits the selected title.
  list->setCurrentItem(list->topLevelItem(2));
  list->setFocus();
  QTest::keyClick(list, Qt::Key_F2);
  // While a title is edited, the tree holds the editor as a child widget.
  auto* editor = list->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("閲覧"));
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(Frame().ToolBarAt(2)->Title(), Cp932("閲覧"));
  EXPECT_EQ(dialog.result(), 0) << "only a new bar's edit ends the dialog";
  // Deleting the last row selects the new last one.
  list->setCurrentItem(list->topLevelItem(6));
  QTest::mouseClick(dialog.DeleteButton(), Qt::LeftButton);
  EXPECT_EQ(Frame().ToolBarCount(), 6);
  // Row 6 is gone, so the selection moves to row 5, the new last one.
  EXPECT_EQ(list->indexOfTopLevelItem(list->currentItem()), 5);
  // Below 32 bars a new one is made; at 32 nothing happens.
  while (Frame().ToolBarCount() < 31) Frame().CreateToolBar("x", {});
  dialog.OnReset();
  // The handler adds a bar here. The dialog had 6 rows left and now has 7; the bars made directly
  // on the frame do not appear in the open list.
  EXPECT_EQ(list->topLevelItemCount(), 7);
  while (Frame().ToolBarCount() < 32) Frame().CreateToolBar("x", {});
  QTest::mouseClick(dialog.NewButton(), Qt::LeftButton);
  // The click at the limit adds nothing and opens no box; an unexpected one would fail through the
  // hook.
  EXPECT_EQ(Frame().ToolBarCount(), 32);
}

TEST_F(ToolBarsTest, ANewBarIsNamedByItsLabelEditAndThenCustomised) {
  Start();
  CToolBarListDialog dialog(Frame(), app_->m_images.get());
  dialog.show();
  QTest::mouseClick(dialog.NewButton(), Qt::LeftButton);
  // The bar is made at once, before its name is confirmed. After the seven default bars it has
  // index 7.
  ASSERT_EQ(Frame().ToolBarCount(), 8);
  EXPECT_EQ(Frame().ToolBarAt(7)->Title(), Cp932("新しいﾂｰﾙﾊﾞｰ"));
  auto* editor = dialog.List()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr) << "the label edit started";
  editor->setText(QStringLiteral("ｱﾃｽﾄ用のとても長いﾂｰﾙﾊﾞｰの名前です、本当に長い"));
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // the view commits the edit queued
  // Confirming the first name of a new bar closes the dialog with this result, and CustomizeIndex
  // tells the caller which bar to open.
  EXPECT_EQ(dialog.result(), CToolBarListDialog::kCustomize);
  EXPECT_EQ(dialog.CustomizeIndex(), 7);
  EXPECT_EQ(Frame().ToolBarAt(7)->Title(), Cp932("ｱﾃｽﾄ用のとても長いﾂｰﾙﾊﾞｰの名前です、本当に長い"));
  // The list shows the title cut to 39 bytes on a whole character: byte 39
  // would split "当".
  const auto shown = gui::ToCp932(dialog.List()->topLevelItem(7)->text(0));
  ASSERT_TRUE(shown.has_value());
  // Half-width kana take one byte and the other characters two, so the text up to 本 is 38 bytes
  // long and 当 would fill bytes 39 and 40. The bar itself keeps the full title; only the list's
  // text is cut.
  EXPECT_EQ(*shown, Frame().ToolBarAt(7)->Title().substr(0, 38));
}

TEST_F(ToolBarsTest, TheCustomiseDialogEditsTheBarAndRefusesResetAndHelp) {
  Start();
  CMainToolBar* bar = Frame().ToolBarAt(6);
  bar->SetButtons({90, -1, 94});
  const ToolBarImages images;
  // The dialog works directly on the bar: the checks below read the bar's buttons after each step,
  // without accepting the dialog.
  ToolBarCustomizeDialog dialog(&Frame(), *bar, images);
  int changes = 0;
  dialog.onChanged = [&] { ++changes; };
  // The dialog only reports that a command is unavailable; the event and the beep are up to its
  // owner, here the test.
  dialog.onUnavailable = [&] {
    app_->Document()->AddEvent(1149);
    qv::Ui().MessageBeep(0);
  };
  EXPECT_EQ(dialog.Available()->count(), 1 + 95 - 2) << "the separator and the buttons not on the bar";
  // Button 5 goes in before the bar's selected button.
  dialog.Current()->setCurrentRow(1);
  dialog.Available()->setCurrentRow(5);  // separator, 0, 1, 2, 3, then 4
  dialog.Add();
  // Row 1 of the bar was the separator, so 4 lands between 90 and -1.
  EXPECT_EQ(bar->Buttons(), (std::vector<int>{90, 4, -1, 94}));
  dialog.Available()->setCurrentRow(0);
  dialog.Add();  // a separator stays available
  EXPECT_EQ(dialog.Available()->item(0)->data(Qt::UserRole).toInt(), -1);
  // The button just added had become the selected one, so the separator goes in before 4.
  EXPECT_EQ(bar->Buttons(), (std::vector<int>{90, -1, 4, -1, 94}));
  dialog.Current()->setCurrentRow(0);
  dialog.MoveDown();
  dialog.MoveDown();
  // The selection follows the moved button, so two calls carry 90 from position 0 to position 2.
  EXPECT_EQ(bar->Buttons(), (std::vector<int>{-1, 4, 90, -1, 94}));
  dialog.MoveUp();
  dialog.Current()->setCurrentRow(2);
  dialog.Remove();
  // MoveUp gave -1, 90, 4, -1, 94; row 2 was then the 4 that is removed.
  EXPECT_EQ(bar->Buttons(), (std::vector<int>{-1, 90, -1, 94}));
  EXPECT_EQ(dialog.Available()->item(5)->data(Qt::UserRole).toInt(), 4) << "back in table order";
  // Two additions, two moves down, one move up and one removal. Selecting a row is not a change.
  EXPECT_EQ(changes, 6);
  const int events = app_->Document()->GetEventCount();
  for (const char* text : {"ﾘｾｯﾄ(&E)", "ﾍﾙﾌﾟ(&H)"}) {
    for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
      if (b->text() == QString::fromUtf8(text)) QTest::mouseClick(b, Qt::LeftButton);
    }
  }
  // Reset and Help each add one event and one beep, and the bar stays as it was.
  ASSERT_EQ(app_->Document()->GetEventCount(), events + 2);
  EXPECT_EQ(beeps_, 2);
  EXPECT_EQ(bar->Buttons(), (std::vector<int>{-1, 90, -1, 94}));
}

TEST_F(ToolBarsTest, TheFrameReportsAnUnavailableCustomiseCommand) {
  Start();
  const int events = app_->Document()->GetEventCount();
  // CustomizeToolBar runs a modal dialog and returns only when that closes. The timer is therefore
  // set beforehand and fires inside the dialog's event loop.
  QTimer::singleShot(0, [] {
    auto* dialog = dynamic_cast<ToolBarCustomizeDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
      if (b->text() == QStringLiteral("ﾘｾｯﾄ(&E)")) QTest::mouseClick(b, Qt::LeftButton);
    }
    // Ends the modal loop; without it CustomizeToolBar would not return.
    dialog->accept();
  });
  Frame().CustomizeToolBar(0);
  ASSERT_EQ(app_->Document()->GetEventCount(), events + 1);
  // Events count from 0, so the old count is the index of the new one.
  EXPECT_EQ(app_->Document()->GetEvent(events)->m_strText, Cp932("このｺﾏﾝﾄﾞは利用できません"));
  EXPECT_EQ(beeps_, 1);
}

TEST_F(ToolBarsTest, TheListCommandCustomisesTheChosenBar) {
  Start();
  CMainToolBar* chosen = nullptr;
  // Two dialogs run one after the other inside Execute. The outer timer drives the list dialog and
  // sets the inner one before it clicks Customise, because the test gets no control back between
  // the two dialogs.
  QTimer::singleShot(0, [&] {
    auto* list = dynamic_cast<CToolBarListDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(list, nullptr);
    list->List()->setCurrentItem(list->List()->topLevelItem(3));
    QTimer::singleShot(0, [&] {
      auto* customize = dynamic_cast<ToolBarCustomizeDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(customize, nullptr);
      chosen = Frame().ToolBarAt(3);
      customize->Current()->setCurrentRow(0);
      customize->Remove();
      customize->accept();
    });
    QTest::mouseClick(list->CustomizeButton(), Qt::LeftButton);
  });
  EXPECT_TRUE(Frame().Commands().Execute(32907));
  // Shows that the inner timer ran in a customise dialog; chosen is set nowhere else.
  ASSERT_NE(chosen, nullptr);
  // The default buttons of the bar at index 3 without the first, so the selected row reached the
  // right bar.
  EXPECT_EQ(chosen->Buttons(), (std::vector<int>{57, 58, -1, 59, 60, 61, -1, 62, 63, -1, 64}));
}

TEST_F(ToolBarsTest, AButtonTipNamesTheKeysOfItsCommand) {
  Start();
  CNifDoc& doc = *app_->Document();
  // One key, F4 without modifiers, bound to command 32790. It takes effect through
  // RebuildAccelerators.
  doc.m_accelerators = {{FVIRTKEY | FNOINVERT, 0, VK_F4, 32790}};
  doc.RebuildAccelerators();
  QToolButton* button = Frame().ToolBarAt(0)->ButtonOf(32790);
  ASSERT_NE(button, nullptr);
  // The tool-tip event is sent directly instead of waiting for a hover. The tip must show a key
  // that was assigned after the bar was made.
  QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(button, &help);
  EXPECT_EQ(button->toolTip(), QStringLiteral("自動巡回 (F4)"));
  // The tip is a window of its own and would otherwise stay open after the test.
  QToolTip::hideText();
}

TEST_F(ToolBarsTest, ADropDownOpensOnlyFromAClickOnItsButton) {
  Start();
  CMainToolBar* browser = Frame().ToolBarAt(2);
  QToolButton* button = browser->ButtonOf(144);
  ASSERT_NE(button, nullptr);
  // 149 is the menu that the button table gives for command 144.
  QMenu* menu = Frame().DropDownMenu(149);
  // From the keyboard (the cursor elsewhere) nothing shows.
  QCursor::setPos(Frame().mapToGlobal(QPoint(5, Frame().height() - 5)));
  Frame().Commands().Execute(144);
  EXPECT_FALSE(menu->isVisible());
  // The cursor has to be over the button when the command runs.
  QCursor::setPos(button->mapToGlobal(button->rect().center()));
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(menu->isVisible());
  // The menu opens with its top left corner at the lower left corner of the button.
  EXPECT_EQ(menu->pos(), button->mapToGlobal(QPoint(0, button->height())));
  // With nothing to list, the menu holds a single entry that says so.
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("(なし)"));
  menu->hide();
}

TEST_F(ToolBarsTest, TheBarPopupListsTheBarsAndTogglesThem) {
  Start();
  // QMainWindow hands the popup to the caller, who has to delete it.
  std::unique_ptr<QMenu> popup(Frame().createPopupMenu());
  const QList<QAction*> items = popup->actions();
  // Seven bars and three further commands.
  ASSERT_EQ(items.size(), 10);
  EXPECT_EQ(items[0]->text(), QStringLiteral("ｽﾀﾝﾀﾞｰﾄﾞ"));
  EXPECT_TRUE(items[0]->isChecked());
  EXPECT_FALSE(items[6]->isChecked());
  // The entry of a bar carries its control id: 34816 + 6 = 34822.
  EXPECT_EQ(gui::CommandRouter::IdOf(items[6]), 34822u);
  EXPECT_EQ(gui::CommandRouter::IdOf(items[7]), 59393u);
  EXPECT_EQ(gui::CommandRouter::IdOf(items[8]), 33009u);
  EXPECT_EQ(gui::CommandRouter::IdOf(items[9]), 32907u);
  items[6]->trigger();
  EXPECT_FALSE(Frame().ToolBarAt(6)->isHidden());
  popup.reset();
  // A right click on a bar opens it.
  CMainToolBar* bar = Frame().ToolBarAt(1);
  const QPoint at(3, 3);
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
  QApplication::sendEvent(bar, &click);
  auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->actions().size(), 10);
  shown->close();
  // Without bars the popup says so.
  ClearBars();
  // The popup is built anew on each call, so it reflects the bars that exist at that moment.
  popup.reset(Frame().createPopupMenu());
  EXPECT_EQ(popup->actions()[0]->text(), QStringLiteral("(なし)"));
  EXPECT_FALSE(popup->actions()[0]->isEnabled());
}

// Accepts just the stop command, 32795, and notes it, so the test can see what was run without
// stopping a patrol.
class RecordingTarget final : public gui::CommandTarget {
 public:
  bool HasCommand(UINT id) const override { return id == 32795; }
  void OnCommand(UINT id) override { ran.push_back(id); }
  std::vector<UINT> ran;
};

TEST_F(ToolBarsTest, ThePatrolBarFollowsThePatrolStatesFromAWorker) {
  Start();
  CPatrolStatusBar* bar = Frame().PatrolStatusBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isHidden());
  EXPECT_TRUE(bar->isFloating());
  // The result tells whether the bar was shown before the call: 0 here, then 1 and 0 for the two
  // hides further down.
  EXPECT_EQ(Frame().ShowPatrolStatus(), 0);
  // 190 is not a known state, so the text of 185 has to stay.
  const std::pair<int, const char*> states[] = {{182, "接続中"}, {183, "ﾛｸﾞｲﾝ中"}, {185, "巡回中"}, {190, "巡回中"}};
  for (auto [id, text] : states) {
    const uint32_t serial = app_->Document()->GetDocumentSerial();
    // A structured binding can't be captured by name before C++20, hence id = id. The message
    // carries the document's serial, as the notices of a real worker do.
    std::thread worker([&, id = id] {
      Frame().Channel().post(qv::PostedMessage(WM_PATROL_STATE, serial, qv::IntArgs{id, 0}));
    });
    worker.join();
    // The worker only posts; the change of state happens here, on the UI thread. Up to 20 rounds
    // are allowed for it to arrive.
    for (int i = 0; i < 20 && bar->windowTitle() != QString::fromUtf8(text); ++i) QApplication::processEvents();
    EXPECT_EQ(bar->windowTitle(), QString::fromUtf8(text)) << id;
    EXPECT_EQ(bar->Caption(), QString::fromUtf8(text)) << id;
  }
  EXPECT_EQ(bar->Animation(), 185) << "an unknown state is ignored before the bar";
  EXPECT_TRUE(bar->IsPlaying());
  // Called directly, the bar gets the unknown state that the frame had filtered out: it clears its
  // text and stops playing.
  bar->SetAnimation(190);
  EXPECT_EQ(bar->StateText(), QString());
  EXPECT_FALSE(bar->IsPlaying());
  qv::Ui().SetPatrolStatusText("\x8f\x80\x94\xf5");  // 準備
  EXPECT_EQ(bar->Text(), QStringLiteral("準備"));
  EXPECT_EQ(Frame().HidePatrolStatus(true), 1);
  EXPECT_EQ(Frame().HidePatrolStatus(true), 0);

  // The stop button runs the stop command.
  RecordingTarget stop;
  // For the moment the recorder is the only target, so the click can't reach the real command.
  Frame().Commands().SetTargets([&] { return std::vector<gui::CommandTarget*>{&stop}; });
  QTest::mouseClick(bar->StopButton(), Qt::LeftButton);
  EXPECT_EQ(stop.ran, std::vector<UINT>{32795});
  // The normal targets are restored before stop goes out of scope, because the lambda above refers
  // to it.
  Frame().Commands().SetTargets([this] { return std::vector<gui::CommandTarget*>{&Frame().Target(), app_.get()}; });
}

TEST_F(ToolBarsTest, AShowOrHideWhileMinimisedIsAppliedOnRestore) {
  Start();
  CPatrolStatusBar* bar = Frame().PatrolStatusBar();
  // With the section deleted, the count found below can only come from the save on minimising.
  qv::Settings::App().DeleteSection("ToolBar");
  Frame().showMinimized();
  QApplication::processEvents();
  ASSERT_TRUE(Frame().isMinimized());
  EXPECT_EQ(Setting("ToolBar", "ToolBarsCount"), "7") << "minimising saves the bars";
  // -1 means that the request was put off: the window is minimised and the bar does not change
  // yet.
  EXPECT_EQ(Frame().ShowPatrolStatus(), -1);
  EXPECT_TRUE(bar->isHidden());
  Frame().showNormal();
  QApplication::processEvents();
  EXPECT_FALSE(bar->isHidden());
  Frame().showMinimized();
  QApplication::processEvents();
  EXPECT_EQ(Frame().HidePatrolStatus(false), -1);
  // The hide waits in the same way, so the bar still counts as shown until the window is restored.
  EXPECT_FALSE(bar->isHidden());
  Frame().showNormal();
  QApplication::processEvents();
  EXPECT_TRUE(bar->isHidden());
  // After the restore nothing is left waiting, which is also reported as -1.
  EXPECT_EQ(Frame().PendingPatrolBar(), -1);
}

TEST_F(ToolBarsTest, ThePatrolBarFirstFloatsAt120By160AndLaterWhereItWasLeft) {
  Start();
  CPatrolStatusBar* bar = Frame().PatrolStatusBar();
  Frame().ShowPatrolStatus();
  QApplication::processEvents();
  ASSERT_TRUE(bar->isFloating());
  // Without a saved layout the bar floats at this fixed position.
  EXPECT_EQ(bar->frameGeometry().topLeft(), QPoint(120, 160));
  bar->move(300, 240);
  QApplication::processEvents();
  // The position is read back instead of assuming 300, 240, as the window frame may shift it.
  const QPoint left = bar->frameGeometry().topLeft();
  Frame().SaveBarState();
  Start();
  // Start() destroyed the old main window with its bars, so the pointer has to be fetched again.
  bar = Frame().PatrolStatusBar();
  EXPECT_FALSE(bar->isHidden()) << "shown when the layout was saved";
  EXPECT_EQ(bar->frameGeometry().topLeft(), left);
}

}  // namespace
