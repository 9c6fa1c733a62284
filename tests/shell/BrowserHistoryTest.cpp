// The browser's back and forward lists and the class-wide state's stored forms.
#include <gtest/gtest.h>

#include <set>

#include "shell/core/BrowserHistory.h"
#include "shell/core/BrowserState.h"

namespace {

using Entries = std::vector<CHistoryEntry>;

TEST(BrowserHistoryTest, RecordingRules) {
  CBrowserHistory h;
  h.Record(0, {1, 10});  // the list root is never recorded
  EXPECT_TRUE(h.Back().empty());
  h.Record(3, {1, 11});
  h.Record(4, {1, 12});
  EXPECT_FALSE(h.CanGoForward());
  // While an entry is applied, the load it makes adds nothing.
  auto applyAndLoad = [&](const CHistoryEntry& e) {
    h.Record(7, {e.m_nPlaceId, e.m_nEntryId + 100});
    return true;
  };
  ASSERT_TRUE(h.GoBack(applyAndLoad));
  EXPECT_EQ(h.Back(), (Entries{{1, 11}}));
  EXPECT_EQ(h.Forward(), (Entries{{1, 12}}));
  // A repeat of the last entry adds nothing and still empties the forward list.
  h.Record(3, {1, 11});
  EXPECT_EQ(h.Back(), (Entries{{1, 11}}));
  EXPECT_FALSE(h.CanGoForward());
  // One entry: back is disabled.
  EXPECT_FALSE(h.CanGoBack());
  h.Record(5, {2, -1});
  EXPECT_TRUE(h.CanGoBack());
}

TEST(BrowserHistoryTest, BackAndForwardDropStaleEntries) {
  CBrowserHistory h;
  for (int id = 1; id <= 4; ++id) h.Record(id, {1, id});
  std::set<int> gone = {2, 3};
  std::vector<int> shown;
  auto apply = [&](const CHistoryEntry& e) {
    EXPECT_TRUE(h.IsNavigating());
    if (gone.count(e.m_nEntryId)) return false;
    shown.push_back(e.m_nEntryId);
    return true;
  };
  // Back from 4 skips 3 and 2, which are dropped.
  ASSERT_TRUE(h.GoBack(apply));
  EXPECT_EQ(shown, (std::vector<int>{1}));
  EXPECT_EQ(h.Back(), (Entries{{1, 1}}));
  EXPECT_FALSE(h.IsNavigating());
  // Forward returns to the entry left.
  ASSERT_TRUE(h.GoForward(apply));
  EXPECT_EQ(shown.back(), 4);
  EXPECT_EQ(h.Back(), (Entries{{1, 1}, {1, 4}}));
  // Forward entries that are gone are dropped, and the command fails.
  h.Record(9, {1, 5});
  ASSERT_TRUE(h.GoBack(apply));
  gone.insert(5);
  EXPECT_FALSE(h.GoForward(apply));
  EXPECT_FALSE(h.CanGoForward());
  // Back with nothing that can be shown empties the list.
  gone = {1, 4};
  EXPECT_FALSE(h.GoBack(apply));
  EXPECT_TRUE(h.Back().empty());
  EXPECT_FALSE(h.GoBack(apply));
}

TEST(BrowserStateTest, RecordAndDefaultsRoundTrip) {
  CBrowserState s;
  s.m_nLayout = 2;
  s.m_nFirstSize = 0;
  s.m_nSecondSize = 150;
  s.m_nLastPlace = 7;
  s.m_nLastEntry = 3;
  s.m_nActivePane = 3;
  s.m_bZoomed = 1;
  s.m_nSubjectSortKey = 5;
  s.m_bSubjectShowRefCount = 1;
  s.m_bPlaceShowId = 1;
  const std::vector<DWORD> record = s.ToRecord();
  ASSERT_EQ(record.size(), 22u);
  // L1 layout, L4 last place, L10 sort key, L12 reserved, L19 place show id, L20 zoomed, L22 reference count.
  EXPECT_EQ(record[0], 2u);
  EXPECT_EQ(record[3], 7u);
  EXPECT_EQ(record[9], 5u);
  EXPECT_EQ(record[11], 0u);
  EXPECT_EQ(record[18], 1u);
  EXPECT_EQ(record[19], 1u);
  EXPECT_EQ(record[21], 1u);
  CBrowserState back;
  back.FromRecord(record);
  EXPECT_EQ(back, s);

  // The twenty defaults leave the last selection out, and the initial state
  // gives the document's initial defaults.
  CBrowserState d;
  d.FromDefaults(s.ToDefaults());
  EXPECT_EQ(d.m_nLastPlace, -1);
  EXPECT_EQ(d.m_nLastEntry, -1);
  d.m_nLastPlace = 7;
  d.m_nLastEntry = 3;
  EXPECT_EQ(d, s);
  const std::array<DWORD, 20> initial = {0, DWORD(-1), DWORD(-1), 0, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  EXPECT_EQ(CBrowserState{}.ToDefaults(), initial);
}

TEST(BrowserStateTest, BadRecordsGiveDefaults) {
  CBrowserState s;
  s.FromRecord(std::vector<DWORD>(21, 5));  // too short: unchanged
  EXPECT_EQ(s, CBrowserState{});
  std::vector<DWORD> record = CBrowserState{}.ToRecord();
  record[0] = 9;          // layout out of range
  record[1] = DWORD(-7);  // size below -1
  record[3] = DWORD(-5);  // negative last place
  record[11] = 77;        // the reserved value is ignored
  s.FromRecord(record);
  EXPECT_EQ(s, CBrowserState{});
  s.m_nLayout = 4;
  EXPECT_EQ(s.EffectiveLayout(), 0);
}

}  // namespace
