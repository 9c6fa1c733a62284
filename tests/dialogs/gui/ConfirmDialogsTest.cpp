// The confirm-then-patrol wizard, the query sheet and the reservation-pattern
// dialog on real widgets, offscreen, over a real store: a conference folder
// with rooms 3 and 4, a room 5 and a closed room 21, definitions of
// priorities A and C, and two reservation patterns.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

#include "dialogs/gui/ConfirmWizard.h"
#include "dialogs/gui/QuerySheet.h"
#include "dialogs/gui/ReservePatternDialog.h"
#include "dialogs/gui/kit/StateListView.h"
#include "platform/FrameMessages.h"
#include "shell/gui/QtUiChannel.h"
#include "shell/gui/base/GuiText.h"
#include "store/DocFixture.h"
#include "support/TempDir.h"

namespace {

// Made on first use and kept for the whole run, since a process may hold one QApplication at a
// time. The arguments are static because Qt refers to them for as long as the application lives.
QApplication& App() {
  static int argc = 1;
  static char name[] = "dialogs_confirm_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Tree indices of the two rooms that BuildTree makes, not their room numbers: room 3 sits at index
// 2 and room 4 at index 3.
constexpr int kRoom3 = 2;
constexpr int kRoom4 = 3;

// Builds the store the wizard, query and pattern tests share. Rooms 3 and 4 and room 21 get
// reservations, room 5 gets none, and the first pattern records that state while the second stays
// empty. Tests compare what the pages show with f.doc directly.
class ConfirmStore : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    f.BuildTree();
    CItemArray& tree = f.doc.GetPlaceTree();
    room5_ = tree.AddItemDefaults(1, 5, 0, "FABC", "ROOM5", KIND_CONFERENCE, 0);
    room21_ = tree.AddItemDefaults(1, 21, 0, "FABC", "ROOM21", KIND_CONFERENCE, 0);
    CReserveArray* table = f.doc.GetReserveArrayForKind(KIND_CONFERENCE);
    a_ = table->Add("read all", 1, 0, 0);
    c_ = table->Add("titles", 4, 2, 0);
    tree.SetReservation(kRoom3, a_);
    tree.SetReservation(kRoom4, c_);
    // Room 21 gets the same definition as room 3, so its absence from the place page cannot come
    // from a missing reservation.
    tree.SetReservation(room21_, a_);
    f.doc.ClearPatterns();
    f.doc.m_patterns.push_back(std::make_unique<CRsrvPat>("first"));
    f.doc.m_patterns.push_back(std::make_unique<CRsrvPat>("second"));
    f.doc.m_nCurrentPattern = 0;
    // Stores the tree's reservations in the current pattern. It has to follow both the
    // SetReservation calls and the choice of pattern 0, or "first" would not hold them.
    f.doc.SaveReservationPattern();
  }
  // Gives the tree indices in the order shown. Rows of the view are mapped through ModelRow
  // because sorting makes them differ from the rows of the model.
  std::vector<int> Rows(CConfirmListPage& page) const {
    std::vector<int> rows;
    for (int r = 0; r < page.List()->model()->rowCount(); ++r)
      rows.push_back(page.Model()->item(page.ModelRow(r), 0)->data(CConfirmListPage::kRowDataRole).toInt());
    return rows;
  }
  // Runs the wizard; work acts on it once shown and ends it.
  int RunWizard(std::function<void(CWizardSheet&)> work, CNifDoc::ConfirmChoices& choices) {
    return RunConfirmWizard(f.doc, choices, nullptr, nullptr, work);
  }
  // Asks the tree and not a page, so it also works after the wizard is gone.
  bool Skipped(int treeIndex) { return f.doc.GetPlaceTree().GetFlags(treeIndex) & PATROL_SKIP_ONCE; }

  qvtest::DocFixture f;
  int room5_ = -1;
  int room21_ = -1;
  int a_ = 0;
  int c_ = 0;
};

TEST_F(ConfirmStore, PlacePageFiltersSortsSwitchesPatternsAndSkipsOutliveCancel) {
  CNifDoc::ConfirmChoices choices;
  choices.filter = 1;  // "A-B"
  const int code = RunWizard(
      [&](CWizardSheet& sheet) {
        auto& page = *static_cast<CConfirmPlacePage*>(sheet.Page(0));
        EXPECT_EQ(Rows(page), (std::vector<int>{kRoom3})) << "priority C and room 21 left out";
        // Setting the index from code does not emit the combo's activated signal, so the handler
        // is called as well.
        page.PriorityCombo()->setCurrentIndex(4);
        page.OnPriorityChanged(4);
        EXPECT_EQ(Rows(page), (std::vector<int>{kRoom3, kRoom4}));
        // The reserve column by CP932 bytes: "read all" before "titles"; the place column.
        page.List()->header()->sectionClicked(2);
        EXPECT_EQ(Rows(page), (std::vector<int>{kRoom3, kRoom4}));
        EXPECT_EQ(page.SortColumn(), 2);
        // Without the new title both columns would give the same order and the sort would prove
        // nothing. With "zz", room 3 moves behind room 4, once RefreshList has taken the title up.
        f.doc.GetPlaceTree().SetTitle(kRoom3, "zz");
        page.RefreshList();
        page.List()->header()->sectionClicked(0);
        EXPECT_EQ(Rows(page), (std::vector<int>{kRoom4, kRoom3}));
        // Toggling the state image of room 4 leaves it out.
        EXPECT_FALSE(page.Button(CConfirmListPage::kIdEnableAll)->isEnabled());
        // After the sort, room 4 is the first row shown; ModelRow(0) turns that into its row in
        // the model.
        page.SetItemEnabled(page.ModelRow(0), 0);
        EXPECT_TRUE(Skipped(kRoom4));
        EXPECT_TRUE(page.Button(CConfirmListPage::kIdEnableAll)->isEnabled());
        // To the second (empty) pattern and back: the reservations return.
        page.OnPatternChanged(1);
        EXPECT_TRUE(Rows(page).empty());
        EXPECT_FALSE(page.Button(CConfirmListPage::kIdEnableAll)->isEnabled());
        EXPECT_FALSE(page.Button(CConfirmListPage::kIdDisableAll)->isEnabled());
        page.OnPatternChanged(0);
        EXPECT_EQ(Rows(page).size(), 2u);
        // The switch had taken the reservation off the tree; this shows that the first pattern put
        // back the same definition and not just some reservation.
        EXPECT_EQ(f.doc.GetPlaceTree().GetReservation(kRoom4), c_);
        sheet.reject();
      },
      choices);
  EXPECT_EQ(code, IDCANCEL);
  // The skip is a flag on the tree entry, set as soon as the row is switched off, so rejecting the
  // sheet does not undo it.
  EXPECT_TRUE(Skipped(kRoom4)) << "the skip outlives Cancel";
  EXPECT_FALSE(Skipped(kRoom3));
  EXPECT_FALSE(Skipped(room21_));
}

TEST_F(ConfirmStore, EmptyEntryPageHandleNameLimitAndFinish) {
  CNifDoc::ConfirmChoices choices;
  choices.handleName = "me";
  const int code = RunWizard(
      [&](CWizardSheet& sheet) {
        sheet.PressButton(CWizardSheet::kNext);
        // No room has a list with a reserved entry in this test, so the second page has nothing to
        // collect and both its buttons stay off.
        auto& entries = *static_cast<CConfirmSubPage*>(sheet.Page(1));
        EXPECT_EQ(entries.List()->model()->rowCount(), 0);
        EXPECT_FALSE(entries.Button(CConfirmListPage::kIdEnableAll)->isEnabled());
        EXPECT_FALSE(entries.Button(CConfirmListPage::kIdDisableAll)->isEnabled());
        sheet.PressButton(CWizardSheet::kNext);
        auto& misc = *static_cast<CConfirmMiscPage*>(sheet.Page(2));
        QLineEdit* name = misc.HandleName();
        name->clear();
        // Typed key by key, so the limit acts on the last letter: 16 bytes are in the field when
        // "q" arrives, and it is refused.
        QTest::keyClicks(name, QStringLiteral("abcdefghijklmnopq"));  // 17 bytes
        EXPECT_EQ(name->text(), QStringLiteral("abcdefghijklmnop"));
        misc.Check(CConfirmMiscPage::kIdStayOnline)->setChecked(true);
        sheet.PressButton(CWizardSheet::kFinish);
      },
      choices);
  EXPECT_EQ(code, CNifDoc::kConfirmFinish);
  // The typed name has replaced "me" in the caller's choices, which Finish fills in.
  EXPECT_EQ(choices.handleName, "abcdefghijklmnop");
  EXPECT_TRUE(choices.stayOnline);
}

TEST_F(ConfirmStore, JumpButtonsEndWithTheirCodes) {
  CItemArray* list = f.doc.OpenOrCreatePlaceListAt(kRoom3);
  ASSERT_NE(list, nullptr);
  qvtest::AppendWithBody(*list, 1, "text\r\n");
  qvtest::AppendWithBody(*list, 2, "text\r\n");
  // Of the two entries only the one at index 2 is reserved, which is why the entry page below has
  // a single row.
  list->SetReservation(2, ENTRY_RSV_READ);
  list->CloseDataFile();
  // The test gives its own hold back before the wizard runs; otherwise the count of cached lists
  // checked at the end could not reach 0.
  f.doc.ReleasePlaceList(list);

  CNifDoc::ConfirmChoices choices;
  int code = RunWizard(
      [&](CWizardSheet& sheet) {
        auto& page = *static_cast<CConfirmPlacePage*>(sheet.Page(0));
        // The jump takes the current row, so one has to be chosen first: row 0 is room 3.
        page.List()->setCurrentIndex(page.List()->model()->index(0, 0));
        page.Button(CConfirmPlacePage::kIdJump)->click();
      },
      choices);
  EXPECT_EQ(code, CNifDoc::kConfirmJumpPlace);
  EXPECT_EQ(choices.jumpPlace, kRoom3);

  code = RunWizard(
      [&](CWizardSheet& sheet) {
        sheet.PressButton(CWizardSheet::kNext);
        auto& page = *static_cast<CConfirmSubPage*>(sheet.Page(1));
        ASSERT_EQ(page.List()->model()->rowCount(), 1);
        EXPECT_EQ(page.List()->model()->index(0, 1).data().toString(), QStringLiteral("CONF - ROOM3"));
        // Row 0 is passed without ModelRow; with a single row the view and the model number it
        // alike.
        page.SetItemEnabled(0, 2);
        page.List()->setCurrentIndex(page.List()->model()->index(0, 0));
        page.Button(CConfirmSubPage::kIdJump)->click();
      },
      choices);
  EXPECT_EQ(code, CNifDoc::kConfirmJumpEntry);
  EXPECT_EQ(choices.jumpPlace, kRoom3);
  EXPECT_EQ(choices.jumpEntry, 2);
  EXPECT_EQ(f.doc.GetCachedListCount(), 0) << "the collected records were given back";
  // No list is cached at this point, so the flag is read from a list opened anew: the skip was
  // stored and did not merely live in the page's records.
  list = f.doc.OpenPlaceListAt(kRoom3);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->GetFlags(2) & PATROL_SKIP_ONCE);
  f.doc.ReleasePlaceList(list);
}

// ---------------------------------------------------------------------------

class QueryDone final : public qv::UiMessageHandler {
 public:
  intptr_t OnMessage(const qv::Message& message) override {
    const auto* args = std::get_if<qv::IntArgs>(&message.payload);
    if (message.code == WM_QUERY_DONE && sheet && args) sheet->OnQueryDone(args->w);
    return 0;
  }
  CQuerySheet* sheet = nullptr;
};

// Adds one entry with the word "needle" to room 3, so that a search has exactly one text to find,
// and a way to run the modal sheet from a test.
class QueryStore : public ConfirmStore {
 protected:
  void SetUp() override {
    ConfirmStore::SetUp();
    CItemArray* list = f.doc.OpenOrCreatePlaceListAt(kRoom3);
    ASSERT_NE(list, nullptr);
    qvtest::AppendWithBody(*list, 1, "the needle is here\r\n");
    list->CloseDataFile();
    f.doc.ReleasePlaceList(list);
    f.doc.m_nQueryStartPlace = 0;
  }
  // Runs the sheet; work acts on it once shown.
  int RunSheet(std::function<void(CQuerySheet&)> work) {
    CQuerySheet sheet(f.doc);
    QtUiChannel channel(&done_);
    done_.sheet = &sheet;
    sheet.SetListener(&channel);
    // A timer of 0 fires only once DoModal runs its event loop, so work finds the sheet shown.
    // DoModal returns when work, or a search with hits, ends the sheet.
    QTimer::singleShot(0, &sheet, [&] { work(sheet); });
    const int code = sheet.DoModal();
    // The sheet dies on return; a notice delivered later must not reach it through the handler.
    done_.sheet = nullptr;
    return code;
  }
  static void WaitIdle(CQuerySheet& sheet) {
    // qWaitFor keeps processing events while it waits, which lets the notice that ends the search
    // arrive; a plain sleep would hold it back. The test fails after 5 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet.IsSearching(); }, 5000));
  }
  QueryDone done_;
};

TEST_F(QueryStore, EnterStartsNoHitsStayOpenHitsCloseWithOk) {
  const int code = RunSheet([&](CQuerySheet& sheet) {
    QComboBox* combo = sheet.WordPage().Combo();
    combo->setEditText(QStringLiteral("absent"));
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_TRUE(sheet.IsSearching());
    WaitIdle(sheet);
    EXPECT_TRUE(sheet.isVisible());
    // A search without hits leaves the sheet open with a message in its status line, and the word
    // is remembered all the same.
    EXPECT_EQ(sheet.Status()->text(), gui::LoadText(70336));
    EXPECT_EQ(f.doc.m_strLastSearchWord, "absent");
    combo->setEditText(QStringLiteral("needle"));
    // Nothing in this function closes the sheet after the second start: the hit itself has to end
    // it with IDOK, or DoModal would not return.
    sheet.StartButton()->click();
  });
  EXPECT_EQ(code, IDOK);
  EXPECT_EQ(f.doc.m_queryResults.size(), 1u);
}

TEST_F(QueryStore, LongHistoryDownOpensTheListAndTheWordLimit) {
  // The letters start over after 26, so words 0, 26 and 52 are the same; the count of 63 below
  // shows that repeats are not merged.
  for (int i = 0; i < 63; ++i) f.doc.m_searchHistory.push_back(std::string(60, static_cast<char>('a' + i % 26)));
  // Not one of the history words, which are 60 bytes long, so the text shown must come from this
  // field and not from the list.
  f.doc.m_strLastSearchWord = "bbb";
  RunSheet([&](CQuerySheet& sheet) {
    QComboBox* combo = sheet.WordPage().Combo();
    EXPECT_EQ(combo->count(), 63);
    EXPECT_EQ(combo->currentText(), QStringLiteral("bbb"));
    combo->setFocus();
    // The key goes to the line edit inside the combo, where the focus is when a user types.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Down);
    EXPECT_TRUE(combo->view()->isVisible());
    combo->hidePopup();
    combo->setEditText(QString());
    QTest::keyClicks(combo->lineEdit(), QString(61, QLatin1Char('x')));
    EXPECT_EQ(combo->currentText().size(), 60) << "the 61st byte cannot be typed";
    sheet.reject();
  });
}

TEST_F(QueryStore, EqualDatesAreRefusedAndModeZeroIgnoresThem) {
  RunSheet([&](CQuerySheet& sheet) {
    sheet.SetActivePage(1);
    CQueryDatePage& page = sheet.DatePage();
    page.Radio(1)->click();
    // The same day on both ends makes an empty range; the sheet answers with a message box and
    // starts no search.
    page.Edit(CQueryDatePage::kIdFrom)->setText(QStringLiteral("2026/03/04"));
    page.Edit(CQueryDatePage::kIdTo)->setText(QStringLiteral("2026/03/04"));
    sheet.StartButton()->click();
    EXPECT_FALSE(sheet.IsSearching());
    ASSERT_EQ(f.ui.boxes().size(), 1u);
    EXPECT_EQ(f.ui.boxes()[0].text, gui::ToCp932(gui::LoadText(1117)).value());
    // The months field belongs to another choice than the second radio button, so it is off here.
    EXPECT_FALSE(page.Spin(CQueryDatePage::kIdMonths)->isEnabled());
    // Leaves text that is no date in the field before switching to the first choice, which must
    // neither read nor complain about it: the count of boxes stays at 1.
    page.Edit(CQueryDatePage::kIdFrom)->setText(QStringLiteral("abc"));
    page.Radio(0)->click();
    EXPECT_FALSE(page.Edit(CQueryDatePage::kIdFrom)->isEnabled());
    sheet.StartButton()->click();
    EXPECT_TRUE(sheet.IsSearching());
    WaitIdle(sheet);
    EXPECT_EQ(f.ui.boxes().size(), 1u);
    sheet.reject();
  });
}

TEST_F(QueryStore, AbortEndsALongSearchAndEscDoesNothingMeanwhile) {
  CItemArray* list = f.doc.OpenOrCreatePlaceListAt(kRoom4);
  ASSERT_NE(list, nullptr);
  // Enough entries to keep the search running while the checks below are made.
  for (int n = 1; n <= 4000; ++n) qvtest::AppendWithBody(*list, n, "plain words only\r\n");
  list->CloseDataFile();
  f.doc.ReleasePlaceList(list);
  const int code = RunSheet([&](CQuerySheet& sheet) {
    sheet.WordPage().Combo()->setEditText(QStringLiteral("absent"));
    sheet.StartButton()->click();
    ASSERT_TRUE(sheet.IsSearching());
    EXPECT_TRUE(sheet.Animation()->IsPlaying());
    // Esc and the close button are both tried in mid-search; the sheet must stay, as the search
    // still needs it.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    sheet.close();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_FALSE(sheet.StartButton()->isEnabled());
    EXPECT_FALSE(sheet.WordPage().Combo()->isEnabled());
    // Abort is the one way out of a running search. It returns the sheet to its idle state, with
    // the fields usable again, and does not close it.
    sheet.AbortButton()->click();
    WaitIdle(sheet);
    EXPECT_FALSE(sheet.Animation()->IsPlaying());
    EXPECT_TRUE(sheet.Status()->text().isEmpty()) << "aborted, not 'no hits'";
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(sheet.WordPage().Combo()->isEnabled());
    // Once the search has ended, rejecting works again and gives IDCANCEL.
    sheet.reject();
  });
  EXPECT_EQ(code, IDCANCEL);
}

// ---------------------------------------------------------------------------

// The name edit open in the list (an edit closed before is deleted later).
QLineEdit* OpenEditor(CReservePatternDialog& dialog) {
  for (QLineEdit* e : dialog.List()->findChildren<QLineEdit*>())
    if (e->isVisible()) return e;
  return nullptr;
}

TEST_F(ConfirmStore, PatternDialogDeletesCopiesAndRenames) {
  CReservePatternDialog dialog(f.doc, nullptr);
  dialog.show();
  QAbstractItemView* list = dialog.List();
  // Reads the names from the document each time, so the checks see what was stored and not what
  // the list displays.
  const auto names = [&] {
    std::vector<std::string> out;
    for (const auto& p : f.doc.m_patterns) out.push_back(p->m_strName);
    return out;
  };
  // A copy of the current pattern after changing a reservation holds the change.
  f.doc.GetPlaceTree().SetReservation(room5_, a_);
  dialog.OnCopy();
  // The copy goes to the end under the same name, with its label opened for editing at once.
  ASSERT_EQ(names(), (std::vector<std::string>{"first", "second", "first"}));
  // Esc in the opened edit keeps the name.
  ASSERT_TRUE(dialog.List()->IsEditingLabel());
  QWidget* editor = OpenEditor(dialog);
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, QStringLiteral("zzz"));
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_EQ(names()[2], "first");
  // Selecting the copy applies it: room 5 keeps its new reservation.
  f.doc.GetPlaceTree().SetReservation(room5_, -1);
  list->setCurrentIndex(list->model()->index(2, 0));
  EXPECT_EQ(f.doc.m_nCurrentPattern, 2);
  EXPECT_EQ(f.doc.GetPlaceTree().GetReservation(room5_), a_);
  // Deleting the current last one makes the one before current and applies it.
  dialog.OnDelete();
  EXPECT_EQ(names(), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(f.doc.m_nCurrentPattern, 1);
  EXPECT_FALSE(f.doc.PlaceHasReservation(kRoom3)) << "the empty second pattern applied";
  // The other case: deleting the first of two moves "second" down to index 0, and the current
  // index must follow.
  list->setCurrentIndex(list->model()->index(0, 0));
  dialog.OnDelete();
  EXPECT_EQ(names(), (std::vector<std::string>{"second"}));
  EXPECT_EQ(f.doc.m_nCurrentPattern, 0);
  dialog.OnDelete();
  EXPECT_EQ(names(), (std::vector<std::string>{"second"})) << "a single pattern stays";
  // A new pattern; an edit ended with text renames it, an empty one does not.
  dialog.OnNew();
  QWidget* edit = OpenEditor(dialog);
  ASSERT_NE(edit, nullptr);
  // Selects the suggested name, so the typed text replaces it instead of being added to it.
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, QStringLiteral("night"));
  QTest::keyClick(edit, Qt::Key_Return);
  QCoreApplication::processEvents();  // the view commits queued
  EXPECT_EQ(names(), (std::vector<std::string>{"second", "night"}));
  dialog.List()->edit(list->model()->index(1, 0));
  edit = OpenEditor(dialog);
  ASSERT_NE(edit, nullptr);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  // Empties the edit; Return then ends it with no text, and the pattern keeps the name "night".
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClick(edit, Qt::Key_Return);
  QCoreApplication::processEvents();  // the view commits queued
  EXPECT_EQ(names()[1], "night");
}

}  // namespace
