/*
 * Checks the image value chosen for an item and the mapping between template numbers, list indexes
 * and combo box positions. The functions under test take no document argument, so each test first
 * creates a FakeDocument and changes its user id, template list or default quote setting to steer
 * them. The image test runs from a table; the template test asks the same questions without a list
 * and then with one.
 */
#include <gtest/gtest.h>

#include "store/ItemArray.h"
#include "store/ItemImages.h"
#include "store/TemplateLookup.h"
#include "support/FakeDocument.h"

using qvtest::FakeDocument;

TEST(SubItemImage, ImageBitsByKindAndState) {
  FakeDocument doc;
  doc.userId = "ABC01234";
  CItem conference;
  conference.m_nKind = KIND_CONFERENCE;
  CItem board;
  board.m_nKind = KIND_FORUM_BOARD;
  struct Case {
    const char* what;
    int kind;
    DWORD flags;
    int lines;
    const char* id;
    const char* key;
    const CItem* place;
    bool hasChild;
    int image;
  };
  // Every expected value contains 0x02, and the other bits add to it. A library file without text
  // gives 0x16: 0x02, 0x10 for the library file and 0x04 for the missing text. Binary mail with no
  // lines gives 0x92, without the 0x04.
  const Case cases[] = {
      {"library file with text", KIND_LIB_TEXT, 0, 3, "", "", &conference, false, 0x12},
      {"library file without text", KIND_LIB_JPEG, 0, 0, "", "", &conference, false, 0x16},
      {"gone message", KIND_MESSAGE, ITEM_GONE, 3, "ABC01234", "", &conference, false, 0x02},
      {"message without text", KIND_MESSAGE, 0, 0, "XYZ00000", "", &conference, false, 0x06},
      {"own message without comments is marked", KIND_MESSAGE, 0, 3, "ABC01234", "", &conference, false, 0x82},
      {"own message with comments is not", KIND_MESSAGE, 0, 3, "ABC01234", "", &conference, true, 0x02},
      {"own message on a board is not", KIND_MESSAGE, 0, 3, "ABC01234", "", &board, false, 0x02},
      {"mail to send", KIND_MAIL_TO_SEND, 0, 0, "", "", nullptr, false, 0x22},
      {"binary mail to send", KIND_BINARY_MAIL_TO_SEND, 0, 0, "", "", nullptr, false, 0x22},
      {"upload", KIND_UPLOAD, 0, 0, "", "", nullptr, false, 0x42},
      {"send status waiting", KIND_SEND_STATUS, 0, 0, "", "", nullptr, false, 0x82},
      {"send status done", KIND_SEND_STATUS, ITEM_GONE, 0, "", "", nullptr, false, 0x02},
      {"received mail on the host with text", KIND_RECEIVED_MAIL, 0, 3, "", "M123", nullptr, false, 0x82},
      {"received mail on the host without text", KIND_RECEIVED_MAIL, 0, 0, "", "M123", nullptr, false, 0x86},
      {"received binary mail on the host", KIND_RECEIVED_MAIL, CONTENT_BINARY, 0, "", "M123", nullptr, false, 0x92},
      {"received mail without a key", KIND_RECEIVED_MAIL, 0, 3, "", "", nullptr, false, 0x02},
      {"other kinds", KIND_FOLDER, 0, 0, "", "", nullptr, false, 0x02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CItem item(0, -1, 1, 0, c.id, "T", c.kind, c.lines, FILETIME{}, c.key, "", 0, 0, 1);
    item.m_dwFlags = c.flags;
    // Any index other than -1 counts as a first comment here; no item with index 2 has to exist.
    if (c.hasChild) item.m_nFirstChild = 2;
    EXPECT_EQ(GetSubItemImage(item, TRUE, c.place), c.image);
    // Clearing 0x80 must be the only difference: 0x86 becomes 0x06, while 0x16 stays as it is.
    EXPECT_EQ(GetSubItemImage(item, FALSE, c.place), c.image & ~0x80) << "0x80 only with the own-mark argument";
  }
}

TEST(TemplateLookup, ComboPositionsAndQuoteSetting) {
  FakeDocument doc;
  CItemArray templates;
  templates.AddItemDefaults(-1, 0, 0, "", "TEMPLATES", KIND_TEMPLATE_PLACE, 0);
  // The header has index 0, so the templates get indexes 1 and 2. That leaves 0 free to mean that
  // no template was found.
  int a = templates.AddItemDefaults(0, 5, 0, "", "A", KIND_TEMPLATE, 0);
  int b = templates.AddItemDefaults(0, 9, 0, "", "B", KIND_TEMPLATE, 0);
  templates.SetFlagBits(b, TEMPLATE_QUOTE, TEMPLATE_QUOTE);

  // No list to open.
  EXPECT_EQ(FindTemplateIndex(5), 0);
  // With no list, position 2 falls back to -1, the default, and number 5 falls back to position 1,
  // where the default is shown.
  EXPECT_EQ(TemplateNumberAtComboIndex(2), -1);
  EXPECT_EQ(ComboIndexOfTemplateNumber(5), 1);
  EXPECT_FALSE(TemplateQuotesSelection(9));

  doc.templates = &templates;
  EXPECT_EQ(FindTemplateIndex(0), 0);
  EXPECT_EQ(FindTemplateIndex(5), a);
  EXPECT_EQ(FindTemplateIndex(9), b);
  EXPECT_EQ(FindTemplateIndex(7), 0) << "absent";
  EXPECT_EQ(TemplateNumberAtComboIndex(0), 0);
  EXPECT_EQ(TemplateNumberAtComboIndex(1), -1);
  // Positions 0 and 1 are taken by the numbers 0 and -1, so templates start at position 2: list
  // index 1, number 5, is position 2.
  EXPECT_EQ(TemplateNumberAtComboIndex(2), 5);
  EXPECT_EQ(TemplateNumberAtComboIndex(3), 9);
  EXPECT_EQ(ComboIndexOfTemplateNumber(0), 0);
  EXPECT_EQ(ComboIndexOfTemplateNumber(-1), 1);
  EXPECT_EQ(ComboIndexOfTemplateNumber(5), 2);
  EXPECT_EQ(ComboIndexOfTemplateNumber(9), 3);
  EXPECT_EQ(ComboIndexOfTemplateNumber(7), 1) << "an absent template shows as the default";
  EXPECT_TRUE(TemplateQuotesSelection(9));
  EXPECT_FALSE(TemplateQuotesSelection(5));
  EXPECT_FALSE(TemplateQuotesSelection(0));
  // Numbers 0 and -1 name no template of their own, so their answer follows the document's
  // setting; number 0 gave false just before this change.
  doc.defaultQuote = true;
  EXPECT_TRUE(TemplateQuotesSelection(0));
  EXPECT_TRUE(TemplateQuotesSelection(-1));
  EXPECT_EQ(doc.openTemplateLists(), 0) << "every open list was released";
}
