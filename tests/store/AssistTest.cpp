/*
 * Checks the address book entry with its fixed-width fields, and the mail rule that decides from
 * title, name, ID and content kind whether a mail is taken. Texts are Shift_JIS, where the second
 * byte of a pair can equal an ASCII letter or a backslash, so many cases are about not cutting or
 * matching half a character. Three of the tests walk a table and print the name of the failing
 * case. The tests share no state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/Assist.h"
#include "store/IDInfo.h"
#include "store/Item.h"
#include "support/FakeDocument.h"
#include "support/TempDir.h"

using qvtest::Sjis;

// The nickname holds 16 bytes and the ID 75, but a pair is never split to fill them. "A" and eight
// kanji make 17 bytes; a plain cut at 16 would leave half of the last kanji, so "A" and seven
// kanji, 15 bytes, remain. A lone lead byte at the end goes even when the text is short enough.
TEST(AddressBookEntry, FieldsKeepWholeCharactersWithinTheirWidths) {
  struct Case {
    const char* name;
    std::string nick, id;
    std::string wantNick, wantId;
  };
  const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
  const std::string kanji8 = Sjis("漢字漢字漢字漢字");  // 16 bytes
  const std::vector<Case> cases = {
      {"a nickname of 20 bytes keeps its first 16", twenty, "ABC01234", twenty.substr(0, 16), "ABC01234"},
      {"a pair that would end at byte 17 is left out", "A" + kanji8, "X", "A" + kanji8.substr(0, 14), "X"},
      {"16 bytes of pairs fit exactly", kanji8, "X", kanji8, "X"},
      {"an ID of 80 bytes keeps 75", "N", std::string(80, 'a'), "N", std::string(75, 'a')},
      {"an ID whose 75th byte is a lead byte keeps 74", "N", std::string(74, 'a') + Sjis("表"), "N",
       std::string(74, 'a')},
      {"a lone lead byte at the end is dropped", "AB\x95", "X", "AB", "X"},
  };
  for (const Case& c : cases) {
    CIDInfo e(c.nick, c.id, "memo");
    EXPECT_EQ(std::string(e.m_szName), c.wantNick) << c.name;
    EXPECT_EQ(std::string(e.m_szID), c.wantId) << c.name;
    EXPECT_EQ(e.m_strMemo, "memo");
  }
  CIDInfo e("N", "ID", "M");
  e.Clear();
  EXPECT_EQ(std::string(e.m_szName), "");
  EXPECT_EQ(std::string(e.m_szID), "");
  EXPECT_EQ(e.m_strMemo, "");
}

// The values differ from the defaults before the copy, so a member the copy missed would show. The
// default kinds 0x1830 are the bits 0x10, 0x20, 0x800 and 0x1000 together, the same four values
// that ContentKindOf gives below.
TEST(MailRule, DefaultsCopyAndReset) {
  CAssist a;
  EXPECT_EQ(a.m_dwKinds, 0x1830u);
  EXPECT_EQ(a.m_nFolder, 0);
  EXPECT_EQ(a.m_bEnabled, TRUE);
  a.m_strTitle = "T";
  a.m_strName = "N";
  a.m_strID = "I";
  a.m_dwKinds = 0x10;
  a.m_nFolder = 3;
  a.m_bEnabled = FALSE;
  CAssist b(a);
  EXPECT_EQ(b.m_strTitle, "T");
  EXPECT_EQ(b.m_strName, "N");
  EXPECT_EQ(b.m_strID, "I");
  EXPECT_EQ(b.m_dwKinds, 0x10u);
  EXPECT_EQ(b.m_nFolder, 3);
  EXPECT_EQ(b.m_bEnabled, FALSE);
  a.Reset();
  EXPECT_EQ(a.m_strTitle, "");
  EXPECT_EQ(a.m_strID, "");
  EXPECT_EQ(a.m_dwKinds, 0x1830u);
  EXPECT_EQ(a.m_nFolder, 0);
  EXPECT_EQ(a.m_bEnabled, TRUE);
}

// An empty condition holds for any text, the others must occur in theirs, and the mail's kind must
// share a bit with the rule's kinds. The search compares whole characters: katakana "ア" followed
// by "B" is the bytes 0x83 0x41 0x42, which contain "AB" from the second byte on, yet the
// condition "AB" must not match there.
TEST(MailRule, Matches) {
  struct Case {
    const char* name;
    std::string title, nameCond, id;  // the rule's conditions
    DWORD kinds;
    std::string mailTitle, mailName, mailId;
    DWORD mailKind;
    BOOL want;
  };
  const std::string hyou = Sjis("表示について");  // 0x95 0x5C ...
  const std::vector<Case> cases = {
      {"no conditions and text kinds take every text mail", "", "", "", 0x10, "x", "y", "z", 0x10, TRUE},
      {"no conditions and text kinds take no binary mail", "", "", "", 0x10, "x", "y", "z", 0x20, FALSE},
      {"a title condition in the middle of the title", "IDE", "", "", 0x1830, "AN IDEA", "", "", 0x10, TRUE},
      {"a title condition missing from the title", "IDX", "", "", 0x1830, "AN IDEA", "", "", 0x10, FALSE},
      {"the search is case-sensitive", "idea", "", "", 0x1830, "AN IDEA", "", "", 0x10, FALSE},
      {"a condition equal to a kanji's trail byte 0x5C does not match", "\\", "", "", 0x1830, hyou, "", "", 0x10,
       FALSE},
      {"a condition equal to the trail byte 'A' of katakana does not match", "A", "", "", 0x1830, Sjis("ア"), "", "",
       0x10, FALSE},
      {"the same letter after the pair does match", "A", "", "", 0x1830, Sjis("アA"), "", "", 0x10, TRUE},
      {"a condition starting inside a pair does not match", Sjis("ア").substr(1) + "B", "", "", 0x1830, Sjis("アB"), "",
       "", 0x10, FALSE},
      {"a kanji condition matches the kanji", Sjis("示"), "", "", 0x1830, hyou, "", "", 0x10, TRUE},
      {"a condition ending in a lead byte does not match half a pair", "X\x95", "", "", 0x1830, "X" + Sjis("表"), "",
       "", 0x10, FALSE},
      {"a condition ending in a lead byte matches the same lone byte at the end", "X\x95", "", "", 0x1830, "AX\x95", "",
       "", 0x10, TRUE},
      {"a name condition", "", "Taro", "", 0x1830, "t", "Yamada Taro", "", 0x10, TRUE},
      {"a name condition missing", "", "Jiro", "", 0x1830, "t", "Yamada Taro", "", 0x10, FALSE},
      {"an ID condition", "", "", "ABC", 0x1830, "t", "n", "XABC01234", 0x10, TRUE},
      {"an ID condition missing", "", "", "ABD", 0x1830, "t", "n", "XABC01234", 0x10, FALSE},
      {"all three must hold", "IDE", "Taro", "ABD", 0x1830, "AN IDEA", "Taro", "ABC01234", 0x10, FALSE},
      {"all three holding and the kind allowed", "IDE", "Taro", "ABC", 0x1830, "AN IDEA", "Taro", "ABC01234", 0x1000,
       TRUE},
      {"a kind outside the rule's kinds", "IDE", "", "", 0x20, "AN IDEA", "", "", 0x10, FALSE},
      {"a condition longer than the text", "AN IDEA!", "", "", 0x1830, "AN IDEA", "", "", 0x10, FALSE},
  };
  for (const Case& c : cases) {
    CAssist a;
    a.m_strTitle = c.title;
    a.m_strName = c.nameCond;
    a.m_strID = c.id;
    a.m_dwKinds = c.kinds;
    EXPECT_EQ(a.Matches(c.mailTitle, c.mailName, c.mailId, c.mailKind), c.want) << c.name;
  }
}

// Bits such as 0x2 and 0x4 do not count as a kind, and 0x1000 wins over 0x10 when both are set.
// The result is a single bit, fit to be passed to Matches.
TEST(MailRule, ContentKindOfAMail) {
  EXPECT_EQ(CAssist::ContentKindOf(0), 0x10u) << "a mail without content bits is text";
  EXPECT_EQ(CAssist::ContentKindOf(0x2 | 0x4), 0x10u);
  EXPECT_EQ(CAssist::ContentKindOf(0x20 | 0x2), 0x20u);
  EXPECT_EQ(CAssist::ContentKindOf(0x800), 0x800u);
  EXPECT_EQ(CAssist::ContentKindOf(0x1000 | 0x10), 0x1000u);
}

TEST(MailRule, DescriptionBytes) {
  // The open document knows one mail folder, number 4.
  struct Doc : qvtest::FakeDocument {
    CItem folder;
    // Number 9 finds no folder here, and its description must then read like that of folder 0,
    // which moves nothing.
    CItem* FindMailFolderByNumber(int number) override { return number == 4 ? &folder : nullptr; }
  } doc;
  doc.folder.SetTitle(Sjis("仕事").c_str());

  struct Case {
    const char* name;
    int folder;
    std::string title, nameCond, id;
    std::string want;
  };
  // Each condition adds a piece ending in "含まれて" and the sentence closes with "いる場合"; a rule
  // without conditions therefore shows the bare ending.
  const std::vector<Case> cases = {
      {"folder 0 and only a title condition", 0, "abc", "", "", Sjis("変更なし (もし題名に 'abc' が含まれている場合)")},
      {"a folder that exists", 4, "abc", "", "", Sjis("仕事 へ移動 (もし題名に 'abc' が含まれている場合)")},
      {"a folder that no longer exists", 9, "", "", "ABC", Sjis("変更なし (もしIDに 'ABC' が含まれている場合)")},
      {"the conditions follow each other in the order title, name, ID", 0, "T", "N", "I",
       Sjis("変更なし (もし題名に 'T' が含まれて名前に 'N' が含まれてIDに 'I' が含まれている場合)")},
      {"no condition at all", 0, "", "", "", Sjis("変更なし (もしいる場合)")},
  };
  for (const Case& c : cases) {
    CAssist a;
    a.m_nFolder = c.folder;
    a.m_strTitle = c.title;
    a.m_strName = c.nameCond;
    a.m_strID = c.id;
    // The old text must be replaced, not appended to.
    std::string out = "stale";
    a.GetDescription(&out);
    EXPECT_EQ(out, c.want) << c.name;
  }
}
