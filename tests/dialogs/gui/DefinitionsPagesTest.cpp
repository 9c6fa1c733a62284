// The definitions sheet's pages and dialogs on real widgets, offscreen, over
// the working copy of a first-run store: the reservation page with its
// definition dialogs, the template page, the keyboard page's capture field
// and the insert-field dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

#include "dialogs/core/KeyTable.h"
#include "dialogs/gui/DefaultTemplate.h"
#include "dialogs/gui/InsertFieldDialog.h"
#include "dialogs/gui/KeyboardPage.h"
#include "dialogs/gui/ReserveDialog.h"
#include "dialogs/gui/SelectReserve.h"
#include "platform/File.h"
#include "platform/FileTime.h"
#include "shell/gui/base/GuiText.h"
#include "store/DefaultAccelerators.h"
#include "store/DefinitionsCopy.h"
#include "store/NifDoc.h"
#include "store/Reserve.h"
#include "support/TempDir.h"
#include "textview/gui/InsertFieldChooser.h"

namespace {

// Qt goes on using argc and argv after the constructor, so they have to be static. The object is
// created once and left undeleted, so no widget can outlive it.
QApplication& App() {
  static int argc = 1;
  static char arg0[] = "dialogs_definitions_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Runs f on the modal dialog the next call opens.
void OnModal(std::function<void(QDialog&)> f) {
  QTimer::singleShot(0, [f] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    f(*dialog);
  });
}

// The cast to CHelpDialog is not checked, so the dialog must be of that class. An id that the
// dialog lacks gives null, which a test can use to show that a control is absent.
template <class W>
W* ControlOf(QDialog& dialog, int id) {
  return qobject_cast<W*>(static_cast<gui::CHelpDialog&>(dialog).Control(id));
}

// The pages change copy_ directly, and the tests read their results there. A test that needs a
// kind selected puts it into copy_.startKind before it builds the page; otherwise the page opens
// with SelectedKind() at -1.
class DefinitionsPagesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { App(); }
  DefinitionsPagesTest() {
    const std::string folder = dir_.path() + "/ABC12345/";
    qv::File::CreateFolder(folder);
    doc_.SetUserFolder(folder);
    doc_.DeleteContents();
    doc_.SetFirstRunDefaults("secret12");
    // Comes after the first-run defaults, so the working copy holds the definitions of a new user.
    doc_.CopyDefinitionsIn(copy_, -1);
  }
  // A page made and shown as a window of its own.
  template <class P>
  void Show(P& page) {
    page.CreatePage();
    page.resize(640, 420);
    page.show();
    QApplication::processEvents();
  }

  qvtest::TempDir dir_;
  CNifDoc doc_;
  DefinitionsCopy copy_;
};

// Kinds are indexes into copy_.reserves, and the rows of the page's kind list follow the same
// order.
constexpr int kLibrary = 7;
constexpr int kMail = 9;

// Follows the id counter through one cancelled and one accepted dialog. Both are offered counter +
// 1. If the cancelled one kept its id, the accepted one would get counter + 2.
TEST_F(DefinitionsPagesTest, ANewDefinitionCancelledGivesItsIdBackAndOneAcceptedIsAdded) {
  copy_.startKind = kLibrary;
  CSelectReserve page(copy_, nullptr);
  Show(page);
  CReserveArray& table = copy_.reserves[kLibrary];
  const int count = table.GetCount();
  const int32_t counter = table.m_nNextId;
  EXPECT_EQ(page.SelectedKind(), kLibrary) << "the caller's kind";
  EXPECT_EQ(page.DefinitionList()->topLevelItemCount(), count);
  EXPECT_TRUE(page.AddButton()->isEnabled());
  EXPECT_FALSE(page.DeleteButton()->isEnabled());
  EXPECT_FALSE(page.PropertiesButton()->isEnabled());

  OnModal([](QDialog& d) {
    EXPECT_EQ(d.objectName(), QStringLiteral("dialog20600"));
    EXPECT_TRUE(ControlOf<QRadioButton>(d, 275)->isChecked()) << "SEA";
    EXPECT_FALSE(ControlOf<QCheckBox>(d, 277)->isChecked()) << "without new only";
    d.reject();
  });
  // The new definition must not join the table before the dialog is accepted, so after Cancel both
  // the count and the counter are as before.
  page.OnAdd();
  EXPECT_EQ(table.GetCount(), count);
  EXPECT_EQ(table.m_nNextId, counter) << "the id went back";

  OnModal([](QDialog& d) {
    auto* title = ControlOf<QLineEdit>(d, 131);
    // A text that is too long is cut, so 40 of the 41 characters stay. A text with a character
    // outside CP932 is refused whole, and even its valid characters are not entered.
    title->insert(QString(41, QLatin1Char('x')));
    EXPECT_EQ(title->text().size(), 40) << "41 bytes cannot be typed";
    title->clear();
    title->insert(QStringLiteral("新着だけ☃"));
    EXPECT_TRUE(title->text().isEmpty()) << "a character without a CP932 form is refused whole";
    title->insert(QStringLiteral("新着だけ"));
    // Radio button 275 is the preset choice, so choosing 276 shows that the stored action comes
    // from the dialog and not from the default.
    ControlOf<QRadioButton>(d, 276)->click();
    d.accept();
  });
  page.OnAdd();
  ASSERT_EQ(table.GetCount(), count + 1);
  const CReserve* added = table.GetAt(count);
  EXPECT_EQ(gui::FromCp932(added->m_strTitle), QStringLiteral("新着だけ"));
  EXPECT_EQ(added->m_nPriority, 2);
  EXPECT_EQ(added->m_nImage, 0);
  EXPECT_EQ(added->m_dwActions, RESERVE_LIBRARY_DIRECTORY);
  EXPECT_EQ(added->m_nId, counter + 1);
  QTreeWidgetItem* row = page.DefinitionList()->currentItem();
  ASSERT_NE(row, nullptr);
  // The new definition goes to the end, at index count, and its row becomes the current one, which
  // is why Delete is enabled right afterwards.
  EXPECT_EQ(page.DefinitionList()->indexOfTopLevelItem(row), count);
  // Priorities count from 0 and are shown as letters from A on, so the default of 2 reads C.
  EXPECT_EQ(row->text(1), QStringLiteral("C"));
  EXPECT_TRUE(page.DeleteButton()->isEnabled());
}

// The delete box can be ticked only while the unread choice is on. Choosing radio button 142
// disables it but leaves the tick, and the tick is what gets stored. Disabling must therefore not
// be taken for clearing.
TEST_F(DefinitionsPagesTest, TheMailDeleteCheckFollowsReadAllAndIsStoredAsItShows) {
  copy_.startKind = kMail;
  CSelectReserve page(copy_, nullptr);
  Show(page);
  page.DefinitionList()->setCurrentItem(page.DefinitionList()->topLevelItem(0));
  ASSERT_EQ(copy_.reserves[kMail].GetAt(0)->m_dwActions, RESERVE_MAIL_READ_UNREAD | RESERVE_MAIL_ALWAYS_LIST);
  OnModal([](QDialog& d) {
    EXPECT_EQ(d.objectName(), QStringLiteral("dialog20521"));
    auto* remove = ControlOf<QCheckBox>(d, 278);
    EXPECT_TRUE(remove->isEnabled());
    remove->setChecked(true);
    ControlOf<QRadioButton>(d, 142)->click();
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_TRUE(remove->isChecked());
    d.accept();
  });
  page.OnProperties();
  // The reading choice is exchanged and the delete flag added, while RESERVE_MAIL_ALWAYS_LIST,
  // which the test never touches, must come through the dialog unchanged.
  EXPECT_EQ(copy_.reserves[kMail].GetAt(0)->m_dwActions,
            RESERVE_MAIL_LIST | RESERVE_MAIL_DELETE_NEXT | RESERVE_MAIL_ALWAYS_LIST);
}

TEST_F(DefinitionsPagesTest, ANoticeDefinitionKeepsItsBitsAndDeleteSelectsTheNeighbour) {
  copy_.startKind = 4;
  CSelectReserve page(copy_, nullptr);
  Show(page);
  page.DefinitionList()->setCurrentItem(page.DefinitionList()->topLevelItem(0));
  OnModal([](QDialog& d) {
    EXPECT_EQ(d.objectName(), QStringLiteral("dialog107"));
    // This dialog has no such radio button. With no control for the actions, the value already
    // stored has to be kept, which the check for 1 further down confirms.
    EXPECT_EQ(ControlOf<QRadioButton>(d, 137), nullptr);
    // The position in each list is the stored number: entry 4 becomes priority 4, shown as E, and
    // row 12 becomes image 12.
    ControlOf<QComboBox>(d, 140)->setCurrentIndex(4);
    ControlOf<QListWidget>(d, 119)->setCurrentRow(12);
    d.accept();
  });
  page.OnProperties();
  const CReserve* notice = copy_.reserves[4].GetAt(0);
  EXPECT_EQ(notice->m_dwActions, 1u);
  EXPECT_EQ(notice->m_nPriority, 4);
  EXPECT_EQ(notice->m_nImage, 12);
  EXPECT_EQ(page.DefinitionList()->topLevelItem(0)->text(1), QStringLiteral("E"));

  // Patio conferences have two definitions: deleting the last selects the new last.
  page.KindList()->setCurrentItem(page.KindList()->topLevelItem(8));
  QTreeWidget* list = page.DefinitionList();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  list->setCurrentItem(list->topLevelItem(1));
  page.OnDelete();
  ASSERT_EQ(list->topLevelItemCount(), 1);
  EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
  // Deletes the last definition of the kind. Delete and Properties have no row to work on any
  // more, but the kind is still selected, so Add stays enabled.
  page.OnDelete();
  EXPECT_EQ(copy_.reserves[8].GetCount(), 0);
  EXPECT_FALSE(page.DeleteButton()->isEnabled());
  EXPECT_FALSE(page.PropertiesButton()->isEnabled());
  EXPECT_TRUE(page.AddButton()->isEnabled());
}

TEST_F(DefinitionsPagesTest, ChoosingAKindKeepsTheRowAndLargeTablesShow) {
  // The remainders keep the two small numbers within 0 to 12 and 0 to 4, however many definitions
  // are added.
  for (int i = 0; i < 2000; ++i) copy_.reserves[2].Add("definition " + std::to_string(i), i % 13, i % 5, 1);
  CSelectReserve page(copy_, nullptr);
  Show(page);
  EXPECT_EQ(page.SelectedKind(), -1);
  // Without a kind there is no table to add to.
  EXPECT_FALSE(page.AddButton()->isEnabled());
  page.KindList()->setCurrentItem(page.KindList()->topLevelItem(2));
  QTreeWidget* list = page.DefinitionList();
  ASSERT_EQ(list->topLevelItemCount(), copy_.reserves[2].GetCount());
  // The page carries the row number, not the definition, over to the next kind. Row 1 exists for
  // kind 6 and stays current. Kind 4 has one row, so nothing is selected, and the selection does
  // not fall back to row 0.
  list->setCurrentItem(list->topLevelItem(1));
  page.KindList()->setCurrentItem(page.KindList()->topLevelItem(6));
  EXPECT_EQ(list->indexOfTopLevelItem(list->currentItem()), 1) << "conferences have a second row";
  page.KindList()->setCurrentItem(page.KindList()->topLevelItem(4));
  EXPECT_EQ(list->currentItem(), nullptr) << "notices have one row";
}

TEST_F(DefinitionsPagesTest, TheTemplatePageShowsNoneForAGoneTemplateAndStoresChoicesAndFlags) {
  copy_.templateChoices[2] = 0;
  copy_.openProperties[2] = FALSE;
  // Titles and numbers are parallel lists, so each template has to be added to both.
  for (int i = 0; i < 1000; ++i) {
    copy_.templateTitles.push_back("template " + std::to_string(i));
    copy_.templateNumbers.push_back(100 + i);
  }
  CDefaultTemplate page(copy_, nullptr);
  Show(page);
  // Until a use is chosen the template list is empty and the check box has nothing to apply to.
  EXPECT_EQ(page.TemplateList()->topLevelItemCount(), 0);
  EXPECT_FALSE(page.OpenPropertiesCheck()->isEnabled());
  page.UseList()->setCurrentItem(page.UseList()->topLevelItem(2));
  QTreeWidget* templates = page.TemplateList();
  ASSERT_EQ(templates->topLevelItemCount(), static_cast<int>(copy_.templateTitles.size()));
  // A choice is a row number in the template list, and choice 0 is the row that stands for no
  // template.
  EXPECT_EQ(templates->currentItem(), templates->topLevelItem(0));
  EXPECT_EQ(templates->topLevelItem(0)->text(0), QStringLiteral("(なし)"));
  EXPECT_TRUE(page.OpenPropertiesCheck()->isEnabled());
  EXPECT_FALSE(page.OpenPropertiesCheck()->isChecked());

  // Filling the list again changes its current row, which looks like a choice by the user. The
  // page must not store that, so the choice is remembered here and compared after the switch.
  const int first = copy_.templateChoices[0];
  page.UseList()->setCurrentItem(page.UseList()->topLevelItem(0));
  EXPECT_EQ(copy_.templateChoices[0], first) << "refilling chose nothing";
  EXPECT_EQ(templates->indexOfTopLevelItem(templates->currentItem()), first);
  // Row 1005 lies beyond the 1000 templates added here, so it also counts on at least six entries
  // that were there before them.
  templates->setCurrentItem(templates->topLevelItem(1005));
  EXPECT_EQ(copy_.templateChoices[0], 1005);
  page.OpenPropertiesCheck()->click();
  // One click ends at FALSE, so the box was ticked before. The flag is kept for each use
  // separately, and that of use 2 keeps its own value.
  EXPECT_EQ(copy_.openProperties[0], FALSE);
  EXPECT_EQ(copy_.openProperties[2], FALSE);
}

// A key press as the keyboard gives it, through the application's filters.
void Press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
  // sendEvent() does not take ownership and returns after the event has been handled, so the event
  // can live on the stack and its effect can be checked at once.
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &press);
}

// Adds a shown keyboard page to the fixture, working on the same copy_, which the base class has
// already filled when page_ is built. The window is made active before the key field gets the
// focus, because a widget has no keyboard focus in an inactive window.
class KeyboardPageTest : public DefinitionsPagesTest {
 protected:
  KeyboardPageTest() : page_(copy_) {
    Show(page_);
    QApplication::setActiveWindow(&page_);
    page_.HotKey()->setFocus();
    QApplication::processEvents();
  }
  // The command list shows the commands in the order of CategoryCommands(), so the position there
  // is the row. A command not in the category gives a row past the end, and the ASSERT then fails.
  // That ends this helper but not the test calling it.
  void Select(int category, UINT command) {
    page_.CategoryList()->setCurrentRow(category);
    const std::vector<UINT> ids = CategoryCommands(category);
    page_.CommandList()->setCurrentRow(static_cast<int>(std::find(ids.begin(), ids.end(), command) - ids.begin()));
    ASSERT_EQ(page_.SelectedCommand(), command);
  }
  QStringList Keys() const {
    QStringList keys;
    for (int i = 0; i < page_.CurrentKeys()->count(); ++i) keys << page_.CurrentKeys()->item(i)->text();
    return keys;
  }
  CKeyboardPage page_;
};

TEST_F(KeyboardPageTest, CtrlQShowsItsCommandAndAKeyNotTakenEmptiesTheField) {
  CHotKeyEdit* edit = page_.HotKey();
  EXPECT_FALSE(page_.AssignButton()->isEnabled());
  EXPECT_TRUE(page_.AssignmentLabel()->isHidden());
  // The text is what a keyboard sends with Ctrl+Q: Q is the 17th letter, and 0x11 is 17. The field
  // has to go by the key and its modifiers, not by this control character.
  Press(edit, Qt::Key_Q, Qt::ControlModifier, QStringLiteral("\x11"));
  EXPECT_EQ(edit->text(), QStringLiteral("Ctrl+Q"));
  EXPECT_FALSE(page_.AssignmentLabel()->isHidden());
  EXPECT_EQ(page_.Assignment()->text(), gui::FromCp932(CommandListText(32825)));
  EXPECT_TRUE(page_.AssignButton()->isEnabled());
  // The modifiers appear in a fixed order, Alt, Ctrl, Shift, whatever order they are given in. The
  // key is free, yet the field keeps it and the label says that it is undefined.
  Press(edit, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(edit->text(), QStringLiteral("Alt+Ctrl+Shift+Q"));
  EXPECT_EQ(page_.Assignment()->text(), QStringLiteral("[未定義]"));

  struct Row {
    const char* what;
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
  };
  // Keys that the field must not capture. Some have a use in the dialog, some have no usable key
  // code, and some are not a complete key, such as Shift alone.
  const Row notTaken[] = {
      {"Tab", Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")},
      {"Backtab", Qt::Key_Backtab, Qt::ShiftModifier, {}},
      {"Esc", Qt::Key_Escape, Qt::NoModifier, {}},
      {"plain F1", Qt::Key_F1, Qt::NoModifier, {}},
      {"a key Qt does not know", Qt::Key_unknown, Qt::NoModifier, {}},
      {"a media key", Qt::Key_VolumeUp, Qt::NoModifier, {}},
      {"Shift alone", Qt::Key_Shift, Qt::ShiftModifier, {}},
      {"Ctrl with the colon key", Qt::Key_Colon, Qt::ControlModifier, QStringLiteral(":")},
  };
  for (const Row& r : notTaken) {
    // Captures a good key first. Otherwise a field that was empty all along would pass as one that
    // had been emptied.
    Press(edit, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_FALSE(edit->text().isEmpty());
    // A key such as Tab may move the focus away, so each row begins with the focus back in the
    // field.
    page_.HotKey()->setFocus();
    Press(edit, r.key, r.mods, r.text);
    EXPECT_TRUE(edit->text().isEmpty()) << r.what;
    EXPECT_EQ(edit->CapturedKey(), 0) << r.what;
    EXPECT_FALSE(page_.AssignButton()->isEnabled()) << r.what;
    EXPECT_TRUE(page_.AssignmentLabel()->isHidden()) << r.what;
  }
  EXPECT_EQ(page_.LastHelpId(), 0u) << "F1 in the field shows no help";

  // The counterpart to the refused keys: F1 is taken once it has Shift or Ctrl, and the colon key
  // is taken without Ctrl. The name in each row is also the text that the field must show.
  const Row taken[] = {
      {"Shift+F1", Qt::Key_F1, Qt::ShiftModifier, {}},
      {"Ctrl+F1", Qt::Key_F1, Qt::ControlModifier, {}},
      {":", Qt::Key_Colon, Qt::NoModifier, QStringLiteral(":")},
      {"Back", Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b")},
  };
  for (const Row& r : taken) {
    page_.HotKey()->setFocus();
    Press(edit, r.key, r.mods, r.text);
    EXPECT_EQ(edit->text(), QString::fromLatin1(r.what));
  }
  // The last key was Backspace without modifiers, so just the two base flags remain, with no Shift
  // or Ctrl left over from the rows before.
  EXPECT_EQ(edit->CapturedFlags(), FVIRTKEY | FNOINVERT);
}

// A key belongs to one command at a time. Ctrl+Q starts with command 32825, and assigning it to
// 32768 takes it away there. The rest of the test follows which row is selected after a deletion.
TEST_F(KeyboardPageTest, AssignMovesABindingDeleteSelectsTheOneBeforeAndResetRestores) {
  Select(0, 32768);
  EXPECT_EQ(Keys(), QStringList{QStringLiteral("Ctrl+I")});
  Press(page_.HotKey(), Qt::Key_Q, Qt::ControlModifier);
  page_.AssignButton()->click();
  EXPECT_EQ(Keys(), (QStringList{QStringLiteral("Ctrl+I"), QStringLiteral("Ctrl+Q")}));
  // Assigning uses up the captured key, so the field is emptied and the button goes off until
  // another key is pressed.
  EXPECT_TRUE(page_.HotKey()->text().isEmpty());
  EXPECT_FALSE(page_.AssignButton()->isEnabled());
  const int at = FindBinding(copy_.keys, FVIRTKEY | FNOINVERT | FCONTROL, 'Q');
  ASSERT_GE(at, 0);
  EXPECT_EQ(copy_.keys[static_cast<size_t>(at)].cmd, 32768);
  EXPECT_EQ(CurrentKeys(copy_.keys, 32825).size(), 0u) << "the quote copy lost its key";

  page_.CurrentKeys()->setCurrentRow(1);
  EXPECT_TRUE(page_.DeleteButton()->isEnabled());
  page_.DeleteButton()->click();
  EXPECT_EQ(Keys(), QStringList{QStringLiteral("Ctrl+I")});
  // After a deletion the row before the deleted one is selected: deleting row 1 selects row 0.
  // Delete therefore stays enabled and can be used again.
  EXPECT_EQ(page_.CurrentKeys()->currentRow(), 0) << "the row before is selected";
  EXPECT_TRUE(page_.DeleteButton()->isEnabled());
  page_.DeleteButton()->click();
  EXPECT_TRUE(Keys().isEmpty());
  EXPECT_FALSE(page_.DeleteButton()->isEnabled());

  Select(1, 57643);  // undo: Alt+Backspace and Ctrl+Z
  ASSERT_EQ(Keys().size(), 2);
  page_.CurrentKeys()->setCurrentRow(0);
  page_.DeleteButton()->click();
  EXPECT_EQ(Keys().size(), 1);
  // Row 0 has no row before it, so nothing is selected although one key is left, and Delete goes
  // off.
  EXPECT_TRUE(page_.CurrentKeys()->selectedItems().isEmpty());
  EXPECT_FALSE(page_.DeleteButton()->isEnabled());

  // The reset replaces the whole table, not just the keys of the command in view. Both keys of
  // undo return, and the lists keep their selection.
  page_.ResetButton()->click();
  const auto defaults = DefaultAcceleratorTable();
  ASSERT_EQ(copy_.keys.size(), defaults.size());
  EXPECT_EQ(Keys().size(), 2) << "the selection shows the default keys again";
  Select(5, 32910);
  EXPECT_TRUE(page_.Description()->text().isEmpty()) << "no string of the program's own";
}

TEST_F(KeyboardPageTest, F1ElsewhereOnThePageShowsItsHelp) {
  // The focus matters here, because F1 in the key field is swallowed without help. The ASSERT
  // makes sure that the command list really has it.
  page_.CommandList()->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), page_.CommandList());
  Press(page_.CommandList(), Qt::Key_F1);
  // The help id is the page's template number on top of 0x20000, the base that MFC uses for dialog
  // resources.
  EXPECT_EQ(page_.LastHelpId(), 0x20000u + CKeyboardPage::kTemplate);
}

FILETIME At(int y, int mo, int d) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(mo);
  st.wDay = static_cast<WORD>(d);
  // The fixed hour of 13 tells 24-hour from 12-hour formats: the same sample reads 13:00:00 or
  // 1:00 in the afternoon.
  st.wHour = 13;
  FILETIME ft{};
  qv::SystemTimeToFileTime(st, &ft);
  return ft;
}

TEST_F(DefinitionsPagesTest, TheInsertFieldDialogSamplesRefusesBadFormatsAndReturnsTheChoice) {
  CInsertFieldDialog dialog;
  // A fixed date makes the samples predictable. Month and day are below ten, so formats with and
  // without leading zeros give different texts: 2026/03/04 against 26-3-4.
  dialog.SetSampleTime(At(2026, 3, 4));
  QComboBox* combo = dialog.FormatCombo();
  EXPECT_EQ(dialog.FieldList()->currentRow(), 0);
  EXPECT_TRUE(combo->isEnabled());
  EXPECT_EQ(combo->count(), 9);
  EXPECT_EQ(combo->currentText(), QStringLiteral("標準の短い形式"));
  EXPECT_EQ(dialog.SampleEdit()->text(), QStringLiteral("2026/03/04"));
  combo->setEditText(QStringLiteral("yy-M-d"));
  EXPECT_EQ(dialog.SampleEdit()->text(), QStringLiteral("26-3-4"));
  combo->setEditText(QStringLiteral("yyyy/MM/dd"));
  EXPECT_EQ(dialog.SampleEdit()->text(), QStringLiteral("2026/03/04"));
  // The quote opens a literal that never ends, so the format has no valid sample. The field
  // becomes empty instead of keeping the sample of the last good format.
  combo->setEditText(QStringLiteral("yyyy'MM"));
  EXPECT_TRUE(dialog.SampleEdit()->text().isEmpty()) << "an unbalanced quote";

  combo->setEditText(QString());
  // insert() on the inner line edit acts like typing, which is where the refusal takes place. Text
  // that is not allowed is dropped whole, so the 81 letters leave the field empty and are not cut
  // to 80.
  combo->lineEdit()->insert(QStringLiteral("yy\x02MM"));
  EXPECT_TRUE(combo->currentText().isEmpty()) << "a tag mark is refused";
  combo->lineEdit()->insert(QString(81, QLatin1Char('y')));
  EXPECT_TRUE(combo->currentText().isEmpty()) << "over 80 bytes is refused";

  // Field 7 has no format, so the list is emptied and disabled. Going on to field 6 has to fill
  // and enable it again.
  dialog.FieldList()->setCurrentRow(7);
  EXPECT_FALSE(combo->isEnabled());
  EXPECT_EQ(combo->count(), 0);
  EXPECT_TRUE(combo->currentText().isEmpty());
  EXPECT_TRUE(dialog.SampleEdit()->text().isEmpty());

  dialog.FieldList()->setCurrentRow(6);
  EXPECT_EQ(combo->currentText(), QStringLiteral("標準"));
  EXPECT_EQ(dialog.SampleEdit()->text(), QStringLiteral("13:00:00"));
  combo->setEditText(QStringLiteral("tt h:mm"));
  EXPECT_EQ(dialog.SampleEdit()->text(), QStringLiteral("午後 1:00"));
  dialog.accept();
  EXPECT_EQ(dialog.Field(), 6);
  // The format comes back as typed, in CP932, and not as the sample made from it.
  EXPECT_EQ(dialog.Format(), gui::ToCp932(QStringLiteral("tt h:mm")).value());
}

TEST_F(DefinitionsPagesTest, TheMessagePanesChooserIsTheDialog) {
  RegisterInsertFieldChooser();
  ASSERT_TRUE(RegisteredInsertFieldChooser());
  OnModal([](QDialog& d) {
    auto* fields = ControlOf<QListWidget>(d, 119);
    fields->setCurrentRow(2);
    // The double-click has to choose the field and close the dialog by itself. Nothing else here
    // ends it, so otherwise the chooser below would not return.
    emit fields->itemDoubleClicked(fields->currentItem());
  });
  const std::optional<InsertFieldChoice> chosen = RegisteredInsertFieldChooser()(nullptr);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->field, 2);
  // The format was left at its standard entry, which is returned as an empty string and not as the
  // text shown in the list.
  EXPECT_EQ(chosen->format, "");
  // After a cancelled dialog the chooser returns no value, which keeps Cancel apart from a choice
  // with an empty format.
  OnModal([](QDialog& d) { d.reject(); });
  EXPECT_FALSE(RegisteredInsertFieldChooser()(nullptr));
}

}  // namespace
