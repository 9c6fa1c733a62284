// The article index of a title list: what a listed title and time find in
// the list, and what a new one adds.
#include <gtest/gtest.h>

#include <string>

#include "patrol/areas/ForumBoards.h"
#include "platform/FileTime.h"
#include "store/Item.h"
#include "store/ItemArray.h"

namespace {

// Fills a CItemArray by hand, builds a CArticleTitles index over it and then feeds Store with
// numbers, days and titles, checking the outcome and the list after each call. At gives times that
// lie whole days apart, one day being 864000000000 ticks, so title and day together decide what
// counts as the same article. The calls share one list and one index, so their order matters: a
// title added by one call must be found by a later one.
FILETIME At(int day) { return qv::FromTicks(static_cast<uint64_t>(day) * 864000000000ull + 1); }

// Appends through a record whose mask names the four fields filled in here, and returns the index
// that the cases later compare with.
int AddEntry(CItemArray& list, int kind, int number, const std::string& title, FILETIME time) {
  CItem item;
  item.m_nKind = kind;
  item.m_nNumber = number;
  item.m_time = time;
  item.SetTitle(title.c_str());
  CItemRecord rec;
  rec.m_pItem = &item;
  rec.m_nIndex = 0;
  rec.m_dwMask = ITEM_FIELD_NUMBER | ITEM_FIELD_KIND | ITEM_FIELD_TIME | ITEM_FIELD_TITLE;
  return list.AppendItem(&rec);
}

}  // namespace

TEST(ArticleTitles, ListedTitlesFindTheLatestEntryOfTheirKeyAndAddTheRest) {
  CItemArray list;
  // The head goes in first, so the articles are expected at indexes above 0.
  list.AddItemDefaults(-1, 0, 0, "", "head", KIND_FOLDER, 0);
  const std::string longTitle(70, 'L');  // kept as its first 63 bytes
  const int first = AddEntry(list, KIND_MESSAGE, 1, "same title", At(1));
  const int later = AddEntry(list, KIND_MESSAGE, 2, "same title", At(1));
  const int otherDay = AddEntry(list, KIND_MESSAGE, 3, "same title", At(2));
  const int cut = AddEntry(list, KIND_MESSAGE, 4, longTitle, At(1));
  const int folder = AddEntry(list, KIND_SUBFOLDER, 5, "a folder", At(1));
  ASSERT_GT(first, 0);
  ASSERT_GT(folder, cut);

  // The index is made after the list is filled, so these entries must be found without having gone
  // through Store.
  CArticleTitles titles(&list);
  struct Case {
    const char* what;
    int number;
    std::string title;
    int day;
    CArticleTitles::Outcome outcome;
    int index;  // -1: a new entry at the end
  };
  const Case cases[] = {
      {"the later of two entries of one key", 2, "same title", 1, CArticleTitles::Known, later},
      {"a new number for it", 7, "same title", 1, CArticleTitles::Renumbered, later},
      {"the same title on another day", 3, "same title", 2, CArticleTitles::Known, otherDay},
      {"a long title by its stored form", 4, longTitle + "more", 1, CArticleTitles::Known, cut},
      {"a folder's title is no article", 5, "a folder", 1, CArticleTitles::Added, -1},
      {"a new title", 8, "new title", 3, CArticleTitles::Added, -1},
      {"and again", 8, "new title", 3, CArticleTitles::Known, -2},
  };
  // Holds the index of the last added entry for the case marked -2: number 8 is added under "new
  // title", and the same call again must return that same entry.
  int added = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int index = -1;
    EXPECT_EQ(titles.Store(c.number, At(c.day), c.title, "ABC01234", true, 1, &index), c.outcome);
    if (c.index == -1) {
      EXPECT_EQ(index, list.GetCount() - 1);
      added = index;
    } else {
      EXPECT_EQ(index, c.index == -2 ? added : c.index);
    }
    // The number just stored must be in the list whatever the outcome; after Renumbered the later
    // entry holds 7 instead of 2.
    EXPECT_EQ(list.GetNumber(index), c.number);
  }
  EXPECT_EQ(list.GetNumber(first), 1) << "the earlier entry of the key is left alone";
  EXPECT_EQ(list.GetKind(list.GetCount() - 1), KIND_MESSAGE);
  EXPECT_EQ(list.GetId(list.GetCount() - 1), "ABC01234");

  // Enough new titles to make the index grow; each is found again after.
  for (int n = 0; n < 300; ++n) {
    int index = -1;
    // Day 10 occurs nowhere above, so none of these 300 titles can match an older entry.
    ASSERT_EQ(titles.Store(1000 + n, At(10), "title " + std::to_string(n), "", false, 1, &index),
              CArticleTitles::Added);
  }
  for (int n = 0; n < 300; ++n) {
    int index = -1;
    ASSERT_EQ(titles.Store(1000 + n, At(10), "title " + std::to_string(n), "", false, 1, &index), CArticleTitles::Known)
        << n;
  }
}
