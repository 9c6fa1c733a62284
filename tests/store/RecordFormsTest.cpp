// The archive forms of the patrol-action definitions and their tables, the
// reservation patterns, the address-book entries and the mail rules: each
// writes its counted form, and each reader keeps what it knows of a newer
// writer's longer form and the defaults for what a shorter one lacks.
#include <gtest/gtest.h>

#include "platform/Archive.h"
#include "store/Assist.h"
#include "store/IDInfo.h"
#include "store/Reserve.h"
#include "store/ReserveArray.h"
#include "store/RsrvPat.h"
#include "support/ByteBuilder.h"

namespace {

using qvtest::ByteBuilder;

// The archive appends to out. It is closed before the string is returned, so the comparisons see
// the finished bytes and not what a still open archive may be holding back.
std::string Store(qv::CObject& obj) {
  std::string out;
  qv::CArchive ar(&out);
  obj.Serialize(ar);
  ar.Close();
  return out;
}

// The archive reads through a view of the caller's string, so the string must outlive the call; a
// temporary passed as the argument does, up to the end of the full expression. When Serialize
// throws, left keeps the value it had.
void LoadInto(qv::CObject& obj, const std::string& bytes, uint64_t* left = nullptr) {
  // With round brackets instead of braces this line would declare a function named ar that takes a
  // string_view.
  qv::CArchive ar{std::string_view(bytes)};
  obj.Serialize(ar);
  if (left) *left = ar.BytesLeft();
}

// The object starts out default-constructed, so a field the bytes do not supply still shows its
// constructor's value afterwards. The tests of shorter forms rest on this.
template <typename T>
T Load(const std::string& bytes, uint64_t* left = nullptr) {
  T obj;
  LoadInto(obj, bytes, left);
  return obj;
}

// Pins the layouts byte by byte. A definition puts its strings before its integers; an entry and a
// rule start with a 1 and put the integers first. These three end with a 0. Changing the order of
// a field or a count here means stored archives would be read differently.
TEST(RecordForms, EachRecordWritesItsCountedForm) {
  CReserve reserve("Read", 3, 2, 0x90, 257);
  EXPECT_EQ(Store(reserve), ByteBuilder().I32(1).Str("Read").I32(4).I32(3).I32(2).U32(0x90).I32(257).I32(0).bytes());
  CIDInfo entry("Nick", "ABC01234", "memo");
  EXPECT_EQ(Store(entry), ByteBuilder().I32(1).I32(0).I32(3).Str("Nick").Str("ABC01234").Str("memo").I32(0).bytes());
  // m_bEnabled is not set below, so the 1 written after the folder 4 is the constructor's default.
  CAssist rule;
  rule.m_strID = "ID";
  rule.m_strName = "Name";
  rule.m_strTitle = "Title";
  rule.m_nFolder = 4;
  EXPECT_EQ(
      Store(rule),
      ByteBuilder().I32(1).I32(3).U32(0x1830).I32(4).I32(1).I32(3).Str("ID").Str("Name").Str("Title").I32(0).bytes());
  // The pair has no counts at all, just its two integers, so a reader has nothing to tell it that
  // a longer form follows.
  CRsrvInfo info(300, 258);
  EXPECT_EQ(Store(info), ByteBuilder().I32(300).I32(258).bytes());
  // The first pair brings its class name along and the second refers back to that class by number.
  // The -1 shows that a negative reservation is stored as it is.
  CRsrvPat pattern("Weekend");
  pattern.AddInfo(std::make_unique<CRsrvInfo>(300, 258));
  pattern.AddInfo(std::make_unique<CRsrvInfo>(301, -1));
  EXPECT_EQ(Store(pattern), ByteBuilder()
                                .I32(1)
                                .Str("Weekend")
                                .Count(2)
                                .NewClass("CRsrvInfo", 1)
                                .I32(300)
                                .I32(258)
                                .ClassRef(1)
                                .I32(301)
                                .I32(-1)
                                .bytes());
  // The counter follows the objects. It holds the last id given, so after the ids 257 and 258 it
  // is stored as 258, and a table loaded again can go on from there.
  CReserveArray table;
  table.Add("A", 0, 2, 0x1);
  table.Add("B", 1, 2, 0x2);
  EXPECT_EQ(Store(table), ByteBuilder()
                              .Count(2)
                              .NewClass("CReserve", 1)
                              .I32(1)
                              .Str("A")
                              .I32(4)
                              .I32(0)
                              .I32(2)
                              .U32(1)
                              .I32(257)
                              .I32(0)
                              .ClassRef(1)
                              .I32(1)
                              .Str("B")
                              .I32(4)
                              .I32(1)
                              .I32(2)
                              .U32(2)
                              .I32(258)
                              .I32(0)
                              .I32(258)
                              .I32(0)
                              .bytes());
}

// A reader takes the leading values it knows and must still step over the surplus, because the
// next value in an archive starts right behind it.
TEST(RecordForms, ANewerWritersAppendedValuesAreSkipped) {
  // Starts at 1 so that the first check for 0 cannot pass on an untouched variable.
  uint64_t left = 1;
  // 3 strings and 6 integers: the title and the first four integers.
  const CReserve reserve = Load<CReserve>(ByteBuilder()
                                              .I32(3)
                                              .Str("Title")
                                              .Str("x")
                                              .Str("y")
                                              .I32(6)
                                              .I32(5)
                                              .I32(1)
                                              .U32(0x20)
                                              .I32(260)
                                              .I32(8)
                                              .I32(9)
                                              .I32(0)
                                              .bytes(),
                                          &left);
  // Of the strings, "x" and "y" are dropped; of the integers, 8 and 9. The values are told apart
  // by position alone, so a new field can only be appended behind the known ones of its kind.
  EXPECT_EQ(reserve.m_strTitle, "Title");
  EXPECT_EQ(reserve.m_nImage, 5);
  EXPECT_EQ(reserve.m_dwActions, 0x20u);
  EXPECT_EQ(reserve.m_nId, 260);
  // Nothing left means that the surplus values and the closing 0 were read as well.
  EXPECT_EQ(left, 0u);

  // The integers 7 and 8 stand where this program writes a count of 0, and the fourth string is
  // one it does not know. Both groups have to be passed over for the three known strings to be
  // found.
  const CIDInfo entry = Load<CIDInfo>(ByteBuilder()
                                          .I32(1)
                                          .I32(2)
                                          .I32(7)
                                          .I32(8)
                                          .I32(4)
                                          .Str("A nickname far too long")
                                          .Str("ID")
                                          .Str("m")
                                          .Str("new")
                                          .I32(0)
                                          .bytes(),
                                      &left);
  // The expected text is exactly 16 characters long, so the cut keeps 16 bytes and the terminator
  // comes after them.
  EXPECT_STREQ(entry.m_szName, "A nickname far t") << "cut to 16 bytes";
  EXPECT_STREQ(entry.m_szID, "ID");
  EXPECT_EQ(entry.m_strMemo, "m");
  EXPECT_EQ(left, 0u);

  // Four integers and four strings against the three of each that are known: 99 and "z" are passed
  // over. The enabled value is 0, unlike the default, so the check below shows that it was read.
  const CAssist rule = Load<CAssist>(ByteBuilder()
                                         .I32(1)
                                         .I32(4)
                                         .U32(0x20)
                                         .I32(3)
                                         .I32(0)
                                         .I32(99)
                                         .I32(4)
                                         .Str("i")
                                         .Str("n")
                                         .Str("t")
                                         .Str("z")
                                         .I32(0)
                                         .bytes(),
                                     &left);
  EXPECT_EQ(rule.m_dwKinds, 0x20u);
  EXPECT_EQ(rule.m_nFolder, 3);
  EXPECT_EQ(rule.m_bEnabled, 0);
  EXPECT_EQ(rule.m_strTitle, "t");
  EXPECT_EQ(left, 0u);
}

// Counts smaller than expected are valid input. The definition has no strings and two integers,
// which fill the image with 4 and the priority with 3; the id stays 0.
TEST(RecordForms, AShorterFormKeepsTheDefaultsOfWhatItLacks) {
  const CReserve reserve = Load<CReserve>(ByteBuilder().I32(0).I32(2).I32(4).I32(3).I32(0).bytes());
  EXPECT_TRUE(reserve.m_strTitle.empty());
  EXPECT_EQ(reserve.m_nImage, 4);
  EXPECT_EQ(reserve.m_nPriority, 3);
  EXPECT_EQ(reserve.m_nId, 0);
  // One integer and one string: the kinds and the ID are filled, the folder and the enabled flag
  // are not.
  const CAssist rule = Load<CAssist>(ByteBuilder().I32(1).I32(1).U32(0x10).I32(1).Str("ID").I32(0).bytes());
  EXPECT_EQ(rule.m_dwKinds, 0x10u);
  EXPECT_EQ(rule.m_nFolder, 0);
  // A rule stored without the flag counts as enabled.
  EXPECT_EQ(rule.m_bEnabled, TRUE);
  EXPECT_EQ(rule.m_strID, "ID");
  EXPECT_TRUE(rule.m_strTitle.empty());
}

// A count is checked against the bytes that remain, and the load ends in ArchiveError instead of a
// half-filled object. In the third case 0x40000000 strings of at least four bytes would make 2^32,
// which is 0 in 32-bit arithmetic, so a check on such a product would let it through.
TEST(RecordForms, CountsBeyondTheBytesAndNullObjectsAreRefused) {
  const std::string cases[] = {
      ByteBuilder().I32(1).Str("T").I32(0x7FFFFFFF).bytes(),         // integers beyond the end
      ByteBuilder().I32(0x7FFFFFFF).Str("T").bytes(),                // strings beyond the end
      ByteBuilder().I32(1).I32(0).I32(0x40000000).Str("n").bytes(),  // an entry's strings
  };
  EXPECT_THROW(Load<CReserve>(cases[0]), qv::ArchiveError);
  EXPECT_THROW(Load<CReserve>(cases[1]), qv::ArchiveError);
  EXPECT_THROW(Load<CIDInfo>(cases[2]), qv::ArchiveError);
  // A null pair in a pattern, a pattern's list of the wrong class.
  EXPECT_THROW(Load<CRsrvPat>(ByteBuilder().I32(1).Str("P").Count(1).U16(0).bytes()), qv::ArchiveError);
  // An unregistered name could be refused just for being unknown; registered, the class is known
  // and still the wrong one for a pattern's list.
  CReserve probe;  // registers the class
  (void)probe.GetRuntimeClass();
  EXPECT_THROW(Load<CRsrvPat>(ByteBuilder().I32(1).Str("P").Count(1).NewClass("CReserve", 1).bytes()),
               qv::ArchiveError);
  // A table whose count promises more objects than bytes.
  CReserveArray table;
  // A 16-bit count of 0xFFFF announces that the real count follows in 32 bits, here 0x7FFFFFFF
  // with no object behind it.
  EXPECT_THROW(LoadInto(table, ByteBuilder().Count(0xFFFF).U32(0x7FFFFFFF).bytes()), qv::ArchiveError);
}

}  // namespace
