/*
 * Drives one CItemArray from two threads at once, then checks that no update was lost and no lock
 * stayed held. A patrol thread appends entries while the test thread reads, marks and looks up; a
 * second array, the tree, holds the place record whose flags both arrays change. Totals are
 * compared only after the patrol thread is joined. The second test lets another thread try the
 * list's two locks after a refused delete.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Sync.h"
#include "store/ItemArray.h"
#include "support/FakeDocument.h"
#include "support/Watchdog.h"

namespace {}  // namespace

TEST(ItemListThreads, PatrolAppendsWhileTheUserReadsAndMarks) {
  qvtest::Watchdog watchdog("the test", std::chrono::seconds(120));
  qvtest::FakeDocument doc;
  // The place record lives in the place tree, whose own list changes its flags too.
  CItemArray tree;
  tree.AddItemDefaults(-1, 0, 0, "", "ROOT", KIND_ROOT, 0);
  const int placeIndex = tree.AddItemDefaults(0, 1, 0, "FTEST", "ROOM", KIND_CONFERENCE, 0);
  CItem* place = tree.GetAt(placeIndex);
  CItemArray list;
  // Nothing is loaded from this path; the call ties the list to the place, so that the list's flag
  // changes reach the tree's record.
  ASSERT_EQ(list.Load("/nonexistent/none.idx", place), 0);
  list.AddItemDefaults(-1, 0, 0, "FTEST", "ROOM", KIND_CONFERENCE, 0);

  constexpr int kEntries = 20000;
  std::atomic<bool> patrolDone{false};
  std::thread patrol([&] {
    for (int n = 1; n <= kEntries; ++n) {
      CItem item(0, -1, n, 0, "ABC01234", ("T" + std::to_string(n)).c_str(), KIND_MESSAGE, 3, FILETIME{}, "", "NAME", 0,
                 0, 0);
      // Entry n lands at index n because the header takes index 0, so the first entry with this
      // reserve is index 7, as checked at the end.
      item.m_nReserve = n % 7 == 0 ? ENTRY_RSV_READ : -1;
      item.m_nPatrol = n;
      CItemRecord rec;
      rec.m_nIndex = n % 5 == 0 ? list.FindByNumber(n - 1) : 0;
      rec.m_pItem = &item;
      rec.m_dwMask = ITEM_FIELD_NUMBER | ITEM_FIELD_ID | ITEM_FIELD_TITLE | ITEM_FIELD_KIND | ITEM_FIELD_LINES |
                     ITEM_FIELD_RESERVE | ITEM_FIELD_PATROL | ITEM_FIELD_NAME | ITEM_FIELD_LIST_VALUE;
      rec.m_nListValue = n;
      ASSERT_GT(list.AppendItem(&rec), 0);
      // A text of 100 bytes needs heap memory; the reader accepts only sizes such as 0 or 100, so
      // a half-made string shows.
      if (n % 11 == 0) list.SetUserID(list.GetCount() - 1, std::string(100, 'u'));
    }
    patrolDone = true;
  });

  int toggles = 0;
  bool skipOnce = false;
  while (!patrolDone) {
    const int count = list.GetCount();
    if (count > 1) {
      // Skips the header and walks the entries: with a count of 4 it gives 1, 2, 3, then 1 again.
      // The list only grows here, so an outdated count still gives a valid index.
      const int i = 1 + toggles % (count - 1);
      std::string title = list.GetTitle(i);
      EXPECT_EQ(title[0], 'T');
      EXPECT_EQ(list.GetUserID(i).size() % 100, 0u);
      list.ToggleMark(i);
      list.MarkRead(i);
      list.HasUnread(0);
      list.FindByNumber(count / 2);
      list.GetPathText(i);
      list.NotifyAncestors(i);
      ++toggles;
    }
    skipOnce = !skipOnce;
    tree.SetFlagBits(placeIndex, skipOnce ? PATROL_SKIP_ONCE : 0, PATROL_SKIP_ONCE);
  }
  patrol.join();

  ASSERT_EQ(list.GetCount(), kEntries + 1);
  EXPECT_EQ(list.m_nLastNumber, kEntries);
  int marked = 0;
  for (int i = 1; i < list.GetCount(); ++i) marked += list.IsMarked(i) ? 1 : 0;
  EXPECT_EQ(list.m_nMarked, marked) << "the marked count kept up with both threads";
  EXPECT_EQ(list.m_nFirstPending, 7);
  const DWORD flags = tree.GetFlags(placeIndex);
  EXPECT_EQ((flags & PATROL_SKIP_ONCE) != 0, skipOnce) << "a flag update of the tree was lost";
  EXPECT_TRUE(flags & PLACE_HAS_PENDING) << "a flag update of the list was lost";
  EXPECT_EQ((flags & PLACE_HAS_MARKED) != 0, marked > 0);
  EXPECT_EQ(qv::HeldCriticalSections(), 0);
}

TEST(ItemListThreads, RefusedDeleteLeavesTheLocksFreeForOtherThreads) {
  qvtest::Watchdog watchdog("the test", std::chrono::seconds(60));
  CItemArray list;
  list.AddItemDefaults(-1, 0, 0, "", "HEAD", KIND_CONFERENCE, 0);
  list.AddItemDefaults(0, 1, 0, "", "A", KIND_MESSAGE, 0);
  EXPECT_FALSE(list.DeleteItem(list.GetCount()));
  std::atomic<bool> itemsFree{false}, bodyFree{false};
  // The check needs a second thread, because a critical section lets the thread that owns it enter
  // again and would hide a lock left held.
  std::thread other([&] {
    if (list.m_csItems.TryLock()) {
      itemsFree = true;
      list.m_csItems.Unlock();
    }
    if (list.m_csBody.TryLock()) {
      bodyFree = true;
      list.m_csBody.Unlock();
    }
  });
  other.join();
  EXPECT_TRUE(itemsFree);
  EXPECT_TRUE(bodyFree);
  EXPECT_EQ(list.GetCount(), 2);
}
