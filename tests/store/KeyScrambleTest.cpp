/*
 * Exercises the two reversible codings of short texts: a key of up to 8 bytes packed into two
 * DWORDs, and a text of up to 24 bytes split into 2-bit values. Output buffers are filled with
 * junk before several of the calls, so a terminator or zero that the code fails to write shows up.
 * Besides round trips, the tests fix the layout: lowest byte first and lowest bits first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "store/KeyScramble.h"

namespace {

// The buffer holds 8 key bytes and a terminator. It starts full of 'X', so out[8] is zero only if
// UnscrambleKey wrote it.
std::string RoundTrip(const std::string& key) {
  DWORD p1 = 0, p2 = 0;
  ScrambleKey(key.c_str(), &p1, &p2);
  char out[9];
  std::memset(out, 'X', sizeof out);
  UnscrambleKey(p1, p2, out);
  EXPECT_EQ(out[8], '\0');
  return out;
}

}  // namespace

TEST(KeyScramble, EveryCp932ByteSurvivesAtEveryPosition) {
  for (int position = 0; position < 8; ++position) {
    // Starts at 1 because a zero byte would end the C string, and stops at 0xFC, the highest lead
    // byte of code page 932.
    for (int b = 0x01; b <= 0xFC; ++b) {
      std::string key(8, 'k');
      key[position] = static_cast<char>(b);
      ASSERT_EQ(RoundTrip(key), key) << "byte " << b << " at " << position;
      std::string shortKey(position + 1, static_cast<char>(b));  // a key made only of this byte
      DWORD p1 = 0, p2 = 0;
      ScrambleKey(shortKey.c_str(), &p1, &p2);
      // An empty key gives two zeros, so a key with text in it must not, or the two could not be
      // told apart.
      ASSERT_TRUE(p1 != 0 || p2 != 0) << "byte " << b << " length " << position + 1;
      ASSERT_EQ(RoundTrip(shortKey), shortKey) << "byte " << b << " length " << position + 1;
    }
  }
}

TEST(KeyScramble, ShortLongAndEmptyKeys) {
  EXPECT_EQ(RoundTrip(""), "");
  EXPECT_EQ(RoundTrip("abc"), "abc");
  EXPECT_EQ(RoundTrip("123456789"), "12345678") << "at most 8 bytes";
  // Both start at 1, so the zeros expected below must have been written by the call; a null key
  // has to do the same.
  DWORD p1 = 1, p2 = 1;
  ScrambleKey("", &p1, &p2);
  EXPECT_EQ(p1, 0u);
  EXPECT_EQ(p2, 0u);
  ScrambleKey(nullptr, &p1, &p2);
  EXPECT_EQ(p1 | p2, 0u);
}

TEST(KeyScramble, BytesArePackedInOrderLowestFirst) {
  DWORD a1, a2, b1, b2;
  ScrambleKey("aaaaaaaa", &a1, &a2);
  for (int position = 0; position < 8; ++position) {
    std::string key(8, 'a');
    key[position] = 'b';
    ScrambleKey(key.c_str(), &b1, &b2);
    DWORD expect1 = a1, expect2 = a2;
    DWORD& word = position < 4 ? expect1 : expect2;
    int shift = 8 * (position % 4);
    // Going from 'a' to 'b' must raise just that position's byte by one, wrapping within 8 bits
    // and carrying nothing into its neighbour. For position 5 the word is the second one and the
    // shift is 8 * (5 % 4) = 8, so bits 8 to 15 change.
    word = (word & ~(0xFFu << shift)) | ((((word >> shift) + 1) & 0xFFu) << shift);
    EXPECT_EQ(b1, expect1) << position;
    EXPECT_EQ(b2, expect2) << position;
  }
  // Positions past the end give 0.
  ScrambleKey("a", &b1, &b2);
  EXPECT_EQ(b1 & 0xFFFFFF00u, 0u);
  EXPECT_EQ(b2, 0u);
}

TEST(KeyScramble, TwoBitGroups) {
  std::string text;
  // Gives 24 different bytes from 0x81 to 0xF4, none of them zero, so the text does not end early.
  for (int i = 0; i < 24; ++i) text += static_cast<char>(0x80 + i * 5 + 1);
  uint8_t groups[97];
  std::memset(groups, 0xAA, sizeof groups);
  // 24 bytes of four groups fill 96 values; "EXTRA" lies past them and must be dropped.
  SplitToTwoBitGroups((text + "EXTRA").c_str(), groups);
  for (uint8_t g : groups) ASSERT_LE(g, 3);
  EXPECT_EQ(groups[96], 0) << "the 97th value stays zero";
  char back[25];
  std::memset(back, 'X', sizeof back);
  JoinTwoBitGroups(groups, back);
  EXPECT_EQ(std::string(back), text) << "24 bytes at most, then the terminator";

  // 'A' = 0x41 = 01 00 00 01 from the top: values 1, 0, 0, 1 from the lowest bits.
  SplitToTwoBitGroups("A", groups);
  EXPECT_EQ(groups[0], 1);
  EXPECT_EQ(groups[1], 0);
  EXPECT_EQ(groups[2], 0);
  EXPECT_EQ(groups[3], 1);
  // The array still holds the long text's groups, so zeros here prove that the rest is cleared on
  // each call.
  for (int i = 4; i < 97; ++i) ASSERT_EQ(groups[i], 0) << "zeroed past the text: " << i;
}
