// The place tree's forum, home-party and patio commands in a real browser
// frame offscreen, with stand-in wizards: which folder the place goes to,
// when the commands are on, and the new place selected.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

#include <vector>

#include "ShowBrowser.h"
#include "StandInPanes.h"
#include "platform/File.h"
#include "shell/gui/InsertWizardHooks.h"
#include "shell/gui/PlaceView.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/base/CommandRouter.h"
#include "store/Item.h"
#include "store/NifDoc.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"

namespace {

// Runs the insert commands on a live tree and checks where the new place lands. The fixture
// installs hooks in place of the wizards; each notes the parent folder it was given and inserts a
// place there at once, so no dialog opens. A test puts the caret somewhere, runs a command by its
// id, then compares the noted parents with the store and the new caret. The hooks are global and
// point into the fixture, so they are set before a command runs and cleared at the end.
QApplication& App() {
  // QApplication keeps a reference to argc and uses argv for its whole life, so both are static
  // like the application itself.
  static int argc = 1;
  static char arg0[] = "place_view_insert_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// First-run places: 5 forums, 6 patios, 7 home parties.
class PlaceViewInsertTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { App(); }
  PlaceViewInsertTest() : folder_(dir_.path() + "/ABC12345/"), factory_(doc_) {
    qv::File::CreateFolder(folder_);
    doc_.SetUserFolder(folder_);
    doc_.DeleteContents();
    doc_.SetFirstRunDefaults("secret12");
    user_ = doc_.InsertPlace(0, "", "user", KIND_FOLDER, "");
    forum_ = doc_.InsertPlace(5, "FOLD", "old", KIND_FORUM, "");
    InsertWizardHooks hooks;
    hooks.forum = [this](CNifDoc& doc, int parent, QWidget*) {
      // Noted before the insert, so the count in the id starts at 1: FNEW1, then FNEW2.
      parents_.push_back(parent);
      return doc.InsertForum(parent, {"FNEW" + std::to_string(parents_.size()), "new", "", {}});
    };
    hooks.patioOrHomeParty = [this](CNifDoc& doc, int parent, BOOL home, QWidget*) {
      parents_.push_back(parent);
      return doc.InsertPatioOrHomeParty(parent, home, {"P" + std::to_string(parents_.size()), "p", "pw", "", 0});
    };
    SetInsertWizardHooks(std::move(hooks));
    window_.resize(900, 700);
    mdi_ = new QMdiArea(&window_);
    window_.setCentralWidget(mdi_);
    window_.show();
    CMyChildFrame::ResetChildState();
    CSplitterFrame::SetClassState(&doc_, CBrowserState{});
    bool created = false;
    frame_ = qvtest::ShowBrowser(mdi_, &doc_, factory_, &created);
    EXPECT_TRUE(created);
    view_ = dynamic_cast<CPlaceView*>(frame_->GetPlaceView());
  }
  ~PlaceViewInsertTest() override {
    // The hooks captured this fixture, so they must go before it does.
    SetInsertWizardHooks({});
    for (QMdiSubWindow* w : mdi_->subWindowList()) delete w;
  }
  // Fails the test if the tree does not handle the id at all, which is a different matter from
  // handling it and reporting it off.
  bool Enabled(UINT id) {
    gui::CmdUI ui;
    ui.id = id;
    EXPECT_TRUE(view_->OnUpdateCommand(ui));
    return ui.enabled;
  }

  // Members are built in this order and the later ones lean on the earlier: the path needs dir_,
  // and the factory needs doc_.
  qvtest::TempDir dir_;
  std::string folder_;
  CNifDoc doc_;
  standin::PlaceTreePanes factory_;
  qvtest::RecordingUi ui_;
  QMainWindow window_;
  QMdiArea* mdi_ = nullptr;
  CSplitterFrame* frame_ = nullptr;
  CPlaceView* view_ = nullptr;
  int user_ = -1;
  int forum_ = -1;
  std::vector<int> parents_;
};

TEST_F(PlaceViewInsertTest, WithTheOptionEachKindGoesToItsFolderAndIsSelected) {
  ASSERT_TRUE(view_->SelectPlace(user_));
  // The caret starts on the user folder and then sits on each new place in turn, yet the parents
  // must still be 5, 6 and 7.
  for (UINT id : {32835u, 32840u, 32838u}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(Enabled(id));
    view_->OnCommand(id);
    ASSERT_FALSE(parents_.empty());
    const int placed = parents_.back();
    EXPECT_EQ(placed, id == 32835u ? 5 : id == 32840u ? 6 : 7);
    EXPECT_EQ(doc_.GetPlaceParent(view_->GetCaretPlace()), placed) << "the new place is selected";
  }
  EXPECT_TRUE(ui_.boxes().empty());
}

TEST_F(PlaceViewInsertTest, WithoutTheOptionTheCaretFolderTakesThePlace) {
  doc_.m_bInsertAtDefaultPosition = FALSE;
  ASSERT_TRUE(view_->SelectPlace(user_));
  EXPECT_TRUE(Enabled(32835));
  view_->OnCommand(32835);
  ASSERT_EQ(parents_, std::vector<int>{user_});
  EXPECT_EQ(doc_.GetPlaceKind(view_->GetCaretPlace()), KIND_FORUM);
  // A forum takes no places: off, and a beep when run all the same.
  ASSERT_TRUE(view_->SelectPlace(forum_));
  EXPECT_FALSE(Enabled(32840));
  // Only the rise is checked; the parent count staying at 1 shows that the hook was not reached.
  const int beeps = ui_.beeps();
  view_->OnCommand(32840);
  EXPECT_EQ(ui_.beeps(), beeps + 1);
  EXPECT_EQ(parents_.size(), 1u);
}

}  // namespace
