// The wizard's listing rules on a small tree, the entry images, the
// pattern index after a deletion and the query's date check.
#include <gtest/gtest.h>

#include <array>

#include "dialogs/core/ConfirmRules.h"
#include "store/DocFixture.h"

namespace {

struct Tables {
  std::array<CReserveArray, 18> byKind;
  ReserveTableOf Of() const {
    return [this](int kind) -> const CReserveArray* {
      return kind >= 0 && kind < 18 ? &byKind[static_cast<size_t>(kind)] : nullptr;
    };
  }
};

}  // namespace

// Rooms 3 and 4 of the fixture, a room 5 and a closed room 21, with
// definitions of priority A (icon 1) and C (icon 4).
TEST(ConfirmPlaceRows, FilterClosedRoomsMissingDefinitionsAndSkipMarks) {
  qvtest::DocFixture f;
  f.BuildTree();
  CItemArray& tree = f.doc.GetPlaceTree();
  const int room5 = tree.AddItemDefaults(1, 5, 0, "FABC", "ROOM5", KIND_CONFERENCE, 0);
  const int room21 = tree.AddItemDefaults(1, 21, 0, "FABC", "ROOM21", KIND_CONFERENCE, 0);
  Tables t;
  const int a = t.byKind[KIND_CONFERENCE].Add("A", 1, 0, 0);
  const int c = t.byKind[KIND_CONFERENCE].Add("C", 4, 2, 0);
  tree.SetReservation(2, a);
  tree.SetReservation(3, c);
  tree.SetReservation(room5, 9999);  // its definition was deleted
  tree.SetReservation(room21, a);
  using Rows = std::vector<std::pair<int, int>>;
  const auto rows = [&](int filter) {
    Rows out;
    for (const auto& r : ConfirmPlaceRows(tree, t.Of(), filter)) out.emplace_back(r.treeIndex, r.stateImage);
    return out;
  };
  EXPECT_EQ(rows(1), (Rows{{2, 4}}));          // "A-B": priority C left out
  EXPECT_EQ(rows(4), (Rows{{2, 4}, {3, 7}}));  // "A-E" lists it; room 21 never
  tree.SetFlagBits(3, PATROL_SKIP_ONCE, PATROL_SKIP_ONCE);
  EXPECT_EQ(rows(4), (Rows{{2, 4}, {3, kConfirmStateSkipped}}));
  EXPECT_EQ(ConfirmPlaceStateImage(tree, room5, t.Of()), kConfirmStateSkipped);
  EXPECT_EQ(ConfirmPlaceStateImage(tree, 1, t.Of()), -1);
  EXPECT_EQ(ConfirmPlacePath(tree, 2), "CONF - ROOM3");
}

TEST(ConfirmRules, EntryImagesByKindReadAndText) {
  struct Row {
    int kind;
    DWORD flags;
    int lines;
    int image;
  } rows[] = {
      {KIND_BINARY_MAIL_TO_SEND, 0, 3, 13}, {KIND_SENT_BINARY_MAIL, 0, 0, 13}, {KIND_SENT_MAIL, ITEM_READ, 3, 11},
      {KIND_FORWARDED_MAIL, 0, 0, 11},      {KIND_MAIL_TO_SEND, 0, 0, 12},     {KIND_POST_TO_SEND, 0, 2, 12},
      {KIND_MAIL_TO_FORWARD, 0, 2, 12},     {KIND_MESSAGE, ITEM_READ, 2, 4},   {KIND_MESSAGE, 0, 2, 7},
      {KIND_MESSAGE, ITEM_READ, 0, 10},
  };
  for (const Row& r : rows) {
    CItem item;
    item.m_nKind = r.kind;
    item.m_dwFlags = r.flags;
    item.m_nLines = r.lines;
    EXPECT_EQ(ConfirmEntryImage(item), r.image) << r.kind << " " << r.flags << " " << r.lines;
  }
  CItem entry;
  entry.m_nReserve = ENTRY_RSV_READ;
  EXPECT_EQ(ConfirmEntryStateImage(entry), 3);
  entry.m_dwFlags = PATROL_SKIP_ONCE;
  EXPECT_EQ(ConfirmEntryStateImage(entry), kConfirmStateSkipped);
}

TEST(ConfirmRules, PatternIndexAfterDelete) {
  struct Row {
    int count, current, deleted, next;
    bool apply;
  } rows[] = {
      {1, 0, 0, 0, false},  // a single pattern is never deleted
      {3, 2, 0, 1, false},  // one before the current: the index follows it
      {3, 0, 2, 0, false},  // one after: nothing moves
      {3, 1, 1, 1, true},   // the current one: its successor takes its place
      {3, 2, 2, 1, true},   // the current last one: the one before
      {3, 1, 5, 1, false},  // outside the list
  };
  for (const Row& r : rows) {
    const PatternAfterDelete after = PatternIndexAfterDelete(r.count, r.current, r.deleted);
    EXPECT_EQ(after.current, r.next) << r.count << r.current << r.deleted;
    EXPECT_EQ(after.apply, r.apply) << r.count << r.current << r.deleted;
  }
}

TEST(ConfirmRules, QueryDatesAndTheirFocus) {
  struct Row {
    int mode;
    const char* from;
    const char* to;
    bool ok;
    DateFocus focus;
  } rows[] = {
      {1, "2026/01/02", "2026/03/04", true, DateFocus::kNone},
      {1, "2026/03/04", "2026/03/04", false, DateFocus::kFrom},  // equal dates
      {1, "2026/03/05", "2026/03/04", false, DateFocus::kFrom},
      {1, "2026/03/04", "", false, DateFocus::kTo},  // only the second missing
      {1, "", "2026/03/04", false, DateFocus::kFrom},
      {1, "2026/13/40", "2026/03/04", false, DateFocus::kFrom},
      {1, "2026/01/02", "abc", false, DateFocus::kTo},
      {1, "", "", false, DateFocus::kFrom},
      {0, "abc", "", true, DateFocus::kNone},  // other modes do not look
      {2, "", "2026/13/40", true, DateFocus::kNone},
  };
  for (const Row& r : rows) {
    const QueryDatesCheck check = QueryDatesValid(r.mode, r.from, r.to);
    EXPECT_EQ(check.ok, r.ok) << r.mode << " " << r.from << " " << r.to;
    EXPECT_EQ(check.focus, r.focus) << r.mode << " " << r.from << " " << r.to;
  }
  EXPECT_TRUE(PriorityWithinFilter(0, 0));
  EXPECT_FALSE(PriorityWithinFilter(1, 0));
  EXPECT_TRUE(PriorityWithinFilter(4, 4));
  EXPECT_FALSE(PriorityWithinFilter(-1, 4));
}
