/*
 * Checks the reservation table, its definitions and the patterns in memory, without an archive.
 * Ids come from a counter in the table that holds the last id given: NewId steps it on, UndoNewId
 * steps it back, Add takes the next id and Append leaves the counter alone. Lookups that find
 * nothing answer with 0, -1 or null, depending on what they return. Ownership moves through
 * unique_ptr, into the table or pattern when something is added and back to the caller when a
 * definition is removed.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "store/ReserveArray.h"
#include "store/RsrvPat.h"

namespace {

// A table with the definitions 257 "A", 258 "B", 259 "C".
void FillThree(CReserveArray& t) {
  // The ids depend on a table whose counter has not moved yet. Afterwards the counter stands at
  // 259, so the next id is 260.
  t.Add("A", 0, 2, 0x10);
  t.Add("B", 1, 2, 0x20);
  t.Add("C", 2, 4, 0x40);
}

}  // namespace

// Each case gets a table of its own and reduces its result to one integer, which is compared with
// want.
TEST(ReserveArray, IdsAndLookups) {
  struct Case {
    const char* name;
    std::function<int32_t(CReserveArray&)> run;
    int32_t want;
  };
  const std::vector<Case> cases = {
      {"a fresh table gives 257 first", [](CReserveArray& t) { return t.NewId(); }, 257},
      {"the second id is 258",
       [](CReserveArray& t) {
         t.NewId();
         return t.NewId();
       },
       258},
      {"an undone id is given again",
       [](CReserveArray& t) {
         // The undo takes the counter from 257 back to 256, so the next step gives 257 once more.
         t.NewId();
         t.UndoNewId();
         return t.NewId();
       },
       257},
      {"a counter of -1 never gives 0",
       [](CReserveArray& t) {
         // One step from -1 is 0, which stands for no reservation, so the counter goes on to 1.
         t.m_nNextId = -1;
         return t.NewId();
       },
       1},
      {"a counter of -2 never gives -1",
       [](CReserveArray& t) {
         // One step from -2 is -1, which is skipped, and so is the 0 after it.
         t.m_nNextId = -2;
         return t.NewId();
       },
       1},
      {"the largest counter wraps without undefined arithmetic",
       [](CReserveArray& t) {
         // Adding 1 to INT_MAX as a signed number is undefined in C++, so the step has to be made
         // in a way that wraps. INT_MIN is neither 0 nor -1 and is given out as an id.
         t.m_nNextId = INT_MAX;
         return t.NewId();
       },
       INT_MIN},
      {"Add answers the id it gave",
       [](CReserveArray& t) {
         FillThree(t);
         return t.Add("D", 0, 0, 1);
       },
       260},
      {"IndexOfId(0) is -1 in a full table",
       [](CReserveArray& t) {
         FillThree(t);
         return t.IndexOfId(0);
       },
       -1},
      {"IndexOfId(-1) is -1 in a full table",
       [](CReserveArray& t) {
         FillThree(t);
         return t.IndexOfId(-1);
       },
       -1},
      {"IndexOfId of a definition",
       [](CReserveArray& t) {
         FillThree(t);
         return t.IndexOfId(259);
       },
       2},
      {"IndexOfId of an unknown id",
       [](CReserveArray& t) {
         FillThree(t);
         return t.IndexOfId(300);
       },
       -1},
      {"GetIdAt past the end is 0",
       [](CReserveArray& t) {
         FillThree(t);
         // Three definitions take the indexes 0 to 2, so 3 is the first one past the end.
         return t.GetIdAt(3);
       },
       0},
      {"GetIdAt of a negative index is 0",
       [](CReserveArray& t) {
         FillThree(t);
         return t.GetIdAt(-1);
       },
       0},
      {"GetIdAfter of the last definition is 0 (none)",
       [](CReserveArray& t) {
         FillThree(t);
         // Together with the cases below this makes a full cycle: 257, 258, 259, 0 for none, then
         // 257 again.
         return t.GetIdAfter(259);
       },
       0},
      {"GetIdAfter steps in table order",
       [](CReserveArray& t) {
         FillThree(t);
         return t.GetIdAfter(257);
       },
       258},
      {"GetIdAfter of an unknown id starts the cycle again",
       [](CReserveArray& t) {
         FillThree(t);
         // A caller that still holds the id of a removed definition therefore gets back into the
         // cycle and does not end at 0.
         return t.GetIdAfter(999);
       },
       257},
      {"GetIdAfter of no reservation (0) gives the first",
       [](CReserveArray& t) {
         FillThree(t);
         return t.GetIdAfter(0);
       },
       257},
      {"GetIdAfter in an empty table is 0", [](CReserveArray& t) { return t.GetIdAfter(257); }, 0},
      {"Append keeps the definition's own id",
       [](CReserveArray& t) {
         FillThree(t);
         t.Append(std::make_unique<CReserve>("X", 0, 0, 0, 7000));
         return t.GetIdAt(3);
       },
       7000},
      {"Append does not move the counter",
       [](CReserveArray& t) {
         // The counter does not jump to 7000: NewId still gives the first id, 257.
         t.Append(std::make_unique<CReserve>("X", 0, 0, 0, 7000));
         return t.NewId();
       },
       257},
  };
  for (const Case& c : cases) {
    // A new table for each case, since many of them move the counter.
    CReserveArray table;
    EXPECT_EQ(c.run(table), c.want) << c.name;
  }
}

// Removal passes ownership to the caller, and an id or index that names nothing gives null and
// leaves the table as it was.
TEST(ReserveArray, RemovingHandsTheDefinitionBackAndOutOfRangeIsNone) {
  CReserveArray t;
  FillThree(t);
  std::unique_ptr<CReserve> b = t.RemoveById(258);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->m_strTitle, "B");
  EXPECT_EQ(b->m_nImage, 1);
  EXPECT_EQ(t.GetCount(), 2);
  EXPECT_EQ(t.GetIdAfter(257), 259) << "the table closed the gap";
  EXPECT_EQ(t.RemoveById(258), nullptr);
  EXPECT_EQ(t.RemoveById(0), nullptr);
  // Two definitions are left, so the valid indexes are 0 and 1.
  EXPECT_EQ(t.RemoveAt(2), nullptr);
  EXPECT_EQ(t.RemoveAt(-1), nullptr);
  EXPECT_EQ(t.GetAt(2), nullptr);
  EXPECT_EQ(t.FindById(-1), nullptr);
  std::unique_ptr<CReserve> a = t.RemoveAt(0);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->m_nId, 257);

  t.RemoveAll();
  EXPECT_EQ(t.GetCount(), 0);
  // The counter stays at 259. Starting again at 257 would let a stored pair that still names a
  // removed definition match a new one.
  EXPECT_EQ(t.NewId(), 260) << "emptying the table keeps its counter";
}

TEST(ReserveArray, DefinitionCopiesAndClearsItsTitle) {
  CReserve r("T", 3, 1, 0x90, 257);
  // Copied before the title is cleared, so a title shared between the two would show up empty in
  // the copy. The copy also carries the same id.
  CReserve copy(r);
  r.ClearTitle();
  EXPECT_EQ(copy.m_strTitle, "T");
  EXPECT_EQ(copy.m_nImage, 3);
  EXPECT_EQ(copy.m_nPriority, 1);
  EXPECT_EQ(copy.m_dwActions, 0x90u);
  EXPECT_EQ(copy.m_nId, 257);
  EXPECT_EQ(r.m_strTitle, "");
  EXPECT_EQ(r.m_nId, 257);
}

TEST(ReservationPattern, WalksInOrderCopiesDeepAndEmptiesWithItsName) {
  CRsrvPat p("P");
  p.AddInfo(std::make_unique<CRsrvInfo>(300, 257));
  p.AddInfo(std::make_unique<CRsrvInfo>(301, 258));
  // A null pair is ignored: the walk below finds two pairs.
  p.AddInfo(nullptr);
  CRsrvPat copy(p);
  // Changed after the copy was made; if the copy shared its pairs, the walk would find 999 in
  // place of 257.
  p.m_list.front()->m_nReserve = 999;

  std::vector<std::pair<int, int>> seen;
  // GetNext returns the pair at pos and moves pos on, and pos turns false after the last pair.
  for (CRsrvPat::POSITION pos = copy.GetHeadPosition(); pos;) {
    const CRsrvInfo* info = copy.GetNext(pos);
    seen.emplace_back(info->m_nPlaceUniqueId, info->m_nReserve);
  }
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{300, 257}, {301, 258}})) << "the copy owns its own pairs";
  EXPECT_EQ(copy.m_strName, "P");

  p.RemoveAll();
  EXPECT_EQ(p.GetCount(), 0u);
  EXPECT_EQ(p.m_strName, "");
  CRsrvPat::POSITION end = p.GetHeadPosition();
  EXPECT_FALSE(end);
  // Asking at the end position gives null, so a walk over an empty pattern does no harm.
  EXPECT_EQ(p.GetNext(end), nullptr);
  EXPECT_FALSE(CRsrvPat().GetHeadPosition());
}
