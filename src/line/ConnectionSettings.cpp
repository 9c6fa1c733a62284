/*
 * Loads, saves and edits the connection settings: the values common to all connections and a list
 * of access points, each in its own numbered section. Loading reads the common values first,
 * indexes the modem data by model name, then builds the access points; a point whose modem is
 * found there takes its modem commands from that data and not from its section. Editing works on a
 * copy that replaces the settings only when the sheet is confirmed, and writes nothing to the
 * store; saving is a separate call that does nothing until a load has finished.
 */
#include "line/ConnectionSettings.h"

#include <cstdio>

#include "line/LineStrings.h"
#include "platform/IniFile.h"
#include "platform/Settings.h"
#include "platform/StringTable.h"

namespace {

// Sections count from 0: the first access point is in "AP0".
std::string ApSection(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "AP%d", i);
  return name;
}

std::string Number(int k) { return std::to_string(k); }

}  // namespace

// Model keys have to run from 0 without a gap, as the first missing one ends the search. The last
// match wins: with 0=A, 1=B, 2=B the name B gives 2. An unknown name gives 0, the same answer as a
// match on key 0.
int CConnectionSettings::LookUpModel(const qv::IniFile& modemDat, const std::string& name) {
  int model = 0;
  for (int k = 0; k < kMaxModels; ++k) {
    const std::string key = Number(k);
    if (!modemDat.Has("Name", key)) break;
    if (modemDat.GetString("Name", key) == name) model = k;
  }
  return model;
}

// Gathers all names in one pass, so that loading many access points does not search the modem data
// again for each. It has to stop at the same gap and prefer the same duplicate as LookUpModel, or
// a point would get different commands depending on which of the two was used.
CConnectionSettings::ModelIndex CConnectionSettings::IndexModels(const qv::IniFile& modemDat) {
  ModelIndex index;
  for (int k = 0; k < kMaxModels; ++k) {
    const std::string key = Number(k);
    if (!modemDat.Has("Name", key)) break;
    index[modemDat.GetString("Name", key)] = k;  // the last key of a name wins
  }
  return index;
}

CAccessPoint CConnectionSettings::NewAccessPoint() const {
  CAccessPoint ap;
  // A new point starts with the common Telnet host, the same value LoadAccessPoint falls back on.
  ap.m_strTelnetName = m_strTelnetHost;
  return ap;
}

// Reads one section into a fresh access point. The numeric settings mostly pass the field's own
// initial value as the default, so a missing key leaves the field as constructed. The index is
// optional: with null the model is looked up in the modem data directly.
CAccessPoint CConnectionSettings::LoadAccessPoint(const qv::Settings& s, const std::string& sec,
                                                  const qv::IniFile& modemDat, const std::string& telnetHost,
                                                  const ModelIndex* models) {
  CAccessPoint ap;
  ap.m_nLine = s.GetInt(sec, "Line", ap.m_nLine);
  ap.m_nDialType = s.GetInt(sec, "DialType", ap.m_nDialType);
  ap.m_nCdAlwaysOn = s.GetInt(sec, "CdAlwaysOn", ap.m_nCdAlwaysOn);
  ap.m_nPort = s.GetInt(sec, "Port", ap.m_nPort);
  ap.m_nFlow = s.GetInt(sec, "Flow", ap.m_nFlow);
  ap.m_nBaudRate = s.GetInt(sec, "BaudRate", ap.m_nBaudRate);
  ap.m_strModemName = s.GetString(sec, "ModemName", kAccessPointModemName);
  int model = 0;
  if (models) {
    const auto found = models->find(ap.m_strModemName);
    if (found != models->end()) model = found->second;
  } else {
    model = LookUpModel(modemDat, ap.m_strModemName);
  }
  // Above 0 the commands come from the modem data, and those stored in the section are not read:
  // for model 3 the values are taken under key "3" of Init3, V42 and the rest, while Init1 and
  // Init2 come from the string table. Model 0, which also stands for a name not found, uses the
  // section's own strings.
  if (model > 0) {
    const std::string key = Number(model);
    ap.m_strInit1 = qv::LoadString(IDS_DEFAULT_INIT1);
    ap.m_strInit2 = qv::LoadString(IDS_DEFAULT_INIT2);
    ap.m_strInit3 = modemDat.GetString("Init3", key);
    ap.m_strV42 = modemDat.GetString("V42", key);
    ap.m_strMNP = modemDat.GetString("MNP", key);
    ap.m_strCompress = modemDat.GetString("Compress", key);
    ap.m_strNoCompress = modemDat.GetString("NoCompress", key);
  } else {
    ap.m_strInit1 = s.GetString(sec, "Init1", kAccessPointInit1);
    ap.m_strInit2 = s.GetString(sec, "Init2", kAccessPointInit2);
    ap.m_strInit3 = s.GetString(sec, "Init3", kAccessPointInit3);
    ap.m_strV42 = s.GetString(sec, "V42");
    ap.m_strMNP = s.GetString(sec, "MNP");
    ap.m_strCompress = s.GetString(sec, "Compress");
    ap.m_strNoCompress = s.GetString(sec, "NoCompress");
  }
  ap.m_dwTAPIPermanentLineID = static_cast<uint32_t>(s.GetInt(sec, "TAPIPermanentLineID", 0));
  // A size that is damaged or disagrees with the stored block loads no
  // configuration at all.
  const auto size = static_cast<uint32_t>(s.GetInt(sec, "TAPISizeDeviceConfig", 0));
  // The size was made unsigned, so a stored -1 becomes 4294967295 and is turned away by the upper
  // limit.
  if (size != 0 && size <= kMaxDeviceConfig) {
    const auto block = s.GetBinary(sec, "TAPIDeviceConfig");
    if (block && block->size() == size) ap.SetDeviceConfig(block->data(), size);
  }
  ap.m_strAreaCode = s.GetString(sec, "AreaCode");
  ap.m_strPhoneNumber = s.GetString(sec, "PhoneNumber");
  ap.m_strAPName = s.GetString(sec, "APName");
  ap.m_nRoute = s.GetInt(sec, "Route", ap.m_nRoute);
  // A route outside the known range is replaced, so later code can count on a valid one.
  if (ap.m_nRoute < ROUTE_FENICS_1 || ap.m_nRoute > ROUTE_SCRIPT_TELNET) ap.m_nRoute = ROUTE_FENICS_3_5;
  ap.m_nEnable = s.GetInt(sec, "Enable", ap.m_nEnable);
  ap.m_strTelnetName = s.GetString(sec, "TelnetName", telnetHost);
  ap.m_strTelnetPort = s.GetString(sec, "TelnetPort", kAccessPointTelnetPort);
  ap.m_strScript = s.GetString(sec, "Script");
  ap.m_strCountryName = s.GetString(sec, "CountryName", kAccessPointCountryName);
  ap.m_nDisconnectAfterLogout = s.GetInt(sec, "DisconnectAfterLogout", ap.m_nDisconnectAfterLogout);
  return ap;
}

// Writes under the same key names that LoadAccessPoint reads; a key renamed in only one of the two
// would silently load as its default.
void CConnectionSettings::SaveAccessPoint(qv::Settings& s, const std::string& sec, const CAccessPoint& ap) {
  s.WriteInt(sec, "Line", ap.m_nLine);
  s.WriteInt(sec, "DialType", ap.m_nDialType);
  s.WriteString(sec, "Init1", ap.m_strInit1);
  s.WriteString(sec, "Init2", ap.m_strInit2);
  s.WriteString(sec, "Init3", ap.m_strInit3);
  s.WriteString(sec, "V42", ap.m_strV42);
  s.WriteString(sec, "MNP", ap.m_strMNP);
  s.WriteString(sec, "Compress", ap.m_strCompress);
  s.WriteString(sec, "NoCompress", ap.m_strNoCompress);
  s.WriteString(sec, "ModemName", ap.m_strModemName);
  s.WriteInt(sec, "CdAlwaysOn", ap.m_nCdAlwaysOn);
  s.WriteInt(sec, "Port", ap.m_nPort);
  s.WriteString(sec, "AreaCode", ap.m_strAreaCode);
  s.WriteString(sec, "PhoneNumber", ap.m_strPhoneNumber);
  s.WriteString(sec, "APName", ap.m_strAPName);
  s.WriteInt(sec, "TAPIPermanentLineID", static_cast<int>(ap.m_dwTAPIPermanentLineID));
  s.WriteInt(sec, "TAPISizeDeviceConfig", static_cast<int>(ap.m_dwTAPISizeDeviceConfig));
  s.WriteInt(sec, "Route", ap.m_nRoute);
  s.WriteInt(sec, "Enable", ap.m_nEnable);
  s.WriteString(sec, "TelnetName", ap.m_strTelnetName);
  s.WriteString(sec, "TelnetPort", ap.m_strTelnetPort);
  s.WriteString(sec, "Script", ap.m_strScript);
  s.WriteString(sec, "CountryName", ap.m_strCountryName);
  s.WriteInt(sec, "DisconnectAfterLogout", ap.m_nDisconnectAfterLogout);
  // An empty configuration leaves a block stored earlier in place. The size written above then
  // decides: with 0 the loader does not look at the block.
  if (!ap.m_deviceConfig.empty()) {
    s.WriteBinary(sec, "TAPIDeviceConfig", ap.m_deviceConfig.data(), ap.m_dwTAPISizeDeviceConfig);
  }
}

void CConnectionSettings::LoadConnectionSettings(const qv::Settings& settings, const std::string& modemDatPath) {
  qv::IniFile modemDat;
  modemDat.Load(modemDatPath);  // a missing file leaves every model at 0
  LoadConnectionSettings(settings, modemDat);
}

void CConnectionSettings::LoadConnectionSettings(const qv::Settings& s, const qv::IniFile& modemDat) {
  m_accessPoints.clear();
  // Read before the access points, because it is the default for a point without a TelnetName.
  m_strTelnetHost = s.GetString(kSection, kTelnetHostKey, kDefaultTelnetHost);
  m_nPropertyPage = s.GetInt(kSection, "PropertyPage", 0);
  m_strPlaceAreaCode = s.GetString(kSection, "PlaceAreaCode");
  m_strPrefixCode = s.GetString(kSection, "PrefixCode");
  m_nRedial = s.GetInt(kSection, "Redial", 0);
  m_nRedialInterval = s.GetInt(kSection, "RedialInterval", 60);
  m_nRedialMaxCount = s.GetInt(kSection, "RedialMaxCount", 3);
  // Built once and shared by all the points loaded below.
  const ModelIndex models = IndexModels(modemDat);
  const int count = s.GetInt(kSection, "NumberOfAP", 0);
  // A count of 0 or less loads no access points.
  for (int i = 0; i < count; ++i) {
    const std::string sec = ApSection(i);
    // An absurd count loads only the sections that exist.
    if (count > kMaxAccessPoints && s.Keys(sec).empty()) break;
    // With a count within the limit even a missing section yields a point, made of defaults, so
    // the positions in the list stay equal to the section numbers.
    m_accessPoints.push_back(
        std::make_unique<CAccessPoint>(LoadAccessPoint(s, sec, modemDat, m_strTelnetHost, &models)));
  }
  // Set last; from here on SaveConnectionSettings is willing to write.
  m_bLoaded = true;
}

bool CConnectionSettings::SaveConnectionSettings(qv::Settings& s) const {
  // Without a load the members hold only initial values, and writing them would replace the user's
  // stored settings.
  if (!m_bLoaded) return false;
  return s.Batch([&] {
    s.WriteInt(kSection, "PropertyPage", m_nPropertyPage);
    s.WriteString(kSection, "PlaceAreaCode", m_strPlaceAreaCode);
    s.WriteString(kSection, "PrefixCode", m_strPrefixCode);
    // Sections of removed points are not deleted here; the count hides them. After going from
    // three points to two, AP2 may still be stored, but the next load reads only AP0 and AP1.
    s.WriteInt(kSection, "NumberOfAP", GetCount());
    for (int i = GetCount() - 1; i >= 0; --i) SaveAccessPoint(s, ApSection(i), *m_accessPoints[static_cast<size_t>(i)]);
    s.WriteInt(kSection, "Redial", m_nRedial);
    s.WriteInt(kSection, "RedialInterval", m_nRedialInterval);
    s.WriteInt(kSection, "RedialMaxCount", m_nRedialMaxCount);
  });
}

// Finds the first enabled point at or after the given index, or -1 when there is none; a negative
// start counts as 0. Passing the last result + 1 goes on to the next one: with points 1 and 3
// enabled, 0 gives 1, 2 gives 3 and 4 gives -1.
int CConnectionSettings::FindEnabled(int from) const {
  for (int i = from < 0 ? 0 : from; i < GetCount(); ++i) {
    if (m_accessPoints[static_cast<size_t>(i)]->m_nEnable) return i;
  }
  return -1;
}

bool CConnectionSettings::EditConnectionSettings(const SheetRunner& sheet) {
  // The sheet gets copies, so whatever it changes before a cancel never reaches the access points
  // in use.
  ConnectionSheetData data;
  for (const auto& ap : m_accessPoints) data.accessPoints.push_back(*ap);
  data.placeAreaCode = m_strPlaceAreaCode;
  data.prefixCode = m_strPrefixCode;
  data.redial = m_nRedial;
  data.redialInterval = m_nRedialInterval;
  data.redialMaxCount = m_nRedialMaxCount;
  data.propertyPage = m_nPropertyPage;
  // With no sheet to run, the call ends like a cancel.
  const bool ok = sheet && sheet(data);
  // Taken over even after a cancel, so the sheet can open again on the page last shown.
  m_nPropertyPage = data.propertyPage;
  if (!ok) return false;
  // Every access point object is destroyed and made anew, so pointers to the old ones must not be
  // kept across this call, and an index may mean another point afterwards.
  m_accessPoints.clear();
  for (const CAccessPoint& ap : data.accessPoints) Add(ap);
  m_strPlaceAreaCode = data.placeAreaCode;
  m_strPrefixCode = data.prefixCode;
  m_nRedial = data.redial;
  m_nRedialInterval = data.redialInterval;
  m_nRedialMaxCount = data.redialMaxCount;
  return true;
}
