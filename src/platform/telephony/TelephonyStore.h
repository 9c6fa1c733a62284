// The telephony layer's tables in the settings store: the declared modems,
// the countries and the dialling locations, in a settings file of the layer's
// own beside the program's (so that neither copy of the store overwrites the
// other's values). Loading assigns missing permanent line ids and writes the
// built-in tables when none are stored; nothing else is written behind the
// caller's back.
//
// Layout of telephony.ini (sections and keys):
//   [Telephony]  Devices, NextPermanentId, Countries, Locations, CurrentLocation
//   [Device<n>]  Path (tty), LineName (absent: no name), PermanentId, Speed,
//                Flow (1 CTS/RTS, 2 XON/XOFF, other none), Init, Speaker,
//                DropMethod (0 DTR, 1 escape and "ATH"), Escape
//   [Country<n>] Id, Code, Name, International, Trunk
//   [Location<n>] Id, Name, Country (country id), AreaCode, OutsidePrefix, Pulse
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Settings.h"
#include "platform/telephony/DeviceConfig.h"

namespace qv {

struct TelephonyDevice {
  std::string path;
  bool hasName = false;
  std::string lineName;   // CP932
  DeviceConfig defaults;  // permanent id, speed, flow, init, speaker from the section
  bool dropByEscape = false;
  std::string escape = "+++";
  bool valid = false;  // the section's values can be used
};

struct TelephonyCountry {
  uint32_t id = 0;
  uint32_t code = 0;
  std::string name;           // CP932
  std::string international;  // prefix for calls abroad, e.g. "010"
  std::string trunk;          // prefix for calls to another area, e.g. "0"
};

struct TelephonyLocation {
  uint32_t id = 0;
  std::string name;  // CP932
  uint32_t countryId = 0;
  std::string areaCode;
  std::string outsidePrefix;
  bool pulse = false;
};

class TelephonyStore {
 public:
  static constexpr const char kFileName[] = "telephony.ini";
  static constexpr const char kGeneral[] = "Telephony";
  static constexpr int kMaxEntries = 64;

  // The file in the program's settings folder.
  static std::string DefaultPath();
  static std::string DeviceSection(int index);
  static std::string CountrySection(int index);
  static std::string LocationSection(int index);

  explicit TelephonyStore(std::string path);

  // Reads the file; FALSE when it exists but is damaged (then nothing is
  // written and the tables are empty).
  bool Load();

  const std::string& path() const { return path_; }
  const std::vector<TelephonyDevice>& devices() const { return devices_; }
  const std::vector<TelephonyCountry>& countries() const { return countries_; }
  const std::vector<TelephonyLocation>& locations() const { return locations_; }
  uint32_t currentLocationId() const { return currentLocation_; }

  const TelephonyCountry* FindCountry(uint32_t id) const;
  const TelephonyCountry* FindCountryByCode(uint32_t code) const;
  const TelephonyLocation* FindLocation(uint32_t id) const;

  // Stores the current location; FALSE for an unknown id or a failed write.
  bool SetCurrentLocation(uint32_t id);

  // The built-in tables (names from the string table).
  static std::vector<TelephonyCountry> BuiltInCountries();
  static TelephonyLocation BuiltInLocation();

 private:
  void ReadDevices();
  void ReadCountries();
  void ReadLocations();

  std::string path_;
  std::unique_ptr<Settings> settings_;
  std::vector<TelephonyDevice> devices_;
  std::vector<TelephonyCountry> countries_;
  std::vector<TelephonyLocation> locations_;
  uint32_t currentLocation_ = 0;
};

}  // namespace qv
