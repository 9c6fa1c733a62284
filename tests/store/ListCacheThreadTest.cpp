/*
 * Runs a patrol thread that appends 20000 messages to a place while the test's own thread, in the
 * part of the UI, opens the same list, reads bodies and changes marks. Three flags order the end:
 * the patrol sets appended but keeps its hold, the UI thread tries a delete and a move that must
 * be refused and sets checked, and the patrol then releases and sets finished. The UI thread
 * serves the channel while it waits, since the patrol's messages are handled there.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "DocFixture.h"
#include "platform/FrameMessages.h"
#include "store/StoreEvents.h"
#include "support/Watchdog.h"

namespace {

// The body follows from the number alone, so a reader can check it without shared data. The length
// varies too: 401 gives one 'x' and 400 none.
std::string BodyOf(int n) {
  return "body of " + std::to_string(n) + "\r\n" + std::string(static_cast<size_t>(n % 200), 'x') + "\r\n";
}

}  // namespace

TEST(ListCacheThreads, ThePatrolAppendsWhileTheUserReadsMarksAndIsRefusedDeletes) {
  qvtest::Watchdog watchdog("the test", std::chrono::seconds(120));
  qvtest::DocFixture f;
  f.BuildTree();
  constexpr int kEntries = 20000;
  std::atomic<bool> appended{false}, checked{false}, finished{false};
  // Both threads count failures here, so it has to be atomic.
  std::atomic<int> failures{0};

  std::thread patrol([&] {
    CItemArray* list = f.doc.OpenOrCreatePlaceListAt(2);
    if (!list) {
      ++failures;
    } else {
      for (int n = 1; n <= kEntries; ++n) {
        // The head is item 0, so message n must land at index n.
        if (qvtest::AppendWithBody(*list, n, BodyOf(n)) != n) ++failures;
        if (n % 2000 == 0) {
          const std::string arg = std::to_string(n);
          f.doc.PostEventToMainFrame(IDS_READ_FAILED, &arg);
        }
      }
      list->CloseDataFile();
      appended = true;
      f.channel.Wake();
      // Keeps holding the list until the UI thread has tried its change.
      while (!checked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      f.doc.ReleasePlaceList(list);
    }
    finished = true;
    f.channel.Wake();
  });

  std::mt19937 rng(7);
  int reads = 0, opens = 0;
  // The second flag ends the loop if the patrol got no list and so never sets the first.
  while (!appended && !finished) {
    f.channel.ServeWhile([&] { return !appended && !finished; }, std::chrono::milliseconds(2));
    CItemArray* list = f.doc.OpenPlaceListAt(2);
    if (!list) continue;  // not yet saved nor open
    ++opens;
    const int count = list->GetCount();
    for (int k = 0; k < 20 && count > 1; ++k) {
      // Skips the head at index 0. The count was taken before, but the list only grows while the
      // patrol holds it, so these indexes stay valid.
      const int i = 1 + static_cast<int>(rng() % static_cast<unsigned>(count - 1));
      std::string text;
      list->GetBodyText(&text, i);
      if (text != BodyOf(list->GetNumber(i))) ++failures;
      ++reads;
      list->MarkRead(i);
      list->ToggleMark(i);
    }
    f.doc.ReleasePlaceList(list);
  }
  CItemArray* list = f.doc.OpenPlaceListAt(2);
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->DeleteItem(1));
  EXPECT_FALSE(list->MoveItem(2, 1));
  checked = true;
  EXPECT_TRUE(f.channel.ServeWhile([&] { return !finished; }, std::chrono::seconds(60)));
  patrol.join();
  // Events posted shortly before the join may still be queued and must be handled before they are
  // counted; 20000 / 2000 makes 10.
  f.channel.ProcessPending();

  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(opens, 0);
  EXPECT_EQ(list->GetCount(), kEntries + 1);
  // Index and number still agree because the delete and the move were refused.
  for (int i = 1; i <= kEntries; i += 997) {
    std::string text;
    list->GetBodyText(&text, i);
    EXPECT_EQ(text, BodyOf(i));
  }
  EXPECT_EQ(f.router.count(WM_EVENT_LOG), kEntries / 2000);
  EXPECT_TRUE(f.HasEvent(IDS_NOT_DURING_PATROL));
  EXPECT_EQ(f.router.count(WM_PLACE_LIST_RESET), 1);
  EXPECT_TRUE(f.HasEvent(IDS_READ_FAILED, std::to_string(kEntries)));
  // Now the only holder, the UI thread may change the list.
  EXPECT_TRUE(list->DeleteItem(1));
  f.doc.ReleasePlaceList(list);
  std::printf("bodies read while appending: %d\n", reads);
}
