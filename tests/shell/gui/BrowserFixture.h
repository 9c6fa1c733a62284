// What the suites of a real browser frame offscreen start from: a first-run
// user's store in a fresh folder as the open document, the main frame's
// channel to the suite's handler, the program's images and browser panes, and
// a shown main window whose MDI area takes the browsers the suite opens.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <string>

#include "ShowBrowser.h"
#include "platform/File.h"
#include "platform/UiChannel.h"
#include "shell/core/BrowserState.h"
#include "shell/gui/BrowserViews.h"
#include "shell/gui/MyChildFrame.h"
#include "shell/gui/QtUiChannel.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/NifDoc.h"
#include "store/StoreDocument.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"
#include "textview/gui/MsgView.h"
#include "textview/gui/TextView.h"

namespace qvtest {

inline QApplication& BrowserTestApp() {
  static int argc = 1;
  static char arg0[] = "browser_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Handler: the main frame's part for the suite, made from the document.
template <typename Handler>
class BrowserFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    BrowserTestApp();
    CTextView::InitStatics();
    CMsgView::InitStatics();
  }
  BrowserFixture() : folder_(dir_.path() + "/ABC12345/"), factory_(&images_), notices_(doc_), channel_(&notices_) {
    qv::InstallMainFrameChannel(&channel_);
    SetOpenDocument(&doc_);
    qv::File::CreateFolder(folder_);
    doc_.SetUserFolder(folder_);
    doc_.DeleteContents();
    doc_.SetFirstRunDefaults("secret12");
    images_.Load(QStringLiteral(QUORVEL_BUILD_DIR "/images"));
    window_.resize(900, 700);
    mdi_ = new QMdiArea(&window_);
    window_.setCentralWidget(mdi_);
    window_.show();
  }
  ~BrowserFixture() override {
    CloseBrowsers();
    channel_.Close();
    qv::InstallMainFrameChannel(nullptr);
    SetOpenDocument(nullptr);
  }

  // Every browser goes (before a suite gives back the lists it holds).
  void CloseBrowsers() {
    for (QMdiSubWindow* w : mdi_->subWindowList()) delete w;
    frame_ = nullptr;
  }
  // A browser made and shown as the program makes one, from the browsers'
  // class state; a fatal failure when it cannot make its panes.
  void OpenBrowser(const CBrowserState& state) {
    CMyChildFrame::ResetChildState();
    CSplitterFrame::SetClassState(&doc_, state);
    bool created = false;
    frame_ = ShowBrowser(mdi_, &doc_, factory_, &created);
    ASSERT_TRUE(created);
  }

  qvtest::TempDir dir_;
  std::string folder_;
  CNifDoc doc_;
  ImageLists images_;
  BrowserViews factory_;
  Handler notices_;
  QtUiChannel channel_;
  qvtest::RecordingUi ui_;
  QMainWindow window_;
  QMdiArea* mdi_ = nullptr;
  CSplitterFrame* frame_ = nullptr;
};

}  // namespace qvtest
