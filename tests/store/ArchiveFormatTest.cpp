// The user archive's bytes: hand-built files of every version load as their
// groups say, odd counts and hostile values end in a clean refusal or are
// clamped, and a store saves, loads and saves again to the same bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "ArchiveFixtures.h"
#include "UserStoreHarness.h"
#include "platform/Archive.h"
#include "platform/StringTable.h"
#include "store/PasswordBlock.h"
#include "store/StoreTexts.h"
#include "support/ByteBuilder.h"
#include "support/TempDir.h"

namespace {

using archivefx::RichSpec;
using archivefx::Spec;
using qvtest::UserStoreHarness;

constexpr uint32_t kMagic = 0xAAAAAAAA;

// Index 2 is the "In" place of the fixture's tree. The result is 0 both when the list holds only
// its head record and when it cannot be opened, and an opened list is released again.
int ReceivedMails(CNifDoc& doc) {
  CItemArray* list = doc.OpenPlaceListAt(2);
  if (!list) return 0;
  const int n = list->GetCount() - 1;  // the head record
  doc.ReleasePlaceList(list);
  return n;
}

// Loads one archive for each version and compares the document with the values RichSpec put in.
// Version 32 has no event log, so its count is 0. The built-in mails must arrive through
// RunAfterLoadActions and not through the load itself, so they are counted before and after that
// call.
TEST(ArchiveVersions, EachVersionLoadsItsGroupsAndGetsTheBuiltInMailsItLacks) {
  struct Case {
    int version;
    int events;
    int mails;  // welcome up to 33, thanks up to 34
  } cases[] = {{32, 0, 2}, {33, 2, 2}, {34, 2, 1}, {35, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    UserStoreHarness h;
    const std::string bytes = archivefx::Build(RichSpec(c.version));
    // Kept before the load, so an archive that fails to load is in the folder as well.
    archivefx::KeepInBuildTree("archive-v" + std::to_string(c.version) + ".NIF", bytes);
    bool ok = false;
    auto doc = h.LoadBytes(bytes, &ok);
    ASSERT_TRUE(ok) << h.LastBox();
    EXPECT_EQ(doc->GetLoadedVersion(), c.version);
    EXPECT_EQ(doc->GetEventCount(), c.events);
    EXPECT_EQ(doc->m_strPassword, "Pass-w0rd");
    EXPECT_EQ(doc->m_nComposedCounter, 5);
    EXPECT_EQ(doc->m_nPatrolLevel.load(), 3);
    EXPECT_EQ(doc->m_strLastSearchWord, "last word");
    EXPECT_EQ(doc->m_strLogFileName, "NIFTY.LOG");
    // A terminal line takes 80 bytes, so the second starts at offset 80. Its zero padding ends the
    // string.
    EXPECT_EQ(std::string(doc->m_terminalBuffer.data() + 80), "second line");
    EXPECT_EQ(doc->m_windowRecords.size(), 2u);
    EXPECT_EQ(doc->m_accelerators.size(), 2u);
    EXPECT_EQ(doc->GetPlaceCount(), 5);
    EXPECT_EQ(doc->m_addressBook.size(), 1u);
    EXPECT_EQ(doc->m_assistRules.size(), 1u);
    ASSERT_EQ(doc->m_patterns.size(), 1u);
    EXPECT_EQ(doc->m_patterns[0]->GetCount(), 1u);
    EXPECT_EQ(doc->m_reserveTables[9].GetCount(), 1);
    EXPECT_EQ(ReceivedMails(*doc), 0) << "no mail before the open has succeeded";
    doc->RunAfterLoadActions();
    EXPECT_EQ(ReceivedMails(*doc), c.mails);
  }
}

// Checks the format from both sides: the fixture must give the golden bytes, and the document must
// load those bytes and save them back unchanged.
TEST(ArchiveVersions, TheWriterMatchesTheGoldenFileOfASmallStore) {
  UserStoreHarness h;
  Spec spec = RichSpec(35);
  const FILETIME now = h.Now();
  // Saving stamps the harness's time into the archive, so the hand-built one needs the same time
  // to match byte for byte.
  spec.saveLow = now.dwLowDateTime;
  spec.saveHigh = now.dwHighDateTime;
  const std::string built = archivefx::Build(spec);
  const std::string goldenPath = std::string(QUORVEL_TEST_DATA_DIR) + "/archive-small.NIF";
  // QUORVEL_WRITE_GOLDEN=1 writes the file anew (then check it by hand).
  if (std::getenv("QUORVEL_WRITE_GOLDEN")) qvtest::WriteFileBytes(goldenPath, built);
  // After a run that writes the file anew, the comparison below holds by itself; only the load and
  // the save still put the document to the test.
  const std::string golden = qvtest::ReadFileBytes(goldenPath);
  EXPECT_EQ(built, golden) << "the hand-built bytes changed; the golden file is checked by hand";
  bool ok = false;
  auto doc = h.LoadBytes(golden, &ok);
  ASSERT_TRUE(ok) << h.LastBox();
  EXPECT_EQ(h.SaveBytes(*doc), golden);
}

// Writes another marker or version over the first eight bytes of a good archive. The rest stays in
// the version 35 layout, so version 36 can still be parsed once the user says Yes.
TEST(ArchiveVersions, MarkerAndVersionRefusalsShowTheirMessage) {
  struct Case {
    const char* fault;
    uint32_t magic;
    int32_t version;
    int answer;
    UINT message;
    bool loads;
  } cases[] = {
      {"another file's marker is not an archive", 0xAAAAAAAB, 35, IDOK, IDS_ARCHIVE_NOT_OURS, false},
      {"version 31 is too old to restore", kMagic, 31, IDOK, IDS_ARCHIVE_TOO_OLD, false},
      {"a newer version loads only on Yes (No)", kMagic, 36, IDNO, IDS_ARCHIVE_NEWER, false},
      {"a newer version loads only on Yes (Yes)", kMagic, 36, IDYES, IDS_ARCHIVE_NEWER, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    UserStoreHarness h;
    // The answer must be set before the load, because the box comes up during it.
    h.ui.SetAnswer(c.answer);
    std::string bytes = archivefx::Build(RichSpec(35));
    std::memcpy(bytes.data(), &c.magic, 4);
    std::memcpy(bytes.data() + 4, &c.version, 4);
    bool ok = true;
    auto doc = h.LoadBytes(bytes, &ok);
    EXPECT_EQ(ok, c.loads);
    ASSERT_EQ(h.BoxCount(), 1u);
    EXPECT_EQ(h.LastBox(), qv::LoadString(c.message));
    if (c.message == IDS_ARCHIVE_NEWER) {
      // The second button of a Yes/No box is No, so pressing Enter does not load the newer
      // archive.
      EXPECT_EQ(h.ui.boxes()[0].type, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
    }
    if (!c.loads) {
      // A refused archive leaves the document empty and not half filled.
      EXPECT_EQ(doc->GetPlaceCount(), 0);
      EXPECT_TRUE(doc->m_strPassword.empty());
    }
  }
}

// Each case changes one part of RichSpec, loads the result and checks the values next to the
// change. The place count at the end applies to every case: the place tree comes after the groups
// changed here, so a wrong number of bytes read earlier would spoil it.
TEST(ArchiveCounts, ShortAndLongCountsReadOnlyWhatTheyHold) {
  struct Case {
    const char* fault;
    void (*change)(Spec&);
    void (*check)(const CNifDoc&);
  } cases[] = {
      {"51 slots leave 51 to 55 at their defaults",
       [](Spec& s) {
         // Slots 0 to 50 are written, so the 9 in slot 50 is the last value in the group. The
         // checks for the limit of 100 and the minimize flag can then only be met by the
         // document's own defaults.
         s.slotCount = 51;
         s.slots = {{50, 9}};
       },
       [](const CNifDoc& d) {
         EXPECT_EQ(d.m_nClipFolderCounter, 9);
         EXPECT_EQ(d.m_bMinimizeTerminals, TRUE);
         EXPECT_EQ(d.GetEventLogLimit(), 100);
       }},
      {"20 slots do not swallow the password block", [](Spec& s) { s.slotCount = 20; },
       [](const CNifDoc& d) {
         // The maximum is slot 22 and is not in the file, so 3000 is the default. The password
         // follows the slots directly and would come out wrong if more than 20 were read.
         EXPECT_EQ(d.m_nTermMaxLines, 3000);
         EXPECT_EQ(d.m_strPassword, "Pass-w0rd");
       }},
      {"60 slots pass over the four newer ones", [](Spec& s) { s.slotCount = 60; },
       [](const CNifDoc& d) { EXPECT_EQ(d.m_strPassword, "Pass-w0rd"); }},
      {"three times leave the reserved ones at 0", [](Spec& s) { s.timeCount = 3; },
       [](const CNifDoc& d) { EXPECT_EQ(d.m_timeReserved[0].dwLowDateTime, 0u); }},
      {"seven times pass over the newer ones", [](Spec& s) { s.timeCount = 7; },
       [](const CNifDoc& d) { EXPECT_EQ(d.m_timeReserved[1].dwLowDateTime, 0xC0DE0004u); }},
      {"five strings keep the last search word empty", [](Spec& s) { s.stringCount = 5; },
       [](const CNifDoc& d) {
         // The fifth string, "NI", is the last one in the file. The search word is the seventh.
         EXPECT_EQ(d.m_strLogPrefix, "NI");
         EXPECT_TRUE(d.m_strLastSearchWord.empty());
       }},
      {"nine strings pass over the newer ones", [](Spec& s) { s.stringCount = 9; },
       [](const CNifDoc& d) { EXPECT_EQ(d.m_strLastSearchWord, "last word"); }},
      {"three template pairs leave the rest at their defaults", [](Spec& s) { s.pairCount = 3; },
       [](const CNifDoc& d) {
         EXPECT_EQ(d.m_nDefaultTemplates[2], 3);
         EXPECT_EQ(d.m_nDefaultTemplates[3], 0);
       }},
      {"thirteen template pairs keep the first eleven", [](Spec& s) { s.pairCount = 13; },
       [](const CNifDoc& d) { EXPECT_EQ(d.m_nDefaultTemplates[10], 7); }},
      {"five browser defaults do not misparse the patrol times", [](Spec& s) { s.browserDefaultCount = 5; },
       [](const CNifDoc& d) { EXPECT_EQ(d.m_timePatrols[0].dwLowDateTime, 0x1000u); }},
      {"25 browser defaults keep the first twenty", [](Spec& s) { s.browserDefaultCount = 25; },
       [](const CNifDoc& d) { EXPECT_EQ(d.m_timePatrols[7].dwLowDateTime, 0x8000u); }},
      {"ten patrol times keep the first eight", [](Spec& s) { s.patrolTimeCount = 10; },
       [](const CNifDoc& d) { EXPECT_EQ(d.m_timePatrols[7].dwLowDateTime, 0x8000u); }},
      {"5,000 terminal lines raise a maximum of 3000",
       [](Spec& s) {
         // This list of slots replaces RichSpec's, so slot 22 keeps its 3000 and the 5000 stored
         // lines have to raise it. The last line starts at 4999 * 80 = 399920.
         s.terminal.assign(5000, "row");
         s.terminal.back() = "last row";
         s.slots = {{4, 4999}};
       },
       [](const CNifDoc& d) {
         EXPECT_EQ(d.m_nTermMaxLines, 5000);
         EXPECT_EQ(d.m_terminalBuffer.size(), 5000u * 80u);
         EXPECT_EQ(std::string(d.m_terminalBuffer.data() + 4999 * 80), "last row");
         EXPECT_EQ(d.m_nTermCurrentLine, 4999);
       }},
      {"a terminal record of type 2 with three values has them skipped",
       [](Spec& s) {
         // The second window shows that the three values were passed over: its left edge is 5 only
         // if reading went on at the right byte.
         s.windows = {{2, 44, 1, 2, 3, 4, {7, 8, 9}}, {3, 44, 5, 6, 7, 8, {}}};
       },
       [](const CNifDoc& d) {
         ASSERT_EQ(d.m_windowRecords.size(), 2u);
         EXPECT_TRUE(d.m_windowRecords.front().m_layout.empty());
         EXPECT_EQ(d.m_windowRecords.back().m_nType, 3);
         EXPECT_EQ(d.m_windowRecords.back().m_placement.rcNormalPosition.left, 5);
       }},
      {"a browser with 23 values keeps the first 22",
       [](Spec& s) {
         std::vector<uint32_t> v(23);
         // Each value equals its index, so 21 in the last place proves that the first 22 were kept
         // and the 23rd was dropped.
         for (uint32_t i = 0; i < 23; ++i) v[i] = i;
         s.windows = {{1, 44, 0, 0, 1, 1, v}};
       },
       [](const CNifDoc& d) {
         ASSERT_EQ(d.m_windowRecords.size(), 1u);
         ASSERT_EQ(d.m_windowRecords.front().m_layout.size(), 22u);
         EXPECT_EQ(d.m_windowRecords.front().m_layout[21], 21u);
       }},
      {"a browser with 5 values gets no layout",
       [](Spec& s) {
         s.windows = {{1, 44, 0, 0, 1, 1, {1, 2, 3, 4, 5}}};
       },
       [](const CNifDoc& d) {
         ASSERT_EQ(d.m_windowRecords.size(), 1u);
         EXPECT_TRUE(d.m_windowRecords.front().m_layout.empty());
       }},
      {"placements of another size and unknown window kinds are dropped",
       [](Spec& s) {
         // The first window states a size of 40 and the second has the unknown type 9. Only the
         // third, type 3 with size 44, remains.
         s.windows = {{1, 40, 0, 0, 1, 1, {}}, {9, 44, 0, 0, 1, 1, {}}, {3, 44, 0, 0, 1, 1, {}}};
       },
       [](const CNifDoc& d) {
         ASSERT_EQ(d.m_windowRecords.size(), 1u);
         EXPECT_EQ(d.m_windowRecords.front().m_nType, 3);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    UserStoreHarness h;
    Spec spec = RichSpec(35);
    c.change(spec);
    bool ok = false;
    auto doc = h.LoadBytes(archivefx::Build(spec), &ok);
    ASSERT_TRUE(ok) << h.LastBox();
    c.check(*doc);
    EXPECT_EQ(doc->GetPlaceCount(), 5) << "the groups after it parsed";
  }
}

// Values outside their range are moved to a usable one and the archive still loads. The terminal
// gets 10 lines, which makes 10 * 80 = 800 bytes, and the line and column end at the last
// positions, 9 and 79.
TEST(ArchiveCounts, ValuesUsedAsSizesAndIndexesAreClamped) {
  UserStoreHarness h;
  Spec spec = RichSpec(35);
  // Terminal maximum 0, current line and column beyond it, event-log
  // maximum 0, pattern 9 of 1, 'new' definition 12, patrol level 9.
  spec.slots = {{22, 0}, {4, 99999}, {5, 500}, {52, 0}, {43, 9}, {29, 12}, {23, 9}};
  // With no stored lines the buffer's size comes from the corrected maximum alone.
  spec.terminal.clear();
  // RichSpec's two events and these fifteen make 17. A limit of 10 drops the first seven,
  // "opened", "failed" and events 0 to 4, so event 5 comes first. Event 14 is last and carries the
  // odd image 3.
  for (int i = 0; i < 15; ++i) spec.events.push_back({"event " + std::to_string(i), 0, 0, i == 14 ? 3 : 15});
  bool ok = false;
  auto doc = h.LoadBytes(archivefx::Build(spec), &ok);
  ASSERT_TRUE(ok) << h.LastBox();
  EXPECT_EQ(doc->m_nTermMaxLines, 10);
  EXPECT_EQ(doc->m_terminalBuffer.size(), 800u);
  EXPECT_EQ(doc->m_nTermCurrentLine, 9);
  EXPECT_EQ(doc->m_nTermCaretColumn, 79);
  EXPECT_EQ(doc->GetEventLogLimit(), 10);
  ASSERT_EQ(doc->GetEventCount(), 10);
  EXPECT_EQ(doc->GetEvent(0)->m_strText, "event 5") << "the oldest go";
  EXPECT_EQ(doc->GetEvent(9)->m_nImage, 14) << "an image other than 14 or 15 becomes 14";
  EXPECT_EQ(doc->GetEvent(8)->m_nImage, 15);
  EXPECT_EQ(doc->m_nCurrentPattern, 0);
  EXPECT_EQ(doc->m_nNewDefinition.load(), 7);
  EXPECT_EQ(doc->m_nPatrolLevel.load(), 4);
}

TEST(ArchiveCounts, FontFacesAndTableCountersAreMadeSafe) {
  UserStoreHarness h;
  std::string bytes = archivefx::Build(RichSpec(35));
  // The text font's face without a terminator.
  const size_t face = bytes.find("FixedSys");
  ASSERT_NE(face, std::string::npos);
  // Fills the whole 32-byte face, so no zero is left inside the field. The loader must cut it to
  // 31 characters and a final zero.
  std::memset(bytes.data() + face, 'F', 32);
  // Kind 9's table: next id 256 below its definition's 257.
  qvtest::ByteBuilder table;
  table.I32(257).I32(0).I32(257).I32(0);  // the definition's id, its 0, next id, 0
  qvtest::ByteBuilder lowered;
  // Both patterns are 16 bytes long, so the replacement moves nothing behind it. The counter now
  // stands at 100, below the definition's id.
  lowered.I32(257).I32(0).I32(100).I32(0);
  const size_t at = bytes.find(table.bytes());
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, table.size(), lowered.bytes());
  bool ok = false;
  auto doc = h.LoadBytes(bytes, &ok);
  ASSERT_TRUE(ok) << h.LastBox();
  EXPECT_EQ(std::strlen(doc->m_lfText.lfFaceName), 31u);
  // The loader raises the counter to the highest id in the table, so the next new id is 258.
  EXPECT_EQ(doc->m_reserveTables[9].NewId(), 258) << "a new definition never reuses 257";
}

// Cuts the archive at every length from 0 to one byte short of the whole, and each cut must end in
// an exception from Serialize. The last part goes through the loader, which has to turn the
// exception into a message box.
TEST(ArchiveBadInput, EveryTruncationIsACleanRefusal) {
  UserStoreHarness h;
  const std::string bytes = archivefx::Build(RichSpec(35));
  auto doc = h.NewDoc();
  for (size_t n = 0; n < bytes.size(); ++n) {
    // One document serves the whole loop, so what the last attempt had read is cleared before the
    // next one.
    doc->DeleteContents();
    qv::CArchive ar(std::string_view(bytes.data(), n));
    EXPECT_THROW(doc->Serialize(ar), std::exception) << "cut at " << n;
  }
  // The whole file, through the loader: a cut one gives 1135.
  bool ok = true;
  h.LoadBytes(bytes.substr(0, bytes.size() - 1), &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(h.LastBox(), qv::LoadString(IDS_ARCHIVE_NOT_OURS));
}

// Each case builds a good archive and spoils one thing, through the Spec or at a place found by
// its bytes. The load must fail with the same message every time, and the document must be empty
// after it.
TEST(ArchiveBadInput, HostileCountsClassesAndTreesFailWith1135) {
  struct Case {
    const char* fault;
    std::string (*make)();
  } cases[] = {
      {"an event count beyond the bytes left",
       [] {
         std::string b = archivefx::Build(RichSpec(35));
         qvtest::ByteBuilder events;
         // The count of 2 followed by the first event's text is searched for, so the match begins
         // at the count itself.
         events.U32(2).Str("opened");
         const size_t at = b.find(events.bytes());
         uint32_t huge = 0xFFFFFFF0;
         std::memcpy(b.data() + at, &huge, 4);
         return b;
       }},
      {"a key count beyond the bytes left",
       [] {
         Spec s = RichSpec(35);
         std::string b = archivefx::Build(s);
         qvtest::ByteBuilder keys;
         // The count and the first two values of the first key are enough to find the table.
         keys.U32(2).U32(0x0B).U32('N');
         const size_t at = b.find(keys.bytes());
         uint32_t huge = 0x7FFFFFFF;
         std::memcpy(b.data() + at, &huge, 4);
         return b;
       }},
      {"more terminal lines than any terminal holds",
       [] {
         std::string b = archivefx::Build(RichSpec(35));
         qvtest::ByteBuilder head;
         head.U32(0).U32(kMagic).U32(3);
         const size_t at = b.find(head.bytes());
         uint32_t n = 100001;
         // The count of lines stands 8 bytes in, after the zero and the marker.
         std::memcpy(b.data() + at + 8, &n, 4);
         return b;
       }},
      {"a string length in the 0xFF 0xFFFE form",
       [] {
         std::string b = archivefx::Build(RichSpec(35));
         const std::string prefix = std::string("\x01>", 2);
         const size_t at = b.find(prefix);
         // The one-byte length of the first string, ">", gives way to 0xFF and the word 0xFFFE,
         // low byte first. The file grows by two bytes.
         b.replace(at, 1, std::string("\xFF\xFE\xFF", 3));
         return b;
       }},
      {"an unknown class in the address book",
       [] {
         std::string b = archivefx::Build(RichSpec(35));
         // The new name is as long as the old one, so the length stored before it still fits and
         // only the name is wrong.
         b.replace(b.find("CIDInfo"), 7, "CIDInfX");
         return b;
       }},
      {"an unknown schema of a rule",
       [] {
         std::string b = archivefx::Build(RichSpec(35));
         const size_t at = b.find("CAssist");
         // A new-class tag is two bytes of tag, two of schema and two of name length before the
         // name. The schema is thus 4 bytes ahead of the name, and the tag 6.
         b[at - 4] = 2;  // the schema before the name's length
         return b;
       }},
      {"a null object in the address book",
       [] {
         std::string b = archivefx::Build(RichSpec(35));
         const size_t at = b.find("CIDInfo") - 6;  // the new-class tag
         qvtest::ByteBuilder null;
         null.U16(0);
         // The entry ends with the 9 characters of the memo and one 32-bit value, so the null tag
         // replaces the whole object and the count of 1 stays.
         const size_t end = b.find("memo text") + 9 + 4;
         b.replace(at, end - at, null.bytes());
         return b;
       }},
      {"a back-reference to an object in the patterns",
       [] {
         std::string b = archivefx::Build(RichSpec(35));
         const size_t at = b.find("CRsrvInfo") - 6;
         qvtest::ByteBuilder ref;
         // The address book comes first, so its class is number 1 and its entry number 2. The
         // replaced bytes are 6 before the name, the 9 of the name and the 8 of the two values.
         ref.U16(2);  // the address-book entry, object number 2
         b.replace(at, 6 + 9 + 8, ref.bytes());
         return b;
       }},
      {"a class reference to an object number",
       [] {
         std::string b = archivefx::Build(RichSpec(35));
         const size_t at = b.find("CRsrvInfo") - 6;
         qvtest::ByteBuilder ref;
         // The top bit of a tag marks a reference to a class. Only the tag and the name are
         // replaced here, so the object's two values still follow.
         ref.U16(0x8002);  // number 2 is an object, not a class
         b.replace(at, 6 + 9, ref.bytes());
         return b;
       }},
      {"a cyclic place tree",
       [] {
         Spec s = RichSpec(35);
         s.cyclicTree = true;
         return archivefx::Build(s);
       }},
      {"a place tree without its templates place",
       [] {
         Spec s = RichSpec(35);
         // The fifth place becomes an ordinary folder, the kind that place 1 also has.
         s.fixedPlaceKinds[4] = -1;
         return archivefx::Build(s);
       }},
      {"a place tree whose root is a folder",
       [] {
         Spec s = RichSpec(35);
         s.fixedPlaceKinds[0] = -1;
         return archivefx::Build(s);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    UserStoreHarness h;
    bool ok = true;
    auto doc = h.LoadBytes(c.make(), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(h.LastBox(), qv::LoadString(IDS_ARCHIVE_NOT_OURS));
    EXPECT_EQ(doc->GetPlaceCount(), 0);
    // The address book is read before the place tree, so in the tree cases this shows that groups
    // already read are cleared again.
    EXPECT_TRUE(doc->m_addressBook.empty());
  }
}

// Scrambles passwords from 0 to 24 bytes and takes them back from the block alone. The derived
// values that come with the result must equal those computed from the password directly.
TEST(ArchivePassword, TheBlockAloneGivesThePasswordBack) {
  const std::string passwords[] = {"", "a", "Pass-w0rd", std::string(24, 'Z'), qvtest::Sjis("パスワード１２３")};
  for (const std::string& p : passwords) {
    SCOPED_TRACE(p);
    const PasswordBlock block = ScramblePassword(p);
    PasswordDerived derived{};
    EXPECT_EQ(UnscramblePassword(block, &derived), p);
    EXPECT_EQ(derived, DerivePasswordValues(p));
    // The password's bytes never stand in the block as they are.
    if (p.size() >= 4) {
      const std::string raw(reinterpret_cast<const char*>(block.data()), block.size() * 4);
      EXPECT_EQ(raw.find(p), std::string::npos);
    }
  }
  // A password of 30 bytes comes back as its first 24. The derived values are optional, so a null
  // pointer is passed for them.
  EXPECT_EQ(UnscramblePassword(ScramblePassword(std::string(30, 'x')), nullptr), std::string(24, 'x'))
      << "24 bytes are kept";
}

}  // namespace
