#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "DocFixture.h"
#include "platform/Archive.h"
#include "platform/Sync.h"
#include "store/StoreEvents.h"
#include "support/Watchdog.h"

namespace {}  // namespace

// The user inserts forums while the patrol adds rooms and clipping folders to
// the same tree: every new record must get an index of its own and be linked
// behind the right sibling.
TEST(PlaceTreeThreads, TwoThreadsAppendingLeaveOneConsistentTree) {
  qvtest::Watchdog watchdog("the test", std::chrono::seconds(120));
  qvtest::DocFixture f;
  CItemArray& tree = f.doc.GetPlaceTree();
  tree.AddItemDefaults(-1, 0, 0, "", "NIFTY-Serve", KIND_ROOT, 0);
  const int forums = tree.AddItemDefaults(0, 0, 0, "", "FORUMS", KIND_FOLDER, 0);
  const int rooms = tree.AddItemDefaults(0, 0, 0, "FABC", "ROOMS", KIND_CONFERENCE_FOLDER, 0);
  const int clip = tree.AddItemDefaults(0, 0, 0, "CLIP", "CLIP", KIND_CLIP_SERVICE, 0);

  constexpr int kForums = 1500;
  constexpr int kRooms = 6000;
  std::atomic<bool> go{false};
  std::thread patrol([&] {
    while (!go) std::this_thread::yield();
    for (int n = 1; n <= kRooms; ++n) {
      const int parent = n % 3 == 0 ? clip : rooms;
      const int kind = n % 3 == 0 ? KIND_CLIP_FOLDER : KIND_CONFERENCE;
      ASSERT_GT(tree.AddItemDefaults(parent, n, 0, "FABC", ("R" + std::to_string(n)).c_str(), kind, 0), 0);
    }
  });
  go = true;
  for (int n = 1; n <= kForums; ++n)
    ASSERT_GT(f.doc.InsertPlace(forums, ("F" + std::to_string(n)).c_str(), "FORUM", KIND_FORUM, ""), 0);
  patrol.join();

  ASSERT_EQ(tree.GetCount(), 4 + kForums * 5 + kRooms);
  // The archive's reader accepts only one consistent tree.
  std::string bytes;
  {
    qv::CArchive out(&bytes);
    tree.Serialize(out);
    out.Close();
  }
  CItemArray copy;
  qv::CArchive in(bytes);
  EXPECT_NO_THROW(copy.Serialize(in));
  EXPECT_EQ(copy.GetCount(), tree.GetCount());

  // Each forum kept its four sub-places, the rooms stayed in the order given.
  int forumCount = 0;
  for (int c = tree.GetFirstChild(forums); c != -1; c = tree.GetNextSibling(c)) {
    ++forumCount;
    int subs = 0;
    for (int s = tree.GetFirstChild(c); s != -1; s = tree.GetNextSibling(s)) ++subs;
    EXPECT_EQ(subs, 4);
  }
  EXPECT_EQ(forumCount, kForums);
  int last = 0;
  for (int c = tree.GetFirstChild(rooms); c != -1; c = tree.GetNextSibling(c)) {
    EXPECT_GT(tree.GetNumber(c), last);
    last = tree.GetNumber(c);
  }
  EXPECT_EQ(qv::HeldCriticalSections(), 0);
}

// The patrol thread works in a place's list: the user cannot delete the place
// meanwhile, and nothing of it goes.
TEST(PlaceTreeThreads, DeletingAPlaceWhoseListAnotherThreadHoldsIsRefused) {
  qvtest::Watchdog watchdog("the test", std::chrono::seconds(60));
  qvtest::DocFixture f;
  CItemArray& tree = f.doc.GetPlaceTree();
  tree.AddItemDefaults(-1, 0, 0, "", "NIFTY-Serve", KIND_ROOT, 0);
  const int forum = f.doc.InsertPlace(0, "FABC", "ABC", KIND_FORUM, "");
  const int board = tree.FindChildOfKind(forum, KIND_FORUM_BOARD);
  {
    CItemArray* list = f.doc.OpenOrCreatePlaceListAt(board);
    ASSERT_NE(list, nullptr);
    ASSERT_GT(qvtest::AppendWithBody(*list, 1, "text\r\n"), 0);
    list->CloseDataFile();
    f.doc.ReleasePlaceList(list);
  }
  CItemArray* held = nullptr;
  std::thread patrol([&] { held = f.doc.OpenPlaceListAt(board); });
  patrol.join();
  ASSERT_NE(held, nullptr);
  f.view.hints.clear();
  const int count = f.doc.GetPlaceCount();
  f.doc.DeletePlace(board);
  f.channel.ProcessPending();
  EXPECT_EQ(f.doc.GetPlaceCount(), count);
  EXPECT_TRUE(std::filesystem::exists(f.UserFile("FABC.KA0")));
  EXPECT_TRUE(std::filesystem::exists(f.UserFile("FABC.LA0")));
  EXPECT_TRUE(f.HasEvent(IDS_NOT_DURING_PATROL));
  EXPECT_EQ(f.view.count(HINT_PLACE_DELETED), 0);
  std::thread release([&] { f.doc.ReleasePlaceList(held); });
  release.join();
}
