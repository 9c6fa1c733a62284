/*
 * Checks the text helpers for code page 932, where a character takes one or two bytes and a trail
 * byte can have the value of a lead byte, a letter or a backslash. What a byte means therefore
 * depends on the walk from the start of the text, and many cases are built so that looking at a
 * single byte gives the wrong answer. Tables cover the named edge cases, and random texts from
 * seeded generators are compared with the plain walk in ClassesByWalk or tested for general rules.
 * Tab widths come from a FakeDocument where a test creates one.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/Cp932.h"
#include "store/DbcsText.h"
#include "support/FakeDocument.h"
#include "support/TempDir.h"

using qvtest::Sjis;

namespace {

// Byte classes by one plain forward walk, to compare with.
std::vector<int> ClassesByWalk(std::string_view s) {
  // Everything from the first NUL on keeps class 0, because the walk stops there.
  std::vector<int> out(s.size(), 0);
  for (size_t i = 0; i < s.size() && s[i] != '\0';) {
    // The lead-byte test is made only at the start of a character. In 88 81 the walk steps over
    // both bytes, so 81 gets class 2 although its value is also that of a lead byte.
    if (qv::IsDBCSLeadByte(s[i])) {
      out[i] = 1;
      if (i + 1 < s.size() && s[i + 1] != '\0') {
        out[i + 1] = 2;
        i += 2;
        continue;
      }
    }
    // A lead byte with nothing after it, or with a NUL after it, keeps class 1 and counts as one
    // byte, so the NUL is still seen as the end.
    ++i;
  }
  return out;
}

// Random text dense in lead-range bytes, trail bytes that look like ASCII and blanks.
std::string RandomText(std::mt19937& rng, size_t n) {
  // The table holds no NUL, so a test that wants one writes it into the finished text.
  static const unsigned char kBytes[] = {0x81, 0x82, 0x88, 0x9F, 0xE0, 0xFC, 0x40, 0x5C, 0x52, 0x45,
                                         0x20, 0x41, 0x09, 0x01, 0x02, 0xB1, 0x80, 0xA0, 0xFD, '/'};
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>(kBytes[rng() % sizeof kBytes]);
  return s;
}

// True when no position of offsets lands on a trail byte of text.
bool NoneInsideAPair(const std::string& text, const std::vector<uint32_t>& offsets) {
  // An offset at or beyond the end of the text has no class and is accepted.
  auto classes = ClassesByWalk(text);
  for (uint32_t o : offsets)
    if (o < text.size() && classes[o] == 2) return false;
  return true;
}

}  // namespace

TEST(DbcsByteClass, RoleDecidedByPosition) {
  std::string kanji = "\x88\x81";  // trail byte with a lead byte's value
  // The bytes are 61, 88 81 and 81, with classes 0, 1, 2 and 1: the same value 0x81 is a trail
  // byte at position 2 and a lead byte at position 3.
  std::string text = "a" + kanji + "\x81";
  EXPECT_EQ(GetDbcsByteClass(0, text), 0);
  EXPECT_EQ(GetDbcsByteClass(1, text), 1);
  EXPECT_EQ(GetDbcsByteClass(2, text), 2) << "trail byte 0x81 is not a lead byte";
  EXPECT_EQ(GetDbcsByteClass(3, text), 1) << "a dangling lead byte is still a lead byte";
  EXPECT_EQ(GetDbcsByteClass(4, text), 0) << "past the end";
  EXPECT_EQ(GetDbcsByteClass(100, text), 0);
  // The explicit length keeps the NUL and the pair behind it in the string; without it the text
  // would end after the first pair.
  std::string withNul("\x82\xa0\0\x82\xa0", 5);
  EXPECT_EQ(GetDbcsByteClass(1, withNul), 2);
  EXPECT_EQ(GetDbcsByteClass(3, withNul), 0) << "past a NUL";
  EXPECT_EQ(GetDbcsByteClass(0, ""), 0);
}

TEST(DbcsByteClass, AgreesWithAForwardWalkOnRandomText) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::string s = RandomText(rng, 1 + rng() % 40);
    // The text has at least one byte, so the modulo is never by zero. A NUL that lands behind a
    // lead byte also turns that lead into a dangling one.
    if (round % 5 == 0) s[rng() % s.size()] = '\0';
    auto want = ClassesByWalk(s);
    for (size_t i = 0; i < s.size(); ++i)
      ASSERT_EQ(GetDbcsByteClass(i, s), want[i]) << "round " << round << " pos " << i;
  }
}

TEST(CopyTextDbcsSafe, NeverCutsAPair) {
  struct Case {
    const char* name;
    std::string src;
    // The size counts the terminator, so size 4 leaves room for 3 bytes. With "ab" and a pair the
    // third byte would be half a character, so only "ab" is copied.
    size_t size;
    std::string want;
  } cases[] = {
      {"fits", "abc", 4, "abc"},
      {"cut to size - 1 bytes", "abcdef", 4, "abc"},
      {"pair straddling the limit is left out", "ab\x82\xa0", 4, "ab"},
      {"pair ending at the limit stays", "a\x82\xa0z", 4, "a\x82\xa0"},
      {"lead-valued trail byte at size - 2 is not a lead byte",
       "\x88\x81"
       "b",
       3, "\x88\x81"},
      {"trail byte 0x5C is kept with its lead", "\x95\x5c\x95\x5c", 5, "\x95\x5c\x95\x5c"},
      {"dangling lead byte at the end is dropped", "ab\x82", 10, "ab"},
      {"size 1 gives the terminator only", "abc", 1, ""},
      {"stops at a NUL", std::string("ab\0cd", 5), 10, "ab"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CopyTextDbcsSafe(c.src, c.size), c.want) << c.name;
    std::string srcZ = c.src;  // the buffer form reads a terminated text
    // The filler bytes show an overrun: dest[c.size] is the first byte the copy may not touch.
    std::vector<char> dest(c.size + 4, 'X');
    CopyTextDbcsSafe(dest.data(), srcZ.c_str(), c.size);
    EXPECT_EQ(std::string(dest.data()), c.want) << c.name << " (buffer)";
    EXPECT_EQ(dest[c.size], 'X') << c.name << ": nothing written past size";
    std::vector<char> field(c.size + 4, 'X');
    CopyTextDbcsSafe(field.data(), std::string_view(c.src), c.size);
    EXPECT_EQ(std::string(field.data()), c.want) << c.name << " (from a view)";
    EXPECT_EQ(field[c.size], 'X') << c.name << ": nothing written past size (from a view)";
  }
  char untouched[2] = {'X', 'Y'};
  CopyTextDbcsSafe(untouched, "abc", 0);
  EXPECT_EQ(untouched[0], 'X') << "size 0 writes nothing";
  char fromNull[4] = {'X', 'X', 'X', 'X'};
  // A null source gives an empty text, so the caller still gets a terminated buffer.
  CopyTextDbcsSafe(fromNull, nullptr, 4);
  EXPECT_EQ(fromNull[0], '\0');
}

TEST(CopyTextDbcsSafe, TheFieldFormFromAViewAgreesWithTheForwardWalkOnRandomText) {
  std::mt19937 rng(11);
  for (int round = 0; round < 2000; ++round) {
    std::string s = RandomText(rng, rng() % 80);
    // Texts may be empty here, and the check for that comes before the modulo by their length.
    if (round % 7 == 0 && !s.empty()) s[rng() % s.size()] = '\0';
    // Sizes run from 1 to 70 and texts from 0 to 79 bytes, so both whole and cut copies occur.
    const size_t size = 1 + rng() % 70;
    std::vector<char> field(size + 1, 'X');
    CopyTextDbcsSafe(field.data(), std::string_view(s), size);
    // The form that returns a string serves as the reference for the one that writes into a field.
    ASSERT_EQ(std::string(field.data()), CopyTextDbcsSafe(s, size)) << "round " << round;
    ASSERT_EQ(field[size], 'X');
  }
}

TEST(TrimSpaces, BlanksAndFullWidthBlanksByPosition) {
  // This pair is the full-width blank. In 88 81 40 the last two bytes look the same, but 81
  // belongs to 88, so nothing may be trimmed.
  const std::string fw = "\x81\x40";
  struct Case {
    const char* name;
    std::string in;
    // A full-width blank at offset 0 is kept while one further on is removed. That is why two of
    // them leave one, but a plain blank followed by a full-width one leaves nothing: the pair at
    // offset 1 goes first, then the plain blank.
    std::string right;
  } cases[] = {
      {"mixed trailing run", "abc " + fw + " " + fw + fw, "abc"},
      {"lone lead byte at the end goes first", "abc \x82", "abc"},
      {"text of one full-width blank stays", fw, fw},
      {"second full-width blank goes, the first stays", fw + fw, fw},
      {"blank then full-width blank", " " + fw, ""},
      {"kanji with trail 0x81 before '@' is no blank", "\x88\x81@", "\x88\x81@"},
      {"trail byte 0x40 of another pair is no blank", "\x82\x40", "\x82\x40"},
      {"only blanks", "   ", ""},
      {"tabs are not blanks", "a\t", "a\t"},
      {"stops at a NUL", std::string("ab \0cd", 6), "ab"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TrimRightSpaces(c.in), c.right) << c.name;
  EXPECT_EQ(TrimSpaces("   a b  "), "a b");
  EXPECT_EQ(TrimSpaces("  " + fw + "x" + fw), fw + "x") << "leading full-width blanks stay";
}

TEST(NextLine, SplitsAtCrAndSkipsOneLf) {
  char text[] = "one\r\ntwo\rthree\nstill three\r\r\nlast";
  char* cursor = text;
  int length = -1;
  std::vector<std::pair<std::string, int>> lines;
  while (char* line = NextLine(&cursor, &length)) lines.emplace_back(line, length);
  std::vector<std::pair<std::string, int>> want = {
      {"one", 3}, {"two", 3}, {"three\nstill three", 17}, {"", 0}, {"last", 4}};
  EXPECT_EQ(lines, want);
  // The cursor rests on the terminator after the last line, and that is what makes the next call
  // return null.
  EXPECT_EQ(*cursor, '\0');
  EXPECT_EQ(NextLine(&cursor, &length), nullptr);
  EXPECT_EQ(NextLine(nullptr, &length), nullptr);
  char* nullCursor = nullptr;
  EXPECT_EQ(NextLine(&nullCursor, &length), nullptr);
  const char* t = "ab\rc";
  EXPECT_EQ(FindCR(t), t + 2);
  EXPECT_EQ(FindCR("abc"), nullptr);
}

TEST(ExpandTabs, TabStopsCountFromTheStartColumn) {
  EXPECT_EQ(ExpandTabs(0, "a\tb"), "a       b") << "no document: TabSpace 8";
  EXPECT_EQ(ExpandTabs(3, "a\tb"), "a    b") << "column 3 + 1 byte, next stop at 8";
  EXPECT_EQ(ExpandTabs(0, "\x82\xa0\tx"), "\x82\xa0      x") << "a pair takes two columns";
  EXPECT_EQ(ExpandTabs(0, "\t\t"), std::string(16, ' '));
  // ExpandTabs takes no document argument, so the fake's tab width applies from here on and the
  // order of these checks matters.
  qvtest::FakeDocument doc;
  doc.tabSpace = 4;
  EXPECT_EQ(ExpandTabs(0, "ab\tc"), "ab  c");
  EXPECT_EQ(ExpandTabs(2, "\tc"), "  c");
  doc.tabSpace = 0;
  EXPECT_EQ(ExpandTabs(0, "\tc"), "        c") << "a tab width below 1 falls back to 8";
}

TEST(FindWrapPosition, BreaksBeforeTheCharacterThatDoesNotFit) {
  qvtest::FakeDocument doc;
  doc.tabSpace = 8;
  struct Case {
    const char* name;
    std::string text;
    // The text inside a field span counts towards the width, but its 01 and 02 marks do not: "ab"
    // and "xyz" make 5 columns, too many for 4, so the break comes before the span at offset 2. A
    // span or character that is too wide at the very start is passed over whole, so that a caller
    // looping over the text always moves on.
    int columns;
    long want;  // offset, or -1 for "fits"
  } cases[] = {
      {"fits", "abcd", 4, -1},
      {"one too many", "abcde", 4, 4},
      {"pair straddling the limit breaks at its lead byte", "abc\x82\xa0", 4, 3},
      {"pair ending at the limit fits", "ab\x82\xa0", 4, -1},
      {"tab counts to the next stop", "ab\tc", 8, 3},
      {"field span is kept whole", "ab\x01xyz\x02", 4, 2},
      {"field span bytes take no column",
       "ab\x01x\x02"
       "c",
       4, -1},
      {"dangling lead byte ends the walk", "ab\x82", 2, -1},
      {"dangling lead byte inside the width", "a\x82", 10, -1},
      {"overlong span at the start breaks after the span",
       "\x01"
       "abcdef\x02"
       "gh",
       3, 8},
      {"overlong span at the start that ends the text fits",
       "\x01"
       "abcdef\x02",
       3, -1},
      {"first pair wider than one column still advances", "\x82\xa0\x82\xa0", 1, 2},
      {"width 0 advances by one character", "ab", 0, 1},
      {"empty", "", 10, -1},
  };
  for (const Case& c : cases) {
    const char* got = FindWrapPosition(c.text.c_str(), c.columns);
    long offset = got ? static_cast<long>(got - c.text.c_str()) : -1;
    EXPECT_EQ(offset, c.want) << c.name;
  }
}

TEST(CollectWrapOffsets, LinesOfEightyColumns) {
  std::string text(200, 'a');
  // The value already in the vector shows whether the call appends or starts afresh.
  std::vector<uint32_t> offsets = {99};
  CollectWrapOffsets(text.c_str(), offsets);
  EXPECT_EQ(offsets, (std::vector<uint32_t>{99, 0, 80, 160})) << "appends after what is there";

  std::string kanji;
  for (int i = 0; i < 41; ++i) kanji += "\x8a\xbf";  // 82 columns
  std::vector<uint32_t> k;
  // The single "a" puts the pairs on odd columns, so a line holds 1 + 39 * 2 = 79 columns and the
  // next one starts at byte 79 instead of 80.
  CollectWrapOffsets(("a" + kanji).c_str(), k);
  EXPECT_EQ(k, (std::vector<uint32_t>{0, 79})) << "the 40th pair would end at column 81";
}

TEST(CollectWrapOffsets, OffsetsIncreaseAndNeverSplitAPairOnRandomText) {
  std::mt19937 rng(11);
  qvtest::FakeDocument doc;
  for (int round = 0; round < 300; ++round) {
    doc.tabSpace = 1 + static_cast<int>(rng() % 12);
    std::string text = RandomText(rng, rng() % 600);
    std::vector<uint32_t> offsets;
    CollectWrapOffsets(text.c_str(), offsets);
    // Even an empty text, which the random length allows, must give at least one offset.
    ASSERT_FALSE(offsets.empty());
    for (size_t i = 1; i < offsets.size(); ++i) ASSERT_LT(offsets[i - 1], offsets[i]) << "round " << round;
    ASSERT_TRUE(NoneInsideAPair(text, offsets)) << "round " << round;
    // Widths 0 and 1 are narrower than a pair, which makes them the ones most likely to get stuck
    // on one character.
    for (int columns : {0, 1, 2, 3, 81}) {
      const char* p = text.c_str();
      int steps = 0;
      while (const char* next = FindWrapPosition(p, columns)) {
        ASSERT_GT(next, p);
        ASSERT_LT(next, text.c_str() + text.size()) << "never a break at the terminator";
        p = next;
        // A text has fewer than 600 bytes and each step moves forward, so the limit is reached
        // only if the walk goes wrong; it then fails instead of running on.
        ASSERT_LT(++steps, 10000);
      }
    }
  }
}

TEST(SplitString, PiecesBetweenSeparators) {
  struct Case {
    const char* name;
    std::string text;
    std::string sep;
    std::vector<std::string> want;
  } cases[] = {
      {"plain", "a,b,c", ",", {"a", "b", "c"}},
      {"two separators give an empty piece", "a,,b", ",", {"a", "", "b"}},
      {"separator at the end gives no empty last piece", "a,b,", ",", {"a", "b"}},
      {"separator at the start gives an empty first piece", ",a", ",", {"", "a"}},
      {"empty text gives nothing", "", ",", {}},
      {"no separator", "abc", ",", {"abc"}},
      {"multi-byte separator", "a\r\nb\r\n", "\r\n", {"a", "b"}},
      {"trail byte 0x5C is not a separator",
       "\x95\x5c"
       "a\\b",
       "\\",
       {"\x95\x5c"
        "a",
        "b"}},
      {"two-byte separator only at a character start", "\x88\x81\x40x\x81\x40y", "\x81\x40", {"\x88\x81\x40x", "y"}},
  };
  for (const Case& c : cases) {
    // The old entry must be gone afterwards: SplitString replaces the contents, unlike
    // CollectWrapOffsets, which appends.
    std::vector<std::string> out = {"old"};
    SplitString(out, c.text, c.sep);
    EXPECT_EQ(out, c.want) << c.name;
  }
  // The separator also follows the last piece. SplitString gives no empty piece for a separator at
  // the end, so splitting the joined text returns the same pieces.
  EXPECT_EQ(JoinStrings({"a", "b"}, "\n"), "a\nb\n");
  EXPECT_EQ(JoinStrings({}, "\n"), "");
}

TEST(ParseSubject, ReplyNumberHandleAndTitle) {
  const std::string fwSlash = "\x81\x5e";  // full-width '/'
  struct Case {
    const char* name;
    std::string subject;
    // Each character of this text is one separator, and it may be a pair. The subject is cut at
    // whichever comes first, and later ones stay in the title.
    std::string seps;
    std::string title;
    std::string handle;
    // 0 means that no reply reference was taken, and then its text stays in the title, as with
    // 99999999999, which does not fit an int.
    int number;
  } cases[] = {
      {"reply number and blank", "RE:123 Hello", "", "Hello", "", 123},
      {"hash before the digits", "Re:#45/Topic", "", "Topic", "", 45},
      {"lower-case form", "re:7:x y", "", "x y", "", 7},
      {"reference in the middle", "Topic RE:12 more", "", "Topic more", "", 12},
      {"digits end the text", "About RE:12", "", "About", "", 12},
      {"no digits", "RE: Hello", "", "RE: Hello", "", 0},
      {"digits not followed by a separator", "RE:12abc x", "", "RE:12abc x", "", 0},
      {"too short", "RE:12", "", "RE:12", "", 0},
      {"reference too close to the end", "Hello RE:", "", "Hello RE:", "", 0},
      {"trail byte 'R' is not the start of RE:", "xx\x83RE:12 y", "", "xx\x83RE:12 y", "", 0},
      {"number too large for an int", "RE:99999999999 x", "", "RE:99999999999 x", "", 0},
      {"handle before a separator", "Taro/Hello", "/", "Hello", "Taro", 0},
      {"two-byte separator", "Taro" + fwSlash + "Hello", "/" + fwSlash, "Hello", "Taro", 0},
      {"earliest of the separators", "a" + fwSlash + "b/c", "/" + fwSlash, "b/c", "a", 0},
      {"separator at the first byte gives no handle", "/Hello", "/", "/Hello", "", 0},
      {"trail byte 0x5C is not a separator", "\x95\x5cx", "\\", "\x95\x5cx", "", 0},
      {"trail byte of a two-byte separator's value", "\x88\x81\x5ex", fwSlash, "\x88\x81\x5ex", "", 0},
      {"reply then handle, both trimmed", "RE:5 Taro / Hi \x81\x40", "/", "Hi", "Taro", 5},
      {"empty subject", "", "/", "", "", 0},
  };
  for (const Case& c : cases) {
    // The outputs start with values no case expects, so one that ParseSubject leaves unwritten is
    // noticed.
    std::string title = "x", handle = "x";
    int number = -1;
    ParseSubject(c.subject, c.seps, &title, &handle, &number);
    EXPECT_EQ(title, c.title) << c.name;
    EXPECT_EQ(handle, c.handle) << c.name;
    EXPECT_EQ(number, c.number) << c.name;
  }
}
