// The item pages' rules on a real user document: renames, link paths, the
// short-name change, the fill texts, the allowed reservation states and the
// template labels.
#include "dialogs/core/ItemPageRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/FileTime.h"
#include "platform/StringTable.h"
#include "store/DocFixture.h"
#include "store/StoreEvents.h"
#include "store/ViewHints.h"
#include "support/TempDir.h"

namespace {

using qvtest::Sjis;

// A time on 6 May 1997. Only hour and minute vary, since the date texts depend on whether the time
// is midnight.
FILETIME At(int hour, int minute) {
  SYSTEMTIME st;
  st.wYear = 1997;
  st.wMonth = 5;
  st.wDay = 6;
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  FILETIME ft{};
  qv::SystemTimeToFileTime(st, &ft);
  return ft;
}

TEST(ItemPageTexts, FillTextsFollowTheirFieldsInOrder) {
  struct Case {
    std::string got;
    const char* want;
  };
  // The order of the tests matters where flags are combined: binary beats JPEG, NAPLPS beats JPEG,
  // and text is what remains when none of them is set. In counts -1 means unknown and shows a dash
  // while 0 is a real count; in links zero and below both mean none.
  const Case cases[] = {
      {ContentTypeText(CONTENT_BINARY | CONTENT_JPEG), "ﾊﾞｲﾅﾘ"},  // binary is tested first
      {ContentTypeText(CONTENT_NAPLPS | CONTENT_JPEG), "NAPLPS"},
      {ContentTypeText(CONTENT_JPEG), "JPEG"},
      {ContentTypeText(ITEM_READ), "ﾃｷｽﾄ"},
      {LibraryKindText(KIND_LIB_BINARY), "ﾊﾞｲﾅﾘ"},
      {LibraryKindText(KIND_LIB_TEXT), "ﾃｷｽﾄ"},
      {LibraryKindText(KIND_LIB_JPEG), "JPEG"},
      {LibraryKindText(KIND_LIB_NAPLPS), "NAPLPS"},
      {LibraryKindText(KIND_MESSAGE), "(不明)"},
      {ReceivedMailStateText(ITEM_GONE, "K1"), "削除済み"},  // gone wins over a key
      {ReceivedMailStateText(0, "K1"), "未削除"},
      {ReceivedMailStateText(0, ""), "-"},
      {GoneText(ITEM_GONE), "削除済み"},
      {GoneText(ITEM_READ), "-"},
      {CountText(-1), "-"},
      {CountText(0), "0"},
      {LinkText(0), "(なし)"},
      {LinkText(-3), "(なし)"},
      {LinkText(12), "12"},
      {DateText(At(0, 0), 11), "05/06"},
      {DateText(FILETIME{}, 0), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, Sjis(c.want));
  // The last argument drops the time only when it is exactly midnight. Without it 0:00 is written
  // out, and with it 0:05 still shows.
  EXPECT_EQ(DateText(At(0, 0), 10, true), "1997/05/06") << "listed with a date only";
  EXPECT_EQ(DateText(At(0, 0), 10), "1997/05/06 0:00");
  EXPECT_EQ(DateText(At(0, 5), 10, true), "1997/05/06 0:05") << "five past midnight keeps its time";

  const RoomTexts open = RoomFillTexts(3, 12, 4, At(9, 0));
  EXPECT_EQ(open.number, "3");
  EXPECT_EQ(open.lines, "12");
  EXPECT_EQ(open.unread, "4");
  EXPECT_EQ(open.date, "05/06");
  EXPECT_TRUE(open.closable);
  // Room number 21 marks a closed room: the number gives way to a word, the counts and the date
  // passed in are replaced by dashes, and the room cannot be closed again.
  const RoomTexts closed = RoomFillTexts(21, 12, 4, At(9, 0));
  EXPECT_EQ(closed.number, Sjis("閉鎖"));
  EXPECT_EQ(closed.lines + closed.unread + closed.date, "---");
  EXPECT_FALSE(closed.closable);
  // 20 is the highest number that still counts as open, right below the closed mark.
  EXPECT_TRUE(RoomFillTexts(20, 0, 0, At(9, 0)).closable);
}

TEST(ItemPageTexts, AllowedStatesByEntry) {
  // The base case is the user's own entry in a conference, as id and userId are equal. Each
  // variant below changes only what its row is about.
  auto facts = [](int kind, DWORD flags, int lines) {
    EntryFacts f;
    f.kind = kind;
    f.flags = flags;
    f.lines = lines;
    f.placeKind = KIND_CONFERENCE;
    f.id = "ABC12345";
    f.userId = "ABC12345";
    return f;
  };
  EntryFacts withComment = facts(KIND_MESSAGE, 0, 5);
  withComment.firstChild = 4;
  EntryFacts onBoard = facts(KIND_MESSAGE, 0, 5);
  onBoard.placeKind = KIND_FORUM_BOARD;
  EntryFacts others = facts(KIND_MESSAGE, 0, 5);
  others.id = "XYZ00001";
  EntryFacts keyedMail = facts(KIND_RECEIVED_MAIL, 0, 0);
  keyedMail.key = "K1";
  // Copied after the key was set, so the binary mail has one too; moving this line up would lose
  // it.
  EntryFacts keyedBinary = keyedMail;
  keyedBinary.flags = CONTENT_NAPLPS;
  EntryFacts sentStatus = facts(KIND_SEND_STATUS, 0, 0);
  EntryFacts receivedStatus = sentStatus;
  receivedStatus.hasTime2 = true;
  struct Case {
    const char* name;
    EntryFacts facts;
    uint32_t states;  // bit n: state n
  };
  // Bit 1, the state for none, is set in every row. 0x82 is bits 1 and 7; an own message without
  // text adds bit 2 and gives 0x86. Bit 7 for a message needs all of these: the user's own, in a
  // conference, not deleted and without a comment. The keyed binary mail has 0x92, bits 1, 4 and
  // 7, so it gets bit 4 where the text mail has bit 2.
  const Case cases[] = {
      {"library file with text", facts(KIND_LIB_TEXT, 0, 3), 0x12},
      {"library file without text", facts(KIND_LIB_BINARY, 0, 0), 0x16},
      {"own message, no comment", facts(KIND_MESSAGE, 0, 5), 0x82},
      {"own message without text", facts(KIND_MESSAGE, 0, 0), 0x86},
      {"own message with a comment", withComment, 0x02},
      {"own message on the board", onBoard, 0x02},
      {"another's message", others, 0x02},
      {"deleted message", facts(KIND_MESSAGE, ITEM_GONE, 0), 0x02},
      {"mail to send", facts(KIND_MAIL_TO_SEND, 0, 0), 0x22},
      {"mail to forward", facts(KIND_MAIL_TO_FORWARD, 0, 0), 0x22},
      {"binary mail", facts(KIND_BINARY_MAIL_TO_SEND, 0, 0), 0x22},
      {"post", facts(KIND_POST_TO_SEND, 0, 0), 0x42},
      {"upload", facts(KIND_UPLOAD, 0, 0), 0x42},
      {"send status not received", sentStatus, 0x82},
      {"send status received", receivedStatus, 0x02},
      {"send status gone", facts(KIND_SEND_STATUS, ITEM_GONE, 0), 0x02},
      {"received mail with key, no text", keyedMail, 0x86},
      {"received binary mail with key", keyedBinary, 0x92},
      {"received mail without key", facts(KIND_RECEIVED_MAIL, 0, 0), 0x02},
      {"sent mail", facts(KIND_SENT_MAIL, 0, 0), 0x02},
  };
  for (const Case& c : cases) EXPECT_EQ(AllowedEntryStates(c.facts), c.states) << c.name;
  // No state is -1 in the store but 1 in the dialog. The two functions convert in opposite
  // directions, and other states pass unchanged.
  EXPECT_EQ(SelectedEntryState(-1), 1);
  EXPECT_EQ(SelectedEntryState(7), 7);
  EXPECT_EQ(StoredEntryState(1), -1) << "none is stored as no state";
  EXPECT_EQ(StoredEntryState(2), 2);
}

TEST(ItemPageTexts, TemplateLabelsByPlaceKind) {
  auto texts = [](int kind) {
    std::vector<std::string> out;
    // Id 0 marks a slot the place has no template for. It becomes an empty string without a
    // lookup, so the three slots keep their positions.
    for (UINT id : TemplateLabelIds(kind)) out.push_back(id ? qv::LoadString(id) : std::string());
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(texts(KIND_LIBRARY), (V{Sjis("新規ｱｯﾌﾟﾛｰﾄﾞ(&N):"), "", Sjis("ｱｯﾌﾟﾛｰﾄﾞ者へﾒｰﾙ(&M):")}));
  EXPECT_EQ(texts(KIND_MAIL_FOLDER), (V{Sjis("新規ﾒｰﾙ(&N):"), Sjis("返信ﾒｰﾙ(&R):"), Sjis("転送ﾒｰﾙ(&F):")}));
  EXPECT_EQ(texts(KIND_RECEIVED_MAIL_PLACE), texts(KIND_MAIL_FOLDER));
  EXPECT_EQ(texts(KIND_OUTGOING_MAIL_PLACE), (V{Sjis("新規ﾒｰﾙ(&N):"), "", ""}));
  for (int kind : {KIND_HOME_PARTY, KIND_CONFERENCE, KIND_PATIO_CONFERENCE}) {
    EXPECT_EQ(texts(kind), (V{Sjis("新規発言(&N):"), Sjis("ｺﾒﾝﾄ(&C):"), Sjis("発言者へﾒｰﾙ(&M):")})) << kind;
  }
}

// The fixture's tree (root, FABC's conference folder, rooms 3 and 4) with a
// forum FXYZ whose notices place has a list on disk.
class ItemPageStore : public ::testing::Test {
 protected:
  // Tree index 0 is the root, 1 the conference folder and 2 room 3; the tests use these numbers
  // directly. The forum is added under the root, and its first child is the notices place.
  void SetUp() override {
    f.BuildTree();
    CItemArray& tree = f.doc.GetPlaceTree();
    forum_ = tree.AddForum(0, "FXYZ", "forum");
    notices_ = tree.GetFirstChild(forum_);
    CItemArray* list = f.doc.OpenOrCreatePlaceListAt(notices_);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without the list.
    ASSERT_NE(list, nullptr);
    qvtest::AppendWithBody(*list, 1, "notice\r\n");
    list->CloseDataFile();
    f.doc.ReleasePlaceList(list);
    // Building the tree and the list may send hints as well; dropping them lets a test count only
    // its own.
    f.view.hints.clear();
  }
  std::string HeadTitle(int treeIndex) {
    CItemArray* list = f.doc.OpenPlaceListAt(treeIndex);
    if (!list) return "(no list)";
    // Copied into a string before the list is released, as the title belongs to the list.
    std::string title = list->GetTitle(0);
    f.doc.ReleasePlaceList(list);
    return title;
  }
  bool Exists(const char* name) const { return qv::File::Exists(f.UserFile(name)); }
  qvtest::DocFixture f;
  int forum_ = -1;
  int notices_ = -1;
};

TEST_F(ItemPageStore, RenamingAHostPlaceRenamesItsListHead) {
  // 35 kanji: 70 bytes, cut to 62 so that no pair is split.
  std::string kanji;
  for (int i = 0; i < 35; ++i) kanji += Sjis("漢");
  RenamePlace(f.doc, notices_, kanji);
  EXPECT_EQ(f.doc.GetPlaceTitle(notices_), kanji.substr(0, 62));
  // The title is kept twice, in the place tree and in entry 0 of the place's list, and both must
  // get the same cut text: 62 bytes, 31 whole kanji.
  EXPECT_EQ(HeadTitle(notices_), kanji.substr(0, 62));
  // Stops here on a wrong count, because the hints are then read by position: first the place's,
  // then the entry's.
  ASSERT_EQ(f.view.hints.size(), 2u);
  EXPECT_EQ(f.view.hints[0].hint, HINT_PLACE_TITLE);
  EXPECT_EQ(std::get<HintTreeIndex>(f.view.hints[0].object).index, notices_);
  EXPECT_EQ(f.view.hints[1].hint, HINT_ENTRY_TITLE);
  const auto& entry = std::get<CEntryHint>(f.view.hints[1].object);
  EXPECT_EQ(entry.place, f.Place(notices_));
  EXPECT_EQ(entry.index, 0);
  EXPECT_TRUE(entry.keep);

  f.view.hints.clear();
  // Without a list only the tree is renamed, so no entry hint may be sent.
  RenamePlace(f.doc, 2, "room without files");  // room 3 has no list yet
  EXPECT_EQ(f.doc.GetPlaceTitle(2), "room without files");
  EXPECT_EQ(f.view.count(HINT_PLACE_TITLE), 1);
  EXPECT_EQ(f.view.count(HINT_ENTRY_TITLE), 0);
}

TEST_F(ItemPageStore, LinkPathsRunFromBelowTheRoot) {
  const CItemArray& tree = f.doc.GetPlaceTree();
  // Links hold unique ids, which are not tree indexes, so an id can outlive its place. Such a
  // stale id gives an empty text and not an error.
  EXPECT_EQ(PlaceLinkPath(tree, tree.GetUniqueId(2)), "CONF / ROOM3");
  EXPECT_EQ(PlaceLinkPath(tree, tree.GetUniqueId(1)), "CONF");
  EXPECT_EQ(PlaceLinkPath(tree, tree.GetUniqueId(0)), "") << "the root itself";
  EXPECT_EQ(PlaceLinkPath(tree, 99999), "") << "a target that was deleted";
  EXPECT_EQ(LinkedEntryTitle(f.doc, tree.GetUniqueId(notices_), 99999), "");
}

TEST_F(ItemPageStore, TheShortNameChangeAsksAndRenamesTheForumsFiles) {
  struct Case {
    const char* text;
    bool enabled;
  };
  // The button needs a text that differs from the present name and has 1 to 8 bytes. It does not
  // look at the characters; those are checked when the change is made.
  for (const Case& c :
       {Case{"FXYZ", false}, Case{"", false}, Case{"FNEW", true}, Case{"ABCDEFGH", true}, Case{"ABCDEFGHI", false}}) {
    EXPECT_EQ(ShortNameButtonEnabled(c.text, "FXYZ"), c.enabled) << c.text;
  }
  ASSERT_TRUE(Exists("FXYZ.IA0"));
  // A slash and small letters are refused with message 1150, before the user is asked to confirm.
  for (const char* bad : {"FX/Z", "fxyz"}) {
    EXPECT_EQ(ChangeForumShortName(f.doc, forum_, bad), ShortNameChange::Refused) << bad;
  }
  EXPECT_EQ(f.ui.boxes().back().text, qv::LoadString(1150));
  f.ui.SetAnswer(IDNO);
  EXPECT_EQ(ChangeForumShortName(f.doc, forum_, "FNEW"), ShortNameChange::Declined);
  EXPECT_EQ(f.ui.boxes().back().text, Sjis("本当に略名を変更しますか?"));
  EXPECT_EQ(f.ui.boxes().back().type, MB_YESNO | MB_ICONEXCLAMATION);
  EXPECT_TRUE(Exists("FXYZ.IA0"));

  // The answer is now yes, so it is the running patrol alone that stops the change. It beeps, logs
  // an event and leaves the files as they were.
  f.ui.SetAnswer(IDYES);
  f.doc.m_bPatrolRunning = true;
  EXPECT_EQ(ChangeForumShortName(f.doc, forum_, "FNEW"), ShortNameChange::DuringPatrol);
  EXPECT_EQ(f.ui.beeps(), 1);
  EXPECT_TRUE(f.HasEvent(IDS_NOT_DURING_PATROL));
  EXPECT_TRUE(Exists("FXYZ.IA0"));
  f.doc.m_bPatrolRunning = false;

  EXPECT_EQ(ChangeForumShortName(f.doc, forum_, "FNEW"), ShortNameChange::Renamed);
  EXPECT_FALSE(Exists("FXYZ.IA0"));
  EXPECT_TRUE(Exists("FNEW.IA0"));
  // The notices place below the forum carries the short name too, so both ids must change along
  // with the files.
  EXPECT_EQ(f.doc.GetPlaceTree().GetId(forum_), "FNEW");
  EXPECT_EQ(f.doc.GetPlaceTree().GetId(notices_), "FNEW");
}

TEST_F(ItemPageStore, ClosingARoomAsksWithNoAsItsDefault) {
  f.ui.SetAnswer(IDNO);
  EXPECT_FALSE(CloseRoomAsSaved(f.doc, 2));
  EXPECT_EQ(f.ui.boxes().back().type, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
  EXPECT_EQ(f.doc.GetPlaceTree().GetNumber(2), 3);
  f.ui.SetAnswer(IDYES);
  // Gives the room a reservation first, so that its reset to -1 can be seen as part of closing.
  // The number becomes 21, the value RoomFillTexts shows as closed.
  f.doc.GetPlaceTree().SetReservation(2, 5);
  EXPECT_TRUE(CloseRoomAsSaved(f.doc, 2));
  EXPECT_EQ(f.doc.GetPlaceTree().GetNumber(2), 21);
  EXPECT_EQ(f.doc.GetPlaceTree().GetReservation(2), -1);
}

}  // namespace
