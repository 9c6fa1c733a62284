// The open user's floating windows over stand-in sheets, switching users
// through the login dialog, and re-creating the saved windows, in the real
// program object offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/Settings.h"
#include "shell/gui/ChildFrameShell.h"
#include "shell/gui/EventLogView.h"
#include "shell/gui/FloatingFrames.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/QueryFrame.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/base/QtUiServices.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "store/ProgramUser.h"
#include "support/TempDir.h"

namespace {

// SetUpTestSuite makes a store for both users with the same password, so a login answer is either
// id, a semicolon and kPassword.
constexpr char kUser[] = "ABC12345";
constexpr char kOther[] = "XYZ00001";
constexpr char kPassword[] = "pw-1";

// Takes the place of the real properties sheet and only counts calls, so a test can see which
// content the frame asked the sheet to show.
class StandInProperties final : public PropertySheetWidget {
 public:
  // The fixed size matters: the first test expects the window to come out at exactly 300 by 200,
  // with the sheet at its origin.
  explicit StandInProperties(QWidget* parent) : PropertySheetWidget(parent) { setFixedSize(300, 200); }
  void ShowEmptySelection() override { ++emptySelections; }
  void ShowEventLogProperties() override { ++eventLogShown; }
  int emptySelections = 0;
  int eventLogShown = 0;
};

class StandInAddressBook final : public AddressSheetWidget {
 public:
  explicit StandInAddressBook(QWidget* parent) : AddressSheetWidget(parent) { setFixedSize(240, 180); }
};

// The program object is made once for the suite, so windows, document fields and the open user
// carry over from one test to the next in the order the tests are defined. The login test and the
// wizard test change the user, and the query tests after them work on the document they leave.
// Only the recorded boxes and the sheet makers are set afresh for each test, so a new test must
// put back whatever else it changes.
class FloatingWindowsTest : public ::testing::Test {
 protected:
  // ASSERT_TRUE returns from the function it stands in, so this helper has to stay void.
  static void MakeUser(const std::string& data, const std::string& id) {
    ASSERT_TRUE(qvtest::MakeUserStore(data, id, kPassword));
  }
  static void SetUpTestSuite() {
    dir_ = new qvtest::TempDir;
    // The settings and both stores must be in place before InitInstance, which starts with the
    // first user named on the command line.
    qv::Settings::ResetAppForTesting();
    const std::string data = dir_->file("data");
    qv::File::CreateFolder(data);
    qv::Settings::App().WriteString("Settings", "BasePath", data);
    qv::Settings::App().WriteInt("Load", "TAPI", 0);
    MakeUser(data, kUser);
    MakeUser(data, kOther);
    // A Qt application object needs argc and argv to stay valid for its whole life, which lasts
    // past the end of this function, so all of them are static.
    static int argc = 2;
    static std::string arg0 = "quorvel";
    // Gives "ABC12345;pw-1", the same id and password form that the login tests put in the
    // environment.
    static std::string arg1 = std::string(kUser) + ";" + kPassword;
    static char* argv[] = {arg0.data(), arg1.data(), nullptr};
    // Installed before the program object exists, so a message box during start-up is recorded and
    // answered with its default button instead of waiting for a click. boxes_ is static, so the
    // lambda needs no capture.
    gui::QtUiServices::SetTestHook([](const gui::BoxRecord& box) {
      boxes_.push_back(box.text);
      return gui::QtUiServices::DefaultAnswer(box.type);
    });
    app_ = new CQuorvelApp(argc, argv, CQuorvelApp::Options{QUORVEL_BUILD_DIR});
    ASSERT_TRUE(app_->InitInstance());
  }
  // The order counts: the box hook stays until the program object is gone, so a box raised while
  // closing is still answered, and the folder holding the user data is deleted last.
  static void TearDownTestSuite() {
    app_->ExitInstance();
    delete app_;
    gui::QtUiServices::SetTestHook(nullptr);
    CPropertyFrame::SetSheetMaker(nullptr);
    CIDListFrame::SetSheetMaker(nullptr);
    delete dir_;
  }
  void SetUp() override {
    // The login test expects exactly one box, counted from its own start.
    boxes_.clear();
    // Set again for each test because one test swaps this maker for one that returns no sheet.
    CPropertyFrame::SetSheetMaker([](QWidget* parent, int) { return new StandInProperties(parent); });
    CIDListFrame::SetSheetMaker([](QWidget* parent) { return new StandInAddressBook(parent); });
  }

  CMainFrame& Frame() { return *app_->MainFrame(); }
  // The key goes to the main frame and not to a floating window, so the tests see the frame's own
  // choice of which window to hide.
  static void PressEscape(Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(app_->MainFrame(), Qt::Key_Escape, modifiers);
  }

  static qvtest::TempDir* dir_;
  static CQuorvelApp* app_;
  static std::vector<QString> boxes_;
};

qvtest::TempDir* FloatingWindowsTest::dir_ = nullptr;
CQuorvelApp* FloatingWindowsTest::app_ = nullptr;
std::vector<QString> FloatingWindowsTest::boxes_;

TEST_F(FloatingWindowsTest, TheCloseBoxHidesAndTheNextCommandShowsTheSameWindow) {
  // -1 stands for no saved state, the value the field also takes once a saved state has been used.
  app_->Document()->m_nPropertiesShown = -1;
  // The request is raised by hand so that the check below can show the command clears it.
  app_->Idle().openPropertiesAtIdle = true;
  app_->SendCommand(32829);
  CPropertyFrame* frame = Frame().PropertiesWindow();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_FALSE(app_->Idle().openPropertiesAtIdle);
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("ﾌﾟﾛﾊﾟﾃｨ"));
  EXPECT_TRUE(frame->windowFlags() & Qt::Tool);
  EXPECT_EQ(frame->size(), QSize(300, 200));
  EXPECT_EQ(frame->Sheet()->pos(), QPoint(0, 0));
  EXPECT_EQ(static_cast<StandInProperties*>(frame->Sheet())->emptySelections, 1) << "no child is active";
  frame->move(120, 90);
  // The position is read back instead of assumed to be (120, 90), so the later comparison holds
  // even if the platform placed the window a little differently.
  const QPoint at = frame->pos();
  // The pointer is used again after this, so closing must hide the window and not delete it.
  frame->close();
  EXPECT_FALSE(frame->isVisible());
  EXPECT_FALSE(Frame().IsPropertiesVisible());
  app_->SendCommand(32829);
  EXPECT_EQ(Frame().PropertiesWindow(), frame);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->pos(), at);
  app_->SendCommand(32926);
  EXPECT_FALSE(frame->isVisible());
}

TEST_F(FloatingWindowsTest, EscapeHidesTheAddressBookThenThePropertiesButNotWithCtrlOrShift) {
  app_->SendCommand(32829);
  app_->SendCommand(32938);
  CIDListFrame* book = Frame().AddressBookWindow();
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(book->windowTitle(), QStringLiteral("ｱﾄﾞﾚｽ帳"));
  EXPECT_TRUE(app_->Document()->m_bAddressBookShown);
  ASSERT_TRUE(Frame().IsAddressBookVisible() && Frame().IsPropertiesVisible());
  // Neither key press may hide anything, so both windows are checked once after the pair.
  PressEscape(Qt::ControlModifier);
  PressEscape(Qt::ShiftModifier);
  EXPECT_TRUE(Frame().IsAddressBookVisible() && Frame().IsPropertiesVisible());
  // Moved just before it is hidden, so the document can only hold the matching x if hiding stored
  // it.
  book->move(55, 44);
  PressEscape();
  EXPECT_FALSE(Frame().IsAddressBookVisible());
  EXPECT_TRUE(Frame().IsPropertiesVisible());
  EXPECT_EQ(app_->Document()->m_ptAddressBook.x, book->x()) << "its position remembered";
  PressEscape();
  EXPECT_FALSE(Frame().IsPropertiesVisible());

  // Its close box clears the open flag; hiding it keeps its place.
  app_->SendCommand(32938);
  // The same pointer is moved after the next show command, so the window must survive its close
  // box.
  book->close();
  EXPECT_FALSE(book->isVisible());
  EXPECT_FALSE(app_->Document()->m_bAddressBookShown);
  app_->SendCommand(32938);
  book->move(77, 66);
  app_->SendCommand(32945);
  EXPECT_EQ(app_->Document()->m_ptAddressBook.x, book->x());
  EXPECT_EQ(app_->Document()->m_ptAddressBook.y, book->y());
}

TEST_F(FloatingWindowsTest, ASavedPositionIsUsedOnlyInsideTheWorkArea) {
  // Each case deletes the window first, so that the command has to make a new one and look at the
  // saved state; a window that already exists is shown where it was. The frame must also notice
  // the deletion, since it is expected to answer null below.
  delete Frame().PropertiesWindow();
  // A sheet that cannot be made: no window, and the next command tries again.
  CPropertyFrame::SetSheetMaker([](QWidget*, int) { return nullptr; });
  app_->SendCommand(32829);
  EXPECT_EQ(Frame().PropertiesWindow(), nullptr);
  CPropertyFrame::SetSheetMaker([](QWidget* parent, int) { return new StandInProperties(parent); });

  const QRect work = Frame().screen()->availableGeometry();
  // 0 still counts as a saved state, unlike -1, and the command shows the window all the same. The
  // x lies 100 past the right edge: with a work area from 0 to 799 it would be 899, so the point
  // is refused although its y is fine.
  app_->Document()->m_nPropertiesShown = 0;
  app_->Document()->m_ptProperties = POINT{work.right() + 100, 10};
  app_->SendCommand(32829);
  ASSERT_NE(Frame().PropertiesWindow(), nullptr);
  const QRect frame = Frame().PropertiesWindow()->frameGeometry();
  // QRect::center rounds to whole pixels, so a centred window may be off by one.
  EXPECT_LE(std::abs(frame.center().x() - work.center().x()), 1) << "centred";
  EXPECT_EQ(app_->Document()->m_nPropertiesShown, -1) << "the saved state is consumed";

  delete Frame().PropertiesWindow();
  app_->Document()->m_nPropertiesShown = 1;
  app_->Document()->m_ptProperties = POINT{40, 30};
  app_->SendCommand(32829);
  ASSERT_NE(Frame().PropertiesWindow(), nullptr);
  EXPECT_EQ(Frame().PropertiesWindow()->pos(), QPoint(40, 30));
  // Both outputs start at FALSE and 0, so a call that reports success without filling them fails
  // the checks.
  BOOL shown = FALSE;
  POINT position{};
  ASSERT_TRUE(Frame().GetPropertiesWindow(&shown, &position));
  EXPECT_TRUE(shown);
  EXPECT_EQ(position.x, 40);
  // The document's window keeper answers the same when the archive is saved.
  BOOL kept = FALSE;
  POINT at{};
  ASSERT_TRUE(Frame().Children().GetPropertiesWindow(&kept, &at));
  EXPECT_TRUE(kept);
  EXPECT_EQ(at.x, 40);
}

TEST_F(FloatingWindowsTest, TheFocusedEventLogShowsItsPropertiesInTheWindow) {
  app_->SendCommand(32829);
  // The cast holds because every maker in this suite that returns a sheet makes a
  // StandInProperties, even if the window dates from an earlier test.
  auto* sheet = static_cast<StandInProperties*>(Frame().PropertiesWindow()->Sheet());
  std::unique_ptr<CEventLogView> view(CEventLogView::CreateForFrame(app_->Document(), nullptr));
  EXPECT_EQ(view->GetDocument(), app_->Document());
  EXPECT_EQ(view->model()->rowCount(), app_->Document()->GetEventCount());
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  view->activateWindow();
  view->setFocus();
  // The focus event is also sent by hand, so the test does not depend on the platform delivering
  // one. setFocus may already have caused one, hence at least 1 and not exactly 1 below.
  QFocusEvent focus(QEvent::FocusIn, Qt::OtherFocusReason);
  QApplication::sendEvent(view.get(), &focus);
  EXPECT_GE(sheet->eventLogShown, 1);
}

TEST_F(FloatingWindowsTest, SavedWindowRecordsAreConsumedInOrder) {
  CNifDoc& doc = *app_->Document();
  std::vector<std::vector<DWORD>> layouts;
  // The callback holds a reference to the local vector, so it is taken off the program object
  // again right after RestoreWindows.
  app_->m_applyBrowserLayout = [&layouts](const std::vector<DWORD>& layout) { layouts.push_back(layout); };
  // Only kind 1 carries a layout, of 22 equal values, so the first value is enough to tell the
  // records apart.
  auto record = [](int kind, DWORD first) {
    CWindowRecord r;
    r.m_nType = kind;
    if (kind == 1) r.m_layout.assign(22, first);
    return r;
  };
  // Six records give two layouts, 7 and then 8, which shows the order is kept. The one of kind 9
  // yields no layout, and it too must be gone from the list afterwards.
  doc.m_windowRecords = {record(3, 0), record(2, 0), record(2, 0), record(1, 7), record(1, 8), record(9, 0)};
  // A properties window saved as shown is not opened during the restore; it is left as a request
  // for idle time, which starts at false here so that the check below means something.
  doc.m_nPropertiesShown = 1;
  app_->Idle().openPropertiesAtIdle = false;
  app_->RestoreWindows();
  app_->m_applyBrowserLayout = nullptr;
  EXPECT_TRUE(doc.m_windowRecords.empty());
  ASSERT_EQ(layouts.size(), 2u);
  EXPECT_EQ(layouts[0][0], 7u);
  EXPECT_EQ(layouts[1][0], 8u);
  EXPECT_TRUE(app_->Idle().openPropertiesAtIdle);
  // Withdrawn so that a later idle pass does not open the window in the middle of another test.
  app_->Idle().openPropertiesAtIdle = false;
  EXPECT_FALSE(Frame().IsPropertiesVisible()) << "the properties window was closed first";
}

// Last: it changes the open user.
TEST_F(FloatingWindowsTest, OpenAnotherIdRefusesTheOpenOneAndSwitchesAfterSaving) {
  // Serves to check that refused logins keep the very same document; it must not be used once the
  // switch has gone through.
  CNifDoc* before = app_->Document();
  app_->SendCommand(32938);  // made for this user
  // The variable answers the login dialog with an id and a password. Here it names the user who is
  // already open.
  setenv("QUORVEL_TEST_LOGIN", (std::string(kUser) + ";" + kPassword).c_str(), 1);
  app_->SendCommand(32783);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], QStringLiteral("既にｵｰﾌﾟﾝされています"));
  EXPECT_EQ(app_->Document(), before);

  // A running patrol refuses the save: the open user stays.
  setenv("QUORVEL_TEST_LOGIN", (std::string(kOther) + ";" + kPassword).c_str(), 1);
  before->m_bPatrolRunning = true;
  EXPECT_FALSE(app_->RunLogin(nullptr));
  // Cleared at once, or the real switch below would be refused in the same way.
  before->m_bPatrolRunning = false;
  EXPECT_EQ(app_->Document(), before);
  EXPECT_EQ(app_->m_strUserID, kUser);

  // Copied out now, because the document it comes from is closed by the switch. The archive is
  // then removed, so finding the file again proves that the switch wrote it.
  const std::string archive = before->GetPathName();
  ASSERT_TRUE(qv::File::Remove(archive));
  setenv("QUORVEL_TEST_LOGIN", (std::string(kOther) + ";" + kPassword).c_str(), 1);
  app_->SendCommand(32783);
  // Without this a login in a later test would still find an answer waiting.
  unsetenv("QUORVEL_TEST_LOGIN");
  EXPECT_TRUE(qv::File::Exists(archive)) << "the first user was saved before the switch";
  ASSERT_NE(app_->Document(), nullptr);
  EXPECT_EQ(app_->Document()->GetTitle(), kOther);
  EXPECT_EQ(app_->m_strUserID, kOther);
  EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quorvel - XYZ00001"));
  // The address book made for the first user now belongs to the new one.
  ASSERT_NE(Frame().AddressBookWindow(), nullptr);
  // Raised on the new document by hand: only a window that now points to this document can clear
  // the flag when it closes.
  app_->Document()->m_bAddressBookShown = TRUE;
  Frame().AddressBookWindow()->close();
  EXPECT_FALSE(app_->Document()->m_bAddressBookShown);
}

// After the switch: a new user from the wizard. Its handle name becomes the
// root's name (cut at a whole character within 40 bytes), and the ID, the
// data folder and the end of the first run are written.
TEST_F(FloatingWindowsTest, TheWizardsNewUserIsNamedAndRemembered) {
  const std::string data = dir_->file("data");
  // 41 bytes in all: 39 letters, then the two bytes of one character as the 40th and 41st. A plain
  // cut at 40 would leave half a character, so the whole of it goes and 39 letters remain.
  const std::string name = std::string(39, 'n') + "\x8a\xbf";  // a kanji across byte 40
  // Plays the wizard: it sets the password, opens the new document and hands the name back, but
  // does not write the name itself, so that step is left to RunLogin. It refers to local variables
  // and is therefore removed after the call.
  app_->m_newUserWizard = [&](CQuorvelApp& app, std::string& handleName) {
    EXPECT_EQ(app.Document(), nullptr) << "the open user was closed first";
    app.m_strPassword = kPassword;
    app.OpenUserDocument(data + "/NEW00001/NEW00001.NIF");
    handleName = name;
    return 12325;
  };
  // Set to 1 so that the 0 checked below can only come from this login.
  app_->m_bFirstRun = 1;
  ASSERT_TRUE(app_->RunLogin(nullptr));
  app_->m_newUserWizard = nullptr;
  ASSERT_NE(app_->Document(), nullptr);
  EXPECT_EQ(app_->Document()->GetTitle(), "NEW00001");
  EXPECT_EQ(std::string(app_->Document()->GetPlaceItem(0)->m_szName), std::string(39, 'n'));
  EXPECT_EQ(app_->m_bFirstRun, 0);
  EXPECT_EQ(qv::Settings::App().GetString("Settings", "RecentUserID"), "NEW00001");
  EXPECT_EQ(qv::Settings::App().GetString("Settings", "BasePath"), data);
}

}  // namespace

// Needs an open document, which is the one the wizard test left behind.
TEST_F(FloatingWindowsTest, QueryResultsTakeOnlyAUsableRectangleAndHideFirstOnEscape) {
  CNifDoc* doc = app_->Document();
  ASSERT_NE(doc, nullptr);
  // The rectangle is 310 wide, but only 10 of its columns lie at x of 0 or more, too few to take
  // hold of.
  doc->m_rcQueryResults = RECT{-300, 100, 10, 300};  // right <= 16: off the screen
  doc->m_strLastSearchWord = "word";
  // With 1000 hits the title also says that the search stopped at its limit.
  doc->m_queryResults.assign(1000, CQueryHit{});
  // Off beforehand, so that the command is seen to turn it on.
  doc->m_bQueryHighlight = FALSE;
  app_->SendCommand(32995);
  CQueryFrame* results = Frame().QueryResultsWindow();
  ASSERT_NE(results, nullptr);
  EXPECT_TRUE(results->windowFlags() & Qt::Tool);
  EXPECT_EQ(results->geometry().topLeft(), QPoint(40, 80)) << "the saved rectangle is not applied";
  EXPECT_EQ(results->windowTitle(),
            QStringLiteral("ｸｴﾘｰ結果 - \"word\" (1000個見つかりました) 個数の限度を超えたので中止しました"));
  EXPECT_TRUE(doc->m_bQueryHighlight);
  EXPECT_EQ(results->List()->Model().rowCount(), 1000);
  // Takes away the highlight only; the window is still expected to be visible further down.
  app_->SendCommand(32999);
  EXPECT_FALSE(doc->m_bQueryHighlight);

  app_->SendCommand(32829);
  app_->SendCommand(32938);
  ASSERT_TRUE(Frame().IsQueryResultsVisible() && Frame().IsAddressBookVisible() && Frame().IsPropertiesVisible());
  // Each press hides one window: the query results, then the address book, then the properties.
  PressEscape();
  EXPECT_FALSE(Frame().IsQueryResultsVisible());
  EXPECT_TRUE(Frame().IsAddressBookVisible());
  PressEscape();
  EXPECT_FALSE(Frame().IsAddressBookVisible());
  EXPECT_TRUE(Frame().IsPropertiesVisible());
  PressEscape();
  EXPECT_FALSE(Frame().IsPropertiesVisible());
  // The closing box only hides; the archive asks its rectangle.
  app_->SendCommand(32995);
  results->close();
  EXPECT_EQ(Frame().QueryResultsWindow(), results);
  RECT rc{};
  EXPECT_TRUE(Frame().GetQueryResultsWindow(&rc));
  EXPECT_EQ(rc.left, results->geometry().left());
  // The empty hits must not stay in the document, which the next test uses too.
  doc->m_queryResults.clear();
}

TEST_F(FloatingWindowsTest, AJumpShowsTheHitInTheBrowserAndTakesItsImageAgain) {
  CNifDoc* doc = app_->Document();
  ASSERT_NE(doc, nullptr);
  // Every list opened here is paired with the ReleasePlaceList at the end; mail is not used after
  // that.
  CItemArray* mail = doc->OpenPlaceListAt(2);
  ASSERT_NE(mail, nullptr);
  // With at least two mails the last one has an index of 1 or more, so a browser that simply stops
  // at its first row does not pass.
  ASSERT_GT(mail->GetCount(), 1);
  const int entry = mail->GetCount() - 1;
  // Noted before the jump, since opening the mail marks it as read.
  const bool wasRead = mail->IsRead(entry);
  // A hit names its place and item by unique id, so the jump has to find tree index 2 and the row
  // again from the ids.
  doc->m_queryResults = {CQueryHit{doc->GetPlaceUniqueId(2), mail->GetUniqueId(entry)}};
  Frame().ShowQueryResults(true);
  CQueryResultList* list = Frame().QueryResultsWindow()->List();
  // Taken while the mail is still unread, to compare with the row after the jump.
  const int unreadImage = list->Model().RowAt(0)->image;
  app_->SendCommand(32997);  // the next result: the first, opened
  // Lets queued events run before the browser is looked at.
  QApplication::processEvents();
  CSplitterFrame* browser = Frame().Children().ActiveBrowser();
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->GetTreeIndex(), 2);
  EXPECT_EQ(browser->GetCurrentIndex(), entry);
  EXPECT_TRUE(mail->IsRead(entry));
  // The row must show the item's present icon; one that kept the image from when the list was
  // filled would still have unreadImage.
  EXPECT_EQ(list->Model().RowAt(0)->image, mail->GetIconIndex(entry, FALSE, FALSE));
  if (!wasRead) {
    EXPECT_NE(list->Model().RowAt(0)->image, unreadImage);
  }
  EXPECT_FALSE(wasRead) << "the first-run mail starts unread";
  doc->ReleasePlaceList(mail);
  doc->m_queryResults.clear();
  Frame().HideQueryResults();
}
