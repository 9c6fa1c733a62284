#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocFixture.h"
#include "platform/File.h"
#include "store/StoreEvents.h"

using qvtest::ReadFileBytes;
using qvtest::WriteFileBytes;

namespace {

const std::string kA = "AAAA\r\n", kB = "BBBBBBBB\r\n", kC = "CC\r\n";

// A place whose body file holds three bodies, with a message shortcut whose
// offset field (a unique id, 12) lies after the second body's start.
class Compaction : public ::testing::Test {
 protected:
  Compaction() {
    WriteFileBytes(Body(), kA + kB + kC);
    list.Load(Index(), &place);
    list.AddItemDefaults(-1, 0, 0, "FABC.MD0", "ROOM", KIND_SUBFOLDER, 0);
    a = Add(1, 0, kA);
    b = Add(2, 6, kB);
    c = Add(3, 16, kC);
    shortcut = list.AddItemDefaults(0, 7, 12, "", "shortcut", KIND_MESSAGE_SHORTCUT, 0);
    EXPECT_EQ(list.Save(Index()), 1);
  }
  int Add(int number, int offset, const std::string& body) {
    const int i = list.AddItemDefaults(0, number, offset, "ID", "T", KIND_MESSAGE, 1);
    qv::CriticalSectionLock lock(list.m_csItems);
    list.GetAt(i)->m_nSize = static_cast<int>(body.size());
    return i;
  }
  std::string Index() const { return f.UserFile("FABC.MD0"); }
  std::string Body() const { return f.UserFile("FABC.ND0"); }
  std::string Text(CItemArray& l, int i) {
    std::string out;
    l.GetBodyText(&out, i);
    return out;
  }
  // The index file on disk, loaded afresh: number -> (offset, size).
  std::vector<std::pair<int, int>> Saved() {
    CItem p;
    CItemArray loaded;
    EXPECT_EQ(loaded.Load(Index(), &p), 1);
    std::vector<std::pair<int, int>> out;
    for (int i = 1; i < loaded.GetCount(); ++i) out.emplace_back(loaded.GetNumber(i), loaded.GetBodyOffset(i));
    return out;
  }
  void NoLeftovers() {
    EXPECT_FALSE(qv::File::Exists(Index() + ".new"));
    EXPECT_FALSE(qv::File::Exists(Body() + ".new"));
  }

  qvtest::DocFixture f;
  CItem place;
  CItemArray list;
  int a = 0, b = 0, c = 0, shortcut = 0;
};

using Pairs = std::vector<std::pair<int, int>>;

}  // namespace

TEST_F(Compaction, AMiddleBodyIsCutOutAndLaterOffsetsLoweredButNotTheShortcut) {
  ASSERT_TRUE(list.DeleteItem(b));
  EXPECT_EQ(ReadFileBytes(Body()), kA + kC);
  EXPECT_EQ(list.GetBodyOffset(2), 6);
  EXPECT_EQ(list.GetBodyOffset(3), 12);
  EXPECT_EQ(Text(list, 1), kA);
  EXPECT_EQ(Text(list, 2), kC);
  // The index file was saved with the compacted body file.
  EXPECT_EQ(Saved(), (Pairs{{1, 0}, {3, 6}, {7, 12}}));
  NoLeftovers();
}

TEST_F(Compaction, TheLastBodyIsCutOffTheEnd) {
  ASSERT_TRUE(list.DeleteItem(c));
  EXPECT_EQ(ReadFileBytes(Body()), kA + kB);
  EXPECT_EQ(Saved(), (Pairs{{1, 0}, {2, 6}, {7, 12}}));
  NoLeftovers();
}

TEST_F(Compaction, TheFirstBodyMovesEveryOtherBody) {
  ASSERT_TRUE(list.DeleteItem(a));
  EXPECT_EQ(ReadFileBytes(Body()), kB + kC);
  EXPECT_EQ(Saved(), (Pairs{{2, 0}, {3, 10}, {7, 12}}));
  EXPECT_EQ(Text(list, 1), kB);
  EXPECT_EQ(Text(list, 2), kC);
}

TEST_F(Compaction, AnOpenWriterGoesOnAtTheEndOfTheCompactedFile) {
  ASSERT_EQ(list.OpenDataFile(), 0);
  ASSERT_TRUE(list.DeleteItem(b));
  EXPECT_EQ(list.GetDataPosition(), 10);
  EXPECT_EQ(list.WriteDataString("DD\r\n"), 4);
  list.CloseDataFile();
  EXPECT_EQ(ReadFileBytes(Body()), kA + kC + "DD\r\n");
}

TEST_F(Compaction, ABodyOverlappingAnotherIsNotCut) {
  // A damaged index: a record starting inside the second body.
  const int x = Add(4, 10, "BBBB");
  ASSERT_TRUE(list.DeleteItem(b));
  EXPECT_EQ(ReadFileBytes(Body()), kA + kB + kC);
  EXPECT_EQ(list.GetBodyOffset(x - 1), 10);
  EXPECT_EQ(list.GetBodyOffset(c - 1), 16);
  EXPECT_EQ(list.GetCount(), 5);
}

TEST_F(Compaction, AFailedCopyKeepsTheOldFileAndOffsets) {
  qv::FileFaults::FailAfterBytes(3);
  ASSERT_TRUE(list.DeleteItem(b));
  qv::FileFaults::Reset();
  EXPECT_EQ(ReadFileBytes(Body()), kA + kB + kC);
  EXPECT_EQ(list.GetBodyOffset(2), 16);
  EXPECT_EQ(Text(list, 2), kC);
  // Reported under the item lock, so it waits in the queue.
  EXPECT_FALSE(f.HasEvent(IDS_WRITE_FAILED, Body()));
  f.channel.ProcessPending();
  EXPECT_TRUE(f.HasEvent(IDS_WRITE_FAILED, Body()));
  NoLeftovers();
}

TEST_F(Compaction, ANewBodyFileWithoutItsIndexIsDroppedAtTheNextLoad) {
  WriteFileBytes(Body() + ".new", kA + kC);
  CItem p;
  CItemArray loaded;
  ASSERT_EQ(loaded.Load(Index(), &p), 1);
  EXPECT_EQ(ReadFileBytes(Body()), kA + kB + kC);
  EXPECT_EQ(loaded.GetCount(), 5);
  NoLeftovers();
}

TEST_F(Compaction, ACompleteNewIndexIsMovedInAtTheNextLoad) {
  // What a crash leaves after both new files were written (with or without
  // the new body file moved in already).
  for (bool bodyMoved : {false, true}) {
    SCOPED_TRACE(bodyMoved);
    CItem p;
    CItemArray changed;
    ASSERT_EQ(changed.Load(Index(), &p), 1);
    qv::CriticalSectionLock lock(changed.m_csItems);
    changed.GetAt(1)->m_nNumber = 100;
    ASSERT_EQ(changed.Save(Index() + ".new"), 1);
    WriteFileBytes(bodyMoved ? Body() : Body() + ".new", "new body");
    CItemArray loaded;
    ASSERT_EQ(loaded.Load(Index(), &p), 1);
    EXPECT_EQ(loaded.GetNumber(1), 100);
    EXPECT_EQ(ReadFileBytes(Body()), "new body");
    NoLeftovers();
  }
}

// Many entries with bodies deleted at once: the bodies leave the file in one
// cut, with the result of deleting them one by one.
TEST_F(Compaction, DeleteItemsCutsEveryBodyOnceAndKeepsTheShortcut) {
  ASSERT_EQ(list.DeleteItems({a, c}), 2);
  EXPECT_EQ(ReadFileBytes(Body()), kB);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(Text(list, 1), kB);
  EXPECT_EQ(Saved(), (Pairs{{2, 0}, {7, 12}}));
  NoLeftovers();
}
