// The address book in its real floating frame, offscreen: edits stored on
// leaving a field, the list operations and their buttons, insert, and a
// closed document's entries let go.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>

#include "dialogs/gui/AddressBook.h"
#include "platform/UiServices.h"
#include "shell/gui/FloatingFrames.h"
#include "shell/gui/base/QtUiServices.h"

namespace {

// QApplication keeps references to argc and argv, so both are static. The object is made on the
// first call, shared by the tests after it and never deleted.
QApplication& App() {
  static int argc = 1;
  static char name[] = "dialogs_address_book_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// "日本語" and "漢字" in CP932.
const std::string kNihongo = "\x93\xfa\x96\x7b\x8c\xea";

// Shows the real frame over a book of two entries, ALPHA and BETA, and counts beeps and change
// notices. The frame, sheet and page pointers are borrowed: nothing here deletes them directly.
class AddressBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    qv::InstallUiServices(&ui_);
    gui::QtUiServices::SetBeepHook([this] { ++beeps_; });
    // Registered before the frame is created; the null argument gives it no document callback, as
    // the book is handed over through SetIDArray.
    RegisterAddressBookWindow(nullptr);
    owner_ = std::make_unique<QWidget>();
    owner_->show();
    frame_ = CIDListFrame::Create(owner_.get(), nullptr);
    ASSERT_NE(frame_, nullptr);
    sheet_ = frame_->findChild<CIDListSheet*>();
    ASSERT_NE(sheet_, nullptr);
    page_ = sheet_->Page();
    book_ = std::make_unique<AddressBookArray>();
    book_->push_back(std::make_unique<CIDInfo>("ALPHA", "ABC01234", "first"));
    book_->push_back(std::make_unique<CIDInfo>("BETA", "user@example.jp", ""));
    sheet_->SetIDArray(book_.get(), [this] { ++modified_; });
    frame_->show();
  }
  void TearDown() override {
    // The widgets go first, while the hook, the services and the book are still in place. The hook
    // holds this, so it must be taken out before the fixture dies; book_ is freed later, as a
    // member.
    owner_.reset();
    gui::QtUiServices::SetBeepHook(nullptr);
    qv::InstallUiServices(nullptr);
  }
  // Finds a button by its control number and gives null when the page has none, so a test that
  // uses several asserts them first.
  QPushButton* ButtonOf(int id) const {
    for (QPushButton* b : page_->findChildren<QPushButton*>())
      if (gui::ControlIdOf(b) == id) return b;
    return nullptr;
  }
  std::string Name(size_t i) const { return (*book_)[i]->m_szName; }

  gui::QtUiServices ui_;
  int beeps_ = 0;
  int modified_ = 0;
  std::unique_ptr<QWidget> owner_;
  CIDListFrame* frame_ = nullptr;
  CIDListSheet* sheet_ = nullptr;
  CIDCommon* page_ = nullptr;
  std::unique_ptr<AddressBookArray> book_;
};

TEST_F(AddressBookTest, EditsAreStoredOnLeavingAFieldAndOnSelection) {
  ASSERT_EQ(page_->List()->count(), 2);
  EXPECT_EQ(page_->List()->currentRow(), 0);
  EXPECT_EQ(page_->IdEdit()->text(), QStringLiteral("ABC01234"));
  page_->NameEdit()->setText(QStringLiteral("ALEPH"));
  // setText does not emit editingFinished, so the signal that stands for leaving the field is sent
  // by hand.
  emit page_->NameEdit()->editingFinished();
  EXPECT_EQ(Name(0), "ALEPH");
  EXPECT_EQ(page_->List()->item(0)->text(), QStringLiteral("ALEPH"));
  EXPECT_GE(modified_, 1);

  // The memo is stored before the selection moves, and whole.
  QString big;
  // 16384 lines of 63 letters and a line feed, 64 characters each, make exactly 1048576. The
  // stored size below is the same, so a line end counts as one byte and nothing is cut.
  for (int i = 0; i < (1 << 20) / 64; ++i) big += QString(63, QLatin1Char('m')) + QLatin1Char('\n');
  page_->MemoEdit()->setPlainText(big);
  page_->List()->setCurrentRow(1);
  EXPECT_EQ((*book_)[0]->m_strMemo.size(), size_t{1} << 20);
  EXPECT_EQ(page_->NameEdit()->text(), QStringLiteral("BETA"));
  EXPECT_EQ(page_->EditedIndex(), 1);
}

TEST_F(AddressBookTest, NamesAndIdsAreCutToTheirBytesOnWholeCharacters) {
  // 1 + 2 x 10 bytes pasted: 15 bytes stay, no half of a pair.
  QApplication::clipboard()->setText(QStringLiteral("aあいうえおかきくけこ"));
  // Pasting into the cleared field sends the text through the clipboard path instead of setText.
  page_->NameEdit()->clear();
  page_->NameEdit()->paste();
  emit page_->NameEdit()->editingFinished();
  // The letter and seven kana: 1 + 7 x 2 = 15. An eighth kana would need 17.
  EXPECT_EQ(Name(0), std::string("a\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\x82\xa9\x82\xab"));
  page_->IdEdit()->setText(QString(80, QLatin1Char('x')));
  emit page_->IdEdit()->editingFinished();
  // 80 letters go in and 75 are stored, one byte for each.
  EXPECT_EQ(std::string((*book_)[0]->m_szID).size(), 75u);

  // A character CP932 cannot hold is refused in the fields and the memo.
  page_->NameEdit()->setText(QStringLiteral("ALPHA"));
  // insert edits at the cursor as typing would, and the old text must survive a refusal unchanged.
  page_->NameEdit()->insert(QStringLiteral("\uD55C"));  // a Hangul syllable
  EXPECT_EQ(page_->NameEdit()->text(), QStringLiteral("ALPHA"));
  page_->MemoEdit()->setPlainText(QStringLiteral("memo"));
  page_->MemoEdit()->insertPlainText(QStringLiteral("\uD55C"));
  EXPECT_EQ(page_->MemoEdit()->toPlainText(), QStringLiteral("memo"));
  EXPECT_GE(beeps_, 1);
}

TEST_F(AddressBookTest, AddDeleteAndMoveFollowTheButtons) {
  QPushButton* add = ButtonOf(CIDCommon::kIdAdd);
  QPushButton* remove = ButtonOf(CIDCommon::kIdDelete);
  QPushButton* up = ButtonOf(CIDCommon::kIdUp);
  QPushButton* down = ButtonOf(CIDCommon::kIdDown);
  QPushButton* insert = ButtonOf(CIDCommon::kIdInsert);
  // Checked together before use, as a missing button would be a null pointer in the calls below.
  ASSERT_TRUE(add && remove && up && down && insert);
  // The first of two lines is selected: there is nothing above it to swap with, but there is one
  // below.
  EXPECT_FALSE(up->isEnabled());
  EXPECT_TRUE(down->isEnabled());

  // An entry added and left empty stays, empty, selected and last.
  add->click();
  ASSERT_EQ(book_->size(), 3u);
  EXPECT_EQ(page_->List()->currentRow(), 2);
  // Leaving the new line stores its empty fields, which must neither drop the entry nor fill in a
  // name.
  page_->List()->setCurrentRow(0);
  EXPECT_EQ(Name(2), "");
  EXPECT_EQ(std::string((*book_)[2]->m_szID), "");

  // Down swaps with the neighbour and keeps the moved entry selected.
  down->click();
  EXPECT_EQ(Name(0), "BETA");
  EXPECT_EQ(Name(1), "ALPHA");
  EXPECT_EQ(page_->List()->currentRow(), 1);
  EXPECT_EQ(page_->List()->item(0)->text(), QStringLiteral("BETA"));

  // Deleting the last line selects the new last; deleting all disables.
  page_->List()->setCurrentRow(2);
  remove->click();
  // Three lines, the last one deleted: the selection falls back from 2 to 1. The next two clicks
  // then empty the book.
  EXPECT_EQ(page_->List()->currentRow(), 1);
  remove->click();
  remove->click();
  EXPECT_TRUE(book_->empty());
  EXPECT_EQ(page_->List()->count(), 0);
  EXPECT_FALSE(remove->isEnabled());
  EXPECT_FALSE(insert->isEnabled());
  EXPECT_FALSE(page_->NameEdit()->isEnabled());
  EXPECT_FALSE(page_->MemoEdit()->isEnabled());
  // Add must stay usable on an empty book, or it could not be filled again from this page.
  EXPECT_TRUE(add->isEnabled());
}

TEST_F(AddressBookTest, InsertHandsOnTheNameWhilePinned) {
  std::string pasted;
  bool pinnedDuring = false;
  // Reads the pin state from inside the callback, as it is back to its old value by the time
  // click() returns.
  sheet_->onPaste = [&](const std::string& name) {
    pasted = name;
    pinnedDuring = sheet_->IsPinned();
  };
  page_->List()->setCurrentRow(1);
  ButtonOf(CIDCommon::kIdInsert)->click();
  EXPECT_EQ(pasted, "BETA") << "the name, not the ID";
  EXPECT_TRUE(pinnedDuring);
  EXPECT_FALSE(sheet_->IsPinned()) << "the pin state is restored";

  // A double click on a name does the same; a pinned sheet stays pinned.
  sheet_->SetPinned();
  pasted.clear();
  QListWidget* list = page_->List();
  const QPoint at = list->visualItemRect(list->item(0)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(pasted, "ALPHA");
  EXPECT_TRUE(sheet_->IsPinned());
}

TEST_F(AddressBookTest, AddEntryAppendsACopyAndShowsIt) {
  page_->NameEdit()->setText(QStringLiteral("KEPT"));
  // The entry passed is a temporary that dies with this statement, so the book must hold a copy.
  // No editingFinished was sent for KEPT either: AddEntry has to store the field itself before the
  // selection moves.
  sheet_->AddEntry(CIDInfo(kNihongo, "XYZ99999", "memo"));
  EXPECT_EQ(Name(0), "KEPT") << "the field being edited is stored first";
  ASSERT_EQ(book_->size(), 3u);
  EXPECT_EQ(Name(2), kNihongo);
  EXPECT_EQ(page_->List()->currentRow(), 2);
  EXPECT_EQ(page_->IdEdit()->text(), QStringLiteral("XYZ99999"));
}

TEST_F(AddressBookTest, AClosedDocumentsEntriesAreLetGo) {
  bool cleared = false;
  sheet_->onCleared = [&] { cleared = true; };
  page_->NameEdit()->setFocus();
  // The order matters: the sheet has to let go of the array before book_ frees it, or its next
  // store would write to freed entries.
  sheet_->SetIDArray(nullptr);
  book_.reset();  // the closed document's entries are gone
  EXPECT_TRUE(cleared);
  EXPECT_EQ(page_->List()->count(), 0);
  EXPECT_TRUE(page_->NameEdit()->text().isEmpty());
  EXPECT_FALSE(page_->NameEdit()->isEnabled());
  // Whatever the user then does writes nowhere.
  page_->NameEdit()->setText(QStringLiteral("late"));
  emit page_->NameEdit()->editingFinished();
  page_->Commit();
  ButtonOf(CIDCommon::kIdAdd)->click();
  sheet_->AddEntry(CIDInfo("x", "y", ""));
  EXPECT_EQ(page_->List()->count(), 0);
}

}  // namespace
