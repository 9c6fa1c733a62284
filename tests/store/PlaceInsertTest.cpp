// The inserts the forum and patio wizards end in.
#include <gtest/gtest.h>

#include <string>

#include "DocFixture.h"
#include "store/KindMaps.h"
#include "store/Syntax.h"

namespace {

// The fixture's tree is the root at index 0 with one folder at index 1, so each insert below
// passes 1 as its parent.
class PlaceInsert : public ::testing::Test {
 protected:
  void SetUp() override {
    tree().AddItemDefaults(-1, 0, 0, "", "NIFTY-Serve", KIND_ROOT, 0);  // 0
    tree().AddItemDefaults(0, 0, 0, "", "FORUMS", KIND_FOLDER, 0);      // 1
  }
  CItemArray& tree() { return f.doc.GetPlaceTree(); }
  // Hints carry different payload types. get_if gives null for another type, so an index is read
  // only from a hint that really holds a tree index.
  bool SawAdded(int index) const {
    for (const auto& h : f.view.hints) {
      const auto* t = std::get_if<HintTreeIndex>(&h.object);
      if (h.hint == HINT_PLACE_ADDED && t && t->index == index) return true;
    }
    return false;
  }

  qvtest::DocFixture f;
};

TEST_F(PlaceInsert, ForumTakesItsHandleNameAndTheSubPlacesReservations) {
  CNifDoc::ForumChoice choice{"FPCUG", "Forum", "Handle", {11, 0, 13, 14}};
  const int forum = f.doc.InsertForum(1, choice);
  ASSERT_GE(forum, 0);
  EXPECT_EQ(f.doc.GetPlaceKind(forum), KIND_FORUM);
  EXPECT_EQ(f.doc.GetPlaceId(forum), "FPCUG");
  EXPECT_EQ(f.doc.GetPlaceTitle(forum), "Forum");
  EXPECT_EQ(f.doc.GetPlaceItem(forum)->m_szName, std::string("Handle"));
  EXPECT_TRUE(SawAdded(forum));
  const int expected[] = {11, -1, 13, 14};  // 0 leaves a sub-place without one
  for (int i = 0; i < 4; ++i) {
    // The expected numbers go by sub-place position, and ForumSubPlaceKind turns position i into
    // the kind to look for below the new forum.
    const int sub = tree().FindChildOfKind(forum, ForumSubPlaceKind(i));
    ASSERT_GE(sub, 0);
    EXPECT_EQ(f.doc.GetPlaceReservation(sub), expected[i]) << "sub-place " << i;
  }
  EXPECT_TRUE(f.doc.HasPlaceOfKind("FPCUG", KIND_FORUM));
  EXPECT_FALSE(f.doc.HasPlaceOfKind("FPCUG", KIND_PATIO));
}

TEST_F(PlaceInsert, PatioAndHomePartyShareAnIdButRefuseBadOnes) {
  const int patio = f.doc.InsertPatioOrHomeParty(1, FALSE, {"PT01", "Patio", "pw", "", 0});
  const int party = f.doc.InsertPatioOrHomeParty(1, TRUE, {"PT01", "Party", "pw", "H", 7});
  ASSERT_GE(patio, 0);
  ASSERT_GE(party, 0);
  EXPECT_EQ(f.doc.GetPlaceKind(patio), KIND_PATIO);
  EXPECT_EQ(f.doc.GetPlaceKind(party), KIND_HOME_PARTY);
  EXPECT_EQ(f.doc.GetPlaceReservation(patio), -1);  // finished without a choice
  EXPECT_EQ(f.doc.GetPlaceReservation(party), 7);
  EXPECT_TRUE(SawAdded(patio) && SawAdded(party));
  EXPECT_TRUE(f.doc.HasPlaceOfKind("PT01", KIND_PATIO));
  EXPECT_TRUE(f.doc.HasPlaceOfKind("PT01", KIND_HOME_PARTY));

  // Counted after the two good inserts, so the final comparison shows that no refused insert left
  // an entry behind.
  const int count = f.doc.GetPlaceCount();
  // Separators, double dots, a blank, nothing at all, nine characters, a control byte and bytes
  // above 0x7F each fail twice: in the syntax check and as -1 from the insert.
  for (const char* bad : {"a/b", "x..y", "a\\b", "a b", "", "123456789", "\x81\x40", "\x01", "\xB1"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(IsPatioIdSyntax(bad));
    EXPECT_EQ(f.doc.InsertPatioOrHomeParty(1, FALSE, {bad, "x", "pw", "", 0}), -1);
  }
  // Forum ids are checked too, so an id that climbs out of the folder adds nothing.
  EXPECT_EQ(f.doc.InsertForum(1, {"../X", "x", "", {}}), -1);
  EXPECT_EQ(f.doc.GetPlaceCount(), count);
  // Mixed case, a digit and these four punctuation marks pass, which shows that the check does not
  // simply refuse everything but letters.
  EXPECT_TRUE(IsPatioIdSyntax("Ab-1_~!"));
}

}  // namespace
