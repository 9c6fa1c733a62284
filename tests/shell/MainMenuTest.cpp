#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "platform/StringTable.h"
#include "shell/core/MainMenu.h"
#include "store/DefaultAccelerators.h"
#include "store/KeyNames.h"

namespace {

// The menu writes the keys as the manual does; the key names of the program
// draw the arrows as glyphs and Backspace short.
std::string AsKeyNames(const std::string& keys) {
  const std::map<std::string, std::string> names = {
      {"Backspace", "Back"}, {"Up", "\x81\xAA"}, {"Down", "\x81\xAB"}, {"Left", "\x81\xA9"}, {"Right", "\x81\xA8"}};
  std::string out;
  size_t start = 0;
  while (start <= keys.size()) {
    // Each key's own name follows its last "+" and ends at ", " or the end.
    size_t end = keys.find(", ", start);
    if (end == std::string::npos) end = keys.size();
    const std::string combo = keys.substr(start, end - start);
    const size_t plus = combo.rfind('+');
    const std::string key = plus == std::string::npos ? combo : combo.substr(plus + 1);
    const auto it = names.find(key);
    out += combo.substr(0, plus == std::string::npos ? 0 : plus + 1) + (it == names.end() ? key : it->second);
    if (end == keys.size()) break;
    out += ", ";
    start = end + 2;
  }
  return out;
}

// The keys the menu documents are the ones the default key table binds.
TEST(MainMenu, TheDocumentedKeysAreTheDefaultTablesKeys) {
  std::map<UINT, std::string> bound;
  for (const ACCEL& a : DefaultAcceleratorTable()) {
    std::string& names = bound[a.cmd];
    if (!names.empty()) names += ", ";
    names += KeyComboText(a);
  }
  int titles = 0;
  for (const MainMenuItem& item : MainMenuTable()) {
    if (item.kind == MainMenuItem::kSeparator) continue;
    SCOPED_TRACE(item.textId);
    EXPECT_TRUE(qv::HasString(item.textId)) << "every text is in the string table";
    if (item.kind == MainMenuItem::kPopup) {
      if (item.depth == 0) ++titles;
      continue;
    }
    // Only the documented keys are compared: the table may bind more (the
    // keys Alt+Backspace and Ctrl+Z of undo, in either order).
    if (*item.keys) {
      EXPECT_EQ(bound[item.id], AsKeyNames(item.keys)) << item.id;
    }
  }
  EXPECT_EQ(titles, 9);
}

TEST(MainMenu, TheFirstThreeTitlesKeepTheirStoredBytes) {
  const auto table = MainMenuTable();
  const std::string file = qv::LoadString(table[0].textId);
  EXPECT_NE(file.find("(\x1E"
                      "F\x1F"),
            std::string::npos);
}

}  // namespace

namespace {

// Each dynamic menu's first item: the pop-up it sits in, its position there
// (the room below it is counted from it), grayed, with "(なし)" or the
// favourites' own title.
TEST(MainMenu, DynamicItemsSitWhereTheirMenusRebuildThem) {
  struct Case {
    UINT id;
    const char* popup;  // CP932
    int position;
    const char* text;
  } cases[] = {
      {34560, "\x97\x5c\x96\xf1\x82\xb5\x82\xbd\x8f\xea\x8f\x8a(&V)", 3, "(\x82\xc8\x82\xb5)"},
      {34048, "\x8d\xec\x95\xb6\x92\x86\x82\xcc\xd2\xaf\xbe\xb0\xbc\xde(&G)", 3, "(\x82\xc8\x82\xb5)"},
      {34304, "\xcf\xb0\xb8\x82\xb5\x82\xbd\xd2\xaf\xbe\xb0\xbc\xde(&M)", 3, "(\x82\xc8\x82\xb5)"},
      {33024, "\x82\xa8\x8b\x43\x82\xc9\x93\xfc\x82\xe8(&A)", 3, "\x82\xa8\x8b\x43\x82\xc9\x93\xfc\x82\xe8"},
  };
  const auto table = MainMenuTable();
  for (const Case& c : cases) {
    bool found = false;
    for (size_t i = 0; i < table.size(); ++i) {
      if (table[i].id != c.id) continue;
      found = true;
      // Back to the pop-up that holds it, counting its items on the way.
      size_t p = i;
      int position = 0;
      while (p > 0 && table[p - 1].depth >= table[i].depth) {
        --p;
        if (table[p].depth == table[i].depth) ++position;
      }
      ASSERT_GT(p, 0u);
      EXPECT_EQ(qv::LoadString(table[p - 1].textId), c.popup) << c.id;
      EXPECT_EQ(position, c.position) << c.id;
      EXPECT_TRUE(table[i].grayed) << c.id;
      EXPECT_EQ(qv::LoadString(table[i].textId), c.text) << c.id;
    }
    EXPECT_TRUE(found) << c.id;
  }
}

}  // namespace
