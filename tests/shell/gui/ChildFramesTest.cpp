// Child windows in the real main window on a first-run user, offscreen: the
// remembered show state, numbered titles, tiling, the saved window list in
// stacking order and browsers saved and re-created with their 22 values.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <memory>
#include <string>

#include "StandInPanes.h"
#include "platform/File.h"
#include "platform/Settings.h"
#include "shell/core/Placement.h"
#include "shell/gui/ChildFrameShell.h"
#include "shell/gui/EventLogView.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/base/CommandRouter.h"
#include "shell/gui/base/QtUiServices.h"
#include "store/NifDoc.h"
#include "support/TempDir.h"

namespace {

constexpr char kUser[] = "ABC12345";
constexpr char kPassword[] = "pw-1";

// One application and one data folder serve the whole suite, so tests see what earlier ones left
// in the archive. SetUp resets only the frames, the pane factory and the remembered states.
class ChildFramesTest : public ::testing::Test {
 protected:
  // The order matters: the settings must point at the temporary folder before a document is
  // opened, and the user's archive is opened and closed once before the application starts on the
  // same user.
  static void SetUpTestSuite() {
    dir_ = new qvtest::TempDir;
    qv::Settings::ResetAppForTesting();
    data_ = dir_->file("data");
    qv::File::CreateFolder(data_);
    qv::Settings::App().WriteString("Settings", "BasePath", data_);
    qv::Settings::App().WriteInt("Load", "TAPI", 0);
    {
      CNifDoc doc;
      doc.SetSettings(&qv::Settings::App());
      ASSERT_TRUE(doc.OnOpenDocument(Path(), Request()));
      doc.OnCloseDocument();
    }
    // Static, because the application goes on using argc and argv after this function has
    // returned.
    static int argc = 2;
    static std::string arg0 = "quorvel";
    // User and password travel as one argument joined by a semicolon, here "ABC12345;pw-1".
    static std::string arg1 = std::string(kUser) + ";" + kPassword;
    static char* argv[] = {arg0.data(), arg1.data(), nullptr};
    // Installed before InitInstance, so a message box during start-up fails the suite too. The
    // default answer keeps the run from waiting for a click.
    gui::QtUiServices::SetTestHook([](const gui::BoxRecord& box) {
      ADD_FAILURE() << "unexpected box: " << box.text.toStdString();
      return gui::QtUiServices::DefaultAnswer(box.type);
    });
    app_ = new CQuorvelApp(argc, argv, CQuorvelApp::Options{QUORVEL_BUILD_DIR});
    ASSERT_TRUE(app_->InitInstance());
  }
  // The temporary folder goes last, since the application still has its files there while it shuts
  // down.
  static void TearDownTestSuite() {
    app_->ExitInstance();
    delete app_;
    gui::QtUiServices::SetTestHook(nullptr);
    delete dir_;
  }
  static std::string Path() { return data_ + "/" + kUser + "/" + kUser + ".NIF"; }
  // The one static request is filled in again on each call, so a change made by a caller doesn't
  // last. data_ has to be set before the first call.
  static CNifDoc::OpenRequest& Request() {
    static CNifDoc::OpenRequest request;
    request.dataFolder = data_;
    request.password = kPassword;
    request.hasPassword = true;
    return request;
  }

  // The application outlives each test, so its frames are closed here. The factory pointer is
  // cleared because it refers to a local of the test that set it, and the show state and browser
  // state are kept outside the frames.
  void SetUp() override {
    Children().CloseAllFrames();
    Children().SetPaneFactory(nullptr);
    CMyChildFrame::ResetChildState();
    CSplitterFrame::SetClassState(&Doc(), CBrowserState{});
    Frame().resize(1000, 760);
    Frame().show();
    QApplication::processEvents();
  }
  CMainFrame& Frame() { return *app_->MainFrame(); }
  ChildFrameShell& Children() { return Frame().Children(); }
  CNifDoc& Doc() { return *app_->Document(); }
  // Sends a command the way a menu would and returns the frame that is active afterwards: the new
  // one after a new-window command. The tiling tests ignore the result.
  CMyChildFrame* Run(UINT id) {
    EXPECT_TRUE(Frame().Commands().Execute(id)) << id;
    QApplication::processEvents();
    return Children().ActiveFrame();
  }
  // The saved windows as a fresh open of the archive reads them.
  std::vector<CWindowRecord> SaveAndReadBack(std::array<DWORD, 20>* defaults = nullptr) {
    EXPECT_TRUE(Doc().OnSaveDocument(Doc().GetPathName()));
    // A second document reads the same path, so the values compared come from the file and not
    // from the live document's memory.
    CNifDoc other;
    other.SetSettings(&qv::Settings::App());
    EXPECT_TRUE(other.OnOpenDocument(Path(), Request()));
    // Copied out before the records are cleared and the document is closed.
    std::vector<CWindowRecord> records(other.m_windowRecords.begin(), other.m_windowRecords.end());
    if (defaults) *defaults = other.m_dwBrowserDefaults;
    other.ClearWindowRecords();
    other.OnCloseDocument();
    return records;
  }

  static qvtest::TempDir* dir_;
  static std::string data_;
  static CQuorvelApp* app_;
};

qvtest::TempDir* ChildFramesTest::dir_ = nullptr;
std::string ChildFramesTest::data_;
CQuorvelApp* ChildFramesTest::app_ = nullptr;

TEST_F(ChildFramesTest, TheNextFrameTakesTheLastShowState) {
  CMyChildFrame* a = Run(32924);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->isMaximized());
  a->showMaximized();
  // 3 is SW_SHOWMAXIMIZED and the 1 below is SW_SHOWNORMAL.
  EXPECT_EQ(CMyChildFrame::RememberedShowState(), 3);
  CMyChildFrame* b = Run(32924);
  EXPECT_TRUE(b->isMaximized());
  b->showNormal();
  EXPECT_EQ(CMyChildFrame::RememberedShowState(), 1);
  // A different kind of frame, the event log, so this also shows that the kinds share one
  // remembered state.
  CMyChildFrame* c = Run(32925);
  EXPECT_FALSE(c->isMaximized());
  // The normal rectangle is kept while maximised.
  const QRect normal = c->geometry();
  c->showMaximized();
  EXPECT_EQ(c->NormalRect(), normal);
  const WINDOWPLACEMENT p = c->GetPlacement();
  EXPECT_EQ(p.showCmd, SW_SHOWMAXIMIZED);
  EXPECT_EQ(p.rcNormalPosition.right - p.rcNormalPosition.left, normal.width());
}

TEST_F(ChildFramesTest, TerminalTitlesAreNumberedWhenThereAreSeveral) {
  CMyChildFrame* first = Run(32924);
  EXPECT_EQ(first->windowTitle(), QString::fromUtf8("ﾀｰﾐﾅﾙ"));
  CMyChildFrame* second = Run(32924);
  // Opening the second terminal renames the first one as well.
  EXPECT_EQ(first->windowTitle(), QString::fromUtf8("ﾀｰﾐﾅﾙ:1"));
  EXPECT_EQ(second->windowTitle(), QString::fromUtf8("ﾀｰﾐﾅﾙ:2"));
  CMyChildFrame* log = Run(32925);
  EXPECT_EQ(log->windowTitle(), QString::fromUtf8("ｲﾍﾞﾝﾄ ﾛｸﾞ"));
  EXPECT_NE(dynamic_cast<CEventLogView*>(log->widget()), nullptr) << "the event-log frame holds its view";
  delete first;
  QApplication::processEvents();
  // With one terminal left the number is dropped again.
  EXPECT_EQ(second->windowTitle(), QString::fromUtf8("ﾀｰﾐﾅﾙ"));
  // 32781 brings the open terminal forward rather than making another.
  log->ActivateFrame(-1);
  EXPECT_EQ(Run(32781), second);
  // The second terminal and the log; 32781 has added nothing.
  EXPECT_EQ(Children().Frames().size(), 2u);
}

TEST_F(ChildFramesTest, TilingFillsTheAreaWithoutOverlap) {
  for (int i = 0; i < 3; ++i) Run(32924);
  const QRect area = Frame().MdiArea()->viewport()->rect();
  // 57651 gives each window the full width, one above the other; 57652 gives each the full height,
  // side by side.
  for (UINT command : {57651u, 57652u}) {
    SCOPED_TRACE(command);
    Run(command);
    const QList<QMdiSubWindow*> windows = Frame().MdiArea()->subWindowList();
    int covered = 0;
    for (QMdiSubWindow* w : windows) {
      EXPECT_TRUE(area.contains(w->geometry()));
      for (QMdiSubWindow* other : windows)
        if (other != w) {
          EXPECT_FALSE(w->geometry().intersects(other->geometry()));
        }
      covered += w->width() * w->height();
      EXPECT_EQ(command == 57651 ? w->width() : w->height(), command == 57651 ? area.width() : area.height());
    }
    // Every window lies inside the area and none overlap, so equal sums mean there is no gap. In a
    // 900 by 600 area, three rows of 200 give 3 x 180000 = 540000, the whole area.
    EXPECT_EQ(covered, area.width() * area.height());
  }
  // Minimised frames line up along the bottom.
  for (QMdiSubWindow* w : Frame().MdiArea()->subWindowList()) w->showMinimized();
  Run(57649);
  for (QMdiSubWindow* w : Frame().MdiArea()->subWindowList()) EXPECT_EQ(w->geometry().bottom(), area.bottom());
}

TEST_F(ChildFramesTest, TheTopmostFrameIsSavedFirst) {
  CMyChildFrame* terminal = Run(32924);
  CMyChildFrame* log = Run(32925);
  // The log is opened last and would be on top, so the terminal is activated afterwards to make
  // stacking order differ from creation order.
  log->showMinimized();
  terminal->ActivateFrame(-1);  // the terminal comes on top
  const std::vector<CWindowRecord> records = SaveAndReadBack();
  ASSERT_EQ(records.size(), 2u);
  // Types are the numbers Kind() returns: 2 for the terminal, 3 for the event log.
  EXPECT_EQ(records[0].m_nType, 2);
  EXPECT_EQ(records[1].m_nType, 3);
  EXPECT_EQ(records[1].m_placement.showCmd, SW_SHOWMINIMIZED);
  for (CMyChildFrame* f : Children().Frames()) EXPECT_EQ(f->WindowNumber(), 0);

  // Re-created from the records, each takes its saved placement.
  QMdiArea area;
  area.resize(1000, 700);
  // A separate area and shell, so that the application's own frames stay as they are.
  ChildFrameShell shell(area);
  CNifDoc other;
  other.SetSettings(&qv::Settings::App());
  ASSERT_TRUE(other.OnOpenDocument(Path(), Request()));
  shell.SetDocument(&other);
  ASSERT_EQ(shell.Frames().size(), 2u);
  // Records run from the top down and frames the other way: records[1], the log, is Frames()[0],
  // while the terminal comes last and ends up active.
  EXPECT_EQ(shell.Frames()[0]->Kind(), 3);
  EXPECT_TRUE(shell.Frames()[0]->isMinimized());
  EXPECT_EQ(shell.Frames()[1]->Kind(), 2);
  const RECT& r = records[0].m_placement.rcNormalPosition;
  // RECT holds edges and QRect takes a size, so width and height are differences: left 10 and
  // right 510 give 500.
  EXPECT_EQ(shell.Frames()[1]->geometry(), QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
  EXPECT_EQ(shell.ActiveFrame(), shell.Frames()[1]);
  // The shell must let go of the document before it closes; other is also destroyed before shell
  // at the end of the test.
  shell.SetDocument(nullptr);
  other.OnCloseDocument();
}

TEST_F(ChildFramesTest, BrowsersKeepTheirValuesThroughTheArchive) {
  standin::Factory panes;
  // Browsers get their panes from this local factory, so it has to outlive each of them.
  Children().SetPaneFactory(&panes);
  EXPECT_TRUE(Frame().Commands().Query(32923).enabled);
  CBrowserState state = CSplitterFrame::ClassState(&Doc());
  state.m_nLayout = 3;
  state.m_nSubjectSortKey = 4;
  // Set before 32923 runs, because a new browser starts from the class state.
  CSplitterFrame::SetClassState(&Doc(), state);
  auto* zoomed = dynamic_cast<CSplitterFrame*>(Run(32923));
  ASSERT_NE(zoomed, nullptr);
  zoomed->OnZoom();
  zoomed->SaveFrameState();
  // SaveFrameState has put the zoomed browser's look into the class state. Layout, sizes and zoom
  // are set back so that the next browser differs; the sort key stays 4.
  state = CSplitterFrame::ClassState(&Doc());
  state.m_nLayout = 1;
  state.m_nFirstSize = state.m_nSecondSize = -1;
  state.m_bZoomed = 0;
  CSplitterFrame::SetClassState(&Doc(), state);
  // Not through 32923, which would give the new one the active one's look.
  CSplitterFrame* plain = Children().NewBrowser();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->Layout(), 1);
  std::vector<DWORD> zoomedValues, plainValues;
  zoomed->StoreBrowserState(&zoomedValues);
  plain->StoreBrowserState(&plainValues);
  // Value 19 is the zoom flag and value 9 the subject sort key set above.
  EXPECT_EQ(zoomedValues[19], 1u);
  EXPECT_EQ(zoomedValues[9], 4u);
  // Copied before saving, to compare with what the second document reads.
  const std::array<DWORD, 20> defaults = Doc().m_dwBrowserDefaults;

  std::array<DWORD, 20> readDefaults{};
  const std::vector<CWindowRecord> records = SaveAndReadBack(&readDefaults);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].m_layout, plainValues);  // the active one is on top
  EXPECT_EQ(records[1].m_layout, zoomedValues);
  EXPECT_EQ(readDefaults, defaults);

  // Re-created, the zoomed browser opens zoomed in its own layout.
  QMdiArea area;
  area.resize(1000, 700);
  area.show();
  ChildFrameShell shell(area);
  shell.SetPaneFactory(&panes);
  CNifDoc other;
  other.SetSettings(&qv::Settings::App());
  ASSERT_TRUE(other.OnOpenDocument(Path(), Request()));
  shell.SetDocument(&other);
  QApplication::processEvents();
  ASSERT_EQ(shell.Frames().size(), 2u);
  // The zoomed browser was the lower one, records[1], so it is the first to be re-created.
  auto* again = dynamic_cast<CSplitterFrame*>(shell.Frames()[0]);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Layout(), 3);
  EXPECT_TRUE(again->IsZoomed());
  shell.SetDocument(nullptr);
  other.OnCloseDocument();
  // The factory ends with this test, so the browsers it supplied are closed here and not left to
  // the next SetUp.
  Children().CloseAllFrames();
}

TEST_F(ChildFramesTest, ReopeningTheActiveBrowserKeepsItsPlacementAndPane) {
  standin::Factory panes;
  Children().SetPaneFactory(&panes);
  auto* browser = dynamic_cast<CSplitterFrame*>(Run(32923));
  ASSERT_NE(browser, nullptr);
  // An explicit rectangle, so that finding it again at the end can only come from the saved
  // placement.
  browser->setGeometry(30, 20, 500, 400);
  browser->ActivatePane(kSubjectPane);
  // What the router does for WM_REOPEN_BROWSER, after a layout change.
  CBrowserState state = CSplitterFrame::ClassState(&Doc());
  state.m_nLayout = 2;
  CSplitterFrame::SetClassState(&Doc(), state);
  WINDOWPLACEMENT placement;
  // Starts as true so that the expected false shows the call has written it.
  bool zoomed = true;
  ASSERT_TRUE(Frame().GetActiveChildPlacement(&placement, &zoomed));
  EXPECT_FALSE(zoomed);
  // Placement and zoom are read before this, while there still is an active child. They are handed
  // over before 32923 makes the new browser, and the restoring flag is on only around that
  // command.
  Frame().CloseActiveChild();
  Frame().SetChildRestoring(true);
  Frame().SetNextChildPlacement(placement);
  Frame().SetBrowserZoom(zoomed);
  Frame().OnCommand(32923);
  Frame().SetChildRestoring(false);
  QApplication::processEvents();
  ASSERT_EQ(Children().Frames().size(), 1u);
  auto* again = Children().ActiveBrowser();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Layout(), 2);
  EXPECT_EQ(again->geometry(), QRect(30, 20, 500, 400));
  EXPECT_EQ(again->GetActivePaneCode(), kSubjectPane);

  // Closing the last frame empties the selection.
  int emptied = 0;
  // The handler belongs to the shared application and the replacement captures a local, so the old
  // one is put back before the test ends.
  auto keep = Children().onEmptySelection;
  Children().onEmptySelection = [&] { ++emptied; };
  delete again;
  QApplication::processEvents();
  // At least once is enough; the number of notifications is not fixed here.
  EXPECT_GE(emptied, 1);
  Children().onEmptySelection = keep;
}

}  // namespace

namespace {

TEST_F(ChildFramesTest, AFrameThatCannotBeMadeIsReported) {
  standin::Factory panes;
  // Makes the factory fail on the message pane, so the browser frame can't be completed.
  panes.failMessage = true;
  Children().SetPaneFactory(&panes);
  std::vector<QString> boxes;
  // Replaces the suite's hook, which would count any box as a failure, with one that collects the
  // texts.
  gui::QtUiServices::SetTestHook([&](const gui::BoxRecord& box) {
    boxes.push_back(box.text);
    return gui::QtUiServices::DefaultAnswer(box.type);
  });
  EXPECT_EQ(app_->m_templates[0].OpenDocumentFile(nullptr, true, true), nullptr);
  // The strict hook returns before boxes goes out of scope, since the collecting one holds a
  // reference to it.
  gui::QtUiServices::SetTestHook([](const gui::BoxRecord& box) {
    ADD_FAILURE() << "unexpected box: " << box.text.toStdString();
    return gui::QtUiServices::DefaultAnswer(box.type);
  });
  EXPECT_EQ(boxes, std::vector<QString>{QString::fromUtf8("ｳｨﾝﾄﾞｳを作成できません。")});
  // The half-made frame must not stay in the shell's list.
  EXPECT_TRUE(Children().Frames().empty());
  // A path is not a template's to open; without a frame the open document comes back.
  EXPECT_EQ(app_->m_templates[1].OpenDocumentFile("/x.NIF", true, false), nullptr);
  EXPECT_EQ(app_->m_templates[1].OpenDocumentFile(nullptr, true, false), &Doc());
  EXPECT_TRUE(Children().Frames().empty());
}

}  // namespace
