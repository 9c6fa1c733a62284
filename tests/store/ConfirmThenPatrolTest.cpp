// The confirm-then-patrol command around a scripted wizard: what is
// collected for it, what its answer writes, and when the patrol starts.
#include <gtest/gtest.h>

#include "store/DocFixture.h"
#include "support/TempDir.h"

namespace {

// Stands in for the session: canStart plays a session already running when false, and starts
// counts the real requests.
class FakeStarter final : public AutoPatrolStarter {
 public:
  bool CanStartAutoPatrol() const override { return canStart; }
  bool StartAutoPatrolSession() override {
    ++starts;
    return true;
  }
  bool canStart = true;
  int starts = 0;
};

// Records each jump as a pair of tree index and entry, in call order.
class ShownItems final : public DocumentShell {
 public:
  void ShowItem(int treeIndex, int entry, BOOL) override { shown.emplace_back(treeIndex, entry); }
  std::vector<std::pair<int, int>> shown;
};

// Place 2 holds four messages: the first without a reservation, the others marked read, none and
// delete, so entries 2 and 4 have work to do.
class ConfirmThenPatrol : public ::testing::Test {
 protected:
  void SetUp() override {
    f.BuildTree();
    CItemArray* list = f.doc.OpenOrCreatePlaceListAt(2);
    ASSERT_NE(list, nullptr);
    for (int n = 1; n <= 4; ++n) qvtest::AppendWithBody(*list, n, "text\r\n");
    list->SetReservation(2, ENTRY_RSV_READ);
    list->SetReservation(3, ENTRY_RSV_NONE);  // state 1: nothing to do
    list->SetReservation(4, ENTRY_RSV_DELETE);
    list->CloseDataFile();
    // The use taken above is given back, so the cached list counts in the tests start from zero.
    f.doc.ReleasePlaceList(list);
    f.doc.SetAutoPatrolStarter(&starter);
    f.doc.SetDocumentShell(&shell);
  }
  void TearDown() override {
    // The wizard is set for the whole class and captures this fixture, so it must be removed
    // before the fixture is destroyed.
    CNifDoc::SetConfirmWizard({});
    f.doc.SetDocumentShell(nullptr);
    // starter and shell are declared after f and so are destroyed before it; without these resets
    // the document would still point at them.
    f.doc.SetAutoPatrolStarter(nullptr);
  }
  void Script(int code, std::function<void(CNifDoc::ConfirmChoices&)> edit = {}) {
    CNifDoc::SetConfirmWizard([this, code, edit](CNifDoc&, CNifDoc::ConfirmChoices& c) {
      // The copy is taken before edit runs, so seen holds what the command offered, not what the
      // script answered.
      seen = c;
      ++runs;
      if (edit) edit(c);
      return code;
    });
  }
  qvtest::DocFixture f;
  FakeStarter starter;
  ShownItems shell;
  CNifDoc::ConfirmChoices seen;
  int runs = 0;
};

TEST_F(ConfirmThenPatrol, CollectsReservedEntriesWithOneListUseEach) {
  std::vector<CNifDoc::CollectedItem> items;
  f.doc.CollectReservedItems(&items);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].entryIndex, 2);
  EXPECT_EQ(items[1].entryIndex, 4);
  EXPECT_EQ(items[0].placeIndex, 2);
  // Both entries lie in the same place and share one loaded list, which must stay in the cache
  // until the collected items are released.
  EXPECT_EQ(items[0].list, items[1].list);
  EXPECT_EQ(items[0].entry, items[0].list->GetAt(2));
  EXPECT_EQ(f.doc.GetCachedListCount(), 1);
  f.doc.ReleaseCollectedItems(&items);
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(f.doc.GetCachedListCount(), 0);  // every use given back
}

TEST_F(ConfirmThenPatrol, CancelWritesNothingFinishStartsOnce) {
  CItemArray& tree = f.doc.GetPlaceTree();
  tree.SetName(0, "old");
  f.doc.m_nPatrolLevel = 2;
  // The same answers are given to both runs, so the different outcomes come from the return code
  // alone.
  const auto edit = [](CNifDoc::ConfirmChoices& c) {
    c.filter = 4;
    c.stayOnline = TRUE;
    // 20 kanji: cut to 38 bytes, never half a pair.
    c.handleName = qvtest::Sjis("一二三四五六七八九十一二三四五六七八九十");
  };
  Script(IDCANCEL, edit);
  f.doc.OnConfirmThenPatrol();
  EXPECT_EQ(runs, 1);
  // The wizard is offered the current patrol level and the root's name as its starting values.
  EXPECT_EQ(seen.filter, 2);
  EXPECT_EQ(seen.handleName, "old");
  EXPECT_EQ(f.doc.m_nPatrolLevel.load(), 2);
  EXPECT_EQ(tree.GetName(0), "old");
  EXPECT_EQ(starter.starts, 0);

  Script(CNifDoc::kConfirmFinish, edit);
  f.doc.OnConfirmThenPatrol();
  EXPECT_EQ(f.doc.m_nPatrolLevel.load(), 4);
  EXPECT_TRUE(tree.GetFlags(0) & ROOT_STAY_ONLINE);
  EXPECT_FALSE(tree.GetFlags(0) & ROOT_FETCH_FORUM_LIST);
  EXPECT_EQ(tree.GetName(0).size(), 38u);
  // One start after two runs: the cancelled run added none.
  EXPECT_EQ(starter.starts, 1);
  EXPECT_TRUE(f.HasEvent(16854));

  // A session started while the wizard was open: Finish only closes.
  starter.canStart = false;
  // The script that answers Finish is still installed, so the refusal by the starter is what keeps
  // the count at 1.
  f.doc.OnConfirmThenPatrol();
  EXPECT_EQ(starter.starts, 1);
}

TEST_F(ConfirmThenPatrol, JumpButtonsShowThePlaceOrTheEntry) {
  Script(CNifDoc::kConfirmJumpPlace, [](CNifDoc::ConfirmChoices& c) { c.jumpPlace = 3; });
  f.doc.OnConfirmThenPatrol();
  Script(CNifDoc::kConfirmJumpEntry, [](CNifDoc::ConfirmChoices& c) {
    c.jumpPlace = 2;
    c.jumpEntry = 4;
  });
  f.doc.OnConfirmThenPatrol();
  // A jump to a place passes entry 0, while a jump to an entry passes both indexes.
  EXPECT_EQ(shell.shown, (std::vector<std::pair<int, int>>{{3, 0}, {2, 4}}));
  EXPECT_EQ(starter.starts, 0);
}

}  // namespace
