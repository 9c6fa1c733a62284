// The access-point list and the global connection values through the
// settings store, the modem database's rules, and the connection sheet's
// contract.
#include "line/ConnectionSettings.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "platform/IniFile.h"
#include "platform/Settings.h"
#include "support/TempDir.h"

namespace {

// A database in which "Twice" stands at keys 1 and 3 and "Zero" at key 0.
constexpr char kModemDat[] =
    "[Name]\r\n0=Zero\r\n1=Twice\r\n2=Plain\r\n3=Twice\r\n5=Unreachable\r\n"
    "[Init3]\r\n1=AT-one\r\n2=AT-two\r\n3=AT-three\r\n"
    "[V42]\r\n1=v-one\r\n3=v-three\r\n"
    "[MNP]\r\n3=m-three\r\n"
    "[Compress]\r\n3=c-three\r\n"
    "[NoCompress]\r\n3=n-three\r\n";

// Builds the database from text in memory. Without an argument it is the small one above, whose
// keys run from 0 to 3 and then skip to 5.
qv::IniFile ModemDat(const std::string& text = kModemDat) {
  qv::IniFile ini;
  ini.Parse(text);
  return ini;
}

// Builds a record from its index, so that records in a list differ and a swapped or shifted one is
// noticed. The same index gives the same record again, which lets a test rebuild the expected
// value instead of keeping it. Flow and speed are not set here and keep their defaults.
CAccessPoint Mixed(int i) {
  CAccessPoint ap;
  ap.m_nLine = i % 3;
  ap.m_nDialType = i % 3;
  ap.m_nCdAlwaysOn = i % 2;
  ap.m_nPort = i + 1;
  // The name must not be in the modem database. For a listed model the loader replaces the stored
  // commands, and the ones set below would not come back.
  ap.m_strModemName = "Unlisted " + std::to_string(i);
  ap.m_strInit1 = "ATZ" + std::to_string(i);
  // An empty command has to survive the store as well.
  ap.m_strInit2 = "";
  ap.m_strInit3 = "AT&F" + std::to_string(i);
  ap.m_strV42 = "\\N3";
  ap.m_strMNP = "\\N2";
  ap.m_strCompress = "%C1";
  ap.m_strNoCompress = "%C0";
  ap.m_dwTAPIPermanentLineID = 0x10000 + static_cast<uint32_t>(i);
  // Only record 1 carries a block, so a list has records with and without one. The bytes start and
  // end with NUL, which shows a store that treats the block as text.
  if (i == 1) {
    const unsigned char config[4] = {0, 0xFF, 7, 0};
    ap.SetDeviceConfig(config, 4);
  }
  ap.m_strAreaCode = "03";
  ap.m_strPhoneNumber = "1234-567" + std::to_string(i);
  ap.m_strAPName = "\x93\x8c\x8b\x9e " + std::to_string(i);  // "東京 n"
  ap.m_nRoute = i % 8;
  // Record 2 is the only disabled one.
  ap.m_nEnable = i != 2;
  ap.m_strTelnetName = "host" + std::to_string(i) + ".example";
  ap.m_strTelnetPort = i ? "2323" : "telnet";
  ap.m_strScript = "[ID:]NIFTY'";
  ap.m_strCountryName = "Japan";
  ap.m_nDisconnectAfterLogout = i % 2;
  return ap;
}

// Compares the fields that are saved. m_nFlow and m_nBaudRate are left out because they are read
// but never written, so they need checks of their own. A new saved field has to be added here, or
// the round trip will not notice its loss.
void ExpectSameRecord(const CAccessPoint& a, const CAccessPoint& b) {
  EXPECT_EQ(a.m_nLine, b.m_nLine);
  EXPECT_EQ(a.m_nDialType, b.m_nDialType);
  EXPECT_EQ(a.m_nCdAlwaysOn, b.m_nCdAlwaysOn);
  EXPECT_EQ(a.m_nPort, b.m_nPort);
  EXPECT_EQ(a.m_strModemName, b.m_strModemName);
  EXPECT_EQ(a.m_strInit1, b.m_strInit1);
  EXPECT_EQ(a.m_strInit2, b.m_strInit2);
  EXPECT_EQ(a.m_strInit3, b.m_strInit3);
  EXPECT_EQ(a.m_strV42, b.m_strV42);
  EXPECT_EQ(a.m_strMNP, b.m_strMNP);
  EXPECT_EQ(a.m_strCompress, b.m_strCompress);
  EXPECT_EQ(a.m_strNoCompress, b.m_strNoCompress);
  EXPECT_EQ(a.m_dwTAPIPermanentLineID, b.m_dwTAPIPermanentLineID);
  EXPECT_EQ(a.m_dwTAPISizeDeviceConfig, b.m_dwTAPISizeDeviceConfig);
  EXPECT_EQ(a.m_deviceConfig, b.m_deviceConfig);
  EXPECT_EQ(a.m_strAreaCode, b.m_strAreaCode);
  EXPECT_EQ(a.m_strPhoneNumber, b.m_strPhoneNumber);
  EXPECT_EQ(a.m_strAPName, b.m_strAPName);
  EXPECT_EQ(a.m_nRoute, b.m_nRoute);
  EXPECT_EQ(a.m_nEnable, b.m_nEnable);
  EXPECT_EQ(a.m_strTelnetName, b.m_strTelnetName);
  EXPECT_EQ(a.m_strTelnetPort, b.m_strTelnetPort);
  EXPECT_EQ(a.m_strScript, b.m_strScript);
  EXPECT_EQ(a.m_strCountryName, b.m_strCountryName);
  EXPECT_EQ(a.m_nDisconnectAfterLogout, b.m_nDisconnectAfterLogout);
}

// Saves four records and the global values to a file, then reads them through a second store. Each
// store lives in its own scope, so what is compared has passed through the file and not through
// shared memory.
TEST(ConnectionSettings, AMixedListRoundTripsThroughTheStore) {
  qvtest::TempDir dir;
  const std::string path = dir.file("settings");
  CConnectionSettings saved;
  {
    qv::Settings empty(path);
    // Loading comes first even though nothing is stored yet, because a save is refused on an
    // object that was never loaded.
    saved.LoadConnectionSettings(empty, ModemDat());
  }
  for (int i = 0; i < 4; ++i) saved.Add(Mixed(i));
  // Values other than the defaults, set only to show below that a save leaves them out.
  saved.m_accessPoints[3]->m_nFlow = 2;
  saved.m_accessPoints[3]->m_nBaudRate = 9600;
  saved.m_nPropertyPage = 2;
  saved.m_strPlaceAreaCode = "03";
  saved.m_strPrefixCode = "0";
  saved.m_nRedial = 1;
  saved.m_nRedialInterval = 30;
  saved.m_nRedialMaxCount = 5;
  {
    qv::Settings store(path);
    ASSERT_TRUE(saved.SaveConnectionSettings(store));
  }

  qv::Settings store(path);  // read back from the file
  EXPECT_FALSE(store.Has("AP3", "Flow")) << "Flow is read, never written";
  EXPECT_FALSE(store.Has("AP3", "BaudRate")) << "BaudRate is read, never written";
  EXPECT_FALSE(store.Has("AP0", "TAPIDeviceConfig")) << "no block, no value";
  ASSERT_TRUE(store.GetBinary("AP1", "TAPIDeviceConfig"));
  EXPECT_EQ(store.GetBinary("AP1", "TAPIDeviceConfig")->size(), 4u) << "size bytes, without the extra NUL";

  CConnectionSettings loaded;
  loaded.LoadConnectionSettings(store, ModemDat());
  ASSERT_EQ(loaded.GetCount(), 4);
  // The expected record is built afresh from its index, so a change that saving made to the
  // original could not hide an error.
  for (int i = 0; i < 4; ++i) ExpectSameRecord(*loaded.GetAt(i), Mixed(i));
  EXPECT_EQ(loaded.GetAt(1)->m_deviceConfig.size(), 5u) << "size + 1 bytes in memory";
  // The 2 and 9600 set before the save were not written, so the record comes back with the
  // defaults 1 and 38400.
  EXPECT_EQ(loaded.GetAt(3)->m_nFlow, 1);
  EXPECT_EQ(loaded.GetAt(3)->m_nBaudRate, 38400);
  EXPECT_EQ(loaded.m_nPropertyPage, 2);
  EXPECT_EQ(loaded.m_strPlaceAreaCode, "03");
  EXPECT_EQ(loaded.m_strPrefixCode, "0");
  EXPECT_EQ(loaded.m_nRedial, 1);
  EXPECT_EQ(loaded.m_nRedialInterval, 30);
  EXPECT_EQ(loaded.m_nRedialMaxCount, 5);

  // A script may hold an access network's log-in text: the file is the user's only.
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask removes the file type bits and leaves the permissions. 0600 is read and write for the
  // owner and nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ConnectionSettings, FlowAndSpeedSetOutsideTheProgramAreRead) {
  qvtest::TempDir dir;
  qv::Settings store("");
  // The number of records to load; their sections are named AP0, AP1 and so on. The values are put
  // in the store directly, since a save would not write Flow or BaudRate.
  store.WriteInt("Settings", "NumberOfAP", 1);
  store.WriteInt("AP0", "Flow", 2);
  store.WriteInt("AP0", "BaudRate", 115200);
  CConnectionSettings s;
  s.LoadConnectionSettings(store, ModemDat());
  ASSERT_EQ(s.GetCount(), 1);
  EXPECT_EQ(s.GetAt(0)->m_nFlow, 2);
  EXPECT_EQ(s.GetAt(0)->m_nBaudRate, 115200);
}

TEST(ConnectionSettings, NothingIsSavedBeforeLoading) {
  qvtest::TempDir dir;
  qv::Settings store("");
  CConnectionSettings s;
  // With a record in the list there is something to save, so the refusal comes from the missing
  // load and not from an empty list.
  s.Add(CAccessPoint());
  EXPECT_FALSE(s.SaveConnectionSettings(store));
  // A false result is not enough: the refused save must also leave the store untouched, or
  // existing settings could be replaced by an unloaded object.
  EXPECT_TRUE(store.Sections().empty());
}

TEST(ConnectionSettings, ADefaultRecordLoadsWithTheDefaultsAndTheServiceHost) {
  qvtest::TempDir dir;
  qv::Settings store("");
  // The count says one record but no AP0 section is written, so each field has to come from a
  // default.
  store.WriteInt("Settings", "NumberOfAP", 1);
  store.WriteString("Settings", "TelnetHost", "service.example");
  CConnectionSettings s;
  s.LoadConnectionSettings(store, ModemDat());
  ASSERT_EQ(s.GetCount(), 1);
  // A newly made record is the model for the defaults. Only the Telnet host differs: where the
  // record has none, the one from the Settings section is used.
  CAccessPoint expected;
  expected.m_strTelnetName = "service.example";
  ExpectSameRecord(*s.GetAt(0), expected);
  EXPECT_EQ(s.m_nRedialInterval, 60);
  EXPECT_EQ(s.m_nRedialMaxCount, 3);
}

// One modem name looked up in one database. model is the key found under [Name], or 0 when the
// stored commands apply; the other strings are the commands the loaded record must hold.
struct ModelCase {
  const char* fault;
  std::string modemDat;
  const char* modemName;
  int model;
  const char* init1;
  const char* init3;
  const char* v42;
  const char* mnp;
};

class ModemModels : public ::testing::TestWithParam<ModelCase> {};

// Each case stores the same commands under AP0, and their "stored-" texts show at once whether a
// loaded value came from the store or from the database. LoadAccessPoint is called for the one
// section, so no record count is needed.
TEST_P(ModemModels, TakeTheirCommandsByTheRules) {
  const ModelCase& c = GetParam();
  qvtest::TempDir dir;
  qv::Settings store("");
  store.WriteString("AP0", "ModemName", c.modemName);
  store.WriteString("AP0", "Init1", "stored-1");
  store.WriteString("AP0", "Init3", "stored-3");
  store.WriteString("AP0", "V42", "stored-v");
  store.WriteString("AP0", "MNP", "stored-m");
  const qv::IniFile ini = ModemDat(c.modemDat);
  // The look-up is checked by itself first, which tells a wrong key apart from a wrong choice of
  // commands.
  EXPECT_EQ(CConnectionSettings::LookUpModel(ini, c.modemName), c.model) << c.fault;
  const CAccessPoint ap = CConnectionSettings::LoadAccessPoint(store, "AP0", ini, "h");
  EXPECT_EQ(ap.m_strInit1, c.init1) << c.fault;
  EXPECT_EQ(ap.m_strInit3, c.init3) << c.fault;
  EXPECT_EQ(ap.m_strV42, c.v42) << c.fault;
  EXPECT_EQ(ap.m_strMNP, c.mnp) << c.fault;
  // A listed model gets this fixed Init2. For model 0 nothing is checked, as the store was given
  // no Init2.
  if (c.model > 0) {
    EXPECT_EQ(ap.m_strInit2, "ATE1Q0V1&C1&D2&S1S0=0") << c.fault;
  }
}

// The look-up counts keys up from 0 and stops at the first gap. "Twice" is found at 1 and again at
// 3, and the later one wins, giving AT-three. Key 4 is missing, so "Unreachable" at key 5 is never
// reached and counts as unknown. "Plain" has key 2, which only [Init3] holds, so V42 and MNP come
// out empty and do not fall back to the stored texts.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModemModels,
    ::testing::Values(
        ModelCase{"a model listed twice takes the later key", kModemDat, "Twice", 3, "ATZ", "AT-three", "v-three",
                  "m-three"},
        ModelCase{"a listed model ignores the stored commands; missing sections give empty", kModemDat, "Plain", 2,
                  "ATZ", "AT-two", "", ""},
        ModelCase{"key 0 is model 0: the stored commands", kModemDat, "Zero", 0, "stored-1", "stored-3", "stored-v",
                  "stored-m"},
        ModelCase{"an unknown model is 0", kModemDat, "Nobody", 0, "stored-1", "stored-3", "stored-v", "stored-m"},
        ModelCase{"the look-up stops at the first missing key", kModemDat, "Unreachable", 0, "stored-1", "stored-3",
                  "stored-v", "stored-m"},
        ModelCase{"a missing database is model 0", "", "Twice", 0, "stored-1", "stored-3", "stored-v", "stored-m"},
        ModelCase{"lines without = and odd keys are no models", "[Name]\n0=a\nTwice\nx=Twice\n1=Twice\n[Init3]\n1=I",
                  "Twice", 1, "ATZ", "I", "", ""},
        ModelCase{
            "a command longer than 255 bytes is cut", "[Name]\n0=a\n1=Long\n[V42]\n1=" + std::string(300, 'v') + "\n",
            "Long", 1, "ATZ", "",
            "vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv"
            "vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv"
            "vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv",
            ""}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// write fills the store with the bad values before the load, and check looks at what the load made
// of them.
struct BadSettingsCase {
  const char* fault;
  std::function<void(qv::Settings&)> write;
  std::function<void(const CConnectionSettings&)> check;
};

class BadSettings : public ::testing::TestWithParam<BadSettingsCase> {};

TEST_P(BadSettings, LoadSafely) {
  const BadSettingsCase& c = GetParam();
  qvtest::TempDir dir;
  qv::Settings store("");
  c.write(store);
  CConnectionSettings s;
  s.LoadConnectionSettings(store, ModemDat());
  EXPECT_TRUE(s.IsLoaded());
  // Adds the case's text to each failure reported inside check, which has no access to it.
  SCOPED_TRACE(c.fault);
  c.check(s);
}

// Stores a block of one length under an announced size that may differ from it. The fill byte has
// no meaning, as only lengths are checked.
void Config(qv::Settings& s, int size, size_t stored) {
  s.WriteInt("Settings", "NumberOfAP", 1);
  s.WriteInt("AP0", "TAPISizeDeviceConfig", size);
  const std::vector<uint8_t> block(stored, 0x5A);
  s.WriteBinary("AP0", "TAPIDeviceConfig", block.data(), block.size());
}

// The record itself must still load. Only the configuration is dropped, and size and block go
// together so that neither can contradict the other.
void NoConfig(const CConnectionSettings& s) {
  ASSERT_EQ(s.GetCount(), 1);
  EXPECT_EQ(s.GetAt(0)->m_dwTAPISizeDeviceConfig, 0u);
  EXPECT_TRUE(s.GetAt(0)->m_deviceConfig.empty());
}

// Among the block sizes, -1 becomes the largest unsigned value, and adding one for the extra NUL
// would wrap it to 0. The size of 65537 agrees with its stored block, so only the 64 KiB limit can
// reject it. In the 8 and 16 case both lengths are acceptable and just the mismatch counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSettings,
    ::testing::Values(BadSettingsCase{"a negative count loads nothing",
                                      [](qv::Settings& s) {
                                        // The AP0 section below does exist, so an empty list shows
                                        // that the negative count was respected.
                                        s.WriteInt("Settings", "NumberOfAP", -3);
                                        s.WriteString("AP0", "APName", "x");
                                      },
                                      [](const CConnectionSettings& s) { EXPECT_EQ(s.GetCount(), 0); }},
                      BadSettingsCase{"an absurd count loads only the sections that exist",
                                      [](qv::Settings& s) {
                                        // Only AP0 to AP2 are written. A loader that went by the
                                        // count alone would try to make two billion records.
                                        s.WriteInt("Settings", "NumberOfAP", 2000000000);
                                        for (int i = 0; i < 3; ++i)
                                          s.WriteString("AP" + std::to_string(i), "APName", "x");
                                      },
                                      [](const CConnectionSettings& s) { EXPECT_EQ(s.GetCount(), 3); }},
                      BadSettingsCase{"a route outside 0 to 7 loads as 2",
                                      [](qv::Settings& s) {
                                        // The values 8 and -1 lie just outside the range on either
                                        // side, while 7 is its upper end and must be kept.
                                        s.WriteInt("Settings", "NumberOfAP", 3);
                                        s.WriteInt("AP0", "Route", 8);
                                        s.WriteInt("AP1", "Route", -1);
                                        s.WriteInt("AP2", "Route", 7);
                                      },
                                      [](const CConnectionSettings& s) {
                                        EXPECT_EQ(s.GetAt(0)->m_nRoute, 2);
                                        EXPECT_EQ(s.GetAt(1)->m_nRoute, 2);
                                        EXPECT_EQ(s.GetAt(2)->m_nRoute, 7);
                                      }},
                      BadSettingsCase{"a line kind other than 0 and 1 is Telnet",
                                      [](qv::Settings& s) {
                                        // The check asks IsTelnet and leaves open which number
                                        // m_nLine holds after the load.
                                        s.WriteInt("Settings", "NumberOfAP", 1);
                                        s.WriteInt("AP0", "Line", 7);
                                      },
                                      [](const CConnectionSettings& s) { EXPECT_TRUE(s.GetAt(0)->IsTelnet()); }},
                      BadSettingsCase{"a size that wraps size + 1 loads no configuration",
                                      [](qv::Settings& s) { Config(s, -1, 16); }, NoConfig},
                      BadSettingsCase{"a size above 64 KiB loads no configuration",
                                      [](qv::Settings& s) { Config(s, 64 * 1024 + 1, 64 * 1024 + 1); }, NoConfig},
                      BadSettingsCase{"a size that disagrees with the stored block loads no configuration",
                                      [](qv::Settings& s) { Config(s, 8, 16); }, NoConfig},
                      BadSettingsCase{"a size without a stored block loads no configuration",
                                      [](qv::Settings& s) {
                                        s.WriteInt("Settings", "NumberOfAP", 1);
                                        s.WriteInt("AP0", "TAPISizeDeviceConfig", 8);
                                      },
                                      NoConfig},
                      BadSettingsCase{"a size that agrees loads the block", [](qv::Settings& s) { Config(s, 16, 16); },
                                      [](const CConnectionSettings& s) {
                                        // The block in memory is one byte longer than its size, 17
                                        // for 16, because of the NUL added at the end.
                                        EXPECT_EQ(s.GetAt(0)->m_dwTAPISizeDeviceConfig, 16u);
                                        EXPECT_EQ(s.GetAt(0)->m_deviceConfig.size(), 17u);
                                      }}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The sheet is a callback that works on a copy of the data. Its result decides whether the copy is
// taken back: false is a cancel, true accepts it. The page number is the exception and is kept
// either way.
TEST(ConnectionSettings, TheSheetEditsCopiesAndRemembersItsPageInEveryCase) {
  qvtest::TempDir dir;
  CConnectionSettings s;
  s.Add(Mixed(0));
  s.m_nPropertyPage = 1;
  // Kept to show after the cancel that the list holds the very same object, not an equal copy of
  // it.
  CAccessPoint* original = s.GetAt(0);

  EXPECT_FALSE(s.EditConnectionSettings([](ConnectionSheetData& d) {
    // Empties the copy, which would lose the record if the edit reached the real list.
    d.accessPoints.clear();
    d.redial = 1;
    d.propertyPage = 2;
    return false;  // cancelled
  }));
  EXPECT_EQ(s.GetCount(), 1);
  EXPECT_EQ(s.GetAt(0), original) << "nothing taken back";
  EXPECT_EQ(s.m_nRedial, 0);
  // The page changed from 1 to 2 although the sheet was cancelled, while the redial value went
  // back unused.
  EXPECT_EQ(s.m_nPropertyPage, 2);

  EXPECT_TRUE(s.EditConnectionSettings([](ConnectionSheetData& d) {
    EXPECT_EQ(d.propertyPage, 2) << "opens on the page active last";
    d.accessPoints.push_back(Mixed(1));
    d.accessPoints[0].m_strAPName = "edited";
    d.placeAreaCode = "06";
    d.prefixCode = "9";
    d.redial = 1;
    d.redialInterval = 10;
    d.redialMaxCount = 4;
    // Page 0 differs from the page the sheet opened on, so the check at the end sees a real
    // change.
    d.propertyPage = 0;
    return true;
  }));
  ASSERT_EQ(s.GetCount(), 2);
  EXPECT_EQ(s.GetAt(0)->m_strAPName, "edited");
  EXPECT_EQ(s.m_strPlaceAreaCode, "06");
  EXPECT_EQ(s.m_strPrefixCode, "9");
  EXPECT_EQ(s.m_nRedial, 1);
  EXPECT_EQ(s.m_nRedialInterval, 10);
  EXPECT_EQ(s.m_nRedialMaxCount, 4);
  EXPECT_EQ(s.m_nPropertyPage, 0);
}

TEST(ConnectionSettings, TheShippedModemDatabaseHasItsSections) {
  const char* source = std::getenv("QUORVEL_SOURCE_DIR");
  // Checked before use, because building a std::string from a null pointer is undefined.
  ASSERT_NE(source, nullptr);
  qv::IniFile ini;
  ASSERT_TRUE(ini.Load(std::string(source) + "/resources/MODEMDAT.INI"));
  EXPECT_TRUE(ini.Has("Name", "0"));
  // Counts up from key 0 to the first gap, the same way the look-up walks the list, so the result
  // covers exactly the models that a look-up can reach.
  const int models = [&] {
    int k = 0;
    while (ini.Has("Name", std::to_string(k))) ++k;
    return k;
  }();
  // With one entry or none the loop below would run no checks and the test would pass for nothing.
  ASSERT_GT(models, 1);
  // Starts at 1 because key 0 is model 0, which uses the stored commands and needs no entries in
  // these sections.
  for (int k = 1; k < models; ++k) {
    for (const char* section : {"Init3", "V42", "MNP", "Compress", "NoCompress"}) {
      EXPECT_TRUE(ini.Has(section, std::to_string(k))) << section << " " << k;
      // The two sides must differ. For Init3 the right side is false, so the text has to start
      // with "AT"; for the other sections it is true, so the text must not.
      EXPECT_NE(ini.GetString(section, std::to_string(k)).rfind("AT", 0) == 0, std::string(section) != "Init3")
          << "only Init3 is a whole command: " << section << " " << k;
    }
  }
}

}  // namespace
