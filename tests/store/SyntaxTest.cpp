/*
 * Runs the store's text rules over tables of inputs and expected results: user IDs, service
 * passwords, forum short names, dial strings and number ranges. The tests share no state. The
 * forum-name check also raises a message box when it rejects a name, so its test holds a
 * RecordingUi to collect the boxes, while the others look at return values and one message text.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/StringTable.h"
#include "store/Syntax.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"

// The rows pin the shape as three capitals and then five digits. ABCD1234 and AB123456 have the
// right length of eight and fail on the split alone.
TEST(Syntax, UserIds) {
  struct Case {
    const char* id;
    bool ok;
  } cases[] = {
      {"ABC12345", true},  {"abc12345", false}, {"ABC1234", false},  {"ABC123456", false},
      {"ABCD1234", false}, {"AB123456", false}, {"ABC1234X", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUserID(c.id) != FALSE, c.ok) << c.id;
  // The explicit length keeps the NUL as an eighth byte. Built from a plain literal, the string
  // would end after seven characters and fail for its length instead.
  EXPECT_FALSE(IsValidUserID(std::string("ABC1234\0", 8))) << "a NUL is no digit";
}

TEST(Syntax, ServicePasswords) {
  struct Case {
    const char* name;
    std::string pw;
    bool ok;
  } cases[] = {
      {"letter, digit and symbol", "abc12!", true},
      {"blank inside is allowed", "ab 12!", true},
      {"24 bytes", "abcdefghij1234567890!@#$", true},
      {"letters only", "abcdefgh", false},
      {"no symbol", "abc123", false},
      {"a blank is no symbol", "abc 123", false},
      {"no digit", "abc!!!", false},
      {"ends in a blank", "abc12! ", false},
      {"5 bytes", "ab1!x", false},
      {"25 bytes", "abcdefghij1234567890!@#$%", false},
      {"byte above 0x7E", "abc12!\xb1", false},
      {"control byte", "abc12!\t", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidServicePassword(c.pw) != FALSE, c.ok) << c.name;
  EXPECT_EQ(qv::LoadString(IDS_BAD_SERVICE_PASSWORD),
            qvtest::Sjis("ﾊﾟｽﾜｰﾄﾞが正しくありません。ﾊﾟｽﾜｰﾄﾞの長さは6文字以上24文字以下にし、"
                         "NIFTY-Serveの指定する英字と数字と記号の3種類を必ず使用ししてください。"))
      << "its message, as the callers show it";
}

TEST(Syntax, ForumShortNamesAndTheirMessage) {
  qvtest::RecordingUi ui;
  EXPECT_TRUE(IsValidForumShortName("FSOFT1"));
  EXPECT_TRUE(IsValidForumShortName("")) << "an empty name passes";
  EXPECT_TRUE(ui.boxes().empty());
  EXPECT_FALSE(IsValidForumShortName("fsoft"));
  EXPECT_FALSE(IsValidForumShortName("F-SOFT"));
  // This is the third rejected name, and each rejection adds one box, hence the three boxes below.
  // The two accepted names add none.
  EXPECT_FALSE(IsValidForumShortName("\x82\x60"));  // full-width A
  auto boxes = ui.boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, qvtest::Sjis("ﾌｫｰﾗﾑの略名が正しくありません"));
  // The mask keeps the icon bits of the box type, so the choice of buttons does not matter here.
  EXPECT_EQ(boxes[0].type & 0xF0, MB_ICONEXCLAMATION);
}

// Area codes are compared without their leading zero, so 03 equals 3. When they differ, a separate
// 0 and the stripped area code go before the number: 03 dialled from 045 gives "0 3 1234-5678".
TEST(Syntax, DialNumbers) {
  struct Case {
    const char* name;
    const char* number;
    const char* area;
    const char* prefix;
    const char* own;
    const char* want;
  } cases[] = {
      {"another area", "1234-5678", "03", "", "045", "0 3 1234-5678"},
      {"same area with and without trunk zero", "1234-5678", "03", "", "3", "1234-5678"},
      {"prefix", "1234", "06", "0,", "06", "0, 1234"},
      {"prefix and another area", "1234", "6", "9", "03", "9 0 6 1234"},
      {"no area code", "1234", "", "", "03", "1234"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildDialNumber(c.number, c.area, c.prefix, c.own), c.want) << c.name;
  EXPECT_FALSE(BuildDialNumber("12\r34", "", "", "")) << "CR would end the modem command";
  EXPECT_FALSE(BuildDialNumber("1234", "03\n", "", ""));
  // The length of 2 carries the NUL into the prefix, which a plain literal would lose.
  EXPECT_FALSE(BuildDialNumber("1234", "", std::string("0\0", 2), ""));
  EXPECT_FALSE(BuildDialNumber("1234", "03", "", "\r"));
}

// INT_MAX followed by INT_MIN guards the test for a run: adding one to INT_MAX overflows, and a
// wrapped result would join the two numbers.
TEST(Syntax, NumberRanges) {
  struct Case {
    const char* name;
    std::vector<int> numbers;
    const char* want;
  } cases[] = {
      {"runs and single numbers", {1, 2, 3, 5, 7, 8}, "1-3,5,7-8"},
      {"single number", {42}, "42"},
      {"two consecutive numbers", {4, 5}, "4-5"},
      {"gaps only", {1, 3, 5}, "1,3,5"},
      {"run in the middle", {1, 4, 5, 6, 9}, "1,4-6,9"},
      {"largest int then a smaller one", {INT_MAX, INT_MIN}, "2147483647,-2147483648"},
      {"none", {}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatNumberRanges(c.numbers.data(), static_cast<int>(c.numbers.size())), c.want) << c.name;
}
