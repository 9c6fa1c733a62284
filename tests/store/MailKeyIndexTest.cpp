// The mail folders' key index of one listing: the first folder holding a
// key wins, within it the last entry with that key, and the marks of a
// listing cut short go again.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/MailKeyIndex.h"

namespace {

int Add(CItemArray& list, const char* key) {
  CItem item;
  item.m_nKind = KIND_RECEIVED_MAIL;
  std::snprintf(item.m_szKey, sizeof item.m_szKey, "%s", key);
  CItemRecord rec;
  rec.m_nIndex = 0;
  rec.m_pItem = &item;
  rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_KEY;
  return list.AppendItem(&rec);
}

TEST(MailKeyIndex, FirstFolderLastEntryAndMarksTakenBack) {
  CItemArray a, b;
  for (CItemArray* l : {&a, &b}) l->AddItemDefaults(-1, 0, 0, "", "head", -2, 0);
  const int a1 = Add(a, "KEY00001");
  const int a2 = Add(a, "KEY00001");  // the later one of the same folder
  Add(a, "");
  const int b1 = Add(b, "KEY00001");
  const int b2 = Add(b, "KEY00002");

  CMailKeyIndex index;
  EXPECT_FALSE(index.IsBuilt());
  index.Build({&a, &b});
  EXPECT_TRUE(index.FlagListed("KEY00001"));
  EXPECT_TRUE(index.FlagListed("KEY00002"));
  EXPECT_FALSE(index.FlagListed("KEY00003"));
  EXPECT_FALSE(index.FlagListed(""));
  EXPECT_FALSE(a.GetFlags(a1) & ITEM_LISTED);
  EXPECT_TRUE(a.GetFlags(a2) & ITEM_LISTED);
  EXPECT_FALSE(b.GetFlags(b1) & ITEM_LISTED);
  EXPECT_TRUE(b.GetFlags(b2) & ITEM_LISTED);

  index.ClearMarks();
  EXPECT_FALSE(a.GetFlags(a2) & ITEM_LISTED);
  EXPECT_FALSE(b.GetFlags(b2) & ITEM_LISTED);
  index.Clear();
  EXPECT_FALSE(index.IsBuilt());
}

}  // namespace
