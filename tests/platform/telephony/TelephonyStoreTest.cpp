/*
 * Checks how the telephony store fills, reads and saves its settings file. The tests load a
 * TelephonyStore from the default path and mostly load a second one from the same path, so what
 * they compare has gone through the file and not just through memory. Edits are made with a
 * short-lived Settings object whose block ends before the next store loads.
 */
#include "platform/telephony/TelephonyStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/Settings.h"
#include "support/TempDir.h"

namespace {

using qv::Settings;
using qv::TelephonyStore;

// Writes just the count, Path and LineName; with count 2 the paths are /dev/ttyS0 and /dev/ttyS1.
// No PermanentId is written, so the store has to hand one out.
void Declare(Settings& s, int count) {
  s.WriteInt(TelephonyStore::kGeneral, "Devices", count);
  for (int i = 0; i < count; ++i) {
    s.WriteString(TelephonyStore::DeviceSection(i), "Path", "/dev/ttyS" + std::to_string(i));
    s.WriteString(TelephonyStore::DeviceSection(i), "LineName", "Modem " + std::to_string(i));
  }
}

TEST(TelephonyStore, PermanentIdsAreGivenOnceAndKept) {
  qvtest::TempDir dir;
  const std::string path = TelephonyStore::DefaultPath();
  {
    Settings s(path);
    Declare(s, 2);
  }
  TelephonyStore first(path);
  ASSERT_TRUE(first.Load());
  ASSERT_EQ(first.devices().size(), 2u);
  uint32_t a = first.devices()[0].defaults.permanentLineId, b = first.devices()[1].defaults.permanentLineId;
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);

  TelephonyStore again(path);
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.devices()[0].defaults.permanentLineId, a) << "an id read back is the one stored";
  EXPECT_EQ(again.devices()[1].defaults.permanentLineId, b);

  // A third device, and one that is a copy of the first section (same id).
  {
    Settings s(path);
    // Sections 0 and 1 get the same values again, 2 is new and has no id, and 3 then takes the id
    // of section 0. On the clash the earlier section keeps its id and the later one gets a new
    // one.
    Declare(s, 4);
    s.WriteInt(TelephonyStore::DeviceSection(3), "PermanentId", static_cast<int>(a));
  }
  TelephonyStore more(path);
  ASSERT_TRUE(more.Load());
  EXPECT_EQ(more.devices()[0].defaults.permanentLineId, a);
  EXPECT_EQ(more.devices()[1].defaults.permanentLineId, b);
  uint32_t c = more.devices()[2].defaults.permanentLineId, d = more.devices()[3].defaults.permanentLineId;
  EXPECT_TRUE(c != a && c != b && d != a && d != b && c != d) << "a copied section gets an id of its own";
}

TEST(TelephonyStore, BuiltInTablesAreWrittenOnceAndThenRead) {
  qvtest::TempDir dir;
  const std::string path = TelephonyStore::DefaultPath();
  TelephonyStore store(path);
  ASSERT_TRUE(store.Load());
  const qv::TelephonyCountry* japan = store.FindCountry(81);
  ASSERT_TRUE(japan);
  EXPECT_EQ(japan->code, 81u);
  EXPECT_EQ(japan->name, qvtest::Sjis("日本"));
  ASSERT_EQ(store.locations().size(), 1u);
  EXPECT_EQ(store.currentLocationId(), store.locations()[0].id);
  EXPECT_EQ(store.locations()[0].countryId, 81u);

  // What the user changed in the file stays.
  {
    Settings s(path);
    s.WriteString(TelephonyStore::LocationSection(0), "AreaCode", "45");
    s.WriteInt(TelephonyStore::LocationSection(0), "Pulse", 1);
  }
  TelephonyStore again(path);
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.locations()[0].areaCode, "45");
  EXPECT_TRUE(again.locations()[0].pulse);
  // Equal counts show that the second load did not append the built-in countries to the stored
  // ones.
  EXPECT_EQ(again.countries().size(), store.countries().size());
}

TEST(TelephonyStore, DamagedFileIsRefusedAndLeftAlone) {
  qvtest::TempDir dir;
  const std::string path = TelephonyStore::DefaultPath();
  const std::string damaged = "# Quorvel settings\n[Telephony]\nDevices=i:1\nthis line is not a value\n";
  qvtest::WriteFileBytes(path, damaged);
  TelephonyStore store(path);
  EXPECT_FALSE(store.Load());
  // Devices=i:1 stands before the bad line, yet no device may come from the readable part.
  EXPECT_TRUE(store.devices().empty());
  EXPECT_EQ(qvtest::ReadFileBytes(path), damaged) << "no built-in table may be written over a damaged file";
}

TEST(TelephonyStore, UnusableValuesMarkTheDevice) {
  qvtest::TempDir dir;
  const std::string path = TelephonyStore::DefaultPath();
  struct Case {
    const char* fault;
    std::function<void(Settings&, const std::string&)> spoil;
  };
  const Case cases[] = {
      {"a relative path", [](Settings& s, const std::string& sec) { s.WriteString(sec, "Path", "ttyS0"); }},
      {"an empty path", [](Settings& s, const std::string& sec) { s.WriteString(sec, "Path", ""); }},
      {"a speed the tty cannot take", [](Settings& s, const std::string& sec) { s.WriteInt(sec, "Speed", 12345); }},
      {"an init string with a CR", [](Settings& s, const std::string& sec) { s.WriteString(sec, "Init", "ATZ\rATH"); }},
      {"an unknown drop method", [](Settings& s, const std::string& sec) { s.WriteInt(sec, "DropMethod", 7); }},
      {"an escape with a blank", [](Settings& s, const std::string& sec) { s.WriteString(sec, "Escape", "+ +"); }},
  };
  for (const Case& c : cases) {
    {
      Settings s(path);
      // Declare leaves other keys alone, so without this the 12345 written to Speed in one case
      // would still mark the device in the next, and that case would pass for the wrong reason.
      s.DeleteSection(TelephonyStore::DeviceSection(0));
      Declare(s, 1);
      c.spoil(s, TelephonyStore::DeviceSection(0));
    }
    TelephonyStore store(path);
    // A bad value costs only its own device: the load succeeds and the device stays in the list
    // with valid false.
    ASSERT_TRUE(store.Load());
    ASSERT_EQ(store.devices().size(), 1u);
    EXPECT_FALSE(store.devices()[0].valid) << c.fault;
  }
  {
    // The same section without a spoiled value has to be valid, and the Init that was not written
    // comes back as the default string.
    Settings s(path);
    s.DeleteSection(TelephonyStore::DeviceSection(0));
    Declare(s, 1);
  }
  TelephonyStore store(path);
  ASSERT_TRUE(store.Load());
  EXPECT_TRUE(store.devices()[0].valid);
  EXPECT_EQ(store.devices()[0].defaults.init, "ATE1Q0V1&C1&D2");
}

TEST(TelephonyStore, CurrentLocationIsStored) {
  qvtest::TempDir dir;
  const std::string path = TelephonyStore::DefaultPath();
  {
    Settings s(path);
    s.WriteInt(TelephonyStore::kGeneral, "Locations", 2);
    s.WriteInt(TelephonyStore::LocationSection(0), "Id", 1);
    s.WriteInt(TelephonyStore::LocationSection(0), "Country", 81);
    // Id 7 at index 1 tells ids from indexes: SetCurrentLocation takes the id, so 7 works and 99,
    // which no section has, is refused.
    s.WriteInt(TelephonyStore::LocationSection(1), "Id", 7);
    s.WriteInt(TelephonyStore::LocationSection(1), "Country", 1);
  }
  TelephonyStore store(path);
  ASSERT_TRUE(store.Load());
  EXPECT_EQ(store.currentLocationId(), 1u);
  EXPECT_FALSE(store.SetCurrentLocation(99));
  ASSERT_TRUE(store.SetCurrentLocation(7));
  TelephonyStore again(path);
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.currentLocationId(), 7u);
}

}  // namespace
