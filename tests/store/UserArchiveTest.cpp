// The user archive's reader and writer on their own, without a document: the
// golden file read into values and objects writes back byte for byte, and a
// file that is not an archive stops at its first word.
#include <gtest/gtest.h>

#include <array>

#include "platform/Archive.h"
#include "store/UserArchive.h"
#include "support/TempDir.h"

namespace {

struct Stored {
  UserArchiveValues values;
  std::vector<std::unique_ptr<CIDInfo>> addressBook;
  CItemArray placeTree;
  std::array<CReserveArray, 18> reserveTables;
  std::vector<std::unique_ptr<CAssist>> assistRules;
  std::vector<std::unique_ptr<CRsrvPat>> patterns;
  UserArchiveObjects Objects() { return {addressBook, placeTree, reserveTables, assistRules, patterns}; }
};

TEST(UserArchive, TheGoldenFileReadsIntoValuesAndWritesBackByteForByte) {
  const std::string golden = qvtest::ReadFileBytes(std::string(QUORVEL_TEST_DATA_DIR) + "/archive-small.NIF");
  ASSERT_FALSE(golden.empty());
  Stored s;
  {
    qv::CArchive ar{std::string_view(golden)};
    UserArchive reader(ar);
    ASSERT_TRUE(reader.ReadHeader(&s.values));
    EXPECT_EQ(s.values.version, user_archive::kVersion);
    reader.ReadThroughPassword(&s.values);
    reader.ReadRest(&s.values, s.Objects());
    EXPECT_EQ(ar.BytesLeft(), 0u);
  }
  EXPECT_EQ(s.values.times.size(), user_archive::kTimeCount);
  EXPECT_EQ(s.values.strings.size(), user_archive::kStringCount);
  EXPECT_GT(s.placeTree.GetCount(), 0);

  std::string written;
  {
    qv::CArchive ar(&written);
    UserArchive(ar).Write(s.values, s.Objects());
    ar.Close();
  }
  EXPECT_EQ(written, golden);
}

TEST(UserArchive, AnotherFirstWordIsNotAnArchive) {
  const std::string bytes("\x01\x02\x03\x04\x23\x00\x00\x00", 8);
  qv::CArchive ar{std::string_view(bytes)};
  UserArchiveValues values;
  EXPECT_FALSE(UserArchive(ar).ReadHeader(&values));
  EXPECT_EQ(ar.BytesLeft(), 4u);  // the version is not read
}

}  // namespace
