/*
 * Exercises the tree of places through the document: inserting, deleting, moving, searching, state
 * flags and handle names. The fixture builds a small tree with fixed indexes, and the tests add to
 * it, call the document, and then compare the tree, the files on disk and the hints or posted
 * notices that came out. Places name each other by index, while shortcuts and posted notices use
 * the unique id. Message lists are shared and counted, so each one opened here is released again.
 * Bad indexes are tried throughout, since the document must answer them without changing the tree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "DocFixture.h"
#include "platform/FrameMessages.h"
#include "platform/StringTable.h"
#include "support/TempDir.h"

using qvtest::Sjis;

namespace {

// Gives bare names from one level of the folder, as a set, so that states before and after a
// deletion compare without regard to directory order.
std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Keeps order and repeats, so a test can check the exact sequence of the hints it cares about
// while others come in between.
std::vector<uint32_t> HintsAmong(const qvtest::RecordingView& view, std::initializer_list<uint32_t> wanted) {
  std::vector<uint32_t> out;
  for (const auto& h : view.hints)
    if (std::find(wanted.begin(), wanted.end(), h.hint) != wanted.end()) out.push_back(h.hint);
  return out;
}

int TreeIndexOf(const HintObject& o) {
  const auto* t = std::get_if<HintTreeIndex>(&o);
  // -999 is neither a tree index nor the usual -1, so a hint with another payload cannot match an
  // expected index by accident.
  return t ? t->index : -999;
}

// Gives a place its two files: an index file with one entry and its body.
void GiveFiles(qvtest::DocFixture& f, int treeIndex) {
  CItemArray* list = f.doc.OpenOrCreatePlaceListAt(treeIndex);
  // An ASSERT in a helper leaves only the helper. The calling test goes on, though it is marked as
  // failed.
  ASSERT_NE(list, nullptr);
  // Entry 0 of a list is its root, so the first real entry must get an index above 0.
  ASSERT_GT(qvtest::AppendWithBody(*list, 1, "text\r\n"), 0);
  list->CloseDataFile();
  // Gives back the reference taken by the open, so the tests that follow start with no holder left
  // over from here.
  f.doc.ReleasePlaceList(list);
}

// The order of the calls fixes the indexes noted at the line ends. Later calls name their parents
// by them and the tests use them as plain numbers, so a new entry belongs at the end.
class PlaceTree : public ::testing::Test {
 protected:
  void SetUp() override {
    tree().AddItemDefaults(-1, 0, 0, "", "NIFTY-Serve", KIND_ROOT, 0);             // 0
    tree().AddItemDefaults(0, 0, 0, "", "MAIL", KIND_FOLDER, 0);                   // 1
    tree().AddItemDefaults(1, 0, 0, "MAIL", "IN", KIND_RECEIVED_MAIL_PLACE, 0);    // 2
    tree().AddItemDefaults(1, 0, 0, "MAIL", "OUT", KIND_OUTGOING_MAIL_PLACE, 0);   // 3
    tree().AddItemDefaults(0, 0, 0, "~MSGTMPL", "TEMPL", KIND_TEMPLATE_PLACE, 0);  // 4
    tree().AddItemDefaults(0, 0, 0, "", "FORUMS", KIND_FOLDER, 0);                 // 5
  }
  CItemArray& tree() { return f.doc.GetPlaceTree(); }

  qvtest::DocFixture f;
};

}  // namespace

TEST_F(PlaceTree, InsertingEachKindOfPlace) {
  const int forum = f.doc.InsertPlace(5, "FABC", "ABC", KIND_FORUM, "secret");
  ASSERT_GT(forum, 0);
  EXPECT_EQ(f.doc.GetPlaceKind(forum), KIND_FORUM);
  EXPECT_EQ(f.doc.GetPlaceItem(forum)->m_szKey[0], '\0') << "a forum takes no password";
  std::vector<int> subKinds;
  for (int c = f.doc.GetPlaceFirstChild(forum); c != -1; c = f.doc.GetPlaceNextSibling(c)) {
    subKinds.push_back(f.doc.GetPlaceKind(c));
    EXPECT_EQ(f.doc.GetPlaceId(c), "FABC");
  }
  // A new forum brings its four sub-places along in this order: notices, board, conference folder,
  // library folder. All of them carry the forum's id.
  EXPECT_EQ(subKinds, (std::vector<int>{4, 5, 2, 3}));

  const int party = f.doc.InsertPlace(0, "HPX", "PARTY", KIND_HOME_PARTY, "pw1");
  ASSERT_GT(party, 0);
  EXPECT_EQ(f.doc.GetPlaceItem(party)->GetFlags() & 0x1800u, 0x1800u);
  // For a place, the user id field holds the characters that separate a handle name from a
  // subject: the half-width and the full-width slash.
  EXPECT_EQ(tree().GetUserID(party), Sjis("/／"));
  EXPECT_EQ(tree().GetFilePath(party), "/");
  EXPECT_EQ(tree().GetKey(party), "pw1");

  const int patio = f.doc.InsertPlace(0, "PTX", "PATIO", KIND_PATIO, "pw2");
  EXPECT_EQ(tree().GetKey(patio), "pw2");
  EXPECT_EQ(tree().GetFlags(patio) & 0x1800u, 0u) << "only a home party splits handle names";

  const int m1 = f.doc.InsertMailFolder(1);
  const int m2 = f.doc.InsertMailFolder(1);
  EXPECT_EQ(f.doc.GetPlaceId(m1), "~M000001");
  EXPECT_EQ(f.doc.GetPlaceId(m2), "~M000002");
  EXPECT_EQ(f.doc.GetPlaceKind(m1), KIND_MAIL_FOLDER);
  // The link number is the number in the id: ~M000002 gives 2, and the lookup by number below
  // relies on that.
  EXPECT_EQ(f.doc.GetPlaceLinkNumber(m2), 2);
  EXPECT_EQ(f.doc.GetPlaceTitle(m1), Sjis("新しいﾒｰﾙ ﾌｫﾙﾀﾞ"));
  EXPECT_EQ(f.doc.FindMailFolderByNumber(2), f.doc.GetPlaceItem(m2));

  const int shortcut = f.doc.InsertPlaceShortcut(0, forum, "TO ABC");
  EXPECT_EQ(f.doc.GetPlaceKind(shortcut), KIND_SHORTCUT);
  // A shortcut keeps its target's unique id in its number field, not the target's index.
  EXPECT_EQ(f.doc.GetPlaceNumber(shortcut), f.doc.GetPlaceUniqueId(forum));

  const int count = f.doc.GetPlaceCount();
  // The root itself was added with parent -1, but that goes straight to the array. Through the
  // document, -1 is no valid parent, and neither is the count, the first index past the end.
  EXPECT_EQ(f.doc.InsertPlace(-1, "X", "X", KIND_PATIO, ""), -1);
  EXPECT_EQ(f.doc.InsertPlace(count, "X", "X", KIND_FORUM, ""), -1);
  EXPECT_EQ(f.doc.InsertMailFolder(count), -1);
  EXPECT_EQ(f.doc.InsertPlaceShortcut(0, count, "X"), -1);
  EXPECT_EQ(f.doc.GetPlaceCount(), count) << "bad indexes add nothing";
}

// The two lookups differ for notices, board and library. GetHandleName takes the place's own name,
// while GetHandleNameForPlace takes the forum's. A library with OWN set below a forum named FORUM
// gives OWN from the first and FORUM from the second. Both use the root's name when theirs is
// empty, and conference rooms take the name of the forum or patio above them in both.
TEST_F(PlaceTree, HandleNameRules) {
  // Forum (notices, board, conference folder > room, library folder >
  // library) and patio > patio conference; a room and a library straight
  // below the root have no grandparent.
  const int forum = f.doc.InsertPlace(5, "FABC", "ABC", KIND_FORUM, "");
  const int notices = tree().FindChildOfKind(forum, 4), board = tree().FindChildOfKind(forum, 5);
  const int confFolder = tree().FindChildOfKind(forum, 2), libFolder = tree().FindChildOfKind(forum, 3);
  const int room = tree().AddItemDefaults(confFolder, 3, 0, "FABC", "ROOM", KIND_CONFERENCE, 0);
  const int library = tree().AddItemDefaults(libFolder, 1, 0, "FABC", "LIB", KIND_LIBRARY, 0);
  const int patio = f.doc.InsertPlace(0, "PTX", "PATIO", KIND_PATIO, "");
  const int patioRoom = tree().AddItemDefaults(patio, 1, 0, "PTX", "PROOM", KIND_PATIO_CONFERENCE, 0);
  const int lonelyRoom = tree().AddItemDefaults(0, 9, 0, "FX", "R", KIND_CONFERENCE, 0);
  const int lonelyLib = tree().AddItemDefaults(0, 9, 0, "FX", "L", KIND_LIBRARY, 0);

  struct Case {
    const char* name;
    int place;
    bool forumSet, patioSet, ownSet;
    const char* wantHandle;    // GetHandleName
    const char* wantForPlace;  // GetHandleNameForPlace
  };
  const std::vector<Case> cases = {
      {"notices: own name in the first rule, the forum's in the second", notices, true, true, true, "OWN", "FORUM"},
      {"notices with the forum's empty: the root's in the second", notices, false, true, true, "OWN", "ROOT"},
      {"notices with its own empty: the root's in the first", notices, true, true, false, "ROOT", "FORUM"},
      {"board follows the notices", board, true, true, true, "OWN", "FORUM"},
      {"room: the forum's in both", room, true, true, true, "FORUM", "FORUM"},
      {"room with the forum's empty: the root's in both", room, false, true, true, "ROOT", "ROOT"},
      {"library: own in the first, the forum's in the second", library, true, true, true, "OWN", "FORUM"},
      {"library with the forum's empty", library, false, true, true, "OWN", "ROOT"},
      {"patio conference: the patio's in both", patioRoom, true, true, true, "PATIO", "PATIO"},
      {"patio conference with the patio's empty", patioRoom, true, false, true, "ROOT", "ROOT"},
      {"a room without grandparent gets the root's", lonelyRoom, true, true, true, "ROOT", "ROOT"},
      {"a library without grandparent gets the root's", lonelyLib, true, true, true, "OWN", "ROOT"},
      {"the forum itself: its own", forum, true, true, true, "FORUM", "FORUM"},
  };
  for (const Case& c : cases) {
    // Every name is set again for each case, empty ones included, so no case depends on what the
    // one before it left.
    f.doc.SetPlaceHandleName(0, "ROOT");
    f.doc.SetPlaceHandleName(forum, c.forumSet ? "FORUM" : "");
    f.doc.SetPlaceHandleName(patio, c.patioSet ? "PATIO" : "");
    for (int p : {notices, board, room, library, patioRoom, lonelyRoom, lonelyLib})
      f.doc.SetPlaceHandleName(p, c.ownSet ? "OWN" : "");
    std::string out;
    f.doc.GetHandleName(&out, c.place);
    EXPECT_EQ(out, c.wantHandle) << c.name;
    CItemRecord rec;
    // The caller fills in only the index. The call then sets the item pointer and the handle name
    // in the same record.
    rec.m_nIndex = c.place;
    f.doc.GetHandleNameForPlace(&rec);
    EXPECT_EQ(rec.m_pItem, f.doc.GetPlaceItem(c.place)) << c.name;
    EXPECT_STREQ(rec.m_szText, c.wantForPlace) << c.name;
  }

  // A name of 39 bytes ending in a lead byte cannot exist: the setter cut it.
  f.doc.SetPlaceHandleName(forum, (std::string(38, 'h') + Sjis("表")).c_str());
  std::string out;
  f.doc.GetHandleName(&out, room);
  // The name given has 40 bytes. Cutting it at 39 would leave half a character, so the whole
  // two-byte character goes and 38 bytes stay.
  EXPECT_EQ(out, std::string(38, 'h'));

  for (int bad : {-1, f.doc.GetPlaceCount(), 100000}) {
    out = "stale";
    f.doc.GetHandleName(&out, bad);
    EXPECT_EQ(out, "");
    CItemRecord rec;
    rec.m_nIndex = bad;
    // A valid pointer and a text are put in first, so the checks can tell a cleared field from an
    // untouched one: the pointer becomes null and the text stays.
    rec.m_pItem = f.doc.GetPlaceItem(0);
    std::strcpy(rec.m_szText, "KEEP");
    f.doc.GetHandleNameForPlace(&rec);
    EXPECT_EQ(rec.m_pItem, nullptr);
    EXPECT_STREQ(rec.m_szText, "KEEP") << "nothing else is set outside the tree";
  }
}

// The three tests give different answers for one index. Favourites and mail folders take a folder
// but no place, and a mail folder can go only into the e-mail folder or a plain folder somewhere
// below it.
TEST_F(PlaceTree, InsertTestsAndThePatrol) {
  const int favourites = tree().AddItemDefaults(0, 0, 0, "", "FAV", KIND_FAVORITES, 0);
  const int mailFolder = f.doc.InsertMailFolder(1);
  const int mailSub = tree().AddItemDefaults(1, 0, 0, "", "SUB", KIND_FOLDER, 0);
  const int mailSubSub = tree().AddItemDefaults(mailSub, 0, 0, "", "SUBSUB", KIND_FOLDER, 0);
  const int count = f.doc.GetPlaceCount();
  struct Case {
    const char* name;
    int index;
    BOOL place, folder, mailFolderAt;
  };
  const std::vector<Case> cases = {
      {"root", 0, TRUE, TRUE, FALSE},
      {"the e-mail folder", 1, FALSE, TRUE, TRUE},
      {"received mail", 2, FALSE, FALSE, FALSE},
      {"outgoing mail", 3, FALSE, FALSE, FALSE},
      {"templates", 4, FALSE, FALSE, FALSE},
      {"a folder outside the e-mail folder", 5, TRUE, TRUE, FALSE},
      {"favourites", favourites, FALSE, TRUE, FALSE},
      {"a mail folder", mailFolder, FALSE, TRUE, FALSE},
      {"a folder below the e-mail folder", mailSub, TRUE, TRUE, TRUE},
      {"a folder two levels below it", mailSubSub, TRUE, TRUE, TRUE},
      {"a negative index", -1, FALSE, FALSE, FALSE},
      {"past the end", count, FALSE, FALSE, FALSE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.doc.CanInsertPlaceAt(c.index), c.place) << c.name;
    EXPECT_EQ(f.doc.CanInsertFolderAt(c.index), c.folder) << c.name;
    EXPECT_EQ(f.doc.CanInsertMailFolderAt(c.index), c.mailFolderAt) << c.name;
  }

  // The patrol adds places to the same tree: none of the three while it runs.
  f.doc.m_bPatrolRunning = true;
  for (int i : {0, 1, 5, mailSub}) {
    EXPECT_FALSE(f.doc.CanInsertPlaceAt(i)) << i;
    EXPECT_FALSE(f.doc.CanInsertFolderAt(i)) << i;
    EXPECT_FALSE(f.doc.CanInsertMailFolderAt(i)) << i;
  }
  f.doc.m_bPatrolRunning = false;
  struct Patrolling : SessionState {
    bool IsAutoPatrolRunning() const override { return true; }
  } session;
  f.doc.SetSessionState(&session);
  EXPECT_FALSE(f.doc.CanInsertFolderAt(0)) << "the line's session answers too";
  EXPECT_FALSE(f.doc.CanInsertMailFolderAt(mailSub));
  // The session object is local and the document outlives it, so the pointer must be taken back
  // before the test ends.
  f.doc.SetSessionState(nullptr);
  EXPECT_TRUE(f.doc.CanInsertFolderAt(0));
}

TEST_F(PlaceTree, DeletingAForumBranchRemovesItsFilesAndNothingElse) {
  const int forum = f.doc.InsertPlace(5, "FABC", "ABC", KIND_FORUM, "");
  const int other = f.doc.InsertPlace(5, "FXYZ", "XYZ", KIND_FORUM, "");
  for (int c = f.doc.GetPlaceFirstChild(forum); c != -1; c = f.doc.GetPlaceNextSibling(c)) GiveFiles(f, c);
  GiveFiles(f, forum);
  GiveFiles(f, tree().FindChildOfKind(other, KIND_FORUM_BOARD));
  qvtest::WriteFileBytes(f.UserFile("FABC.TXT"), "not a place file");
  const std::set<std::string> before = Listing(f.folder);
  // Five places of the first forum have two files each, the other forum's board has two, and the
  // text file makes 13.
  ASSERT_EQ(before.size(), 13u);
  f.view.hints.clear();

  // Children first, then the forum.
  while (f.doc.GetPlaceFirstChild(forum) != -1) f.doc.DeletePlace(f.doc.GetPlaceFirstChild(forum));
  f.doc.DeletePlace(forum);

  std::set<std::string> want = before;
  for (const char* n : {"FABC.IA0", "FABC.JA0", "FABC.KA0", "FABC.LA0", "FABC.EA0", "FABC.FA0", "FABC.GA0", "FABC.HA0",
                        "FABC.0A0", "FABC.1A0"})
    EXPECT_EQ(want.erase(n), 1u) << n;
  EXPECT_EQ(Listing(f.folder), want);
  EXPECT_EQ(f.doc.GetCachedListCount(), 0);
  EXPECT_EQ(f.doc.FindPlace(0, "FABC", KIND_FORUM), -1);
  EXPECT_NE(f.doc.FindPlace(0, "FXYZ", KIND_FORUM), -1);

  // Four sub-places, each 32 then 41; the last one empties the forum: 43.
  // Then the forum itself, whose parent keeps the other forum.
  const std::vector<uint32_t> want_hints = {32, 41, 32, 41, 32, 41, 32, 41, 43, 32, 41};
  EXPECT_EQ(HintsAmong(f.view, {32, 41, 43}), want_hints);
  // Positions 0, 1 and 8 below count all hints, not just the three kinds filtered above, so a new
  // hint sent during a deletion would shift them.
  std::vector<int> indexes;
  for (const auto& h : f.view.hints) indexes.push_back(TreeIndexOf(h.object));
  // The forum's sub-places were added right after it, so the first one deleted has the index forum
  // + 1.
  EXPECT_EQ(indexes.front(), forum + 1) << "hint 32 names the place";
  EXPECT_EQ(indexes[1], forum) << "hint 41 names its parent";
  EXPECT_EQ(indexes[8], forum) << "hint 43 names the emptied parent";
}

TEST_F(PlaceTree, ShortcutsFoldersAndIdsThatLeaveTheFolderDeleteNoFile) {
  const int forum = f.doc.InsertPlace(5, "FABC", "ABC", KIND_FORUM, "");
  GiveFiles(f, forum);
  const int shortcut = f.doc.InsertPlaceShortcut(0, forum, "TO ABC");
  // With the forum's id on the shortcut and on the folder, a deletion that looked at the id alone
  // would remove the forum's files.
  tree().SetId(shortcut, "FABC");
  const int folder = tree().AddItemDefaults(0, 0, 0, "FABC", "DIR", KIND_FOLDER, 0);
  const int escaping = tree().AddItemDefaults(0, 0, 0, "../x", "BAD", KIND_FORUM_NOTICES, 0);
  // Files where a name built from "../x" would point.
  qvtest::WriteFileBytes(f.dir.file("x.IA0"), "outside");
  qvtest::WriteFileBytes(f.dir.file("x.JA0"), "outside");
  // Both levels are listed: the user folder, and the folder above it that "../x" would reach.
  const std::set<std::string> inside = Listing(f.folder), outside = Listing(f.dir.path());

  // Deleted from the highest index down, so the indexes kept for the other two stay valid.
  f.doc.DeletePlace(escaping);
  f.doc.DeletePlace(folder);
  f.doc.DeletePlace(shortcut);
  EXPECT_EQ(Listing(f.folder), inside);
  EXPECT_EQ(Listing(f.dir.path()), outside);
  EXPECT_EQ(qvtest::ReadFileBytes(f.dir.file("x.IA0")), "outside");
  // The forum and its four sub-places are the last entries left, which makes the count forum + 5.
  EXPECT_EQ(f.doc.GetPlaceCount(), forum + 5) << "the three places went";
  EXPECT_EQ(HintsAmong(f.view, {32}).size(), 3u);
}

TEST_F(PlaceTree, DeletedPlaceListStillHeldElsewhereIsFreedAtItsLastReleaseUnsaved) {
  const int forum = f.doc.InsertPlace(5, "FABC", "ABC", KIND_FORUM, "");
  const int board = tree().FindChildOfKind(forum, KIND_FORUM_BOARD);
  GiveFiles(f, board);
  // A second window of the UI thread holds the list.
  CItemArray* held = f.doc.OpenPlaceListAt(board);
  ASSERT_NE(held, nullptr);
  f.doc.DeletePlace(board);
  // The list leaves the cache at once although it is still held. From here only the holder's
  // reference keeps it alive.
  EXPECT_EQ(f.doc.GetCachedListCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(f.UserFile("FABC.KA0")));
  EXPECT_FALSE(std::filesystem::exists(f.UserFile("FABC.LA0")));
  // The holder goes on using its list, which no longer names a place.
  EXPECT_EQ(held->GetCount(), 2);
  // The null place pointer marks a list whose place is gone.
  EXPECT_EQ(held->m_pPlace, nullptr);
  // The list is changed on purpose, so the save and the last release both have something to write,
  // and neither may bring the file back.
  held->SetTitle(1, "CHANGED");
  f.doc.SavePlaceList(held);
  f.doc.ReleasePlaceList(held);
  EXPECT_FALSE(std::filesystem::exists(f.UserFile("FABC.KA0"))) << "never written back";

  // The same place again gets a list of its own, not the old one.
  const int again = f.doc.InsertPlace(5, "FABC", "ABC", KIND_FORUM, "");
  // The new board has no files yet, so a plain open finds nothing. A pointer here would mean that
  // the old list was still found under the same id and kind.
  EXPECT_EQ(f.doc.OpenPlaceListAt(tree().FindChildOfKind(again, KIND_FORUM_BOARD)), nullptr);
}

TEST_F(PlaceTree, MoveTellsTheViewsBeforeAndRebuildsAfter) {
  const int folder = tree().AddItemDefaults(0, 0, 0, "", "DIR", KIND_FOLDER, 0);
  const int forum = f.doc.InsertPlace(5, "FABC", "ABC", KIND_FORUM, "");
  // The view looks up the place's parent at the moment each hint arrives, which shows on which
  // side of the move the hint was sent.
  struct ParentView : DocumentView {
    CNifDoc* doc;
    int place;
    std::vector<std::pair<uint32_t, int>> seen;
    void OnHint(uint32_t hint, const HintObject&) override {
      if (hint == HINT_TREE_RELEASE || hint == HINT_TREE_REBUILD) seen.emplace_back(hint, doc->GetPlaceParent(place));
    }
  } view;
  view.doc = &f.doc;
  view.place = forum;
  f.doc.Views().AddView(&view);
  f.doc.MovePlace(folder, forum);
  // The view is local and the document is not, so it has to be removed before it goes out of
  // scope.
  f.doc.Views().RemoveView(&view);
  // At hint 38 the forum is still below index 5, so views can let go of the old tree. At hint 39
  // it is already below the new folder.
  EXPECT_EQ(view.seen, (std::vector<std::pair<uint32_t, int>>{{38, 5}, {39, folder}}));
  EXPECT_EQ(f.doc.GetPlaceParent(forum), folder);

  view.seen.clear();
  // A missing place, a missing target and a place one past the end are all refused, and the forum
  // stays where it was.
  f.doc.MovePlace(folder, -1);
  f.doc.MovePlace(f.doc.GetPlaceCount(), forum);
  f.doc.MovePlace(folder, f.doc.GetPlaceCount());
  EXPECT_EQ(f.doc.GetPlaceParent(forum), folder);
}

TEST_F(PlaceTree, UnreadNoticeOncePerRealChange) {
  CItem* in = f.doc.GetPlaceItem(2);
  f.doc.SetPlaceUnread(in, TRUE);
  f.doc.SetPlaceUnread(in, TRUE);
  // Notices wait in the channel until they are processed, so counting at the router before this
  // call would miss them.
  f.channel.ProcessPending();
  EXPECT_EQ(f.router.count(WM_PLACE_NEW_CHANGED), 1);
  EXPECT_TRUE(f.doc.PlaceHasUnread(2));
  // The flag sits on place 2 alone. Its ancestors 1 and 0 report it, while 3, a sibling, and 5,
  // another branch, do not.
  EXPECT_TRUE(f.doc.HasUnreadPlaceBelow(1));
  EXPECT_TRUE(f.doc.HasUnreadPlaceBelow(0));
  EXPECT_FALSE(f.doc.HasUnreadPlaceBelow(3));
  EXPECT_FALSE(f.doc.HasUnreadPlaceBelow(5));
  const auto seen = f.router.seen();
  EXPECT_EQ(seen.back().value, f.doc.GetPlaceUniqueId(2)) << "the notice names the place by its unique id";

  f.doc.SetPlaceUnread(in, FALSE);
  f.doc.SetPlaceUnread(in, FALSE);
  f.doc.SetPlaceUnread(nullptr, TRUE);
  CItem stranger;
  f.doc.SetPlaceUnread(&stranger, TRUE);
  f.channel.ProcessPending();
  // One more than before: the change from unread to read. The repeated call, the null pointer and
  // the foreign record add none.
  EXPECT_EQ(f.router.count(WM_PLACE_NEW_CHANGED), 2) << "a record outside the tree posts nothing";
  EXPECT_FALSE(f.doc.PlaceHasUnread(2));
  EXPECT_FALSE(f.doc.HasUnreadPlaceBelow(0));
  EXPECT_FALSE(f.doc.HasUnreadPlaceBelow(-1));
}

TEST_F(PlaceTree, StateQueriesAndLookups) {
  const int notices = tree().AddItemDefaults(0, 0, 0, "NEW", "NOTICES", KIND_SERVICE_NOTICES, 0);
  tree().SetFlagBits(3, PLACE_HAS_MARKED | PLACE_HAS_OUTGOING, PLACE_HAS_MARKED | PLACE_HAS_OUTGOING);
  // A reservation id counts only if the table for the place's kind holds it, so received mail
  // needs a definition before 257 can pass the check below.
  f.doc.GetReserveArrayForKind(KIND_RECEIVED_MAIL_PLACE)->Add("READ", 0, 1, 0x90);
  f.doc.SetPlaceReservation(2, 257);
  f.doc.SetPlaceReservation(3, 0);
  const int mailFolder = f.doc.InsertMailFolder(1);
  // The same id that is valid for received mail means nothing here, since mail folders have no
  // table to look it up in.
  f.doc.SetPlaceReservation(mailFolder, 257);
  EXPECT_TRUE(f.doc.PlaceHasReservation(2));
  EXPECT_FALSE(f.doc.PlaceHasReservation(3)) << "0 is no reservation";
  EXPECT_FALSE(f.doc.PlaceHasReservation(4)) << "-1 is no reservation";
  EXPECT_FALSE(f.doc.PlaceHasReservation(mailFolder)) << "a kind without a table has no definitions";
  f.doc.SetPlaceReservation(2, 300);
  EXPECT_FALSE(f.doc.PlaceHasReservation(2)) << "an id missing from the kind's table is no reservation";
  f.doc.SetPlaceReservation(2, 257);
  EXPECT_TRUE(f.doc.PlaceHasMarked(3));
  EXPECT_TRUE(f.doc.PlaceHasOutgoing(3));
  EXPECT_FALSE(f.doc.PlaceHasMarked(2));

  CItemRecord rec;
  f.doc.FindNoticePlace(&rec);
  EXPECT_EQ(rec.m_pItem, f.doc.GetPlaceItem(notices));
  EXPECT_EQ(f.doc.FindPlace(0, "MAIL", KIND_OUTGOING_MAIL_PLACE), 3);
  EXPECT_EQ(f.doc.FindPlace(5, "MAIL", KIND_OUTGOING_MAIL_PLACE), -1) << "only below the given parent";
  EXPECT_EQ(f.doc.FindPlaceByUniqueId(f.doc.GetPlaceUniqueId(0)), 0);
  EXPECT_EQ(f.doc.FindPlaceByUniqueId(f.doc.GetPlaceUniqueId(4)), 4);
  // This mail folder is put below the forums folder, so its number is in the tree but outside the
  // branch the lookup searches.
  const int outside = f.doc.InsertMailFolder(5);
  EXPECT_EQ(f.doc.FindMailFolderByNumber(f.doc.GetPlaceLinkNumber(outside)), nullptr)
      << "mail folders are looked for below the e-mail folder only";

  // 'New': the place's patrol number within the last n + 1 patrols.
  CItem* place = f.doc.GetPlaceItem(2);
  f.doc.m_nPatrolCounter = 10;
  f.doc.m_nNewDefinition = 2;
  // With the counter at 10 and a definition of 2, patrols 8 to 10 are new. 7 is too old, and 11
  // lies ahead of the counter and doesn't count either.
  for (auto [patrol, want] : {std::pair{7, FALSE}, {8, TRUE}, {10, TRUE}, {11, FALSE}}) {
    place->m_nPatrol = patrol;
    EXPECT_EQ(f.doc.IsPlaceNew(2), want) << patrol;
  }
  // The loop above left its last value, 11, in the place.
  EXPECT_EQ(f.doc.GetPlacePatrol(2), 11);

  // Outside the tree every query answers none.
  const int count = f.doc.GetPlaceCount();
  for (int bad : {-1, count}) {
    EXPECT_EQ(f.doc.GetPlaceItem(bad), nullptr);
    EXPECT_EQ(f.doc.GetPlaceFirstChild(bad), -1);
    EXPECT_EQ(f.doc.GetPlaceNextSibling(bad), -1);
    EXPECT_EQ(f.doc.GetPlaceParent(bad), -1);
    EXPECT_EQ(f.doc.GetPlaceKind(bad), -1);
    EXPECT_EQ(f.doc.GetPlaceTitle(bad), "");
    EXPECT_EQ(f.doc.GetPlacePatrol(bad), -1);
    EXPECT_FALSE(f.doc.PlaceHasUnread(bad));
    EXPECT_FALSE(f.doc.PlaceHasReservation(bad));
    EXPECT_FALSE(f.doc.IsPlaceNew(bad));
    // The setters return nothing. With a bad index they must simply do nothing, and the unchanged
    // count afterwards shows that the deletion did not remove an entry either.
    f.doc.SetPlaceTitle(bad, "X");
    f.doc.SetPlaceReservation(bad, 257);
    f.doc.SetPlaceHandleName(bad, "X");
    f.doc.DeletePlace(bad);
  }
  EXPECT_EQ(f.doc.GetPlaceCount(), count);
}

// Links are broken by hand in three ways: a ring of siblings, a child that leads back to its own
// parent, and an index with no entry behind it. Each walk needs a bound and a range check, or it
// would run forever or read outside the array.
TEST_F(PlaceTree, WalksStopOnLinksThatLoopOrPointOutside) {
  const int a = tree().AddItemDefaults(5, 0, 0, "A", "A", KIND_FOLDER, 0);
  const int b = tree().AddItemDefaults(5, 0, 0, "B", "B", KIND_FOLDER, 0);
  // A loaded tree is checked; one changed behind the list's back is not.
  tree().GetAt(b)->m_nNext = a;           // a -> b -> a ...
  tree().GetAt(a)->m_nFirstChild = 5;     // and a child chain back up to its parent
  tree().GetAt(1)->m_nFirstChild = 4000;  // outside
  // Nothing matches, so the search cannot stop early and has to go through the damaged links.
  EXPECT_EQ(f.doc.FindPlace(0, "NONE", KIND_FORUM), -1);
  EXPECT_FALSE(f.doc.HasUnreadPlaceBelow(0));
  EXPECT_EQ(f.doc.FindMailFolderByNumber(77), nullptr);
  EXPECT_FALSE(f.doc.CanInsertMailFolderAt(a));
  // Put the links back so that the fixture's tree can be torn down as it is.
  tree().GetAt(b)->m_nNext = -1;
  tree().GetAt(a)->m_nFirstChild = -1;
  tree().GetAt(1)->m_nFirstChild = 2;
}

TEST_F(PlaceTree, WalksReachTheEndOfATreeWithManyBranches) {
  // Nearly the whole tree below the e-mail folder, in many short branches:
  // going back to a waiting sibling must not count against the walk's bound.
  for (int i = 0; i < 100; ++i) {
    const int folder = tree().AddItemDefaults(1, 0, 0, "", "DIR", KIND_FOLDER, 0);
    tree().AddItemDefaults(folder, 0, 0, "", "SUB", KIND_FOLDER, 0);
  }
  const int last = f.doc.InsertMailFolder(1);
  EXPECT_EQ(f.doc.FindMailFolderByNumber(f.doc.GetPlaceLinkNumber(last)), f.doc.GetPlaceItem(last));
  // The flag is set on the last entry only, so a walk that stopped early would report nothing
  // unread.
  tree().SetFlagBits(last, PLACE_HAS_UNREAD, PLACE_HAS_UNREAD);
  EXPECT_TRUE(f.doc.HasUnreadPlaceBelow(1));
  EXPECT_FALSE(f.doc.HasUnreadPlaceBelow(5));
  EXPECT_EQ(f.doc.FindPlace(1, f.doc.GetPlaceId(last).c_str(), KIND_MAIL_FOLDER), last);
}

TEST_F(PlaceTree, FindPlaceAnswersTheFirstInTreeOrder) {
  // Two places of the same id and kind; the one added later comes first in
  // the tree once the other is moved behind it.
  const int a = tree().AddItemDefaults(5, 0, 0, "FABC", "A", KIND_FORUM, 0);
  const int dir = tree().AddItemDefaults(5, 0, 0, "", "DIR", KIND_FOLDER, 0);
  const int b = tree().AddItemDefaults(dir, 0, 0, "FABC", "B", KIND_FORUM, 0);
  // Both forums match. The first one is a direct child of 5 and stands before the folder that
  // holds the second.
  EXPECT_EQ(f.doc.FindPlace(5, "FABC", KIND_FORUM), a);
  f.doc.MovePlace(dir, a);  // dir > b, then a
  // A move changes links, not indexes, so the forum now found has the higher index. The search
  // follows the tree and does not scan the array.
  EXPECT_EQ(f.doc.FindPlace(5, "FABC", KIND_FORUM), b);
  EXPECT_EQ(f.doc.FindPlace(dir, "FABC", KIND_FORUM), b);
  EXPECT_EQ(f.doc.FindPlace(b, "FABC", KIND_FORUM), -1) << "a place is not below itself";
  EXPECT_EQ(f.doc.FindPlace(1, "FABC", KIND_FORUM), -1);
}

TEST_F(PlaceTree, RefreshHandleNamesFollowsTheSplitSetting) {
  const int room = tree().AddItemDefaults(5, 3, 0, "FABC", "ROOM", KIND_CONFERENCE, 0);
  CItemArray* list = f.doc.OpenOrCreatePlaceListAt(room);
  ASSERT_NE(list, nullptr);
  const int e1 = list->AddItemDefaults(0, 1, 0, "ABC01234", "old", KIND_MESSAGE, 0);
  const int e2 = list->AddItemDefaults(0, 2, 0, "ABC01235", "keep", KIND_MESSAGE, 0);
  // A message's user id field holds the subject as listed, before any split. Refreshing rebuilds
  // title and name from it, so the setting can be switched either way without losing text.
  list->SetUserID(e1, Sjis("ハンドル／本当の題名"));
  list->SetName(e2, "KEPT");
  CItem* place = f.doc.GetPlaceItem(room);
  tree().SetUserID(room, Sjis("/／"));
  tree().SetFlagBits(room, PLACE_SPLIT_HANDLE, PLACE_SPLIT_HANDLE);
  // Inserts and opens may have sent hints already. Clearing them lets the counts below cover the
  // refreshes alone.
  f.view.hints.clear();

  f.doc.RefreshHandleNames(place);
  EXPECT_EQ(list->GetTitle(e1), Sjis("本当の題名"));
  EXPECT_EQ(list->GetName(e1), Sjis("ハンドル"));
  EXPECT_EQ(list->GetTitle(e2), "keep") << "an entry without a listed subject stays";
  EXPECT_EQ(list->GetName(e2), "KEPT");
  ASSERT_EQ(f.view.count(HINT_HANDLE_NAMES), 1);
  // The hint carries the very list held here, so the refresh worked on the shared copy and its
  // changes show without opening the list again.
  EXPECT_EQ(std::get<HintList>(f.view.hints.back().object).list, list);

  // The second argument gives the new bits and the third the mask, so 0 with this mask clears the
  // split flag and leaves the others alone.
  tree().SetFlagBits(room, 0, PLACE_SPLIT_HANDLE);
  // Cleared first, so the check below proves that the second refresh itself marked the list for
  // saving.
  list->m_bDirty = FALSE;
  f.doc.RefreshHandleNames(place);
  // Without the split, the whole listed subject becomes the title and the name is emptied, which
  // undoes the first refresh.
  EXPECT_EQ(list->GetTitle(e1), Sjis("ハンドル／本当の題名"));
  EXPECT_EQ(list->GetName(e1), "");
  EXPECT_TRUE(list->m_bDirty);
  f.doc.ReleasePlaceList(list);

  f.doc.RefreshHandleNames(nullptr);
  f.doc.RefreshHandleNames(f.doc.GetPlaceItem(5));  // a folder has no list
  // The count stays at 2, one for each real refresh: neither a null place nor a folder sends a
  // hint.
  EXPECT_EQ(f.view.count(HINT_HANDLE_NAMES), 2);
}
