#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "store/Item.h"
#include "store/ItemPool.h"

namespace {

// Each record carries who made it, so that a record handed out twice shows.
struct Signed {
  std::unique_ptr<CItem> item;
  int owner, index;
};

std::unique_ptr<CItem> MakeSigned(int owner, int index) {
  auto item = std::make_unique<CItem>();
  item->m_nNumber = owner;
  item->m_nExtra = index;
  item->m_strUserID = "record " + std::to_string(owner) + "/" + std::to_string(index) + " of the test";
  return item;
}

bool Intact(const Signed& s) {
  return s.item->m_nNumber == s.owner && s.item->m_nExtra == s.index &&
         s.item->m_strUserID == "record " + std::to_string(s.owner) + "/" + std::to_string(s.index) + " of the test";
}

}  // namespace

// Threads make records and hand half of them to the next thread, which frees
// them while making its own: no record is ever handed out while it lives.
TEST(ItemPool, RecordsFreedOnAnyThreadAreNeverHandedOutTwice) {
  constexpr int kThreads = 4, kRounds = 6, kPerRound = 1500;
  std::vector<std::vector<Signed>> handed(kThreads);
  std::vector<std::vector<Signed>> kept(kThreads);
  std::vector<char> ok(kThreads, 1);
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::vector<Signed>> next(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t, round] {
        handed[t].clear();  // the records the thread before made: freed here
        for (int i = 0; i < kPerRound; ++i) {
          const int index = round * kPerRound + i;
          Signed s{MakeSigned(t, index), t, index};
          if (i % 2) next[(t + 1) % kThreads].push_back(std::move(s));
          else kept[t].push_back(std::move(s));
        }
        // Some of its own go back as well, out of order.
        for (size_t i = kept[t].size(); i-- > 0;)
          if (i % 3 == 0) kept[t].erase(kept[t].begin() + static_cast<long>(i));
        for (const Signed& s : kept[t]) ok[t] = ok[t] && Intact(s);
      });
    }
    for (auto& th : threads) th.join();
    handed = std::move(next);
  }
  std::set<const CItem*> live;
  size_t count = 0;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(ok[t]) << "thread " << t << " found a record of its own changed";
    for (const auto* list : {&kept[t], &handed[t]})
      for (const Signed& s : *list) {
        ASSERT_TRUE(Intact(s)) << "record " << s.owner << "/" << s.index;
        live.insert(s.item.get());
        ++count;
      }
  }
  EXPECT_EQ(live.size(), count) << "two live records at one address";
}

// A freed record's string buffer serves the next string of that length or
// less read on the same thread; short strings, long ones and strings that
// need more room are left to the allocator.
TEST(ItemPool, KeptTextBuffersServeOnlyTextsThatFitThem) {
  std::string freed(40, 'x');
  const char* buffer = freed.data();
  item_pool::KeepText(freed);
  if (item_pool::kPooled) {
    EXPECT_TRUE(freed.empty()) << "its buffer is kept";
  }

  std::string tooLong;
  item_pool::ReuseText(tooLong, freed.capacity() + 100);
  EXPECT_NE(tooLong.data(), buffer) << "a buffer too small for the text is not given";

  std::string fits;
  item_pool::ReuseText(fits, 30);
  EXPECT_TRUE(fits.empty());
  if (item_pool::kPooled) {
    EXPECT_EQ(fits.data(), buffer) << "the kept buffer is given";
    EXPECT_GE(fits.capacity(), 30u);
  }
  std::string again;
  item_pool::ReuseText(again, 30);
  EXPECT_NE(again.data(), buffer) << "a buffer is given once";

  // A short string lives inside the object and a very long one is freed.
  std::string shortText = "ABC01234";
  item_pool::KeepText(shortText);
  EXPECT_EQ(shortText, "ABC01234");
  std::string longText(300, 'y');
  item_pool::KeepText(longText);
  EXPECT_EQ(longText.size(), 300u);
  std::string after;
  item_pool::ReuseText(after, 20);
  EXPECT_TRUE(after.capacity() < 300) << "the long string's buffer was not kept";
}
