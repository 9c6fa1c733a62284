/*
 * Feeds DecodeBase64 and JisToSjis tables of well-formed and damaged text and compares the exact
 * output bytes. A last test runs each pair of the two-byte JIS range through JisToSjis and checks
 * that the result is a possible Shift-JIS character. Expected Japanese text comes from Sjis, and
 * Jis wraps raw two-byte codes in their escapes.
 */
#include <gtest/gtest.h>

#include <string>

#include "store/TextCodecs.h"
#include "support/TempDir.h"

using qvtest::Sjis;

namespace {

// ESC $ B turns two-byte mode on and ESC ( B returns to ASCII, so text put after the result is
// read as single bytes.
std::string Jis(const std::string& twoByteBytes) { return "\x1b$B" + twoByteBytes + "\x1b(B"; }

}  // namespace

TEST(DecodeBase64, TableOfTexts) {
  struct Case {
    const char* name;
    std::string text;
    std::string bytes;  // expected output; empty for a failure
  } cases[] = {
      {"three bytes per group", "TWFu", "Man"},
      {"one padding gives two bytes", "TWE=", "Ma"},
      {"two paddings give one byte", "TQ==", "M"},
      {"blanks, tabs and line ends are skipped", " TW\tFu\r\nTWFu\n", "ManMan"},
      {"a padded group ends the data", "TQ==TWFu", "M"},
      {"fewer than four characters left over are ignored", "TWFuTW", "Man"},
      {"a byte outside the alphabet fails the whole text", "TWFu*TWFu", ""},
      {"a NUL byte fails the whole text", std::string("TW\0u", 4), ""},
      {"high bytes fail the whole text", "TWFu\x82\xa0", ""},
      {"all 256 byte values survive",
       "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+"
       "P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn"
       "+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/"
       "wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==",
       [] {
         // Built in a loop because the data contains a NUL, which would end a string made from a
         // plain literal.
         std::string all;
         for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
         return all;
       }()},
  };
  for (const auto& c : cases) {
    // The old content shows that the decoder replaces the output and does not append. On a failure
    // it must also empty it, even when good groups came first, as in "TWFu*TWFu".
    std::string out = "stale";
    const size_t n = DecodeBase64(c.text, &out);
    EXPECT_EQ(out, c.bytes) << c.name;
    // The return value is the number of bytes decoded, so a failure returns 0.
    EXPECT_EQ(n, c.bytes.size()) << c.name;
  }
}

// For an odd first byte, second bytes up to 0x5F get 0x1F added and later ones 0x20. That is why
// 0x31 0x60 becomes 0x89 0x80: 0x60 + 0x1F would be 0x7F, which is no trail byte.
TEST(JisToSjis, TableOfTexts) {
  struct Case {
    const char* name;
    std::string jis;
    std::string sjis;
  } cases[] = {
      {"two-byte set to Shift-JIS", Jis("\x46\x7c\x4b\x5c\x38\x6c"), Sjis("日本語")},
      {"ASCII around a two-byte run", "A" + Jis("\x24\x22") + "B", "A" + Sjis("あ") + "B"},
      {"ESC $ @ is the older two-byte set", "\x1b$@\x24\x22\x1b(J", Sjis("あ")},
      {"odd first byte with a second byte past 0x5F skips 0x7F", Jis("\x31\x60"), "\x89\x80"},
      {"SO and SI switch half-width katakana", "\x0e\x31\x32\x0fZ", Sjis("ｱｲ") + "Z"},
      {"an odd byte before an escape is dropped", Jis("\x24\x22\x24"), Sjis("あ")},
      {"an odd byte at the end is dropped", "\x1b$B\x24\x22\x24", Sjis("あ")},
      {"an unknown escape byte is dropped", "\x1bXAB", "AB"},
      {"ESC $ followed by an unknown set changes nothing", "\x1b$QAB", "AB"},
      {"an escape cut at the end gives nothing more", "AB\x1b$", "AB"},
      {"a line end inside two-byte mode survives, breaks the pair and returns to one byte", Jis("\x24\r\n\x24\x22"),
       "\r\n\x24\x22"},
      {"control bytes inside two-byte mode are dropped", Jis("\x24\x01\x24\x22"), Sjis("あ")},
  };
  for (const auto& c : cases) {
    std::string out = "stale";
    JisToSjis(&out, c.jis);
    EXPECT_EQ(out, c.sjis) << c.name;
  }
}

TEST(JisToSjis, EveryTwoByteCharacterGivesALeadAndATrailByte) {
  for (int j1 = 0x21; j1 <= 0x7E; ++j1)
    for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
      // No closing escape follows, so the pair has to be written out before the text ends.
      std::string in = "\x1b$B";
      in += static_cast<char>(j1);
      in += static_cast<char>(j2);
      std::string out;
      JisToSjis(&out, in);
      ASSERT_EQ(out.size(), 2u);
      // Plain char may be signed, and a lead byte such as 0x81 would then compare as negative.
      const auto s1 = static_cast<unsigned char>(out[0]), s2 = static_cast<unsigned char>(out[1]);
      // The gap from 0xA0 to 0xDF holds the single-byte half-width katakana, so a lead byte there
      // would be read as a character of its own.
      EXPECT_TRUE((s1 >= 0x81 && s1 <= 0x9F) || (s1 >= 0xE0 && s1 <= 0xEF)) << j1 << " " << j2;
      EXPECT_TRUE(s2 >= 0x40 && s2 <= 0xFC && s2 != 0x7F) << j1 << " " << j2;
    }
}
