// The rows of the attachment pages: sizes of files on disk (missing, empty,
// 45 and 46 bytes, a sparse 3 GB file), decoded sizes, the path list of an
// item and the selection after a removal, the advanced page's range check.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dialogs/core/AttachmentRows.h"
#include "store/Attachments.h"
#include "support/TempDir.h"

namespace {

// The temporary stream is destroyed at the end of the statement, which closes the file, so its
// full size is on disk before a test looks at it.
void WriteBytes(const std::string& path, size_t n) { std::ofstream(path, std::ios::binary) << std::string(n, 'x'); }

TEST(AttachmentRows, SizesOfFilesOnDisk) {
  qvtest::TempDir dir;
  const std::string base = dir.path() + "/";
  WriteBytes(base + "empty", 0);
  WriteBytes(base + "b45", 45);
  WriteBytes(base + "b46", 46);
  std::filesystem::create_directory(base + "folder");
  const int64_t big = int64_t{3} << 30;
  {
    const int fd = ::open((base + "sparse").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Extends the file without writing data, so the 3221225472 bytes need hardly any disk space.
    // The size is chosen beyond the 32-bit signed range.
    ASSERT_EQ(::ftruncate(fd, big), 0);
    ::close(fd);
  }
  // Expected lines are the size divided by 45, rounded up, plus 4: 45 bytes give 1 + 4, 46 give 2
  // + 4 and an empty file 4. A missing file and a folder give 0. Kilobytes are rounded down, so 46
  // bytes show as 0KB.
  struct Case {
    const char* name;
    const char* size;
    std::string lines;
  } cases[] = {
      {"b45", "0KB", "5"},     {"b46", "0KB", "6"},    {"empty", "0KB", "4"},
      {"missing", "0KB", "0"}, {"folder", "0KB", "0"}, {"sparse", "3145728KB", std::to_string(big / 45 + 1 + 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AttachmentRow row = PathRow(base + c.name);
    EXPECT_EQ(row.name, base + c.name);
    EXPECT_EQ(row.size, c.size);
    EXPECT_EQ(row.lines, c.lines);
  }
}

TEST(AttachmentRows, DecodedSizesOfEncodedAttachments) {
  // 2730 lines of 61 characters (a length character, 60 data, CR LF): 122850 bytes.
  CEnclosure uu{
      std::string(2730, ' ') + std::string(2730 * 60, 'A') + std::string(2730, '\r') + std::string(2730, '\n'), "a.bin",
      ENCLOSURE_UUENCODE};
  // 171990 characters less 3 for each of the 2730 lines leave 163800; times 3 / 4096 that is
  // 119.97, cut to 119. The line ends stand together at the end of the data, so the result must
  // come from counts, not from the layout.
  EXPECT_EQ(EnclosureRow(uu).size, std::to_string((2730 * 63 - 2730 * 3) * 3 / 4096) + "KB");
  EXPECT_EQ(EnclosureRow(uu).lines, "2732");
  // 5462 is the smallest number of characters to reach 4KB: 5462 * 3 = 16386 is just over 4 * 4096
  // = 16384, while 5461 gives 16383.
  CEnclosure b64{std::string(5462, 'Q') + "\r\n", "b.png", ENCLOSURE_BASE64};
  EXPECT_EQ(EnclosureRow(b64).size, "4KB");
  EXPECT_EQ(EnclosureRow(b64).lines, "3");
  CEnclosure crsOnly{"\r\r\r\r", "c", ENCLOSURE_UUENCODE};
  EXPECT_EQ(EnclosureRow(crsOnly).size, "0KB") << "never below 0";
  // The product before the division is 19327352832, so the arithmetic has to be 64-bit throughout;
  // the result is 4718592.
  EXPECT_EQ(DecodedKilobytes(int64_t{6} << 30, 0, ENCLOSURE_BASE64), (int64_t{6} << 30) * 3 / 4096)
      << "no 32-bit overflow";
}

TEST(AttachmentRows, PathListsAndRemovals) {
  EXPECT_EQ(SplitAttachmentPaths("/a\n\n/b"), (std::vector<std::string>{"/a", "/b"}))
      << "no final separator, an empty part";
  EXPECT_EQ(SplitAttachmentPaths("/a\r\n"), (std::vector<std::string>{"/a\r"})) << "a stray CR stays";
  EXPECT_TRUE(SplitAttachmentPaths("").empty());

  const std::vector<std::string> three = {"/a", "/b", "/c"};
  // The selection stays on the removed row's index, where the next path moves up, or falls back to
  // the new last row; -1 means nothing is left to select. Each remaining path is written with a
  // newline after it, the last one included.
  struct Case {
    const char* what;
    std::vector<std::string> paths;
    int row;
    std::string filePath;
    int selection;
  } cases[] = {
      {"the only one", {"/a"}, 0, "", -1},
      {"the last of three", three, 2, "/a\n/b\n", 1},
      {"the middle of three", three, 1, "/a\n/c\n", 1},
      {"the first of three", three, 0, "/b\n/c\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RemovedAttachment out = RemoveAttachment(c.paths, c.row);
    EXPECT_EQ(out.filePath, c.filePath);
    EXPECT_EQ(out.selection, c.selection);
  }
}

TEST(AttachmentRows, BodyRanges) {
  EXPECT_TRUE(BodyRangeFits(0, 100, 100));
  // An empty range exactly at the end of the file still fits; one byte further, at 101 below, it
  // does not.
  EXPECT_TRUE(BodyRangeFits(100, 0, 100));
  EXPECT_FALSE(BodyRangeFits(-1, 10, 100)) << "negative offset";
  EXPECT_FALSE(BodyRangeFits(0, -1, 100)) << "negative size";
  EXPECT_FALSE(BodyRangeFits(101, 0, 100)) << "offset beyond the file";
  EXPECT_FALSE(BodyRangeFits(60, 41, 100)) << "end beyond the file";
  // The sum, 4294967294, would wrap to -2 in 32 bits and so pass a plain comparison with 100.
  EXPECT_FALSE(BodyRangeFits(INT32_MAX, INT32_MAX, 100)) << "no overflow";
}

}  // namespace
