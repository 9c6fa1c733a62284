/*
 * Checks the file that holds the message bodies beside an index: appending, reading back, the 2
 * GiB limit, failed opens and writes, and the repair of records that no longer fit the file. A
 * record keeps only offset, size and line count, and GetBodyText uses them to fetch the text, so
 * many tests damage one side and look at the other. The BodyFile tests share a fixture with an
 * open list; the two BodySizes tests write an index, then load it afresh. A return value of -3
 * means that an open or a write was refused.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <string>
#include <thread>

#include "DocFixture.h"
#include "platform/File.h"
#include "store/StoreEvents.h"

using qvtest::AppendWithBody;
using qvtest::ReadFileBytes;
using qvtest::WriteFileBytes;

namespace {

class BodyFile : public ::testing::Test {
 protected:
  BodyFile() {
    f.BuildTree();
    list = f.doc.OpenOrCreatePlaceListAt(2);
  }
  // The list belongs to the document and has to be given back while f still exists; members are
  // destroyed only after this body.
  ~BodyFile() override {
    if (list) f.doc.ReleasePlaceList(list);
  }
  std::string BodyPath() const { return f.UserFile("FABC.ND0"); }
  std::string Body(int index) {
    std::string out;
    list->GetBodyText(&out, index);
    return out;
  }
  // Sets offset and size of a record directly (a damaged index file).
  void SetRange(int index, int offset, int size) {
    // The lock is held while the record is changed through the pointer from GetAt, since other
    // threads may use the list.
    qv::CriticalSectionLock lock(list->m_csItems);
    list->GetAt(index)->m_nOffset = offset;
    list->GetAt(index)->m_nSize = size;
  }

  qvtest::DocFixture f;
  CItemArray* list = nullptr;
};

}  // namespace

TEST_F(BodyFile, BodiesAreAppendedAsWrittenAndReadBack) {
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetDataFilePath(), BodyPath());
  const std::string a = qvtest::Sjis("一行目\r\n"), b = "second body\r\nline 2\r\n", c = "x\r\n";
  const int ia = AppendWithBody(*list, 1, a), ib = AppendWithBody(*list, 2, b);
  list->CloseDataFile();
  // Opening again keeps what is there and goes on at the end.
  const int ic = AppendWithBody(*list, 3, c);
  // The first body has 8 bytes and the second 21, so the third starts at 29. An open that
  // truncated the file would put it at 0.
  EXPECT_EQ(list->GetBodyOffset(ic), static_cast<int>(a.size() + b.size()));
  EXPECT_EQ(list->GetSize(ib), static_cast<int>(b.size()));
  EXPECT_EQ(list->GetLineCount(ib), 2);
  // The reader sees what the open writer wrote.
  EXPECT_EQ(Body(ia), a);
  EXPECT_EQ(Body(ib), b);
  EXPECT_EQ(Body(ic), c);
  list->CloseDataFile();
  EXPECT_EQ(ReadFileBytes(BodyPath()), a + b + c);
  struct stat st {};
  ASSERT_EQ(stat(BodyPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The lines take 4, 2 and 3 bytes with their CR LF, hence 9. Reading leaves the position at 6,
// behind the new end of 4, so the position is checked only after seeking to the end.
TEST_F(BodyFile, WriteDataLinesWritesOneBlockOfCrLfLines) {
  ASSERT_EQ(list->OpenDataFile(), 0);
  EXPECT_EQ(list->WriteDataLines({"ab", "", "c"}), 9);
  EXPECT_EQ(list->GetDataPosition(), 9);
  EXPECT_EQ(list->GetDataLength(), 9);
  list->SeekData(0);
  char line[8];
  ASSERT_NE(list->ReadDataLine(line, sizeof line), nullptr);
  EXPECT_STREQ(line, "ab\r\n");
  char raw[3];
  EXPECT_EQ(list->ReadData(raw, 2), 2);
  EXPECT_EQ(std::string(raw, 2), "\r\n");
  list->SetDataLength(4);
  list->SeekDataToEnd();
  EXPECT_EQ(list->GetDataPosition(), 4);
  EXPECT_EQ(list->ReadDataLine(line, sizeof line), nullptr);
  list->CloseDataFile();
  EXPECT_EQ(ReadFileBytes(BodyPath()), "ab\r\n");
}

TEST_F(BodyFile, ASecondWriterIsRefusedWithABoxOnTheUiThread) {
  ASSERT_EQ(list->OpenDataFile(), 0);
  CItemArray other;
  other.Load(f.UserFile("FABC.MD0"), f.Place(2));
  EXPECT_EQ(other.OpenDataFile(), -3);
  ASSERT_EQ(f.ui.boxes().size(), 1u);
  EXPECT_EQ(f.ui.boxes()[0].text, CNifDoc::FormatString(IDS_CANNOT_OPEN, BodyPath()));
  // The mask leaves only the icon bits of the box type, so the buttons do not matter.
  EXPECT_EQ(f.ui.boxes()[0].type & 0xF0, MB_ICONSTOP);
}

// The worker's failure returns -3 at once and only posts its event; nothing appears in the log
// until the UI thread calls ProcessPending. On the UI thread the same failure shows a box.
TEST_F(BodyFile, AFailedOpenOnTheWorkerThreadIsPostedAndNotWaitedFor) {
  qv::FileFaults::FailOpens([this](const std::string& p) { return p == BodyPath(); });
  int result = 0;
  // The UI thread serves nothing meanwhile: a worker that waited would hang.
  std::thread worker([&] { result = list->OpenDataFile(); });
  worker.join();
  EXPECT_EQ(result, -3);
  EXPECT_TRUE(f.ui.boxes().empty());
  EXPECT_FALSE(f.HasEvent(IDS_CANNOT_OPEN, BodyPath()));
  f.channel.ProcessPending();
  EXPECT_TRUE(f.HasEvent(IDS_CANNOT_OPEN, BodyPath()));
}

TEST_F(BodyFile, AMissingBodyFileGivesAnEmptyTextAndEvent1025) {
  const int i = AppendWithBody(*list, 1, "text\r\n");
  list->CloseDataFile();
  // The reader is closed too, because a handle still open on a removed file could go on reading
  // the old bytes.
  list->CloseDataReader();
  ASSERT_TRUE(qv::File::Remove(BodyPath()));
  EXPECT_EQ(Body(i), "");
  EXPECT_TRUE(f.HasEvent(IDS_CANNOT_OPEN, BodyPath()));
  EXPECT_EQ(f.doc.GetEvent(f.doc.GetEventCount() - 1)->m_nImage, 15);
  EXPECT_EQ(list->OpenDataReader(0), -3);
}

// The file holds 10 bytes. Offset 4 with size 100 gives the 6 bytes up to the end. With offset 2
// and the largest size, offset plus size exceeds 32 bits signed, so the limit has to be worked out
// without that overflow. Bad ranges give an empty text and no event, since the file itself could
// be opened.
TEST_F(BodyFile, GetBodyTextReadsOnlyWhatLiesInsideTheFile) {
  const int i = AppendWithBody(*list, 1, "0123456789");
  list->CloseDataFile();
  struct Case {
    const char* name;
    int offset, size;
    std::string text;
  } cases[] = {
      {"a whole body", 0, 10, "0123456789"},
      {"a size past the end is cut at the end", 4, 100, "456789"},
      {"a huge size allocates no more than the file holds", 2, std::numeric_limits<int32_t>::max(), "23456789"},
      {"an offset past the end gives nothing", 20, 5, ""},
      {"a negative offset gives nothing", -5, 8, ""},
      {"a negative size gives nothing", 0, -1, ""},
      {"size 0 gives nothing", 3, 0, ""},
  };
  for (const auto& c : cases) {
    SetRange(i, c.offset, c.size);
    EXPECT_EQ(Body(i), c.text) << c.name;
  }
  EXPECT_FALSE(f.HasEvent(IDS_CANNOT_OPEN, BodyPath()));
}

// Offsets are 32-bit, so the file may reach 2147483647 bytes and no more. It starts 10 short of
// that: 11 bytes are refused as a whole, 10 fit exactly, and then a single byte is too many.
TEST_F(BodyFile, AnAppendThatWouldPass2GiBIsRefused) {
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  {
    qv::File sparse;
    ASSERT_TRUE(sparse.Open(BodyPath(), qv::File::modeCreate | qv::File::modeReadWrite));
    sparse.SetLength(kMax - 10);
  }
  ASSERT_EQ(list->OpenDataFile(), 0);
  EXPECT_EQ(list->WriteDataString("01234567890"), -3);
  EXPECT_EQ(list->GetDataLength(), kMax - 10);
  EXPECT_TRUE(f.HasEvent(IDS_BODY_FILE_FULL, BodyPath()));
  EXPECT_EQ(list->WriteDataString("0123456789"), 10);
  EXPECT_EQ(list->GetDataPosition(), kMax);
  EXPECT_EQ(list->WriteData("x", 1), -3);
  list->CloseDataFile();
  // A file that is already past the limit is not opened for appending.
  {
    qv::File grow;
    ASSERT_TRUE(grow.Open(BodyPath(), qv::File::modeReadWrite));
    grow.SetLength(static_cast<uint64_t>(kMax) + 1);
  }
  EXPECT_EQ(list->OpenDataFile(), -3);
  EXPECT_TRUE(f.ui.boxes().empty());
}

// The write breaks off after 4 bytes. Length and position must return to 7, the end of the first
// body, so that the next body follows directly and no fragment stays between them.
TEST_F(BodyFile, AFailedWriteLeavesNoHalfBody) {
  AppendWithBody(*list, 1, "first\r\n");
  qv::FileFaults::FailAfterBytes(4);
  EXPECT_THROW(list->WriteDataString("second body\r\n"), qv::FileError);
  qv::FileFaults::Reset();
  EXPECT_EQ(list->GetDataLength(), 7);
  EXPECT_EQ(list->GetDataPosition(), 7);
  EXPECT_EQ(list->WriteDataString("next\r\n"), 6);
  list->CloseDataFile();
  EXPECT_EQ(ReadFileBytes(BodyPath()), "first\r\nnext\r\n");
}

// The bodies lie at 0, 6 and 12, and the cut at 8 leaves only the first one whole. The new body
// takes bytes 8 to 13; had the other two records kept their ranges, they would show parts of it as
// their own text.
TEST_F(BodyFile, RecordsBeyondAShortenedFileLoseTheirBodiesBeforeAnAppend) {
  const int a = AppendWithBody(*list, 1, "aaaa\r\n");
  const int b = AppendWithBody(*list, 2, "bbbb\r\n");
  const int c = AppendWithBody(*list, 3, "cccc\r\n");
  list->CloseDataFile();
  // Cut by hand in the middle of the second body.
  {
    qv::File cut;
    ASSERT_TRUE(cut.Open(BodyPath(), qv::File::modeReadWrite));
    cut.SetLength(8);
  }
  list->m_bDirty = FALSE;
  const int d = AppendWithBody(*list, 4, "dddd\r\n");
  EXPECT_TRUE(f.HasEvent(IDS_BODIES_BEYOND_END, BodyPath()));
  EXPECT_TRUE(list->m_bDirty);
  EXPECT_EQ(list->GetSize(a), 6);
  for (int i : {b, c}) {
    EXPECT_EQ(list->GetSize(i), 0) << i;
    EXPECT_EQ(list->GetLineCount(i), 0) << i;
  }
  // The new body is where no record points any more.
  EXPECT_EQ(list->GetBodyOffset(d), 8);
  EXPECT_EQ(Body(d), "dddd\r\n");
  EXPECT_EQ(Body(a), "aaaa\r\n");
}

// The new file starts at 0 again, where the old record points, so without the clearing the old
// message would show the new text.
TEST_F(BodyFile, AMissingBodyFileClearsEveryBodyBeforeAnAppend) {
  AppendWithBody(*list, 1, "aaaa\r\n");
  list->CloseDataFile();
  list->CloseDataReader();
  qv::File::Remove(BodyPath());
  const int b = AppendWithBody(*list, 2, "bb\r\n");
  EXPECT_EQ(list->GetSize(1), 0);
  EXPECT_EQ(list->GetBodyOffset(b), 0);
  EXPECT_TRUE(f.HasEvent(IDS_BODIES_BEYOND_END, BodyPath()));
}

// A size is the distance to the next higher offset, or to the file's end for the last body: 10 -
// 0, 15 - 10 and 22 - 15. The shortcut's 12 must be left out, or the body at 10 would get 2 bytes.
// The record without lines gets 0 whatever its offset.
TEST(BodySizes, UnknownSizesAreRepairedFromTheNextOffsetOrTheFileEnd) {
  qvtest::DocFixture f;
  const std::string index = f.UserFile("FABC.MD0"), body = f.UserFile("FABC.ND0");
  // Bodies at 0 (10 bytes), 10 (5), 15 (7): a file of 22 bytes.
  WriteFileBytes(body, std::string(22, 'x'));
  {
    CItem place;
    CItemArray list;
    list.Load(index, &place);
    list.AddItemDefaults(-1, 0, 0, "FABC.MD0", "ROOM", KIND_SUBFOLDER, 0);
    const int offsets[] = {15, 0, 10};  // out of order on purpose
    for (int o : offsets) list.AddItemDefaults(0, o, o, "ID", "T", KIND_MESSAGE, 2);
    list.AddItemDefaults(0, 99, 0, "ID", "no lines", KIND_MESSAGE, 0);
    // A message shortcut keeps a unique id in its offset: 12 lies inside a body.
    list.AddItemDefaults(0, 1, 12, "ID", "shortcut", KIND_MESSAGE_SHORTCUT, 0);
    qv::CriticalSectionLock lock(list.m_csItems);
    // A size of -1 means unknown; it is written to the index so that the next Load has to work it
    // out.
    for (int i = 0; i < list.GetCount(); ++i) list.GetAt(i)->m_nSize = -1;
    ASSERT_EQ(list.Save(index), 1);
  }
  CItem place;
  CItemArray list;
  ASSERT_EQ(list.Load(index, &place), 1);
  EXPECT_EQ(list.GetSize(0), 0);
  EXPECT_EQ(list.GetSize(1), 7);
  EXPECT_EQ(list.GetSize(2), 10);
  EXPECT_EQ(list.GetSize(3), 5);
  EXPECT_EQ(list.GetSize(4), 0);
  EXPECT_EQ(list.GetSize(5), 0);
  EXPECT_TRUE(list.m_bDirty);
}

// With no file there is no end to measure to, so the size stays -1 instead of becoming 0, which
// would claim an empty body. Reading such a record gives an empty text.
TEST(BodySizes, UnknownSizesStayUnknownWithoutABodyFile) {
  qvtest::DocFixture f;
  const std::string index = f.UserFile("FABC.MD0");
  {
    CItem place;
    CItemArray list;
    list.Load(index, &place);
    list.AddItemDefaults(-1, 0, 0, "FABC.MD0", "ROOM", KIND_SUBFOLDER, 0);
    list.AddItemDefaults(0, 1, 0, "ID", "T", KIND_MESSAGE, 2);
    qv::CriticalSectionLock lock(list.m_csItems);
    list.GetAt(1)->m_nSize = -1;
    ASSERT_EQ(list.Save(index), 1);
  }
  CItem place;
  CItemArray list;
  ASSERT_EQ(list.Load(index, &place), 1);
  EXPECT_EQ(list.GetSize(1), -1);
  std::string text;
  list.GetBodyText(&text, 1);
  EXPECT_EQ(text, "");
}
