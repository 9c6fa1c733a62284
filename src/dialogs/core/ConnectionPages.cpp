/*
 * Holds the decisions behind the connection pages: route rules, dial preview, modem database
 * lookups, list buttons and input checks. The Telnet test at the top is shared by the control
 * states, the stored line and the preview, so a new Telnet route has to be added there.
 * ModelEntries supplies the model numbers that ModelCommands then uses as keys in the command
 * sections.
 */
#include "dialogs/core/ConnectionPages.h"

#include <netdb.h>

#include <charconv>
#include <climits>

#include "platform/IniFile.h"
#include "platform/StringTable.h"
#include "store/DbcsText.h"
#include "store/Syntax.h"

namespace {

constexpr int kMaxModels = 10000;  // keys "0" to "9999"
constexpr int kRouteTelnet = 5;
constexpr int kRouteScriptTelnet = 7;
constexpr unsigned kIdsInit1 = 2563;
constexpr unsigned kIdsInit2 = 2564;

bool IsTelnetRoute(int route) { return route == kRouteTelnet || route == kRouteScriptTelnet; }

std::string Command(const qv::IniFile& modemDat, const char* section, const std::string& key) {
  // Read whole, then cut on a whole character.
  return CopyTextDbcsSafe(modemDat.GetString(section, key, {}, 4096), kMaxModelCommand + 1);
}

}  // namespace

RouteControls ApplyRouteRule(int route) {
  RouteControls c;
  // The values are positional, so they depend on the field order of RouteControls: four controls
  // off, then emptyPreview on.
  if (IsTelnetRoute(route)) c = RouteControls{false, false, false, false, true};
  return c;
}

int LineAfterLeaving(int route, ModemEntryKind modemEntry) {
  if (IsTelnetRoute(route)) return 2;
  return modemEntry == ModemEntryKind::DirectControl ? 1 : 0;
}

std::string DialPreview(int route, std::string_view number, std::string_view areaCode, std::string_view prefix,
                        std::string_view ownAreaCode) {
  if (IsTelnetRoute(route)) return {};
  for (const char ch : number) {
    const auto byte = static_cast<unsigned char>(ch);
    // Bytes from 0x80 up are refused as well, which rules out double-byte characters and
    // half-width kana.
    if (byte >= 0x80 || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) return {};
  }
  return BuildDialNumber(number, areaCode, prefix, ownAreaCode).value_or(std::string());
}

ModelList ModelEntries(const qv::IniFile& modemDat, std::string_view modemName) {
  ModelList list;
  for (int k = 0; k < kMaxModels; ++k) {
    const std::string key = std::to_string(k);
    // The numbering must have no gap: with keys 0, 1 and 3 the list ends after 1.
    if (!modemDat.Has("Name", key)) break;
    list.names.push_back(modemDat.GetString("Name", key));
    // There is no break on a match, so the last of several equal names wins. A result of 0 can
    // mean either entry 0 or no match.
    if (list.names.back() == modemName) list.selected = k;
  }
  return list;
}

ModemCommands ModelCommands(const qv::IniFile& modemDat, int k) {
  ModemCommands c;
  const std::string key = std::to_string(k);
  // The first two lines come from the string table and are the same for every model; only the
  // other five depend on k.
  c.init1 = qv::LoadString(kIdsInit1);
  c.init2 = qv::LoadString(kIdsInit2);
  c.init3 = Command(modemDat, "Init3", key);
  c.v42 = Command(modemDat, "V42", key);
  c.mnp = Command(modemDat, "MNP", key);
  c.compress = Command(modemDat, "Compress", key);
  c.noCompress = Command(modemDat, "NoCompress", key);
  return c;
}

bool IsModemCommandText(std::string_view command) {
  for (const char ch : command) {
    // Without the cast, a CP932 byte above 0x7f could be negative where char is signed and would
    // be refused as a control byte.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7f) return false;
  }
  return true;
}

ListButtons AccessPointListButtons(int count, int selection) {
  ListButtons b;
  const bool selected = selection >= 0 && selection < count;
  b.remove = b.properties = b.copy = selected;
  b.up = selected && selection > 0;
  b.down = selected && selection < count - 1;
  return b;
}

int SelectionAfterDelete(int count, int index) {
  const int left = count - 1;
  if (left <= 0) return -1;
  // Of 5 rows, deleting row 1 keeps 1, now the following row; deleting row 4 selects 3.
  return index < left ? index : left - 1;
}

// The wide parameter lets a value above INT_MAX be refused before it is narrowed to int.
bool RedialValueValid(long long value) { return value >= 1 && value <= INT_MAX; }

bool IsTelnetPortValid(std::string_view port) {
  if (port.empty()) return false;
  int number = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
  // Only text that is a number to its last character is decided here: 70000 is refused without a
  // service lookup, while 80x goes on to be tried as a name.
  if (error == std::errc() && end == port.data() + port.size()) return number >= 1 && number <= 65535;
  if (port.find_first_of(" \t\r\n") != std::string_view::npos) return false;
  // getservbyname needs a terminated string, which a string_view does not promise.
  const std::string name(port);
  return getservbyname(name.c_str(), "tcp") != nullptr;
}
