// What the connection-settings pages decide without a window: the controls a
// log-in route leaves enabled, the line an access point is stored with, the
// dialled-number preview for direct modem control, the modem models of the
// modem database with their commands, the access-point list's buttons and
// the redial values accepted. Plain C++ on CP932 bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {
class IniFile;
}

// The route combo's rule: Telnet routes need no modem, number or area code.
struct RouteControls {
  bool modem = true;       // the modem combo, 259
  bool number = true;      // the phone number, 157
  bool areaCode = true;    // the area code, 603
  bool modemProps = true;  // the modem's properties, 160
  bool emptyPreview = false;
};
RouteControls ApplyRouteRule(int route);

// The modem combo's entries: the telephony devices, then direct control.
enum class ModemEntryKind { Device, DirectControl };
// The record's Line after its number page is left: 2 for the Telnet
// routes, 1 for direct control, else 0 (a telephony device).
int LineAfterLeaving(int route, ModemEntryKind modemEntry);

// The preview for direct control: empty for the Telnet routes and for a
// number the dial could not take (control bytes) or that holds letters.
std::string DialPreview(int route, std::string_view number, std::string_view areaCode, std::string_view prefix,
                        std::string_view ownAreaCode);

// The model list of the modem database: "Name" keys "0".."9999" up to the
// first missing one.
struct ModelList {
  std::vector<std::string> names;  // the file's values, by model number
  int selected = 0;                // the last entry named modemName, 0 none
};
ModelList ModelEntries(const qv::IniFile& modemDat, std::string_view modemName = {});

// The seven modem commands of model k (k > 0): the two standard lines and
// the five of the model's sections, each at most 255 bytes cut on a whole
// character, empty when missing.
struct ModemCommands {
  std::string init1, init2, init3, v42, mnp, compress, noCompress;
  bool operator==(const ModemCommands&) const = default;
};
ModemCommands ModelCommands(const qv::IniFile& modemDat, int k);
// The longest command taken from the database.
inline constexpr size_t kMaxModelCommand = 255;

// A modem command as typed: control bytes (CR, LF, ESC, ...) would break the
// AT dialogue.
bool IsModemCommandText(std::string_view command);

// The access-point list's buttons for count rows and the selected row (-1 none).
struct ListButtons {
  bool add = true;
  bool remove = false;
  bool properties = false;
  bool copy = false;
  bool up = false;
  bool down = false;
  bool operator==(const ListButtons&) const = default;
};
ListButtons AccessPointListButtons(int count, int selection);
// The row selected after the row at index was deleted from count rows
// (count before the delete): the same position, or the new last; -1 none left.
int SelectionAfterDelete(int count, int index);

// A redial interval or count: 1 to the integer limit (0 or less would redial
// in a tight loop).
bool RedialValueValid(long long value);
// The arrows' range of the redial values.
inline constexpr int kRedialArrowMin = 1;
inline constexpr int kRedialArrowMax = 3000;

// A Telnet port: a number 1-65535 or a service name of the system's list.
bool IsTelnetPortValid(std::string_view port);
