// The views that show their selection in the real properties window: the
// place tree of a browser, the terminal and the event log, and the main
// window's properties command, in the real program object offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <memory>
#include <string>

#include "StandInPanes.h"
#include "dialogs/gui/ModelessPropSheet.h"
#include "platform/File.h"
#include "platform/Settings.h"
#include "shell/gui/ChildFrameShell.h"
#include "shell/gui/FloatingFrames.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/PlaceView.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/SubView.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/QtUiServices.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "store/ProgramUser.h"
#include "support/TempDir.h"

namespace {

// The user and password serve twice: PrepareProgramUser() sets the user up with them, and the
// command line passes them to the program as "ABC12345;pw-1".
constexpr char kUser[] = "ABC12345";
constexpr char kPassword[] = "pw-1";

// A main page that keeps the last request's values.
class StandInPage final : public CPropertyItemPage {
 public:
  // The template ID is derived from the kind, so each registered kind gets a page with an ID of
  // its own.
  explicit StandInPage(PropPage kind) : CPropertyItemPage(20000 + static_cast<UINT>(kind)) {}
  const gui::HelpIdPair* GetHelpIds() const override {
    static const gui::HelpIdPair table[] = {{0, 0}};
    return table;
  }
};

class Factory final : public BrowserPaneFactory {
 public:
  QWidget* MakePane(int code, CSplitterFrame& frame) override {
    switch (code) {
      case kPlacePane: return new CPlaceView(*CQuorvelApp::Instance()->Document(), frame, nullptr);
      case kSubjectPane: return new CSubView(*CQuorvelApp::Instance()->Document(), frame, nullptr);
      case kMessagePane: return new standin::MessagePane(frame);
      default: return new standin::EnclosurePane(frame);
    }
  }
};

// One program object serves the whole suite, so the properties window and the stored places
// outlive a single test. Tests therefore begin and end with CloseChildren(), and one that adds a
// place leaves it in the tree for those that follow.
class PropertiesCallersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new qvtest::TempDir;
    qv::Settings::ResetAppForTesting();
    const std::string data = dir_->file("data");
    ASSERT_TRUE(qvtest::PrepareProgramUser(data, kUser, kPassword));
    // The arguments are static because app_ is used long after this function returns.
    static int argc = 2;
    static std::string arg0 = "quorvel";
    static std::string arg1 = std::string(kUser) + ";" + kPassword;
    static char* argv[] = {arg0.data(), arg1.data(), nullptr};
    // A message box gets its default answer at once. Without the hook a box shown at start or exit
    // would wait for a user who is not there.
    gui::QtUiServices::SetTestHook(
        [](const gui::BoxRecord& box) { return gui::QtUiServices::DefaultAnswer(box.type); });
    // Registered before InitInstance(), so the page makers are in place once the program can show
    // a selection. The kind is captured by value because the maker can run after the loop variable
    // is gone.
    for (PropPage kind : {PropPage::Root, PropPage::Forum, PropPage::ForumMes, PropPage::Term, PropPage::EventLog,
                          PropPage::MailRead, PropPage::MailReceived}) {
      CModelessPropSheet::RegisterPage(kind, [kind] { return new StandInPage(kind); });
    }
    // The document is looked up when the lambda is called and not here, since the program object
    // is created only on the next line.
    RegisterPropertiesWindow([] { return CQuorvelApp::Instance()->Document(); });
    app_ = new CQuorvelApp(argc, argv, CQuorvelApp::Options{QUORVEL_BUILD_DIR});
    ASSERT_TRUE(app_->InitInstance());
    // The factory has to be set before a test calls NewBrowser(). It is a static member, so it
    // lasts longer than the main frame that refers to it.
    app_->MainFrame()->Children().SetPaneFactory(&factory_);
  }
  // The reverse of the setup: the program shuts down while its boxes are still answered by the
  // hook, and the temporary folder goes last because the user's data lies in it.
  static void TearDownTestSuite() {
    app_->ExitInstance();
    delete app_;
    gui::QtUiServices::SetTestHook(nullptr);
    CPropertyFrame::SetSheetMaker(nullptr);
    delete dir_;
  }

  static CMainFrame& Frame() { return *app_->MainFrame(); }
  static CNifDoc& Doc() { return *app_->Document(); }
  // Command 32829 is the properties command, so calling this both opens the window and makes it
  // ask the active view. The sheet belongs to the window and is only borrowed here.
  static CModelessPropSheet& Sheet() {
    app_->SendCommand(32829);
    CPropertyFrame* window = Frame().PropertiesWindow();
    EXPECT_NE(window, nullptr);
    return *window->findChild<CModelessPropSheet*>();
  }
  static void Focus(QWidget* widget) {
    QApplication::setActiveWindow(&Frame());
    widget->setFocus(Qt::OtherFocusReason);
    // The event is also sent by hand, because setFocus() raises none for a widget that already has
    // the focus, and the view's handler has to run in that case too.
    QFocusEvent focus(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(widget, &focus);
  }
  static void CloseChildren() {
    // findChildren() returns a list of its own, so deleting the windows does not disturb the loop.
    // The events handled afterwards let the frame settle before the next step.
    for (QMdiSubWindow* child : Frame().findChildren<QMdiSubWindow*>()) delete child;
    QApplication::processEvents();
  }

  static qvtest::TempDir* dir_;
  static CQuorvelApp* app_;
  static Factory factory_;
};

qvtest::TempDir* PropertiesCallersTest::dir_ = nullptr;
CQuorvelApp* PropertiesCallersTest::app_ = nullptr;
Factory PropertiesCallersTest::factory_;

TEST_F(PropertiesCallersTest, ThePlaceTreeShowsItsCaretPlaceWhileItIsTheActiveView) {
  CloseChildren();
  CModelessPropSheet& sheet = Sheet();
  EXPECT_EQ(sheet.ShownKey(), 256) << "no child window: nothing with properties";
  // The store takes titles as CP932 bytes, so the Unicode text is converted first. A failed
  // conversion gives an empty title.
  const std::string title = gui::ToCp932(QStringLiteral("テスト")).value_or("");
  const int forum = Doc().InsertPlace(5, "FTEST", title.c_str(), KIND_FORUM, "");
  CItemArray& tree = Doc().GetPlaceTree();
  // Inserting the forum also creates its conference folder, and the room must be added below that.
  // The row numbers returned here are what SelectPlace() takes and ShownIndex() reports.
  const int folder = tree.FindChildOfKind(forum, KIND_CONFERENCE_FOLDER);
  const int room = tree.AddItem(folder, 3, 0, "FTEST", "room 3", KIND_CONFERENCE, 0, FILETIME{}, "", "", 0, 0);

  CSplitterFrame* browser = Frame().Children().NewBrowser();
  ASSERT_NE(browser, nullptr);
  auto* view = dynamic_cast<CPlaceView*>(browser->GetPlaceView());
  ASSERT_NE(view, nullptr);
  // Pending events of the new window are handled first, so that they cannot move the focus after
  // Focus() has set it.
  QApplication::processEvents();
  Focus(view);
  ASSERT_TRUE(view->SelectPlace(forum));
  // No command was sent since the caret moved: the active place view updates the sheet by itself.
  EXPECT_EQ(sheet.ShownKey(), KIND_FORUM);
  EXPECT_EQ(sheet.Target().ShownIndex(), forum);
  EXPECT_EQ(sheet.FrameTitle(), QStringLiteral("ﾌｫｰﾗﾑのﾌﾟﾛﾊﾟﾃｨ"));
  ASSERT_TRUE(view->SelectPlace(room));
  EXPECT_EQ(sheet.ShownKey(), KIND_CONFERENCE);
  EXPECT_EQ(sheet.Target().ShownIndex(), room);

  // Another pane active: the caret still moves the frame, not the window.
  browser->ActivatePane(kSubjectPane);
  QApplication::processEvents();
  ASSERT_TRUE(view->SelectPlace(forum));
  EXPECT_EQ(sheet.ShownKey(), KIND_CONFERENCE);
  // The properties command asks the active pane again: the place pane shows its caret.
  browser->ActivatePane(kPlacePane);
  app_->SendCommand(32829);
  EXPECT_EQ(sheet.ShownKey(), KIND_FORUM);
  CloseChildren();
}

TEST_F(PropertiesCallersTest, TheSubjectTreeShowsItsEntryWhileAnEntryPaneIsActive) {
  CloseChildren();
  CModelessPropSheet& sheet = Sheet();
  // A row number of the place tree, passed to SelectPlace() as it is.
  constexpr int kReceivedMail = 2;
  CSplitterFrame* browser = Frame().Children().NewBrowser();
  ASSERT_NE(browser, nullptr);
  auto* places = dynamic_cast<CPlaceView*>(browser->GetPlaceView());
  auto* subjects = dynamic_cast<CSubView*>(browser->GetSubjectView());
  ASSERT_TRUE(places && subjects);
  QApplication::processEvents();
  Focus(places);
  ASSERT_TRUE(places->SelectPlace(kReceivedMail));
  // The key is kept instead of a fixed number, since the later checks only need to tell the place
  // from the entry.
  const int placeKey = sheet.ShownKey();
  browser->ActivatePane(kSubjectPane);
  QApplication::processEvents();
  ASSERT_TRUE(subjects->SelectEntry(1)) << "the first-run welcome mail";
  EXPECT_NE(sheet.ShownKey(), placeKey);
  EXPECT_EQ(sheet.Target().ShownIndex(), 1);
  EXPECT_EQ(sheet.FrameTitle(), QStringLiteral("受信ﾒｰﾙのﾌﾟﾛﾊﾟﾃｨ"));

  // The place pane active: the properties command shows the place again,
  // and with the message pane active the entry comes back.
  browser->ActivatePane(kPlacePane);
  app_->SendCommand(32829);
  EXPECT_EQ(sheet.ShownKey(), placeKey);
  browser->ActivatePane(kMessagePane);
  app_->SendCommand(32829);
  EXPECT_EQ(sheet.Target().ShownIndex(), 1);
  EXPECT_NE(sheet.ShownKey(), placeKey);
  CloseChildren();
}

TEST_F(PropertiesCallersTest, TheTerminalAndTheEventLogShowTheirOwnPages) {
  CloseChildren();
  CModelessPropSheet& sheet = Sheet();
  // Command 32781 opens the terminal as the active child, so ActiveFrame() right after it is the
  // terminal. Command 32842 below does the same for the event log.
  app_->SendCommand(32781);
  CMyChildFrame* terminal = Frame().Children().ActiveFrame();
  ASSERT_NE(terminal, nullptr);
  Focus(terminal->widget());
  // Focus alone brings up the terminal's page, 258, with no properties command in between.
  EXPECT_EQ(sheet.ShownKey(), 258);
  EXPECT_EQ(sheet.FrameTitle(), QStringLiteral("ﾀｰﾐﾅﾙのﾌﾟﾛﾊﾟﾃｨ"));
  app_->SendCommand(32842);
  app_->SendCommand(32829);
  EXPECT_EQ(sheet.ShownKey(), 259) << "the command asks the active event log";
  delete Frame().Children().ActiveFrame();
  // The terminal is activated explicitly, so the test does not depend on which child becomes
  // active once the event log is deleted.
  Frame().findChild<QMdiArea*>()->setActiveSubWindow(terminal);
  QApplication::processEvents();
  // A null request empties the sheet to key 256. Activating the terminal may already have shown
  // its page, so without this step the final 258 would not prove that the command asked it.
  sheet.ShowItemProperties(nullptr, nullptr);
  ASSERT_EQ(sheet.ShownKey(), 256);
  app_->SendCommand(32829);
  EXPECT_EQ(sheet.ShownKey(), 258) << "and the terminal when it is active again";
  CloseChildren();
}

}  // namespace
