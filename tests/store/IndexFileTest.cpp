/*
 * Checks how CItemArray reads and writes index files: the current layout, older and newer ones,
 * damaged bytes, locked files and writes that fail halfway. Input comes either from committed
 * files or from records and a tail put together in memory, which the tests then damage in one
 * chosen place. Load answers 1 for a list, 0 for a missing file and 2 for a file it refuses, and
 * Save answers 1 or 0. The tests also follow the dirty mark, which tells whether the loaded list
 * differs from its file. The last test leaves files aside and stores a tree inside an archive in
 * memory.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "IndexFixtures.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "store/Dates.h"
#include "store/DbcsText.h"
#include "store/ItemArray.h"
#include "support/ByteBuilder.h"
#include "support/RecordBytes.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"

using fixtures::Record;
using qvtest::ByteBuilder;
using qvtest::ReadFileBytes;
using qvtest::RecordBytes;
using qvtest::Sjis;
using qvtest::WriteFileBytes;

namespace {

// Without the environment variable the path is relative to the working directory, so the tests
// then have to be started from the source root.
std::string DataPath(const std::string& name) {
  const char* src = std::getenv("QUORVEL_SOURCE_DIR");
  return std::string(src ? src : ".") + "/tests/data/" + name;
}

// Compares the records in their serialised form. The count is asserted first because the loop
// indexes both lists; in a helper that ASSERT ends only the helper, and the calling test goes on.
void ExpectSameRecords(const CItemArray& a, const CItemArray& b) {
  ASSERT_EQ(a.GetCount(), b.GetCount());
  for (int i = 0; i < a.GetCount(); ++i)
    EXPECT_EQ(RecordBytes(*a.GetAt(i)), RecordBytes(*b.GetAt(i))) << "record " << i;
}

// A complete index file is the counted records followed directly by the tail. Tests that need a
// damaged tail therefore append their own after AppendRecords instead of calling this.
std::string ListFile(const std::vector<Record>& records, const fixtures::Tail4& tail) {
  ByteBuilder b;
  fixtures::AppendRecords(b, records);
  fixtures::AppendTail4(b, tail);
  return b.bytes();
}

// Counts the entries directly inside the folder; the braces stand for the default-constructed end
// iterator.
size_t FilesIn(const std::string& folder) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// The fault settings are static and would reach into later tests. Resetting in the destructor
// covers the case where a failed ASSERT leaves the test early, and resetting in the constructor
// gives a known start.
class FaultReset {
 public:
  FaultReset() { qv::FileFaults::Reset(); }
  ~FaultReset() { qv::FileFaults::Reset(); }
};

}  // namespace

TEST(IndexFixtures, CommittedFilesMatchTheirByteTables) {
  for (const auto& f : fixtures::kFiles) {
    SCOPED_TRACE(f.fileName);
    std::string committed = ReadFileBytes(DataPath(f.fileName));
    // An absent file reads as an empty string, so this stops with the command to run instead of a
    // long byte difference.
    ASSERT_FALSE(committed.empty()) << "missing; write it with store_write_index_fixtures tests/data";
    EXPECT_EQ(committed, f.build());
  }
}

TEST(IndexFile, CurrentLayoutLoadsToItsRecordsAndSavesByteForByte) {
  qvtest::TempDir dir;
  qvtest::RecordingUi ui;
  CItem place;
  place.m_nKind = KIND_CONFERENCE;
  // A bit that has nothing to do with the list's contents, set beforehand to show that Load adds
  // its three place flags without dropping what was there.
  place.m_dwFlags = PATROL_SKIP_ONCE;
  CItemArray list;
  ASSERT_EQ(list.Load(DataPath("index-current.idx"), &place), 1);
  EXPECT_EQ(ui.waitCursorsShown(), 1);
  // The wait cursor was shown once and taken down again; a depth above 0 would leave it on the
  // screen.
  EXPECT_EQ(ui.waitDepth(), 0);
  ASSERT_EQ(list.GetCount(), 6);
  EXPECT_FALSE(list.m_bDirty) << "a current file loads clean";
  EXPECT_EQ(list.m_nLastNumber, 4);
  EXPECT_TRUE(list.m_bHasUnread);
  EXPECT_EQ(list.m_nFirstPending, 3);
  // The field holds the highest id already given out, not the next free one: the list's highest id
  // is 261, and NextUniqueId would answer 262.
  EXPECT_EQ(list.m_nNextUniqueId, 261);
  EXPECT_EQ(list.m_nMarked, 1);
  EXPECT_EQ(list.m_nOutgoing, 1);
  EXPECT_EQ(FILETIME(list.m_timeLastSearch), (FILETIME{0xABCDEF00, 0x01BF5000}));
  EXPECT_EQ(list.GetTitle(1), Sjis("ﾃｽﾄ発言の表示"));
  EXPECT_EQ(list.GetName(2), Sjis("ソフト係"));
  EXPECT_EQ(list.GetKey(3), "K1234567");
  EXPECT_EQ(list.GetFilePath(4), "C:\\DATA\\A.TXT");
  EXPECT_EQ(list.GetSize(1), 420);
  EXPECT_EQ(list.GetParent(4), 2);
  EXPECT_EQ(list.GetLastChild(1), 5);
  EXPECT_EQ(list.GetReservation(0), 12);
  EXPECT_EQ(list.GetKind(5), KIND_POST_TO_SEND);
  EXPECT_EQ(place.m_dwFlags, PATROL_SKIP_ONCE | PLACE_HAS_UNREAD | PLACE_HAS_MARKED | PLACE_HAS_OUTGOING)
      << "the place flags follow the list";
  EXPECT_EQ(list.m_pPlace, &place);

  const std::string saved = dir.file("saved.idx");
  ASSERT_EQ(list.Save(saved), 1);
  // Comparing inside EXPECT_TRUE keeps the two binary files out of the failure message. Equality
  // here means that loading loses nothing a current file stores.
  EXPECT_TRUE(ReadFileBytes(saved) == ReadFileBytes(DataPath("index-current.idx")));
  struct stat st {};
  ASSERT_EQ(stat(saved.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(list.m_bDirty);
}

TEST(IndexFile, OlderRecordLayoutIsReadAndRepaired) {
  CItemArray list;
  ASSERT_EQ(list.Load(DataPath("index-older-records.idx"), nullptr), 1);
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetTitle(0), Sjis("旧形式"));
  EXPECT_EQ(list.GetSize(0), 0);
  // The count-13 message.
  EXPECT_EQ(list.GetNumber(1), 17);
  EXPECT_EQ(list.GetLink(1), 0) << "link -1 under the head becomes 0";
  EXPECT_EQ(list.GetUniqueId(1), 0);
  // -1 marks a size as not known, which differs from the head's 0 above.
  EXPECT_EQ(list.GetSize(1), -1) << "unknown until the body file is looked at";
  EXPECT_EQ(list.GetTime(1), OleDateToFileTime(fixtures::kOlderDate, OLE_DATE_VALID));
  EXPECT_EQ(list.GetUserID(1), Sjis("古い発言/山田"));
  // The send status.
  EXPECT_EQ(list.GetKind(2), KIND_SEND_STATUS);
  EXPECT_EQ(list.GetLink(2), 17) << "link -1 below a message becomes the message's number";
  EXPECT_EQ(list.GetUniqueId(2), 300);
  EXPECT_EQ(list.GetAt(2)->m_nPatrol, 5);
  EXPECT_EQ(list.GetAt(2)->m_time2, OleDateToFileTime(fixtures::kOlderDate2, OLE_DATE_VALID));
  EXPECT_EQ(list.GetKey(2), "KEY00001");
  // Taken from the send status, whose id of 300 is the highest in the list.
  EXPECT_EQ(list.m_nNextUniqueId, 300);
  EXPECT_TRUE(list.m_bDirty) << "the repaired links must reach the file";

  // Saved again, the list is in the current layout and loads to the same records.
  qvtest::TempDir dir;
  // Load converts in memory only. It takes a Save to bring the file to the current layout, and the
  // second Load shows that the repaired values are stable.
  ASSERT_EQ(list.Save(dir.file("a.idx")), 1);
  CItemArray again;
  ASSERT_EQ(again.Load(dir.file("a.idx"), nullptr), 1);
  ExpectSameRecords(list, again);
}

TEST(IndexFile, OldestTailGivesTheLastNumberAndIsSavedInTheCurrentForm) {
  qvtest::TempDir dir;
  CItemArray list;
  ASSERT_EQ(list.Load(DataPath("index-oldest-tail.idx"), nullptr), 1);
  EXPECT_EQ(list.m_nLastNumber, 1234);
  EXPECT_TRUE(list.m_bHasUnread);
  EXPECT_TRUE(list.m_bDirty);
  // The oldest tail supplies the last number, while this index and the two counts below have to be
  // worked out from the records.
  EXPECT_EQ(list.m_nFirstPending, 3) << "not stored: recomputed";
  EXPECT_EQ(list.m_nMarked, 1);
  EXPECT_EQ(list.m_nOutgoing, 1);
  EXPECT_EQ(list.NextUniqueId(), 262) << "the counter starts above the highest id in the list";
  // The call above moved the counter on to 262. Putting it back makes the saved tail comparable
  // with the 261 written below.
  list.m_nNextUniqueId = 261;
  ASSERT_EQ(list.Save(dir.file("a.idx")), 1);
  // Fields not set here keep the defaults of Tail4. The records must be byte for byte those of the
  // current layout, so the old tail is the only thing that changes in the file.
  fixtures::Tail4 tail;
  tail.lastNumber = 1234;
  tail.hasUnread = 1;
  tail.firstPending = 3;
  tail.nextUniqueId = 261;
  tail.marked = 1;
  tail.outgoing = 1;
  EXPECT_EQ(ReadFileBytes(dir.file("a.idx")), ListFile(fixtures::CurrentRecords(), tail));
}

TEST(IndexFile, Version3TailWithThreeIntegersGivesFreshIdsAndRecounts) {
  CItemArray list;
  ASSERT_EQ(list.Load(DataPath("index-v3-count3.idx"), nullptr), 1);
  ASSERT_EQ(list.GetCount(), 6);
  // Ids are numbered from 257 in list order, so six records end at 262, and that last id is what
  // the counter holds on the next line.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(list.GetUniqueId(i), 257 + i) << "record " << i;
  EXPECT_EQ(list.m_nNextUniqueId, 262);
  EXPECT_EQ(list.m_nLastNumber, 4);
  EXPECT_EQ(list.m_nFirstPending, 3) << "0 would name the head";
  EXPECT_EQ(list.m_nMarked, 1);
  EXPECT_EQ(list.m_nOutgoing, 1);
  EXPECT_EQ(FILETIME(list.m_timeLastSearch), OleDateToFileTime(fixtures::kSearchDate, OLE_DATE_VALID));
  EXPECT_TRUE(list.m_bDirty);
}

TEST(IndexFile, NewerTailValuesAreSkippedAndOddStateIsRepaired) {
  qvtest::TempDir dir;
  struct Case {
    const char* what;
    std::string bytes;
    int firstPending, nextId, marked, outgoing;
    bool dirty;
  };
  // The layout is a -2 mark, the version, then counted integers, counted strings and counted
  // times. Here version 5 has eight integers: 4, 1, 3, 261, 1 and 1 are the last number, unread,
  // first pending, id counter, marked and outgoing, and 70 and 71 are unknown extras. The two
  // strings and three times must also be stepped over by their counts, or the reader would lose
  // its place.
  auto newer = [] {
    ByteBuilder b;
    fixtures::AppendRecords(b, fixtures::CurrentRecords());
    b.I32(-2).I32(5).I32(8).I32(4).I32(1).I32(3).I32(261).I32(1).I32(1).I32(70).I32(71);
    b.I32(2).Str("a").Str("b");
    b.I32(3).U32(5).U32(6).U32(7).U32(8).U32(9).U32(10);
    b.I32(0);
    return b.bytes();
  };
  // Starts from the correct tail and replaces four values, so a row differs from a good file only
  // where its arguments differ from 3, 261, 1 and 1.
  auto withTail = [](int firstPending, int nextId, int marked, int outgoing) {
    fixtures::Tail4 t = fixtures::CurrentTail();
    t.firstPending = firstPending;
    t.nextUniqueId = nextId;
    t.marked = marked;
    t.outgoing = outgoing;
    return ListFile(fixtures::CurrentRecords(), t);
  };
  // Every row expects the same four values, because the records are the same and they decide. For
  // example withTail(3, 261, 5, 0) claims five marked and no outgoing entries, the recount gives 1
  // and 1, and the list becomes dirty so that the correction gets saved. The version-5 row needs
  // no correction and stays clean.
  const Case cases[] = {
      {"a version-5 tail with more integers, strings and times", newer(), 3, 261, 1, 1, false},
      {"first pending 0 names the head", withTail(0, 261, 1, 1), 3, 261, 1, 1, true},
      {"first pending past the end", withTail(99, 261, 1, 1), 3, 261, 1, 1, true},
      {"first pending -1 while an entry is reserved", withTail(-1, 261, 1, 1), 3, 261, 1, 1, true},
      {"an id counter below the highest id", withTail(3, 100, 1, 1), 3, 261, 1, 1, true},
      {"counts that disagree with the records", withTail(3, 261, 5, 0), 3, 261, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(dir.file("x.idx"), c.bytes);
    CItem place;
    CItemArray list;
    ASSERT_EQ(list.Load(dir.file("x.idx"), &place), 1);
    EXPECT_EQ(list.m_nFirstPending, c.firstPending);
    EXPECT_EQ(list.m_nNextUniqueId, c.nextId);
    EXPECT_EQ(list.m_nMarked, c.marked);
    EXPECT_EQ(list.m_nOutgoing, c.outgoing);
    // The comparison with FALSE turns the BOOL into a bool, so any non-zero mark counts as dirty.
    EXPECT_EQ(list.m_bDirty != FALSE, c.dirty);
    EXPECT_TRUE(place.m_dwFlags & PLACE_HAS_OUTGOING);
  }
}

TEST(IndexFile, MalformedFilesAnswer2LeaveTheListEmptyAndTheFileUntouched) {
  qvtest::TempDir dir;
  const std::vector<Record> good = fixtures::CurrentRecords();
  const fixtures::Tail4 tail = fixtures::CurrentTail();
  // Works on a copy of the good records, so a change cannot leak into the next case. The parameter
  // is a plain function pointer, which is why the lambdas passed in capture nothing.
  auto changed = [&](void (*change)(std::vector<Record>&)) {
    std::vector<Record> r = good;
    change(r);
    return ListFile(r, tail);
  };
  // Puts a correct tail behind whatever the case writes, so the refusal has to come from the
  // objects.
  auto objects = [&](void (*write)(ByteBuilder&)) {
    ByteBuilder b;
    write(b);
    fixtures::AppendTail4(b, tail);
    return b.bytes();
  };
  // The good records without a tail, for the cases that damage the tail itself.
  auto records = [&] {
    ByteBuilder b;
    fixtures::AppendRecords(b, good);
    return b;
  };
  struct Case {
    const char* fault;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"element count above the records there",
       [&] {
         std::string s = ListFile(good, tail);
         // The file opens with the record count, low byte first. Changing 6 to 7 makes the reader
         // look for a seventh record where the tail begins.
         s[0] = 7;
         return s;
       }()},
      {"element count far above the bytes left", objects([](ByteBuilder& b) { b.Count(0x7FFFFFF0); })},
      {"a class other than CItem", objects([](ByteBuilder& b) {
         b.Count(1).NewClass("CItemX", 1);
         fixtures::AppendCurrentRecord(b, Record{});
       })},
      {"CItem with another schema", objects([](ByteBuilder& b) {
         b.Count(1).NewClass("CItem", 2);
         fixtures::AppendCurrentRecord(b, Record{});
       })},
      {"a class reference to an unknown number", objects([](ByteBuilder& b) {
         Record head;
         head.firstChild = -1;
         b.Count(2).NewClass("CItem", 1);
         fixtures::AppendCurrentRecord(b, head);
         // Numbers are given out in order of appearance: the class took 1 and the first record 2,
         // so 5 has not been given to anything yet.
         b.ClassRef(5);
         fixtures::AppendCurrentRecord(b, Record{});
       })},
      {"a class reference to an object", objects([](ByteBuilder& b) {
         b.Count(2).NewClass("CItem", 1);
         fixtures::AppendCurrentRecord(b, Record{});
         // Number 2 exists but belongs to the first record, so it cannot serve as a class.
         b.ClassRef(2);
         fixtures::AppendCurrentRecord(b, Record{});
       })},
      {"an object back-reference", objects([](ByteBuilder& b) {
         b.Count(2).NewClass("CItem", 1);
         fixtures::AppendCurrentRecord(b, Record{});
         // Without the class bit the tag refers to an object already read, here the first record.
         // Accepting it would put one record into two places of the list.
         b.U16(2);
       })},
      {"a null record", objects([](ByteBuilder& b) { b.Count(1).U16(0); })},
      {"the 0xFFFE string marker", objects([](ByteBuilder& b) {
         b.Count(1).NewClass("CItem", 1);
         b.I32(100).I32(1).I32(21);
         for (int i = 0; i < 21; ++i) b.I32(i == 2 ? -1 : i < 2 ? 0 : -1);
         // In an MFC archive 0xFF followed by 0xFFFE announces a wide-character string. The record
         // is sound up to here: its 21 integers match their count, and this is the first of its
         // six strings.
         b.I32(6).U8(0xFF).U16(0xFFFE).Raw("abcdef");
       })},
      {"a record with 20 integers", objects([](ByteBuilder& b) {
         b.Count(1).NewClass("CItem", 1);
         // The 20 integers, six strings and two times that follow agree with their own counts, so
         // the reader would not run out of step; it is the number 20 itself that has to be
         // refused.
         b.I32(100).I32(1).I32(20);
         for (int i = 0; i < 20; ++i) b.I32(-1);
         b.I32(6);
         for (int i = 0; i < 6; ++i) b.Str("");
         b.I32(2).U32(0).U32(0).U32(0).U32(0);
       })},
      {"an older record with a count of 12", objects([](ByteBuilder& b) {
         b.Count(1).NewClass("CItem", 1);
         // Here too the 12 integers are all present. A count that matches the data is not enough
         // if no known layout uses it.
         b.I32(12).U32(0).U32(0).I32(0).Double(1);
         for (int i = 0; i < 12; ++i) b.I32(-1);
         b.I32(4).Str("").Str("").Str("").Str("").I32(0);
       })},
      {"a link past the end", changed([](std::vector<Record>& r) { r[3].next = 6; })},
      {"a link below -1", changed([](std::vector<Record>& r) { r[4].firstChild = -2; })},
      {"index 0 with a parent", changed([](std::vector<Record>& r) { r[0].parent = 3; })},
      {"a previous link that disagrees", changed([](std::vector<Record>& r) { r[3].prev = 2; })},
      {"a child its parent does not list", changed([](std::vector<Record>& r) { r[4].parent = 1; })},
      {"a record chained below two parents", changed([](std::vector<Record>& r) { r[3].firstChild = 4; })},
      {"a sibling chain that loops", changed([](std::vector<Record>& r) { r[5].next = 2; })},
      {"a parentless record with siblings", changed([](std::vector<Record>& r) {
         // Takes record 3 out of its chain first by clearing the links on both sides, so that the
         // sibling link set last is the fault that remains.
         r[3].parent = -1;
         r[1].next = -1;
         r[3].prev = -1;
         r[3].next = 0;
       })},
      {"a parent chain that loops",
       [&] {
         std::vector<Record> r(3);
         // Records 1 and 2 are each other's parent and first child. Each link agrees with its
         // partner, so comparing neighbours finds nothing; the loop shows only when the parents
         // are followed upwards.
         r[1].parent = 2;
         r[1].firstChild = 2;
         r[2].parent = 1;
         r[2].firstChild = 1;
         return ListFile(r, fixtures::Tail4{});
       }()},
      {"a tail of version 0",
       [&] {
         ByteBuilder b = records();
         b.I32(-2).I32(0).I32(6);
         return b.bytes();
       }()},
      {"a version-4 tail with five integers",
       [&] {
         ByteBuilder b = records();
         // Five integers are one fewer than the six of the other version-4 tails, although the
         // five that follow match the count.
         b.I32(-2).I32(4).I32(5).I32(1).I32(1).I32(1).I32(1).I32(1).I32(0).I32(1).U32(0).U32(0).I32(0);
         return b.bytes();
       }()},
      {"a tail time count above the bytes left",
       [&] {
         ByteBuilder b = records();
         // Claims 1000 times where a single pair of words follows. The count has to be held
         // against the bytes left before it is used.
         b.I32(-2).I32(4).I32(6).I32(1).I32(1).I32(1).I32(1).I32(1).I32(1).I32(0).I32(1000).U32(0).U32(0).I32(0);
         return b.bytes();
       }()},
      {"a tail string count above the bytes left",
       [&] {
         ByteBuilder b = records();
         b.I32(-2).I32(3).I32(2).I32(1).I32(1).I32(500).Str("x");
         return b.bytes();
       }()},
  };
  // Every cut of the current file.
  const std::string current = fixtures::CurrentLayoutFile();
  // The lengths run from 1 to one byte short of the whole file, so even a file that lacks nothing
  // but its last byte is refused rather than half loaded.
  for (size_t n = 1; n < current.size(); ++n) cases.push_back({"a cut file", current.substr(0, n)});

  const std::string path = dir.file("bad.idx");
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string(c.fault) + " (case " + std::to_string(i) + ")");
    WriteFileBytes(path, c.bytes);
    CItem place;
    // Some value other than 0, so that both a cleared and an added flag would be noticed after the
    // refused load.
    place.m_dwFlags = 0x40;
    CItemArray list;
    // The list holds an entry before the load, which makes the count of 0 below the work of Load
    // and not just the starting state.
    list.AddItemDefaults(-1, 0, 0, "", "stale", 0, 0);
    ASSERT_EQ(list.Load(path, &place), 2);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(place.m_dwFlags, 0x40u);
    ASSERT_EQ(ReadFileBytes(path), c.bytes);
    // Saving straight after a refused load is the dangerous order: the list is empty but the file
    // still holds the user's data. The byte comparison before and after shows that neither call
    // altered it.
    EXPECT_EQ(list.Save(path), 1) << "an empty list writes nothing";
    ASSERT_EQ(ReadFileBytes(path), c.bytes);
  }
}

TEST(IndexFile, MissingAndUnreadableFiles) {
  qvtest::TempDir dir;
  CItem place;
  CItemArray list;
  list.AddItemDefaults(-1, 0, 0, "", "x", 0, 0);
  // A missing file is an ordinary start and not an error: the old entries go, and the place is
  // attached all the same.
  EXPECT_EQ(list.Load(dir.file("none.idx"), &place), 0);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.m_pPlace, &place);

  const std::string path = dir.file("held.idx");
  WriteFileBytes(path, fixtures::CurrentLayoutFile());
  qv::File writer;
  // Held open for exclusive use until Close below, so both the reader and the saver meet a file
  // they may not share.
  ASSERT_TRUE(writer.Open(path, qv::File::modeReadWrite | qv::File::shareExclusive));
  EXPECT_EQ(list.Load(path, &place), 2) << "another holder denies reading";
  CItemArray other;
  other.AddItemDefaults(-1, 0, 0, "", "x", 0, 0);
  EXPECT_EQ(other.Save(path), 0) << "nobody else may have the file open while it is replaced";
  writer.Close();
  EXPECT_EQ(ReadFileBytes(path), fixtures::CurrentLayoutFile());
  // The same call succeeds once the holder is gone, so the lock alone caused the refusals.
  EXPECT_EQ(list.Load(path, &place), 1);
}

TEST(IndexFile, FailedSaveLeavesThePreviousFileLoadable) {
  // Declared first, so it is destroyed last, after the list and the folder.
  FaultReset reset;
  qvtest::TempDir dir;
  const std::string path = dir.file("list.idx");
  WriteFileBytes(path, fixtures::CurrentLayoutFile());
  CItemArray list;
  ASSERT_EQ(list.Load(path, nullptr), 1);
  // Large enough to take several buffer writes.
  for (int i = 0; i < 2000; ++i) list.AddItemDefaults(0, 100 + i, 0, "ID", std::string(60, 'x').c_str(), -3, 1);
  // Taken before the first attempt, so an extra file left by a failed save would raise the count.
  const size_t before = FilesIn(dir.path());
  // Fails the first, second and third write in turn: once with nothing written yet and twice with
  // part of the new list already out.
  for (int n : {1, 2, 3}) {
    SCOPED_TRACE(n);
    qv::FileFaults::FailNthWrite(n);
    EXPECT_EQ(list.Save(path), 0);
    qv::FileFaults::Reset();
    EXPECT_TRUE(ReadFileBytes(path) == fixtures::CurrentLayoutFile());
    EXPECT_EQ(FilesIn(dir.path()), before) << "no temporary file is left behind";
  }
  // Fails by size instead of by call. The 2000 added titles alone come to 120000 bytes, so the
  // limit of 100000 is reached before the list is complete.
  qv::FileFaults::FailAfterBytes(100000);
  EXPECT_EQ(list.Save(path), 0);
  qv::FileFaults::Reset();
  EXPECT_TRUE(ReadFileBytes(path) == fixtures::CurrentLayoutFile());
  CItemArray old;
  EXPECT_EQ(old.Load(path, nullptr), 1);
  EXPECT_EQ(old.GetCount(), 6);
  // The failed attempts must not have damaged the list in memory: the same object now saves, and
  // its 6 loaded plus 2000 added records come back.
  EXPECT_EQ(list.Save(path), 1);
  EXPECT_EQ(old.Load(path, nullptr), 1);
  EXPECT_EQ(old.GetCount(), 2006);
}

TEST(IndexFile, SaveOverTheFileSizeLimitInAChildKeepsTheOldFile) {
  qvtest::TempDir dir;
  const std::string path = dir.file("list.idx");
  WriteFileBytes(path, fixtures::CurrentLayoutFile());
  // The limit is lowered for the whole process and an ordinary user cannot raise it again, so it
  // is set in a child and the test runner keeps its own.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default this signal ends the process. When it is ignored, the write past the limit
    // returns an error that Save can report.
    signal(SIGXFSZ, SIG_IGN);
    CItemArray list;
    // _exit skips the destructors and exit handlers inherited from the parent. The codes 10, 11
    // and 12 tell a failed load, a failed limit and a save that wrongly succeeded apart.
    if (list.Load(path, nullptr) != 1) _exit(10);
    for (int i = 0; i < 2000; ++i) list.AddItemDefaults(0, 100 + i, 0, "ID", std::string(60, 'x').c_str(), -3, 1);
    struct rlimit lim {};
    // 32768 bytes, far below the 120000 of the added titles. It is set after the load and the
    // additions, so that only the save runs into it.
    lim.rlim_cur = lim.rlim_max = 32 * 1024;
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(11);
    _exit(list.Save(path) == 0 ? 0 : 12);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The exit status has a meaning only for a child that ended by itself, so this is checked before
  // WEXITSTATUS.
  ASSERT_TRUE(WIFEXITED(status)) << "the child was killed by the size limit";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(ReadFileBytes(path) == fixtures::CurrentLayoutFile());
  CItemArray list;
  EXPECT_EQ(list.Load(path, nullptr), 1);
}

TEST(IndexFile, EmptyListDoesNotTouchTheOldFileAndSavingKeepsTheDirtyMark) {
  qvtest::TempDir dir;
  const std::string path = dir.file("list.idx");
  // Deliberately not an index file: the save of an empty list must answer 1 whatever the file
  // contains.
  WriteFileBytes(path, "old bytes");
  CItemArray empty;
  EXPECT_EQ(empty.Save(path), 1);
  EXPECT_EQ(ReadFileBytes(path), "old bytes");

  WriteFileBytes(path, fixtures::CurrentLayoutFile());
  CItemArray list;
  ASSERT_EQ(list.Load(path, nullptr), 1);
  ASSERT_FALSE(list.m_bDirty);
  list.AddItemDefaults(0, 9, 0, "", "", -3, 0);
  EXPECT_TRUE(list.m_bDirty);
  EXPECT_EQ(list.Save(path), 1);
  EXPECT_TRUE(list.m_bDirty) << "a save does not clear the mark";
}

TEST(IndexFile, EveryFieldSetterMarksALoadedListDirty) {
  struct Case {
    const char* setter;
    void (*change)(CItemArray&);
  };
  // The plain setters work on record 1, which exists in the six-record file. MarkAllRead has
  // something to change because that file is loaded with unread entries.
  const Case cases[] = {
      {"SetNumber", [](CItemArray& l) { l.SetNumber(1, 9); }},
      {"SetLink", [](CItemArray& l) { l.SetLink(1, 9); }},
      {"SetBodyOffset", [](CItemArray& l) { l.SetBodyOffset(1, 9); }},
      {"SetLineCount", [](CItemArray& l) { l.SetLineCount(1, 9); }},
      {"SetTemplate", [](CItemArray& l) { l.SetTemplate(1, 9); }},
      {"SetExtra", [](CItemArray& l) { l.SetExtra(1, 9); }},
      {"SetTime",
       [](CItemArray& l) {
         l.SetTime(1, FILETIME{1, 2});
       }},
      {"SetTitle", [](CItemArray& l) { l.SetTitle(1, "x"); }},
      {"SetId", [](CItemArray& l) { l.SetId(1, "x"); }},
      {"SetName", [](CItemArray& l) { l.SetName(1, "x"); }},
      {"SetUserID", [](CItemArray& l) { l.SetUserID(1, "x"); }},
      {"SetFilePath", [](CItemArray& l) { l.SetFilePath(1, "x"); }},
      {"SetFlagBits", [](CItemArray& l) { l.SetFlagBits(1, ITEM_STAR, ITEM_STAR); }},
      {"SetReservation", [](CItemArray& l) { l.SetReservation(1, 2); }},
      {"ToggleMark", [](CItemArray& l) { l.ToggleMark(1); }},
      {"MarkAllRead", [](CItemArray& l) { l.MarkAllRead(); }},
      {"DeleteItem", [](CItemArray& l) { l.DeleteItem(3); }},
      {"MoveItem", [](CItemArray& l) { l.MoveItem(3, 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setter);
    // A new list for each setter: saving does not clear the mark, so one shared list would stay
    // dirty after the first row and prove nothing about the others.
    CItemArray list;
    ASSERT_EQ(list.Load(DataPath("index-current.idx"), nullptr), 1);
    ASSERT_FALSE(list.m_bDirty);
    c.change(list);
    EXPECT_TRUE(list.m_bDirty);
  }
}

TEST(IndexFile, ShiftJisTextsAndAHomePartyKeyComeBackByteForByte) {
  qvtest::TempDir dir;
  CItemArray list;
  // The key ends in a two-byte character whose second byte, 0x40, is also the ASCII @ that stands
  // earlier in it, so code working byte by byte could confuse the two.
  int head = list.AddItem(-1, 0, 0, "HPARTY", Sjis("ﾎｰﾑﾊﾟｰﾃｨ").c_str(), KIND_HOME_PARTY, 0, FILETIME{}, "p@ss\x81\x40",
                          "", 0, 0);
  const std::string texts[] = {
      "\xED\x40\xED\x41",                          // NEC-selected IBM extension
      "\xFA\x5C\xFA\x40",                          // IBM extension with a 0x5C trail byte
      Sjis("ｱｲｳｴｵﾊﾟｿｺﾝ"),                          // half-width katakana
      "\x95\x5C\x8E\xA6\x83\x5C\x83\x74\x83\x67",  // 表示ソフト: trail bytes 0x5C
      std::string("\x80\xA0\xFD\xFE\xFF", 5),      // bytes outside any character
  };
  for (const std::string& t : texts) {
    // The longest of these texts has 10 bytes, so cutting to 12 for the id leaves each of them
    // whole.
    int i = list.AddItem(head, 1, 0, t.substr(0, 12).c_str(), t.c_str(), KIND_MESSAGE, 1, FILETIME{1, 2}, "", t.c_str(),
                         0, 0);
    list.SetUserID(i, t + "/" + t);
    // The explicit length 2 keeps the zero byte and the x after it. A path handled anywhere as a
    // zero-terminated string would lose both.
    list.SetFilePath(i, std::string("C:\\") + t + std::string("\0x", 2));
  }
  ASSERT_EQ(list.Save(dir.file("a.idx")), 1);
  CItemArray back;
  ASSERT_EQ(back.Load(dir.file("a.idx"), nullptr), 1);
  ExpectSameRecords(list, back);
  EXPECT_EQ(back.GetKey(0), "p@ss\x81\x40");
  for (size_t k = 0; k < std::size(texts); ++k) {
    // Index 0 is the head, so text k sits in record k + 1.
    EXPECT_EQ(back.GetTitle(static_cast<int>(k) + 1), texts[k]);
    EXPECT_EQ(back.GetFilePath(static_cast<int>(k) + 1), std::string("C:\\") + texts[k] + std::string("\0x", 2));
  }
  ASSERT_EQ(back.Save(dir.file("b.idx")), 1);
  EXPECT_EQ(ReadFileBytes(dir.file("a.idx")), ReadFileBytes(dir.file("b.idx")));
}

// Records of every text shape, many thousand of them so that they cross the
// file's read buffer at every point, read twice over (the second time into
// the memory of the first list's records and strings): each field is what
// its bytes say, the fixed texts cut by the plain rule.
TEST(IndexFile, RecordsOfEveryTextShapeLoadAsTheirBytesSay) {
  // A fixed seed gives the same records on each run, so a failure can be repeated.
  std::mt19937 rng(11);
  // Mixes double-byte lead bytes, bytes that may be a trail byte or plain ASCII, a zero,
  // half-width katakana and 0xFF. Random runs of them put character boundaries at both odd and
  // even offsets.
  static const unsigned char kBytes[] = {0x81, 0x82, 0x9F, 0xE0, 0xFC, 0x40, 0x5C, 0x41, 0x20, 0x00, 0xB1, 0xFF};
  auto text = [&](size_t most) {
    const size_t lengths[] = {0, 1, 12, 13, 14, 15, 16, 39, 40, 41, 63, 64, 65, 254};
    // About a third of the texts take a length from the list, where neighbours such as 39, 40 and
    // 41 fall on both sides of a boundary; the rest have 0 to 39 bytes. The cap comes afterwards,
    // so text(8) turns a drawn 254 into 8.
    size_t n = rng() % 3 == 0 ? lengths[rng() % std::size(lengths)] : rng() % 40;
    n = std::min(n, most);
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>(kBytes[rng() % sizeof kBytes]);
    return s;
  };
  auto records = [&](int n) {
    std::vector<Record> rs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      Record& r = rs[static_cast<size_t>(i)];
      // Builds one head with all the others in a single chain below it, since Load refuses links
      // that disagree. With three records, 1 has no previous and next 2, while 2 has previous 1
      // and no next.
      r.parent = i == 0 ? -1 : 0;
      r.prev = i <= 1 ? -1 : i - 1;
      r.next = i == 0 || i == n - 1 ? -1 : i + 1;
      r.firstChild = i == 0 && n > 1 ? 1 : -1;
      r.number = i;
      r.kind = KIND_MESSAGE;
      // Only the read bit varies; other random flags are masked away.
      r.flags = static_cast<uint32_t>(rng()) & ITEM_READ;
      r.id = text(254);
      r.title = text(254);
      r.name = text(254);
      // Up to 300 bytes: past 254 a string takes the long length form.
      r.userId = rng() % 50 == 0 ? std::string(255 + rng() % 46, 'U') : text(254);
      r.filePath = rng() % 4 == 0 ? text(254) : "";
      r.key = text(8);
      r.timeLow = static_cast<uint32_t>(rng());
      r.time2High = static_cast<uint32_t>(rng());
    }
    return rs;
  };
  // The fixed-size texts are expected in the form this helper gives them, without splitting a
  // two-byte character at the end.
  auto cut = [](const std::string& s, size_t size) { return CopyTextDbcsSafe(std::string_view(s), size); };
  qvtest::TempDir dir;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The second round is smaller and draws new texts, so a value left over from the first list
    // would not match.
    const std::vector<Record> want = records(round == 0 ? 3000 : 2500);
    WriteFileBytes(dir.file("list.idx"), ListFile(want, fixtures::Tail4{}));
    CItemArray list;
    ASSERT_EQ(list.Load(dir.file("list.idx"), nullptr), 1);
    ASSERT_EQ(list.GetCount(), static_cast<int>(want.size()));
    for (int i = 0; i < list.GetCount(); ++i) {
      const Record& r = want[static_cast<size_t>(i)];
      const CItem& item = *list.GetAt(i);
      // ASSERT stops at the first wrong record; one slip in the reader could otherwise report
      // thousands of failures.
      ASSERT_EQ(item.m_szId, cut(r.id, ITEM_ID_SIZE)) << "record " << i;
      ASSERT_EQ(item.m_szTitle, cut(r.title, ITEM_TITLE_SIZE)) << "record " << i;
      ASSERT_EQ(item.m_szName, cut(r.name, ITEM_NAME_SIZE)) << "record " << i;
      // The user id and the file path are not fixed-size fields, so they are compared uncut,
      // including user ids of up to 300 bytes.
      ASSERT_EQ(item.m_strUserID, r.userId) << "record " << i;
      ASSERT_EQ(item.m_strFilePath, r.filePath) << "record " << i;
      ASSERT_EQ(item.m_nNumber, i);
      ASSERT_EQ(item.m_nParent, r.parent);
      ASSERT_EQ(item.m_dwFlags, r.flags);
      // Only the low half of this time and the high half of the next were filled in, so swapped
      // halves or swapped times would show.
      ASSERT_EQ(item.m_time, (FILETIME{r.timeLow, 0}));
      ASSERT_EQ(item.m_time2, (FILETIME{0, r.time2High}));
    }
  }
}

TEST(IndexFile, PlaceTreeInsideAnotherArchiveSharesItsObjectNumbers) {
  CItemArray tree;
  tree.AddItemDefaults(-1, 0, 0, "", "NIFTY-Serve", KIND_ROOT, 0);
  tree.AddItemDefaults(0, 0, 0, "MAIL", "MAIL", KIND_RECEIVED_MAIL_PLACE, 0);
  std::string bytes;
  {
    qv::CArchive ar(&bytes);
    ar.WriteObject(&tree);
    // Closed before the bytes are examined, so that nothing is still waiting in the archive's
    // buffer.
    ar.Close();
  }
  // The tree's class takes number 1, the tree 2, CItem 3 and the records 4 and 5.
  ByteBuilder head;
  head.NewClass("CItemArray", 1).Count(2).NewClass("CItem", 1);
  ASSERT_EQ(bytes.substr(0, head.size()), head.bytes());
  const size_t recordSize = RecordBytes(*tree.GetAt(0)).size();
  // The first record's body follows the head directly, and the two bytes after it introduce the
  // second record. They refer back to class 3 instead of repeating the name; a list counting on
  // its own would have written 1.
  EXPECT_EQ(bytes.substr(head.size() + recordSize, 2), ByteBuilder().ClassRef(3).bytes());

  qv::CArchive in(bytes);
  std::unique_ptr<qv::CObject> obj = in.ReadObject(CItemArray::RuntimeClass());
  ASSERT_TRUE(obj);
  auto* back = static_cast<CItemArray*>(obj.get());
  ExpectSameRecords(tree, *back);
  // Reading through an archive names no place, unlike Load, so the pointer must be null and not
  // left unset.
  EXPECT_EQ(back->m_pPlace, nullptr);
  // Nothing may be left over, as a list embedded in a larger archive has to stop exactly where the
  // next object starts.
  EXPECT_EQ(in.BytesLeft(), 0u);
}
