/*
 * Turns a Spec into the bytes of a user archive. Build appends the numbered groups in their fixed
 * order to one ByteBuilder, and takes many counts straight from the Spec, so a test can make a
 * group shorter or longer than usual. Past the known elements it writes filler values that are
 * easy to recognise. One Numbering runs through the object groups, because a class reference
 * depends on the numbers given out before it. Tests usually start from RichSpec, change a few
 * fields and then call Build.
 */
#include "ArchiveFixtures.h"

#include <filesystem>

#include "IndexFixtures.h"
#include "store/PasswordBlock.h"
#include "support/TempDir.h"

namespace archivefx {

using qvtest::ByteBuilder;

namespace {

// Opens the archive and comes back between groups, where it also ends the list of windows.
constexpr uint32_t kMagic = 0xAAAAAAAA;

// Tags of the object form: one running number for classes and objects.
struct Numbering {
  // Counting starts at 1 because a tag of 0 means a null object.
  uint32_t next = 1;
  // Writes the tag before an object and returns the object's number. The first use of a class
  // writes its name and takes a number for the class too; later uses refer back to it. With an
  // address entry, CIDInfo is 1 and its object 2, then CItem is 3 and the five places are 4 to 8.
  // Calls must follow the order of the bytes, or the references point at the wrong number.
  uint32_t Class(ByteBuilder& b, const char* name, uint32_t* known) {
    if (*known) {
      b.ClassRef(*known);
    } else {
      b.NewClass(name, 1);
      *known = next++;
    }
    return next++;  // the object's number
  }
};

// Writes 60 bytes, the size of a LOGFONT with a narrow face name: five 32-bit values, eight single
// bytes and 32 bytes of face. A name of 32 characters or more would leave no room for its final
// zero.
void Font(ByteBuilder& b, int32_t height, const char* face) {
  b.I32(height).I32(0).I32(0).I32(0).I32(400);
  for (uint8_t v : {0, 0, 0, 128, 0, 0, 0, 1}) b.U8(v);
  std::string f(face);
  f.resize(32, '\0');
  b.Raw(f);
}

}  // namespace

// Only the slots that differ from 0 are in the table. Slot 22, for example, is the terminal's
// maximum of 3000 lines and slot 52 the event log's limit of 100.
std::vector<uint32_t> DefaultSlots() {
  std::vector<uint32_t> s(56, 0);
  const std::pair<int, uint32_t> defaults[] = {
      {6, 1},   {7, 1},   {8, 1},  {9, 70},    {10, 78}, {11, 8}, {12, 1}, {13, 1}, {14, 1},  {15, 1}, {16, 12},
      {17, 12}, {18, 12}, {20, 1}, {22, 3000}, {23, 2},  {25, 1}, {27, 1}, {28, 1}, {30, 1},  {35, 1}, {37, 1},
      {38, 1},  {39, 1},  {40, 1}, {42, 1},    {44, 1},  {45, 1}, {49, 1}, {51, 1}, {52, 100}};
  for (const auto& [i, v] : defaults) s[static_cast<size_t>(i)] = v;
  return s;
}

void KeepInBuildTree(const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories(QUORVEL_ARCHIVE_FIXTURE_DIR);
  qvtest::WriteFileBytes(std::string(QUORVEL_ARCHIVE_FIXTURE_DIR) + "/" + name, bytes);
}

Spec RichSpec(int version) {
  Spec s;
  s.version = version;
  // Slot 4 is the terminal's current line, so 2 points at "third", the last of the three lines
  // below; slot 5 is the column.
  s.slots = {{2, 5}, {4, 2}, {5, 7}, {23, 3}, {43, 0}};
  s.terminal = {"first line", "second line", "third"};
  // A browser's layout has 22 values. The terminal window after it has none.
  s.windows.push_back({1, 44, 0, 0, 500, 400, std::vector<uint32_t>(22, 3)});
  s.windows.push_back({2, 44, 10, 10, 300, 300, {}});
  s.keys = {0x0B, 'N', 32923, 0x03, 0x70, 57670};
  s.events = {{"opened", 0x100, 0x01D90000, 14}, {"failed", 0x200, 0x01D90000, 15}};
  s.faceMarks = {"(^^)"};
  s.highlightWords = {"FSOFT", "word"};
  s.history = {"last word", "older word"};
  return s;
}

std::string Build(const Spec& spec) {
  ByteBuilder b;
  Numbering tags;
  // 1, 2
  b.U32(kMagic).I32(spec.version);
  // 3: the times
  b.U32(spec.timeCount);
  // Each time is two DWORDs, low half first. The reserved ones carry their index, so the fifth has
  // the low half 0xC0DE0004.
  for (uint32_t i = 0; i < spec.timeCount; ++i) {
    if (i == 0) b.U32(spec.saveLow).U32(spec.saveHigh);
    else if (i == 1) b.U32(0x11112222).U32(0x01D90000);  // line hung up
    else if (i == 2) b.U32(0x33334444).U32(0x01D90001);  // last log-out
    else b.U32(0xC0DE0000 + i).U32(0x00000007);          // reserved, kept as read
  }
  // 4: the slots
  std::vector<uint32_t> slots = DefaultSlots();
  // An index must be below 56, even when slotCount writes fewer slots; a value at or beyond
  // slotCount is set here but does not reach the file.
  for (const auto& [i, v] : spec.slots) slots[static_cast<size_t>(i)] = v;
  b.U32(spec.slotCount);
  for (uint32_t i = 0; i < spec.slotCount; ++i) b.U32(i < slots.size() ? slots[i] : 0xFEED0000 + i);
  // 5: the password block
  for (DWORD v : ScramblePassword(spec.password)) b.U32(v);
  // 6: the strings
  const std::string strings[7] = {">", "!?", "([", "NIFTY.LOG", "NI", "", "last word"};
  b.U32(spec.stringCount);
  for (uint32_t i = 0; i < spec.stringCount; ++i) b.Str(i < 7 ? strings[i] : "newer string");
  // 7: the terminal and the fonts
  b.U32(0).U32(kMagic).U32(static_cast<uint32_t>(spec.terminal.size()));
  // The loop takes a copy of each line, so padding or cutting it to 80 bytes leaves the Spec as it
  // was.
  for (std::string line : spec.terminal) {
    line.resize(80, '\0');
    b.Raw(line);
  }
  b.U32(0);
  Font(b, -16, "FixedSys");
  Font(b, -13, "Print Face");
  Font(b, -12, "Tree Face");
  // 8: template pairs, browser defaults, patrol times
  b.U32(kMagic).U32(spec.pairCount);
  const int32_t templates[11] = {1, 2, 3, 4, 5, 4, 5, 4, 5, 6, 7};
  for (uint32_t i = 0; i < spec.pairCount; ++i) b.I32(i < 11 ? templates[i] : 9).I32(i % 2);
  const int32_t browser[20] = {0, -1, -1, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  b.U32(spec.browserDefaultCount);
  for (uint32_t i = 0; i < spec.browserDefaultCount; ++i) b.I32(i < 20 ? browser[i] : 77);
  b.U32(spec.patrolTimeCount);
  // The low half tells the times apart: 0x1000 for the first, 0x8000 for the eighth.
  for (uint32_t i = 0; i < spec.patrolTimeCount; ++i) b.U32(0x1000 * (i + 1)).U32(0x01D80000);
  // 9: the windows
  for (const Window& w : spec.windows) {
    // Eleven values follow the type, 44 bytes as in a WINDOWPLACEMENT. The length is only stated:
    // a window with length 40 still writes 44 bytes.
    b.U32(w.type).U32(w.length).U32(0).U32(1).I32(-1).I32(-1).I32(-1).I32(-1);
    b.I32(w.left).I32(w.top).I32(w.right).I32(w.bottom);
    b.U32(static_cast<uint32_t>(w.values.size()));
    for (uint32_t v : w.values) b.U32(v);
  }
  // No count of windows is written. The reader knows the list is over when it meets this marker
  // where a type would stand.
  b.U32(kMagic);
  // 10: the properties window
  b.U32(1).I32(300).I32(200).U32(0).U32(kMagic);
  // 11: the key table
  b.U32(static_cast<uint32_t>(spec.keys.size() / 3));
  // The count above is a third of the values, so a list that is not a multiple of three would
  // shift the groups after it.
  for (uint32_t v : spec.keys) b.U32(v);
  // 12: the event log
  if (spec.version >= 33) {
    // Before version 33 even the count is absent, so the string lists follow the key table
    // directly.
    b.U32(static_cast<uint32_t>(spec.events.size()));
    for (const Event& e : spec.events) b.Str(e.text).U32(e.low).U32(e.high).I32(e.image);
  }
  // 13, 14: string lists
  b.Count(static_cast<uint32_t>(spec.faceMarks.size()));
  for (const auto& s : spec.faceMarks) b.Str(s);
  b.Count(static_cast<uint32_t>(spec.highlightWords.size()));
  for (const auto& s : spec.highlightWords) b.Str(s);
  // 15: the address book
  uint32_t idInfoClass = 0, itemClass = 0, reserveClass = 0, assistClass = 0, patClass = 0, infoClass = 0;
  b.Count(spec.withAddress ? 1 : 0);
  if (spec.withAddress) {
    // Leaving the address entry out lowers the later class and object numbers by two.
    tags.Class(b, "CIDInfo", &idInfoClass);
    b.I32(1).I32(0).I32(3).Str("Nick").Str("ABC01234").Str("memo text").I32(0);
  }
  // 16: the address-book window
  b.U32(0).I32(40).I32(40);
  // 17: the search history
  b.Count(static_cast<uint32_t>(spec.history.size()));
  for (const auto& s : spec.history) b.Str(s);
  // 18: query results and their window
  b.U32(1).I32(2).I32(5);
  b.I32(1).I32(2).I32(300).I32(400);
  // 19: the place tree
  std::vector<fixtures::Record> places(5);
  const char* ids[5] = {"", "", "MAIL", "MAIL", "~MSGTMPL"};
  const char* titles[5] = {"NIFTY-Serve", "Mail", "In", "Out", "Templates"};
  for (int i = 0; i < 5; ++i) {
    places[static_cast<size_t>(i)].kind = spec.fixedPlaceKinds[i];
    places[static_cast<size_t>(i)].id = ids[i];
    places[static_cast<size_t>(i)].title = titles[i];
    places[static_cast<size_t>(i)].uniqueId = 256 + i;
  }
  // Links are indexes into places. The root 0 has the children 1 and 4, and the mail folder 1 has
  // 2 and 3.
  places[0].firstChild = 1;
  places[1].parent = 0, places[1].next = 4, places[1].firstChild = 2;
  places[2].parent = 1, places[2].next = 3;
  places[3].parent = 1, places[3].prev = 2;
  places[4].parent = 0, places[4].prev = 1;
  // Place 2 already leads to 3, so this makes the two siblings follow each other without end.
  if (spec.cyclicTree) places[3].next = 2;
  b.Count(5);
  for (const auto& p : places) {
    tags.Class(b, "CItem", &itemClass);
    fixtures::AppendCurrentRecord(b, p);
  }
  fixtures::Tail4 tail;
  // The five places use the ids 256 to 260, so 261 is the first free one.
  tail.nextUniqueId = 261;
  fixtures::AppendTail4(b, tail);
  // 20: the eighteen tables; kind 9 has one definition
  for (int kind = 0; kind < 18; ++kind) {
    // The other tables have no definitions and their counter at 256. This one has definition 257
    // and its counter at 257.
    if (kind == 9) {
      b.Count(1);
      tags.Class(b, "CReserve", &reserveClass);
      b.I32(1).Str("Read").I32(4).I32(0).I32(1).U32(0x90).I32(257).I32(0);
      b.I32(257).I32(0);
    } else {
      b.Count(0).I32(256).I32(0);
    }
  }
  // 21: the rules
  b.Count(spec.withRule ? 1 : 0);
  if (spec.withRule) {
    tags.Class(b, "CAssist", &assistClass);
    b.I32(1).I32(3).U32(0x10).I32(0).I32(1).I32(3).Str("ABC").Str("").Str("title").I32(0);
  }
  // 22: the patterns
  b.Count(spec.withPattern ? 1 : 0);
  if (spec.withPattern) {
    tags.Class(b, "CRsrvPat", &patClass);
    b.I32(1).Str("Pattern");
    b.Count(1);
    // The pattern was numbered before its contents, so this nested class and object take the
    // numbers after it.
    tags.Class(b, "CRsrvInfo", &infoClass);
    b.I32(258).I32(257);
  }
  return b.bytes();
}

}  // namespace archivefx
