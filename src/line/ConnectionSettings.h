// The application's access points and global connection settings: the
// ordered list (which owns its records), the caller's area code and
// outside-line prefix, the redial values and the connection sheet's last
// page; read from the settings store at start-up and written back at exit.
// Modem models named by an access point take their commands from the modem
// database file. It knows nothing of the line or of a patrol.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "patrol/AccessPoint.h"

namespace qv {
class IniFile;
class Settings;
}  // namespace qv

// What the connection sheet edits: copies of the records and the values.
struct ConnectionSheetData {
  std::vector<CAccessPoint> accessPoints;
  std::string placeAreaCode;
  std::string prefixCode;
  int redial = 0;
  int redialInterval = 60;
  int redialMaxCount = 3;
  int propertyPage = 0;  // the page that is active; read back in every case
};

class CConnectionSettings {
 public:
  // The section of the global values.
  static constexpr char kSection[] = "Settings";
  // A NumberOfAP above this is taken as damaged: only the sections that exist load.
  static constexpr int kMaxAccessPoints = 1000;
  // A device configuration larger than this is taken as damaged.
  static constexpr uint32_t kMaxDeviceConfig = 64 * 1024;
  static constexpr int kMaxModels = 10000;  // keys "0" to "9999"
  // The setting that holds the service's Telnet host, and its default.
  static constexpr char kTelnetHostKey[] = "TelnetHost";
  static constexpr char kDefaultTelnetHost[] = "localhost";

  CConnectionSettings() = default;
  CConnectionSettings(const CConnectionSettings&) = delete;
  CConnectionSettings& operator=(const CConnectionSettings&) = delete;

  // Reads the global values and one "AP%d" section per access point; the
  // modem database is read once for all of them.
  void LoadConnectionSettings(const qv::Settings& settings, const std::string& modemDatPath);
  void LoadConnectionSettings(const qv::Settings& settings, const qv::IniFile& modemDat);
  // Only once loaded: the global values and every access point, the last first.
  bool SaveConnectionSettings(qv::Settings& settings) const;

  // Model names to their numbers, made with one walk of the database.
  using ModelIndex = std::unordered_map<std::string, int>;
  static ModelIndex IndexModels(const qv::IniFile& modemDat);
  // One record from its section (modem commands by the model's rules); the
  // index, when given, saves a walk of the database per record.
  static CAccessPoint LoadAccessPoint(const qv::Settings& settings, const std::string& section,
                                      const qv::IniFile& modemDat, const std::string& telnetHost,
                                      const ModelIndex* models = nullptr);
  static void SaveAccessPoint(qv::Settings& settings, const std::string& section, const CAccessPoint& ap);
  // The model's number in the database: the last key "0".."9999" (up to the
  // first missing one) whose name is name; 0 when none.
  static int LookUpModel(const qv::IniFile& modemDat, const std::string& name);
  // A record for the list: the defaults with the service's Telnet host.
  CAccessPoint NewAccessPoint() const;

  // The connection sheet: it gets copies; OK (true) takes them back. The
  // active page is remembered in every case.
  using SheetRunner = std::function<bool(ConnectionSheetData&)>;
  bool EditConnectionSettings(const SheetRunner& sheet);

  int GetCount() const { return static_cast<int>(m_accessPoints.size()); }
  CAccessPoint* GetAt(int i) const {
    return i >= 0 && i < GetCount() ? m_accessPoints[static_cast<size_t>(i)].get() : nullptr;
  }
  // The first enabled record from index from on, -1 none.
  int FindEnabled(int from) const;
  void Add(const CAccessPoint& ap) { m_accessPoints.push_back(std::make_unique<CAccessPoint>(ap)); }
  bool IsLoaded() const { return m_bLoaded; }

  std::vector<std::unique_ptr<CAccessPoint>> m_accessPoints;
  int m_nPropertyPage = 0;
  std::string m_strPlaceAreaCode;
  std::string m_strPrefixCode;
  int m_nRedial = 0;
  int m_nRedialInterval = 60;
  int m_nRedialMaxCount = 3;
  std::string m_strTelnetHost = kDefaultTelnetHost;
  bool m_bLoaded = false;
};
