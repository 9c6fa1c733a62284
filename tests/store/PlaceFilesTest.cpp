/*
 * Checks that giving a place a new number or a new ID moves its index file and its body file as a
 * pair and keeps the tree, the cached list and the views in step. The fixture puts a real room
 * with two entries on disk; each test then renumbers or renames it and looks at the tree, the
 * folder and the hints. Where a new name is taken or a move fails, the place must keep its old
 * name, files and bodies.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocFixture.h"
#include "platform/File.h"
#include "store/StoreEvents.h"

using qvtest::ReadFileBytes;
using qvtest::WriteFileBytes;

namespace {

// Room 3 of FABC (tree index 2) with two entries and their bodies on disk.
class PlaceFiles : public ::testing::Test {
 protected:
  PlaceFiles() {
    f.BuildTree();
    CItemArray* list = f.doc.OpenOrCreatePlaceListAt(2);
    qvtest::AppendWithBody(*list, 1, "one\r\n");
    qvtest::AppendWithBody(*list, 2, "two\r\n");
    list->CloseDataFile();
    f.doc.ReleasePlaceList(list);
    // A reservation to lose: renumbering has to reset it to -1, which would not show if none had
    // been set.
    f.doc.GetPlaceTree().GetAt(2)->m_nReserve = 5;
    // Drops the hints raised while the tree was built, so each test counts its own alone.
    f.view.hints.clear();
  }
  bool Exists(const char* name) const { return qv::File::Exists(f.UserFile(name)); }
  // The bodies of the list now filed for the place.
  std::vector<std::string> Bodies(int treeIndex) {
    // Starts at 1 because item 0 describes the list itself and carries its file name as ID. A
    // place without a list gives an empty vector, which differs from bodies_ and so fails the
    // comparison.
    std::vector<std::string> out;
    CItemArray* list = f.doc.OpenPlaceListAt(treeIndex);
    if (!list) return out;
    for (int i = 1; i < list->GetCount(); ++i) {
      std::string text;
      list->GetBodyText(&text, i);
      out.push_back(text);
    }
    f.doc.ReleasePlaceList(list);
    return out;
  }
  const std::vector<std::string> bodies_ = {"one\r\n", "two\r\n"};
  qvtest::DocFixture f;
};

}  // namespace

// A refusal leaves number, files and views as they were. Number 3 is the D in FABC.MD0, since the
// letter counts from A as 0.
TEST_F(PlaceFiles, DuringAPatrolRenumberingOnlyBeepsAndSaysSo) {
  f.doc.m_bPatrolRunning = true;
  f.doc.RenumberPlaceFiles(2);
  EXPECT_EQ(f.ui.beeps(), 1);
  EXPECT_TRUE(f.HasEvent(IDS_NOT_DURING_PATROL));
  EXPECT_EQ(f.doc.GetPlaceTree().GetNumber(2), 3);
  EXPECT_TRUE(Exists("FABC.MD0"));
  EXPECT_EQ(f.view.count(HINT_PLACE_RENAMED), 0);
}

TEST_F(PlaceFiles, ARoomIsRenumberedWithItsFilesAndItsCacheKey) {
  CItemArray* held = f.doc.OpenPlaceListAt(2);
  ASSERT_NE(held, nullptr);
  f.doc.RenumberPlaceFiles(2);
  // The search for a free number starts at 21, not at the next one after 3. 21 is the letter V,
  // hence FABC.MV0 for the index and FABC.NV0 for the bodies.
  EXPECT_EQ(f.doc.GetPlaceTree().GetNumber(2), 21);
  EXPECT_EQ(f.doc.GetPlaceTree().GetReservation(2), -1);
  EXPECT_FALSE(Exists("FABC.MD0"));
  EXPECT_FALSE(Exists("FABC.ND0"));
  EXPECT_TRUE(Exists("FABC.MV0"));
  EXPECT_EQ(ReadFileBytes(f.UserFile("FABC.NV0")), "one\r\ntwo\r\n");
  // The list held meanwhile is the one filed under the new name.
  EXPECT_EQ(f.doc.OpenPlaceListAt(2), held);
  EXPECT_EQ(held->GetId(0), "FABC.MV0");
  EXPECT_EQ(held->GetIndexFileName(), "FABC.MV0");
  f.doc.ReleasePlaceList(held);
  f.doc.ReleasePlaceList(held);
  EXPECT_EQ(Bodies(2), bodies_);
  ASSERT_EQ(f.view.hints.size(), 2u);
  EXPECT_EQ(f.view.hints[0].hint, HINT_PLACE_RENAMED);
  EXPECT_EQ(std::get<HintPlace>(f.view.hints[0].object).place, f.Place(2));
  EXPECT_EQ(f.view.hints[1].hint, HINT_PLACE_RENUMBERED);
  EXPECT_EQ(std::get<HintTreeIndex>(f.view.hints[1].object).index, 2);
}

// A number is free when no place with this forum ID uses it anywhere in the tree and neither of
// its files exists. The sibling takes 21, the copy 22 and the stray body file 23, the X in
// FABC.NX0, so the room gets 24, the Y.
TEST_F(PlaceFiles, RenumberingSkipsNumbersThatBelongToOthers) {
  CItemArray& tree = f.doc.GetPlaceTree();
  tree.AddItemDefaults(1, 21, 0, "FABC", "a sibling", KIND_CONFERENCE, 0);
  // The same forum elsewhere in the tree, filed under number 22.
  const int elsewhere = tree.AddItemDefaults(0, 0, 0, "FABC", "copy", KIND_CONFERENCE_FOLDER, 0);
  tree.AddItemDefaults(elsewhere, 22, 0, "FABC", "room 22", KIND_CONFERENCE, 0);
  // A file nobody knows, at number 23's body name.
  WriteFileBytes(f.UserFile("FABC.NX0"), "stray");
  f.doc.RenumberPlaceFiles(2);
  EXPECT_EQ(tree.GetNumber(2), 24);
  EXPECT_EQ(ReadFileBytes(f.UserFile("FABC.NX0")), "stray");
  EXPECT_TRUE(Exists("FABC.MY0"));
  EXPECT_EQ(Bodies(2), bodies_);
}

TEST_F(PlaceFiles, AFailedSecondMoveUndoesTheFirst) {
  const std::string body = f.UserFile("FABC.ND0");
  // Fails just the move that starts from the body file. The index file has already moved by then,
  // and moving it back starts from another name, so the undo goes through.
  qv::FileFaults::FailMoves([&body](const std::string& from, const std::string&) { return from == body; });
  f.doc.RenumberPlaceFiles(2);
  qv::FileFaults::Reset();
  EXPECT_TRUE(f.HasEvent(IDS_RENAME_FAILED));
  EXPECT_EQ(f.doc.GetPlaceTree().GetNumber(2), 3);
  EXPECT_TRUE(Exists("FABC.MD0"));
  EXPECT_TRUE(Exists("FABC.ND0"));
  EXPECT_FALSE(Exists("FABC.MV0"));
  EXPECT_FALSE(Exists("FABC.NV0"));
  EXPECT_EQ(Bodies(2), bodies_);
}

TEST_F(PlaceFiles, WithEveryNumberTakenNothingHappens) {
  CItemArray& tree = f.doc.GetPlaceTree();
  // Fills the whole range the search covers. 259 is the highest number a letter and a digit can
  // hold: Z9 is 25 + 9 * 26.
  for (int n = 21; n <= 259; ++n) tree.AddItemDefaults(1, n, 0, "FABC", "room", KIND_CONFERENCE, 0);
  f.doc.RenumberPlaceFiles(2);
  EXPECT_EQ(tree.GetNumber(2), 3);
  EXPECT_TRUE(Exists("FABC.MD0"));
  EXPECT_TRUE(f.view.hints.empty());
}

TEST_F(PlaceFiles, AForumIsRenamedWithEveryPlaceBelowIt) {
  CItemArray& tree = f.doc.GetPlaceTree();
  const int forum = tree.AddForum(0, "FXYZ", "forum");
  const int notices = tree.GetFirstChild(forum);
  CItemArray* list = f.doc.OpenOrCreatePlaceListAt(notices);
  qvtest::AppendWithBody(*list, 1, "notice\r\n");
  list->CloseDataFile();
  f.doc.ReleasePlaceList(list);
  EXPECT_TRUE(Exists("FXYZ.IA0"));
  EXPECT_TRUE(f.doc.RenamePlaceTreeFiles(forum, "FNEW"));
  EXPECT_EQ(tree.GetId(forum), "FNEW");
  // Walks the direct children, since a forum and the places below it share one ID and one left
  // behind would look for its files under the old name.
  for (int c = tree.GetFirstChild(forum); c != -1; c = tree.GetNextSibling(c)) EXPECT_EQ(tree.GetId(c), "FNEW") << c;
  EXPECT_FALSE(Exists("FXYZ.IA0"));
  EXPECT_FALSE(Exists("FXYZ.JA0"));
  EXPECT_EQ(ReadFileBytes(f.UserFile("FNEW.JA0")), "notice\r\n");
  CItemArray* renamed = f.doc.OpenPlaceListAt(notices);
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(renamed->GetId(0), "FNEW.IA0");
  f.doc.ReleasePlaceList(renamed);
  EXPECT_GE(f.view.count(HINT_PLACE_RENAMED), 5);
}

TEST_F(PlaceFiles, ARenameNeverReplacesAnotherPlacesFiles) {
  CItemArray& tree = f.doc.GetPlaceTree();
  // Another forum GNEW has a room 3 of its own: the names GNEW.MD0 and GNEW.ND0 are its.
  const int other = tree.AddItemDefaults(0, 0, 0, "GNEW", "other", KIND_CONFERENCE_FOLDER, 0);
  tree.AddItemDefaults(other, 3, 0, "GNEW", "their room 3", KIND_CONFERENCE, 0);
  // Returns true even though the rename is refused, so the event and the unchanged ID tell the
  // outcome. The names count as taken because the tree has a room 3 under GNEW, though this test
  // never writes files for it.
  EXPECT_TRUE(f.doc.RenamePlaceFiles(2, "GNEW"));
  EXPECT_TRUE(f.HasEvent(IDS_RENAME_FAILED));
  EXPECT_EQ(tree.GetId(2), "FABC");
  EXPECT_TRUE(Exists("FABC.MD0"));

  // Here no place claims the name; a body file on disk is enough to block it, even without an
  // index file beside it.
  WriteFileBytes(f.UserFile("HNEW.ND0"), "someone else's body");
  EXPECT_TRUE(f.doc.RenamePlaceFiles(2, "HNEW"));
  EXPECT_EQ(tree.GetId(2), "FABC");
  EXPECT_EQ(ReadFileBytes(f.UserFile("HNEW.ND0")), "someone else's body");
  EXPECT_EQ(Bodies(2), bodies_);

  // The ID becomes part of a file name, where a slash would point into another folder, so it is
  // refused with an event of its own.
  EXPECT_TRUE(f.doc.RenamePlaceFiles(2, "BAD/ID"));
  EXPECT_TRUE(f.HasEvent(IDS_BAD_PLACE_NAME, "BAD/ID"));
  EXPECT_EQ(tree.GetId(2), "FABC");
}
