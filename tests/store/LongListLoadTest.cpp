// Long lists from index files of a megabyte or more are read on several
// threads: each case's file, built from the byte layout, must give exactly
// the list the one-by-one reader gives, whatever stops the threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "IndexFixtures.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemPool.h"
#include "support/ByteBuilder.h"
#include "support/RecordBytes.h"
#include "support/TempDir.h"

using fixtures::Record;
using qvtest::ByteBuilder;
using qvtest::RecordBytes;

namespace {

constexpr int kRecords = 20000;

// A record's start as it lies in the file (its class tag, marker 100,
// version 1, 21 integers), to be found where no record starts.
std::string RecordStartBytes() {
  ByteBuilder b;
  b.ClassRef(1).I32(100).I32(1).I32(21);
  return b.bytes();
}

// A room of kRecords: the head, its messages in one chain, and records 10
// and kRecords - 3 the comments of the last message (so one parent stands
// after its child), marks, outgoing kinds and one reservation in every part.
std::vector<Record> LongList() {
  std::vector<Record> r(kRecords);
  const int last = kRecords - 1, lateChild = kRecords - 3;
  r[0].kind = KIND_CONFERENCE;
  r[0].firstChild = 1;
  r[0].title = "head";
  int prev = -1;
  for (int i = 1; i < kRecords; ++i) {
    Record& x = r[i];
    x.kind = i % 501 == 0 ? KIND_POST_TO_SEND : KIND_MESSAGE;
    x.number = i;
    x.link = i;
    x.uniqueId = 256 + i;
    x.lines = i % 40;
    x.size = 100 + i % 900;
    x.flags = (i % 97 == 0 ? ITEM_MARKED : 0) | (i % 3 == 0 ? ITEM_READ : 0);
    x.id = "ABC" + std::to_string(10000 + i % 50000);
    x.title = "\x83\x65\x83\x58\x83\x67 " + std::to_string(i);
    x.name = "\x83\x5C\x83\x74\x83\x67\x8C\x57";
    x.userId = "user" + std::to_string(i) + "@example.invalid/long";
    x.timeLow = 0x10000000u + static_cast<uint32_t>(i);
    x.timeHigh = 0x01BF5000;
    if (i == 10 || i == lateChild) continue;
    x.parent = 0;
    x.prev = prev;
    if (prev > 0) r[prev].next = i;
    prev = i;
  }
  r[last].firstChild = 10;
  r[10].parent = last;
  r[10].next = lateChild;
  r[lateChild].parent = last;
  r[lateChild].prev = 10;
  r[lateChild].link = -1;  // repaired after the load from the parent's number
  r[17000].reserve = ENTRY_RSV_READ;
  return r;
}

// Takes record i out of the head's chain of messages.
void Unchain(std::vector<Record>& r, int i) {
  if (r[i].prev > 0) r[r[i].prev].next = r[i].next;
  else r[0].firstChild = r[i].next;
  if (r[i].next > 0) r[r[i].next].prev = r[i].prev;
  r[i].parent = r[i].next = r[i].prev = -1;
}

struct Layout {
  std::vector<Record> records;
  std::vector<int> newerRecords;    // written with one more integer
  bool recordPastTheCount = false;  // one more record follows the counted ones
};

std::string FileOf(const Layout& layout) {
  ByteBuilder b;
  b.Count(static_cast<uint32_t>(layout.records.size()));
  for (size_t i = 0; i < layout.records.size() + (layout.recordPastTheCount ? 1 : 0); ++i) {
    if (i == 0) b.NewClass("CItem", 1);
    else b.ClassRef(1);
    const bool newer = std::find(layout.newerRecords.begin(), layout.newerRecords.end(), static_cast<int>(i)) !=
                       layout.newerRecords.end();
    fixtures::AppendCurrentRecord(b, layout.records[std::min(i, layout.records.size() - 1)], newer ? 1 : 0);
  }
  fixtures::Tail4 tail;
  tail.lastNumber = kRecords - 1;
  tail.nextUniqueId = 256 + kRecords;
  fixtures::AppendTail4(b, tail);
  return b.bytes();
}

// The one-by-one reader: the same file through the archive's own buffer.
bool ReadOneByOne(const std::string& path, CItemArray* list) {
  qv::File file;
  if (!file.Open(path, qv::File::modeRead)) return false;
  try {
    qv::CArchive ar(file, qv::CArchive::Mode::load);
    list->Serialize(ar);
    return true;
  } catch (const qv::ArchiveError&) {
    return false;
  }
}

}  // namespace

TEST(LongListLoad, ReadsTheSameListAsOneByOneWhereverTheThreadsStop) {
  const std::vector<Record> base = LongList();
  std::vector<Record> fakeStarts = base;
  for (size_t i = 1; i < fakeStarts.size(); ++i) {
    // Bytes that read as a record's start inside the strings of every record.
    fakeStarts[i].userId = "u" + RecordStartBytes() + std::to_string(i);
    fakeStarts[i].filePath = "C:\\" + RecordStartBytes() + RecordStartBytes() + ".TXT";
  }
  std::vector<Record> longPaths = base;
  for (int i : {3000, 9000, 15000}) longPaths[i].filePath = std::string(300, 'P');
  std::vector<Record> badLink = base;
  badLink[18000].next = kRecords + 5;
  // Two records each the other's parent and only child, in later parts.
  std::vector<Record> parentLoop = base;
  Unchain(parentLoop, 12000);
  Unchain(parentLoop, 16000);
  parentLoop[12000].parent = parentLoop[12000].firstChild = 16000;
  parentLoop[16000].parent = parentLoop[16000].firstChild = 12000;

  struct Case {
    const char* name;
    Layout layout;
    bool loads;
    int sideBySide;  // records read on several threads; -1: some, not all
  };
  const std::vector<Case> cases = {
      {"every record of the current form", {base, {}, false}, true, kRecords - 1},
      {"record starts inside the strings", {fakeStarts, {}, false}, true, -1},
      {"strings of 255 bytes or more", {longPaths, {}, false}, true, 2999},
      {"a newer writer's record", {base, {12000}, false}, true, 11999},
      {"a record past the count", {base, {}, true}, true, -1},
      {"a link out of the list", {badLink, {}, false}, false, 0},
      {"a parent loop", {parentLoop, {}, false}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qvtest::TempDir dir;
    const std::string path = dir.file("long.idx");
    qvtest::WriteFileBytes(path, FileOf(c.layout));
    ASSERT_GE(std::filesystem::file_size(path), 1024u * 1024u) << "the file is read from a mapping";

    CItemArray reference;
    const bool referenceLoads = ReadOneByOne(path, &reference);
    EXPECT_EQ(referenceLoads, c.loads);
    CItemArray list;
    const int result = list.Load(path, nullptr);
    EXPECT_EQ(result, c.loads ? 1 : 2);
    if (!c.loads) {
      EXPECT_EQ(list.GetCount(), 0);
      continue;
    }
    const int sideBySide = static_cast<int>(CItemArray::RecordsReadSideBySide());
    if (c.sideBySide >= 0) EXPECT_EQ(sideBySide, c.sideBySide);
    else EXPECT_TRUE(sideBySide > 0 && sideBySide < kRecords - 1) << sideBySide;

    // The load repairs the link the one-by-one read leaves as it found it.
    ASSERT_EQ(reference.GetCount(), kRecords);
    EXPECT_EQ(list.GetAt(kRecords - 3)->m_nLink, kRecords - 1);
    reference.GetAt(kRecords - 3)->m_nLink = kRecords - 1;
    ASSERT_EQ(list.GetCount(), kRecords);
    int differing = 0;
    for (int i = 0; i < kRecords && differing < 5; ++i)
      if (RecordBytes(*list.GetAt(i)) != RecordBytes(*reference.GetAt(i))) {
        ADD_FAILURE() << "record " << i << " differs";
        ++differing;
      }
    for (int i : {0, 10, kRecords - 1, kRecords - 3})
      EXPECT_EQ(list.GetLastChild(i), reference.GetLastChild(i)) << "last child of " << i;
    EXPECT_EQ(list.m_nMarked, reference.m_nMarked);
    EXPECT_EQ(list.m_nOutgoing, reference.m_nOutgoing);
    EXPECT_EQ(list.m_nFirstPending, 17000);
    EXPECT_EQ(list.m_nFirstPending, reference.m_nFirstPending);
    EXPECT_EQ(list.m_nNextUniqueId, reference.m_nNextUniqueId);
    EXPECT_EQ(list.m_nLastNumber, reference.m_nLastNumber);
    EXPECT_EQ(list.m_bHasUnread, reference.m_bHasUnread);
  }
}

// The buffers kept from freed records go to the threads of such a load and
// the ones not taken stay with the thread that kept them.
TEST(LongListLoad, KeptBuffersLentToTheThreadsStayWithTheLenderWhenNotTaken) {
  if (!item_pool::kPooled) GTEST_SKIP() << "buffers are not kept in builds with a sanitizer";
  {
    std::vector<std::string> freed;
    for (int i = 0; i < 8; ++i) freed.push_back(std::string(40, static_cast<char>('a' + i)));
    for (std::string& text : freed) item_pool::KeepText(text);
  }
  item_pool::TextLoan loan = item_pool::LendTexts(2);
  ASSERT_EQ(loan.ranges.size(), 2u);
  std::vector<const char*> lentBuffers;
  for (const auto& range : loan.ranges)
    for (std::string* t = range.begin; t != range.end; ++t) lentBuffers.push_back(t->data());
  ASSERT_GE(lentBuffers.size(), 8u);

  std::string whileLent(40, 'z');
  item_pool::KeepText(whileLent);
  EXPECT_EQ(whileLent.size(), 40u) << "nothing is kept while the list is lent";

  // The lender reads its own part as the other threads do theirs, and past
  // its end takes nothing from the others' parts.
  item_pool::BorrowTexts(loan.ranges[0]);
  const size_t own = static_cast<size_t>(loan.ranges[0].end - loan.ranges[0].begin);
  for (size_t i = 0; i < own; ++i) {
    std::string text;
    item_pool::ReuseText(text, 30);
    EXPECT_EQ(text.data(), lentBuffers[own - 1 - i]);
  }
  std::string past;
  item_pool::ReuseText(past, 30);
  EXPECT_TRUE(std::find(lentBuffers.begin(), lentBuffers.end(), past.data()) == lentBuffers.end())
      << "a buffer of another thread's part was taken";
  item_pool::EndBorrowing();

  std::string taken;
  std::thread borrower([&] {
    item_pool::BorrowTexts(loan.ranges[1]);
    item_pool::ReuseText(taken, 30);
    item_pool::EndBorrowing();
  });
  borrower.join();
  EXPECT_EQ(taken.data(), lentBuffers.back()) << "the borrower takes from the end of its part";
  item_pool::SettleLoan();

  // The buffers of the second part not taken are still the lender's.
  size_t given = 0;
  for (;;) {
    std::string next;
    item_pool::ReuseText(next, 30);
    if (next.capacity() < 30 || std::find(lentBuffers.begin(), lentBuffers.end(), next.data()) == lentBuffers.end())
      break;
    EXPECT_NE(next.data(), taken.data());
    ++given;
  }
  EXPECT_EQ(given, lentBuffers.size() - own - 1);
}
