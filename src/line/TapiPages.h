// What the connection-settings pages show of the telephony line: the modem
// list, the check of the chosen modem, the country and location lists, the
// number as it will be dialled, and the device configuration editor. Each
// helper returns what its page puts into its controls; the pages themselves
// live with the dialogs. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "line/TapiLine.h"
#include "platform/Win32Types.h"

class CTapiPages {
 public:
  // The modem list (259): one entry per device.
  struct ModemEntry {
    std::string text;  // the line name, or the text of 18292, 18293, 18294
    bool usable = false;
  };
  struct ModemList {
    std::vector<ModemEntry> entries;
    int selected = -1;
  };
  // The chosen modem's check.
  struct ModemCheck {
    bool ok = false;
    DWORD permanentLineId = 0;
    DWORD iconId = 0;  // the "comm" icon for 1022, 0 none
    UINT message = 0;  // 18281 when asked to report a failure
  };
  // A list of texts with the selected one (-1 none) and, per entry, its id.
  struct Choice {
    std::vector<std::string> texts;
    std::vector<DWORD> ids;
    int selected = -1;
  };
  struct Location {
    bool found = false;
    DWORD countryId = 0;
    DWORD countryCode = 0;
    std::string areaCode;
  };

  explicit CTapiPages(CTapiLine& tapi) : tapi_(tapi) {}

  // previous: the entry selected before (-1 none); it stays selected, else the first usable one.
  ModemList FillModemCombo(int previous);
  ModemCheck CheckSelectedModem(DWORD device, bool report);
  bool FindDeviceByPermanentId(DWORD* device, DWORD id) { return tapi_.FindDeviceByPermanentId(device, id); }
  // List 1001: "%s (%lu)" (name, country code), the given country selected.
  Choice FillCountryCombo(DWORD countryId);
  // With a name: that location made current; its country and area code.
  Location SelectDialingLocation(const std::string& name);
  // Without: list 1009 with the locations, the current one selected.
  Choice ListDialingLocations();
  // Control 159: the number from the phone number (157), the country entry
  // (1001) and the area code (603) as the device dials it; 18278 when it
  // cannot be translated, empty without a number.
  std::string ShowDialableNumber(DWORD device, const std::string& phoneNumber, const std::string& countryEntry,
                                 const std::string& areaCode);
  // The device configuration edited; config holds size + 1 bytes (a NUL
  // after the data) or nothing. Without one stored, the device's own is
  // edited. A failure frees the stored one. TRUE when edited.
  BOOL EditDeviceConfig(uintptr_t owner, DWORD device, DWORD* size, std::vector<uint8_t>* config);

 private:
  // Opens the line application when it is not open.
  bool EnsureOpen();

  CTapiLine& tapi_;
};
