/*
 * Checks that a window placement survives the trip through its 44 bytes, that input of another
 * length decodes to nothing, and which show command results from a saved state and a start
 * command.
 */
#include <gtest/gtest.h>

#include <vector>

#include "shell/core/Placement.h"

namespace {

TEST(Placement, FortyFourLittleEndianBytesBothWays) {
  WINDOWPLACEMENT p;
  p.showCmd = SW_SHOWMAXIMIZED;
  p.ptMinPosition = {-1, -1};
  p.ptMaxPosition = {-1, -1};
  p.rcNormalPosition = {10, 20, 810, 620};
  const std::vector<uint8_t> bytes = placement::Encode(p);
  ASSERT_EQ(bytes.size(), 44u);
  EXPECT_EQ(bytes[0], 44);
  EXPECT_EQ(bytes[8], SW_SHOWMAXIMIZED);
  EXPECT_EQ(bytes[12], 0xFF);  // -1
  // The normal rectangle begins at byte 28, so its right edge is at 36, low byte first: 3 * 256 +
  // 42 = 810.
  EXPECT_EQ(bytes[36], 0x2A);  // 810 = 0x32A
  EXPECT_EQ(bytes[37], 0x03);
  const auto back = placement::Decode(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->showCmd, p.showCmd);
  EXPECT_EQ(back->rcNormalPosition.right, 810);
  EXPECT_EQ(back->ptMinPosition.y, -1);
}

TEST(Placement, AValueOfAnotherLengthIsIgnored) {
  for (size_t n : {0u, 43u, 45u, 88u}) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(placement::Decode(std::vector<uint8_t>(n, 1)));
  }
}

TEST(Placement, AMinimisedStateComesBackNormalAndAStartCommandWins) {
  EXPECT_EQ(placement::ResultingShowCommand(SW_SHOWMINIMIZED, SW_SHOWNORMAL), SW_SHOWNORMAL);
  EXPECT_EQ(placement::ResultingShowCommand(SW_SHOWMINNOACTIVE, SW_SHOWNORMAL), SW_SHOWNORMAL);
  // A normal start keeps the saved maximised state; the minimised start in the next line overrides
  // it.
  EXPECT_EQ(placement::ResultingShowCommand(SW_SHOWMAXIMIZED, SW_SHOWNORMAL), SW_SHOWMAXIMIZED);
  EXPECT_EQ(placement::ResultingShowCommand(SW_SHOWMAXIMIZED, SW_SHOWMINIMIZED), SW_SHOWMINIMIZED);
}

}  // namespace
