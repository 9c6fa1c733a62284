// The forum wizard and the patio and home-party wizard on real widgets,
// offscreen, over a user document made by the store's first run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/gui/kit/WizardSheet.h"
#include "dialogs/gui/wizards/ForumReserve.h"
#include "dialogs/gui/wizards/InsertWizards.h"
#include "dialogs/gui/wizards/NewForum.h"
#include "dialogs/gui/wizards/PatioPages.h"
#include "dialogs/gui/wizards/ReserveCombo.h"
#include "platform/File.h"
#include "platform/Settings.h"
#include "platform/UiServices.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/QtUiServices.h"
#include "store/DocumentView.h"
#include "store/KindMaps.h"
#include "store/NifDoc.h"
#include "store/ReserveArray.h"
#include "store/ViewHints.h"
#include "support/TempDir.h"

namespace {

constexpr char kUser[] = "ABC12345";

QApplication& App() {
  static int argc = 1;
  static char name[] = "dialogs_wizard_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Collects the tree indexes of added places and ignores other hints. Tests compare it with exactly
// one index, so a place announced twice would be noticed.
class HintLog final : public DocumentView {
 public:
  void OnHint(uint32_t hint, const HintObject& object) override {
    const auto* tree = std::get_if<HintTreeIndex>(&object);
    if (hint == HINT_PLACE_ADDED && tree) added.push_back(tree->index);
  }
  std::vector<int> added;
};

// Drives the wizards over a document alone, without the main frame: the fixture supplies the
// settings, the view and the message boxes that the program would otherwise provide.
class InsertWizardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    qv::Settings::ResetAppForTesting();
    const std::string data = dir_.file("data");
    qv::File::CreateFolder(data);
    qv::File::CreateFolder(dir_.file("program"));
    qv::Settings::App().WriteString("Settings", "BasePath", data);
    // The document gets its settings before it is opened, with the base path already in them.
    doc_.SetSettings(&qv::Settings::App());
    CNifDoc::OpenRequest request;
    request.dataFolder = data;
    request.password = "pw-1";
    request.hasPassword = true;
    ASSERT_TRUE(doc_.OnOpenDocument(data + "/" + kUser + "/" + kUser + ".NIF", request));
    doc_.Views().AddView(&hints_);
    qv::InstallUiServices(&ui_);
    // Unlike a hook that fails on each box, this one records the texts, because several tests
    // expect a certain box. The default answer closes it at once. It is installed after the
    // document is opened, so boxes_ starts empty in each test.
    gui::QtUiServices::SetTestHook([this](const gui::BoxRecord& box) {
      boxes_.push_back(box.text);
      return gui::QtUiServices::DefaultAnswer(box.type);
    });
    resources_.programFolder = dir_.file("program");
  }
  void TearDown() override {
    // The hook captures this fixture and the services object is a member of it, so both are taken
    // out before the fixture is destroyed. The view leaves before the document closes.
    gui::QtUiServices::SetTestHook(nullptr);
    qv::InstallUiServices(nullptr);
    doc_.Views().RemoveView(&hints_);
    doc_.OnCloseDocument();
    qv::Settings::ResetAppForTesting();
  }
  std::string UserList() const { return doc_.GetUserFolder() + "FORUM.USR"; }
  // Writes the list in Shift-JIS, the encoding the names are compared in. Call it before the list
  // page is built, since the page fills itself from this file.
  void WriteUserList(const char* utf8) { qvtest::WriteFileBytes(UserList(), qvtest::Sjis(utf8)); }
  // The forum wizard's two pages on a sheet shown without a modal loop.
  struct ForumSheet {
    CNewForum list;
    CForumReserve reserve;
    CWizardSheet sheet;
    ForumSheet(CNifDoc& doc, const std::string& program)
        : list(doc, program, nullptr), reserve(doc, nullptr), sheet(QString()) {
      sheet.AddPage(&list);
      sheet.AddPage(&reserve);
      sheet.show();
      QApplication::processEvents();
    }
    QPushButton* Next() const { return static_cast<QPushButton*>(sheet.button(QWizard::NextButton)); }
    void SelectRow(int row) {
      list.List()->setCurrentIndex(list.Model()->index(row, 0));
      QApplication::processEvents();
    }
    // Reads column 1 through the model, so the names come in the order shown, after filtering and
    // sorting.
    QStringList Names() const {
      QStringList names;
      for (int r = 0; r < list.Model()->rowCount(); ++r) names << list.Model()->index(r, 1).data().toString();
      return names;
    }
  };
  // Tree index of the folder that forums are inserted into. The new-user test looks in the same
  // place with FindPlace(5, ...).
  int ForumFolder() const { return 5; }

  qvtest::TempDir dir_;
  CNifDoc doc_;
  HintLog hints_;
  gui::QtUiServices ui_;
  std::vector<QString> boxes_;
  InsertWizardResources resources_;
};

// Two groups in brackets with three forums, each given as title and short name in full-width
// parentheses. Only FPCUG has a description line, so the other two show what the page displays
// without one.
const char kList[] =
    "[パソコン]\r\n■パソコン通信フォーラム（FPCUG）\r\n通信の話題。\r\n\r\n"
    "■テストフォーラム（TEST）\r\n\r\n[趣味]\r\n■ソフトの部屋（FSOFT）\r\n\r\n";

TEST_F(InsertWizardsTest, FilterRefillsOnce300msAfterTheFirstKey) {
  WriteUserList(kList);
  ForumSheet w(doc_, resources_.programFolder);
  // By the names' bytes: ソ 0x83 0x5C, テ 0x83 0x65, パ 0x83 0x70.
  ASSERT_EQ(w.Names(), (QStringList{"FSOFT", "TEST", "FPCUG"}));
  // The count of refills is compared, not just the rows: a list refilled after each key would end
  // with the same rows.
  const int before = w.list.Model()->Refills();
  QElapsedTimer clock;
  clock.start();
  QTest::keyClicks(w.list.Filter(), QStringLiteral("test"));
  // Four keys have been typed and nothing is refilled yet; the timer is only running.
  EXPECT_EQ(w.list.Model()->Refills(), before);
  EXPECT_TRUE(w.list.FilterTimer()->isActive());
  QTRY_COMPARE_WITH_TIMEOUT(w.list.Model()->Refills(), before + 1, 3000);
  // The clock was started before the first key. The bound is 290 rather than 300 to leave room for
  // the timer's rounding.
  EXPECT_GE(clock.elapsed(), 290);
  // Longer than the 300 ms delay, so a second refill left over from the later keys would have come
  // by now.
  QTest::qWait(400);
  EXPECT_EQ(w.list.Model()->Refills(), before + 1);
  EXPECT_EQ(w.Names(), QStringList{"TEST"});  // small letters find the capitals

  // '\' is the trail byte of ソ (0x83 0x5C): no false hit in "ソフトの部屋".
  w.list.Filter()->setText(QStringLiteral("\\"));
  QTRY_COMPARE_WITH_TIMEOUT(w.list.Model()->Refills(), before + 2, 3000);
  EXPECT_TRUE(w.Names().isEmpty());
  // A character CP932 cannot hold is refused.
  w.list.Filter()->clear();
  // insert() checks its result as typing does, so the refused character leaves the field empty.
  w.list.Filter()->insert(QStringLiteral("\U0001F600"));
  EXPECT_TRUE(w.list.Filter()->text().isEmpty());
}

TEST_F(InsertWizardsTest, SelectionSortAndTheExistingForum) {
  WriteUserList(kList);
  ForumSheet w(doc_, resources_.programFolder);
  EXPECT_FALSE(w.Next()->isEnabled());
  // The header's signal is emitted directly in place of a mouse click. By bytes P (0x50) comes
  // before S (0x53), so FPCUG precedes FSOFT, and TEST follows both because T comes after F.
  w.list.List()->header()->sectionClicked(1);  // sort by short name bytes
  ASSERT_EQ(w.Names(), (QStringList{"FPCUG", "FSOFT", "TEST"}));
  w.SelectRow(0);
  EXPECT_EQ(w.list.m_strShortName, "FPCUG");
  EXPECT_EQ(w.list.Description()->toPlainText(), U("通信の話題。"));
  EXPECT_TRUE(w.Next()->isEnabled());
  w.SelectRow(2);
  // TEST has no description in the list, so its title and short name stand in for one.
  EXPECT_EQ(w.list.Description()->toPlainText(), U("テストフォーラム  (TEST)"));

  // A forum already in the tree: 1046 and the page stays.
  ASSERT_GE(doc_.InsertPlace(ForumFolder(), "TEST", "x", KIND_FORUM, ""), 0);
  // Row 2 was selected before the forum was put into the tree and Next is still enabled: the check
  // for an existing forum is made when the page is left, not when a row is selected.
  w.Next()->click();
  QApplication::processEvents();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], U("選択したﾌｫｰﾗﾑは既に存在します"));
  EXPECT_EQ(w.sheet.currentId(), 0);
  // Another forum goes on; a double click presses Next.
  w.SelectRow(0);
  w.list.List()->doubleClicked(w.list.Model()->index(0, 0));
  QApplication::processEvents();
  EXPECT_EQ(w.sheet.currentId(), 1);
}

TEST_F(InsertWizardsTest, ListFileErrors) {
  struct Case {
    const char* what;
    bool directory;
    const char* file;
    QString box;
    QStringList shown;
  };
  // Each box text holds %1, which the check below fills with the path of the list. In the second
  // case ABCDEFGHI has 9 bytes where 8 are allowed: reading ends there, so FAFTER is not listed
  // although its own entry is well formed.
  const Case cases[] = {
      {"a list that is a folder cannot be opened", true, "", U("%1 がｵｰﾌﾟﾝできません"), {}},
      {"a 9-byte short name: reported once, the entries before it listed", false,
       "■一（FONE）\r\n■二（FTWO）\r\n■長（ABCDEFGHI）\r\n■後（FAFTER）\r\n", U("%1\n正しいﾌｫｰﾗﾑ ﾘｽﾄではありません"),
       QStringList{"FONE", "FTWO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes a file or a folder alike. The first case leaves a folder at this path, and the
    // second could not write its file over it.
    std::filesystem::remove_all(UserList());
    if (c.directory) qv::File::CreateFolder(UserList());
    else WriteUserList(c.file);
    boxes_.clear();
    ForumSheet w(doc_, resources_.programFolder);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], c.box.arg(QString::fromStdString(UserList())));
    EXPECT_EQ(w.Names(), c.shown);
  }
}

TEST_F(InsertWizardsTest, OtherForumDialog) {
  // The dialog is tried on its own first, without a wizard. What it yields is then handed to the
  // list page through TakeOtherForum.
  COtherForumDialog dialog;
  dialog.show();
  EXPECT_FALSE(dialog.OkButton()->isEnabled());
  // A name alone is not enough; OK waits for the short name as well.
  dialog.NameEdit()->insert(U("名前"));
  EXPECT_FALSE(dialog.OkButton()->isEnabled());
  QTest::keyClicks(dialog.ShortNameEdit(), QStringLiteral("ab-1"));
  EXPECT_EQ(dialog.ShortNameEdit()->text(), QStringLiteral("AB-1"));  // upper-case edit
  ASSERT_TRUE(dialog.OkButton()->isEnabled());
  // "AB-1" is enough to enable OK but is refused on the click: the form of the short name is
  // checked only then, and the dialog stays open for a correction.
  dialog.OkButton()->click();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], U("ﾌｫｰﾗﾑの略名が正しくありません"));
  EXPECT_TRUE(dialog.isVisible());
  // The limit cuts text set by code as well as typed text: of the 9 characters of "FOTHER123" the
  // last is dropped.
  dialog.ShortNameEdit()->setText(QStringLiteral("FOTHER123"));
  EXPECT_EQ(dialog.ShortNameEdit()->text(), QStringLiteral("FOTHER12"));  // 8 bytes
  dialog.OkButton()->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.m_strShortName, "FOTHER12");

  // Taken by the list page: its description, Next; a present one gives 1046.
  WriteUserList(kList);
  ForumSheet w(doc_, resources_.programFolder);
  w.SelectRow(0);
  // The forum from the dialog takes the place of the row selected before: the selection is cleared
  // and m_strShortName changes, so the page never holds two choices at once.
  w.list.TakeOtherForum("FOTHER12", qvtest::Sjis("名前"));
  EXPECT_TRUE(w.list.List()->selectionModel()->selectedRows().isEmpty());
  EXPECT_EQ(w.list.m_strShortName, "FOTHER12");
  EXPECT_EQ(w.list.Description()->toPlainText(), U("名前  (FOTHER12)"));
  EXPECT_TRUE(w.Next()->isEnabled());
  ASSERT_GE(doc_.InsertPlace(ForumFolder(), "FDUP", "x", KIND_FORUM, ""), 0);
  boxes_.clear();
  // The refusal happens before anything is taken over, so the earlier FOTHER12 remains the page's
  // choice.
  w.list.TakeOtherForum("FDUP", "x");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(w.list.m_strShortName, "FOTHER12");
}

TEST_F(InsertWizardsTest, ForumWizardInsertsWithTheReservations) {
  WriteUserList(kList);
  // Queued first, because RunInsertForumWizard below returns only when the wizard has closed. The
  // lambda runs inside its modal loop.
  QTimer::singleShot(0, [this] {
    auto* sheet = dynamic_cast<CWizardSheet*>(QApplication::activeModalWidget());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), U("ﾌｫｰﾗﾑの挿入"));
    auto* list = static_cast<CNewForum*>(sheet->Page(0));
    list->List()->setCurrentIndex(list->Model()->index(2, 0));  // FPCUG, last by name bytes
    sheet->next();
    auto* reserve = static_cast<CForumReserve*>(sheet->Page(1));
    // Announcements, rooms and libraries open on their first definition; the board on none.
    for (int i = 0; i < 4; ++i) {
      const CReserveArray* table = doc_.GetReserveArrayForKind(ForumSubPlaceKind(i));
      // A kind with no table or an empty one expects 0, the value Chosen gives for no reservation.
      // The board, sub-place 1, expects 0 even when it has definitions.
      const int32_t first = table && table->GetCount() > 0 ? table->GetIdAt(0) : 0;
      EXPECT_EQ(reserve->List(i)->Chosen(), i == 1 ? 0 : first) << "sub-place " << i;
    }
    // The choices are turned round from the defaults: announcements to none (entry 0) and the
    // board to its first definition (entry 1). What the tree holds afterwards must then come from
    // the page and not from the defaults. The board is changed only if it has a definition to
    // offer.
    reserve->List(0)->setCurrentIndex(0);
    if (reserve->List(1)->count() > 1) reserve->List(1)->setCurrentIndex(1);
    static_cast<QLineEdit*>(reserve->Control(CForumReserve::kIdHandleName))->insert(U("ハンドル"));
    EXPECT_TRUE(sheet->button(QWizard::FinishButton)->isVisible());
    sheet->PressButton(CWizardSheet::kFinish);
  });
  // Gives the tree index of the new forum, or -1 when the wizard is cancelled.
  const int forum = RunInsertForumWizard(doc_, ForumFolder(), nullptr, resources_);
  ASSERT_GE(forum, 0);
  EXPECT_EQ(doc_.GetPlaceId(forum), "FPCUG");
  // Titles and names are kept as Shift-JIS bytes in the tree, so the expected text is converted
  // before it is compared.
  EXPECT_EQ(doc_.GetPlaceTitle(forum), qvtest::Sjis("パソコン通信フォーラム"));
  EXPECT_EQ(doc_.GetPlaceParent(forum), ForumFolder());
  EXPECT_EQ(std::string(doc_.GetPlaceItem(forum)->m_szName), qvtest::Sjis("ハンドル"));
  EXPECT_EQ(hints_.added, std::vector<int>{forum});
  // The sub-places hang below the forum and are found by kind, not by a fixed index. No
  // reservation is -1 in the tree, while the page's list gives 0 for it.
  const int notices = doc_.GetPlaceTree().FindChildOfKind(forum, ForumSubPlaceKind(0));
  EXPECT_EQ(doc_.GetPlaceReservation(notices), -1);  // set to none
  const CReserveArray* boards = doc_.GetReserveArrayForKind(ForumSubPlaceKind(1));
  if (boards && boards->GetCount() > 0) {
    const int board = doc_.GetPlaceTree().FindChildOfKind(forum, ForumSubPlaceKind(1));
    EXPECT_EQ(doc_.GetPlaceReservation(board), boards->GetIdAt(0));
  }

  // Cancelled: nothing is made.
  const int count = doc_.GetPlaceCount();
  // Closing the wizard's window counts as cancelling it, and the modal call then returns -1.
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_EQ(RunInsertForumWizard(doc_, ForumFolder(), nullptr, resources_), -1);
  EXPECT_EQ(doc_.GetPlaceCount(), count);
}

TEST_F(InsertWizardsTest, PatioWizard) {
  struct Run {
    const char* what;
    BOOL homeParty;
    const char* id;
    std::vector<QString> boxes;  // shown when leaving the first page
  };
  const QString bad = U("IDに使用できない文字が含まれています。");
  const QString exists = U("選択したﾌｫｰﾗﾑは既に存在します");
  // The order matters, as the runs share one document. The first puts PT01 into the tree, the
  // second shows that a home party may have the same id because the kind differs, and the third
  // meets the patio made by the first.
  const Run runs[] = {
      {"a new patio", FALSE, "PT01", {}},
      {"the same id as a home party", TRUE, "PT01", {}},
      {"a second patio with it", FALSE, "PT01", {exists}},
      {"a slash", FALSE, "a/b", {bad}},
      {"two dots", FALSE, "x..y", {bad}},
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(r.what);
    boxes_.clear();
    bool stayed = false;
    // Capturing by reference works here because the wizard opens and closes within this turn of
    // the loop, while r and stayed are alive.
    QTimer::singleShot(0, [&] {
      auto* sheet = dynamic_cast<CWizardSheet*>(QApplication::activeModalWidget());
      ASSERT_NE(sheet, nullptr);
      EXPECT_EQ(sheet->windowTitle(), r.homeParty ? U("ﾎｰﾑ ﾊﾟｰﾃｨｰの挿入") : U("ﾊﾟﾃｨｵの挿入"));
      auto* entry = static_cast<CPatioEntry*>(sheet->Page(0));
      QAbstractButton* next = sheet->button(QWizard::NextButton);
      auto* name = static_cast<QLineEdit*>(entry->Control(CPatioEntry::kIdName));
      auto* id = static_cast<QLineEdit*>(entry->Control(CPatioEntry::kIdId));
      auto* password = static_cast<QLineEdit*>(entry->Control(CPatioEntry::kIdPassword));
      EXPECT_FALSE(next->isEnabled());
      name->setText(U("名前"));
      id->setText(QString::fromUtf8(r.id));
      EXPECT_FALSE(next->isEnabled());  // no password yet
      // Nine characters are set and eight remain; with name, id and password all filled, Next
      // becomes available.
      password->setText(QStringLiteral("123456789"));
      EXPECT_EQ(password->text(), QStringLiteral("12345678"));
      EXPECT_TRUE(next->isEnabled());
      // Next follows the fields in both directions: emptying one of them turns it off again.
      name->clear();
      EXPECT_FALSE(next->isEnabled());
      name->setText(U("名前"));
      sheet->next();
      // Still on page 0 after next() means that the page refused to be left. The wizard is
      // rejected so that its modal loop ends and RunInsertPatioWizard can return -1.
      if (sheet->currentId() == 0) {
        stayed = true;
        sheet->reject();
        return;
      }
      auto* reserve = static_cast<CPatioReserve*>(sheet->Page(1));
      EXPECT_EQ(reserve->List()->currentIndex(), 0);  // opens on none
      sheet->PressButton(CWizardSheet::kFinish);
    });
    const int before = doc_.GetPlaceCount();
    // Patios and home parties go into the same folder, index 6, and are told apart by their kind
    // alone.
    const int place = RunInsertPatioWizard(doc_, 6, r.homeParty, nullptr, resources_);
    EXPECT_EQ(boxes_, r.boxes);
    EXPECT_EQ(stayed, !r.boxes.empty());
    if (r.boxes.empty()) {
      ASSERT_GE(place, 0);
      EXPECT_EQ(doc_.GetPlaceKind(place), r.homeParty ? KIND_HOME_PARTY : KIND_PATIO);
      EXPECT_EQ(doc_.GetPlaceReservation(place), -1);  // finished without a choice
      EXPECT_EQ(doc_.GetPlaceId(place), r.id);
    } else {
      EXPECT_EQ(place, -1);
      // A refused id leaves no half-made place behind.
      EXPECT_EQ(doc_.GetPlaceCount(), before);
    }
  }
}

// The new-user wizard's page that adds forums, as the forum pages see it.
class StandInPage final : public CMyPropertyPage {
 public:
  // The template id is all that sets one such page apart from another. With kAddForumsTemplateId
  // it stands for the page the reservation page goes back to.
  explicit StandInPage(UINT templateId) : CMyPropertyPage(templateId) {}
  const gui::HelpIdPair* GetHelpIds() const override {
    // Static because the function returns a pointer to it. It holds a single zero pair, as these
    // pages have no help of their own.
    static const gui::HelpIdPair table[] = {{0, 0}};
    return table;
  }
};

// The page ids follow the order of adding: 0 adds forums, 1 is the list, 2 the reservations, 3 the
// last page. The test goes 0, 1, 2, back to 0 and then to 1 again.
TEST_F(InsertWizardsTest, InTheNewUserWizardTheReservePageInsertsAndGoesBack) {
  WriteUserList(kList);
  StandInPage add(CForumReserve::kAddForumsTemplateId);
  CNewForum list(doc_, resources_.programFolder, nullptr);
  CForumReserve reserve(doc_, nullptr, true, 1);
  StandInPage last(20618);
  CWizardSheet sheet{QString()};
  sheet.AddPage(&add);
  sheet.AddPage(&list);
  sheet.AddPage(&reserve);
  sheet.AddPage(&last);
  sheet.show();
  QApplication::processEvents();
  sheet.next();
  list.Filter()->setText(QStringLiteral("TEST"));
  // The filter works after its delay, so the test waits until one row is left. Without the wait
  // row 0 would still be FSOFT, the first by name bytes.
  QTRY_COMPARE_WITH_TIMEOUT(list.Model()->rowCount(), 1, 3000);
  list.List()->setCurrentIndex(list.Model()->index(0, 0));
  sheet.next();
  ASSERT_EQ(sheet.currentId(), 2);
  // Next is shown here, because in this wizard the reservation page is not the last one.
  EXPECT_TRUE(sheet.button(QWizard::NextButton)->isVisible());
  sheet.next();
  // Next inserts the forum and leads to page 0 instead of page 3. The test waits for the page, so
  // the jump may also come after next() has returned.
  QTRY_COMPARE_WITH_TIMEOUT(sheet.currentId(), 0, 3000);
  const int forum = doc_.FindPlace(5, "TEST", KIND_FORUM);
  ASSERT_GE(forum, 0);
  // One index only: going back does not insert the forum a second time.
  EXPECT_EQ(hints_.added, std::vector<int>{forum});
  // The list page opens afresh, with Back.
  sheet.next();
  // Nothing of the first visit is left: no filter, no chosen forum, and all three forums of the
  // list again instead of the one that was filtered.
  EXPECT_TRUE(list.Filter()->text().isEmpty());
  EXPECT_TRUE(list.m_strShortName.empty());
  EXPECT_EQ(list.Model()->rowCount(), 3);
  // Back alone, without Next, since no forum is chosen yet.
  EXPECT_EQ(list.WizardButtons(), PSWIZB_BACK);
}

}  // namespace
