/*
 * Covers the window placement store, the wheel and patrol state, and two classifiers of edit
 * commands and reservation states. The placement tests write through qv::Settings into a TempDir
 * and compare raw bytes, because the stored layout is fixed at 44 bytes. StoreBinary puts damaged
 * values under the same section and entry that LoadWindowPlacement reads.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Settings.h"
#include "store/UiHelpers.h"
#include "support/FakeDocument.h"
#include "support/TempDir.h"

namespace {

// Eleven little-endian int32 fields.
std::string Le32(std::initializer_list<int32_t> values) {
  std::string out;
  for (int32_t v : values) {
    // Going through unsigned makes the shifts well defined for negative numbers: -2 is written as
    // FE FF FF FF.
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((u >> (8 * i)) & 0xFF);
  }
  return out;
}

void StoreBinary(const std::string& bytes) {
  // Bypasses SaveWindowPlacement, so a test can store sizes and length fields that it would not
  // write.
  qv::Settings::App().WriteBinary("Frame", "Place", bytes.data(), bytes.size());
}

}  // namespace

TEST(WindowPlacement, SavedAsFortyFourBytesInWin32Order) {
  qvtest::TempDir dir;
  WINDOWPLACEMENT wp;
  wp.flags = 2;
  wp.showCmd = 3;
  wp.ptMinPosition = {-1, -2};
  wp.ptMaxPosition = {-3, -4};
  wp.rcNormalPosition = {10, 20, 810, 620};
  SaveWindowPlacement("Frame", "Place", wp);
  auto stored = qv::Settings::App().GetBinary("Frame", "Place");
  ASSERT_TRUE(stored);
  // Eleven fields of four bytes give the 44 that also stands in the first field: length, flags,
  // showCmd, two points and the rectangle.
  EXPECT_EQ(std::string(stored->begin(), stored->end()), Le32({44, 2, 3, -1, -2, -3, -4, 10, 20, 810, 620}));

  WINDOWPLACEMENT back;
  // Loading does not depend on the caller having set the length first.
  back.length = 0;
  ASSERT_TRUE(LoadWindowPlacement("Frame", "Place", &back));
  EXPECT_EQ(back.showCmd, 3u);
  EXPECT_EQ(back.ptMaxPosition.y, -4);
  EXPECT_EQ(back.rcNormalPosition.right, 810);
  EXPECT_EQ(back.rcNormalPosition.bottom, 620);
}

TEST(WindowPlacement, OnlyAFortyFourByteValueSayingFortyFourLoads) {
  qvtest::TempDir dir;
  WINDOWPLACEMENT wp;
  EXPECT_FALSE(LoadWindowPlacement("Frame", "Place", &wp)) << "missing";

  StoreBinary(Le32({44, 0, 1, 0, 0, 0, 0, 1, 2, 3}));  // 40 bytes
  // A marker value, to show below that a refused load leaves the structure alone.
  wp.showCmd = 99;
  EXPECT_FALSE(LoadWindowPlacement("Frame", "Place", &wp)) << "40 bytes";
  EXPECT_EQ(wp.showCmd, 99u) << "a value of another size fills nothing";

  StoreBinary(Le32({44, 0, 1, 0, 0, 0, 0, 1, 2, 3, 4, 5}));  // 48 bytes
  EXPECT_FALSE(LoadWindowPlacement("Frame", "Place", &wp)) << "48 bytes";

  // The size is right but the length field is wrong, so the structure is filled and the load still
  // fails. A caller must check the result before using the placement.
  StoreBinary(Le32({40, 0, 7, 0, 0, 0, 0, 1, 2, 3, 4}));
  EXPECT_FALSE(LoadWindowPlacement("Frame", "Place", &wp)) << "its length field says 40";
  EXPECT_EQ(wp.showCmd, 7u) << "the structure is filled whenever the size is 44";

  qv::Settings::App().WriteInt("Frame", "Place", 44);
  EXPECT_FALSE(LoadWindowPlacement("Frame", "Place", &wp)) << "an integer value";
}

TEST(UiHelpers, WheelLinesAndPatrolState) {
  EXPECT_EQ(GetWheelScrollLines(), 3);
  SetWheelScrollLines(7);
  EXPECT_EQ(GetWheelScrollLines(), 7);
  // The value belongs to no object of this test, so it is put back for the tests that run later.
  SetWheelScrollLines(3);

  EXPECT_FALSE(IsPatrolRunning()) << "no document open";
  qvtest::FakeDocument doc;
  EXPECT_FALSE(IsPatrolRunning());
  doc.patrolRunning = true;
  EXPECT_TRUE(IsPatrolRunning());
}

// Bit n of the mask allows state n, and the search goes upwards from the current state, wrapping
// from 7 to 1. State 1 means no reservation and is returned as -1, as is a search that finds
// nothing. With 0x12 allowed, state 1 passes over 2 and 3 and gives 4.
TEST(UiHelpers, NextAllowedState) {
  constexpr DWORD kMessageBits = 0x02 | 0x04 | 0x80;  // none, read, delete
  struct Case {
    const char* name;
    DWORD allowed;
    int current;
    int want;
  } cases[] = {
      {"no state yet steps from 1", kMessageBits, -1, 2},
      {"read steps to delete", kMessageBits, 2, 7},
      {"after 7 comes 1, which is no reservation", kMessageBits, 7, -1},
      {"skips states that are not allowed", 0x02 | 0x10, 1, 4},
      {"only the current state allowed comes back to it", 0x10, 4, 4},
      {"only state 1 allowed", 0x02, 1, -1},
      {"nothing allowed", 0x00, 2, -1},
      {"bit 0 alone allows nothing", 0x01, -1, -1},
      {"bits above 7 allow nothing", 0x100, -1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(NextAllowedState(c.allowed, c.current), c.want) << c.name;
}

TEST(UiHelpers, EditCommandClasses) {
  EXPECT_FALSE(IsSelectionExtendCommand(32801));
  EXPECT_TRUE(IsSelectionExtendCommand(32802));
  EXPECT_TRUE(IsSelectionExtendCommand(32811));
  EXPECT_FALSE(IsSelectionExtendCommand(32812));
  for (UINT id : {32774u, 32775u, 32778u, 32779u, 32802u, 32803u, 32808u, 32809u})
    EXPECT_FALSE(IsModifyingEditCommand(id)) << id;
  // Commands count as modifying unless they are exempt, so even id 0 does. A new command that
  // leaves the text alone has to be added to the exempt ones.
  for (UINT id : {32773u, 32776u, 32777u, 32780u, 32804u, 32810u, 0u}) EXPECT_TRUE(IsModifyingEditCommand(id)) << id;
}
