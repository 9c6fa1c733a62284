// The place, entry and reservation pages in the real properties window,
// offscreen, on a user store made by the store's own operations: what the
// pages show, and what typing and clicking into them leaves in the store.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/gui/ModelessPropSheet.h"
#include "dialogs/gui/pages/ItemPages.h"
#include "line/NifLine.h"
#include "platform/File.h"
#include "platform/FileTime.h"
#include "platform/FrameMessages.h"
#include "platform/StringTable.h"
#include "shell/core/LineFrame.h"
#include "shell/core/NifDocLineDocument.h"
#include "shell/gui/FloatingFrames.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/QtUiServices.h"
#include "store/Dates.h"
#include "store/DocFixture.h"
#include "store/ItemRecord.h"
#include "store/StoreEvents.h"
#include "store/ViewHints.h"

namespace {

using qvtest::Sjis;

// Made on the first call and not deleted, so all tests of the process share one application. The
// arguments are static because QApplication refers to them for as long as it lives.
QApplication& App() {
  static int argc = 1;
  static char name[] = "dialogs_item_pages_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Gives a day in May 1997 in the store's own time type, so a result can be compared directly:
// At(6, 10, 30) is what the mail page shows as 1997/05/06 10:30.
FILETIME At(int day, int hour, int minute) {
  SYSTEMTIME st;
  st.wYear = 1997;
  st.wMonth = 5;
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  FILETIME ft{};
  qv::SystemTimeToFileTime(st, &ft);
  return ft;
}

// Stands in for the main window's timers and connect clock with calls that do nothing, so no test
// depends on a running timer.
class StillFrame final : public LineFrame {
 public:
  void StartConnectTime() override {}
  void StopConnectTime() override {}
  void SetTimer(UINT, UINT) override {}
  void KillTimer(UINT) override {}
};

// The first-run store of ABC01234 with a forum FXYZ (rooms 1 to 3 and a room
// saved as closed, 21, and a library), a home party and a patio.
class ItemPagesTest : public ::testing::Test {
 protected:
  // The order matters: the store is filled first, then the services and hooks go in, and the
  // window is made last, when the pages, the terminal's line and the entries it may ask for are
  // ready.
  void SetUp() override {
    App();
    CNifDoc& doc = f.doc;
    doc.DeleteContents();
    doc.SetFirstRunDefaults("secret12");
    doc.m_strUserID = "ABC01234";
    CItemArray& tree = doc.GetPlaceTree();
    forum_ = doc.InsertPlace(0, "FXYZ", "forum", KIND_FORUM, "");
    const int rooms = tree.FindByIdAndKind(forum_, "FXYZ", KIND_CONFERENCE_FOLDER);
    const int libraries = tree.FindByIdAndKind(forum_, "FXYZ", KIND_LIBRARY_FOLDER);
    for (int n : {1, 2, 3, 21}) {
      room_[n] = tree.AddItemDefaults(rooms, n, 0, "FXYZ", ("ROOM" + std::to_string(n)).c_str(), KIND_CONFERENCE, 0);
    }
    // The conference page shows these three as 12, 4 and 05/06, the time of day left out. A closed
    // room shows a dash in the same fields.
    tree.GetAt(room_[3])->m_nLines = 12;
    tree.GetAt(room_[3])->m_nExtra = 4;
    tree.GetAt(room_[3])->m_time = At(6, 9, 0);
    library_ = tree.AddItemDefaults(libraries, 1, 0, "FXYZ", "LIB1", KIND_LIBRARY, 0);
    party_ = doc.InsertPlace(0, "HP001234", "party", KIND_HOME_PARTY, "hp-pass");
    patio_ = doc.InsertPlace(0, "PT001234", "patio", KIND_PATIO, "pt-pass");
    // Inserted after room 3, because the shortcut is given the tree index of its target.
    shortcut_ = doc.InsertPlaceShortcut(0, room_[3], "to room 3");
    // Room 3: a message with text, one without, and one with a comment.
    room3_ = doc.OpenOrCreatePlaceListAt(room_[3]);
    ASSERT_NE(room3_, nullptr);
    withText_ = qvtest::AppendWithBody(*room3_, 10, "text\r\n");
    room3_->SetExtra(withText_, -1);
    // The author differs from the store's user ABC01234, so this is another's message: its
    // reservation page offers reading, while the user's own message above is offered deletion.
    withoutText_ = room3_->AddItemDefaults(0, 11, 0, "XYZ09999", "no text", KIND_MESSAGE, 0);
    // A message shortcut into room 3 whose entry is gone.
    gone_ = room3_->AddItemDefaults(0, 0, 0, "", "to a gone message", KIND_MESSAGE_SHORTCUT, 0);
    // The target is named by the room's unique id and the message's offset, not by tree index. The
    // id is real, so the page can still show the path to room 3; only the offset matches nothing,
    // which leaves the message title empty.
    room3_->GetAt(gone_)->m_nNumber = tree.GetUniqueId(room_[3]);
    room3_->GetAt(gone_)->m_nOffset = 99999;
    room3_->CloseDataFile();
    // Received mail listed at midnight, with and without its key on the host.
    mail_ = doc.OpenOrCreatePlaceListAt(2);
    ASSERT_NE(mail_, nullptr);
    keyed_ = mail_->AddItemDefaults(0, 0, 0, "", "keyed", KIND_RECEIVED_MAIL, 0);
    mail_->SetKey(keyed_, "K0001");
    mail_->SetTime(keyed_, At(6, 0, 0));
    // Differs from the keyed mail in two ways the page shows: without a key the field 136 has a
    // dash instead of 未削除, and a time other than midnight is written after the date.
    unkeyed_ = mail_->AddItemDefaults(0, 0, 0, "", "unkeyed", KIND_RECEIVED_MAIL, 3);
    mail_->SetTime(unkeyed_, At(6, 10, 30));
    // Entries of the other kinds the entry pages show.
    sent_ = mail_->AddItemDefaults(0, 0, 0, "", "sent", KIND_SENT_MAIL, 0);
    mail_->SetUserID(sent_, "XYZ00001,XYZ00002");
    mail_->SetName(sent_, "Taro");
    mail_->SetTime(sent_, At(6, 10, 30));
    status_ = mail_->AddItemDefaults(0, 0, 0, "", "status", KIND_SEND_STATUS, 0);
    mail_->SetTime(status_, At(5, 0, 0));
    // The second time has its own field, 114. The first is midnight and shows as a date alone,
    // this one as 1997/05/06 8:05, until the entry is flagged as gone.
    mail_->GetAt(status_)->m_time2 = At(6, 8, 5);
    file_ = mail_->AddItemDefaults(0, 7, 0, "XYZ00003", "file", KIND_LIB_BINARY, 0);
    mail_->SetExtra(file_, 12);
    mail_->GetAt(file_)->m_nExtra2 = 3456;
    // The same moment as the mail above, but the library file page shows only its date.
    mail_->SetTime(file_, At(6, 10, 30));
    binary_ = mail_->AddItemDefaults(0, 0, 0, "", "binary", KIND_SENT_BINARY_MAIL, 0);
    mail_->SetFilePath(binary_, "/home/u/picture.jpg");
    mail_->SetFlagBits(binary_, CONTENT_JPEG, CONTENT_JPEG);

    qv::InstallUiServices(&ui_);
    gui::QtUiServices::SetBeepHook([this] { ++beeps_; });
    // Boxes are recorded instead of shown, and the returned value stands for the button the user
    // pressed. Without this a confirmation would wait for a click that does not come.
    gui::QtUiServices::SetTestHook([this](const gui::BoxRecord& box) {
      boxes_.push_back(box);
      return answer_;
    });
    line_ = std::make_unique<CNifLine>(lineDoc_, f.channel);
    // The getter reads line_ when a page asks, so it must be reset before the fixture goes away.
    SetTerminalPageLine([this] { return line_.get(); });
    RegisterItemPages();
    Open();
    // The setup itself changes the store and causes view hints; dropping them lets each test count
    // only its own.
    f.view.hints.clear();
  }
  // The window goes first, while the lists and the line its pages work on still exist. The
  // advanced flag, the getter, the hooks and the services are shared by the whole process, so they
  // are put back for the next test; the hooks also capture this fixture.
  void TearDown() override {
    owner_.reset();
    CModelessPropSheet::SetAdvancedOptions(false);
    SetTerminalPageLine(nullptr);
    f.doc.ReleasePlaceList(room3_);
    f.doc.ReleasePlaceList(mail_);
    gui::QtUiServices::SetTestHook(nullptr);
    gui::QtUiServices::SetBeepHook(nullptr);
    qv::InstallUiServices(nullptr);
  }
  // The properties window, made again (pages read the advanced flag when made).
  void Open() {
    owner_.reset();
    RegisterPropertiesWindow([this] { return &f.doc; });
    owner_ = std::make_unique<QWidget>();
    owner_->resize(400, 300);
    frame_ = CPropertyFrame::Create(owner_.get(), 0);
    ASSERT_NE(frame_, nullptr);
    frame_->show();
    sheet_ = frame_->findChild<CModelessPropSheet*>();
    ASSERT_NE(sheet_, nullptr);
  }
  // Mode 1 shows one entry of a list. A place is an entry of the tree's list, so ShowPlace comes
  // through here as well.
  void Show(CItemArray& list, int index) {
    CItemRecord request;
    request.m_pList = &list;
    request.m_pItem = list.GetAt(index);
    request.m_nIndex = index;
    request.m_nMode = 1;
    sheet_->ShowItemProperties(&request, nullptr);
  }
  void ShowPlace(int treeIndex) { Show(f.doc.GetPlaceTree(), treeIndex); }
  // Shows a page that belongs to no entry, so list and index are left at their defaults: mode 2 is
  // the terminal and mode 3 the event log.
  void ShowView(int mode) {
    CItemRecord request;
    request.m_nMode = mode;
    sheet_->ShowItemProperties(&request, nullptr);
  }
  // A control of a page, the page made active first.
  template <class T>
  T* On(PropPage kind, int id) {
    CMyPropertyPage* page = sheet_->PageOf(kind);
    EXPECT_TRUE(page && sheet_->SetActivePage(page)) << "page not in the sheet";
    return page ? qobject_cast<T*>(page->Control(id)) : nullptr;
  }
  // A missing control gives a text no field is expected to hold, so the comparison fails with a
  // readable message instead of a crash.
  QString TextOf(PropPage kind, int id) {
    auto* edit = On<QLineEdit>(kind, id);
    return edit ? edit->text() : QStringLiteral("(no edit)");
  }
  // Replaces the text through key events, so the field's length limits, filters and change
  // handling run after each character as they do for a user. Intermediate texts therefore reach
  // the page too: typing 15 passes through the empty text and 1.
  void Type(PropPage kind, int id, const QString& text) {
    QLineEdit* edit = On<QLineEdit>(kind, id);
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (QChar c : text) {
      // Kana and kanji have no key code here, so they go in as an event that carries the text. The
      // loop sends one UTF-16 unit at a time, so a character that needs two must go through Paste.
      if (c.unicode() < 0x80) QTest::keyClick(edit, c.toLatin1());
      else QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
  // The whole text arrives as one edit, so a limit or a character check judges it at once, not
  // letter by letter as in Type.
  void Paste(PropPage kind, int id, const QString& text) {
    QLineEdit* edit = On<QLineEdit>(kind, id);
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  }
  // Serves push buttons and check boxes alike: click() toggles a check box and does nothing on a
  // disabled button.
  void Click(PropPage kind, int id) {
    auto* button = On<QAbstractButton>(kind, id);
    ASSERT_NE(button, nullptr);
    button->click();
  }
  QStringList Items(PropPage kind, int id) {
    QStringList items;
    if (auto* combo = On<QComboBox>(kind, id)) {
      for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    }
    return items;
  }
  // Setting the index in code does not make Qt emit activated, which stands for a pick by the
  // user, so it is emitted by hand.
  void Choose(PropPage kind, int id, int at) {
    auto* combo = On<QComboBox>(kind, id);
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(at);
    emit combo->activated(at);
  }
  // Looks the item up in the store on each call, so a check reads what an edit left there and not
  // a copy.
  CItem& Place(int treeIndex) { return *f.doc.GetPlaceTree().GetAt(treeIndex); }
  // Posted messages wait in the channel's queue, so it is run first; otherwise a message just sent
  // would be missing from the count.
  int Posted(UINT code) {
    f.channel.ProcessPending();
    return f.router.count(code);
  }

  // The order of these members is needed: lineDoc_ is built from f.doc and lineFrame_, and line_
  // works on lineDoc_. Members are destroyed in reverse, so the users go before what they use.
  qvtest::DocFixture f;
  StillFrame lineFrame_;
  NifDocLineDocument lineDoc_{f.doc, lineFrame_};
  std::unique_ptr<CNifLine> line_;
  gui::QtUiServices ui_;
  std::vector<gui::BoxRecord> boxes_;
  // Confirmations are accepted unless a test sets another answer first.
  int answer_ = IDYES;
  int beeps_ = 0;
  std::unique_ptr<QWidget> owner_;
  CPropertyFrame* frame_ = nullptr;
  CModelessPropSheet* sheet_ = nullptr;
  int forum_ = -1, library_ = -1, party_ = -1, patio_ = -1, shortcut_ = -1;
  // Indexed by room number, so it reaches up to 21. The slots between 3 and 21 are unused and hold
  // 0, which is also the tree index of the root.
  int room_[22] = {};
  CItemArray* room3_ = nullptr;
  CItemArray* mail_ = nullptr;
  int withText_ = -1, withoutText_ = -1, gone_ = -1, keyed_ = -1, unkeyed_ = -1;
  int sent_ = -1, status_ = -1, file_ = -1, binary_ = -1;
};

// All cases go through the same window one after another, so the test also covers the change of
// title and pages from one kind of place to the next.
TEST_F(ItemPagesTest, PlacePagesShowTheirPlace) {
  struct Field {
    PropPage page;
    int id;
    const char* text;
  };
  struct Case {
    const char* name;
    int* place;
    const char* title;
    std::vector<Field> fields;
  };
  // Fixed tree indices of the first-run store, which the places added in SetUp do not move.
  int root = 0, favourites = 12, sendLog = 13;
  const Case cases[] = {
      {"root", &root, "NIFTY-Serveのﾌﾟﾛﾊﾟﾃｨ", {{PropPage::Root, 193, ""}}},
      {"forum", &forum_, "ﾌｫｰﾗﾑのﾌﾟﾛﾊﾟﾃｨ", {{PropPage::Forum, 177, "forum"}, {PropPage::Forum, 176, "FXYZ"}}},
      {"home party",
       &party_,
       "ﾎｰﾑ ﾊﾟｰﾃｨｰのﾌﾟﾛﾊﾟﾃｨ",
       {{PropPage::HP, 177, "party"},
        {PropPage::HP, 168, "HP001234"},
        {PropPage::HP, 116, "hp-pass"},
        {PropPage::HpSep, 294, "/／"},
        {PropPage::HpSep, 297, "/"}}},
      {"patio", &patio_, "ﾊﾟﾃｨｵのﾌﾟﾛﾊﾟﾃｨ", {{PropPage::HP, 168, "PT001234"}}},
      {"room 3",
       &room_[3],
       "電子会議のﾌﾟﾛﾊﾟﾃｨ",
       {{PropPage::ForumMes, 177, "ROOM3"},
        {PropPage::ForumMes, 112, "3"},
        {PropPage::ForumMes, 185, "12"},
        {PropPage::ForumMes, 186, "4"},
        {PropPage::ForumMes, 113, "05/06"},
        {PropPage::ReserveForumMes, 272, "0"}}},
      {"closed room",
       &room_[21],
       "電子会議のﾌﾟﾛﾊﾟﾃｨ",
       {{PropPage::ForumMes, 112, "閉鎖"},
        {PropPage::ForumMes, 185, "-"},
        {PropPage::ForumMes, 186, "-"},
        {PropPage::ForumMes, 113, "-"}}},
      {"library", &library_, "ﾗｲﾌﾞﾗﾘのﾌﾟﾛﾊﾟﾃｨ", {{PropPage::ForumLib, 177, "LIB1"}, {PropPage::ForumLib, 112, "1"}}},
      {"shortcut", &shortcut_, "ｼｮｰﾄｶｯﾄのﾌﾟﾛﾊﾟﾃｨ", {{PropPage::Shortcut, 300, "forum / 電子会議 / ROOM3"}}},
      {"favourites", &favourites, "お気に入りのﾌﾟﾛﾊﾟﾃｨ", {{PropPage::FavorRoot, 175, "お気に入り"}}},
      {"mail send log", &sendLog, "ﾒｰﾙ送信簿のﾌﾟﾛﾊﾟﾃｨ", {}},
  };
  for (const Case& c : cases) {
    ShowPlace(*c.place);
    EXPECT_EQ(frame_->windowTitle(), U(c.title)) << c.name;
    for (const Field& field : c.fields) {
      EXPECT_EQ(TextOf(field.page, field.id), U(field.text)) << c.name << " " << field.id;
    }
  }
  // Read-only fields, the masked password and the buttons' states.
  ShowPlace(party_);
  // The mask changes only the display: text() still gives the real characters, which is how the
  // table above could compare the password.
  EXPECT_EQ(On<QLineEdit>(PropPage::HP, 116)->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(On<QLineEdit>(PropPage::HP, 168)->isReadOnly());
  ShowPlace(room_[3]);
  EXPECT_TRUE(On<QPushButton>(PropPage::ForumMes, 228)->isEnabled());
  EXPECT_TRUE(On<QLineEdit>(PropPage::ForumMes, 177)->isReadOnly()) << "writable only with the advanced options";
  ShowPlace(room_[21]);
  EXPECT_FALSE(On<QPushButton>(PropPage::ForumMes, 228)->isEnabled()) << "a closed room cannot be closed again";
  // PageOf gives a page object even when the sheet does not show it, so its absence is told by the
  // index -1, not by a null pointer.
  EXPECT_EQ(sheet_->GetPageIndex(sheet_->PageOf(PropPage::ReservePlace)), -1);
  ShowPlace(favourites);
  EXPECT_TRUE(On<QLineEdit>(PropPage::FavorRoot, 175)->isReadOnly());
}

TEST_F(ItemPagesTest, PlaceEditsLandInTheTree) {
  CItemArray& tree = f.doc.GetPlaceTree();
  // A name pasted longer than its field keeps 39 bytes, whole characters only.
  ShowPlace(0);
  // Cleared so that the check below proves the paste itself marked the tree as changed.
  tree.m_bDirty = FALSE;
  Paste(PropPage::Root, 193, QString(20, QChar(0x6F22)));  // 20 kanji, 40 bytes
  std::string kanji;
  // Each kanji takes two bytes in CP932, so 19 of them fill 38 bytes. The twentieth would need
  // bytes 39 and 40, one past the limit, and half of it must not be stored.
  for (int i = 0; i < 19; ++i) kanji += Sjis("漢");
  EXPECT_EQ(std::string(Place(0).m_szName), kanji);
  EXPECT_TRUE(tree.m_bDirty);
  Paste(PropPage::Root, 193, U("a\U0001F600b"));  // a character CP932 cannot hold
  // Paste selects everything first, so an accepted text with the bad character dropped would leave
  // two letters here. The 19 kanji show that the old text stayed.
  EXPECT_EQ(On<QLineEdit>(PropPage::Root, 193)->text().size(), 19) << "refused whole";
  // 241 drives ROOT_STAY_ONLINE and 255 ROOT_FETCH_FORUM_LIST. Both are written to the place on
  // the click, with no button to confirm them, and a second click clears the bit again.
  Click(PropPage::Root, 241);
  Click(PropPage::Root, 255);
  EXPECT_EQ(Place(0).GetFlags() & (ROOT_STAY_ONLINE | ROOT_FETCH_FORUM_LIST), ROOT_STAY_ONLINE | ROOT_FETCH_FORUM_LIST);
  Click(PropPage::Root, 241);
  EXPECT_EQ(Place(0).GetFlags() & ROOT_STAY_ONLINE, 0u);

  // The password goes in at its 8 bytes; the handle name at once.
  ShowPlace(party_);
  // Ten characters are typed; the ninth and tenth are dropped, which leaves newpass1.
  Type(PropPage::HP, 116, U("newpass123"));
  EXPECT_STREQ(Place(party_).m_szKey, "newpass1");
  Type(PropPage::HP, 193, U("ﾊﾝﾄﾞﾙ"));
  EXPECT_EQ(std::string(Place(party_).m_szName), Sjis("ﾊﾝﾄﾞﾙ"));

  // A room renamed (advanced options) renames its list's head too.
  CModelessPropSheet::SetAdvancedOptions(true);
  // Without the advanced options the room's name is read-only and the typing below would change
  // nothing, so the window is made again once the flag is set.
  Open();
  ShowPlace(room_[3]);
  Type(PropPage::ForumMes, 177, U("会議"));
  EXPECT_EQ(std::string(Place(room_[3]).m_szTitle), Sjis("会議"));
  // A room's name is held twice, in the tree and in entry 0 of the room's own list. Both must
  // follow the edit, and each change sends its own hint to the views.
  EXPECT_EQ(room3_->GetTitle(0), Sjis("会議"));
  EXPECT_GE(f.view.count(HINT_PLACE_TITLE), 1);
  EXPECT_GE(f.view.count(HINT_ENTRY_TITLE), 1);

  // The clipping folder's and the send log's switches.
  const int clip = tree.AddItemDefaults(11, 2, 0, "CLIP", "clip 2", KIND_CLIP_FOLDER, 0);
  ShowPlace(clip);
  Click(PropPage::PlaceClip, 417);
  EXPECT_EQ(Place(clip).GetFlags() & PLACE_DELETE_AFTER_READ, PLACE_DELETE_AFTER_READ);
  ShowPlace(13);
  Click(PropPage::MailSDL, 422);
  EXPECT_EQ(Place(13).GetFlags() & PLACE_COMPACT_AFTER_FETCH, PLACE_COMPACT_AFTER_FETCH);
  ShowPlace(3);
  Type(PropPage::MailWrite, 178, U("Taro"));
  EXPECT_STREQ(Place(3).m_szName, "Taro");
}

TEST_F(ItemPagesTest, TheForumShortNameChangesOnlyWhenAskedAndIdle) {
  // Held open so that the title in entry 0 of the forum's list can be read after the edit.
  CItemArray* forumList = f.doc.OpenOrCreatePlaceListAt(forum_);
  ASSERT_NE(forumList, nullptr);
  const std::string roomFile = room3_->GetIndexPath();
  // Marked as changed before saving so that an index file is really on disk; the rename is judged
  // later by that file moving to its new path.
  room3_->m_bDirty = TRUE;
  f.doc.SavePlaceList(room3_);
  ASSERT_TRUE(qv::File::Exists(roomFile));
  std::string renamed = roomFile;
  // The search runs from the end, so only the last FXYZ of the path is replaced and a match
  // further up is left alone.
  renamed.replace(renamed.rfind("FXYZ"), 4, "FNEW");

  ShowPlace(forum_);
  Type(PropPage::Forum, 177, U("new forum"));
  EXPECT_EQ(forumList->GetTitle(0), "new forum") << "the forum's list head follows its name";
  // The forum's list is let go before the short name changes. The list of room 3 stays open, so
  // the rename is tried with a room in use.
  f.doc.ReleasePlaceList(forumList);

  auto* button = On<QPushButton>(PropPage::Forum, 264);
  struct Case {
    const char* typed;
    const char* shown;
    bool enabled;
  };
  for (const Case& c : {Case{"FXYZ", "FXYZ", false}, Case{"", "", false}, Case{"fnew", "FNEW", true},
                        Case{"ABCDEFGHI", "ABCDEFGH", true}}) {
    Type(PropPage::Forum, 176, U(c.typed));
    EXPECT_EQ(TextOf(PropPage::Forum, 176), U(c.shown)) << c.typed;
    EXPECT_EQ(button->isEnabled(), c.enabled) << c.typed;
  }
  Type(PropPage::Forum, 176, U("FNEW"));
  // After a No the room's file must still be under its old name, so asking alone changes nothing
  // on disk.
  answer_ = IDNO;
  button->click();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, U("本当に略名を変更しますか?"));
  EXPECT_TRUE(qv::File::Exists(roomFile));

  answer_ = IDYES;
  // The button stays enabled during a patrol and the refusal comes on the click: a beep and an
  // event log entry, with the files left as they are.
  f.doc.m_bPatrolRunning = true;
  button->click();
  EXPECT_EQ(beeps_, 1);
  EXPECT_TRUE(f.HasEvent(IDS_NOT_DURING_PATROL));
  EXPECT_TRUE(qv::File::Exists(roomFile));
  f.doc.m_bPatrolRunning = false;

  button->click();
  EXPECT_FALSE(qv::File::Exists(roomFile));
  EXPECT_TRUE(qv::File::Exists(renamed));
  EXPECT_EQ(f.doc.GetPlaceTree().GetId(forum_), "FNEW");
  EXPECT_FALSE(button->isEnabled()) << "the new name is the current one";
}

TEST_F(ItemPagesTest, ClosingARoomAndJoiningSubjectsBack) {
  // Gives the room a reservation, so that closing it can be seen to take it away: the value must
  // end as -1.
  Place(room_[3]).m_nReserve = 257;
  ShowPlace(room_[3]);
  ASSERT_NE(sheet_->GetPageIndex(sheet_->PageOf(PropPage::ReservePlace)), -1);
  answer_ = IDNO;
  Click(PropPage::ForumMes, 228);
  EXPECT_EQ(Place(room_[3]).m_nNumber, 3);
  answer_ = IDYES;
  f.doc.m_bPatrolRunning = true;
  Click(PropPage::ForumMes, 228);
  EXPECT_EQ(beeps_, 1);
  EXPECT_TRUE(f.HasEvent(IDS_NOT_DURING_PATROL));
  EXPECT_EQ(Place(room_[3]).m_nNumber, 3) << "not during a patrol";
  f.doc.m_bPatrolRunning = false;
  Click(PropPage::ForumMes, 228);
  // The second button, No, is the default, so pressing Enter at once does not close the room.
  EXPECT_EQ(boxes_.back().type, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
  // Closing gives the room a new number from 21 upwards. With 21 in use, room 3 becomes 22.
  EXPECT_EQ(Place(room_[3]).m_nNumber, 22) << "21 is taken by the closed room";
  EXPECT_EQ(Place(room_[3]).m_nReserve, -1);
  // The window was not asked to show the room again: the number, the button and the set of pages
  // must follow the closing by themselves.
  EXPECT_EQ(TextOf(PropPage::ForumMes, 112), U("閉鎖"));
  EXPECT_FALSE(On<QPushButton>(PropPage::ForumMes, 228)->isEnabled());
  EXPECT_EQ(sheet_->GetPageIndex(sheet_->PageOf(PropPage::ReservePlace)), -1);

  // A home party's subjects split at its separators; clearing 293 joins them.
  CItemArray* party = f.doc.OpenOrCreatePlaceListAt(party_);
  ASSERT_NE(party, nullptr);
  const int entry = party->AddItemDefaults(0, 1, 0, "ABC09999", "subject", KIND_MESSAGE, 0);
  // The split reads the whole line from the user id field and divides it at the slash into title
  // and handle. Joining puts that whole line back as the title, so the word subject given above
  // does not return.
  party->SetUserID(entry, Sjis("題名/ﾊﾝﾄﾞﾙ"));
  // Runs the split with the party's present flag and separators, so the entry starts out divided
  // and the click on 293 has something to undo.
  f.doc.RefreshHandleNames(&Place(party_));
  ASSERT_NE(party->GetName(entry), "") << "split";
  ShowPlace(party_);
  EXPECT_TRUE(On<QLineEdit>(PropPage::HpSep, 294)->isEnabled());
  Click(PropPage::HpSep, 293);
  EXPECT_EQ(Place(party_).GetFlags() & PLACE_SPLIT_HANDLE, 0u);
  EXPECT_EQ(party->GetTitle(entry), Sjis("題名/ﾊﾝﾄﾞﾙ"));
  EXPECT_EQ(party->GetName(entry), "");
  // Each separator field is usable only while its own check box is set: 293 governs 294, and 295
  // governs 297.
  EXPECT_FALSE(On<QLineEdit>(PropPage::HpSep, 294)->isEnabled());
  Click(PropPage::HpSep, 295);
  EXPECT_FALSE(On<QLineEdit>(PropPage::HpSep, 297)->isEnabled());
  Type(PropPage::HpSep, 294, U("/"));  // disabled: no effect
  f.doc.ReleasePlaceList(party);
}

// The page follows the kind of the entry, not the list it is in, which is why mails, a send status
// and a library file can share the mail list here.
TEST_F(ItemPagesTest, EntryPagesShowTheirEntry) {
  struct Field {
    PropPage page;
    int id;
    const char* text;
  };
  struct Case {
    const char* name;
    CItemArray** list;
    int* index;
    std::vector<Field> fields;
  };
  const Case cases[] = {
      {"message",
       &room3_,
       &withText_,
       {{PropPage::Mes, 167, "T10"},
        {PropPage::Mes, 172, "10"},
        {PropPage::Mes, 168, "ABC01234"},
        {PropPage::Mes, 269, "NAME"},
        {PropPage::Mes, 173, "(なし)"},
        {PropPage::Mes, 171, "-"},
        {PropPage::Mes, 136, "-"}}},
      {"keyed mail at midnight",
       &mail_,
       &keyed_,
       {{PropPage::MailReceived, 113, "1997/05/06"},
        {PropPage::MailReceived, 135, "ﾃｷｽﾄ"},
        {PropPage::MailReceived, 136, "未削除"}}},
      {"mail with a time",
       &mail_,
       &unkeyed_,
       {{PropPage::MailReceived, 113, "1997/05/06 10:30"}, {PropPage::MailReceived, 136, "-"}}},
      {"sent mail", &mail_, &sent_, {{PropPage::Sent, 179, "XYZ00001,XYZ00002"}, {PropPage::Sent, 178, "Taro"}}},
      {"send status",
       &mail_,
       &status_,
       {{PropPage::SubjectSDL, 113, "1997/05/05"}, {PropPage::SubjectSDL, 114, "1997/05/06 8:05"}}},
      {"library file",
       &mail_,
       &file_,
       {{PropPage::File, 172, "7"},
        {PropPage::File, 135, "ﾊﾞｲﾅﾘ"},
        {PropPage::File, 189, "12"},
        {PropPage::File, 173, "3456"},
        {PropPage::File, 113, "1997/05/06"}}},
      {"sent binary mail",
       &mail_,
       &binary_,
       {{PropPage::BinMailSent, 135, "JPEG"}, {PropPage::BinMailSent, 180, "/home/u/picture.jpg"}}},
      {"shortcut to a gone message",
       &room3_,
       &gone_,
       {{PropPage::SubjectShortcut, 300, "forum / 電子会議 / ROOM3"}, {PropPage::SubjectShortcut, 167, ""}}},
  };
  for (const Case& c : cases) {
    Show(**c.list, *c.index);
    for (const Field& field : c.fields) {
      EXPECT_EQ(TextOf(field.page, field.id), U(field.text)) << c.name << " " << field.id;
    }
  }
  // The flag wins over the second time: field 114 showed 1997/05/06 8:05 in the table above and
  // now shows the word for deleted.
  mail_->SetFlagBits(status_, ITEM_GONE, ITEM_GONE);
  Show(*mail_, status_);
  EXPECT_EQ(TextOf(PropPage::SubjectSDL, 114), U("削除済み"));
  Show(*room3_, withText_);
  // Control ids have a meaning only within their page: 222 is the date button here, and the button
  // for the line count or the limit on the terminal and event log pages.
  EXPECT_FALSE(On<QPushButton>(PropPage::Mes, 222)->isVisible()) << "only with the advanced options";
  EXPECT_TRUE(On<QLineEdit>(PropPage::Mes, 113)->isReadOnly());
  ShowView(2);
  EXPECT_EQ(frame_->windowTitle(), U("ﾀｰﾐﾅﾙのﾌﾟﾛﾊﾟﾃｨ"));
  // Compared with the line's own value instead of a fixed number, so the test does not depend on
  // its default.
  EXPECT_EQ(TextOf(PropPage::Term, 219), QString::number(line_->GetTerminalLineCount()));
  ShowView(3);
  EXPECT_EQ(TextOf(PropPage::EventLog, 219), QStringLiteral("100"));
}

TEST_F(ItemPagesTest, EntryAndViewEditsTakeEffectAsTheySay) {
  // The shortcut's name: its list changed and the main window told.
  Show(*room3_, gone_);
  // Cleared so that the later check can only be met by the edit of the name.
  room3_->m_bDirty = FALSE;
  Type(PropPage::SubjectShortcut, 299, U("renamed"));
  EXPECT_EQ(room3_->GetTitle(gone_), "renamed");
  EXPECT_TRUE(room3_->m_bDirty);
  EXPECT_GE(Posted(WM_ENTRY_EDITED), 1);

  // The terminal: the check box at once, the line count only with its button.
  ShowView(2);
  const int lines = line_->GetTerminalLineCount();
  Click(PropPage::Term, 218);
  EXPECT_TRUE(f.doc.m_bTermTypingDuringPatrol);
  Type(PropPage::Term, 219, U("500"));
  EXPECT_EQ(line_->GetTerminalLineCount(), lines) << "nothing without the button";
  Click(PropPage::Term, 222);
  EXPECT_EQ(line_->GetTerminalLineCount(), 500);
  // One text of each refused sort: no number, too small, too large, negative and empty. Each must
  // bring exactly one box and leave the 500 set before, hence the clearing on each round.
  for (const char* bad : {"abc", "9", "100001", "-5", ""}) {
    boxes_.clear();
    // The text is set directly, without key events, so nothing that acts on typing can change it
    // before the button reads it.
    On<QLineEdit>(PropPage::Term, 219)->setText(U(bad));
    Click(PropPage::Term, 222);
    EXPECT_EQ(boxes_.size(), 1u) << bad;
    EXPECT_EQ(line_->GetTerminalLineCount(), 500) << bad;
  }
  ShowView(3);
  // 1001 is above what the log accepts, so the limit stays at 100; 50 is then taken.
  Type(PropPage::EventLog, 219, U("1001"));
  Click(PropPage::EventLog, 222);
  EXPECT_EQ(f.doc.GetEventLogLimit(), 100);
  Type(PropPage::EventLog, 219, U("50"));
  Click(PropPage::EventLog, 222);
  EXPECT_EQ(f.doc.GetEventLogLimit(), 50);
}

TEST_F(ItemPagesTest, AnAdvancedDateTheLocaleCannotReadIsRefused) {
  CModelessPropSheet::SetAdvancedOptions(true);
  Open();
  // A known starting date, so the check after the refusal can tell that it was kept.
  room3_->SetTime(withText_, At(6, 9, 0));
  Show(*room3_, withText_);
  ASSERT_TRUE(On<QPushButton>(PropPage::Mes, 222)->isVisible());
  Type(PropPage::Mes, 113, U("1997/13/45 99:99"));
  room3_->m_bDirty = FALSE;
  // click() does not move the focus, so it is put on the button first, as a mouse click would do.
  // Only then does the later check prove that the page moved it back to the date.
  On<QPushButton>(PropPage::Mes, 222)->setFocus();
  Click(PropPage::Mes, 222);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, U("日付の指定が正しくありません"));
  EXPECT_EQ(boxes_[0].type, MB_OK | MB_ICONEXCLAMATION);
  EXPECT_EQ(room3_->GetTime(withText_), At(6, 9, 0)) << "the old date is kept";
  EXPECT_FALSE(room3_->m_bDirty);
  // focusWidget() gives the window's own focus child, which is known even when the offscreen
  // window is not the active one.
  EXPECT_EQ(frame_->focusWidget(), On<QLineEdit>(PropPage::Mes, 113)) << "the focus back on the date";

  // A readable date moves the entry from the 6th to the 7th, and the hour needs no leading zero.
  Type(PropPage::Mes, 113, U("1997/05/07 8:15"));
  Click(PropPage::Mes, 222);
  EXPECT_EQ(room3_->GetTime(withText_), At(7, 8, 15));
  EXPECT_TRUE(room3_->m_bDirty);
  EXPECT_GE(f.view.count(HINT_ENTRY_TITLE), 1);
}

TEST_F(ItemPagesTest, ReservationPagesOfferWhatFitsAndStoreThePick) {
  const QString none = U("(なし)");
  // The texts lie in one row of the string table: read at offset 1 and delete at offset 6.
  const QString read = gui::LoadText(IDS_ENTRY_RESERVATION_FIRST + 1);
  const QString remove = gui::LoadText(IDS_ENTRY_RESERVATION_FIRST + 6);
  // The user's own message with text and no comment: none and delete.
  Show(*room3_, withText_);
  EXPECT_EQ(Items(PropPage::ReserveSub, 182), (QStringList{none, remove}));
  // Position 1 means delete here, but read for the other message below. The page must therefore
  // translate the position through the choices it offered, not store it as a code.
  Choose(PropPage::ReserveSub, 182, 1);
  EXPECT_EQ(room3_->GetReservation(withText_), ENTRY_RSV_DELETE);
  Choose(PropPage::ReserveSub, 182, 0);
  EXPECT_EQ(room3_->GetReservation(withText_), -1) << "none is stored as no state";
  EXPECT_GE(Posted(WM_ENTRY_STATE_EDITED), 2);
  // Another's message without text: none and read.
  Show(*room3_, withoutText_);
  EXPECT_EQ(Items(PropPage::ReserveSub, 182), (QStringList{none, read}));

  // A place: "(なし)" and its kind's definitions; an id not in the table
  // selects "(なし)" and writes nothing.
  CReserveArray* table = f.doc.GetReserveArrayForKind(KIND_CONFERENCE);
  ASSERT_GE(table->GetCount(), 1);
  // The id is set before the place is shown, because the page picks its selection when it fills
  // the combo.
  Place(room_[2]).m_nReserve = 4242;
  ShowPlace(room_[2]);
  const QStringList items = Items(PropPage::ReservePlace, 182);
  ASSERT_EQ(items.size(), table->GetCount() + 1);
  // The first row is the choice of none, so row n holds definition n - 1 of the table.
  EXPECT_EQ(items[1], gui::FromCp932(table->GetAt(0)->m_strTitle));
  EXPECT_EQ(On<QComboBox>(PropPage::ReservePlace, 182)->currentIndex(), 0);
  EXPECT_EQ(Place(room_[2]).m_nReserve, 4242);
  // The hints so far are dropped, so the count of exactly one below belongs to this pick.
  f.view.hints.clear();
  Choose(PropPage::ReservePlace, 182, 1);
  EXPECT_EQ(Place(room_[2]).m_nReserve, table->GetAt(0)->m_nId);
  EXPECT_EQ(f.view.count(HINT_PLACE_PRIORITY), 1);
  EXPECT_FALSE(On<QPushButton>(PropPage::ReservePlace, 326)->isEnabled());

  // The one-time start: the box sets the bit and the number, clearing it
  // zeroes the number; a text that is no number is not stored.
  auto* number = On<QLineEdit>(PropPage::ReserveForumMes, 272);
  EXPECT_FALSE(number->isEnabled());
  Click(PropPage::ReserveForumMes, 273);
  EXPECT_TRUE(Place(room_[2]).GetFlags() & PLACE_SET_READ_POINTER);
  EXPECT_TRUE(number->isEnabled());
  Type(PropPage::ReserveForumMes, 272, U("-7"));
  // The first key leaves a lone minus, which is no number and is not stored; the second makes it
  // -7.
  EXPECT_EQ(Place(room_[2]).m_nLink, -7);
  Type(PropPage::ReserveForumMes, 272, U("-"));
  // Type first empties the field and then enters the minus. Neither text is a number, so -7 is
  // still stored.
  EXPECT_EQ(Place(room_[2]).m_nLink, -7);
  Type(PropPage::ReserveForumMes, 272, U("15"));
  EXPECT_EQ(Place(room_[2]).m_nLink, 15);
  Click(PropPage::ReserveForumMes, 273);
  EXPECT_FALSE(Place(room_[2]).GetFlags() & PLACE_SET_READ_POINTER);
  EXPECT_EQ(Place(room_[2]).m_nLink, 0);
  EXPECT_FALSE(number->isEnabled());
}

TEST_F(ItemPagesTest, TemplateCombosFollowThePlaceKind) {
  ShowPlace(3);  // the outgoing-mail place: one combo
  auto visible = [this] {
    std::vector<bool> shown;
    // On brings the page to the front, which is needed here: Qt reports a control on a hidden page
    // as not visible, whatever the page decided about it.
    for (int id : {330, 331, 332}) shown.push_back(On<QComboBox>(PropPage::TemplateMes, id)->isVisible());
    return shown;
  };
  EXPECT_EQ(visible(), (std::vector<bool>{true, false, false}));
  QStringList items = Items(PropPage::TemplateMes, 330);
  ASSERT_GE(items.size(), 3);
  EXPECT_EQ(items[0], U("(通常)"));
  EXPECT_EQ(items[1], U("(なし)"));
  // Row 1, none, is stored as -1, which keeps it apart from the normal choice in row 0.
  Choose(PropPage::TemplateMes, 330, 1);
  EXPECT_EQ(Place(3).m_nPlaceTemplate, -1);

  Place(room_[3]).m_nSpare = 987654;  // a template no longer in the list
  ShowPlace(room_[3]);
  EXPECT_EQ(visible(), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(On<QLabel>(PropPage::TemplateMes, 334)->text(), U("ｺﾒﾝﾄ(&C):"));
  // The unknown number is displayed as none, although 987654 stays in the place.
  EXPECT_EQ(On<QComboBox>(PropPage::TemplateMes, 331)->currentIndex(), 1);
  // Picking in another combo must not write this one's displayed none over the stored number,
  // which the last check of the test confirms.
  Choose(PropPage::TemplateMes, 332, 2);
  CItemArray* templates = f.doc.OpenTemplateList();
  ASSERT_NE(templates, nullptr);
  // The combo starts with two fixed rows and the list with its head entry 0, so row 2 is entry 1,
  // the first template.
  EXPECT_EQ(Place(room_[3]).m_nTemplate, templates->GetNumber(1));
  f.doc.ReleaseTemplateList(templates);
  EXPECT_EQ(Place(room_[3]).m_nSpare, 987654) << "nothing written until a pick";
}

TEST_F(ItemPagesTest, EveryPageHasItsHelpTopic) {
  gui::SetHelpFolder(QStringLiteral(QUORVEL_BUILD_DIR "/help"));
  // The answer for a topic that does not exist. A page has its topic when its text differs from
  // this one.
  const QString none = PageHelpTopicText(0, 0);
  const PropPage kinds[] = {
      PropPage::Root,
      PropPage::Folder,
      PropPage::FavorRoot,
      PropPage::Shortcut,
      PropPage::Forum,
      PropPage::HP,
      PropPage::HpSep,
      PropPage::ForumMes,
      PropPage::ForumLib,
      PropPage::PlaceClip,
      PropPage::MailFolder,
      PropPage::MailWrite,
      PropPage::MailSDL,
      PropPage::ForumMesMain,
      PropPage::ForumLibMain,
      PropPage::ForumAnn,
      PropPage::ForumBbs,
      PropPage::MailRead,
      PropPage::PlaceTemplate,
      PropPage::PlaceBill3M,
      PropPage::PlaceAnNew,
      PropPage::PlaceClipMain,
      PropPage::Mes,
      PropPage::File,
      PropPage::MailReceived,
      PropPage::MailFuzai,
      PropPage::Sent,
      PropPage::BinMailSent,
      PropPage::SubjectSDL,
      PropPage::FolderSub,
      PropPage::SubjectShortcut,
      PropPage::Term,
      PropPage::EventLog,
      PropPage::ReservePlace,
      PropPage::ReserveSub,
      PropPage::ReserveForumMes,
      PropPage::TemplateMes,
  };
  // No place or entry is shown first: the sheet hands out the page of each kind without it.
  for (PropPage kind : kinds) {
    CMyPropertyPage* page = sheet_->PageOf(kind);
    ASSERT_NE(page, nullptr) << static_cast<int>(kind);
    // A page's topic is its template id added to 0x20000, so an id of 100 would give 0x20064.
    const DWORD topic = 0x20000 + page->TemplateId();
    EXPECT_NE(PageHelpTopicText(topic, page->TemplateId()), none) << page->TemplateId();
    // The table ends at a pair whose control id is 0. Each control before it must lead to the
    // topic of its own page.
    for (const gui::HelpIdPair* pair = page->GetHelpIds(); pair->controlId != 0; ++pair) {
      EXPECT_EQ(pair->helpId, topic) << page->TemplateId() << " " << pair->controlId;
    }
  }
}

}  // namespace
