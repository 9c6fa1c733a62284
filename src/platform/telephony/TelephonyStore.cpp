/*
 * Turns the numbered sections of one settings file into three tables in memory and gives lookups
 * over them. Load empties the tables, reads the file again and then runs the three readers inside
 * one batch. Each reader first stores what is missing and then reads through the same settings
 * object, so seeded values go through the same checks as stored ones. Unusable devices stay in
 * their table marked as not valid, while unusable countries and locations are dropped. The lookups
 * return pointers into the tables, which the next Load makes stale.
 */
#include "platform/telephony/TelephonyStore.h"

#include <algorithm>
#include <set>

#include "platform/StringTable.h"

namespace qv {
namespace {

// The name of entry i has string id 66000 + i, so the entry for 44, fourth in kCountries, takes
// 66003. The order of the table and of the strings must change together.
constexpr UINT kCountryNameBase = 66000;
constexpr UINT kLocationName = 66050;
constexpr const char kDefaultInit[] = "ATE1Q0V1&C1&D2";

struct BuiltInCountry {
  uint32_t id;
  uint32_t code;
  const char* international;
  const char* trunk;
};

// Ids are unique but codes are not: 1 and 2 share code 1. An empty trunk means that no prefix is
// stored for that country.
constexpr BuiltInCountry kCountries[] = {
    {81, 81, "010", "0"},   {1, 1, "011", "1"},    {2, 1, "011", "1"},   {44, 44, "00", "0"},
    {33, 33, "00", "0"},    {49, 49, "00", "0"},   {82, 82, "001", "0"}, {86, 86, "00", "0"},
    {886, 886, "002", "0"}, {852, 852, "001", ""}, {65, 65, "000", ""},  {61, 61, "0011", "0"},
};

// An empty string passes, so a caller that needs at least one character has to test for that
// itself.
bool AllOf(const std::string& s, const char* allowed, size_t maxSize) {
  if (s.size() > maxSize) return false;
  return std::all_of(s.begin(), s.end(),
                     [&](char c) { return c && std::string_view(allowed).find(c) != std::string_view::npos; });
}

constexpr const char kDigits[] = "0123456789";

}  // namespace

std::string TelephonyStore::DefaultPath() { return Settings::ConfigFolder() + "/" + kFileName; }
std::string TelephonyStore::DeviceSection(int index) { return "Device" + std::to_string(index); }
std::string TelephonyStore::CountrySection(int index) { return "Country" + std::to_string(index); }
std::string TelephonyStore::LocationSection(int index) { return "Location" + std::to_string(index); }

// settings_ is built from path_, not from the parameter, which has been moved from by then. This
// relies on path_ being declared before settings_ in the class.
TelephonyStore::TelephonyStore(std::string path)
    : path_(std::move(path)), settings_(std::make_unique<Settings>(path_)) {}

std::vector<TelephonyCountry> TelephonyStore::BuiltInCountries() {
  std::vector<TelephonyCountry> out;
  UINT nameId = kCountryNameBase;
  for (const BuiltInCountry& c : kCountries) {
    out.push_back({c.id, c.code, LoadString(nameId++), c.international, c.trunk});
  }
  return out;
}

TelephonyLocation TelephonyStore::BuiltInLocation() {
  TelephonyLocation l;
  l.id = 1;
  l.name = LoadString(kLocationName);
  l.countryId = 81;
  return l;
}

bool TelephonyStore::Load() {
  // Cleared before the reload, so a failure leaves empty tables and location 0 instead of the
  // values of an earlier load.
  devices_.clear();
  countries_.clear();
  locations_.clear();
  currentLocation_ = 0;
  if (!settings_->Reload()) return false;
  // What is assigned or seeded reaches the file in one write.
  settings_->Batch([this] {
    ReadDevices();
    ReadCountries();
    ReadLocations();
  });
  return true;
}

void TelephonyStore::ReadDevices() {
  Settings& s = *settings_;
  // A count outside 0 to 64 is pulled into range: -3 reads no section, 100 reads the first 64.
  int count = std::clamp(s.GetInt(kGeneral, "Devices", 0), 0, kMaxEntries);
  std::set<uint32_t> taken;
  uint32_t next = static_cast<uint32_t>(std::max(s.GetInt(kGeneral, "NextPermanentId", 1), 1));
  for (int i = 0; i < count; ++i) {
    const std::string sec = DeviceSection(i);
    TelephonyDevice d;
    d.path = s.GetString(sec, "Path");
    d.hasName = s.Has(sec, "LineName");
    d.lineName = s.GetString(sec, "LineName");
    int speed = s.GetInt(sec, "Speed", 38400);
    int flow = s.GetInt(sec, "Flow", 1);
    // A negative speed becomes 0 here, since the cast alone would wrap it to a huge number.
    d.defaults.speed = speed > 0 ? static_cast<uint32_t>(speed) : 0;
    d.defaults.flow = flow == 1 ? FlowControl::hardware : flow == 2 ? FlowControl::xonxoff : FlowControl::none;
    d.defaults.init = s.GetString(sec, "Init", kDefaultInit);
    d.defaults.speaker = s.GetInt(sec, "Speaker", -1);
    int drop = s.GetInt(sec, "DropMethod", 0);
    d.dropByEscape = drop == 1;
    d.escape = s.GetString(sec, "Escape", "+++");
    // The escape needs 1 to 8 printable ASCII characters without spaces. A byte from 0x80 up fails
    // whether char is signed or not.
    d.valid = !d.path.empty() && d.path[0] == '/' && DeviceConfig::IsSupportedSpeed(d.defaults.speed) &&
              DeviceConfig::IsValidInit(d.defaults.init) && d.defaults.speaker >= -1 && d.defaults.speaker <= 2 &&
              (drop == 0 || drop == 1) && !d.escape.empty() && d.escape.size() <= 8 &&
              std::all_of(d.escape.begin(), d.escape.end(), [](char c) { return c > 0x20 && c < 0x7F; });

    // A permanent id is given once and kept; a copied section gets one of its own.
    int stored = s.GetInt(sec, "PermanentId", 0);
    uint32_t id = stored > 0 ? static_cast<uint32_t>(stored) : 0;
    // taken holds only the ids of earlier sections, so the first holder of a duplicate keeps it.
    // The scan covers later sections too, so that a new id cannot collide with one still to be
    // read. With stored ids 5, 5, 7 and NextPermanentId 1, the second device gets 8, the third
    // keeps 7, and 9 is stored as the next id.
    if (id == 0 || taken.count(id)) {
      for (int j = 0; j < count; ++j) {
        int other = s.GetInt(DeviceSection(j), "PermanentId", 0);
        if (other > 0) next = std::max(next, static_cast<uint32_t>(other) + 1);
      }
      while (taken.count(next)) ++next;
      id = next++;
      s.WriteInt(sec, "PermanentId", static_cast<int>(id));
      s.WriteInt(kGeneral, "NextPermanentId", static_cast<int>(next));
    }
    taken.insert(id);
    d.defaults.permanentLineId = id;
    // Added even when not valid, so that position n in the table remains section Device<n>.
    devices_.push_back(std::move(d));
  }
}

void TelephonyStore::ReadCountries() {
  Settings& s = *settings_;
  // The test is for the key, not for its value: a stored count of 0 keeps the table empty and does
  // not bring the built-in entries back.
  if (!s.Has(kGeneral, "Countries")) {
    auto builtIn = BuiltInCountries();
    for (size_t i = 0; i < builtIn.size(); ++i) {
      const std::string sec = CountrySection(static_cast<int>(i));
      s.WriteInt(sec, "Id", static_cast<int>(builtIn[i].id));
      s.WriteInt(sec, "Code", static_cast<int>(builtIn[i].code));
      s.WriteString(sec, "Name", builtIn[i].name);
      s.WriteString(sec, "International", builtIn[i].international);
      s.WriteString(sec, "Trunk", builtIn[i].trunk);
    }
    s.WriteInt(kGeneral, "Countries", static_cast<int>(builtIn.size()));
  }
  int count = std::clamp(s.GetInt(kGeneral, "Countries", 0), 0, kMaxEntries);
  for (int i = 0; i < count; ++i) {
    const std::string sec = CountrySection(i);
    TelephonyCountry c;
    int id = s.GetInt(sec, "Id", 0), code = s.GetInt(sec, "Code", 0);
    c.name = s.GetString(sec, "Name");
    c.international = s.GetString(sec, "International");
    c.trunk = s.GetString(sec, "Trunk");
    // FindCountry sees the entries accepted so far, so the first of two sections with the same id
    // wins. Trunk may be empty, the international prefix may not.
    if (id <= 0 || code <= 0 || code > 9999 || FindCountry(static_cast<uint32_t>(id)) ||
        !AllOf(c.international, kDigits, 8) || c.international.empty() || !AllOf(c.trunk, kDigits, 8))
      continue;  // a damaged entry is left out
    c.id = static_cast<uint32_t>(id);
    c.code = static_cast<uint32_t>(code);
    countries_.push_back(std::move(c));
  }
}

void TelephonyStore::ReadLocations() {
  Settings& s = *settings_;
  if (!s.Has(kGeneral, "Locations")) {
    TelephonyLocation l = BuiltInLocation();
    const std::string sec = LocationSection(0);
    s.WriteInt(sec, "Id", static_cast<int>(l.id));
    s.WriteString(sec, "Name", l.name);
    s.WriteInt(sec, "Country", static_cast<int>(l.countryId));
    s.WriteString(sec, "AreaCode", l.areaCode);
    s.WriteString(sec, "OutsidePrefix", l.outsidePrefix);
    s.WriteInt(sec, "Pulse", 0);
    s.WriteInt(kGeneral, "Locations", 1);
  }
  int count = std::clamp(s.GetInt(kGeneral, "Locations", 0), 0, kMaxEntries);
  for (int i = 0; i < count; ++i) {
    const std::string sec = LocationSection(i);
    TelephonyLocation l;
    int id = s.GetInt(sec, "Id", 0), country = s.GetInt(sec, "Country", 0);
    l.name = s.GetString(sec, "Name");
    l.areaCode = s.GetString(sec, "AreaCode");
    l.outsidePrefix = s.GetString(sec, "OutsidePrefix");
    l.pulse = s.GetInt(sec, "Pulse", 0) != 0;
    // The country only has to be positive. It is not looked up in countries_, so FindCountry can
    // return null for a location's countryId.
    if (id <= 0 || country <= 0 || FindLocation(static_cast<uint32_t>(id)) || !AllOf(l.areaCode, kDigits, 16) ||
        !AllOf(l.outsidePrefix, "0123456789*#,", 16))
      continue;
    l.id = static_cast<uint32_t>(id);
    l.countryId = static_cast<uint32_t>(country);
    locations_.push_back(std::move(l));
  }
  // Runs after the filter, so the default is the first accepted location: if Location0 is dropped,
  // the id from Location1 is stored.
  if (!s.Has(kGeneral, "CurrentLocation") && !locations_.empty()) {
    s.WriteInt(kGeneral, "CurrentLocation", static_cast<int>(locations_.front().id));
  }
  int current = s.GetInt(kGeneral, "CurrentLocation", 0);
  // A stored id is taken without a lookup, so FindLocation can return null for it. 0 means none is
  // chosen.
  currentLocation_ = current > 0 ? static_cast<uint32_t>(current) : 0;
}

const TelephonyCountry* TelephonyStore::FindCountry(uint32_t id) const {
  for (const auto& c : countries_) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

// Where countries share a code, the first in table order is returned: with the built-in table,
// code 1 gives id 1, not 2.
const TelephonyCountry* TelephonyStore::FindCountryByCode(uint32_t code) const {
  for (const auto& c : countries_) {
    if (c.code == code) return &c;
  }
  return nullptr;
}

const TelephonyLocation* TelephonyStore::FindLocation(uint32_t id) const {
  for (const auto& l : locations_) {
    if (l.id == id) return &l;
  }
  return nullptr;
}

bool TelephonyStore::SetCurrentLocation(uint32_t id) {
  // The id is checked against the tables of the last Load; the reload below refreshes the settings
  // object but not these tables.
  if (!FindLocation(id)) return false;
  // Read the file again first, so that a change made meanwhile by the
  // program's dialogs is kept.
  if (!settings_->Reload()) return false;
  if (!settings_->WriteInt(kGeneral, "CurrentLocation", static_cast<int>(id))) return false;
  // Set only after the write succeeded, so a failure leaves the previous location current in
  // memory.
  currentLocation_ = id;
  return true;
}

}  // namespace qv
