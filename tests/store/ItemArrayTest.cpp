/*
 * Exercises the item list, a flat array of records tied into a tree by parent, sibling and
 * first-child indexes, together with the flags it keeps on its place and the notices it sends to
 * the document. Many tests start from PlaceList, which attaches a list to a place and puts a head
 * at index 0; the indexes that Add returns then serve as parents for further records. Structural
 * tests read the result through Children, which checks the links in both directions while it walks
 * them. Tests that count notices create the FakeDocument before the list and clear it once the
 * setup calls are no longer of interest.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <variant>

#include "platform/StringTable.h"
#include "platform/Sync.h"
#include "store/ItemArray.h"
#include "support/FakeDocument.h"
#include "support/TempDir.h"

using qvtest::FakeDocument;
using qvtest::Sjis;

namespace {

// With the same high half, times order by the low value alone: Ft(10) is earlier than Ft(20).
FILETIME Ft(uint32_t low, uint32_t high = 0x01C00000) { return FILETIME{low, high}; }

// A list that belongs to a place (attached the way a load attaches it).
struct PlaceList {
  explicit PlaceList(int placeKind = KIND_CONFERENCE) {
    place.m_nKind = placeKind;
    place.SetTitle("PLACE");
    qvtest::TempDir dir;
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_EQ(list.Load(dir.file("none.idx"), &place), 0);
    head = list.AddItemDefaults(-1, 0, 0, "P", "HEAD", placeKind, 0);
  }
  // Lines defaults to 0, which means an entry without text. Tests of the unread state must pass a
  // line count, since only an entry with a body makes the place unread.
  int Add(int parent, int number, int kind = KIND_MESSAGE, int lines = 0, const char* title = "T") {
    return list.AddItemDefaults(parent, number, 0, "ID", title, kind, lines);
  }
  // Declared before the list so that it is destroyed after it. The list writes flags to this very
  // object, so a PlaceList must not be copied.
  CItem place;
  CItemArray list;
  int head = -1;
};

// The sibling chain below parent, checked both ways.
std::vector<int> Children(const CItemArray& list, int parent) {
  std::vector<int> out;
  // For a parent without children this stays -1, which is then also the answer expected from
  // GetLastChild.
  int prev = -1;
  for (int c = list.GetFirstChild(parent); c != -1; c = list.GetNextSibling(c)) {
    EXPECT_EQ(list.GetParent(c), parent);
    EXPECT_EQ(list.GetPrevSibling(c), prev);
    out.push_back(c);
    prev = c;
    // A chain that loops back on itself would never reach -1. The walk stops once it has collected
    // more entries than the list holds, and the failed checks report the damage.
    if (out.size() > static_cast<size_t>(list.GetCount())) break;
  }
  EXPECT_EQ(list.GetLastChild(parent), prev);
  return out;
}

}  // namespace

TEST(ItemListStructure, AddItemLinksChildrenInOrderAndGivesIds) {
  PlaceList p;
  // The initialisers run from left to right, so the indexes are a 1, b 2, a1 3, a2 4 and b1 5.
  // Adding children to a after b exists shows that sibling order comes from the links and not from
  // adjacent indexes.
  int a = p.Add(0, 1), b = p.Add(0, 2), a1 = p.Add(a, 3), a2 = p.Add(a, 4), b1 = p.Add(b, 5);
  EXPECT_EQ(Children(p.list, 0), (std::vector<int>{a, b}));
  EXPECT_EQ(Children(p.list, a), (std::vector<int>{a1, a2}));
  EXPECT_EQ(Children(p.list, b), (std::vector<int>{b1}));
  EXPECT_EQ(p.list.GetParent(0), -1);
  EXPECT_EQ(p.list.GetUniqueId(0), 257) << "the first id given is 257";
  // The head took 257, and the five records after it took 258 to 262 in the order they were added.
  EXPECT_EQ(p.list.GetUniqueId(b1), 262);
  // As a parent, -1 stands for the level above the head: it leads to index 0, or to -1 when the
  // list is empty, as checked at the end.
  EXPECT_EQ(p.list.GetFirstChild(-1), 0);
  EXPECT_EQ(p.list.AddItemDefaults(99, 1, 0, "", "", -3, 0), -1) << "a parent that is not there";
  // The head and five records; the refused call added nothing.
  EXPECT_EQ(p.list.GetCount(), 6);
  EXPECT_TRUE(p.list.m_bDirty);

  CItemArray empty;
  EXPECT_EQ(empty.GetFirstChild(-1), -1);
}

TEST(ItemListStructure, UniqueIdsNeverGiveZeroAndNeverFindTheUnsetId) {
  CItemArray list;
  // The counter is raised before it is returned. From -1 it would reach 0, the value of a record
  // without an id, so it moves on to 1.
  list.m_nNextUniqueId = -1;
  EXPECT_EQ(list.NextUniqueId(), 1) << "-1 becomes 1, skipping 0";
  EXPECT_EQ(list.NextUniqueId(), 2);
  PlaceList p;
  p.Add(0, 1);
  p.Add(0, 2);
  EXPECT_EQ(p.list.FindByUniqueId(0), -1);
}

TEST(ItemListStructure, AddForumAddsTheFourSubPlacesWithTheirTitles) {
  CItemArray tree;
  tree.AddItemDefaults(-1, 0, 0, "", "NIFTY-Serve", KIND_ROOT, 0);
  // One call adds five records: the forum itself and its sub-places, each carrying the forum's id.
  int forum = tree.AddForum(0, "FTEST", "Test forum");
  EXPECT_EQ(tree.GetKind(forum), KIND_FORUM);
  std::vector<int> subs = Children(tree, forum);
  // Stops the test here on a wrong count, because the loop below indexes subs up to 3.
  ASSERT_EQ(subs.size(), 4u);
  const struct {
    int kind;
    const char* title;
  } expected[] = {{4, "お知らせ"}, {5, "掲示板"}, {2, "電子会議"}, {3, "ﾗｲﾌﾞﾗﾘ"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(tree.GetKind(subs[i]), expected[i].kind);
    // The list holds its texts in Shift_JIS, so the expected titles are converted before they are
    // compared.
    EXPECT_EQ(tree.GetTitle(subs[i]), Sjis(expected[i].title));
    EXPECT_EQ(tree.GetId(subs[i]), "FTEST");
  }
  // Reservation actions count from 1 while the strings start at the first id, hence the minus one.
  EXPECT_EQ(qv::LoadString(IDS_ENTRY_RESERVATION_FIRST + ENTRY_RSV_DELETE - 1), Sjis("このﾒｯｾｰｼﾞを削除する"));
}

TEST(ItemListStructure, AppendItemUsesTheMaskAndKeepsTheListsState) {
  FakeDocument doc;
  PlaceList p;
  int parent = p.Add(0, 10, KIND_MESSAGE, 3);
  doc.Clear();
  // Adding the parent, which has text, already set this cache. While it is set no further unread
  // notice is sent, so it is cleared to let the append below send its own.
  p.list.m_bHasUnread = FALSE;

  // Number 11, the title, the kind and the 4 lines are selected by the mask below. Offset 50 and
  // the name are not, and must come out as defaults.
  CItem src(7, 7, 11, 50, "ABC01234", "REPLY", KIND_POST_TO_SEND, 4, Ft(5), "", "NAME", 1, 2, 999);
  src.m_nNext = 3;  // stale links of the source never reach the list
  src.m_nFirstChild = 2;
  src.m_nReserve = 6;
  src.m_nPatrol = 9;
  src.m_strFilePath = "not selected";
  CItemRecord rec;
  // For AppendItem this is the parent of the new record; for UpdateItem it is the record to
  // change.
  rec.m_nIndex = parent;
  rec.m_pItem = &src;
  // NEXT and FIRST_CHILD are selected although their values in src are stale. The list has to put
  // its own links in their place, or the tree would point at unrelated records.
  rec.m_dwMask = ITEM_FIELD_NUMBER | ITEM_FIELD_KIND | ITEM_FIELD_RESERVE | ITEM_FIELD_TITLE | ITEM_FIELD_LINES |
                 ITEM_FIELD_PATROL | ITEM_FIELD_NEXT | ITEM_FIELD_FIRST_CHILD | ITEM_FIELD_LIST_VALUE;
  // This value belongs to the list and not to the record: it ends up in m_nLastNumber.
  rec.m_nListValue = 77;
  int index = p.list.AppendItem(&rec);
  ASSERT_EQ(index, 2);
  EXPECT_EQ(p.list.m_nLastNumber, 77);
  // The record is changed by the call: the list value leaves the mask, while the parent, previous
  // and id fields that the list filled in are added to it.
  EXPECT_FALSE(rec.m_dwMask & ITEM_FIELD_LIST_VALUE) << "the list value is taken out of the mask";
  EXPECT_TRUE(rec.m_dwMask & ITEM_FIELD_PARENT);
  EXPECT_TRUE(rec.m_dwMask & ITEM_FIELD_PREV);
  EXPECT_TRUE(rec.m_dwMask & ITEM_FIELD_UNIQUE_ID);
  EXPECT_EQ(src.m_nUniqueId, p.list.GetUniqueId(index)) << "the caller reads the id back from its item";
  EXPECT_EQ(src.m_nParent, parent);
  EXPECT_EQ(Children(p.list, parent), (std::vector<int>{index}));
  EXPECT_EQ(p.list.GetFirstChild(index), -1);
  EXPECT_EQ(p.list.GetNumber(index), 11);
  EXPECT_EQ(p.list.GetBodyOffset(index), 0) << "unselected: default";
  EXPECT_EQ(p.list.GetName(index), "");
  EXPECT_EQ(p.list.GetFilePath(index), "");
  // The selected reservation makes the entry pending, and the post kind counts it as outgoing.
  // AppendItem carries both over to the place's flags, and the patrol number to the place as well.
  EXPECT_EQ(p.list.m_nFirstPending, index);
  EXPECT_TRUE(p.place.m_dwFlags & PLACE_HAS_PENDING);
  EXPECT_EQ(p.place.m_nPatrol, 9);
  EXPECT_EQ(p.list.m_nOutgoing, 1);
  EXPECT_TRUE(p.place.m_dwFlags & PLACE_HAS_OUTGOING);
  ASSERT_EQ(doc.unreadCalls().size(), 1u) << "an unread entry with a body was appended";
  EXPECT_EQ(doc.unreadCalls()[0].place, &p.place);
  EXPECT_TRUE(doc.unreadCalls()[0].unread);

  // With no record at 55 to serve as parent, nothing is appended.
  rec.m_nIndex = 55;
  EXPECT_EQ(p.list.AppendItem(&rec), -1);
}

TEST(ItemListStructure, UpdateItemCopiesSelectedFieldsButNeverTheLinks) {
  PlaceList p;
  int a = p.Add(0, 1), b = p.Add(0, 2);
  CItem src;
  src.SetTitle("NEW");
  // Followed literally, these links would hang a below its own sibling b and name a as its own
  // next record. The link bits are in the mask, and the unchanged child list at the end shows that
  // they are ignored.
  src.m_nParent = b;
  src.m_nNext = a;
  src.m_nPatrol = 4;
  CItemRecord rec;
  rec.m_nIndex = a;
  rec.m_pItem = &src;
  rec.m_dwMask = ITEM_FIELD_TITLE | ITEM_FIELD_PATROL | ITEM_FIELD_LINKS;
  p.list.UpdateItem(&rec);
  EXPECT_EQ(p.list.GetTitle(a), "NEW");
  // The number was not selected, so the default number of src does not replace it.
  EXPECT_EQ(p.list.GetNumber(a), 1);
  EXPECT_EQ(p.place.m_nPatrol, 4);
  EXPECT_EQ(Children(p.list, 0), (std::vector<int>{a, b}));
}

TEST(ItemListStructure, DeleteItemUnlinksRenumbersAndKeepsCounts) {
  PlaceList p;
  int a = p.Add(0, 1), b = p.Add(0, 2), c = p.Add(0, 3), b1 = p.Add(b, 4), d = p.Add(0, 5, KIND_MAIL_TO_SEND);
  (void)c;
  (void)b1;
  // The outgoing count is raised by hand here, to match the mail to send at d.
  p.list.AddOutgoing();
  p.list.ToggleMark(a);
  p.list.SetReservation(d, ENTRY_RSV_POST);
  EXPECT_EQ(p.list.m_nFirstPending, d);

  // Valid indexes run from 0 to count - 1, so the count itself is the first one to refuse.
  const int count = p.list.GetCount();
  EXPECT_FALSE(p.list.DeleteItem(count)) << "an index equal to the count";
  EXPECT_FALSE(p.list.DeleteItem(-1));
  EXPECT_EQ(p.list.GetCount(), count);
  // The refusing path must give its lock back too; one left held would block the next thread that
  // uses the list.
  EXPECT_EQ(qv::HeldCriticalSections(), 0);

  EXPECT_TRUE(p.list.DeleteItem(a));  // marked, first child of the head
  EXPECT_EQ(p.list.m_nMarked, 0);
  EXPECT_FALSE(p.place.m_dwFlags & PLACE_HAS_MARKED);
  // Indexes after a moved down by one.
  EXPECT_EQ(p.list.GetNumber(1), 2);
  // The indexes were a 1, b 2, c 3, b1 4 and d 5. Without a they become b 1, c 2, b1 3 and d 4,
  // and every stored link has to follow, the first pending index included.
  EXPECT_EQ(Children(p.list, 0), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(Children(p.list, 1), (std::vector<int>{3}));
  EXPECT_EQ(p.list.m_nFirstPending, 4) << "the pending index follows its entry";
  EXPECT_TRUE(p.list.DeleteItem(4));  // outgoing and pending
  EXPECT_EQ(p.list.m_nOutgoing, 0);
  EXPECT_FALSE(p.place.m_dwFlags & PLACE_HAS_OUTGOING);
  EXPECT_EQ(p.list.m_nFirstPending, -1);
  EXPECT_FALSE(p.place.m_dwFlags & PLACE_HAS_PENDING);
}

TEST(ItemListStructure, DeletingARecordWithChildrenKeepsTheTreeWhole) {
  PlaceList p;
  int a = p.Add(0, 1), b = p.Add(0, 2), c = p.Add(0, 3);
  int b1 = p.Add(b, 4), b2 = p.Add(b, 5), b11 = p.Add(b1, 6);
  (void)a;
  (void)c;
  (void)b2;
  (void)b11;
  ASSERT_TRUE(p.list.DeleteItem(b));
  // The children take b's place among its siblings.
  std::vector<int> top = Children(p.list, 0);
  ASSERT_EQ(top.size(), 4u);
  std::vector<int> numbers;
  for (int i : top) numbers.push_back(p.list.GetNumber(i));
  // Numbers are compared because the indexes have shifted. Records 4 and 5 stand where their
  // parent 2 was, between 1 and 3, and 6 is still below 4.
  EXPECT_EQ(numbers, (std::vector<int>{1, 4, 5, 3}));
  EXPECT_EQ(p.list.GetNumber(p.list.GetFirstChild(top[1])), 6);
  EXPECT_FALSE(p.list.DeleteItem(0)) << "the head keeps its records";
}

TEST(ItemListStructure, MoveItemAndAdoptComments) {
  PlaceList p;
  int m = p.Add(0, 10);
  int c1 = p.Add(0, 11), other = p.Add(0, 12), c2 = p.Add(0, 13);
  // The link holds the number of the message a comment answers. AdoptComments moves the records
  // linked to 10 below m and leaves the one linked to 99 where it is.
  p.list.SetLink(c1, 10);
  p.list.SetLink(c2, 10);
  p.list.SetLink(other, 99);
  EXPECT_TRUE(p.list.AdoptComments(m, 10));
  EXPECT_EQ(Children(p.list, 0), (std::vector<int>{m, other}));
  EXPECT_EQ(Children(p.list, m), (std::vector<int>{c1, c2}));
  EXPECT_FALSE(p.list.AdoptComments(m, 10)) << "nothing left to adopt";

  // The first argument is the new parent, the second the record to move. This call would make m
  // and c1 each other's ancestor, a loop that no walk over the tree could leave.
  EXPECT_FALSE(p.list.MoveItem(c1, m)) << "a record cannot go below its own child";
  EXPECT_FALSE(p.list.MoveItem(m, m));
  EXPECT_FALSE(p.list.MoveItem(other, 0)) << "the head stays";
  EXPECT_FALSE(p.list.MoveItem(99, c1));
  // A move takes the record out of its old chain as well, so c2 becomes the only child of m.
  EXPECT_TRUE(p.list.MoveItem(other, c1));
  EXPECT_EQ(Children(p.list, m), (std::vector<int>{c2}));
  EXPECT_EQ(Children(p.list, other), (std::vector<int>{c1}));
}

TEST(ItemListSearch, ReverseSearchesPreferTheNewestAndNeverTheHead) {
  PlaceList p;
  // The head shares number 5 with a and b, so a search running forward from index 0 would stop at
  // the wrong record.
  p.list.SetNumber(0, 5);
  int a = p.list.AddItem(0, 5, 0, "A", "SAME", KIND_MESSAGE, 0, Ft(10), "KEY1", "", 0, 0);
  int b = p.list.AddItem(0, 5, 0, "B", "SAME", KIND_RECEIVED_MAIL, 0, Ft(20), "KEY1", "", 0, 0);
  int c = p.list.AddItem(a, 6, 0, "C", "OTHER", KIND_MESSAGE, 0, Ft(30), "", "", 0, 0);
  // Both a and b match, and the search from the end meets b first. Adding the kind, or the kind
  // and the time, singles out a.
  EXPECT_EQ(p.list.FindByNumber(5), b);
  EXPECT_EQ(p.list.FindByNumberAndKind(5, KIND_MESSAGE), a);
  EXPECT_EQ(p.list.FindByNumberKindTime(5, Ft(10), KIND_MESSAGE), a);
  EXPECT_EQ(p.list.FindByNumberKindTime(5, Ft(11), KIND_MESSAGE), -1);
  EXPECT_EQ(p.list.FindByKey("KEY1"), b);
  EXPECT_EQ(p.list.FindByKey(""), -1) << "an empty key matches nothing";
  EXPECT_EQ(p.list.FindByTitleAndTime("SAME", Ft(10)), a);
  // From time 15 on only b at 20 qualifies. From 25 on nothing does: c is later, at 30, but has
  // another title.
  EXPECT_EQ(p.list.FindByTitleSince("SAME", Ft(15)), b);
  EXPECT_EQ(p.list.FindByTitleSince("SAME", Ft(25)), -1);
  EXPECT_EQ(p.list.FindByUniqueId(p.list.GetUniqueId(c)), c);
  EXPECT_EQ(p.list.FindByUniqueId(p.list.GetUniqueId(0)), -1) << "index 0 is never returned";
  CItem probe;
  probe.m_nNumber = 5;
  CItemRecord rec;
  rec.m_pItem = &probe;
  // Only masked fields are compared, so the empty title and default kind of the probe do not
  // prevent a match.
  rec.m_dwMask = ITEM_FIELD_NUMBER;
  EXPECT_EQ(p.list.FindMatching(&rec), b);
}

TEST(ItemListSearch, DepthFirstSearchesVisitChildrenBeforeLaterSiblings) {
  CItemArray tree;
  tree.AddItemDefaults(-1, 0, 0, "", "ROOT", KIND_ROOT, 0);
  int f1 = tree.AddItemDefaults(0, 0, 0, "", "F1", KIND_FOLDER, 0);
  int f2 = tree.AddItemDefaults(0, 0, 0, "", "F2", KIND_FOLDER, 0);
  // The records deep and late share id, kind and number. Going depth first, everything below f1
  // comes before f2, so deep wins, while a search from the end of the array would give late.
  int deep = tree.AddItemDefaults(f1, 7, 0, "MAIL", "DEEP", KIND_RECEIVED_MAIL_PLACE, 0);
  int late = tree.AddItemDefaults(f2, 7, 0, "MAIL", "LATE", KIND_RECEIVED_MAIL_PLACE, 0);
  int deeper = tree.AddItemDefaults(deep, 8, 0, "X", "DEEPER", KIND_MAIL_FOLDER, 0);
  tree.SetLink(deeper, 44);
  EXPECT_EQ(tree.FindByIdAndKind(0, "MAIL", KIND_RECEIVED_MAIL_PLACE), deep);
  // The first argument limits the search to what lies below that record, so starting at f2 hides
  // deep.
  EXPECT_EQ(tree.FindByIdAndKind(f2, "MAIL", KIND_RECEIVED_MAIL_PLACE), late);
  EXPECT_EQ(tree.FindByIdKindNumber(0, "X", KIND_MAIL_FOLDER, 8), deeper);
  EXPECT_EQ(tree.FindByTitle(0, "LATE"), late);
  EXPECT_EQ(tree.FindByTitle(deep, "LATE"), -1) << "only below the parent";
  EXPECT_EQ(tree.FindNumberInTree(0, 7), deep);
  EXPECT_EQ(tree.FindByLinkInTree(0, 44), deeper);
  EXPECT_EQ(tree.FindByTitle(-1, "ROOT"), 0) << "-1 searches from the top";
  EXPECT_EQ(tree.FindChildOfKind(0, KIND_FOLDER), f1);
  EXPECT_EQ(tree.FindChildOfKind(0, KIND_RECEIVED_MAIL_PLACE), -1) << "direct children only";
  EXPECT_EQ(tree.FindByTitle(99, "ROOT"), -1);
}

TEST(ItemListSearch, NextInThreadWalksDownThenAcrossThenUp) {
  // The tree is m1 with c1 and c11 nested below it, then m2 with the children post, c2 and post2
  // in that order.
  PlaceList p;
  int m1 = p.Add(0, 1), m2 = p.Add(0, 2);
  int c1 = p.Add(m1, 3), c11 = p.Add(c1, 4);
  int post = p.Add(m2, 0, KIND_POST_TO_SEND);
  int c2 = p.Add(m2, 5);
  int post2 = p.Add(m2, 0, KIND_POST_TO_SEND);
  EXPECT_EQ(p.list.NextInThread(0, FALSE), m1);
  EXPECT_EQ(p.list.NextInThread(m1, FALSE), c1);
  EXPECT_EQ(p.list.NextInThread(c1, FALSE), c11);
  EXPECT_EQ(p.list.NextInThread(c11, FALSE), m2) << "climbs to the nearest ancestor with a next sibling";
  // The answer is -1 although c2 is an ordinary message: m2 does not step past its first child to
  // a later one, and it has no next sibling to go to.
  EXPECT_EQ(p.list.NextInThread(m2, FALSE), -1) << "a post reservation as first child is passed over";
  EXPECT_EQ(p.list.NextInThread(post, FALSE), c2);
  EXPECT_EQ(p.list.NextInThread(post2, FALSE), -1);
  // With TRUE the step goes from one post reservation to the next and leaves out c2 between them.
  // From c1, which has no reservation to go to, the answer is -1.
  EXPECT_EQ(p.list.NextInThread(post, TRUE), post2);
  EXPECT_EQ(p.list.NextInThread(c1, TRUE), -1);
  EXPECT_EQ(p.list.NextInThread(99, FALSE), -1);
}

TEST(ItemListTitles, ReplyAndForwardTitles) {
  const std::string kanji = Sjis("漢");
  struct Case {
    const char* rule;
    std::string title;
    BOOL noFold;
    std::string expected;
    // 0 when a reply number was folded away, 1 in the other rows.
    int result;
  };
  // Replies are cut to 40 bytes. A 60-byte title becomes 63 with the prefix and keeps 37 of its
  // own; one of 61 is cut without getting a prefix. In the row with the pair, the prefix and 36
  // letters make 39 bytes, so the two-byte character would end at 41 and is dropped whole.
  const Case cases[] = {
      {"a numbered reply is folded", "RE^12:Hello", FALSE, "RE:Hello", 0},
      {"a starred number is folded too", "RE*3:x", FALSE, "RE:x", 0},
      {"noFold leaves the number, so the prefix is added", "RE^2:Hi", TRUE, "RE:RE^2:Hi", 1},
      {"a plain title gets the prefix", "Hello", FALSE, "RE:Hello", 1},
      {"an existing prefix is not doubled", "RE:Hello", FALSE, "RE:Hello", 1},
      {"RE^ without digits is not a number", "RE^:x", FALSE, "RE:RE^:x", 1},
      {"a 61-byte title keeps its first 40 bytes", std::string(61, 'a'), FALSE, std::string(40, 'a'), 1},
      {"a 60-byte title is prefixed, then cut", std::string(60, 'a'), FALSE, "RE:" + std::string(37, 'a'), 1},
      {"the cut never splits a pair", std::string(36, 'a') + kanji + "zz", FALSE, "RE:" + std::string(36, 'a'), 1},
      {"an empty title", "", FALSE, "RE:", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    PlaceList p;
    int i = p.Add(0, 1, KIND_MESSAGE, 0, c.title.c_str());
    std::string out;
    EXPECT_EQ(p.list.MakeReplyTitle(&out, i, c.noFold), c.result);
    EXPECT_EQ(out, c.expected);
  }
  PlaceList p;
  int a = p.Add(0, 1, KIND_MESSAGE, 0, "Hello"), b = p.Add(0, 2, KIND_MESSAGE, 0, "FW:Hello"),
      c = p.Add(0, 3, KIND_MESSAGE, 0, "Hey");
  std::string out;
  p.list.MakeForwardTitle(&out, a);
  EXPECT_EQ(out, "FW:Hello");
  p.list.MakeForwardTitle(&out, b);
  EXPECT_EQ(out, "FW:Hello");
  p.list.MakeForwardTitle(&out, c);
  EXPECT_EQ(out, "Hey") << "3 bytes or fewer get no prefix";
}

TEST(ItemListTitles, PathTextStopsAtTheTopOrAFolder) {
  CItemArray tree;
  tree.AddItemDefaults(-1, 0, 0, "", "NIFTY-Serve", KIND_ROOT, 0);
  int folder = tree.AddItemDefaults(0, 0, 0, "", "Folder", KIND_FOLDER, 0);
  int forum = tree.AddItemDefaults(folder, 0, 0, "", "Forum", KIND_FORUM, 0);
  int conf = tree.AddItemDefaults(forum, 0, 0, "", "Conf", KIND_CONFERENCE_FOLDER, 0);
  int room = tree.AddItemDefaults(conf, 0, 0, "", "Room", KIND_CONFERENCE, 0);
  int top = tree.AddItemDefaults(0, 0, 0, "", "Top", KIND_FORUM, 0);
  // The direct parent is always named. Climbing further ends at a folder or at index 0, so Folder
  // is missing here, yet it is the whole answer for forum, whose own parent it is.
  EXPECT_EQ(tree.GetPathText(room), "Forum / Conf");
  EXPECT_EQ(tree.GetPathText(top), "NIFTY-Serve") << "index 0 only as the record's own parent";
  EXPECT_EQ(tree.GetPathText(forum), "Folder");
  EXPECT_EQ(tree.GetPathText(0), "");
  EXPECT_EQ(tree.GetPathText(50), "");
}

// Each row builds one record in a fresh list and asks for its icon in the thread view. Kinds with
// an icon of their own come first; the later rows vary the read state, text, attachments and
// children of ordinary entries.
TEST(ItemListImages, IconIndexTable) {
  struct Case {
    const char* what;
    int kind;
    DWORD flags;
    int lines;
    const char* filePath;
    bool child;
    BOOL open;
    int image;
  };
  const Case cases[] = {
      {"mail to send", KIND_MAIL_TO_SEND, 0, 0, "", false, FALSE, 12},
      {"post with attachments", KIND_POST_TO_SEND, 0, 0, "a.txt", false, FALSE, 32},
      {"sent mail with uuencode", KIND_SENT_MAIL, ITEM_HAS_UUENCODE, 0, "", false, FALSE, 31},
      {"forwarded mail", KIND_FORWARDED_MAIL, 0, 0, "", false, FALSE, 11},
      {"open subfolder", KIND_SUBFOLDER, 0, 0, "", false, TRUE, 1},
      {"template", KIND_TEMPLATE, 0, 0, "", false, FALSE, 16},
      {"binary mail", KIND_BINARY_MAIL_TO_SEND, 0, 0, "", false, FALSE, 13},
      {"upload", KIND_UPLOAD, 0, 0, "", false, FALSE, 13},
      {"message shortcut", KIND_MESSAGE_SHORTCUT, 0, 0, "", false, FALSE, 21},
      {"send status done", KIND_SEND_STATUS, ITEM_GONE, 0, "", false, FALSE, 24},
      {"read leaf with text", KIND_RECEIVED_MAIL, ITEM_READ, 5, "", false, FALSE, 4},
      {"unread leaf with text", KIND_RECEIVED_MAIL, 0, 5, "", false, FALSE, 7},
      {"leaf without text", KIND_RECEIVED_MAIL, ITEM_READ, 0, "", false, FALSE, 10},
      {"read leaf with MIME parts", KIND_RECEIVED_MAIL, ITEM_READ | ITEM_HAS_MIME, 5, "", false, FALSE, 27},
      {"library file with its local file", KIND_LIB_BINARY, 0, 5, "x.lzh", false, FALSE, 30},
      {"read open node", KIND_MESSAGE, ITEM_READ, 5, "", true, TRUE, 3},
      {"unread closed node with attachment", KIND_MESSAGE, ITEM_HAS_UUENCODE, 5, "", true, FALSE, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A received-mail place keeps the special leaf rule of conference lists out of this table; the
    // next test covers that rule.
    PlaceList p(KIND_RECEIVED_MAIL_PLACE);
    int i = p.Add(0, 1, c.kind, c.lines);
    // The full mask replaces all the flags, so the record has exactly those of the row.
    p.list.SetFlagBits(i, c.flags, 0xFFFFFFFF);
    p.list.SetFilePath(i, c.filePath);
    if (c.child) p.Add(i, 2);
    EXPECT_EQ(p.list.GetIconIndex(i, c.open, TRUE), c.image);
  }
  // The send status without and with its time of sending.
  PlaceList p(KIND_OUTGOING_MAIL_PLACE);
  int s = p.Add(0, 1, KIND_SEND_STATUS);
  EXPECT_EQ(p.list.GetIconIndex(s, FALSE, TRUE), 22);
  // The second time is set directly on the record. Once it is there the icon goes from 22 to 23;
  // the finished status in the table, with ITEM_GONE, gives 24.
  p.list.GetAt(s)->m_time2 = Ft(1);
  EXPECT_EQ(p.list.GetIconIndex(s, FALSE, TRUE), 23);
}

TEST(ItemListImages, LeafRuleOfMessagesAndConferenceLists) {
  PlaceList conf(KIND_CONFERENCE);
  int m = conf.Add(0, 1, KIND_MESSAGE, 3);
  EXPECT_EQ(conf.list.GetIconIndex(m, FALSE, TRUE), 7) << "no child: a leaf";
  // An extra value above 0 makes the message a node even though no child is in the list yet.
  conf.list.SetExtra(m, 1);
  EXPECT_EQ(conf.list.GetIconIndex(m, FALSE, TRUE), 5) << "a message with comments on the host is a node";
  conf.Add(m, 2, KIND_MESSAGE, 3);
  // Neither the extra value nor the message child counts in this view; only the post reservation
  // added next turns the icon back to a node.
  EXPECT_EQ(conf.list.GetIconIndex(m, FALSE, FALSE), 7) << "outside the thread view a conference entry is a leaf";
  conf.Add(m, 0, KIND_POST_TO_SEND);
  EXPECT_EQ(conf.list.GetIconIndex(m, FALSE, FALSE), 5) << "unless a post reservation hangs below it";
  EXPECT_EQ(conf.list.GetIconIndex(99, FALSE, FALSE), -1);
}

TEST(ItemListState, UnreadCacheAndReadMarks) {
  FakeDocument doc;
  PlaceList p;
  int a = p.Add(0, 1, KIND_MESSAGE, 4);
  // The place is already known to be unread, so this second unread entry sends no notice.
  int a1 = p.Add(a, 2, KIND_MESSAGE, 4);
  EXPECT_EQ(doc.unreadCalls().size(), 1u) << "the place is marked unread once";
  EXPECT_TRUE(p.list.HasUnread(0));
  p.list.MarkRead(a);
  EXPECT_TRUE(p.list.HasUnread(0)) << "the comment below is still unread";
  EXPECT_EQ(doc.unreadCalls().size(), 1u);
  p.list.MarkRead(a1);
  EXPECT_FALSE(p.list.HasUnread(0));
  EXPECT_FALSE(p.list.m_bHasUnread) << "the answer for index 0 is stored back";
  ASSERT_EQ(doc.unreadCalls().size(), 2u);
  EXPECT_FALSE(doc.unreadCalls()[1].unread);

  // With the cache clear the answer is FALSE without a walk.
  p.list.GetAt(a1)->m_dwFlags = 0;
  EXPECT_FALSE(p.list.HasUnread(0));
  EXPECT_TRUE(p.list.HasUnread(a));

  p.list.NotifyUnread();
  p.list.NotifyUnread();
  EXPECT_EQ(doc.unreadCalls().size(), 3u) << "only the first notice reaches the document";

  doc.Clear();
  p.list.MarkAllRead();
  EXPECT_TRUE(p.list.IsRead(a1));
  ASSERT_EQ(doc.hints().size(), 1u);
  // Marking everything sends a single hint with no object attached, not one for each entry.
  EXPECT_EQ(doc.hints()[0].hint, 29u);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(doc.hints()[0].object));
  ASSERT_EQ(doc.unreadCalls().size(), 1u);
  EXPECT_FALSE(doc.unreadCalls()[0].unread);
}

TEST(ItemListState, NotifyAncestorsSendsOneHintPerLevel) {
  FakeDocument doc;
  PlaceList p;
  int a = p.Add(0, 1), a1 = p.Add(a, 2), a11 = p.Add(a1, 3);
  doc.Clear();
  // The walk starts at the entry itself and ends at the head, so three nested records give four
  // hints, with the indexes 3, 2, 1 and 0.
  p.list.NotifyAncestors(a11);
  std::vector<FakeDocument::HintCall> hints = doc.hints();
  ASSERT_EQ(hints.size(), 4u);
  const int expected[] = {a11, a1, a, 0};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(hints[i].hint, 25u);
    const auto* h = std::get_if<CEntryHint>(&hints[i].object);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->place, &p.place);
    EXPECT_EQ(h->index, expected[i]);
    EXPECT_EQ(h->keep, TRUE);
  }
}

TEST(ItemListState, MarksAndOutgoingCountsDriveThePlaceFlags) {
  PlaceList p;
  int a = p.Add(0, 1), b = p.Add(0, 2), c = p.Add(0, 3);
  p.list.ToggleMark(a);
  p.list.SetMark(b);
  // Marking a marked entry again must not count it twice, or the place would keep its flag after
  // the last mark is gone.
  p.list.SetMark(b);
  EXPECT_EQ(p.list.m_nMarked, 2);
  EXPECT_TRUE(p.place.m_dwFlags & PLACE_HAS_MARKED);
  EXPECT_TRUE(p.list.IsMarked(a));
  EXPECT_FALSE(p.list.IsMarked(c));
  EXPECT_FALSE(p.list.IsMarked(0));
  EXPECT_FALSE(p.list.IsMarked(99));
  p.list.ClearMarks();
  EXPECT_EQ(p.list.m_nMarked, 0);
  EXPECT_FALSE(p.list.IsMarked(b));
  EXPECT_FALSE(p.place.m_dwFlags & PLACE_HAS_MARKED);
  p.list.ToggleMark(c);
  p.list.m_nMarked = 0;  // out of step: unmarking does not go below 0
  p.list.ToggleMark(c);
  EXPECT_EQ(p.list.m_nMarked, 0);

  p.list.AddOutgoing();
  p.list.AddOutgoing();
  EXPECT_TRUE(p.place.m_dwFlags & PLACE_HAS_OUTGOING);
  // Two entries are outgoing, so the flag survives the first removal and falls with the second. A
  // third one leaves the count at 0.
  p.list.RemoveOutgoing();
  EXPECT_TRUE(p.place.m_dwFlags & PLACE_HAS_OUTGOING);
  p.list.RemoveOutgoing();
  EXPECT_FALSE(p.place.m_dwFlags & PLACE_HAS_OUTGOING);
  p.list.RemoveOutgoing();
  EXPECT_EQ(p.list.m_nOutgoing, 0);
}

TEST(ItemListState, ReservationsKeepTheFirstPendingIndex) {
  PlaceList p;
  int a = p.Add(0, 1), b = p.Add(0, 2), c = p.Add(0, 3);
  p.list.SetReservation(c, ENTRY_RSV_READ);
  EXPECT_EQ(p.list.m_nFirstPending, c);
  EXPECT_TRUE(p.place.m_dwFlags & PLACE_HAS_PENDING);
  p.list.SetReservation(a, ENTRY_RSV_READ_COMMENTS);
  EXPECT_EQ(p.list.m_nFirstPending, a);
  // Setting a reservation can only lower the first pending index, and b lies behind a. Clearing
  // the entry it points at forces a new search, which then finds b.
  p.list.SetReservation(b, ENTRY_RSV_DELETE);
  EXPECT_EQ(p.list.m_nFirstPending, a) << "only lowered";
  p.list.ClearReservation(a);
  EXPECT_EQ(p.list.m_nFirstPending, b) << "recomputed";
  p.list.SetReservation(0, 33);  // the head holds the place's patrol action, not a reservation
  EXPECT_EQ(p.list.GetReservation(0), 33);
  EXPECT_EQ(p.list.m_nFirstPending, b);
  p.list.ClearReservation(b);
  p.list.ClearReservation(c);
  EXPECT_EQ(p.list.m_nFirstPending, -1);
  EXPECT_FALSE(p.place.m_dwFlags & PLACE_HAS_PENDING);
  // Sets the index and the place's flag without any reservation behind them. FindFirstPending
  // looks at the records themselves and still answers -1, since the value 33 on the head does not
  // count.
  p.list.SetFirstPending(2);
  EXPECT_TRUE(p.place.m_dwFlags & PLACE_HAS_PENDING);
  EXPECT_EQ(p.list.FindFirstPending(), -1);
  EXPECT_EQ(p.list.GetReservation(99), -1);
}

TEST(ItemListState, FieldsReadTogetherMatchTheirOwnGetters) {
  PlaceList p;
  const int a = p.Add(0, 7, KIND_CONFERENCE);
  p.list.SetReservation(a, ENTRY_RSV_READ);
  p.list.SetFlagBits(a, PLACE_SET_READ_POINTER, PLACE_SET_READ_POINTER);
  p.list.GetAt(a)->m_nExtra = 12;
  // The indexes cover both sides of the range, the head and an ordinary record, because GetFields
  // must give the same fallback values as the single getters.
  for (const int index : {-1, 0, a, p.list.GetCount(), 1000}) {
    const CItemArray::Fields f = p.list.GetFields(index);
    EXPECT_EQ(f.kind, p.list.GetKind(index)) << index;
    EXPECT_EQ(f.number, p.list.GetNumber(index)) << index;
    EXPECT_EQ(f.extra, p.list.GetExtra(index)) << index;
    EXPECT_EQ(f.reservation, p.list.GetReservation(index)) << index;
    EXPECT_EQ(f.flags, p.list.GetFlags(index)) << index;
  }
  // Fixed values catch a mistake that GetFields and the getters might share.
  EXPECT_EQ(p.list.GetFields(a).number, 7);
  EXPECT_EQ(p.list.GetFields(a).extra, 12);
}

TEST(ItemListState, IsNewFollowsThePatrolCounterAndNewDefinition) {
  FakeDocument doc;
  doc.patrolCounter = 10;
  doc.newDefinition = 2;
  PlaceList p;
  struct Case {
    int patrol;
    BOOL isNew;
  };
  // With the counter at 10 and a definition of 2, entries from patrol 8 to 10 are new. 7 is too
  // old, and 11 lies ahead of the counter.
  for (Case c : {Case{10, TRUE}, Case{8, TRUE}, Case{7, FALSE}, Case{11, FALSE}}) {
    int i = p.Add(0, c.patrol);
    p.list.GetAt(i)->m_nPatrol = c.patrol;
    EXPECT_EQ(p.list.IsNew(i), c.isNew) << "patrol " << c.patrol;
  }
  // Patrol 10 is within the range, so only the special case for index 0 can make this FALSE.
  p.list.GetAt(0)->m_nPatrol = 10;
  EXPECT_FALSE(p.list.IsNew(0)) << "the head is never new";
}

TEST(ItemListState, AccessorsOutsideTheListAnswerEmpty) {
  PlaceList p;
  // The list holds just the head, so 1 is the first index past its end.
  for (int bad : {-5, -1, 1, 1000}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(p.list.GetAt(bad), nullptr);
    EXPECT_EQ(p.list.GetParent(bad), -1);
    EXPECT_EQ(p.list.GetNumber(bad), -1);
    EXPECT_EQ(p.list.GetFlags(bad), 0u);
    EXPECT_EQ(p.list.GetTitle(bad), "");
    EXPECT_EQ(p.list.GetUserID(bad), "");
    EXPECT_FALSE(p.list.IsRead(bad));
    EXPECT_FALSE(p.list.HasUnread(bad));
    EXPECT_EQ(p.list.GetLastChild(bad), -1);
    EXPECT_EQ(p.list.SetFlagBits(bad, 1, 1), 0u);
    // These calls must do nothing for a bad index; the count and the number of marks are checked
    // after the loop.
    p.list.SetTitle(bad, "x");
    p.list.ToggleMark(bad);
    p.list.MarkRead(bad);
  }
  EXPECT_EQ(p.list.GetCount(), 1);
  EXPECT_EQ(p.list.m_nMarked, 0);
}

TEST(ItemListState, TextSettersCutLikeTheRecord) {
  PlaceList p;
  int a = p.Add(0, 1);
  // The text is 64 bytes long and its last character takes two. The result has 62 bytes, so the
  // cut removes that character whole instead of leaving half of it.
  p.list.SetTitle(a, (std::string(62, 'x') + Sjis("漢")).c_str());
  EXPECT_EQ(p.list.GetTitle(a), std::string(62, 'x'));
  p.list.SetId(a, "1234567890123");
  EXPECT_EQ(p.list.GetId(a), "123456789012");
  p.list.SetName(a, std::string(50, 'n').c_str());
  EXPECT_EQ(p.list.GetName(a).size(), 39u);
  // Unlike the id, title and name, the user id is kept at full length.
  p.list.SetUserID(a, std::string(300, 'u'));
  EXPECT_EQ(p.list.GetUserID(a).size(), 300u);
}
