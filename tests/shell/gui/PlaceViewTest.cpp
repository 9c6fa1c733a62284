// The place tree in a real browser frame offscreen, over a first-run store
// with fixture forums, rooms, a user folder and favourites: the lazy model
// under Qt's model checker while the store changes, the sort rule, the state
// image, the delete rules, drag and drop, new folders and label edits, the
// walks, and the UI font.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFontInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMimeData>
#include <QTest>

#include <memory>

#include "ShowBrowser.h"
#include "StandInPanes.h"
#include "platform/File.h"
#include "shell/gui/PlaceView.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/UiFont.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "shell/gui/base/LogFontConversion.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"

namespace {

// Drives the place tree through commands, mouse and drag events and document hints, then reads the
// outcome back from the store, the model, the hint log and the recorded boxes and beeps. Each
// fixture test starts from a new store in its own temporary folder, filled before the browser
// frame is made over it. The hint log joins the views only after the filling, so the counts cover
// what the test itself causes. Places are named by index, and an index can shift when a place is
// deleted or moved. The font test at the end needs the application but no fixture.
QApplication& App() {
  static int argc = 1;
  static char arg0[] = "place_view_tests";
  static char* argv[] = {arg0, nullptr};
  // The application holds on to argc and argv, so these are static too; it is made on the first
  // call and is not deleted.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Keeps the hints in order of arrival, each with its tree index, or -1 when the hint carries some
// other kind of object. Tests count them to see that a change was announced, and how often.
struct HintLog final : DocumentView {
  std::vector<std::pair<uint32_t, int>> seen;
  void OnHint(uint32_t hint, const HintObject& object) override {
    const auto* tree = std::get_if<HintTreeIndex>(&object);
    seen.emplace_back(hint, tree ? tree->index : -1);
  }
  int Count(uint32_t hint) const {
    int n = 0;
    for (const auto& s : seen) n += s.first == hint ? 1 : 0;
    return n;
  }
};

// First-run places: 0 root, 1 e-mail folder, 5 forums, 6 patios, 7 home
// parties, 8 services (9 the usage statement), 12 the favourites.
class PlaceViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { App(); }
  PlaceViewTest() : folder_(dir_.path() + "/ABC12345/"), factory_(doc_, &images_) {
    qv::File::CreateFolder(folder_);
    doc_.SetUserFolder(folder_);
    doc_.DeleteContents();
    doc_.SetFirstRunDefaults("secret12");
    images_.Load(QStringLiteral(QUORVEL_BUILD_DIR "/images"));
    forum_ = doc_.InsertPlace(5, "FTEST", qvtest::Sjis("テスト").c_str(), KIND_FORUM, "");
    CItemArray& tree = doc_.GetPlaceTree();
    conference_ = tree.FindChildOfKind(forum_, KIND_CONFERENCE_FOLDER);
    // Added out of number order on purpose: registration gives 3, 1, 25, 2, so a tree sorted by
    // number can be told from an unsorted one. Room 25 is there for the rule on rooms above 20.
    for (int n : {3, 1, 25, 2})
      rooms_[n] = tree.AddItem(conference_, n, 0, "FTEST", ("room " + std::to_string(n)).c_str(), KIND_CONFERENCE, 0,
                               FILETIME{}, "", "", 0, 0);
    user_ = doc_.InsertPlace(0, "", qvtest::Sjis("ユーザ").c_str(), KIND_FOLDER, "");
    favFolder_ = doc_.InsertPlace(12, "", "nested", KIND_FOLDER, "");
    shortcut_ = doc_.InsertPlaceShortcut(12, rooms_[2], "room 2");
    // The log is registered by address, so the destructor has to take it out again.
    doc_.Views().AddView(&hints_);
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
  ~PlaceViewTest() override {
    // hints_ is declared after doc_ and so destroyed before it; without this the document would be
    // left with a pointer to a dead view.
    doc_.Views().RemoveView(&hints_);
    for (QMdiSubWindow* w : mdi_->subWindowList()) delete w;
  }

  // Moves the caret as a side effect. Selecting comes first because the model is lazy and a place
  // may have no item, and so no valid index, until it is reached.
  QModelIndex Item(int place) {
    EXPECT_TRUE(view_->SelectPlace(place));
    return view_->Model().IndexOfPlace(place);
  }
  // Gives a place its files by opening or creating its list, saving it and letting it go again.
  // The unread walk passes over places without them. A failed ASSERT returns from this helper
  // only, not from the calling test.
  void MakeFiles(int place) {
    CItemArray* list = doc_.OpenOrCreatePlaceListAt(place);
    ASSERT_NE(list, nullptr);
    doc_.SavePlaceList(list);
    doc_.ReleasePlaceList(list);
  }

  qvtest::TempDir dir_;
  std::string folder_;
  CNifDoc doc_;
  ImageLists images_;
  standin::PlaceTreePanes factory_;
  HintLog hints_;
  qvtest::RecordingUi ui_;
  QMainWindow window_;
  QMdiArea* mdi_ = nullptr;
  CSplitterFrame* frame_ = nullptr;
  CPlaceView* view_ = nullptr;
  // Indices as they were at set-up. Deleting a place moves each later one down by one, so a test
  // that deletes or moves must adjust them or look the place up by its unique id.
  int forum_ = -1, conference_ = -1, user_ = -1, favFolder_ = -1, shortcut_ = -1;
  std::map<int, int> rooms_;
};

TEST_F(PlaceViewTest, ModelStaysConsistentWhileTheStoreChanges) {
  ASSERT_NE(view_, nullptr);
  // Attached before anything is expanded, so it checks the model as items are made, renamed,
  // removed and moved. In Fatal mode the first broken model rule ends the program.
  QAbstractItemModelTester tester(&view_->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(view_->GetCaretPlace(), 0);

  // Expanding everything makes the lazy model create an item for each place, which the loop then
  // confirms.
  view_->OnCommand(CMyTreeView::kCmdExpandAll);
  for (int i = 0; i < doc_.GetPlaceCount(); ++i) EXPECT_TRUE(view_->Model().HasItem(i)) << i;

  // Added (31), renamed (34, 45), deleted (32, later indices renumbered), moved (38, 39).
  const int added = doc_.InsertPlace(user_, "", "added", KIND_FOLDER, "");
  doc_.UpdateAllViews(HINT_PLACE_ADDED, HintTreeIndex{added});
  EXPECT_EQ(view_->Model().IndexOfPlace(added).data().toString(), QStringLiteral("added"));
  doc_.SetPlaceTitle(added, "renamed");
  doc_.UpdateAllViews(HINT_PLACE_TITLE, HintTreeIndex{added});
  doc_.UpdateAllViews(HINT_PLACE_CHANGED, HintTreeIndex{added});
  EXPECT_EQ(view_->Model().IndexOfPlace(added).data().toString(), QStringLiteral("renamed"));

  // The caret is put on the very room about to be deleted, so the tree has to find it another
  // place.
  ASSERT_TRUE(view_->SelectPlace(rooms_[1]));
  doc_.DeletePlace(rooms_[1]);
  EXPECT_NE(view_->GetCaretPlace(), -1);
  // With the indices renumbered, the mapping is checked both ways, from place to item and back,
  // and the text too. An item still holding its old number would show its neighbour's title.
  for (int i = 0; i < doc_.GetPlaceCount(); ++i) {
    const QModelIndex at = view_->Model().IndexOfPlace(i);
    ASSERT_TRUE(at.isValid()) << i;
    EXPECT_EQ(view_->Model().PlaceOf(at), i);
    EXPECT_EQ(at.data().toString(), PlaceModel::ItemText(doc_, i, false, false)) << i;
  }
  // The move may change the forum's index, so its unique id is taken first and used to find it
  // afterwards.
  const int movedId = doc_.GetPlaceUniqueId(forum_);
  doc_.MovePlace(user_ - 1, forum_);  // the user folder moved down by one with the deletion
  const int moved = doc_.FindPlaceByUniqueId(movedId);
  EXPECT_EQ(doc_.GetPlaceParent(moved), user_ - 1);
  EXPECT_TRUE(view_->SelectPlace(moved));
  EXPECT_EQ(view_->GetCaretPlace(), moved);

  // Out-of-range hints and places without items are ignored.
  for (uint32_t hint : {HINT_PLACE_ADDED, HINT_PLACE_DELETED, HINT_PLACE_TITLE, HINT_PLACE_COLLAPSE})
    for (int index : {-1, 9999}) doc_.UpdateAllViews(hint, HintTreeIndex{index});
}

TEST_F(PlaceViewTest, CompareRule) {
  CItemArray& tree = doc_.GetPlaceTree();
  const int parent = user_;
  auto add = [&](int number, const char* title, const char* id) {
    return tree.AddItem(parent, number, 0, id, title, KIND_CONFERENCE, 0, FILETIME{}, "", "", 0, 0);
  };
  const int n2 = add(2, "b", "Z"), n1 = add(1, "c", "Y"), z1 = add(0, "a", "X"), z2 = add(0, "B", "W"),
            twin = add(1, "a", "V");
  // Titles are compared by Japanese locale rules, not by bytes: "a" comes before "B" here,
  // although their codes, 0x61 and 0x42, say the opposite.
  QCollator collator{QLocale(QLocale::Japanese)};
  collator.setCaseSensitivity(Qt::CaseSensitive);
  // In the order, the first value picks the key: 0 registration, 1 title, 2 id. The first flag
  // puts numbers ahead of that key and the second puts mail first. With {1, true, true}, n1 and n2
  // compare as 1 and 2, so the titles "c" and "b" are not reached.
  struct Case {
    PlaceOrder order;
    int a, b;
    int sign;
  } cases[] = {
      {{1, true, true}, n1, n2, -1},    // numbers first
      {{1, true, true}, z1, n1, -1},    // 0 before numbered
      {{1, true, true}, z1, z2, -1},    // both 0: titles "a" < "B"
      {{2, true, true}, z1, z2, 1},     // both 0: ids "X" > "W"
      {{0, true, true}, z2, z1, 1},     // both 0: registration
      {{1, true, true}, n1, twin, -1},  // equal numbers: registration
      {{1, false, true}, n1, n2, 1},    // titles "c" > "b"
      {{2, false, true}, n1, n2, -1},   // ids "Y" < "Z"
      {{0, false, true}, n1, n2, 1},    // registration
      {{1, false, true}, 1, 5, -1},     // mail first
      {{1, false, false}, 1, 5, 1},     // e-mail folder's title after the forums'
  };
  for (const Case& c : cases) {
    const int r = PlaceModel::Compare(doc_, c.order, collator, c.a, c.b);
    // Only the sign of the result has a meaning, so it is reduced to -1, 0 or 1 before the
    // comparison.
    EXPECT_EQ(r < 0 ? -1 : (r > 0 ? 1 : 0), c.sign) << c.a << " " << c.b << " order " << c.order.order;
    EXPECT_EQ(PlaceModel::Compare(doc_, c.order, collator, c.b, c.a) < 0, c.sign > 0) << "antisymmetric";
  }
  // The favourites keep registration order whatever the options.
  const int late = doc_.InsertPlace(12, "", "a first by title", KIND_FOLDER, "");
  // The new folder's title would sort before "nested", but it was registered last and must stay
  // behind both older entries.
  EXPECT_GT(PlaceModel::Compare(doc_, {1, true, true}, collator, late, favFolder_), 0);
  EXPECT_GT(PlaceModel::Compare(doc_, {1, true, true}, collator, late, shortcut_), 0);

  // Rows come sorted on first expansion (the rooms by number).
  const QModelIndex folder = Item(conference_);
  view_->ExpandItem(folder);
  std::vector<int> numbers;
  for (int row = 0; row < view_->Model().rowCount(folder); ++row)
    numbers.push_back(doc_.GetPlaceNumber(view_->Model().PlaceOf(view_->Model().index(row, 0, folder))));
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 25}));
}

TEST_F(PlaceViewTest, StateImageClicksCycleTheReservation) {
  const int room = rooms_[3];
  const QModelIndex at = Item(room);
  CReserveArray* table = doc_.GetReserveArrayForKind(KIND_CONFERENCE);
  ASSERT_GE(table->GetCount(), 2);
  doc_.SetPlaceReservation(room, table->GetIdAt(0));
  // A known reservation shows its definition's image number plus 2. An id that is not in the table
  // gives 1, and 0 means no state image at all.
  EXPECT_EQ(PlaceModel::StateImage(doc_, room), table->GetAt(0)->m_nImage + 2);
  doc_.SetPlaceReservation(room, 12345);
  EXPECT_EQ(PlaceModel::StateImage(doc_, room), 1);  // no such definition
  doc_.SetPlaceReservation(room, table->GetIdAt(0));

  const QRect rect = StateImageDelegate::StateRect(view_->visualRect(at), 2);
  // One click moves from the first definition to the second and announces it with a single hint.
  QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, rect.center());
  EXPECT_EQ(doc_.GetPlaceReservation(room), table->GetIdAt(1));
  EXPECT_EQ(hints_.Count(HINT_PLACE_RENUMBERED), 1);

  // A double click there counts as a second click and does not expand.
  const int before = doc_.GetPlaceReservation(room);
  const int conference = view_->Model().PlaceOf(at.parent());
  const QModelIndex folder = view_->Model().IndexOfPlace(conference);
  // The folder starts out collapsed, so that an expansion caused by the double click would show up
  // in the check below.
  view_->collapse(folder);
  view_->scrollTo(folder);
  QApplication::processEvents();
  const QRect folderRect = StateImageDelegate::StateRect(view_->visualRect(folder), 2);
  const int folderReservation = doc_.GetPlaceReservation(conference);
  // As a platform sends two quick clicks: the second press and the double
  // click carry the same time.
  const QPointF pos = folderRect.center();
  const QPointF global = view_->viewport()->mapToGlobal(pos);
  struct Step {
    QEvent::Type type;
    quint64 time;
  } steps[] = {{QEvent::MouseButtonPress, 1000},
               {QEvent::MouseButtonRelease, 1050},
               {QEvent::MouseButtonPress, 1100},
               {QEvent::MouseButtonDblClick, 1100},
               {QEvent::MouseButtonRelease, 1150}};
  // The events are sent by hand to control their times. The press and the double click at 1100 are
  // the same click, so three button-down events must advance the reservation by two steps, not
  // three.
  for (const Step& step : steps) {
    const bool up = step.type == QEvent::MouseButtonRelease;
    QMouseEvent e(step.type, pos, global, Qt::LeftButton, up ? Qt::NoButton : Qt::LeftButton, {});
    e.setTimestamp(step.time);
    QApplication::sendEvent(view_->viewport(), &e);
  }
  EXPECT_FALSE(view_->isExpanded(folder));
  CReserveArray* folders = doc_.GetReserveArrayForKind(KIND_CONFERENCE_FOLDER);
  EXPECT_EQ(doc_.GetPlaceReservation(conference), folders->GetIdAfter(folders->GetIdAfter(folderReservation)));
  EXPECT_EQ(doc_.GetPlaceReservation(room), before);
  // A double click alone (no press before it) still counts once.
  QTest::mouseDClick(view_->viewport(), Qt::LeftButton, {}, folderRect.center());
  EXPECT_EQ(doc_.GetPlaceReservation(conference), folders->GetIdAfter(0));
  EXPECT_FALSE(view_->isExpanded(folder));

  // A room above 20 has no state image, but the command still cycles it.
  const int high = rooms_[25];
  EXPECT_EQ(PlaceModel::StateImage(doc_, high), 0);
  ASSERT_TRUE(view_->SelectPlace(high));
  const int old = doc_.GetPlaceReservation(high);
  view_->OnCommand(CPlaceView::kCmdReservation);
  EXPECT_EQ(doc_.GetPlaceReservation(high), table->GetIdAfter(old));
}

TEST_F(PlaceViewTest, DeleteRules) {
  // Each of these first-run places refuses with one beep, and the empty box list afterwards shows
  // that the user was not asked.
  for (int fixed : {5, 6, 7, 9, 12}) {
    ASSERT_TRUE(view_->SelectPlace(fixed));
    const int beeps = ui_.beeps();
    view_->OnCommand(CPlaceView::kCmdDelete);
    EXPECT_EQ(ui_.beeps(), beeps + 1) << fixed;
  }
  EXPECT_TRUE(ui_.boxes().empty());

  const int count = doc_.GetPlaceCount();
  // The forum brought 4 sub-places with it and has 4 rooms, so 8 places lie below it. With the
  // forum itself, the count must fall by 9.
  const int below = 4 + static_cast<int>(rooms_.size());  // sub-places and rooms
  ASSERT_TRUE(view_->SelectPlace(forum_));
  // The flag is up for this one command. The refusal goes to the event log as the newest entry,
  // and the place count stays the same.
  doc_.m_bPatrolRunning = true;
  view_->OnCommand(CPlaceView::kCmdDelete);
  doc_.m_bPatrolRunning = false;
  ASSERT_GT(doc_.GetEventCount(), 0);
  EXPECT_NE(gui::FromCp932(doc_.GetEvent(doc_.GetEventCount() - 1)->m_strText).indexOf(QString::fromUtf8("自動巡回中")),
            -1);
  EXPECT_EQ(doc_.GetPlaceCount(), count);

  // The answer has to be set before the command, which asks while it runs. Finding exactly one box
  // also shows that the refused attempt above asked nothing.
  ui_.SetAnswer(IDYES);
  view_->OnCommand(CPlaceView::kCmdDelete);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(gui::FromCp932(ui_.boxes()[0].text),
            QString::fromUtf8("\"テスト\" とその中身をすべて削除してもよろしいですか?"));
  EXPECT_EQ(doc_.GetPlaceCount(), count - 1 - below);
  EXPECT_LT(doc_.FindPlace(0, "FTEST", KIND_FORUM), 0);
}

TEST_F(PlaceViewTest, DragAndDrop) {
  view_->OnCommand(CMyTreeView::kCmdExpandAll);
  // The payload is the document serial, a space and the place index, so serial 7 and place 30 give
  // "7 30".
  auto mime = [&](int place, uint32_t serial) {
    auto* m = new QMimeData;
    m->setData(CPlaceView::kMimeType, QByteArray::number(serial) + ' ' + QByteArray::number(place));
    return m;
  };
  // Plays a drag over the target row: enter, move, and the drop itself only if the move was
  // accepted. The row is scrolled into view first, so that its rectangle lies inside the viewport.
  // It deletes the mime data, so each call needs a new one.
  auto drop = [&](QMimeData* m, int target) {
    view_->scrollTo(view_->Model().IndexOfPlace(target));
    const QPoint pos = view_->visualRect(view_->Model().IndexOfPlace(target)).center();
    QDragEnterEvent enter(pos, Qt::MoveAction | Qt::LinkAction, m, Qt::LeftButton, {});
    QApplication::sendEvent(view_->viewport(), &enter);
    QDragMoveEvent move(pos, Qt::MoveAction | Qt::LinkAction, m, Qt::LeftButton, {});
    QApplication::sendEvent(view_->viewport(), &move);
    const bool accepted = move.isAccepted();
    if (accepted) {
      QDropEvent dropEvent(pos, Qt::MoveAction | Qt::LinkAction, m, Qt::LeftButton, {});
      QApplication::sendEvent(view_->viewport(), &dropEvent);
    }
    delete m;
    return accepted;
  };
  const uint32_t serial = doc_.GetDocumentSerial();
  EXPECT_FALSE(drop(mime(forum_, serial), 1));          // onto the e-mail folder
  EXPECT_FALSE(drop(mime(shortcut_, serial), user_));   // a shortcut outside the favourites
  EXPECT_FALSE(drop(mime(forum_, serial + 1), user_));  // another document
  auto* text = new QMimeData;
  text->setText(QStringLiteral("forum"));
  EXPECT_FALSE(drop(text, user_));

  // A place onto the favourites: a shortcut, the place stays.
  const int count = doc_.GetPlaceCount();
  EXPECT_TRUE(drop(mime(rooms_[3], serial), 12));
  // The shortcut is added at the end of the store, so the old count is also its index.
  ASSERT_EQ(doc_.GetPlaceCount(), count + 1);
  EXPECT_EQ(doc_.GetPlaceKind(count), KIND_SHORTCUT);
  EXPECT_EQ(doc_.GetPlaceParent(count), 12);
  EXPECT_EQ(doc_.GetPlaceParent(rooms_[3]), conference_);

  // A forum onto a user folder moves.
  const int id = doc_.GetPlaceUniqueId(forum_);
  EXPECT_TRUE(drop(mime(forum_, serial), user_));
  const int moved = doc_.FindPlaceByUniqueId(id);
  // The target folder is recognised by kind and title, not by user_, because the move can renumber
  // places.
  EXPECT_EQ(doc_.GetPlaceKind(doc_.GetPlaceParent(moved)), KIND_FOLDER);
  EXPECT_EQ(doc_.GetPlaceTitle(doc_.GetPlaceParent(moved)), qvtest::Sjis("ユーザ"));
  EXPECT_EQ(view_->GetCaretPlace(), moved);
}

TEST_F(PlaceViewTest, NewMailFolderStartsInLabelEditAndRenames) {
  ASSERT_TRUE(view_->SelectPlace(1));
  view_->OnCommand(CPlaceView::kCmdMailFolder);
  ASSERT_TRUE(view_->IsEditingLabel());
  // Qt makes the editor of an item view a child of the viewport, so it can be found there.
  auto* editor = view_->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), QString::fromUtf8("新しいﾒｰﾙ ﾌｫﾙﾀﾞ"));
  const int place = view_->GetCaretPlace();
  EXPECT_EQ(doc_.GetPlaceKind(place), KIND_MAIL_FOLDER);
  // The files must exist before the rename, because the new title has to reach the stored list as
  // well as the tree.
  MakeFiles(place);

  editor->setText(QString::fromUtf8("仕事"));
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // the delegate commits queued
  EXPECT_FALSE(view_->IsEditingLabel());
  EXPECT_EQ(doc_.GetPlaceTitle(place), qvtest::Sjis("仕事"));
  EXPECT_EQ(hints_.Count(HINT_ENTRY_TITLE), 1);
  CItemArray* list = doc_.OpenPlaceListAt(place);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetTitle(0), qvtest::Sjis("仕事"));
  doc_.ReleasePlaceList(list);

  // Long edits are cut on whole characters.
  EXPECT_EQ(CutToCp932Bytes(QString(40, QChar(0x3042)), 63), QString(31, QChar(0x3042)));
  // The kana above take two bytes each: 63 bytes hold 31 of them, 62 bytes in all, and the odd
  // byte is dropped, not filled with half a character. An ASCII letter takes one byte.
  EXPECT_EQ(CutToCp932Bytes(QStringLiteral("ab"), 1), QStringLiteral("a"));
}

TEST_F(PlaceViewTest, NextUnreadPlaceAcrossCollapsedFolders) {
  // Clears whatever was unread, so that the two rooms marked below are the only candidates.
  for (int i = 0; i < doc_.GetPlaceCount(); ++i) doc_.SetPlaceUnread(doc_.GetPlaceItem(i), FALSE);
  const int room = rooms_[25];
  MakeFiles(room);
  doc_.SetPlaceUnread(doc_.GetPlaceItem(room), TRUE);
  doc_.SetPlaceUnread(doc_.GetPlaceItem(rooms_[2]), TRUE);  // no files: passed over
  ASSERT_TRUE(view_->SelectPlace(0));
  // Collapsing the root means the walk cannot depend on what is open; it has to open the way to
  // room 25 itself.
  view_->collapse(view_->Model().IndexOfPlace(0));
  ASSERT_TRUE(view_->NextPlace(1));
  EXPECT_EQ(view_->GetCaretPlace(), room);
  EXPECT_NE(frame_->GetCurrentPlace(), nullptr);
  // Only the path to the place is left open.
  for (int i = 1; i < doc_.GetPlaceCount(); ++i) {
    const QModelIndex at = view_->Model().IndexOfPlace(i);
    if (!at.isValid() || !view_->isExpanded(at)) continue;
    EXPECT_TRUE(i == 5 || i == forum_ || i == conference_) << i;
  }
  EXPECT_FALSE(view_->NextPlace(1));
  EXPECT_EQ(view_->GetCaretPlace(), room);
  // Backwards past rooms 3 and 2, which have no files, to room 1.
  MakeFiles(rooms_[1]);
  // Room 1 was marked read by the loop above, so with 0 the walk stops at a read place too.
  ASSERT_TRUE(view_->PrevPlace(0));
  EXPECT_EQ(view_->GetCaretPlace(), rooms_[1]);
}

TEST_F(PlaceViewTest, BadTitlesAndTheRememberedCaret) {
  // A lone lead byte shows as a replacement character.
  doc_.SetPlaceTitle(user_, "ab\x82 c");
  doc_.UpdateAllViews(HINT_PLACE_TITLE, HintTreeIndex{user_});
  // 0x82 opens a two-byte character, but the space after it cannot be a second byte, so the pair
  // does not decode and U+FFFD appears.
  EXPECT_TRUE(Item(user_).data().toString().startsWith(QStringLiteral("ab")));
  EXPECT_TRUE(Item(user_).data().toString().contains(QChar(0xFFFD)));

  // A list rebuilt under the caret: the root meanwhile, then the caret again.
  const int room = rooms_[2];
  ASSERT_TRUE(view_->SelectPlace(room));
  // The begin hint carries the place under the caret, and the end hint, which carries nothing, has
  // to bring the caret back from what the tree remembered.
  doc_.UpdateAllViews(HINT_PLACE_REBUILD_BEGIN, HintPlace{doc_.GetPlaceItem(room)});
  EXPECT_EQ(view_->GetCaretPlace(), 0);
  doc_.UpdateAllViews(HINT_PLACE_REBUILD_END, HintObject{});
  EXPECT_EQ(view_->GetCaretPlace(), room);
  doc_.UpdateAllViews(HINT_PLACE_REBUILD_END, HintObject{});  // forgotten: nothing happens
  EXPECT_EQ(view_->GetCaretPlace(), room);

  // Tool tips: the item text, or empty when the setting is off.
  EXPECT_EQ(Item(room).data(Qt::ToolTipRole).toString(), QStringLiteral("room 2"));
  doc_.m_bEnablePlaceTip = FALSE;
  view_->Rebuild();
  EXPECT_EQ(view_->GetCaretPlace(), room);
  EXPECT_TRUE(Item(room).data(Qt::ToolTipRole).toString().isEmpty());
}

TEST_F(PlaceViewTest, GoToForumRoomAndLibrary) {
  ASSERT_TRUE(view_->SelectPlace(rooms_[3]));
  // The forum is worked out from the caret, which starts on room 3. The flag chooses between rooms
  // and libraries: a missing room just fails, while a missing library is added.
  EXPECT_TRUE(view_->GoToForumRoom(2, false));
  EXPECT_EQ(view_->GetCaretPlace(), rooms_[2]);
  EXPECT_FALSE(view_->GoToForumRoom(5, false));  // no such room
  EXPECT_FALSE(view_->GoToForumRoom(21, false));
  EXPECT_FALSE(view_->GoToForumRoom(0, true));
  const int count = doc_.GetPlaceCount();
  ASSERT_TRUE(view_->GoToForumRoom(5, true));  // a missing library is made
  ASSERT_EQ(doc_.GetPlaceCount(), count + 1);
  const int library = view_->GetCaretPlace();
  EXPECT_EQ(doc_.GetPlaceKind(library), KIND_LIBRARY);
  EXPECT_EQ(doc_.GetPlaceNumber(library), 5);
  EXPECT_EQ(gui::FromCp932(doc_.GetPlaceTitle(library)), QString::fromUtf8("ﾗｲﾌﾞﾗﾘ 5番"));
  EXPECT_EQ(hints_.Count(HINT_PLACE_ADDED), 1);
  EXPECT_TRUE(view_->GoToForumRoom(5, true));  // found the second time
  EXPECT_EQ(doc_.GetPlaceCount(), count + 1);
  ASSERT_TRUE(view_->SelectPlace(user_));
  EXPECT_FALSE(view_->GoToForumRoom(1, false));  // not inside a forum
}

TEST_F(PlaceViewTest, DoubleClickOnAShortcutShowsItsTarget) {
  doc_.m_bPostKeepsBrowser = TRUE;
  const QModelIndex at = Item(shortcut_);
  view_->scrollTo(at);
  QApplication::processEvents();
  const QRect rect = view_->visualRect(at);
  // Aimed near the right end of the row, away from its start. The caret must end up on the room
  // itself, not stay on the shortcut.
  QTest::mouseDClick(view_->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 4, rect.center().y()));
  EXPECT_EQ(view_->GetCaretPlace(), rooms_[2]);
}

TEST(UiFontTest, LogFontPixelsAndJapaneseFace) {
  App();
  LOGFONT lf{};
  // A negative LOGFONT height gives the character height in pixels, so -12 must come out as a
  // 12-pixel font.
  lf.lfHeight = -12;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.lfPitchAndFamily = VARIABLE_PITCH;
  const std::string face = qvtest::Sjis("ＭＳ Ｐゴシック");
  // The structure was zeroed and at most its size less one is copied, so the face name stays
  // terminated.
  std::memcpy(lf.lfFaceName, face.data(), std::min(face.size(), sizeof lf.lfFaceName - 1));
  gui::CreateUiFont(lf);
  const QFontInfo info(gui::UiFont());
  EXPECT_EQ(info.pixelSize(), 12);
  // The requested face may be served by a substitute, so either of two Japanese font families will
  // do.
  EXPECT_TRUE(info.family().contains(QStringLiteral("IPA")) || info.family().contains(QStringLiteral("Noto")))
      << info.family().toStdString();
  // Zero height and zero weight leave the choice to the system, and such a weight must become
  // normal.
  lf.lfHeight = 0;
  lf.lfWeight = 0;
  EXPECT_EQ(gui::FontFromLogFont(lf).weight(), QFont::Normal);
}

}  // namespace
