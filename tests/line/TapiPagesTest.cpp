// The connection-settings pages' helpers over the loaded layer: the modem
// entries, the check of a modem, the countries and locations, the number as
// dialled, and the configuration editor's buffer rule.
#include <dlfcn.h>

#include "TapiFixture.h"
#include "line/TapiPages.h"

namespace {

using namespace tapitest;

// Adds dialling locations to the telephony fixture. DeclareLocation writes two of them, and the
// tests call it before Open. The pages object works on the fixture's own telephony object, so
// tests that need another library change its path and do not replace it.
class TapiPagesTest : public TapiLineTest {
 protected:
  // One location, current: Japan, area 3.
  void DeclareLocation(const std::string& area = "3", const std::string& prefix = "") {
    qv::Settings s(qv::TelephonyStore::DefaultPath());
    s.Batch([&] {
      // The count covers sections 0 and 1, whereas CurrentLocation holds an Id: 1 is the Id in
      // section 0, so Tokyo is current and Osaka, Id 2, is the second entry.
      s.WriteInt(qv::TelephonyStore::kGeneral, "Locations", 2);
      s.WriteInt(qv::TelephonyStore::kGeneral, "CurrentLocation", 1);
      std::string sec = qv::TelephonyStore::LocationSection(0);
      s.WriteInt(sec, "Id", 1);
      s.WriteString(sec, "Name", "Tokyo");
      s.WriteInt(sec, "Country", 81);
      s.WriteString(sec, "AreaCode", area);
      s.WriteString(sec, "OutsidePrefix", prefix);
      s.WriteInt(sec, "Pulse", 0);
      sec = qv::TelephonyStore::LocationSection(1);
      s.WriteInt(sec, "Id", 2);
      s.WriteString(sec, "Name", "Osaka");
      s.WriteInt(sec, "Country", 81);
      s.WriteString(sec, "AreaCode", "6");
      s.WriteString(sec, "OutsidePrefix", "");
      s.WriteInt(sec, "Pulse", 0);
    });
  }

  // Bound to the object tapi owns when the fixture is built; it must not be used after a
  // tapi.reset().
  CTapiPages pages{*tapi};
};

TEST_F(TapiPagesTest, ModemEntriesNameEveryDeviceAndKeepTheSelection) {
  const std::string missing = temp.file("no-such-tty");
  Declare({{missing},
           {"/dev/null", std::string("Named modem")},
           {"/dev/null", std::string("")},
           {"/dev/null", std::nullopt}});
  Open();
  CTapiPages::ModemList list = pages.FillModemCombo(-1);
  // An unusable device keeps its place, so an entry's index is also its device id. A name that is
  // present but empty and a name that is absent give different texts.
  ASSERT_EQ(list.entries.size(), 4u);
  EXPECT_EQ(list.entries[0].text, qv::LoadString(IDS_TAPI_MODEM_UNUSABLE)) << "a path that does not exist";
  EXPECT_EQ(list.entries[1].text, "Named modem");
  EXPECT_EQ(list.entries[2].text, qv::LoadString(IDS_TAPI_MODEM_NAME_EMPTY));
  EXPECT_EQ(list.entries[3].text, qv::LoadString(IDS_TAPI_MODEM_UNNAMED));
  EXPECT_EQ(list.selected, 1) << "without a selection, the first usable device";
  EXPECT_EQ(pages.FillModemCombo(3).selected, 3) << "the previous selection stays";
}

TEST_F(TapiPagesTest, CheckingAModemGivesItsPermanentIdOrReportsItInUse) {
  nifsim::Sim sim(nifsim::World{}, PtyOnly());
  Declare({sim.ptyPath(0)});
  Open();
  CTapiPages::ModemCheck check = pages.CheckSelectedModem(0, true);
  EXPECT_TRUE(check.ok);
  EXPECT_EQ(check.message, 0u);
  EXPECT_EQ(check.iconId, qv::kTelephonyIconComm);
  // Starts at 99 so that the 0 checked below must have been written by the lookup. The permanent
  // id leads back to the device's index, and an id 100 higher belongs to no device.
  DWORD device = 99;
  EXPECT_TRUE(pages.FindDeviceByPermanentId(&device, check.permanentLineId));
  EXPECT_EQ(device, 0u);
  EXPECT_FALSE(pages.FindDeviceByPermanentId(&device, check.permanentLineId + 100));

  // A call on the device: the trial open finds it allocated.
  h.line().SetAccessPoint(TapiAccessPoint());
  ASSERT_TRUE(h.line().DialTapi());
  ASSERT_TRUE(h.ServeUntil([&] { return h.line().IsConnected(); }));
  check = pages.CheckSelectedModem(0, true);
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.message, IDS_TAPI_MODEM_IN_USE);
  // The device is still in use here; the second argument decides whether that is reported as a
  // message.
  EXPECT_EQ(pages.CheckSelectedModem(0, false).message, 0u) << "nothing reported unless asked";
  h.line().HangUp(FALSE);
  ASSERT_TRUE(h.ServeUntil([&] { return HangUpDone(); }));
}

TEST_F(TapiPagesTest, DialableNumbers) {
  Declare({Device("/dev/null")});
  DeclareLocation("3", "");
  Open();
  const std::string japan = "\x93\xfa\x96\x7b (81)";
  struct Case {
    const char* name;
    std::string number, country, area, want;
  };
  const Case cases[] = {
      {"the same area: the number alone", "12345678", japan, "3", "12345678"},
      {"another area: the trunk prefix and the area", "12345678", japan, "6", "0612345678"},
      {"another country: the international prefix and its code", "5550100", "USA (1)", "212", "01012125550100"},
      {"no number: nothing shown", "", japan, "3", ""},
      {"not a number", "12?45", japan, "3", qv::LoadString(IDS_TAPI_BAD_NUMBER)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Seen from country 81, area 3: area 6 gives 0 + 6 + 12345678, and the USA gives 010 + 1 + 212
    // + 5550100. The same area needs no prefix, and "12?45" is replaced by an error text.
    EXPECT_EQ(pages.ShowDialableNumber(0, c.number, c.country, c.area), c.want);
  }
}

TEST_F(TapiPagesTest, CountriesAndLocations) {
  Declare({Device("/dev/null")});
  DeclareLocation();
  Open();
  CTapiPages::Choice countries = pages.FillCountryCombo(81);
  // An ASSERT, since selected is used as an index below and a negative value would run far out of
  // range after the cast.
  ASSERT_GE(countries.selected, 0);
  EXPECT_EQ(countries.texts[static_cast<size_t>(countries.selected)], "\x93\xfa\x96\x7b (81)");
  EXPECT_EQ(countries.ids[static_cast<size_t>(countries.selected)], 81u);

  CTapiPages::Choice locations = pages.ListDialingLocations();
  EXPECT_EQ(locations.texts, (std::vector<std::string>{"Tokyo", "Osaka"}));
  EXPECT_EQ(locations.selected, 0);
  // Selecting also changes the stored current location, which is why the list read again below has
  // index 1 selected.
  CTapiPages::Location osaka = pages.SelectDialingLocation("Osaka");
  EXPECT_TRUE(osaka.found);
  EXPECT_EQ(osaka.countryId, 81u);
  EXPECT_EQ(osaka.areaCode, "6");
  EXPECT_EQ(pages.ListDialingLocations().selected, 1) << "made current";
  EXPECT_FALSE(pages.SelectDialingLocation("Nowhere").found);
}

TEST_F(TapiPagesTest, WithoutLineGetCountryTheCountryListIsEmpty) {
  tapi->SetLibraryPath(QUORVEL_PARTIAL_NO_COUNTRY);
  // Loading is enough here: the country list depends on the library's entry point and needs
  // neither a device nor Open.
  ASSERT_TRUE(tapi->LoadTapi());
  EXPECT_TRUE(pages.FillCountryCombo(81).texts.empty());
}

TEST_F(TapiPagesTest, TheConfigurationEditorGrowsItsBufferAndAFailureFreesTheStoredOne) {
  tapi->SetLibraryPath(QUORVEL_PARTIAL_EDIT_PROBE);
  ASSERT_TRUE(tapi->LoadTapi());
  ASSERT_TRUE(tapi->LineInitialize(&h.channel));
  // RTLD_NOLOAD gives a handle to a library already in the process and loads nothing, so this has
  // to follow LoadTapi. It refers to the same copy the layer uses, whose recorded sizes are then
  // readable; the reference is returned with dlclose.
  void* probe = ::dlopen(QUORVEL_PARTIAL_EDIT_PROBE, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(probe, nullptr);
  auto* sizes = static_cast<DWORD*>(::dlsym(probe, "qvtestEditSizes"));
  ASSERT_NE(sizes, nullptr);

  // Nothing stored: the device's own configuration is edited.
  DWORD size = 0;
  std::vector<uint8_t> config;
  EXPECT_TRUE(pages.EditDeviceConfig(0, 0, &size, &config));
  const DWORD deviceConfigSize = 13;  // "device-config"
  // The first try offers 13 * 5 + 5000 = 5065 bytes. The probe asks for 12000, so the second try
  // offers 24000.
  EXPECT_EQ(sizes[0], deviceConfigSize * 5 + 5000);
  EXPECT_EQ(sizes[1], 2u * 12000) << "twice the needed size after the too-small answer";
  EXPECT_TRUE(Boxed(IDS_TAPI_FAILED));
  EXPECT_EQ(size, 13u);
  // The buffer holds the 13 characters and a closing zero, 14 bytes, while size counts 13.
  EXPECT_EQ(std::string(config.begin(), config.end()), std::string("edited-config", 14)) << "size + 1 bytes";

  // A failing edit frees what was stored.
  EXPECT_FALSE(pages.EditDeviceConfig(0, 1, &size, &config));
  // Size and buffer go in and come out, so after a failure both are reset and the caller cannot
  // store the old configuration again.
  EXPECT_EQ(size, 0u);
  EXPECT_TRUE(config.empty());
  ::dlclose(probe);
}

}  // namespace
