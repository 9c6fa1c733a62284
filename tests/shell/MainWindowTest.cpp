// The real main window on a first-run user, offscreen: keys, menus, panes,
// help and the saved placement.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QWhatsThis>

#include <memory>
#include <string>

#include "SubjectRoom.h"
#include "platform/File.h"
#include "platform/FileTime.h"
#include "platform/Settings.h"
#include "shell/gui/ChildFrameShell.h"
#include "shell/gui/DocumentCommandTarget.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/MyChildFrame.h"
#include "shell/gui/PlaceView.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/SubView.h"
#include "shell/gui/base/CommandRouter.h"
#include "shell/gui/base/QtUiServices.h"
#include "store/KeyNames.h"
#include "store/NifDoc.h"
#include "store/ProgramUser.h"
#include "store/ViewHints.h"
#include "support/TempDir.h"
#include "textview/gui/MsgView.h"
#include "textview/gui/TermView.h"

namespace {

// The same name and password first prepare the user's data and then go on the command line as
// "ABC12345;pw-1", so the program opens that user without asking. The window title test spells the
// name out again.
constexpr char kUser[] = "ABC12345";
constexpr char kPassword[] = "pw-1";

// The tests share one application with its main frame and document, built once for the suite. What
// a test leaves behind, such as a key table, a setting or a place, is still there for the next. So
// tests set the state they rely on first, and take back hooks, clocks and windows that point at
// their own locals.
class MainWindowTest : public ::testing::Test {
 protected:
  // The order matters: the settings are reset and the user's data written before the application
  // exists, because InitInstance opens that user.
  static void SetUpTestSuite() {
    dir_ = new qvtest::TempDir;
    qv::Settings::ResetAppForTesting();
    const std::string data = dir_->file("data");
    ASSERT_TRUE(qvtest::PrepareProgramUser(data, kUser, kPassword));
    // These are static because the application outlives this function, and Qt's application
    // classes keep using the argc and argv they were given. The count of 2 leaves out the closing
    // null pointer.
    static int argc = 2;
    static std::string arg0 = "quorvel";
    static std::string arg1 = std::string(kUser) + ";" + kPassword;
    static char* argv[] = {arg0.data(), arg1.data(), nullptr};
    // A box that no test expects becomes a failure, but still gets its default answer so that the
    // run goes on. The hook is set before the application is built, so boxes during start-up are
    // caught too.
    gui::QtUiServices::SetTestHook([](const gui::BoxRecord& box) {
      ADD_FAILURE() << "unexpected box: " << box.text.toStdString();
      return gui::QtUiServices::DefaultAnswer(box.type);
    });
    app_ = new CQuorvelApp(argc, argv, CQuorvelApp::Options{QUORVEL_BUILD_DIR});
    ASSERT_TRUE(app_->InitInstance());
  }
  static void TearDownTestSuite() {
    // Set-up is undone in reverse: the hook stays until the application is gone, so a box during
    // shutdown is still reported, and the directory with the user's data goes last.
    app_->ExitInstance();
    delete app_;
    gui::QtUiServices::SetTestHook(nullptr);
    delete dir_;
  }

  CMainFrame& Frame() { return *app_->MainFrame(); }
  CNifDoc& Doc() { return *app_->Document(); }
  // The user's key table replaced by these entries.
  void UseKeys(std::vector<ACCEL> keys) {
    // The entries replace the whole table, so an empty list leaves no keys at all. The rebuild
    // puts the new table into effect, and it stays in effect for later tests.
    Doc().m_accelerators = std::move(keys);
    Doc().RebuildAccelerators();
  }
  // Emitting aboutToShow makes the menu refresh its texts and items as a real opening would,
  // without showing a pop-up. Only the menu's own items are searched, not its sub-menus, and the
  // result is null when the command isn't among them.
  QAction* OpenMenuItem(int top, UINT id) {
    QMenu* menu = Frame().MenuOf(top);
    emit menu->aboutToShow();
    for (QAction* a : menu->actions()) {
      if (gui::CommandRouter::IdOf(a) == id) return a;
    }
    return nullptr;
  }

  static qvtest::TempDir* dir_;
  static CQuorvelApp* app_;
};

qvtest::TempDir* MainWindowTest::dir_ = nullptr;
CQuorvelApp* MainWindowTest::app_ = nullptr;

// FVIRTKEY makes the key field a virtual-key code, so 'S' below means the S key and not a typed
// character. Entries add FCONTROL to it for Ctrl combinations.
constexpr BYTE V = FVIRTKEY | FNOINVERT;

TEST_F(MainWindowTest, TheCommandLineUserIsOpenInTheTitledWindow) {
  ASSERT_NE(app_->Document(), nullptr);
  EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quorvel - ABC12345"));
  // Menus are counted from 0 along the bar; later tests find the save command in menu 0 and the
  // patrol command in menu 4 by these positions.
  EXPECT_EQ(Frame().MenuOf(0)->title(), QStringLiteral("ﾌｧｲﾙ(&F)"));
  EXPECT_EQ(Frame().MenuOf(4)->title(), QStringLiteral("通信(&C)"));
  EXPECT_NE(Frame().MdiArea(), nullptr);
}

TEST_F(MainWindowTest, CtrlSSavesAndTheMenuShowsItsKey) {
  // Starts from the default keys, whatever table an earlier test left.
  Doc().m_accelerators.clear();
  LoadDefaultAccelerators(Doc().m_accelerators);
  Doc().RebuildAccelerators();
  const std::string archive = Doc().GetPathName();
  // With the archive gone first, finding it after the key press proves that the command ran.
  ASSERT_TRUE(qv::File::Remove(archive));
  Frame().activateWindow();
  QTest::keyClick(&Frame(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(qv::File::Exists(archive)) << "57603 wrote the archive";
  QAction* save = OpenMenuItem(0, 57603);
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->text(), QStringLiteral("すべて保存(&S)\tCtrl+S"));
}

TEST_F(MainWindowTest, ACommandWithTwoKeysNamesBothInTheMenuAndTheToolTip) {
  // Both keys of 32790 must appear, in table order and joined by ", ", while the Ctrl+S entry of
  // another command must not leak into its text.
  UseKeys({{V, 0, VK_F4, 32790}, {V | FCONTROL, 0, 'R', 32790}, {V | FCONTROL, 0, 'S', 57603}});
  QAction* patrol = OpenMenuItem(4, 32790);
  ASSERT_NE(patrol, nullptr);
  EXPECT_EQ(patrol->text(), QStringLiteral("自動巡回(&R)\tF4, Ctrl+R"));
  EXPECT_TRUE(Frame().ToolTipFor(32790, QStringLiteral("自動巡回")).endsWith(QStringLiteral(" (F4, Ctrl+R)")));
  // A key no longer bound leaves the item's own text.
  UseKeys({});
  EXPECT_EQ(OpenMenuItem(4, 32790)->text(), QStringLiteral("自動巡回(&R)"));
}

TEST_F(MainWindowTest, PlainKeysTypeIntoALineEditAndRunNothing) {
  // S bound to the save: typed into a line editor it is a letter.
  UseKeys({{V, 0, 'S', 57603}, {V, 0, 'C', 57603}, {V, 0, 'M', 57603}});
  auto* edit = new QLineEdit;
  // The sub-window takes ownership of the editor, so deleting the sub-window later deletes both.
  QMdiSubWindow* sub = Frame().MdiArea()->addSubWindow(edit);
  sub->show();
  Frame().activateWindow();
  edit->setFocus();
  // Focus may arrive only once events are processed; typing before that could miss the editor.
  ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 2000));
  const std::string archive = Doc().GetPathName();
  ASSERT_TRUE(qv::File::Remove(archive));
  QTest::keyClicks(edit, QStringLiteral("scm"));
  EXPECT_EQ(edit->text(), QStringLiteral("scm"));
  EXPECT_FALSE(qv::File::Exists(archive)) << "a typed letter ran its command";
  // Without a text field in focus the same key runs the command.
  sub->close();
  // Deleted at once, not left to a later event, so the editor is surely gone before the next key
  // is sent to the frame.
  delete sub;
  Frame().setFocus();
  QTest::keyClick(&Frame(), Qt::Key_S);
  EXPECT_TRUE(qv::File::Exists(archive));
}

TEST_F(MainWindowTest, TheConnectTimePaneCountsMinutesAndSeconds) {
  qint64 now = 1000;
  // The clock reads the local variable by reference, so the test moves time by assigning to it and
  // must remove the clock before returning.
  Frame().SetClockForTests([&] { return now; });
  Frame().StartConnectTime();
  // Each row gives the milliseconds since the start and the expected text. Minutes are padded to
  // three columns and never folded into hours: 7,200,000 ms is 7200 s, shown as 120 minutes. Part
  // seconds are dropped, so 59,999 ms shows 59.
  const struct {
    qint64 after;
    const char16_t* text;
  } rows[] = {
      {5000, u"  0分05秒"},
      {59999, u"  0分59秒"},
      {2 * 3600 * 1000, u"120分00秒"},
      {1000LL * 60 * 1000 + 7000, u"1000分07秒"},  // past 999 in a wider field
  };
  for (const auto& r : rows) {
    now = 1000 + r.after;
    Frame().UpdateIdleUi();
    EXPECT_EQ(Frame().PaneText(CMainFrame::kPaneConnectTime), QString::fromUtf16(r.text));
  }
  Frame().StopConnectTime();
  EXPECT_TRUE(Frame().PaneText(CMainFrame::kPaneConnectTime).isEmpty());
  Frame().SetClockForTests(nullptr);
  EXPECT_TRUE(Frame().PaneText(CMainFrame::kPaneCaret).isEmpty()) << "no text view has a caret yet";
}

TEST_F(MainWindowTest, HelpOpensTheIndexAndTheFinderOpensNothing) {
  // These run before the index command because they check that no help has been shown, and the
  // index command changes that.
  for (UINT id : {57667u, 57671u}) {
    Frame().Commands().Execute(id);
    EXPECT_TRUE(app_->HelpShown().isEmpty()) << id;
  }
  app_->WinHelp(0, HELP_FINDER);
  EXPECT_TRUE(app_->HelpShown().isEmpty()) << "the finder asked for directly";
  Frame().Commands().Execute(57670);  // F1 sends the index command
  EXPECT_EQ(app_->HelpShown(), QStringLiteral("index"));
  Frame().Commands().Execute(57669);
  EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
  // This mode belongs to the whole application and would otherwise carry over into the clicks of
  // later tests.
  QWhatsThis::leaveWhatsThisMode();
}

TEST_F(MainWindowTest, ThePlacementIsSavedAsFortyFourBytesAndAnotherLengthIsIgnored) {
  Frame().setGeometry(40, 50, 700, 500);
  Frame().SavePlacement();
  auto saved = qv::Settings::App().GetBinary("Settings", "MainFrame");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->size(), 44u);
  const QRect before = Frame().geometry();
  // The first four bytes hold 44 as a little-endian number, but only ten bytes are stored. The
  // stored length must decide, so the geometry stays as it was.
  const uint8_t odd[10] = {44, 0, 0, 0, 1, 0, 0, 0, 9, 9};
  qv::Settings::App().WriteBinary("Settings", "MainFrame", odd, sizeof odd);
  Frame().RestorePlacement(1);
  EXPECT_EQ(Frame().geometry(), before);
}

TEST_F(MainWindowTest, APatrolBarChangeWhileMinimisedWaitsForTheRestore) {
  Frame().setWindowState(Qt::WindowMinimized);
  if (!Frame().isMinimized()) GTEST_SKIP() << "the platform does not minimise";
  // While minimised the call answers -1 and the wish is kept as pending: 1 stands for a show, and
  // -1 for nothing waiting.
  EXPECT_EQ(Frame().ShowPatrolStatus(), -1);
  EXPECT_EQ(Frame().PendingPatrolBar(), 1);
  Frame().setWindowState(Qt::WindowNoState);
  EXPECT_EQ(Frame().PendingPatrolBar(), -1);
  // Hiding answers 1 only if the bar was there to hide, which proves the delayed show, and it also
  // takes the bar away again.
  EXPECT_EQ(Frame().HidePatrolStatus(false), 1) << "the show was applied on the restore";
}

TEST_F(MainWindowTest, EscapeHidesTheFloatingWindowsOneAtATimeAndNeverWithCtrlOrShift) {
  QWidget query, book, properties;
  // The order given here is the order of hiding: each plain Escape hides the first window still
  // visible. The three live on the stack, so the frame must forget them before the test returns.
  Frame().SetFloatingWindows(&query, &book, &properties);
  for (QWidget* w : {&query, &book, &properties}) w->show();
  Frame().activateWindow();
  QTest::keyClick(&Frame(), Qt::Key_Escape, Qt::ControlModifier);
  QTest::keyClick(&Frame(), Qt::Key_Escape, Qt::ShiftModifier);
  EXPECT_TRUE(query.isVisible() && book.isVisible() && properties.isVisible());
  QTest::keyClick(&Frame(), Qt::Key_Escape);
  EXPECT_FALSE(query.isVisible());
  EXPECT_TRUE(book.isVisible());
  QTest::keyClick(&Frame(), Qt::Key_Escape);
  EXPECT_FALSE(book.isVisible());
  EXPECT_TRUE(properties.isVisible());
  QTest::keyClick(&Frame(), Qt::Key_Escape);
  EXPECT_FALSE(properties.isVisible());
  Frame().SetFloatingWindows(nullptr, nullptr, nullptr);
}

TEST_F(MainWindowTest, HoveringAFavouriteShowsThePromptOfTheFirst) {
  QMenu* favourites = Frame().MenuOf(6);
  ASSERT_NE(favourites, nullptr);
  QAction* first = Frame().Commands().Action(33024);
  emit favourites->hovered(Frame().Commands().Action(33030));
  EXPECT_EQ(Frame().StatusText(), QStringLiteral("お気に入りのこの場所を表示"));
  // Cleared so that the second check can't pass on the text left by the first hover.
  Frame().SetStatusText({});
  emit favourites->hovered(first);
  EXPECT_EQ(Frame().StatusText(), QStringLiteral("お気に入りのこの場所を表示"));
}

TEST_F(MainWindowTest, BrowserCommandsAreOfferedWithTheirViews) {
  for (UINT id : {32923u, 32846u}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(Frame().Commands().Query(id).enabled);
  }
  // Terminal and event-log frames can be made.
  for (UINT id : {32924u, 32925u, 32781u, 32842u}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(Frame().Commands().Query(id).enabled);
  }
  EXPECT_TRUE(Frame().Commands().Query(32938).enabled) << "the address book is always offered";
  EXPECT_TRUE(Frame().Commands().Query(32790).enabled) << "an idle user can start a patrol";
  EXPECT_TRUE(Frame().Commands().Query(32768).enabled) << "an idle user can import a log";
  EXPECT_FALSE(Frame().Commands().Query(32795).enabled) << "no patrol to stop";
}

TEST_F(MainWindowTest, TheTerminalWindowHoldsTheTerminalViewOnTheCommandRoute) {
  Frame().Commands().Execute(32781);
  CMyChildFrame* frame = Frame().Children().ActiveFrame();
  ASSERT_NE(frame, nullptr);
  // The cast proves that the frame holds the real terminal view and not some other widget.
  auto* view = dynamic_cast<CTermView*>(frame->widget());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetLineCount(), 1) << "the user's ring, at its first line";
  EXPECT_TRUE(Frame().Commands().Query(57607).enabled) << "print, from the view";
  // With text on the clipboard, an empty clipboard can't be the reason that paste is disabled.
  QGuiApplication::clipboard()->setText(QStringLiteral("text"));
  EXPECT_FALSE(Frame().Commands().Query(57637).enabled) << "no paste while the line is closed";
  frame->close();
}

TEST_F(MainWindowTest, ANewBrowserWalksFromAPlaceToAnEntrysText) {
  // A room with two messages in the open user's store.
  const int forum = Doc().InsertPlace(5, "FWALK", "walk", KIND_FORUM, "");
  CItemArray& tree = Doc().GetPlaceTree();
  const int conference = tree.FindChildOfKind(forum, KIND_CONFERENCE_FOLDER);
  const int room = tree.AddItem(conference, 1, 0, "FWALK", "room 1", KIND_CONFERENCE, 0, FILETIME{}, "", "", 0, 0);
  CItemArray* list = Doc().OpenOrCreatePlaceListAt(room);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->OpenDataFile(), 0);
  subjectroom::Writer w{*list};
  // Both messages are added under entry 0, which is why the subject tree must later show two rows
  // below it.
  w.Add(0, KIND_MESSAGE, "first", "the first text\r\n");
  const int second = w.Add(0, KIND_MESSAGE, "second", "the second text\r\n");
  list->CloseDataFile();

  Frame().Commands().Execute(32923);
  auto* browser = Frame().Children().ActiveBrowser();
  ASSERT_NE(browser, nullptr);
  auto* places = dynamic_cast<CPlaceView*>(browser->GetPlaceView());
  auto* subjects = dynamic_cast<CSubView*>(browser->GetSubjectView());
  auto* text = dynamic_cast<CMsgView*>(browser->GetMessageView());
  ASSERT_TRUE(places && subjects && text) << "the program's own panes";
  // Lets the new panes be laid out, since the clicks below are aimed at item rectangles.
  QApplication::processEvents();

  // The place: a click on its item fills the subject tree.
  ASSERT_TRUE(places->SelectPlace(conference));
  // An item in a collapsed branch or scrolled out of sight has no usable rectangle to click, so
  // the folder is opened and the room scrolled into view first.
  places->ExpandItem(places->Model().IndexOfPlace(conference));
  const QModelIndex roomItem = places->Model().IndexOfPlace(room);
  places->scrollTo(roomItem);
  QTest::mouseClick(places->viewport(), Qt::LeftButton, {}, places->visualRect(roomItem).center());
  EXPECT_EQ(browser->GetCurrentPlace(), list);
  ASSERT_EQ(subjects->Model().rowCount(subjects->Model().IndexOfEntry(0)), 2);

  // The entry: a click shows its text in the message pane.
  const QModelIndex entryItem = subjects->Model().IndexOfEntry(second);
  QTest::mouseClick(subjects->viewport(), Qt::LeftButton, {}, subjects->visualRect(entryItem).center());
  EXPECT_EQ(subjects->GetCaretIndex(), second);
  EXPECT_EQ(browser->GetCurrentIndex(), second);
  EXPECT_EQ(text->Mode(), 1);
  ASSERT_GT(text->GetLineCount(), 0);
  EXPECT_NE(text->GetLine(0).find("the second text"), std::string::npos) << text->GetLine(0);
  EXPECT_TRUE(list->IsRead(second));

  // A message shortcut elsewhere leads back to it (double click, through the main frame).
  subjectroom::Writer wl{*list};
  const int shortcut = wl.Add(0, KIND_MESSAGE_SHORTCUT, "to the second");
  // The shortcut names its target by unique ids, not indexes: the room's id goes in the number and
  // the message's id in m_nOffset.
  list->SetNumber(shortcut, Doc().GetPlaceUniqueId(room));
  list->GetAt(shortcut)->m_nOffset = list->GetUniqueId(second);
  Doc().UpdateAllViews(HINT_ENTRY_ADDED, CEntryHint{list->m_pPlace, shortcut, FALSE});
  const QModelIndex shortcutItem = subjects->Model().IndexOfEntry(shortcut);
  ASSERT_TRUE(shortcutItem.isValid());
  // Moves the caret off the target first, so finding it there afterwards is the shortcut's doing.
  ASSERT_TRUE(subjects->SelectEntry(1));
  QTest::mouseDClick(subjects->viewport(), Qt::LeftButton, {}, subjects->visualRect(shortcutItem).center());
  QApplication::processEvents();
  EXPECT_EQ(subjects->GetCaretIndex(), second) << "the shortcut's target selected";
  // Without the one-browser option the target is shown in a new browser.
  const BOOL keep = Doc().m_bPostKeepsBrowser;
  Doc().m_bPostKeepsBrowser = FALSE;
  QTest::mouseDClick(subjects->viewport(), Qt::LeftButton, {},
                     subjects->visualRect(subjects->Model().IndexOfEntry(shortcut)).center());
  QApplication::processEvents();
  // Put back before the assertions, as a failing ASSERT leaves the test at once and would leave
  // the option changed.
  Doc().m_bPostKeepsBrowser = keep;
  auto* other = Frame().Children().ActiveBrowser();
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, browser);
  auto* otherSubjects = dynamic_cast<CSubView*>(other->GetSubjectView());
  ASSERT_NE(otherSubjects, nullptr);
  EXPECT_EQ(other->GetTreeIndex(), room);
  EXPECT_EQ(otherSubjects->GetCaretIndex(), second);
  other->close();
  browser->close();
  // Released only after both browsers that show the list are closed.
  Doc().ReleasePlaceList(list);
}

TEST_F(MainWindowTest, ImportAllAsksForTheLogAndACancelImportsNothing) {
  QString title;
  // The hook only notes the title and accepts nothing; it is removed right after the command
  // because it writes to a local.
  gui::QtUiServices::SetFileDialogHook([&](QFileDialog& dialog) { title = dialog.windowTitle(); });
  const int patrols = Doc().GetPatrolCounter();
  Frame().Commands().Execute(32768);
  gui::QtUiServices::SetFileDialogHook(nullptr);
  EXPECT_EQ(title, QString::fromUtf8("すべてのｲﾝﾎﾟｰﾄ"));
  EXPECT_EQ(Doc().GetPatrolCounter(), patrols);
}

// The sub-menu of the main menu that holds the command, opened.
QMenu* OpenSubMenuOf(CMainFrame& frame, UINT id) {
  // Goes along the bar until MenuOf returns null and looks one level down. Only the sub-menu that
  // holds the command is refreshed, and null means that none does.
  for (int top = 0; frame.MenuOf(top); ++top) {
    for (QAction* a : frame.MenuOf(top)->actions()) {
      QMenu* sub = a->menu();
      if (!sub) continue;
      for (QAction* item : sub->actions()) {
        if (gui::CommandRouter::IdOf(item) == id) {
          emit sub->aboutToShow();
          return sub;
        }
      }
    }
  }
  return nullptr;
}

TEST_F(MainWindowTest, TheNewAndLevelMenusShowTheUsersChoiceAndPatrolTimes) {
  // Without keys, the part of these texts after the tab can only be the patrol time.
  UseKeys({});
  SYSTEMTIME st{};
  st.wYear = 2026;
  st.wMonth = 12;
  st.wDay = 27;
  st.wHour = 9;
  st.wMinute = 30;
  // All times are cleared and only the first is set, so the second item must show nothing after
  // its tab.
  Doc().m_timePatrols = {};
  qv::SystemTimeToFileTime(st, &Doc().m_timePatrols[0]);
  Doc().m_nNewDefinition = 0;
  Doc().m_nPatrolLevel = 0;
  ASSERT_NE(OpenSubMenuOf(Frame(), 32928), nullptr);
  QAction* last = Frame().Commands().Action(32928);
  EXPECT_EQ(last->text(), QStringLiteral("前回のみ(&1)\t2026/12/27 9:30"));
  EXPECT_TRUE(last->isChecked());
  EXPECT_EQ(Frame().Commands().Action(32929)->text(), QStringLiteral("2回前まで(&2)\t")) << "no patrol of that rank";
  ASSERT_NE(OpenSubMenuOf(Frame(), 32882), nullptr);
  EXPECT_TRUE(Frame().Commands().Action(32882)->isChecked());
  EXPECT_TRUE(Frame().Commands().Execute(32875));
  EXPECT_EQ(Doc().m_nPatrolLevel.load(), 4);
  EXPECT_FALSE(Frame().Commands().Query(32797).enabled) << "sending a text needs the line";
}

}  // namespace

// The favourites menu of the menu bar and of the tool bar's drop-down list
// the user's favourites when they open; choosing one shows its place in a
// browser with the subject pane active.
TEST_F(MainWindowTest, TheFavouritesMenusListTheFavouritesAndChoosingOneShowsItsPlace) {
  const int target = Doc().InsertPlace(0, "", "menu target", KIND_FOLDER, "");
  ASSERT_GE(target, 0);
  int favourites = Doc().GetPlaceFirstChild(0);
  while (favourites >= 0 && Doc().GetPlaceKind(favourites) != KIND_FAVORITES)
    favourites = Doc().GetPlaceNextSibling(favourites);
  ASSERT_GE(favourites, 0);
  // Inserted as the commands insert places: the trees are told.
  Doc().UpdateAllViews(HINT_PLACE_ADDED, HintTreeIndex{target});
  // The id is kept and looked up again for the check, which then doesn't depend on the index
  // staying the same when the shortcut is inserted.
  const int targetId = Doc().GetPlaceUniqueId(target);
  const int shortcut = Doc().InsertPlaceShortcut(favourites, target, "to the target");
  ASSERT_GE(shortcut, 0);
  Doc().UpdateAllViews(HINT_PLACE_ADDED, HintTreeIndex{shortcut});
  // The menu bar's menu and the tool bar's drop-down go through the same steps, each refreshed by
  // its own aboutToShow.
  for (QMenu* menu : {Frame().MenuOf(6), Frame().DropDownMenu(149)}) {
    emit menu->aboutToShow();
    QAction* item = nullptr;
    for (QAction* a : menu->actions())
      if (a->text().startsWith(QStringLiteral("to the target"))) item = a;
    ASSERT_NE(item, nullptr) << menu->objectName().toStdString();
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    CSplitterFrame* browser = Frame().DocumentTarget()->FindBrowserFrame();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->GetTreeIndex(), Doc().FindPlaceByUniqueId(targetId));
    EXPECT_EQ(browser->GetActivePaneCode(), kSubjectPane);
  }
}
