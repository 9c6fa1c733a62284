/*
 * Checks a single CItem: how its constructors cut and default the fields, how masks select fields
 * to copy or compare, and how Serialize writes and reads records. Store and LoadRecord turn an
 * item into bytes and back, and Refused reports whether a load throws an ArchiveError. Byte
 * strings built apart from Serialize stand for current, newer, older and damaged records, so that
 * a mistake made alike in reading and writing can still show. Older records are converted on load
 * and written back in the current layout.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "IndexFixtures.h"
#include "platform/Archive.h"
#include "store/Dates.h"
#include "store/Item.h"
#include "store/KeyScramble.h"
#include "support/ByteBuilder.h"
#include "support/TempDir.h"

using qv::CArchive;
using qvtest::ByteBuilder;
using qvtest::Sjis;

namespace {

// Closing the archive before the return lets it finish writing into the string; its destructor
// would run only after the return value is settled.
std::string Store(CItem& item) {
  std::string out;
  CArchive ar(&out);
  item.Serialize(ar);
  ar.Close();
  return out;
}

// Loads one record body; the archive must be used up exactly.
CItem LoadRecord(const std::string& bytes) {
  // The bytes-left check gives each caller a test of the record's length too: a field read too few
  // leaves bytes over, and one read too many runs past the end.
  CItem item;
  CArchive ar(bytes);
  item.Serialize(ar);
  EXPECT_EQ(ar.BytesLeft(), 0u) << "the record left bytes unread";
  return item;
}

// Only an ArchiveError counts as a refusal. Any other exception leaves the function and fails the
// test, and a load that succeeds gives false.
bool Refused(const std::string& bytes) {
  CItem item;
  CArchive ar(bytes);
  try {
    item.Serialize(ar);
  } catch (const qv::ArchiveError&) {
    return true;
  }
  return false;
}

FILETIME Ft(uint32_t low, uint32_t high) { return FILETIME{low, high}; }

}  // namespace

TEST(ItemRecord, ValueConstructorCutsTextsWithoutHalfPairs) {
  const std::string kanji = Sjis("漢");  // two bytes
  struct Case {
    const char* fault;
    std::string title, id, name;
    size_t titleLen, idLen, nameLen;
  };
  // The widths are 63 bytes for the title, 12 for the id and 39 for the name. With 62 letters
  // before it, the two-byte character would need bytes 63 and 64, so the title ends at 62; with 61
  // letters it fills bytes 62 and 63 and stays.
  const Case cases[] = {
      {"ASCII texts are cut at their widths", std::string(70, 'T'), std::string(20, 'I'), std::string(50, 'N'), 63, 12,
       39},
      {"a pair across the last byte of a width is left out whole", std::string(62, 'T') + kanji,
       std::string(11, 'I') + kanji, std::string(38, 'N') + kanji, 62, 11, 38},
      {"a pair that ends on the last byte is kept", std::string(61, 'T') + kanji, std::string(10, 'I') + kanji,
       std::string(37, 'N') + kanji, 63, 12, 39},
      {"a 12-byte id is kept whole", "t", "ABC01234ABCD", "n", 1, 12, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    CItem item(0, -1, 5, 6, c.id.c_str(), c.title.c_str(), -3, 2, Ft(1, 2), "KEY", c.name.c_str(), 7, 8, 300);
    EXPECT_EQ(std::strlen(item.m_szTitle), c.titleLen);
    EXPECT_EQ(std::strlen(item.m_szId), c.idLen);
    EXPECT_EQ(std::strlen(item.m_szName), c.nameLen);
    EXPECT_EQ(std::string(item.m_szTitle), c.title.substr(0, c.titleLen));
  }
}

// Fields that the constructor takes no argument for must start out fixed: the next, first-child
// and reserve fields at -1, the others at zero or empty. A link of -1 means none, since 0 is a
// valid index.
TEST(ItemRecord, ValueConstructorDefaults) {
  CItem item(3, 2, 5, 6, "ID", "T", -3, 2, Ft(1, 2), "123456789", "N", 7, 8, 300);
  EXPECT_EQ(item.m_nParent, 3);
  EXPECT_EQ(item.m_nPrev, 2);
  EXPECT_EQ(item.m_nNext, -1);
  EXPECT_EQ(item.m_nFirstChild, -1);
  EXPECT_EQ(item.m_nSize, 0);
  EXPECT_EQ(item.m_nReserve, -1);
  EXPECT_EQ(item.m_dwFlags, 0u);
  EXPECT_EQ(item.m_nTemplate, 0);
  EXPECT_EQ(item.m_nLink, 0);
  EXPECT_EQ(item.m_nPatrol, 0);
  EXPECT_EQ(item.m_time2, FILETIME{});
  EXPECT_EQ(item.m_nPlaceTemplate, 0);
  EXPECT_EQ(item.m_nSpare, 0);
  EXPECT_STREQ(item.m_szKey, "12345678") << "the key keeps 8 bytes";
  EXPECT_TRUE(item.m_strUserID.empty());
  EXPECT_TRUE(item.m_strFilePath.empty());
  EXPECT_EQ(item.m_nUniqueId, 300);

  // A key is a secret, not shown text: its eighth byte stays even when it is a lead-byte value.
  CItem keyed(0, -1, 0, 0, "", "", 0, 0, Ft(0, 0), "1234567\x81", "", 0, 0, 0);
  EXPECT_STREQ(keyed.m_szKey, "1234567\x81");
}

TEST(ItemRecord, MaskedCopyTakesSelectedFieldsAndDefaultsTheRest) {
  // The source fields hold different values, so a field copied from the wrong place shows up in
  // the checks.
  CItem src(4, 3, 10, 11, "ID", "TITLE", -3, 12, Ft(13, 14), "KEY", "NAME", 15, 16, 17);
  src.m_nNext = 5;
  src.m_nFirstChild = 6;
  src.m_nSize = 18;
  src.m_nReserve = 2;
  src.m_nTemplate = 19;
  src.m_dwFlags = 0x402;
  src.m_nLink = 20;
  src.m_time2 = Ft(21, 22);
  src.m_strUserID = "USER";
  src.m_nPatrol = 23;
  src.m_strFilePath = "PATH";
  src.m_nPlaceTemplate = 24;
  src.m_nSpare = 25;

  // An empty mask copies nothing and must give the defaults: -1 for links and reserve, zero or
  // empty text for the rest.
  CItem none(src, 0);
  EXPECT_EQ(none.m_nParent, -1);
  EXPECT_EQ(none.m_nNext, -1);
  EXPECT_EQ(none.m_nPrev, -1);
  EXPECT_EQ(none.m_nFirstChild, -1);
  EXPECT_EQ(none.m_nReserve, -1);
  EXPECT_EQ(none.m_nNumber, 0);
  EXPECT_EQ(none.m_nKind, 0);
  EXPECT_EQ(none.m_dwFlags, 0u);
  EXPECT_EQ(none.m_time, FILETIME{});
  EXPECT_STREQ(none.m_szTitle, "");
  EXPECT_TRUE(none.m_strUserID.empty());

  CItem all(src, 0x0FFFFFFE);
  // MatchFields does not compare every field, as the next test shows, so several fields are also
  // checked directly below.
  EXPECT_TRUE(all.MatchFields(src, 0x0FFFFFFE));
  EXPECT_EQ(all.m_nNext, 5);
  EXPECT_EQ(all.m_nSpare, 25);
  EXPECT_EQ(all.m_strFilePath, "PATH");
  EXPECT_EQ(all.m_time2, src.m_time2);

  CItem some(src, ITEM_FIELD_TITLE | ITEM_FIELD_FLAGS | ITEM_FIELD_SIZE);
  EXPECT_STREQ(some.m_szTitle, "TITLE");
  EXPECT_EQ(some.m_dwFlags, 0x402u);
  EXPECT_EQ(some.m_nSize, 18);
  EXPECT_EQ(some.m_nNumber, 0);
  EXPECT_STREQ(some.m_szName, "");

  // CopyFields overwrites only what is selected.
  CItem target(0, -1, 99, 98, "OLD", "OLDTITLE", -9, 1, Ft(0, 0), "", "OLDNAME", 0, 0, 1);
  target.CopyFields(src, ITEM_FIELD_NAME | ITEM_FIELD_USER_ID);
  EXPECT_STREQ(target.m_szName, "NAME");
  EXPECT_EQ(target.m_strUserID, "USER");
  EXPECT_EQ(target.m_nNumber, 99);
  EXPECT_STREQ(target.m_szTitle, "OLDTITLE");
}

TEST(ItemRecord, MatchFieldsComparesOnlyTheComparableFields) {
  CItem a(0, -1, 1, 2, "ID", "TITLE", -3, 5, Ft(7, 8), "K", "NAME", 0, 0, 1);
  a.m_nPatrol = 4;
  CItem b = a;
  EXPECT_TRUE(b.MatchFields(a, 0x0FFFFFFE));
  b.m_nReserve = 7;
  b.m_nExtra = 9;
  b.m_nParent = 3;
  EXPECT_TRUE(b.MatchFields(a, ITEM_FIELD_RESERVE | ITEM_FIELD_EXTRA | ITEM_FIELD_PARENT))
      << "fields that are not compared never make a difference";
  // This bit works the other way round from the rest: it matches only when the patrols differ. It
  // cannot be part of 0x0FFFFFFE, because that mask matched two items with the same patrol above.
  EXPECT_FALSE(b.MatchFields(a, ITEM_FIELD_OTHER_PATROL)) << "same patrol";
  b.m_nPatrol = 5;
  EXPECT_TRUE(b.MatchFields(a, ITEM_FIELD_OTHER_PATROL)) << "another patrol";

  struct Case {
    const char* field;
    DWORD mask;
    void (*change)(CItem&);
  };
  const Case cases[] = {
      {"number", ITEM_FIELD_NUMBER, [](CItem& x) { x.m_nNumber++; }},
      {"offset", ITEM_FIELD_OFFSET, [](CItem& x) { x.m_nOffset++; }},
      {"lines", ITEM_FIELD_LINES, [](CItem& x) { x.m_nLines++; }},
      {"kind", ITEM_FIELD_KIND, [](CItem& x) { x.m_nKind++; }},
      {"link", ITEM_FIELD_LINK, [](CItem& x) { x.m_nLink++; }},
      {"size", ITEM_FIELD_SIZE, [](CItem& x) { x.m_nSize++; }},
      {"id", ITEM_FIELD_ID, [](CItem& x) { x.m_szId[0] = 'X'; }},
      {"title", ITEM_FIELD_TITLE, [](CItem& x) { x.m_szTitle[1] = 'X'; }},
      {"name", ITEM_FIELD_NAME, [](CItem& x) { x.m_szName[0] = 'X'; }},
      {"user id text", ITEM_FIELD_USER_ID, [](CItem& x) { x.m_strUserID = "X"; }},
      {"time", ITEM_FIELD_TIME, [](CItem& x) { x.m_time.dwHighDateTime++; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // Each case starts from a fresh copy and changes one field. The first check shows that the
    // field's own bit notices the change; the second, with all the other bits of the mask, shows
    // that no other bit does.
    CItem x = a;
    c.change(x);
    EXPECT_FALSE(x.MatchFields(a, c.mask));
    EXPECT_TRUE(x.MatchFields(a, 0x0FFFFFFE & ~c.mask));
  }
}

TEST(ItemRecord, SetFlagBitsReturnsNewFlagsOnlyWhenTheyChange) {
  CItem item;
  item.m_dwFlags = 0x300000 | 0x402;
  // The second argument is the mask and the first the new value of the masked bits: 0x300402
  // without 0x300000 is 0x402, and adding 0x100000 gives 0x100402. Bits outside the mask keep
  // their value.
  EXPECT_EQ(item.SetFlagBits(0x100000, 0x300000), 0x100402u);
  EXPECT_EQ(item.m_dwFlags, 0x100402u);
  EXPECT_EQ(item.SetFlagBits(0x100000, 0x300000), 0x100000u) << "unchanged: only the masked part";
  EXPECT_EQ(item.m_dwFlags, 0x100402u);
}

TEST(ItemRecord, FixLinksAfterRemovalLowersOnlyLinksAboveTheRemovedIndex) {
  CItem item;
  item.m_nParent = 2;
  item.m_nNext = 5;
  item.m_nPrev = 3;
  item.m_nFirstChild = -1;
  // Removing index 3 moves later items down by one, so the link to 5 becomes 4. The link to 2
  // still points at the same item, and -1 is not above 3, so it stays as no link.
  item.FixLinksAfterRemoval(3);
  EXPECT_EQ(item.m_nParent, 2);
  EXPECT_EQ(item.m_nNext, 4);
  EXPECT_EQ(item.m_nPrev, 3) << "a link equal to the removed index is the list's to unlink";
  EXPECT_EQ(item.m_nFirstChild, -1);
  item.ClearTexts();
  EXPECT_STREQ(item.m_szTitle, "");
}

TEST(ItemArchive, CurrentLayoutIsWrittenFieldByField) {
  fixtures::Record r;
  r.parent = 1;
  r.next = 2;
  r.prev = 3;
  r.firstChild = 4;
  r.number = 5;
  r.offset = 6;
  r.lines = 7;
  r.kind = -17;
  r.reserve = 2;
  r.flags = 0x8402;
  r.extra = 8;
  r.extra2 = 9;
  r.templ = 10;
  r.link = 11;
  r.patrol = 12;
  r.uniqueId = 13;
  r.placeTemplate = 14;
  r.spare = 15;
  r.size = 16;
  r.id = "ABC01234";
  r.title = Sjis("件名");
  r.name = Sjis("名前");
  r.userId = "ABC01234";
  r.filePath = "--boundary";
  r.key = "M0012345";
  r.timeLow = 0x01020304;
  r.timeHigh = 0x05060708;
  r.time2Low = 0x090A0B0C;
  r.time2High = 0x0D0E0F10;
  ByteBuilder expected;
  fixtures::AppendCurrentRecord(expected, r);

  // Loading and storing again must give the same bytes, which covers the fields not checked by
  // name. The direct checks are needed as well: two fields swapped in both directions would still
  // give equal bytes.
  CItem item = LoadRecord(expected.bytes());
  EXPECT_EQ(item.m_nKind, -17);
  EXPECT_EQ(item.m_dwFlags, 0x8402u);
  EXPECT_EQ(item.m_nSize, 16);
  EXPECT_STREQ(item.m_szKey, "M0012345") << "a mail key travels as the sixth string";
  EXPECT_EQ(item.m_time2, Ft(0x090A0B0C, 0x0D0E0F10));
  EXPECT_EQ(Store(item), expected.bytes());
}

TEST(ItemArchive, HomePartyKeyTravelsScrambledInTheKeyParts) {
  struct Case {
    const char* what;
    int kind;
    const char* key;
  };
  const Case cases[] = {
      {"home party with a key", KIND_HOME_PARTY, "pa55word"},
      {"patio with a short key", KIND_PATIO, "ab"},
      {"home party without a key", KIND_HOME_PARTY, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CItem item(-1, -1, 0, 0, "HP", "T", c.kind, 0, Ft(0, 0), c.key, "", 0, 0, 0);
    std::string bytes = Store(item);
    // Marker, version, count, then the key parts.
    uint32_t p1, p2;
    // Marker, version and count take 4 bytes each, so the two key parts, the first of the counted
    // integers, start at offsets 12 and 16.
    std::memcpy(&p1, bytes.data() + 12, 4);
    std::memcpy(&p2, bytes.data() + 16, 4);
    DWORD e1 = 0, e2 = 0;
    ScrambleKey(c.key, &e1, &e2);
    EXPECT_EQ(p1, e1);
    EXPECT_EQ(p2, e2);
    // Both parts are zero exactly when the key is empty, so a pair of zeros can stand for no key.
    EXPECT_EQ(p1 == 0 && p2 == 0, *c.key == '\0');
    // A search for an empty string always succeeds at position 0, so the case without a key looks
    // for three bytes that the record does not contain.
    EXPECT_EQ(bytes.find(c.key[0] ? c.key : "\x01\x02\x03"), std::string::npos) << "the key is not stored in clear";
    CItem back = LoadRecord(bytes);
    EXPECT_STREQ(back.m_szKey, c.key);
  }
}

TEST(ItemArchive, KeySurvivesEveryByteValueAtEveryPosition) {
  for (int kind : {int{KIND_HOME_PARTY}, int{KIND_RECEIVED_MAIL}}) {
    for (int pos = 0; pos < 8; ++pos) {
      // Zero is left out because it would end the key string early. Each of the 252 values is
      // tried at 8 positions for 2 kinds, 4032 round trips in all.
      for (int v = 0x01; v <= 0xFC; ++v) {
        // The key is rebuilt on every pass so that only one byte differs from the base text; the
        // ninth byte is the terminator.
        char key[9] = "Ab3$xY7!";
        key[pos] = static_cast<char>(v);
        CItem item(-1, -1, 0, 0, "", "", kind, 0, Ft(0, 0), key, "", 0, 0, 0);
        CItem back = LoadRecord(Store(item));
        // ASSERT stops at the first failure and names its kind, position and value, instead of
        // reporting thousands of failures.
        ASSERT_STREQ(back.m_szKey, key) << "kind " << kind << " position " << pos << " value " << v;
      }
    }
  }
}

TEST(ItemArchive, KeyPartsWinOverTheSixthString) {
  DWORD p1, p2;
  ScrambleKey("secret", &p1, &p2);
  fixtures::Record r;
  r.kind = 0;
  // The casts only fit the fixture's signed fields; the 32 bits of each part stay the same. Parts
  // that are not zero decide the key even though the sixth string holds text.
  r.keyPart1 = static_cast<int32_t>(p1);
  r.keyPart2 = static_cast<int32_t>(p2);
  r.key = "ignored";
  ByteBuilder b;
  fixtures::AppendCurrentRecord(b, r);
  EXPECT_STREQ(LoadRecord(b.bytes()).m_szKey, "secret");
}

TEST(ItemArchive, LoadCutsTextsAndKeepsStringsWhole) {
  fixtures::Record r;
  r.title = std::string(62, 'T') + Sjis("漢") + "tail";  // 68 bytes, a pair across the limit
  r.id = "ABCDEFGHIJKLMNOP";
  r.name = std::string(45, 'N');
  r.key = "123456789ABC";
  // The explicit length of 8 is needed because the second byte is zero; without it the string
  // would end after the first letter.
  r.userId = std::string("A\0B\x80\xA0\xFD\xFE\xFF", 8);
  // A length of 70000 does not fit in 16 bits, so this also exercises the longer form of the
  // string's length.
  r.filePath = std::string(70000, 'p');
  ByteBuilder b;
  fixtures::AppendCurrentRecord(b, r);
  CItem item = LoadRecord(b.bytes());
  EXPECT_EQ(std::string(item.m_szTitle), std::string(62, 'T')) << "no half pair at the end of a cut title";
  EXPECT_STREQ(item.m_szId, "ABCDEFGHIJKL");
  EXPECT_EQ(std::strlen(item.m_szName), 39u);
  EXPECT_STREQ(item.m_szKey, "12345678");
  EXPECT_EQ(item.m_strUserID, r.userId) << "embedded NUL and high bytes are kept";
  EXPECT_EQ(item.m_strFilePath.size(), 70000u);
}

TEST(ItemArchive, ValuesOfANewerWriterAreSkipped) {
  fixtures::Record r;
  r.number = 42;
  r.title = "T";
  r.time2Low = 9;
  ByteBuilder b;
  // The extra arguments lengthen the record beyond the current layout. The title comes after the
  // integers and the times after the strings, so values left unskipped would shift them, and
  // LoadRecord also checks that nothing remains unread.
  fixtures::AppendCurrentRecord(b, r, 3, 2, 2);
  CItem item = LoadRecord(b.bytes());
  EXPECT_EQ(item.m_nNumber, 42);
  EXPECT_STREQ(item.m_szTitle, "T");
  EXPECT_EQ(item.m_time2, Ft(9, 0));
}

TEST(ItemArchive, OlderLayoutGivesDefaultsAndConvertsOleDates) {
  // count 13: nothing after the template.
  ByteBuilder b;
  // An older record opens with its integer count where a current one has the marker 100. The key
  // parts and the date, as a status and a double, come before the integers.
  b.I32(13).U32(0).U32(0).I32(0).Double(fixtures::kOlderDate);
  for (int32_t v : {0, -1, -1, -1, 17, 100, 4, -3, -1, 2, 0, 0, 0}) b.I32(v);
  b.I32(4).Str("ID").Str("T").Str("N").Str("U");
  b.I32(99);
  CItem item = LoadRecord(b.bytes());
  EXPECT_EQ(item.m_nLink, -1) << "until the list repairs it";
  EXPECT_EQ(item.m_nUniqueId, 0);
  EXPECT_EQ(item.m_nSize, -1) << "unknown";
  EXPECT_EQ(item.m_nNumber, 17);
  EXPECT_EQ(item.m_nOffset, 100);
  EXPECT_EQ(item.m_time, OleDateToFileTime(fixtures::kOlderDate, OLE_DATE_VALID));
  // Guards the check before it, which would also pass if the conversion gave an empty time on both
  // sides.
  EXPECT_NE(item.m_time, FILETIME{});
  EXPECT_TRUE(item.m_strFilePath.empty());

  // A send status carries a second date; an invalid date gives no time.
  ByteBuilder s;
  s.I32(19).U32(0).U32(0).I32(OLE_DATE_INVALID).Double(fixtures::kOlderDate);
  for (int32_t v : {0, -1, -1, -1, 1, 0, 0, -27, -1, 0, 0, 0, 0}) s.I32(v);
  // A count of 19 is the 13 integers above plus these six; the first is the link, 5, and the last
  // the size, 10.
  for (int32_t v : {5, 6, 7, 8, 9, 10}) s.I32(v);
  s.I32(6).Str("ID").Str("T").Str("N").Str("U").Str("F").Str("KEY");
  // The second date follows the strings with its own status, so it converts even though the first
  // date is marked invalid.
  s.I32(0).I32(OLE_DATE_VALID).Double(fixtures::kOlderDate2);
  CItem status = LoadRecord(s.bytes());
  EXPECT_EQ(status.m_time, FILETIME{});
  EXPECT_EQ(status.m_time2, OleDateToFileTime(fixtures::kOlderDate2, OLE_DATE_VALID));
  EXPECT_EQ(status.m_nLink, 5);
  EXPECT_EQ(status.m_nSize, 10);
  EXPECT_EQ(status.m_strFilePath, "F");
  EXPECT_STREQ(status.m_szKey, "KEY");
  // It is written in the current layout from then on.
  EXPECT_EQ(Store(status).substr(0, 4), std::string("\x64\0\0\0", 4));
}

TEST(ItemArchive, MalformedRecordsAreRefused) {
  // The counts are written as given, while the loops treat a negative count as zero; this lets a
  // case claim -5 integers without any values behind it.
  auto current = [](int ints, int strings, int times) {
    ByteBuilder b;
    b.I32(100).I32(1).I32(ints);
    for (int i = 0; i < std::max(ints, 0); ++i) b.I32(0);
    b.I32(strings);
    for (int i = 0; i < std::max(strings, 0); ++i) b.Str("");
    b.I32(times);
    for (int i = 0; i < std::max(times, 0); ++i) b.U32(0).U32(0);
    return b.bytes();
  };
  // The body holds 13 integers and 4 strings whatever the count says, so the count given is what
  // makes these records wrong.
  auto older = [](int count) {
    ByteBuilder b;
    b.I32(count).U32(0).U32(0).I32(0).Double(1.0);
    for (int i = 0; i < 13; ++i) b.I32(0);
    b.I32(4).Str("").Str("").Str("").Str("").I32(0);
    return b.bytes();
  };
  struct Case {
    const char* fault;
    std::string bytes;
  };
  const Case cases[] = {
      {"fewer than 21 integers", current(20, 6, 2)},
      {"fewer than 6 strings", current(21, 5, 2)},
      {"fewer than 2 times", current(21, 6, 1)},
      {"an integer count larger than the bytes left",
       current(21, 6, 2).substr(0, 8) + std::string("\xFF\xFF\xFF\x0F", 4)},
      {"a negative integer count", current(-5, 6, 2)},
      {"a time count larger than the bytes left",
       [&] {
         std::string b = current(21, 6, 2);
         // The last 20 bytes are the 4-byte time count and two times of 8 bytes, so this replaces
         // only the count. At 8 bytes each, 0x10000000 times would need 0x80000000 bytes, more
         // than a signed 32-bit size can hold.
         b.replace(b.size() - 20, 4, std::string("\0\0\0\x10", 4));  // 0x10000000 times
         return b;
       }()},
      {"an older count below 13", older(12)},
      {"a negative older count", older(-1)},
      {"a marker above 100", ByteBuilder().I32(101).bytes()},
      {"an older record with fewer than 4 strings",
       [] {
         ByteBuilder b;
         b.I32(13).U32(0).U32(0).I32(0).Double(1.0);
         for (int i = 0; i < 13; ++i) b.I32(0);
         b.I32(3).Str("").Str("").Str("").I32(0);
         return b.bytes();
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    EXPECT_TRUE(Refused(c.bytes));
  }
  // Every cut of a good record is refused.
  const std::string good = current(21, 6, 2);
  // The cuts run from an empty input up to one byte short of the whole record, so the end of the
  // data falls inside each part of the layout in turn.
  for (size_t n = 0; n < good.size(); ++n) ASSERT_TRUE(Refused(good.substr(0, n))) << "cut at " << n;
}
