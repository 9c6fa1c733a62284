// The customize sheet and the browser display sheet from the real main
// window on a first-run user, offscreen: the customize sheet's OK breaks the
// open compositions again and gives the views the new font; the display
// sheet's OK without changes keeps the window, a new layout builds the
// browser again and new tree options reach the trees.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>

#include <functional>
#include <string>

#include "dialogs/gui/BrowserDisplaySheet.h"
#include "dialogs/gui/CustomizePages.h"
#include "dialogs/gui/CustomizeSheet.h"
#include "dialogs/gui/FontDialog.h"
#include "dialogs/gui/kit/PropertySheet.h"
#include "platform/File.h"
#include "platform/Settings.h"
#include "shell/gui/ChildFrameShell.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/SubView.h"
#include "shell/gui/base/CommandRouter.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/QtUiServices.h"
#include "store/ComposedDocument.h"
#include "store/Item.h"
#include "store/NifDoc.h"
#include "store/ProgramUser.h"
#include "support/TempDir.h"
#include "textview/gui/TextView.h"

namespace {

constexpr char kUser[] = "ABC12345";
constexpr char kPassword[] = "pw-1";
constexpr UINT kNewBrowser = 32923;
constexpr UINT kDisplay = 32864;

// Must be called before the command that opens the sheet. The zero timer fires only once an event
// loop runs, which is the modal sheet's own loop, so f acts on the open sheet while the caller is
// still blocked in the command. f has to end with accept or reject, or the command doesn't return.
// If no sheet is open, the failed assertion leaves only the lambda.
void OnSheet(std::function<void(CMyPropertySheet&)> f) {
  QTimer::singleShot(0, [f] {
    auto* sheet = dynamic_cast<CMyPropertySheet*>(QApplication::activeModalWidget());
    ASSERT_NE(sheet, nullptr);
    f(*sheet);
  });
}

// Looks the control up by its id on the given page and clicks it as a user would. The page stays
// active afterwards, which matters to tests that check the remembered page. A missing button fails
// the test but returns only from this helper.
void Click(CMyPropertySheet& sheet, int page, int id) {
  sheet.SetActivePage(page);
  auto* button = dynamic_cast<QAbstractButton*>(sheet.GetPage(page)->Control(id));
  ASSERT_NE(button, nullptr) << id;
  button->click();
}

// One application and one data folder serve the whole suite, so a test sees what earlier ones left
// in the document. SetUp resets only the frames and the browser's class state.
class SettingsWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new qvtest::TempDir;
    qv::Settings::ResetAppForTesting();
    const std::string data = dir_->file("data");
    // The user must exist on disk before InitInstance, which gets the name and password through
    // the argument "ABC12345;pw-1".
    ASSERT_TRUE(qvtest::PrepareProgramUser(data, kUser, kPassword));
    // Static, so that the argument count and strings outlive this function, as the application
    // object does.
    static int argc = 2;
    static std::string arg0 = "quorvel";
    static std::string arg1 = std::string(kUser) + ";" + kPassword;
    static char* argv[] = {arg0.data(), arg1.data(), nullptr};
    // A message box that no test expects is recorded as a failure and answered with its default,
    // so the run goes on instead of waiting for a user.
    gui::QtUiServices::SetTestHook([](const gui::BoxRecord& box) {
      ADD_FAILURE() << "unexpected box: " << box.text.toStdString();
      return gui::QtUiServices::DefaultAnswer(box.type);
    });
    app_ = new CQuorvelApp(argc, argv, CQuorvelApp::Options{QUORVEL_BUILD_DIR});
    ASSERT_TRUE(app_->InitInstance());
    RegisterBrowserDisplaySheet();
    RegisterCustomizeSheet();
  }
  // The application goes first, while the hook and the data folder it works with still exist.
  static void TearDownTestSuite() {
    app_->ExitInstance();
    delete app_;
    gui::QtUiServices::SetTestHook(nullptr);
    delete dir_;
  }
  void SetUp() override {
    Children().CloseAllFrames();
    // A default state keeps the layout, sort key and last sheet page chosen by one test from
    // reaching the next.
    CSplitterFrame::SetClassState(&Doc(), CBrowserState{});
    Frame().resize(1000, 760);
    Frame().show();
    QApplication::processEvents();
  }
  CMainFrame& Frame() { return *app_->MainFrame(); }
  ChildFrameShell& Children() { return Frame().Children(); }
  CNifDoc& Doc() { return *app_->Document(); }
  CSplitterFrame* NewBrowser() {
    EXPECT_TRUE(Frame().Commands().Execute(kNewBrowser));
    QApplication::processEvents();
    return Children().ActiveBrowser();
  }
  // Opens the display sheet on this browser and returns the browser that is active afterwards: the
  // same pointer if the window was kept, another one if it was built again. OnSheet must have
  // queued the steps before this call.
  CSplitterFrame* Display(CSplitterFrame* browser) {
    browser->OnCommand(kDisplay);
    QApplication::processEvents();
    QApplication::processEvents();
    return Children().ActiveBrowser();
  }

  static qvtest::TempDir* dir_;
  static CQuorvelApp* app_;
};

qvtest::TempDir* SettingsWindowTest::dir_ = nullptr;
CQuorvelApp* SettingsWindowTest::app_ = nullptr;

TEST_F(SettingsWindowTest, OkWithoutChangesKeepsTheWindowAndItsTrees) {
  CSplitterFrame* browser = NewBrowser();
  ASSERT_NE(browser, nullptr);
  const CBrowserState before = CSplitterFrame::ClassState(&Doc());
  // Kept to compare addresses later: the same pointer after OK shows that the tree view wasn't
  // replaced.
  QWidget* subject = browser->GetSubjectView();
  OnSheet([](CMyPropertySheet& sheet) {
    EXPECT_EQ(sheet.GetPageCount(), 3);
    // The layout buttons have consecutive ids from 206, so the id is 206 plus the layout number;
    // layout 0 is the default state set in SetUp.
    EXPECT_TRUE(dynamic_cast<QRadioButton*>(sheet.GetPage(0)->Control(206 + 0))->isChecked());
    sheet.SetActivePage(2);
    sheet.accept();
  });
  EXPECT_EQ(Display(browser), browser) << "not re-created";
  EXPECT_EQ(browser->GetSubjectView(), subject);
  EXPECT_EQ(Children().Frames().size(), 1u);
  const CBrowserState after = CSplitterFrame::ClassState(&Doc());
  EXPECT_EQ(after.m_nLayout, before.m_nLayout);
  EXPECT_EQ(after.m_nDisplayPage, 2) << "the last active page";

  // Cancel remembers the page only.
  OnSheet([](CMyPropertySheet& sheet) {
    EXPECT_EQ(sheet.GetActiveIndex(), 2);
    // 209 is 206 + 3, so this picks layout 3. The reject below must drop that choice and still
    // store page 1 as the last active one.
    Click(sheet, 0, 209);
    sheet.SetActivePage(1);
    sheet.reject();
  });
  EXPECT_EQ(Display(browser), browser);
  EXPECT_EQ(CSplitterFrame::ClassState(&Doc()).m_nLayout, before.m_nLayout);
  EXPECT_EQ(CSplitterFrame::ClassState(&Doc()).m_nDisplayPage, 1);
}

TEST_F(SettingsWindowTest, ANewSortKeyInTheSameLayoutRefillsThisTree) {
  CSplitterFrame* browser = NewBrowser();
  ASSERT_NE(browser, nullptr);
  auto* subject = dynamic_cast<CSubView*>(browser->GetSubjectView());
  ASSERT_NE(subject, nullptr);
  OnSheet([](CMyPropertySheet& sheet) {
    Click(sheet, 2, 234);  // by date
    Click(sheet, 2, 247);  // reversed
    sheet.accept();
  });
  EXPECT_EQ(Display(browser), browser);
  // The view pointer was taken before the sheet opened, so this also shows that the new options
  // reached the existing tree.
  EXPECT_EQ(subject->Options().sortKey, 5);
  EXPECT_TRUE(subject->Options().reverse);
  EXPECT_EQ(CSplitterFrame::ClassState(&Doc()).m_nSubjectSortKey, 5);
}

TEST_F(SettingsWindowTest, ANewLayoutBuildsTheBrowserAgainWithTheNewOptions) {
  CSplitterFrame* browser = NewBrowser();
  ASSERT_NE(browser, nullptr);
  const int layout = browser->Layout();
  // Becomes null when the frame is destroyed. The raw browser pointer mustn't be used after
  // Display, since the new layout deletes that window.
  const QPointer<CSplitterFrame> old(browser);
  auto* places = dynamic_cast<PlacePaneApi*>(browser->GetPlaceView());
  ASSERT_NE(places, nullptr);
  ASSERT_TRUE(places->SelectPlace(1));
  QApplication::processEvents();
  const int place = browser->GetTreeIndex();
  // Picks a layout that differs from the current one whatever that is: 3 becomes 1, anything else
  // becomes 3. From layout 0 the button clicked below is 209.
  const int wanted = layout == 3 ? 1 : 3;
  OnSheet([wanted](CMyPropertySheet& sheet) {
    Click(sheet, 0, 206 + wanted);
    Click(sheet, 2, 230);  // by title
    sheet.accept();
  });
  CSplitterFrame* again = Display(browser);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(old.isNull()) << "the old window is gone";
  EXPECT_EQ(Children().Frames().size(), 1u);
  EXPECT_EQ(again->Layout(), wanted);
  EXPECT_EQ(again->GetTreeIndex(), place) << "the place it showed";
  auto* subject = dynamic_cast<CSubView*>(again->GetSubjectView());
  ASSERT_NE(subject, nullptr);
  EXPECT_EQ(subject->Options().sortKey, 2);
  const CBrowserState state = CSplitterFrame::ClassState(&Doc());
  EXPECT_EQ(state.m_nLayout, wanted);
  int first = 0, second = 0;
  again->GetPaneSizes(&first, &second);
  EXPECT_GT(first, 0) << "the layout's default sizes";
  EXPECT_GT(second, 0);
}

TEST_F(SettingsWindowTest, CustomizeOkBreaksCompositionsAgainAndGivesTheViewsTheFont) {
  CSplitterFrame* browser = NewBrowser();
  ASSERT_NE(browser, nullptr);
  std::string paragraph;
  // Forty times five characters give one paragraph of 200 characters without a line break, so the
  // row count depends on the margin alone.
  for (int i = 0; i < 40; ++i) paragraph += "word ";
  // The file must be in the user folder before OpenComposedDoc, which finds it by the number 1 in
  // its name.
  qvtest::WriteFileBytes(Doc().GetUserFolder() + "~C000001.MSG", paragraph + "\r\n");
  ComposedDocument* composition = Doc().OpenComposedDoc(1, KIND_POST_TO_SEND);
  ASSERT_NE(composition, nullptr);
  const int rows = composition->GetRowCount();
  // Sets the document's value and keeps a copy. The later comparison shows that OK leaves a
  // setting alone when its page wasn't edited.
  const int timeout = Doc().m_nTimeout = 1500;

  // Cancel keeps every setting.
  OnSheet([](CMyPropertySheet& sheet) {
    dynamic_cast<CRangeSpinBox*>(sheet.GetPage(0)->Control(178))->Edit()->setText(QStringLiteral("30"));
    sheet.reject();
  });
  EXPECT_TRUE(Frame().Commands().Execute(32833));
  EXPECT_EQ(composition->GetRowCount(), rows);

  OnSheet([](CMyPropertySheet& sheet) {
    EXPECT_EQ(sheet.windowTitle(), gui::LoadText(1045));
    dynamic_cast<CRangeSpinBox*>(sheet.GetPage(0)->Control(178))->Edit()->setText(QStringLiteral("30"));
    sheet.SetActivePage(5);
    // A second timer is queued from inside the first because the click below blocks in the font
    // dialog's own loop. This lambda runs there and accepts the dialog; only then does the click
    // return and the sheet get accepted.
    QTimer::singleShot(0, [] {
      auto* dialog = dynamic_cast<CMyFontDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* face = dynamic_cast<QComboBox*>(dialog->Control(1136));
      auto* size = dynamic_cast<QComboBox*>(dialog->Control(1138));
      // findText gives -1 for a missing face, which clears the selection, so this test needs the
      // IPAGothic font installed.
      face->setCurrentIndex(face->findText(QStringLiteral("IPAGothic")));
      size->setCurrentIndex(size->findText(QStringLiteral("14")));
      dialog->accept();
    });
    dynamic_cast<QAbstractButton*>(sheet.GetPage(5)->Control(214))->click();
    sheet.accept();
  });
  EXPECT_TRUE(Frame().Commands().Execute(32833));
  QApplication::processEvents();
  EXPECT_EQ(Doc().GetEditorSettings()->marginNormal, 30);
  EXPECT_GT(composition->GetRowCount(), rows) << "broken again at the narrower width";
  EXPECT_EQ(Doc().m_nTimeout, timeout) << "not edited";
  const QFontInfo info(CTextView::Statics().normal);
  EXPECT_EQ(info.family(), QStringLiteral("IPAGothic"));
  // 14 points at 96 dots per inch are 14 * 96 / 72 = 18.67 pixels, rounded to 19.
  EXPECT_EQ(info.pixelSize(), 19);
  EXPECT_STREQ(Doc().m_lfText.lfFaceName, "IPAGothic");
}

}  // namespace
