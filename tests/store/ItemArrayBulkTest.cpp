// The bulk forms of marking read and deleting give what the one-by-one
// calls give, on lists whose records have comments, marks, reservations and
// outgoing items.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "store/ItemArray.h"
#include "support/FakeDocument.h"
#include "support/TempDir.h"

using qvtest::FakeDocument;

namespace {

// A conference list: threads with comments (one comment moved below a later
// thread, so a child has the lower index), marks, reservations, outgoing
// posts, entries with and without text.
struct SampleList {
  // The head is added first and takes index 0, so record n also gets index n. The index lists in
  // the test cases can therefore be read as values of n from this loop.
  SampleList() {
    place.m_nKind = KIND_CONFERENCE;
    qvtest::TempDir dir;
    list.Load(dir.file("none.idx"), &place);
    list.AddItemDefaults(-1, 0, 0, "P", "HEAD", KIND_CONFERENCE, 0);
    for (int n = 1; n <= 24; ++n) {
      // Records form threads of four: 1 to 4 get the parents 0, 1, 1 and 3, and 5 to 8 get 0, 5, 5
      // and 7.
      const int parent = n % 4 == 1 ? 0 : n - 1 - (n % 4 == 3 ? 1 : 0);
      const int kind = n % 9 == 0 ? KIND_POST_TO_SEND : KIND_MESSAGE;
      // The line count n % 5 leaves 5, 10, 15 and 20 without text, which is why the case that
      // reads every entry with text skips them.
      const int i = list.AddItemDefaults(parent, n, 0, "ID", ("T" + std::to_string(n)).c_str(), kind, n % 5);
      // Posts fall on 9 and 18, marks on 6, 12, 18 and 24, reservations on 3, 10, 17 and 24.
      // Record 18 is thus marked and outgoing at once, and deleting 3 and 10 must move the first
      // pending entry on to 17.
      if (kind == KIND_POST_TO_SEND) list.AddOutgoing();
      if (n % 6 == 0) list.SetMark(i);
      if (n % 7 == 3) list.SetReservation(i, ENTRY_RSV_READ);
    }
    list.MoveItem(21, 2);  // record 2 (with its comment 3) below the later thread 21
  }
  // Must stay declared before the list, which is given its address in Load, so that the place
  // outlives it.
  CItem place;
  CItemArray list;
};

// Everything the two forms must agree on.
std::string Snapshot(CItemArray& list, const CItem& place) {
  std::string s = "count " + std::to_string(list.GetCount()) + " marked " + std::to_string(list.m_nMarked) +
                  " outgoing " + std::to_string(list.m_nOutgoing) + " pending " + std::to_string(list.m_nFirstPending) +
                  " flags " + std::to_string(place.m_dwFlags) + " unread " + std::to_string(list.HasUnread(0)) + "\n";
  for (int i = 0; i < list.GetCount(); ++i) {
    const CItem& r = *list.GetAt(i);
    // Numbers stay with their records when a deletion shifts the indexes, so a differing line
    // shows which record went wrong.
    s += std::to_string(r.m_nNumber) + ": " + std::to_string(r.m_nParent) + " " + std::to_string(r.m_nNext) + " " +
         std::to_string(r.m_nPrev) + " " + std::to_string(r.m_nFirstChild) + " last " +
         std::to_string(list.GetLastChild(i)) + " flags " + std::to_string(r.GetFlags()) + " rsv " +
         std::to_string(r.m_nReserve) + "\n";
  }
  return s;
}

struct Case {
  const char* name;
  std::vector<int> indexes;
};

}  // namespace

TEST(ItemListBulk, DeleteItemsGivesTheOneByOneResult) {
  const Case cases[] = {
      {"leaves far apart", {24, 4, 11}},
      {"a thread with all its comments", {5, 6, 7, 8}},
      {"a record whose comments stay and take its place", {5}},
      {"the moved record with the lower index than its new parent", {2, 21}},
      {"the first pending record goes and the next is found", {3, 10}},
      {"marked and outgoing entries keep their counts right", {6, 9, 12, 18}},
      {"repeats, any order and indexes outside the list are passed over", {9, -1, 3, 9, 1000, 3}},
      {"the head with children is refused, the rest go", {0, 4}},
      {"everything below the head",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
      {"nothing", {}},
  };
  FakeDocument doc;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SampleList one, batch;
    std::vector<int> order(c.indexes);
    // Deleting moves later indexes down, so the single calls run from the highest index to keep
    // the remaining ones valid. Sorting also brings repeats together for unique: {9, -1, 3, 9,
    // 1000, 3} becomes 1000, 9, 3, -1, of which two are deleted.
    std::sort(order.begin(), order.end(), std::greater<int>());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    int deleted = 0;
    for (int i : order) deleted += one.list.DeleteItem(i) ? 1 : 0;
    EXPECT_EQ(batch.list.DeleteItems(c.indexes), deleted);
    EXPECT_EQ(Snapshot(batch.list, batch.place), Snapshot(one.list, one.place));
    EXPECT_TRUE(batch.list.m_bDirty || deleted == 0);
  }
}

TEST(ItemListBulk, MarkReadManyGivesTheOneByOneResultAndTellsThePlaceOnce) {
  const Case cases[] = {
      {"some entries, the place stays unread", {1, 2, 8}},
      {"every entry with text: the place becomes read",
       {1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14, 16, 17, 18, 19, 21, 22, 23, 24}},
      {"indexes outside the list are passed over", {-3, 40, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDocument doc;
    SampleList one, batch;
    for (int i : c.indexes) one.list.MarkRead(i);
    // Drops the notices from building both lists and from the single calls, so that only those of
    // MarkReadMany are counted below.
    doc.Clear();
    batch.list.MarkReadMany(c.indexes);
    EXPECT_EQ(Snapshot(batch.list, batch.place), Snapshot(one.list, one.place));
    if (one.list.HasUnread(0)) {
      EXPECT_TRUE(doc.unreadCalls().empty());
    } else {
      ASSERT_EQ(doc.unreadCalls().size(), 1u);
      EXPECT_FALSE(doc.unreadCalls()[0].unread);
    }
  }
}
