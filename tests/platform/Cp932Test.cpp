/*
 * Checks the conversion between CP932 and UTF-8 in its two styles. The lenient functions turn any
 * input into text and put a mark where a character is bad, while the strict ones give no result
 * and report the byte offset of the first bad character. IsValidUtf8 and kFffd serve the lenient
 * tests, which must yield well-formed output even from garbage.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Cp932.h"

namespace {

// Every byte of s forms valid UTF-8 (no overlong forms, no surrogates checked here).
bool IsValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    // The leading bits give the length of the sequence. A continuation byte such as 0x82 matches
    // none of the patterns, gets 0 and is refused.
    size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    // The length is checked before the loop below, so a cut sequence at the end is never read past
    // the string.
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// U+FFFD, the replacement character, as UTF-8.
const std::string kFffd = "\xef\xbf\xbd";

}  // namespace

TEST(Cp932, LenientConversionMarksDanglingLeadByte) {
  // The literals are split because a hex escape swallows each hex digit after it: \xa0B would be
  // read as one number.
  EXPECT_EQ(qv::Cp932ToUtf8("A\x82\xa0"
                            "B\x82"),
            "A\xe3\x81\x82"
            "B\xef\xbf\xbd");
}

TEST(Cp932, LenientToUtf8ReplacesEachBadCharacterAndKeepsTheRest) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"bytes 0x80, 0xA0 and 0xFD-0xFF are no characters",
       "\x80"
       "a\xa0\xfd\xfe\xff",
       kFffd + "a" + kFffd + kFffd + kFffd + kFffd},
      {"a lead byte before a byte that cannot trail keeps that byte", "\x81 x", kFffd + " x"},
      {"an unassigned pair is one bad character", "\x85\x40Z", kFffd + "Z"},
      {"half-width katakana are single bytes", "\xb1\xdf", "\xef\xbd\xb1\xef\xbe\x9f"},
      {"trail byte 0x5C stays inside its kanji", "\x95\x5c", "\xe8\xa1\xa8"},
      {"0x5C and 0x7E are ASCII", "\\~", "\\~"},
      {"empty text", "", ""},
  };
  for (const Case& c : cases) {
    std::string got = qv::Cp932ToUtf8(c.in);
    EXPECT_EQ(got, c.out) << c.name;
    EXPECT_TRUE(IsValidUtf8(got)) << c.name;
  }
}

// 128 lead bytes with 256 trail bytes each go through as one string. A trail byte that is kept may
// begin the next character, so only the validity of the output is checked and not its text.
TEST(Cp932, LenientToUtf8OfEveryPairIsValidUtf8) {
  std::string all;
  for (int lead = 0x80; lead <= 0xFF; ++lead)
    for (int trail = 0; trail <= 0xFF; ++trail) {
      all += static_cast<char>(lead);
      all += static_cast<char>(trail);
    }
  EXPECT_TRUE(IsValidUtf8(qv::Cp932ToUtf8(all)));
}

TEST(Cp932, OutputLongerThanTheEstimateIsComplete) {
  // Half-width katakana take three UTF-8 bytes for one; bad bytes as many.
  std::string kana(100000, '\xb1');
  std::string utf8 = qv::Cp932ToUtf8(kana);
  ASSERT_EQ(utf8.size(), 300000u);
  // The last character starts at 299,997, three bytes before the end; a result cut or left
  // unfilled there would show.
  EXPECT_EQ(utf8.substr(299997), "\xef\xbd\xb1");
  EXPECT_EQ(qv::Cp932ToUtf8(std::string(50000, '\x80')).size(), 150000u);
  EXPECT_EQ(qv::Cp932ToUtf8Strict(kana)->size(), 300000u);
  EXPECT_EQ(qv::Utf8ToCp932(std::string(30000, '\xff')), std::string(30000, '?'));
}

TEST(Cp932, StrictToUtf8FailsAtTheFirstBadByte) {
  // 99 is no offset that these inputs can give, so an offset that was never written is noticed.
  size_t bad = 99;
  EXPECT_EQ(qv::Cp932ToUtf8Strict("\x82\xa0OK", &bad), std::optional<std::string>("\xe3\x81\x82OK"));
  EXPECT_FALSE(
      qv::Cp932ToUtf8Strict("ab\x80"
                            "cd",
                            &bad));
  EXPECT_EQ(bad, 2u);
  // The offset names the lone lead byte itself, at 3, and not the end of the text.
  EXPECT_FALSE(qv::Cp932ToUtf8Strict("abc\x82", &bad)) << "a dangling lead byte at the end";
  EXPECT_EQ(bad, 3u);
}

TEST(Cp932, StrictFromUtf8FailsOnACharacterWithoutCp932Form) {
  size_t bad = 99;
  EXPECT_EQ(qv::Utf8ToCp932Strict("\xe8\xa1\xa8", &bad), std::optional<std::string>("\x95\x5c"));
  EXPECT_FALSE(qv::Utf8ToCp932Strict("ok\xf0\x9f\x98\x80", &bad)) << "U+1F600";
  EXPECT_EQ(bad, 2u);
  EXPECT_FALSE(qv::Utf8ToCp932Strict("a\xff", &bad)) << "invalid UTF-8";
  EXPECT_EQ(bad, 1u);
}

TEST(Cp932, LenientFromUtf8ReplacesWithQuestionMarkAndSaysSo) {
  bool replaced = false;
  EXPECT_EQ(qv::Utf8ToCp932("a\xf0\x9f\x98\x80z", &replaced), "a?z");
  EXPECT_TRUE(replaced);
  // 0xC3 needs a continuation byte and "(" is none, so only 0xC3 is replaced and "(" survives.
  EXPECT_EQ(qv::Utf8ToCp932("x\xc3(y", &replaced), "x?(y") << "a broken sequence costs one byte";
  EXPECT_TRUE(replaced);
  // A conversion without loss sets the flag back to false; it does not pile up over several calls.
  EXPECT_EQ(qv::Utf8ToCp932("\xe3\x81\x82", &replaced), "\x82\xa0");
  EXPECT_FALSE(replaced);
}

TEST(Cp932, RoundTripThroughUtf8IsNotTheIdentity) {
  // NEC-selected IBM extensions come back as the IBM extension codes: stored
  // text must never be passed through Unicode and back.
  auto utf8 = qv::Cp932ToUtf8Strict("\xed\x40");
  ASSERT_TRUE(utf8);
  // Both strict calls succeed and yet ED 40 has become FA 5C, so success in strict mode does not
  // mean that the bytes survive a round trip.
  EXPECT_EQ(qv::Utf8ToCp932Strict(*utf8), std::optional<std::string>("\xfa\x5c"));
}
