/*
 * Checks how KeyComboText turns an accelerator entry into menu text, and that the default
 * accelerator table loads the same way twice. The first test runs a table of entries built by Key
 * and compares whole strings, so the order of modifiers and the "+" signs count as much as the
 * key's name. The second compares two loads field by field.
 */
#include <gtest/gtest.h>

#include "store/KeyNames.h"
#include "support/TempDir.h"

namespace {

// Sets just the two fields that the text is made from, the flags and the key; the command stays
// unset.
ACCEL Key(BYTE flags, WORD key) {
  ACCEL a;
  a.fVirt = flags;
  a.key = key;
  return a;
}

}  // namespace

// With FVIRTKEY the code is a virtual key and Shift is shown, so VK_F1 + 4 under three modifiers
// gives "Alt+Ctrl+Shift+F5". Without it the code is a character, printed as it stands and without
// "Shift+". A key with no name still keeps its modifiers, hence the bare "Shift+".
TEST(KeyNames, ComboTexts) {
  struct Case {
    const char* name;
    ACCEL accel;
    std::string want;
  } cases[] = {
      {"all modifiers in order", Key(FVIRTKEY | FALT | FCONTROL | FSHIFT, VK_F1 + 4), "Alt+Ctrl+Shift+F5"},
      {"plain virtual key", Key(FVIRTKEY, VK_RETURN), "Enter"},
      {"left arrow", Key(FVIRTKEY, VK_LEFT), qvtest::Sjis("←")},
      {"up arrow", Key(FVIRTKEY | FCONTROL, VK_UP), "Ctrl+" + qvtest::Sjis("↑")},
      {"right arrow", Key(FVIRTKEY, VK_RIGHT), qvtest::Sjis("→")},
      {"down arrow", Key(FVIRTKEY, VK_DOWN), qvtest::Sjis("↓")},
      {"digit", Key(FVIRTKEY, '7'), "7"},
      {"letter", Key(FVIRTKEY | FCONTROL, 'N'), "Ctrl+N"},
      {"code 0x40", Key(FVIRTKEY, 0x40), "-"},
      {"numeric pad", Key(FVIRTKEY, VK_NUMPAD0 + 9), "Num 9"},
      {"numeric pad operators", Key(FVIRTKEY, VK_DIVIDE), "Num /"},
      {"separator", Key(FVIRTKEY, VK_SEPARATOR), "Separator"},
      {"F24", Key(FVIRTKEY, VK_F24), "F24"},
      {"scroll lock", Key(FVIRTKEY, VK_SCROLL), "Scroll"},
      {"print screen", Key(FVIRTKEY, VK_SNAPSHOT), "PrintScreen"},
      {"page down", Key(FVIRTKEY, VK_NEXT), "PageDown"},
      {"shift key itself has no name", Key(FVIRTKEY | FSHIFT, VK_SHIFT), "Shift+"},
      {"code 0x92 has no name", Key(FVIRTKEY, 0x92), ""},
      {"unassigned code 0x2A", Key(FVIRTKEY, 0x2A), ""},
      {"huge code", Key(FVIRTKEY, 0xFFFF), ""},
      {"character key", Key(FCONTROL, 'a'), "Ctrl+a"},
      {"shift is not shown for character keys", Key(FSHIFT | FALT, '!'), "Alt+!"},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyComboText(c.accel), c.want) << c.name;
}

TEST(KeyNames, DefaultAcceleratorsReplaceTheOldTable) {
  // Three stale F1 entries go in first: a loader that appended would leave n + 3 entries, and the
  // size check would fail.
  std::vector<ACCEL> table(3, Key(FVIRTKEY, VK_F1));
  int n = LoadDefaultAccelerators(table);
  EXPECT_EQ(n, static_cast<int>(table.size()));
  std::vector<ACCEL> again;
  EXPECT_EQ(LoadDefaultAccelerators(again), n);
  ASSERT_EQ(again.size(), table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(again[i].fVirt, table[i].fVirt);
    EXPECT_EQ(again[i].key, table[i].key);
    EXPECT_EQ(again[i].cmd, table[i].cmd);
  }
}
