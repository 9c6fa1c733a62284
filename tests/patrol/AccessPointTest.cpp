// The access-point record's defaults, its deep copy, and the time-outs the
// line copies into the patrol context from the user's settings.
#include "patrol/AccessPoint.h"

#include <gtest/gtest.h>

#include <cstring>

#include "LineHarness.h"
#include "support/TempDir.h"

namespace {

TEST(AccessPoint, StartsWithTheDefaultsOfItsTable) {
  qvtest::TempDir dir;  // for the CP932 conversion of the expected texts
  const CAccessPoint ap;
  EXPECT_EQ(ap.m_nLine, ACCESS_LINE_TAPI);
  EXPECT_EQ(ap.m_nDialType, 0);
  EXPECT_EQ(ap.m_nCdAlwaysOn, 0);
  EXPECT_EQ(ap.m_nPort, 0);
  EXPECT_EQ(ap.m_nFlow, 1);
  EXPECT_EQ(ap.m_nBaudRate, 38400);
  EXPECT_EQ(ap.m_strModemName, "Others");
  EXPECT_EQ(ap.m_strInit1, "ATZ");
  EXPECT_EQ(ap.m_strInit2, "ATE1Q0V1&C1&D2&S1S0=0");
  EXPECT_EQ(ap.m_strInit3, "AT");
  EXPECT_TRUE(ap.m_strV42.empty() && ap.m_strMNP.empty() && ap.m_strCompress.empty() && ap.m_strNoCompress.empty());
  EXPECT_EQ(ap.m_dwTAPISizeDeviceConfig, 0u);
  EXPECT_TRUE(ap.m_deviceConfig.empty());
  EXPECT_EQ(ap.m_nRoute, ROUTE_FENICS_3_5);
  EXPECT_EQ(ap.m_nEnable, 1);
  EXPECT_EQ(ap.m_strTelnetPort, "telnet");
  EXPECT_EQ(ap.m_strCountryName, qvtest::Sjis("日本 (81)"));
  EXPECT_EQ(ap.m_nDisconnectAfterLogout, 1);
  // Follows from the default line kind, ACCESS_LINE_TAPI.
  EXPECT_FALSE(ap.IsTelnet());
}

TEST(AccessPoint, ACopyHasItsOwnDeviceConfiguration) {
  CAccessPoint ap;
  const unsigned char config[5] = {1, 2, 3, 4, 5};
  ap.SetDeviceConfig(config, sizeof config);
  ASSERT_EQ(ap.m_deviceConfig.size(), 6u) << "size + 1 bytes";
  EXPECT_EQ(ap.m_deviceConfig.back(), 0);
  CAccessPoint copy = ap;
  // Had the copy shared its storage with the original, the first byte of ap would now read 99
  // instead of 1.
  copy.m_deviceConfig[0] = 99;
  EXPECT_EQ(ap.m_deviceConfig[0], 1);
  EXPECT_EQ(copy.m_dwTAPISizeDeviceConfig, 5u);
  // A null pointer with size 0 clears the record: the vector becomes empty, without the extra zero
  // byte, and the size field returns to 0.
  ap.SetDeviceConfig(nullptr, 0);
  EXPECT_TRUE(ap.m_deviceConfig.empty());
  EXPECT_EQ(ap.m_dwTAPISizeDeviceConfig, 0u);
  ap.m_nLine = 7;
  EXPECT_TRUE(ap.IsTelnet()) << "every other line kind is Telnet";
}

// The time-out is held between 10000 and 10000000 ms, and the settle time is at least 1. So 5
// becomes 10000, while 0 and -50 both become 1.
TEST(PatrolContext, TimeOutsFromTheSettingsAreClampedToTheirPage) {
  qvtest::TempDir dir;
  linetest::Harness h;
  EXPECT_EQ(h.context().defaultTimeout.load(), 120000);
  EXPECT_EQ(h.context().settleTime.load(), 800);
  h.doc.settings.timeoutMs = 5;
  h.doc.settings.idleTimeMs = 0;
  h.line().LoadSettings();
  EXPECT_EQ(h.context().defaultTimeout.load(), 10000);
  EXPECT_EQ(h.context().settleTime.load(), 1);
  // 2^40 has 32 zero low bits. Cut to an int before the clamp it would be 0 and end at the lower
  // limit, 10000, instead of the upper one.
  h.doc.settings.timeoutMs = int64_t{1} << 40;
  h.doc.settings.idleTimeMs = -50;
  h.line().LoadSettings();
  EXPECT_EQ(h.context().defaultTimeout.load(), 10000 * 1000);
  EXPECT_EQ(h.context().settleTime.load(), 1);
  // A data folder of any length reaches the patrol whole.
  h.doc.dataFolder = "/" + std::string(600, 'd');
  // The path is 601 characters long, so a fixed buffer of a few hundred bytes would cut it.
  h.line().LoadSettings();
  EXPECT_EQ(h.context().dataFolder, h.doc.dataFolder);
  // Compares addresses: the context refers to the document's own tree, not to a copy.
  EXPECT_EQ(h.context().placeTree, &h.doc.tree);
}

}  // namespace
