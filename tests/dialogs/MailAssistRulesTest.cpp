// The mail assistant's and the address book's window-free rules: kind checks
// and masks, the target-folder rows, and the list buttons.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/core/MailAssistRules.h"
#include "platform/StringTable.h"
#include "store/Assist.h"
#include "store/DocFixture.h"

namespace {

// Each check stands for one bit, and the rows with a single check pin which bit belongs to which
// field: 0x10, 0x20, 0x800 and 0x1000, which together make 0x1830. The row with all four set could
// not show two fields swapped, so the single rows have to stay.
TEST(RuleKinds, MaskAndChecksRoundTrip) {
  const struct {
    RuleKindChecks checks;
    DWORD mask;
  } cases[] = {
      {{true, true, true, true}, 0x1830},   {{true, false, false, false}, 0x10},   {{false, true, false, false}, 0x20},
      {{false, false, true, false}, 0x800}, {{false, false, false, true}, 0x1000}, {{false, false, false, false}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RuleMaskFromChecks(c.checks), c.mask);
    EXPECT_EQ(ChecksFromRuleMask(c.mask), c.checks);
  }
  // Bits the checks do not show are dropped by the round trip.
  EXPECT_EQ(RuleMaskFromChecks(ChecksFromRuleMask(0xFFFFFFFF)), 0x1830u);
}

// Mask 0 must mean "no kind" and not "any kind". The rest of the rule is left as constructed, so
// the cleared kinds are what this case varies from a new rule.
TEST(RuleKinds, AllClearedNeverMatches) {
  CAssist rule;
  rule.m_dwKinds = RuleMaskFromChecks({});
  for (DWORD kind : {CAssist::kKindText, CAssist::kKindBinary, CAssist::kKindNaplps, CAssist::kKindJpeg})
    EXPECT_FALSE(rule.Matches("t", "n", "i", kind));
}

// A selection outside the list gives the default button sets, whether it is -1 or equal to the
// count, as in 3/3. Inside the list the last two flags follow the position: the first of them
// needs a row above, the second a row below. So 3/0 gives false and true, 3/2 gives true and
// false, and a single row gives neither.
TEST(ListButtons, RulesAndAddressBook) {
  const struct {
    int count, selection;
    RuleButtons rules;
    AddressBookButtons book;
  } cases[] = {
      {0, -1, {}, {}},
      {1, -1, {}, {}},
      {1, 0, {true, true, false, false}, {true, true, true, false, false}},
      {3, 0, {true, true, false, true}, {true, true, true, false, true}},
      {3, 1, {true, true, true, true}, {true, true, true, true, true}},
      {3, 2, {true, true, true, false}, {true, true, true, true, false}},
      {3, 3, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << "/" << c.selection);
    EXPECT_EQ(RuleListButtons(c.count, c.selection), c.rules);
    EXPECT_EQ(AddressBookButtonsFor(c.count, c.selection), c.book);
  }
}

// The first argument of AddressBookAfterDelete is the number of entries left after the deletion,
// the second the position that was deleted. With 2 left, deleted position 2 no longer exists, so
// the selection moves back to 1.
TEST(ListButtons, SelectionAfterDeleteAndSwap) {
  EXPECT_EQ(AddressBookAfterDelete(2, 0), 0);   // the same position
  EXPECT_EQ(AddressBookAfterDelete(2, 2), 1);   // the last one was deleted
  EXPECT_EQ(AddressBookAfterDelete(0, 0), -1);  // none left
  std::vector<int> v{1, 2, 3};
  EXPECT_TRUE(SwapWithNeighbour(v, 0, +1));
  EXPECT_EQ(v, (std::vector<int>{2, 1, 3}));
  // A move past either end returns false and must leave the vector as it was, which the last
  // comparison of this test confirms.
  EXPECT_FALSE(SwapWithNeighbour(v, 0, -1));
  EXPECT_FALSE(SwapWithNeighbour(v, 2, +1));
  EXPECT_EQ(v, (std::vector<int>{2, 1, 3}));
}

class TargetRows : public testing::Test {
 protected:
  void SetUp() override {
    f.doc.DeleteContents();
    f.doc.SetFirstRunDefaults("secret12");
    // The inner folder is inserted under the tree index just returned for the outer one, so the
    // order of the two inserts matters.
    outer = f.doc.InsertMailFolder(1);
    inner = f.doc.InsertMailFolder(outer);
    f.doc.SetPlaceTitle(outer, "OUTER");
    f.doc.SetPlaceTitle(inner, "INNER");
    f.channel.ProcessPending();
  }
  qvtest::DocFixture f;
  int outer = -1, inner = -1;
};

// A row carries both a tree index and a folder number, and the two must not be mixed up: the
// preselected folder is passed as a link number, while the result in selected is a position in
// rows.
TEST_F(TargetRows, ReceivedMailFirstThenFoldersInTreeOrder) {
  ASSERT_GE(outer, 0);
  ASSERT_GE(inner, 0);
  const int innerNumber = f.doc.GetPlaceLinkNumber(inner);
  const TargetFolderList list = TargetFolderRows(f.doc, innerNumber);
  ASSERT_EQ(list.rows.size(), 3u);
  EXPECT_EQ(list.rows[0].treeIndex, 2);
  EXPECT_EQ(list.rows[0].folderNumber, 0);
  EXPECT_EQ(list.rows[0].text, qv::LoadString(66700));
  EXPECT_EQ(list.rows[0].image, 2);
  EXPECT_EQ(list.rows[1].treeIndex, outer);
  EXPECT_EQ(list.rows[2].treeIndex, inner);
  EXPECT_EQ(list.rows[2].image, 4);
  std::string path;
  f.doc.GetPlacePath(&path, inner);
  // The text joins the folder's own title and its place path in brackets; the path has to name the
  // outer folder, so that folders with equal titles can be told apart.
  EXPECT_EQ(list.rows[2].text, "INNER (" + path + ")");
  EXPECT_NE(path.find("OUTER"), std::string::npos);
  EXPECT_EQ(list.selected, 2);
  // Number 0 is the received-mail row's own folder number, so it selects row 0 by a match.
  EXPECT_EQ(TargetFolderRows(f.doc, 0).selected, 0);
}

// A rule may still hold the number of a folder that is gone. No row has number 999 here, and the
// selection falls back to row 0 instead of -1.
TEST_F(TargetRows, DeletedFolderSelectsTheFirstRow) {
  const TargetFolderList list = TargetFolderRows(f.doc, 999);
  ASSERT_FALSE(list.rows.empty());
  EXPECT_EQ(list.selected, 0);
}

}  // namespace
