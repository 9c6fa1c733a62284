// The properties window in its real floating frame, offscreen, with stand-in
// pages for the page classes it is asked to show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <memory>
#include <string>

#include "dialogs/gui/ModelessPropSheet.h"
#include "platform/File.h"
#include "platform/UiServices.h"
#include "shell/gui/FloatingFrames.h"
#include "shell/gui/base/QtUiServices.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"
#include "store/NifDoc.h"
#include "store/ViewHints.h"
#include "support/TempDir.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "dialogs_properties_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A page that counts its fills and, as a destination page, takes IDs.
class StandInPage final : public CPropertyItemPage {
 public:
  // Only a page built with destination set accepts IDs. SetUp() sets it for PropPage::Write and
  // for no other kind.
  StandInPage(UINT templateId, bool destination) : CPropertyItemPage(templateId), destination_(destination) {
    SetCaption(QString::number(templateId));
    edit = new QLineEdit(this);
    gui::SetControlId(edit, 1001);
  }
  const gui::HelpIdPair* GetHelpIds() const override {
    static const gui::HelpIdPair table[] = {{0, 0}};
    return table;
  }
  // The sheet is remembered here for AppendAddress(), so a destination page must have been filled
  // before it takes an ID. The count lets a test tell a refill from a page left alone.
  void Fill(CModelessPropSheet& sheet) override {
    ++fills;
    sheet_ = &sheet;
  }
  // Adds the ID to the edit after a comma and stores the whole text in the shown entry: "ABC00002"
  // and then "ABC00003" give "ABC00002,ABC00003". False means that nothing was taken, and the
  // sheet answers that with a beep.
  bool AppendAddress(const std::string& id) override {
    if (!destination_) return false;
    edit->setText(edit->text().isEmpty() ? QString::fromStdString(id) : edit->text() + "," + id.c_str());
    return sheet_->Target().SetUserID(edit->text().toStdString());
  }
  QLineEdit* edit;
  int fills = 0;

 private:
  bool destination_;
  CModelessPropSheet* sheet_ = nullptr;
};

// The cast holds because SetUp() registers StandInPage for the kinds asked for here. It is not
// checked at run time.
StandInPage* Page(CModelessPropSheet& sheet, PropPage kind) { return static_cast<StandInPage*>(sheet.PageOf(kind)); }

class PropertiesWindowTest : public ::testing::Test {
 protected:
  // Hooks and page makers are in place before the frame is created. The frame belongs to owner_,
  // and frame_ and sheet_ are plain pointers into it, so they are dead once owner_ is reset.
  void SetUp() override {
    App();
    qv::InstallUiServices(&ui_);
    gui::QtUiServices::SetBeepHook([this] { ++beeps_; });
    for (PropPage kind : {PropPage::Mes, PropPage::ReserveSub, PropPage::ReadEnclosure, PropPage::Write}) {
      CModelessPropSheet::RegisterPage(
          kind, [kind] { return new StandInPage(20000 + static_cast<UINT>(kind), kind == PropPage::Write); });
    }
    RegisterPropertiesWindow(nullptr);
    owner_ = std::make_unique<QWidget>();
    owner_->resize(400, 300);
    owner_->show();
    frame_ = CPropertyFrame::Create(owner_.get(), 0);
    ASSERT_NE(frame_, nullptr);
    sheet_ = frame_->findChild<CModelessPropSheet*>();
    ASSERT_NE(sheet_, nullptr);
    // A room list headed by its room (number 3: extension 6D0), and room 25's.
    Room(room3_, "FORUM.6D0");
    Room(room25_, "FORUM.6Z0");
    // Row 0 heads the mail list and its kind has no page here. Row 1 below it is the mail to send,
    // which the Write page shows.
    mails_.AddItemDefaults(-1, 0, 0, "MAIL.9A0", "mail", 10, 0);
    mails_.AddItemDefaults(0, 1, 0, "", "to send", -6, 1);
  }
  // The window has to go first. The lists are declared after owner_ and would otherwise be
  // destroyed before it, while the sheet may still show one of their entries.
  void TearDown() override {
    owner_.reset();  // the frame with it
    gui::QtUiServices::SetBeepHook(nullptr);
    qv::InstallUiServices(nullptr);
  }
  // Fills a list with the room at row 0 and two messages at rows 1 and 2. Both rooms share the one
  // place_, so the ID of row 0 is what tells them apart.
  void Room(CItemArray& list, const char* id) {
    list.AddItemDefaults(-1, 0, 0, id, "room", 6, 0);
    for (int i = 1; i <= 2; ++i) list.AddItemDefaults(0, i, 0, "ABC00001", "message", -3, 3);
    place_.m_nKind = 6;
    list.m_pPlace = &place_;
  }
  // Shows one row the way a view does. The request lives only for this call, while the list and
  // its item stay with the fixture.
  void Show(CItemArray& list, int index) {
    CItemRecord request;
    request.m_pList = &list;
    request.m_pItem = list.GetAt(index);
    request.m_nIndex = index;
    request.m_nMode = 1;
    sheet_->ShowItemProperties(&request, nullptr);
  }

  gui::QtUiServices ui_;
  int beeps_ = 0;
  std::unique_ptr<QWidget> owner_;
  CPropertyFrame* frame_ = nullptr;
  CModelessPropSheet* sheet_ = nullptr;
  CItem place_;
  CItemArray room3_;
  CItemArray room25_;
  CItemArray mails_;
};

TEST_F(PropertiesWindowTest, PageSetsFollowTheShownEntry) {
  // An empty window still has one page, which carries the text that there are no properties.
  EXPECT_EQ(sheet_->GetPageCount(), 1);
  EXPECT_EQ(sheet_->MainPage(), PropPage::None);
  EXPECT_EQ(frame_->windowTitle(), QStringLiteral("ﾌﾟﾛﾊﾟﾃｨ"));
  EXPECT_EQ(sheet_->GetPage(0)->findChild<QLabel*>()->text(), QStringLiteral("ﾌﾟﾛﾊﾟﾃｨはありません"));

  Show(room3_, 1);
  EXPECT_EQ(frame_->windowTitle(), QStringLiteral("ﾒｯｾｰｼﾞのﾌﾟﾛﾊﾟﾃｨ"));
  ASSERT_EQ(sheet_->GetPageCount(), 3) << "main, reservation, read attachments";
  EXPECT_EQ(sheet_->GetActiveIndex(), 0);
  // Page 1 is activated because 0 is where a rebuilt set starts. Only then does the next check
  // prove that the page was kept.
  ASSERT_TRUE(sheet_->SetActivePage(1));
  Show(room3_, 2);
  EXPECT_EQ(sheet_->GetActiveIndex(), 1) << "two messages of one room keep the active page";
  // The second message refilled the same page object, so the count is 2. A page made anew would
  // have counted 1.
  EXPECT_EQ(Page(*sheet_, PropPage::Mes)->fills, 2);

  Show(room25_, 1);
  ASSERT_EQ(sheet_->GetPageCount(), 2) << "a closed room's message has no reservation page";
  EXPECT_EQ(sheet_->GetPage(1), sheet_->PageOf(PropPage::ReadEnclosure));
  EXPECT_EQ(sheet_->GetActiveIndex(), 0) << "a rebuilt set starts at its first page";

  // Neither list nor item is set in this request, so there is no entry whose page could be shown.
  CItemRecord request;
  request.m_nMode = 5;
  sheet_->ShowItemProperties(&request, nullptr);
  EXPECT_EQ(sheet_->MainPage(), PropPage::None) << "a selection without a row";
  Show(mails_, 0);
  EXPECT_EQ(sheet_->MainPage(), PropPage::None) << "a page class not built yet shows nothing";
}

TEST_F(PropertiesWindowTest, InsertAddressOnlyIntoADestinationPage) {
  Show(room3_, 1);
  sheet_->InsertAddress("ABC00002");
  EXPECT_EQ(beeps_, 1) << "a message takes no address";
  EXPECT_TRUE(frame_->isVisible());

  Show(mails_, 1);
  ASSERT_EQ(sheet_->MainPage(), PropPage::Write);
  // Leaves the main page, so that the index of 0 at the end must come from InsertAddress().
  sheet_->SetActivePage(1);
  sheet_->InsertAddress("ABC00002");
  sheet_->InsertAddress("ABC00003");
  // Still the one beep from the message above: both insertions were accepted.
  EXPECT_EQ(beeps_, 1);
  EXPECT_EQ(mails_.GetUserID(1), "ABC00002,ABC00003");
  EXPECT_EQ(sheet_->GetActiveIndex(), 0) << "the main page is made active";
}

TEST_F(PropertiesWindowTest, AnEntryDeletedWhileShownLeavesNothingShown) {
  Show(room3_, 2);
  ASSERT_TRUE(room3_.DeleteItem(2));
  // Until Revalidate() runs the sheet still has its page, but the target already refuses to write
  // to the deleted entry.
  EXPECT_FALSE(sheet_->Target().SetTitle("new"));
  sheet_->Revalidate();
  EXPECT_EQ(sheet_->MainPage(), PropPage::None);
  EXPECT_EQ(frame_->windowTitle(), QStringLiteral("ﾌﾟﾛﾊﾟﾃｨ"));
}

TEST_F(PropertiesWindowTest, EscHidesTheRealWindow) {
  frame_->show();
  QApplication::processEvents();
  QApplication::setActiveWindow(frame_);
  // The key goes to the page inside the sheet, yet it is the frame that must hide. Shift+Esc comes
  // first, since it has to leave the window visible for the plain Esc to be tested.
  QTest::keyClick(sheet_->GetPage(0), Qt::Key_Escape, Qt::ShiftModifier);
  EXPECT_TRUE(frame_->isVisible());
  QTest::keyClick(sheet_->GetPage(0), Qt::Key_Escape);
  EXPECT_FALSE(frame_->isVisible());
}

// A user store of the first-run code, one mail reserved in its outgoing place.
TEST_F(PropertiesWindowTest, ADeletionHintOfTheDocumentEmptiesTheWindow) {
  qvtest::TempDir dir;
  const std::string folder = dir.path() + "/ABC12345/";
  qv::File::CreateFolder(folder);
  CNifDoc doc;
  doc.SetUserFolder(folder);
  // The document needs its folder first, then empty contents, then the first-run defaults, which
  // supply the place the mail is reserved in.
  doc.DeleteContents();
  doc.SetFirstRunDefaults("secret12");
  CNifDoc::NewMailRequest mail;
  mail.destinations = "ABC00001";
  const int index = doc.ReserveNewMail(mail);
  // Row 3 is the outgoing place, and index is a row of its list. The opened list is in use until
  // ReleasePlaceList() below.
  CItemArray* list = doc.OpenPlaceListAt(3);
  ASSERT_NE(list, nullptr);
  // The window made by SetUp() was registered without a document. It is replaced by one that can
  // reach doc, and frame_ and sheet_ are fetched again because the old ones went with the owner.
  owner_.reset();
  RegisterPropertiesWindow([&doc] { return &doc; });
  owner_ = std::make_unique<QWidget>();
  frame_ = CPropertyFrame::Create(owner_.get(), 0);
  sheet_ = frame_->findChild<CModelessPropSheet*>();
  Show(*list, index);
  ASSERT_EQ(sheet_->MainPage(), PropPage::Write);
  ASSERT_TRUE(list->DeleteItem(index));
  // The test does not call Revalidate() here, so the hint alone has to reach the window and empty
  // it.
  doc.UpdateAllViews(HINT_ENTRY_DELETED, HintObject{});
  EXPECT_EQ(sheet_->MainPage(), PropPage::None);
  // Checked before the test releases its own use, so the window must have let go of the list by
  // itself.
  EXPECT_FALSE(sheet_->Target().Holds()) << "the list's use is given back";
  doc.ReleasePlaceList(list);
  // The window goes while doc is still alive, as doc is a local that ends with this test. The
  // second reset in TearDown() then finds nothing to delete.
  owner_.reset();
}

}  // namespace
