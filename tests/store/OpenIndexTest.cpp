// The open index of one listing: the first value of a key kept or the
// latest stored, through growth, for any key.
#include <gtest/gtest.h>

#include <climits>

#include "store/OpenIndex.h"

TEST(OpenIndex, InsertKeepsTheFirstSetTheLatestThroughGrowth) {
  OpenIndex<int, int, INT_MIN> index(4);
  for (int n = 0; n < 1000; ++n) index.Insert(n * 7919 - 3000000, n);  // grows from 16 slots
  index.Insert(-3000000, 999);                                         // a number it has
  index.Set(7919 - 3000000, 555);
  index.Insert(INT_MIN, 1);
  index.Insert(INT_MAX, 2);
  index.Insert(0, -1);  // a fresh line's mark
  for (int n = 0; n < 1000; ++n) {
    const int* found = index.Find(n * 7919 - 3000000);
    ASSERT_NE(found, nullptr) << n;
    EXPECT_EQ(*found, n == 1 ? 555 : n) << n;
  }
  ASSERT_NE(index.Find(INT_MIN), nullptr);
  EXPECT_EQ(*index.Find(INT_MIN), 1);
  EXPECT_EQ(*index.Find(INT_MAX), 2);
  EXPECT_EQ(*index.Find(0), -1);
  EXPECT_EQ(index.Find(1), nullptr);
  index.Reset(10);
  EXPECT_EQ(index.Find(INT_MAX), nullptr);
}
