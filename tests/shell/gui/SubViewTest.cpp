// The subject tree in a real browser frame (the program's own panes)
// offscreen, over a 5,000-entry conference room written through CItemArray:
// the lazy model under Qt's checker while the room changes, the compare
// rule, the flat thread order, the walks, reservation clicks, label edits,
// deleting the whole room and a worker thread appending as a patrol does.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "BrowserFixture.h"
#include "SubjectRoom.h"
#include "platform/File.h"
#include "platform/FrameMessages.h"
#include "platform/UiChannel.h"
#include "shell/core/Placement.h"
#include "shell/gui/BrowserViews.h"
#include "shell/gui/PlaceView.h"
#include "shell/gui/QtUiChannel.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/SubView.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemImages.h"
#include "store/NifDoc.h"
#include "store/StoreDocument.h"
#include "store/UiHelpers.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"
#include "textview/gui/MsgView.h"

namespace {

// Each test writes entries straight into a list, opens a browser on it and compares the tree with
// the list. The fixture makes a forum with one conference room and holds a use of its list until
// the destructor. After a direct write to a shown list a test sends the hint itself; changes made
// through the view or by the worker come as posted notices, which Notices turns into hints once
// events are processed, so Deliver has to run before notices are counted. A test that shows
// another place sets list_, notices_.list and room_ before Open, which opens by room_ and expects
// the frame to hold list_.
constexpr int kRoomEntries = 5000;

// The main frame's part for these tests: posted entry notices become the
// document's hints, as the main frame's router makes them; every message
// is kept.
class Notices final : public qv::UiMessageHandler {
 public:
  explicit Notices(CNifDoc& doc) : doc_(doc) {}
  intptr_t OnMessage(const qv::Message& message) override {
    // Kept before the checks below, so Count also covers messages that lead to no hint.
    seen.push_back(message.code);
    const auto* ref = std::get_if<qv::EntryRef>(&message.payload);
    // The place in the reference is not compared with list: a notice is taken to be about list, so
    // the two have to match. With list null, notices are counted but give no hint.
    if (!ref || !list) return 0;
    // 0 stands for no hint, which is what other codes end with.
    uint32_t hint = 0;
    if (message.code == WM_ENTRY_ADDED) hint = HINT_ENTRY_ADDED;
    if (message.code == WM_ENTRY_STATE_CHANGED) hint = HINT_ENTRY_STATE;
    if (message.code == WM_ENTRY_RENAMED) hint = HINT_ENTRY_TITLE;
    if (hint) doc_.UpdateAllViews(hint, CEntryHint{list->m_pPlace, ref->index, FALSE});
    return 0;
  }
  int Count(UINT code) const { return static_cast<int>(std::count(seen.begin(), seen.end(), code)); }
  std::vector<UINT> seen;
  CItemArray* list = nullptr;

 private:
  CNifDoc& doc_;
};

class SubViewTest : public qvtest::BrowserFixture<Notices> {
 protected:
  // The list is opened here and not in Open, so that a test can fill the room before any browser
  // shows it.
  SubViewTest() {
    const int forum = doc_.InsertPlace(5, "FTEST", qvtest::Sjis("テスト").c_str(), KIND_FORUM, "");
    CItemArray& tree = doc_.GetPlaceTree();
    const int conference = tree.FindChildOfKind(forum, KIND_CONFERENCE_FOLDER);
    room_ = tree.AddItem(conference, 3, 0, "FTEST", "room 3", KIND_CONFERENCE, 0, FILETIME{}, "", "", 0, 0);
    list_ = doc_.OpenOrCreatePlaceListAt(room_);
    notices_.list = list_;
  }
  ~SubViewTest() override {
    // The browsers go first, because their panes still point at the list. The null check below
    // serves tests that have already given the use back.
    CloseBrowsers();
    if (list_) doc_.ReleasePlaceList(list_);
  }

  // The browser, opened on the room with these options.
  void Open(SubjectOptions options = {}) {
    // The options travel in the saved browser state, so the tree has them from its first fill and
    // no later command is needed.
    CBrowserState state;
    state.m_nLastPlace = room_;
    state.m_nSubjectSortKey = options.sortKey;
    state.m_bSubjectCommentTree = options.commentTree ? 1 : 0;
    state.m_bSubjectReverse = options.reverse ? 1 : 0;
    state.m_bSubjectShowHandle = options.showHandle ? 1 : 0;
    OpenBrowser(state);
    // A failed ASSERT in a helper ends just that helper, so Open has to look before it uses
    // frame_.
    if (HasFatalFailure()) return;
    view_ = dynamic_cast<CSubView*>(frame_->GetSubjectView());
    ASSERT_NE(view_, nullptr);
    ASSERT_EQ(frame_->GetCurrentPlace(), list_) << "the place tree chose the room";
  }
  SubjectModel& Model() { return view_->Model(); }
  // The direct children of an entry in shown order, not the whole subtree. An entry without an
  // item gives an invalid index, which Qt takes as the root, so the top-level rows come back
  // instead.
  std::vector<int> Rows(int entry) {
    std::vector<int> rows;
    const QModelIndex at = Model().IndexOfEntry(entry);
    for (int r = 0; r < Model().rowCount(at); ++r) rows.push_back(Model().EntryOf(Model().index(r, 0, at)));
    return rows;
  }
  // Several rounds, so that work posted while a notice is handled is done too before a test reads
  // its counts.
  void Deliver() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }

  // Set by Open and owned by the frame; null before that.
  CSubView* view_ = nullptr;
  int room_ = -1;
  // The use the destructor gives back. A test that releases it early has to put null or another
  // open list here.
  CItemArray* list_ = nullptr;
};

// One long run over a single room, so that each kind of hint meets a model already changed by the
// hints before it.
TEST_F(SubViewTest, ModelStaysConsistentWhileTheRoomChanges) {
  subjectroom::Fill(*list_, kRoomEntries, doc_.GetPatrolCounter());
  Open();
  // In Fatal mode the first broken model rule ends the run at the signal that caused it, not at a
  // later check.
  QAbstractItemModelTester tester(&Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  // Items are made on expansion, so everything is expanded first; otherwise the hints below would
  // meet rows that do not exist yet.
  view_->OnCommand(CMyTreeView::kCmdExpandAll);
  for (int i = 0; i < list_->GetCount(); ++i) ASSERT_TRUE(Model().HasItem(i)) << i;

  // Added (21) under an expanded parent, at its sorted place.
  subjectroom::Writer w{*list_, 100000};
  ASSERT_EQ(list_->OpenDataFile(), 0);
  // The writer counts on from 100000, so this reply gets 100001, above the 4,000 numbers Fill gave
  // to its messages.
  const int reply = w.Add(1, KIND_MESSAGE, "late reply", "text\r\n");
  list_->CloseDataFile();
  doc_.UpdateAllViews(HINT_ENTRY_ADDED, CEntryHint{list_->m_pPlace, reply, FALSE});
  ASSERT_TRUE(Model().HasItem(reply));
  EXPECT_EQ(Rows(1).back(), reply) << "the highest number comes last";

  // Retitled (24), changed (20), state (25), images (54).
  list_->SetTitle(reply, "retitled");
  // The three hints after the title hint redo the item in other ways and must not lose the new
  // text.
  for (uint32_t hint : {HINT_ENTRY_TITLE, HINT_ENTRY_CHANGED, HINT_ENTRY_STATE, HINT_ENTRY_IMAGES})
    doc_.UpdateAllViews(hint, CEntryHint{list_->m_pPlace, reply, FALSE});
  EXPECT_TRUE(Model().IndexOfEntry(reply).data().toString().endsWith(QStringLiteral("retitled")));

  // Deleted (22): the later entries' items move down with the store.
  ASSERT_TRUE(view_->SelectEntry(7));
  EXPECT_TRUE(doc_.DeleteEntry(list_, 7, TRUE));
  // The deleted entry held the caret, so the caret has to land on some other entry and the frame
  // has to follow it.
  EXPECT_NE(view_->GetCaretIndex(), -1);
  EXPECT_EQ(frame_->GetCurrentIndex(), view_->GetCaretIndex());
  // What was entry 8 is now 7, and so on to the end. Each index is checked in both directions and
  // by its text, since an item left with its old index would show its neighbour's title.
  for (int i = 0; i < list_->GetCount(); ++i) {
    const QModelIndex at = Model().IndexOfEntry(i);
    ASSERT_TRUE(at.isValid()) << i;
    EXPECT_EQ(Model().EntryOf(at), i);
    EXPECT_EQ(at.data().toString(), SubjectModel::ItemText(*list_, Model().Options(), i)) << i;
  }
  // A deleted entry with replies: they take its place (27).
  const std::vector<int> before = Rows(0);
  // The second row under the room is a thread's first message, so it has replies to hand on.
  const int top = before[1];
  const int replies = static_cast<int>(Rows(top).size());
  ASSERT_GT(replies, 0);
  EXPECT_TRUE(doc_.DeleteEntry(list_, top, TRUE));
  Deliver();
  // One row goes and its replies come in: 1,000 rows and 3 replies would give 1,002.
  EXPECT_EQ(Rows(0).size(), before.size() - 1 + static_cast<size_t>(replies)) << "its replies stand under the room";

  // Moved (28): the entry stands under its new parent.
  const int moved = Rows(0).back();
  // The new parent comes first, the moved entry second.
  ASSERT_TRUE(list_->MoveItem(1, moved));
  doc_.UpdateAllViews(HINT_ENTRY_DROP, CEntryHint{list_->m_pPlace, moved, FALSE});
  EXPECT_EQ(Model().EntryOf(Model().IndexOfEntry(moved).parent()), 1);
  EXPECT_EQ(view_->GetCaretIndex(), 0);

  // Hints past the list, for another place, or with no list left do nothing.
  for (uint32_t hint : {HINT_ENTRY_ADDED, HINT_ENTRY_DELETED, HINT_ENTRY_TITLE, HINT_ENTRY_DROP, HINT_ENTRY_CHILDREN})
    for (int index : {-1, 99999}) doc_.UpdateAllViews(hint, CEntryHint{list_->m_pPlace, index, FALSE});
  doc_.UpdateAllViews(HINT_ENTRY_DELETED, CEntryHint{doc_.GetPlaceItem(1), 3, FALSE});
  EXPECT_TRUE(Model().HasItem(3));
  view_->ShowList(nullptr);
  EXPECT_EQ(Model().rowCount(), 0);
  // No check follows. The fatal tester is still attached, so a wrong row signal from the empty
  // model would end the run.
  doc_.UpdateAllViews(HINT_ENTRY_ADDED, CEntryHint{list_->m_pPlace, 3, FALSE});
}

// Registration order and number order are made to differ, so that a comparison by the wrong one
// shows. Entries 1 to 5 get the numbers 2, 1, none, 3 and 4.
TEST_F(SubViewTest, CompareRule) {
  subjectroom::Writer w{*list_, 1};
  ASSERT_EQ(list_->OpenDataFile(), 0);
  const int b = w.Add(0, KIND_MESSAGE, "b", "x\r\n", 0, "Q");  // 1: number 2
  // Add raises the counter before using it, so 0 makes the next number 1, although this entry is
  // registered second.
  w.number = 0;
  const int a = w.Add(0, KIND_MESSAGE, "a", "x\r\n", 0, "P");  // 2: number 1
  const int post = w.Add(0, KIND_POST_TO_SEND, "c");           // 3: no number
  // Back to 2, so that the next two messages get 3 and 4; the reservation took no number.
  w.number = 2;
  const int c = w.Add(0, KIND_MESSAGE, "", "x\r\n", 0, "");  // 4: number 3
  const int d = w.Add(0, KIND_MESSAGE, "", "x\r\n", 0, "");  // 5: number 4
  list_->CloseDataFile();
  // The writer gives every entry the same ID, so one has to be changed for the ID key to have
  // something to sort.
  list_->SetId(a, "ZZZ");
  QCollator collator{QLocale(QLocale::Japanese)};
  collator.setCaseSensitivity(Qt::CaseSensitive);
  // The sign is the order expected of a against b: -1 puts a first, 1 puts b first. No row expects
  // a tie, because equal keys fall back to registration.
  struct Case {
    int key;
    bool reverse;
    int a, b, sign;
    const char* fault;
  } cases[] = {
      {1, false, b, a, 1, "numbers: 2 after 1"},
      {1, false, post, b, 1, "a post reservation compares by registration"},
      {1, false, post, c, -1, "a post reservation keeps its place before later entries"},
      {1, true, post, c, 1, "reverse reverses ties too"},
      {0, false, c, a, 1, "registration"},
      {0, true, c, a, -1, "registration reversed"},
      {2, false, a, b, -1, "titles a < b"},
      {2, false, c, d, -1, "both titles empty: registration"},
      {2, true, c, d, 1, "both titles empty, reversed"},
      {2, false, c, a, -1, "an empty title first"},
      {3, false, a, b, 1, "user IDs ZZZ > ABC01234"},
      {4, false, b, a, 1, "handle names Q > P"},
      {5, false, c, b, 1, "dates: number 3 was stamped after number 2"},
      {1, false, b, 99, -1, "past the list: registration"},
  };
  for (const Case& c : cases) {
    SubjectOptions o;
    o.sortKey = c.key;
    o.reverse = c.reverse;
    const int r = SubjectModel::Compare(*list_, o, collator, c.a, c.b);
    // Only the sign is compared, as the collator and the number difference may return other values
    // than 1 and -1.
    EXPECT_EQ(r < 0 ? -1 : (r > 0 ? 1 : 0), c.sign) << c.fault;
    // With the arguments swapped, a row of sign 1 has to come out negative and a row of sign -1
    // must not.
    EXPECT_EQ(SubjectModel::Compare(*list_, o, collator, c.b, c.a) < 0, c.sign > 0) << c.fault << " (antisymmetric)";
  }
  // The rows come sorted on first expansion: by number, the reservation
  // between the entries registered before and after it.
  Open();
  EXPECT_EQ(Rows(0), (std::vector<int>{a, b, post, c, d}));
}

TEST_F(SubViewTest, WithoutTheCommentTreeARoomStandsFlatInThreadOrder) {
  subjectroom::Fill(*list_, 50, 0);
  SubjectOptions flat;
  flat.commentTree = false;
  flat.sortKey = 1;
  Open(flat);
  // Each group: the message, its reply, the reply to that, its second reply;
  // the group's post reservation stands under the message only.
  std::vector<int> expected;
  // Group 1 gives 6, 7, 8 and 9; entry 10 is its reservation and is left out.
  for (int g = 0; g < 10; ++g)
    for (int k = 1; k <= 4; ++k) expected.push_back(5 * g + k);
  EXPECT_EQ(Rows(0), expected);
  const QModelIndex first = Model().IndexOfEntry(1);
  EXPECT_TRUE(Model().hasChildren(first));
  // Entry 3 answers entry 2 in the store, but here it stands beside it, so 2 has nothing to
  // expand. Entry 1 keeps children because of its reservation, entry 5.
  EXPECT_FALSE(Model().hasChildren(Model().IndexOfEntry(2)));
  view_->ExpandItem(first);
  EXPECT_EQ(Rows(1), (std::vector<int>{5}));

  // A new reply to the first message appears after what stands below it.
  subjectroom::Writer w{*list_, 1000};
  ASSERT_EQ(list_->OpenDataFile(), 0);
  const int reply = w.Add(1, KIND_MESSAGE, "new", "x\r\n");
  list_->CloseDataFile();
  doc_.UpdateAllViews(HINT_ENTRY_ADDED, CEntryHint{list_->m_pPlace, reply, FALSE});
  // Entries 1 to 4 form the first thread, so the reply goes in at position 4, ahead of entry 6, in
  // spite of its high number.
  expected.insert(expected.begin() + 4, reply);
  EXPECT_EQ(Rows(0), expected);
}

TEST_F(SubViewTest, WalksByCondition) {
  subjectroom::Fill(*list_, 40, doc_.GetPatrolCounter());
  Open();
  // Unread: entries 1, 4, 7, ... were read (every third message).
  ASSERT_TRUE(view_->NextEntry(-1, true, false));
  // Entry 0 is the room itself and Fill marked entry 1 read, which leaves 2 as the first unread
  // one.
  EXPECT_EQ(view_->GetCaretIndex(), 2);
  EXPECT_EQ(frame_->GetCurrentIndex(), 2) << "selecting loads the entry";
  EXPECT_TRUE(list_->IsRead(2)) << "and reads it";
  ASSERT_TRUE(view_->NextEntry(2, true, false));
  // The reply to entry 2, directly below it and still unread; entry 4 was read by Fill.
  EXPECT_EQ(view_->GetCaretIndex(), 3);

  // New: entries of the current patrol (every eleventh written).
  ASSERT_TRUE(view_->NextEntry(-1, false, true));
  EXPECT_TRUE(list_->IsNew(view_->GetCaretIndex()));
  // For the walks upward -1 means starting from the end, as it means from the top for the walks
  // downward.
  ASSERT_TRUE(view_->PrevEntry(-1, true));
  EXPECT_TRUE(list_->IsNew(view_->GetCaretIndex()));
  // Marked and composing, down and up.
  ASSERT_TRUE(view_->NextMarked(-1));
  EXPECT_TRUE(list_->IsMarked(view_->GetCaretIndex()));
  ASSERT_TRUE(view_->PrevComposing(-1));
  EXPECT_EQ(list_->GetKind(view_->GetCaretIndex()), KIND_POST_TO_SEND);

  // Everything read, but the cached state says otherwise: the walk from the
  // top finds nothing and clears it.
  std::vector<int> all;
  for (int i = 0; i < list_->GetCount(); ++i) all.push_back(i);
  list_->MarkReadMany(all);
  // Set by hand against the facts, because MarkReadMany may already have brought it up to date.
  list_->m_bHasUnread = TRUE;
  // Cleared so that the check below can tell that the walk itself marked the list as changed.
  list_->m_bDirty = FALSE;
  EXPECT_FALSE(view_->NextEntry(-1, true, false));
  EXPECT_FALSE(list_->m_bHasUnread);
  EXPECT_TRUE(list_->m_bDirty);
  // Then the walk stops at once.
  EXPECT_FALSE(view_->NextEntry(-1, true, false));
}

TEST_F(SubViewTest, StateImageClicksCycleTheReservation) {
  // Messages without their text yet: their text may be reserved.
  subjectroom::Writer w{*list_};
  // Without a body the writer puts nothing in the body file, so the file is not opened here.
  const int top = w.Add(0, KIND_MESSAGE, "top");
  const int entry = w.Add(top, KIND_MESSAGE, "reply");
  Open();
  // A row inside a collapsed parent has no rectangle to click.
  view_->ExpandItem(Model().IndexOfEntry(top));
  const QModelIndex at = Model().IndexOfEntry(entry);
  ASSERT_TRUE(at.isValid());
  ASSERT_EQ(SubjectModel::StateImage(*list_, entry, true), 1);
  // The click has to hit the state image, not the middle of the row, which would just select the
  // entry.
  const QRect rect = StateImageDelegate::StateRect(view_->visualRect(at), 1);
  QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, rect.center());
  EXPECT_EQ(list_->GetReservation(entry), 2);
  EXPECT_EQ(SubjectModel::StateImage(*list_, entry, true), 2);
  EXPECT_EQ(view_->GetCaretIndex(), entry) << "the click selects the item";
  Deliver();
  EXPECT_EQ(notices_.Count(WM_ENTRY_STATE_CHANGED), 1);

  // Two quick clicks on an entry with replies: two cycles, no expansion.
  const QModelIndex topAt = Model().IndexOfEntry(top);
  // Collapsed first, so that an expansion caused by the double click can be seen.
  view_->collapse(topAt);
  QApplication::processEvents();
  const QPointF pos = StateImageDelegate::StateRect(view_->visualRect(topAt), 1).center();
  const int start = list_->GetReservation(top);
  // The second press arrives twice, as a press and as a double click, both at 1100. The two must
  // count as one click, or the reservation would move three steps.
  struct Step {
    QEvent::Type type;
    quint64 time;
  } steps[] = {{QEvent::MouseButtonPress, 1000},
               {QEvent::MouseButtonRelease, 1050},
               {QEvent::MouseButtonPress, 1100},
               {QEvent::MouseButtonDblClick, 1100},
               {QEvent::MouseButtonRelease, 1150}};
  for (const Step& step : steps) {
    // A release names the button that went up but reports none as still held.
    const bool up = step.type == QEvent::MouseButtonRelease;
    QMouseEvent e(step.type, pos, view_->viewport()->mapToGlobal(pos), Qt::LeftButton,
                  up ? Qt::NoButton : Qt::LeftButton, {});
    e.setTimestamp(step.time);
    QApplication::sendEvent(view_->viewport(), &e);
  }
  EXPECT_FALSE(view_->isExpanded(topAt));
  // The expected result is worked out on a copy put back to the starting state, since the entry
  // itself has already been cycled twice.
  CItem copy = *list_->GetAt(top);
  copy.m_nReserve = start;
  const DWORD allowed = static_cast<DWORD>(GetSubItemImage(copy, TRUE, list_->m_pPlace));
  EXPECT_EQ(list_->GetReservation(top), NextAllowedState(allowed, NextAllowedState(allowed, start)));
  Deliver();
  // One notice from the first click and one from each of the two quick ones.
  EXPECT_EQ(notices_.Count(WM_ENTRY_STATE_CHANGED), 3);

  EXPECT_EQ(list_->GetReservation(top), -1) << "2, then back to none";
  // The command cycles the caret entry.
  ASSERT_TRUE(view_->SelectEntry(entry));
  // The first click left this entry at 2, so one more step takes it to -1.
  view_->OnCommand(CSubView::kCmdReservation);
  EXPECT_EQ(list_->GetReservation(entry), -1);
}

TEST_F(SubViewTest, TitleEditsAreCutToWholeCharacters) {
  subjectroom::Writer w{*list_};
  const int post = w.Add(0, KIND_POST_TO_SEND, "draft");
  // Set beforehand so that its removal by the edit can be checked below.
  list_->SetFlagBits(post, ITEM_OPTION, ITEM_OPTION);
  w.Add(0, KIND_MESSAGE, "received");
  Open();
  EXPECT_FALSE(Model().flags(Model().IndexOfEntry(2)) & Qt::ItemIsEditable) << "received messages keep their title";
  ASSERT_TRUE(view_->SelectEntry(post));
  view_->OnCommand(CMyTreeView::kCmdRename);
  ASSERT_TRUE(view_->IsEditingLabel());
  // Qt makes an item editor a child of the viewport, so it is looked for there.
  auto* editor = view_->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  // 50 bytes: "a", 24 two-byte characters, "b".
  editor->setText(QStringLiteral("a") + QString(24, QChar(0x3042)) + QStringLiteral("b"));
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_FALSE(view_->IsEditingLabel());
  const std::string title = list_->GetTitle(post);
  // One byte for "a" and 2 x 20 for the characters make 41; a 21st character would need 43.
  EXPECT_EQ(title.size(), 41u);
  EXPECT_EQ(gui::FromCp932(title), QStringLiteral("a") + QString(20, QChar(0x3042)));
  EXPECT_TRUE(list_->GetFlags(post) & ITEM_RENAMED);
  EXPECT_FALSE(list_->GetFlags(post) & ITEM_OPTION);
  Deliver();
  EXPECT_EQ(notices_.Count(WM_ENTRY_RENAMED), 1);
  // The model cuts what comes past the editor, too.
  Model().setData(Model().IndexOfEntry(post), QString(30, QChar(0x3044)));
  // Of 60 bytes 40 stay: a 21st character would reach 42, and half a character must not be kept to
  // fill byte 41.
  EXPECT_EQ(list_->GetTitle(post).size(), 40u);
}

TEST_F(SubViewTest, BrokenShiftJisShowsAsReplacementCharacters) {
  subjectroom::Writer w{*list_};
  // 0x82 opens a two-byte character, but a space cannot be its second byte. The space also ends
  // the hex escape, which would otherwise swallow the "c".
  const int bad = w.Add(0, KIND_MESSAGE, "ab\x82 c", "", 0, "x\x82 y");
  SubjectOptions options;
  // Without the handle name the text would hold just the title's broken byte, and the count below
  // would be 1.
  options.showHandle = true;
  Open(options);
  const QString text = Model().IndexOfEntry(bad).data().toString();
  EXPECT_TRUE(text.startsWith(QStringLiteral("ab"))) << text.toStdString();
  EXPECT_EQ(text.count(QChar(0xFFFD)), 2) << "a lone lead byte in the title and in the handle name";
  EXPECT_TRUE(text.contains(QStringLiteral(" /"))) << text.toStdString();
}

TEST_F(SubViewTest, ShiftArrowsMarkTheCaretEntryBeforeItMoves) {
  subjectroom::Writer w{*list_};
  const int a = w.Add(0, KIND_MESSAGE, "a");
  const int b = w.Add(0, KIND_MESSAGE, "b");
  const int c = w.Add(0, KIND_MESSAGE, "c");
  Open();
  ASSERT_TRUE(view_->SelectEntry(a));
  QTest::keyClick(view_, Qt::Key_Down, Qt::ShiftModifier);
  // The mark goes to the entry the caret leaves, so a is marked while the caret is already on b.
  EXPECT_TRUE(list_->IsMarked(a));
  EXPECT_EQ(view_->GetCaretIndex(), b);
  QTest::keyClick(view_, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_TRUE(list_->IsMarked(b));
  EXPECT_EQ(view_->GetCaretIndex(), a);
  ASSERT_TRUE(view_->SelectEntry(c));
  QTest::keyClick(view_, Qt::Key_Up, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_FALSE(list_->IsMarked(c)) << "not with Ctrl";
  // The room's own entry is a row of the tree like the others, so the caret can leave it by the
  // same key.
  ASSERT_TRUE(view_->SelectEntry(0));
  QTest::keyClick(view_, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_FALSE(list_->IsMarked(0)) << "never the room itself";
}

TEST_F(SubViewTest, ReceivedMailDragsOntoAMailFolderOfThePlaceTree) {
  // Stays -1 when the document has no such place, which the ASSERT below catches before it is used
  // as an index.
  int received = -1;
  for (int i = 0; i < doc_.GetPlaceCount() && received < 0; ++i)
    if (doc_.GetPlaceKind(i) == KIND_RECEIVED_MAIL_PLACE) received = i;
  ASSERT_GT(received, 0);
  const int folder = doc_.InsertMailFolder(1);
  ASSERT_GT(folder, 0);
  EXPECT_TRUE(CSubView::IsMailDropTarget(doc_, folder));
  EXPECT_TRUE(CSubView::IsMailDropTarget(doc_, received));
  EXPECT_FALSE(CSubView::IsMailDropTarget(doc_, room_));
  EXPECT_FALSE(CSubView::IsMailDropTarget(doc_, 0));
  CItemArray* mail = doc_.OpenOrCreatePlaceListAt(received);
  ASSERT_NE(mail, nullptr);
  ASSERT_EQ(mail->OpenDataFile(), 0);
  subjectroom::Writer w{*mail};
  const int letter = w.Add(0, KIND_RECEIVED_MAIL, "letter", "dear\r\n");
  mail->CloseDataFile();
  const int count = mail->GetCount();
  // The fixture holds one use at a time: the room's is given back here, and the destructor gives
  // back the mail's.
  doc_.ReleasePlaceList(list_);
  list_ = mail;  // the fixture lets go of it
  notices_.list = mail;
  room_ = received;
  Open();
  auto* places = dynamic_cast<CPlaceView*>(frame_->GetPlaceView());
  ASSERT_NE(places, nullptr);
  ASSERT_TRUE(view_->SelectEntry(letter));

  // Plays one drag by hand, sending the events straight to the place tree's viewport, and returns
  // whether the tree accepted the move over the target.
  auto drop = [&](int target, uint32_t serial) {
    auto* m = new QMimeData;
    // The data is plain text: document serial, place index and entry index, with spaces between.
    // The serial is what lets the tree refuse a drag from another document.
    m->setData(CSubView::kMimeType,
               QByteArray::number(serial) + ' ' + QByteArray::number(received) + ' ' + QByteArray::number(letter));
    // The target stands below place 1 and has no rectangle until that is expanded and scrolled
    // into view.
    places->SelectPlace(1);
    places->ExpandItem(places->Model().IndexOfPlace(1));
    const QModelIndex at = places->Model().IndexOfPlace(target);
    places->scrollTo(at);
    const QPoint pos = places->visualRect(at).center();
    QDragEnterEvent enter(pos, Qt::MoveAction, m, Qt::LeftButton, {});
    QApplication::sendEvent(places->viewport(), &enter);
    QDragMoveEvent move(pos, Qt::MoveAction, m, Qt::LeftButton, {});
    QApplication::sendEvent(places->viewport(), &move);
    const bool accepted = move.isAccepted();
    // The drop is sent only after an accepted move, as Qt does in a real drag.
    if (accepted) {
      QDropEvent dropEvent(pos, Qt::MoveAction, m, Qt::LeftButton, {});
      QApplication::sendEvent(places->viewport(), &dropEvent);
    }
    // The events just point at the data, so it is freed once the last of them has been handled.
    delete m;
    return accepted;
  };
  const uint32_t serial = doc_.GetDocumentSerial();
  // The two refused drops come first, while the letter is still in its place; the accepted one
  // takes it away.
  EXPECT_FALSE(drop(received, serial)) << "not onto its own place";
  EXPECT_FALSE(drop(folder, serial + 1)) << "not from another document";
  EXPECT_TRUE(drop(folder, serial));
  EXPECT_EQ(mail->GetCount(), count - 1) << "the letter left the received mail";
  CItemArray* target = doc_.OpenPlaceListAt(folder);
  ASSERT_NE(target, nullptr);
  // The folder's own entry at 0 and the letter at 1.
  ASSERT_EQ(target->GetCount(), 2);
  EXPECT_EQ(target->GetTitle(1), "letter");
  doc_.ReleasePlaceList(target);
}

// The way back runs through ids: the reply holds the room's unique id as its link and the
// shortcut's as its extra value, and the shortcut's parent is the message answered.
TEST_F(SubViewTest, AReplyReservationGoesToTheMessageItAnswers) {
  ASSERT_EQ(list_->OpenDataFile(), 0);
  subjectroom::Writer w{*list_};
  const int original = w.Add(0, KIND_MESSAGE, "original", "text\r\n");
  const int shortcut = w.Add(original, KIND_MESSAGE_SHORTCUT, "to the reply");
  list_->CloseDataFile();
  // The ids and the room's index are read now, because the list is released and room_ is pointed
  // at the outgoing mail before they are needed.
  const int roomUid = doc_.GetPlaceUniqueId(room_);
  const int shortcutUid = list_->GetUniqueId(shortcut);
  const int room = room_;
  doc_.ReleasePlaceList(list_);
  int outgoing = -1;
  for (int i = 0; i < doc_.GetPlaceCount() && outgoing < 0; ++i)
    if (doc_.GetPlaceKind(i) == KIND_OUTGOING_MAIL_PLACE) outgoing = i;
  list_ = doc_.OpenOrCreatePlaceListAt(outgoing);
  ASSERT_NE(list_, nullptr);
  notices_.list = list_;
  subjectroom::Writer out{*list_};
  // Two mails of the same kind, of which just this one gets a link, so the command's state has to
  // come from the link and not from the kind.
  const int reply = out.Add(0, KIND_MAIL_TO_SEND, "RE:original");
  const int plain = out.Add(0, KIND_MAIL_TO_SEND, "new mail");
  list_->SetLink(reply, roomUid);
  list_->SetExtra(reply, shortcutUid);
  room_ = outgoing;
  Open();
  gui::CmdUI ui;
  ui.id = CSubView::kCmdGoToOrigin;
  ASSERT_TRUE(view_->SelectEntry(plain));
  ASSERT_TRUE(view_->OnUpdateCommand(ui));
  EXPECT_FALSE(ui.enabled) << "no shortcut leads to a new mail";
  ASSERT_TRUE(view_->SelectEntry(reply));
  ASSERT_TRUE(view_->OnUpdateCommand(ui));
  EXPECT_TRUE(ui.enabled);
  view_->OnCommand(CSubView::kCmdGoToOrigin);
  EXPECT_EQ(frame_->GetTreeIndex(), room) << "shown in this browser";
  EXPECT_EQ(view_->GetCaretIndex(), original) << "the shortcut's parent";
}

TEST_F(SubViewTest, DeletingTheRootAsksAndEmptiesTheRoom) {
  subjectroom::Fill(*list_, 20, 0);
  subjectroom::Writer w{*list_, 500};
  const int composed = w.Add(0, KIND_POST_TO_SEND, "draft");
  // The number names the composition's file, padded to six digits: 77 gives ~C000077.MSG.
  list_->SetNumber(composed, 77);
  const std::string file = folder_ + "~C000077.MSG";
  std::ofstream(file) << "draft\r\n";
  ASSERT_TRUE(qv::File::Exists(file));
  doc_.SavePlaceList(list_);
  Open();
  ASSERT_TRUE(view_->SelectEntry(0));
  // No is answered first, so the question can be checked while the room stays whole.
  ui_.SetAnswer(IDNO);
  view_->OnCommand(CSubView::kCmdDelete);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(gui::FromCp932(ui_.boxes()[0].text),
            QString::fromUtf8("\"room 3\" の中身をすべて削除してもよろしいですか?"));
  // The room's own entry, the 20 from Fill and the draft.
  EXPECT_EQ(list_->GetCount(), 22);

  // An entry with replies asks 1063.
  ASSERT_TRUE(view_->SelectEntry(1));
  // The answer is still No, so the entry stays for the deletion of the whole room below.
  view_->OnCommand(CSubView::kCmdDelete);
  EXPECT_EQ(gui::FromCp932(ui_.boxes().back().text),
            QString::fromUtf8("\"title 0\" とその中身をすべて削除してもよろしいですか?"));

  ASSERT_TRUE(view_->SelectEntry(0));
  doc_.ReleasePlaceList(list_);  // the frame's use is the only one left
  list_ = nullptr;
  notices_.list = nullptr;
  ui_.SetAnswer(IDYES);
  view_->OnCommand(CSubView::kCmdDelete);
  EXPECT_FALSE(qv::File::Exists(file)) << "the composition went";
  EXPECT_EQ(frame_->GetTreeIndex(), room_) << "the room is shown again";
  // The frame may hold no list or one with just the room's entry, so both are accepted.
  CItemArray* now = frame_->GetCurrentPlace();
  EXPECT_TRUE(!now || now->GetCount() <= 1) << "no entry shown";
  EXPECT_FALSE(Model().IndexOfEntry(1).isValid());
  CItemArray* fresh = doc_.OpenOrCreatePlaceListAt(room_);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetCount(), 1) << "only the room's own entry is left";
  doc_.ReleasePlaceList(fresh);
}

TEST_F(SubViewTest, AWorkerAppendsToTheShownRoomAsThePatrolDoes) {
  subjectroom::Fill(*list_, 1000, 0);
  SubjectOptions flat;
  flat.commentTree = false;
  Open(flat);
  // Appended entries have to come in as inserted rows. A reset would drop the caret and the
  // expanded rows, so none may occur.
  QSignalSpy resets(&Model(), &QAbstractItemModel::modelAboutToBeReset);
  ASSERT_TRUE(view_->SelectEntry(12));
  // Read on this thread before the worker starts, so the worker needs the list alone and not the
  // document.
  const int placeUid = list_->m_pPlace->m_nUniqueId;
  const uint32_t serial = doc_.GetDocumentSerial();
  std::atomic<bool> done{false};
  std::thread worker([&] {
    CItemArray& list = *list_;
    // done has to be set on this way out too, or the loop below would wait for ever.
    if (list.OpenDataFile() != 0) return done.store(true);
    subjectroom::Writer w{list, 100000};
    for (int i = 0; i < 2000; ++i) {
      // Every other one a reply to an entry of the room.
      int parent = i % 2 == 0 ? 0 : 1 + (i * 37) % 900;
      // A reservation takes no reply, so the message just before it is used: i = 7 gives 1 + 259 =
      // 260, a reservation, and the reply goes under 259.
      if (list.GetKind(parent) == KIND_POST_TO_SEND) --parent;
      const int index = w.Add(parent, KIND_MESSAGE, "fetched " + std::to_string(i), "text\r\n");
      // The worker stores the entry first and then posts its index; the tree itself is changed on
      // the main thread when the notice is handled.
      qv::MainFrameChannel().post(
          qv::PostedMessage(WM_ENTRY_ADDED, serial, qv::EntryRef{placeUid, index, list.GetUniqueId(index)}));
    }
    list.CloseDataFile();
    done.store(true);
  });
  while (!done.load()) QApplication::processEvents();
  worker.join();
  // Notices posted after the loop's last round are still waiting here.
  Deliver();
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(view_->GetCaretIndex(), 12);
  EXPECT_EQ(notices_.Count(WM_ENTRY_ADDED), 2000);
  // Every message stands under the room once, in thread order.
  std::vector<int> shown = Rows(0);
  // 1 + 1,000 + 2,000 entries, less the room and the reservations, make 2,800 rows.
  EXPECT_EQ(static_cast<int>(shown.size()), list_->GetCount() - 1 - 200) << "all but the 200 reservations";
  // shown was taken before this Refill, so rows inserted one at a time are compared with rows
  // sorted all at once.
  const std::vector<int> order = [&] {
    view_->Refill();
    return Rows(0);
  }();
  EXPECT_EQ(shown, order) << "the rows as a fresh fill makes them";
}

}  // namespace
