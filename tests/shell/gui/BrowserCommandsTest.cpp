// The browser frame's own commands in a real browser (the program's panes)
// offscreen, over a forum of three conference rooms and a library with read,
// unread, new and marked entries: walks by condition across places with
// their events and the return to where they started, the confirmations,
// the reading keys, find across places, jump, download reservation,
// favourites and the number page's checks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

#include "BrowserFixture.h"
#include "SubjectRoom.h"
#include "platform/File.h"
#include "platform/FrameMessages.h"
#include "platform/StringTable.h"
#include "platform/UiChannel.h"
#include "shell/core/Placement.h"
#include "shell/gui/BrowserCommands.h"
#include "shell/gui/BrowserViews.h"
#include "shell/gui/FindDialog.h"
#include "shell/gui/JumpDialogs.h"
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
#include "textview/core/ComDoc.h"
#include "textview/gui/MsgView.h"

using namespace browsercmd;

namespace {

// Posted and sent entry notices become the document's hints, as the main
// frame's router makes them; every message is kept.
class Notices final : public qv::UiMessageHandler {
 public:
  explicit Notices(CNifDoc& doc) : doc_(doc) {}
  // The code is recorded before the payload is looked at, so Count also works for messages that
  // raise no hint, such as WM_COMMAND. A message without an EntryRef ends there.
  intptr_t OnMessage(const qv::Message& message) override {
    seen.push_back(message.code);
    const auto* ref = std::get_if<qv::EntryRef>(&message.payload);
    if (!ref) return 0;
    // The message names its place by unique id, and the index is looked up on arrival. If the id
    // is no longer in the tree the result is negative and no hint goes out.
    const int place = doc_.FindPlaceByUniqueId(ref->placeUid);
    uint32_t hint = 0;
    if (message.code == WM_ENTRY_ADDED) hint = HINT_ENTRY_ADDED;
    if (message.code == WM_ENTRY_STATE_CHANGED) hint = HINT_ENTRY_STATE;
    if (hint && place >= 0) doc_.UpdateAllViews(hint, CEntryHint{doc_.GetPlaceItem(place), ref->index, FALSE});
    return 0;
  }
  int Count(UINT code) const { return static_cast<int>(std::count(seen.begin(), seen.end(), code)); }
  std::vector<UINT> seen;

 private:
  CNifDoc& doc_;
};

// Room contents: for each entry, read or not, new or not, marked or not, body lines.
struct Entry {
  // The order of the fields matters: constants such as kUnread{false} fill them by position. An
  // entry given no values is read, old and unmarked, with one body line.
  bool read = true;
  bool fresh = false;
  bool marked = false;
  std::string body = "line one\r\n";
};

// A store with one forum, three conference rooms and a library, all empty at first. A test writes
// entries with Fill, shows a place with Open and then sends commands through Run. The caret place
// and the shown entry, read by Caret and Shown, are the main results to check. Status texts, beeps
// and message boxes are collected by ui_.
class BrowserCommandsTest : public qvtest::BrowserFixture<Notices> {
 protected:
  BrowserCommandsTest() {
    // Only what the rooms get below is new or unread.
    doc_.m_nPatrolCounter.store(5);
    // The first-run mail is read: only the rooms below hold unread entries.
    for (int p = 0; p < doc_.GetPlaceCount(); ++p)
      if (CItemArray* list = doc_.OpenPlaceListAt(p)) {
        list->MarkAllRead();
        doc_.ReleasePlaceList(list);
      }
    // Nothing here adds the conference and library folders: they are expected to come with the
    // forum and are looked up by kind, so that the rooms and the library can go under them.
    forum_ = doc_.InsertPlace(5, "FTEST", qvtest::Sjis("テスト").c_str(), KIND_FORUM, "");
    CItemArray& tree = doc_.GetPlaceTree();
    const int conference = tree.FindChildOfKind(forum_, KIND_CONFERENCE_FOLDER);
    // Rooms are numbered from 1 but rooms_ is indexed from 0, so rooms_[2] is the place index of
    // room 3.
    for (int n = 1; n <= 3; ++n)
      rooms_.push_back(tree.AddItem(conference, n, 0, "FTEST", ("room " + std::to_string(n)).c_str(), KIND_CONFERENCE,
                                    0, FILETIME{}, "", "", 0, 0));
    const int libraries = tree.FindChildOfKind(forum_, KIND_LIBRARY_FOLDER);
    library_ = tree.AddItem(libraries, 1, 0, "FTEST", "library 1", KIND_LIBRARY, 0, FILETIME{}, "", "", 0, 0);
  }
  ~BrowserCommandsTest() override {
    // The answer hooks are static and may hold references to a test's local variables, so they
    // must not stay set for the next test.
    CJumpSheet::SetAnswerHook(nullptr);
    CAddFavoriteDialog::SetAnswerHook(nullptr);
    CFindState::Instance().Close();
    // The find state is shared by the whole process. The dialog is closed first, while the state
    // still knows it; the fresh state then drops the search text, which FindDialogAndFindAgain
    // relies on when it expects "find next" to be disabled.
    CFindState::Instance() = CFindState{};
  }

  // Writes a place's entries (flat under the root), numbered from 1.
  void Fill(int place, const std::vector<Entry>& entries) {
    CItemArray* list = doc_.OpenOrCreatePlaceListAt(place);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->OpenDataFile(), 0);
    subjectroom::Writer w{*list};
    bool anyNew = false;
    for (const Entry& e : entries) {
      // A new entry carries the current patrol counter, 5 from the constructor, and any other
      // entry carries 0.
      const int index = w.Add(0, KIND_MESSAGE, "entry " + std::to_string(w.number + 1), e.body,
                              e.fresh ? doc_.GetPatrolCounter() : 0);
      int lines = 0;
      // Counts the line ends: "line one\\r\\n" gives 1. Stepping past each hit keeps the search
      // from finding the same one again, and a last line without an end would not be counted.
      for (size_t at = 0; (at = e.body.find('\n', at)) != std::string::npos; ++at) ++lines;
      list->SetLineCount(index, lines);
      if (e.read) list->MarkRead(index);
      if (e.marked) list->SetMark(index);
      anyNew |= e.fresh;
    }
    list->CloseDataFile();
    // A place with a new entry gets the same patrol number as that entry; otherwise the place
    // keeps the number it had.
    if (anyNew) doc_.GetPlaceTree().GetAt(place)->m_nPatrol = doc_.GetPatrolCounter();
    doc_.ReleasePlaceList(list);
  }

  void Open(int place) {
    CBrowserState state;
    state.m_nLastPlace = place;
    OpenBrowser(state);
    // A fatal assertion inside OpenBrowser leaves only that function, so the frame may be unusable
    // here and the panes must not be asked for.
    if (HasFatalFailure()) return;
    places_ = dynamic_cast<CPlaceView*>(frame_->GetPlaceView());
    subjects_ = dynamic_cast<CSubView*>(frame_->GetSubjectView());
    pane_ = dynamic_cast<CMsgView*>(frame_->GetMessageView());
    ASSERT_TRUE(places_ && subjects_ && pane_);
    ASSERT_EQ(places_->GetCaretPlace(), place);
  }
  int Caret() const { return places_->GetCaretPlace(); }
  int Shown() const { return frame_->GetCurrentIndex(); }
  // Looks through the status texts collected so far, not just the latest command's. A text
  // reported earlier in the same test therefore still counts, which matters when a test expects it
  // twice.
  bool Reported(UINT id) const {
    const std::vector<std::string> texts = ui_.statusTexts();
    return std::find(texts.begin(), texts.end(), qv::LoadString(id)) != texts.end();
  }
  // Asks for the command's state before running it, as a menu would: the frame has to take the
  // command and have it enabled. Events are processed afterwards, so posted notices have arrived
  // when the caller checks. A failed assertion leaves only Run, and the test itself goes on.
  void Run(UINT id) {
    gui::CmdUI ui;
    ui.id = id;
    ASSERT_TRUE(frame_->OnUpdateCommand(ui));
    ASSERT_TRUE(ui.enabled) << id;
    frame_->OnCommand(id);
    QApplication::processEvents();
  }
  // A command the frame does not take at all counts as disabled too.
  bool Enabled(UINT id) {
    gui::CmdUI ui;
    ui.id = id;
    return frame_->OnUpdateCommand(ui) && ui.enabled;
  }

  // These point at the frame's own panes and stay null until Open has run.
  CPlaceView* places_ = nullptr;
  CSubView* subjects_ = nullptr;
  CMsgView* pane_ = nullptr;
  int forum_ = -1;
  std::vector<int> rooms_;
  int library_ = -1;
};

// Read and new are independent of each other: kNew is a read entry that carries the current patrol
// number, so a walk to unread entries passes over it.
const Entry kRead{};
const Entry kUnread{false};
const Entry kNew{true, true};
const Entry kMarked{true, false, true};

// Each case starts from a chosen room and entry and runs one walk. Next from entry 2 of the first
// room, its last, lands on entry 1 of the second room. A walk that finds nothing reports its text,
// beeps once and goes back to where it began.
TEST_F(BrowserCommandsTest, WalksFindAcrossPlacesOrReportAndReturn) {
  Fill(rooms_[0], {kRead, kRead});
  Fill(rooms_[1], {kRead, kMarked, kRead});
  Fill(rooms_[2], {kRead, kRead});
  Open(rooms_[0]);
  struct Case {
    UINT command;
    // Rooms count from 0 here, as in rooms_. Entries count from 1, and entry 0 stands for the
    // place itself.
    int startRoom;
    int startEntry;
    int foundRoom;  // -1: nothing found
    int foundEntry;
    UINT event;
  } cases[] = {
      {kNext, 0, 2, 1, 1, 0},
      {kPrev, 1, 1, 0, 2, 0},
      {kNextMarked, 0, 0, 1, 2, 0},
      {kPrevMarked, 2, 1, 1, 2, 0},
      {kNext, 2, 2, -1, 0, kIdsNoneBelow},
      {kNextMarked, 1, 2, -1, 0, kIdsNoneBelow},
      {kNextUnread, 1, 1, -1, 0, kIdsNoUnreadAnywhere},
      {kNextNew, 0, 1, -1, 0, kIdsNoNewBelow},
      {kPrevNew, 2, 1, -1, 0, kIdsNoNewAbove},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "command " << c.command << " from room " << c.startRoom + 1);
    ASSERT_TRUE(frame_->SelectPlaceAndEntry(rooms_[c.startRoom], c.startEntry));
    const int beeps = ui_.beeps();
    // Beeps and texts are counted after the start has been selected, so that only the command's
    // own are compared.
    const auto before = ui_.statusTexts().size();
    Run(c.command);
    const std::vector<std::string> texts = ui_.statusTexts();
    // Only texts added since the command count. Two cases expect kIdsNoneBelow, and the second
    // would otherwise pass on the text left by the first.
    const bool reported = c.event && std::find(texts.begin() + static_cast<std::ptrdiff_t>(before), texts.end(),
                                               qv::LoadString(c.event)) != texts.end();
    if (c.foundRoom >= 0) {
      EXPECT_EQ(Caret(), rooms_[c.foundRoom]);
      EXPECT_EQ(Shown(), c.foundEntry);
      EXPECT_EQ(ui_.beeps(), beeps);
    } else {
      EXPECT_TRUE(reported);
      EXPECT_EQ(ui_.beeps(), beeps + 1);
      EXPECT_EQ(Caret(), rooms_[c.startRoom]) << "back where it started";
      EXPECT_EQ(Shown(), c.startEntry);
    }
  }
}

// The walk starts in the last room and finds nothing unread below it, which it reports. It then
// starts again from the root and stops at entry 2 of the first room. The walks to new entries
// reach the second room from either side.
TEST_F(BrowserCommandsTest, NextUnreadWrapsOnceFromTheRootAndNewFindsTheNextPlace) {
  Fill(rooms_[0], {kRead, kUnread});
  Fill(rooms_[1], {kRead, kNew});
  Fill(rooms_[2], {kRead, kRead});
  Open(rooms_[2]);
  Run(kNextUnread);
  EXPECT_TRUE(Reported(kIdsNoUnreadBelow));
  EXPECT_EQ(Caret(), rooms_[0]);
  EXPECT_EQ(Shown(), 2);
  EXPECT_TRUE(subjects_->Model().List()->IsRead(2)) << "showing it reads it";

  ASSERT_TRUE(frame_->SelectPlaceAndEntry(rooms_[0], 0));
  Run(kNextNew);
  EXPECT_EQ(Caret(), rooms_[1]);
  EXPECT_EQ(Shown(), 2);
  ASSERT_TRUE(frame_->SelectPlaceAndEntry(rooms_[2], 0));
  Run(kPrevNew);
  EXPECT_EQ(Caret(), rooms_[1]);
  EXPECT_EQ(Shown(), 2);
}

TEST_F(BrowserCommandsTest, NoToThePlaceChangeEndsTheWalkQuietly) {
  Fill(rooms_[0], {kRead});
  Fill(rooms_[1], {kUnread});
  Open(rooms_[0]);
  // With this option on, the walk asks before it moves to another place with unread entries.
  doc_.m_bAskBeforeNextUnreadPlace = TRUE;
  ui_.SetAnswer(IDNO);
  Run(kNextUnread);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, qv::LoadString(kIdsAskUnreadPlace));
  EXPECT_EQ(ui_.beeps(), 0);
  EXPECT_EQ(Caret(), rooms_[0]);
  // Refusing the move is not the same as finding nothing: there is no report and no beep, and the
  // caret stays. The same walk answered with yes then reaches the entry.
  EXPECT_FALSE(Reported(kIdsNoUnreadAnywhere));
  ui_.SetAnswer(IDYES);
  Run(kNextUnread);
  EXPECT_EQ(Caret(), rooms_[1]);
  EXPECT_EQ(Shown(), 1);
}

TEST_F(BrowserCommandsTest, ReadingKeys) {
  std::string longBody;
  // The body has to be longer than the pane, or Space would have nothing to page through and would
  // move on at once.
  for (int i = 0; i < 200; ++i) longBody += "line " + std::to_string(i) + "\r\n";
  Fill(rooms_[0], {Entry{false, false, false, longBody}, kUnread});
  Open(rooms_[0]);
  ASSERT_TRUE(subjects_->SelectEntry(1));
  const int top = pane_->verticalScrollBar()->value();
  // Space pages down while the message goes on, then moves to the next unread.
  Run(kSpace);
  EXPECT_EQ(Shown(), 1);
  EXPECT_GT(pane_->verticalScrollBar()->value(), top);
  // The limit of 100 ends the loop if Space should fail to leave the entry; the next check then
  // reports it.
  for (int i = 0; i < 100 && Shown() == 1; ++i) Run(kSpace);
  EXPECT_EQ(Shown(), 2);
  // Shift+Space at the top goes back and shows the end of that entry.
  Run(kShiftSpace);
  EXPECT_EQ(Shown(), 1);
  EXPECT_EQ(pane_->GetCaretCell().line, pane_->GetLineCount() - 1);
  // With nothing to go back to: a beep.
  while (frame_->History().CanGoBack()) frame_->GoBack();
  // Shift+Space looks for an earlier entry only from the top of the message, so the pane is put
  // there first.
  pane_->verticalScrollBar()->setValue(0);
  const int beeps = ui_.beeps();
  Run(kShiftSpace);
  EXPECT_EQ(ui_.beeps(), beeps + 1);
  // The middle button's flags: Ctrl goes to the root, Ctrl+Shift is not taken.
  EXPECT_TRUE(frame_->OnSpaceKey(8));
  // Place 0 is the root of the place tree.
  EXPECT_EQ(Caret(), 0);
  // 12 is 8 for Ctrl plus 4 for Shift.
  EXPECT_FALSE(frame_->OnSpaceKey(12));
}

TEST_F(BrowserCommandsTest, FindWalksAcrossPlacesAndReportsWhatItCannotFind) {
  Fill(rooms_[0], {kRead, Entry{true, false, false, "nothing here\r\n"}});
  Fill(rooms_[1], {kRead, Entry{true, false, false, "a Needle in it\r\n"}});
  Open(rooms_[0]);
  ui_.SetAnswer(IDYES);
  // The two flags are the direction, true for down, and whether case matters. The first room has
  // no "Needle", so the search asks before it goes on; the yes set above takes it to entry 2 of
  // the second room.
  frame_->FindInBrowser("Needle", true, true);
  EXPECT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, qv::LoadString(kIdsAskNextPlace));
  EXPECT_EQ(Caret(), rooms_[1]);
  EXPECT_EQ(Shown(), 2);
  EXPECT_EQ(pane_->GetSelectionText(), "Needle") << "the word is found in the pane";

  // Case matters when asked; nothing found: back to the start and 1042.
  ASSERT_TRUE(frame_->SelectPlaceAndEntry(rooms_[0], 1));
  const int beeps = ui_.beeps();
  // Yes is still the answer to questions, so the search can leave the room, finds no lower-case
  // "needle" and comes back to the entry it started from.
  frame_->FindInBrowser("needle", true, true);
  EXPECT_EQ(Caret(), rooms_[0]);
  EXPECT_EQ(Shown(), 1);
  EXPECT_EQ(ui_.beeps(), beeps + 1);
  const std::vector<std::string> texts = ui_.statusTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), qvtest::Sjis("needle が見つかりません")), texts.end());
  // Without case it is found.
  frame_->FindInBrowser("needle", true, false);
  EXPECT_EQ(Caret(), rooms_[1]);

  // "No" ends the walk where it stopped, without a report.
  ASSERT_TRUE(frame_->SelectPlaceAndEntry(rooms_[0], 0));
  ui_.SetAnswer(IDNO);
  const int beepsBefore = ui_.beeps();
  frame_->FindInBrowser("Needle", true, true);
  EXPECT_EQ(Caret(), rooms_[0]);
  EXPECT_EQ(ui_.beeps(), beepsBefore);
}

TEST_F(BrowserCommandsTest, FindDialogAndFindAgain) {
  Fill(rooms_[0], {kRead, Entry{true, false, false, "first word\r\n"}, Entry{true, false, false, "word again\r\n"}});
  Open(rooms_[0]);
  // Holds only because the fixture's destructor clears the shared find state after each test.
  EXPECT_FALSE(Enabled(kFindNext)) << "no search text yet";
  Run(kFind);
  CFindDialog* dialog = CFindState::Instance().dialog;
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->SearchDown());
  // A text without a CP932 form is refused with a beep; nothing is stored.
  dialog->TextEdit()->setText(QString::fromUtf8("\xF0\x9F\x98\x80"));
  const int beeps = ui_.beeps();
  dialog->FindNext();
  EXPECT_EQ(ui_.beeps(), beeps + 1);
  EXPECT_TRUE(CFindState::Instance().text.empty());
  dialog->TextEdit()->setText(QStringLiteral("word"));
  dialog->FindNext();
  EXPECT_EQ(CFindState::Instance().text, "word");
  // The search starts at the place itself, passes entry 1 with its "line one" and stops at "first
  // word". Find next then goes on from there to entry 3.
  EXPECT_EQ(Shown(), 2);
  // F3 finds the next one; a second open brings the same dialog forward.
  ASSERT_TRUE(Enabled(kFindNext));
  Run(kFindNext);
  EXPECT_EQ(Shown(), 3);
  Run(kFind);
  EXPECT_EQ(CFindState::Instance().dialog, dialog);
}

TEST_F(BrowserCommandsTest, JumpAndDownloadReservation) {
  Fill(rooms_[0], {kRead, kRead, kRead});
  Fill(rooms_[1], {kRead, kRead});
  Fill(library_, {kRead, kRead});
  const int home = doc_.InsertPlace(0, "HP", "home", KIND_HOME_PARTY, "");
  Open(rooms_[0]);
  int number = 2, room = 2;
  // The hook fills in and accepts the sheet in place of a user. It takes number and room by
  // reference, so the steps below only change the variables before running the command again.
  CJumpSheet::SetAnswerHook([&](CJumpSheet& sheet) {
    // Jump and download share one sheet, and m_bLibrary decides which title it has.
    EXPECT_EQ(sheet.windowTitle(), QString::fromUtf8(sheet.Page().m_bLibrary ? "ﾀﾞｳﾝﾛｰﾄﾞ予約" : "ｼﾞｬﾝﾌﾟ"));
    sheet.Page().NumberEdit()->setText(QString::number(number));
    sheet.Page().RoomEdit()->setText(QString::number(room));
    sheet.accept();
    return sheet.result();
  });
  Run(kJump);
  EXPECT_EQ(Caret(), rooms_[1]);
  EXPECT_EQ(Shown(), 2);
  number = 9;
  // The second room holds two entries, so number 9 is reported as not found.
  Run(kJump);
  EXPECT_TRUE(Reported(kIdsNumberNotFound));
  // The forum has rooms 1 to 3. A room number outside them leaves the caret in the second room,
  // where the first jump went.
  for (int badRoom : {0, 21, -1}) {
    room = badRoom;
    number = 1;
    Run(kJump);
    EXPECT_EQ(Caret(), rooms_[1]) << badRoom;
  }
  // From a home party there is no forum above: nothing happens.
  ASSERT_TRUE(places_->SelectPlace(home));
  room = 1;
  Run(kJump);
  EXPECT_EQ(Caret(), home);

  // Download: an existing number is marked 4 (posted notice), a new one appended (sent notice).
  ASSERT_TRUE(places_->SelectPlace(library_));
  room = 1;
  number = 2;
  Run(kDownload);
  QApplication::processEvents();
  CItemArray* list = frame_->GetCurrentPlace();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetReservation(2), ENTRY_RSV_DOWNLOAD);
  EXPECT_EQ(notices_.Count(WM_ENTRY_STATE_CHANGED), 1);
  number = 40;
  Run(kDownload);
  const int added = list->GetCount() - 1;
  EXPECT_EQ(list->GetNumber(added), 40);
  EXPECT_EQ(list->GetKind(added), KIND_LIB_BINARY);
  EXPECT_EQ(list->GetReservation(added), ENTRY_RSV_DOWNLOAD);
  EXPECT_EQ(list->GetTitle(added), qvtest::Sjis("ﾀﾞｳﾝﾛｰﾄﾞ予約したﾌｧｲﾙ"));
  EXPECT_EQ(notices_.Count(WM_ENTRY_ADDED), 1);
  EXPECT_EQ(Shown(), added);
  number = 0;
  const int count = list->GetCount();
  // Number 0 reserves nothing, so the list keeps its length.
  Run(kDownload);
  EXPECT_EQ(list->GetCount(), count);
}

TEST_F(BrowserCommandsTest, NumberPageTakesOnlyWholeNumbers) {
  CJumpSheet sheet(QStringLiteral("t"));
  sheet.Page().m_bLibrary = true;
  sheet.Page().m_nRoom = 3;
  sheet.Page().OnInitDialog();
  EXPECT_EQ(sheet.Page().RoomLabel()->text(), QString::fromUtf8("ﾗｲﾌﾞﾗﾘ(&L)"));
  // The last text is a whole number but too large for a 32-bit int, whose limit is 2147483647.
  // Each refused text brings up one message box, hence the four counted below, and leaves the
  // page's fields as they were.
  for (const char* bad : {"abc", "12x", "", "99999999999"}) {
    sheet.Page().NumberEdit()->setText(QString::fromLatin1(bad));
    sheet.accept();
    EXPECT_NE(sheet.result(), QDialog::Accepted) << bad;
    EXPECT_EQ(sheet.Page().m_nRoom, 3) << "fields kept";
  }
  EXPECT_EQ(ui_.boxes().size(), 4u);
  // Spaces around the number and a minus sign are accepted. The page checks the form, not the
  // range, so code using the number has to deal with values such as -5.
  sheet.Page().NumberEdit()->setText(QStringLiteral(" -5 "));
  sheet.accept();
  EXPECT_EQ(sheet.result(), QDialog::Accepted);
  EXPECT_EQ(sheet.Page().m_nNumber, -5);
}

TEST_F(BrowserCommandsTest, FavouriteMakesAShortcutUnderTheFavourites) {
  Fill(rooms_[0], {kRead});
  Open(rooms_[0]);
  // The dialog opens with the place's own title. The hook replaces it, which shows that the
  // shortcut is named after the edited text and not after the room.
  CAddFavoriteDialog::SetAnswerHook([](CAddFavoriteDialog& dialog) {
    EXPECT_EQ(dialog.TitleEdit()->text(), QStringLiteral("room 1"));
    dialog.TitleEdit()->setText(QString::fromUtf8("好きな部屋"));
    dialog.accept();
    return static_cast<int>(QDialog::Accepted);
  });
  Run(kFavorite);
  const int favorites = doc_.GetPlaceTree().FindChildOfKind(0, KIND_FAVORITES);
  ASSERT_GE(favorites, 0);
  // The new shortcut is expected as the last child of the favourites folder. Index 0 is the root,
  // so a real shortcut is greater than 0.
  const int shortcut = doc_.GetPlaceTree().GetLastChild(favorites);
  ASSERT_GT(shortcut, 0);
  EXPECT_EQ(doc_.GetPlaceKind(shortcut), KIND_SHORTCUT);
  EXPECT_EQ(doc_.GetPlaceTitle(shortcut), qvtest::Sjis("好きな部屋"));
  EXPECT_TRUE(places_->Model().IndexOfPlace(shortcut).isValid() || !places_->Model().HasItem(favorites))
      << "the place tree shows it once the favourites are open";
}

}  // namespace

namespace {

// The composition the frame shows, one string.
std::string ShownText(const CSplitterFrame& frame) {
  // Joins the lines with "\\n", so a text looked for in the result must lie within one line of the
  // composition.
  std::string text;
  for (int i = 0; i < frame.GetLineCount(); ++i) text += frame.GetLine(i) + "\n";
  return text;
}

// Whether a reply quotes depends on the stored line count. A mail of three lines quotes nothing,
// while one of four does. For a room message a count of 1 is too short and 2 is enough, and its
// header lines stay out of the quotation.
TEST_F(BrowserCommandsTest, RepliesQuoteTheOtherMessageFromTheirLengthOn) {
  const int mail = 2;  // the received mail of a new store
  ASSERT_EQ(doc_.GetPlaceKind(mail), KIND_RECEIVED_MAIL_PLACE);
  CItemArray* list = doc_.OpenOrCreatePlaceListAt(mail);
  ASSERT_EQ(list->OpenDataFile(), 0);
  subjectroom::Writer w{*list};
  // The indexes are taken from Add instead of being assumed, since the mail place of a new store
  // may already hold entries.
  const int three = w.Add(0, KIND_RECEIVED_MAIL, "three", "h1\r\nh2\r\nthird-line\r\n");
  const int four = w.Add(0, KIND_RECEIVED_MAIL, "four", "h1\r\nh2\r\nquoted-three\r\nquoted-four\r\n");
  list->SetLineCount(three, 3);
  list->SetLineCount(four, 4);
  list->CloseDataFile();
  doc_.ReleasePlaceList(list);
  // Forum messages: two lines of text below a header of two, and one line.
  Fill(rooms_[0], {kRead, Entry{true, false, false, "hdr\r\nhdr\r\nl1\r\nl2 posted\r\n"},
                   Entry{true, false, false, "hdr\r\nhdr\r\nl1\r\nsingle line\r\n"}});
  CItemArray* room = doc_.OpenPlaceListAt(rooms_[0]);
  for (int e : {2, 3}) room->SetUserID(e, "XYZ98765");
  // Fill counted four lines for each of these bodies, header included. The counts are set again to
  // the text below the header, which is what decides about quoting here.
  room->SetLineCount(2, 2);
  room->SetLineCount(3, 1);
  doc_.ReleasePlaceList(room);
  doc_.SetComposedDocumentFactory([] { return std::make_unique<CComDoc>(); });
  doc_.m_bDefaultTemplateQuote = TRUE;
  // The composition has to open in this browser, because ShownText reads it from frame_.
  doc_.m_bPostKeepsBrowser = TRUE;
  Open(mail);

  struct Case {
    int place;
    int entry;
    const char* quoted;  // null: nothing quoted
    const char* absent;
  } cases[] = {
      {mail, three + 0, nullptr, "third-line"},
      {mail, four + 0, "quoted-four", "h2"},
      {rooms_[0], 2, "l2 posted", "hdr"},
      {rooms_[0], 3, nullptr, "single line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // The previous reply moved the caret to the outgoing mail, so each case has to select its
    // message anew.
    ASSERT_TRUE(frame_->SelectPlaceAndEntry(c.place, c.entry));
    Run(kReplyMail);
    EXPECT_EQ(Caret(), kOutgoingMailPlace) << "shown in this browser";
    EXPECT_EQ(frame_->GetDisplayMode(), 2);
    const std::string text = ShownText(*frame_);
    if (c.quoted) {
      EXPECT_NE(text.find(c.quoted), std::string::npos) << text;
    }
    if (c.absent) {
      EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
    }
  }
}

}  // namespace

namespace {

TEST_F(BrowserCommandsTest, DisplayOptionsMarksAndImportKeepTheirState) {
  Fill(rooms_[0], {kRead, kRead});
  Open(rooms_[0]);
  // Asks for a command's state without running it. Unlike Run, it does not require the command to
  // be enabled.
  auto state = [&](UINT id) {
    gui::CmdUI ui;
    ui.id = id;
    frame_->OnUpdateCommand(ui);
    return ui;
  };
  Run(kSortTitle);
  EXPECT_EQ(subjects_->Options().sortKey, 2);
  EXPECT_TRUE(state(kSortTitle).radio && state(kSortTitle).checked);
  EXPECT_FALSE(state(kSortNumber).checked);
  Run(kShowNumber);
  EXPECT_TRUE(subjects_->Options().showNumber);
  EXPECT_TRUE(state(kShowNumber).checked);
  Run(kPlaceId);
  EXPECT_EQ(places_->Order().order, 2);
  Run(kPlaceShowNumber);
  EXPECT_TRUE(places_->ShowsNumber());
  EXPECT_EQ(Caret(), rooms_[0]) << "the rebuilt tree keeps the caret";

  EXPECT_FALSE(Enabled(kMark)) << "the place itself has no mark";
  ASSERT_TRUE(subjects_->SelectEntry(2));
  // The command is a toggle: the first run sets the mark on entry 2 and the second takes it away.
  Run(kMark);
  EXPECT_TRUE(frame_->GetCurrentPlace()->IsMarked(2));
  EXPECT_TRUE(state(kMark).checked);
  Run(kMark);
  EXPECT_FALSE(frame_->GetCurrentPlace()->IsMarked(2));

  // A file that is not a log: the folder and the filter are still remembered.
  const std::string notLog = dir_.path() + "/notes/readme.txt";
  qv::File::CreateFolder(dir_.path() + "/notes");
  // The answer must be in place before the command runs, because the import asks for its file
  // while the command is being carried out.
  ui_.ScriptFileChoice(qv::FileChoice{notLog, 1});
  Run(kImport);
  ASSERT_EQ(ui_.fileRequests().size(), 1u);
  const qv::FileChoiceRequest request = ui_.fileRequests()[0];
  EXPECT_EQ(request.title, qv::LoadString(1114));
  EXPECT_EQ(request.defaultExtension, "LOG");
  EXPECT_EQ(request.filters.size(), 3u);
  // Only the folder is kept, with its closing slash and without the file name. The chosen filter 1
  // is stored as 2, one higher than in the file choice.
  EXPECT_EQ(doc_.m_strImportPath, dir_.path() + "/notes/");
  EXPECT_EQ(doc_.m_nImportFilterIndex, 2);
}

TEST_F(BrowserCommandsTest, FindNeverMatchesATrailByteAndGoesOnPastANul) {
  // 0x82 0x41 is one character whose trail byte is "A"; a body holds a NUL.
  Fill(rooms_[0], {kRead, Entry{true, false, false, std::string("\x82\x41 and \x82\r\n")},
                   Entry{true, false, false, std::string("x\0zq\r\n", 6)}});
  Open(rooms_[0]);
  ui_.SetAnswer(IDNO);
  const struct {
    const char* word;
    int found;
  } cases[] = {{"A", 0}, {"zq", 3}};
  for (const auto& c : cases) {
    ASSERT_TRUE(frame_->SelectPlaceAndEntry(rooms_[0], 0));
    // The search has to respect case, or "A" would match the "a" of "and" in entry 2. With case it
    // matches nothing and entry 0 stays shown, while "zq" is found behind the NUL in entry 3.
    frame_->FindInBrowser(c.word, true, true);
    EXPECT_EQ(Shown(), c.found) << c.word;
  }
}

TEST_F(BrowserCommandsTest, LinksJumpAndReserveDownloadsThroughTheFrame) {
  Fill(rooms_[0], {kRead, kRead, kRead});
  Fill(library_, {kRead});
  Open(rooms_[0]);
  pane_->FollowLink("#3", ATTR_MESSAGE_NUMBER);
  EXPECT_EQ(Shown(), 3);
  pane_->FollowLink("#9", ATTR_MESSAGE_NUMBER);
  EXPECT_TRUE(Reported(kIdsNumberNotFound));
  // The link carries both numbers: library 1 and file 7. The library has a single entry, so number
  // 7 is appended with the reservation, as in a download from the sheet.
  pane_->FollowLink("DL#1-7", ATTR_LIBRARY_FILE);
  EXPECT_EQ(Caret(), library_);
  CItemArray* list = frame_->GetCurrentPlace();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetNumber(list->GetCount() - 1), 7);
  EXPECT_EQ(list->GetReservation(list->GetCount() - 1), ENTRY_RSV_DOWNLOAD);
}

TEST_F(BrowserCommandsTest, PostsCommentsAndTemplatesAreShownHere) {
  Fill(rooms_[0], {kRead, Entry{true, false, false, "hdr\r\nhdr\r\nl1\r\ncommented text\r\n"}});
  doc_.SetComposedDocumentFactory([] { return std::make_unique<CComDoc>(); });
  Open(rooms_[0]);
  EXPECT_FALSE(Enabled(kComment)) << "the place itself takes no comment";
  ASSERT_TRUE(subjects_->SelectEntry(2));
  Run(kComment);
  CItemArray* list = frame_->GetCurrentPlace();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Caret(), rooms_[0]);
  // The comment is an entry of its own in the same room, waiting to be sent, and its text includes
  // the message it answers.
  EXPECT_EQ(list->GetKind(Shown()), KIND_POST_TO_SEND);
  const int comment = Shown();
  EXPECT_NE(ShownText(*frame_).find("commented text"), std::string::npos) << ShownText(*frame_);
  Run(kPost);
  EXPECT_EQ(list->GetKind(Shown()), KIND_POST_TO_SEND);
  // A plain post becomes a further entry behind the comment; the comment is not used again.
  EXPECT_GT(Shown(), comment);

  // Messages still waiting from the two posts are handled before the count is taken, so that the
  // one extra WM_COMMAND below can only come from the new template.
  QApplication::processEvents();
  const int commands = notices_.Count(WM_COMMAND);
  Run(kNewTemplate);
  EXPECT_EQ(Caret(), kTemplatePlace);
  EXPECT_EQ(frame_->GetCurrentPlace()->GetKind(Shown()), KIND_TEMPLATE);
  QApplication::processEvents();
  EXPECT_EQ(notices_.Count(WM_COMMAND), commands + 1) << "its properties are asked for";
}

}  // namespace
