/*
 * Asks the telephony line for the lists, checks and edits that the settings pages display. The
 * modem helpers open the line application first through EnsureOpen; the country, location and
 * configuration helpers only require the library to be loaded. Variable-size answers arrive
 * through CTapiLine::AllocVarStruct in a byte vector, whose head is read as the matching
 * structure. Strings and list entries behind that head are reached by offset and checked against
 * the block's size. A failed query gives a default or partly filled result, so callers must look
 * at the flags or at the list's length.
 */
#include "line/TapiPages.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "line/LineStrings.h"
#include "platform/StringTable.h"

using namespace qv;

namespace {

constexpr const char kModemClass[] = "comm/datamodem";

// A string inside a variable-size answer; empty when it lies outside the block.
std::string TextAt(const std::vector<char>& block, DWORD size, DWORD offset) {
  // The offset is tested before the subtraction, which could otherwise wrap. In a 100-byte block,
  // offset 90 with size 20 fails, because only 10 bytes remain.
  if (size == 0 || offset > block.size() || size > block.size() - offset) return {};
  std::string s(block.data() + offset, size);
  // The stated size may include the terminator: "COM" stored with size 4 comes back as three
  // characters.
  const size_t nul = s.find('\0');
  if (nul != std::string::npos) s.resize(nul);
  return s;
}

template <typename T>
bool EntryAt(const std::vector<char>& block, DWORD listOffset, DWORD listSize, DWORD index, T* out) {
  // Computed in 64 bits so that a large offset or index cannot wrap past the checks. With 40-byte
  // entries in a list of 80 bytes at offset 100, index 1 ends at 180 and passes, while index 2
  // ends at 220 and is refused.
  const uint64_t at = static_cast<uint64_t>(listOffset) + static_cast<uint64_t>(index) * sizeof(T);
  if (at + sizeof(T) > static_cast<uint64_t>(listOffset) + listSize || at + sizeof(T) > block.size()) return false;
  // Copied rather than pointed to, since nothing guarantees that the offset is aligned for T.
  std::memcpy(out, block.data() + at, sizeof(T));
  return true;
}

}  // namespace

bool CTapiPages::EnsureOpen() { return tapi_.IsLineAppOpen() || tapi_.LineInitialize(nullptr); }

// Entry i always stands for device i: a device that cannot be queried still gets an entry, so a
// list position can serve as a device number. If the line application does not open, the list is
// empty and selected stays -1.
CTapiPages::ModemList CTapiPages::FillModemCombo(int previous) {
  ModemList list;
  if (!EnsureOpen()) return list;
  const auto& api = tapi_.api();
  const HLINEAPP app = tapi_.GetLineApp();
  const DWORD n = tapi_.GetDeviceCount();
  for (DWORD d = 0; d < n; ++d) {
    ModemEntry entry;
    DWORD version = 0;
    std::vector<char> block;
    // The order matters: lineGetDevCaps needs the version that the negotiation settles on, and
    // block is only read when both calls succeeded.
    const bool usable =
        api.lineNegotiateAPIVersion(app, d, kTelephonyVersionLow, CTapiLine::kApiVersion, &version) == 0 &&
        CTapiLine::AllocVarStruct(&block, sizeof(LineDevCaps), [&](void* p) {
          return api.lineGetDevCaps(app, d, version, static_cast<LineDevCaps*>(p));
        }) == 0;
    if (!usable) {
      entry.text = LoadString(IDS_TAPI_MODEM_UNUSABLE);
    } else {
      const auto* caps = reinterpret_cast<const LineDevCaps*>(block.data());
      if (caps->lineNameSize == 0) {
        entry.text = LoadString(IDS_TAPI_MODEM_UNNAMED);
      } else {
        entry.text = TextAt(block, caps->lineNameSize, caps->lineNameOffset);
        // Reached when a size was given but the name begins with NUL or lies outside the block.
        if (entry.text.empty()) entry.text = LoadString(IDS_TAPI_MODEM_NAME_EMPTY);
      }
      entry.usable = true;
    }
    list.entries.push_back(std::move(entry));
  }
  // An earlier selection is kept even when that device is now unusable. With entries unusable,
  // usable: previous 0 selects 0, previous -1 selects 1.
  if (previous >= 0 && previous < static_cast<int>(list.entries.size())) {
    list.selected = previous;
  } else {
    for (size_t i = 0; i < list.entries.size(); ++i) {
      if (list.entries[i].usable) {
        list.selected = static_cast<int>(i);
        break;
      }
    }
  }
  return list;
}

CTapiPages::ModemCheck CTapiPages::CheckSelectedModem(DWORD device, bool report) {
  ModemCheck check;
  // Every failure leaves through here. An icon already found stays in the result, and a message is
  // set only when the caller asked for a report.
  auto fail = [&] {
    check.ok = false;
    if (report) check.message = IDS_TAPI_MODEM_IN_USE;
    return check;
  };
  if (!EnsureOpen()) return fail();
  const auto& api = tapi_.api();
  const HLINEAPP app = tapi_.GetLineApp();
  DWORD icon = 0;
  if (api.lineGetIcon(device, "comm", &icon) == 0) check.iconId = icon;

  DWORD version = 0;
  // Both bounds are the same version, while the list accepts a range, so a device listed as usable
  // can still fail here.
  if (api.lineNegotiateAPIVersion(app, device, CTapiLine::kApiVersion, CTapiLine::kApiVersion, &version) != 0) {
    return fail();
  }
  std::vector<char> caps;
  if (CTapiLine::AllocVarStruct(&caps, sizeof(LineDevCaps), [&](void* p) {
        return api.lineGetDevCaps(app, device, version, static_cast<LineDevCaps*>(p));
      }) != 0) {
    return fail();
  }
  const auto* dc = reinterpret_cast<const LineDevCaps*>(caps.data());
  if (!(dc->bearerModes & LINEBEARERMODE_VOICE) || !(dc->mediaModes & LINEMEDIAMODE_DATAMODEM) ||
      !(dc->lineFeatures & LINEFEATURE_MAKECALL)) {
    return fail();
  }
  const DWORD permanent = dc->permanentLineId;

  // A trial open: a device in use answers ALLOCATED.
  HLINE line = 0;
  // No call privilege is requested, so the trial open does not take incoming calls. Once it
  // succeeds, the code below gathers its results in flags instead of returning early, so that
  // lineClose is always reached.
  if (api.lineOpen(app, device, &line, version, 0, LINECALLPRIVILEGE_NONE, LINEMEDIAMODE_DATAMODEM) != 0) {
    return fail();
  }
  std::vector<char> address;
  const bool canCall =
      CTapiLine::AllocVarStruct(
          &address, sizeof(LineAddressCaps),
          [&](void* p) { return api.lineGetAddressCaps(app, device, 0, version, static_cast<LineAddressCaps*>(p)); }) ==
          0 &&
      (reinterpret_cast<const LineAddressCaps*>(address.data())->addressFeatures & LINEADDRFEATURE_MAKECALL);
  std::vector<char> id;
  // Without canCall the identifier is not requested at all, so haveId alone stands for both tests.
  const bool haveId =
      canCall && CTapiLine::AllocVarStruct(&id, CTapiLine::kFirstIdSize, [&](void* p) {
                   return api.lineGetID(line, 0, 0, LINECALLSELECT_LINE, static_cast<VarString*>(p), kModemClass);
                 }) == 0;
  if (haveId) {
    // A line without a call hands out no descriptor; one that came is not ours to keep.
    const int fd = CommDescriptorOf(reinterpret_cast<const VarString*>(id.data()));
    if (fd >= 0) ::close(fd);
  }
  api.lineClose(line);
  if (!haveId) return fail();
  check.ok = true;
  check.permanentLineId = permanent;
  return check;
}

CTapiPages::Choice CTapiPages::FillCountryCombo(DWORD countryId) {
  Choice choice;
  const auto& api = tapi_.api();
  // The entry point is tested separately, because a loaded library may lack it.
  if (!tapi_.IsLoaded() || !api.lineGetCountry) return choice;
  std::vector<char> block;
  if (CTapiLine::AllocVarStruct(&block, sizeof(LineCountryList) + 4096, [&](void* p) {
        return api.lineGetCountry(0, CTapiLine::kApiVersion, static_cast<LineCountryList*>(p));
      }) != 0) {
    return choice;
  }
  const auto* list = reinterpret_cast<const LineCountryList*>(block.data());
  for (DWORD i = 0; i < list->numCountries; ++i) {
    LineCountryEntry e{};
    // The first entry outside the list or block ends the loop; those already added are kept.
    if (!EntryAt(block, list->countryListOffset, list->countryListSize, i, &e)) break;
    const std::string name = TextAt(block, e.countryNameSize, e.countryNameOffset);
    char code[16];
    std::snprintf(code, sizeof code, "%lu", static_cast<unsigned long>(e.countryCode));
    // Taken before the push, so the size is the index this entry is about to get.
    if (e.countryId == countryId) choice.selected = static_cast<int>(choice.texts.size());
    choice.texts.push_back(name + " (" + code + ")");
    choice.ids.push_back(e.countryId);
  }
  return choice;
}

// The first location whose name matches exactly is used. The result stays at its defaults when
// there is no match or when the location cannot be made current.
CTapiPages::Location CTapiPages::SelectDialingLocation(const std::string& name) {
  Location location;
  if (!tapi_.IsLoaded()) return location;
  const auto& api = tapi_.api();
  std::vector<char> block;
  if (CTapiLine::AllocVarStruct(&block, sizeof(LineTranslateCaps) + 1024, [&](void* p) {
        return api.lineGetTranslateCaps(tapi_.GetLineApp(), CTapiLine::kApiVersion, static_cast<LineTranslateCaps*>(p));
      }) != 0) {
    return location;
  }
  const auto* caps = reinterpret_cast<const LineTranslateCaps*>(block.data());
  for (DWORD i = 0; i < caps->numLocations; ++i) {
    LineLocationEntry e{};
    if (!EntryAt(block, caps->locationListOffset, caps->locationListSize, i, &e)) break;
    if (TextAt(block, e.locationNameSize, e.locationNameOffset) != name) continue;
    if (api.lineSetCurrentLocation(tapi_.GetLineApp(), e.permanentLocationId) != 0) return location;
    location.found = true;
    location.countryId = e.countryId;
    location.countryCode = e.countryCode;
    location.areaCode = TextAt(block, e.areaCodeSize, e.areaCodeOffset);
    return location;
  }
  return location;
}

CTapiPages::Choice CTapiPages::ListDialingLocations() {
  Choice choice;
  if (!tapi_.IsLoaded()) return choice;
  const auto& api = tapi_.api();
  std::vector<char> block;
  if (CTapiLine::AllocVarStruct(&block, sizeof(LineTranslateCaps) + 1024, [&](void* p) {
        return api.lineGetTranslateCaps(tapi_.GetLineApp(), CTapiLine::kApiVersion, static_cast<LineTranslateCaps*>(p));
      }) != 0) {
    return choice;
  }
  const auto* caps = reinterpret_cast<const LineTranslateCaps*>(block.data());
  for (DWORD i = 0; i < caps->numLocations; ++i) {
    LineLocationEntry e{};
    if (!EntryAt(block, caps->locationListOffset, caps->locationListSize, i, &e)) break;
    if (e.permanentLocationId == caps->currentLocationId) choice.selected = static_cast<int>(choice.texts.size());
    choice.texts.push_back(TextAt(block, e.locationNameSize, e.locationNameOffset));
    choice.ids.push_back(e.permanentLocationId);
  }
  return choice;
}

std::string CTapiPages::ShowDialableNumber(DWORD device, const std::string& phoneNumber,
                                           const std::string& countryEntry, const std::string& areaCode) {
  const std::string canonical = CTapiLine::CanonicalNumber(countryEntry, areaCode, phoneNumber);
  // An empty canonical number shows as nothing, unlike one that fails translation, which shows an
  // error text.
  if (canonical.empty()) return {};
  std::string dialable, displayable;
  if (tapi_.TranslateAddress(device, canonical, &dialable, &displayable) != 0) return LoadString(IDS_TAPI_BAD_NUMBER);
  return displayable;
}

BOOL CTapiPages::EditDeviceConfig(uintptr_t owner, DWORD device, DWORD* size, std::vector<uint8_t>* config) {
  if (!tapi_.IsLoaded()) return FALSE;
  const auto& api = tapi_.api();
  auto drop = [&] {
    config->clear();
    *size = 0;
    return FALSE;
  };
  std::string current;
  // The stored configuration counts only if size is non-zero and the vector really holds that many
  // bytes; otherwise the device's own is fetched.
  if (*size == 0 || config->size() < *size) {
    std::vector<char> block;
    if (CTapiLine::AllocVarStruct(&block, sizeof(VarString) + 256, [&](void* p) {
          return api.lineGetDevConfig(device, static_cast<VarString*>(p), kModemClass);
        }) != 0) {
      return drop();
    }
    const auto* v = reinterpret_cast<const VarString*>(block.data());
    // The size is checked first, so the subtraction cannot wrap.
    if (v->stringSize > block.size() || v->stringOffset > block.size() - v->stringSize) return drop();
    current.assign(block.data() + v->stringOffset, v->stringSize);
  } else {
    current.assign(reinterpret_cast<const char*>(config->data()), *size);
  }

  // Room for the edited result to grow: 200 bytes of input give a buffer of 6000.
  DWORD capacity = static_cast<DWORD>(current.size()) * 5 + 5000;
  for (int round = 0; round < 4; ++round) {
    std::vector<char> out(capacity, 0);
    auto* v = reinterpret_cast<VarString*>(out.data());
    v->totalSize = capacity;
    const LONG rc =
        api.lineConfigDialogEdit(device, owner, kModemClass, current.data(), static_cast<DWORD>(current.size()), v);
    if (rc != 0) return drop();
    // The answer did not fit. A needed size of 7000 makes the next buffer 14000, and the dialog
    // runs again from the unchanged input, for at most four rounds in all.
    if (v->neededSize > v->totalSize) {
      tapi_.Ask(IDS_TAPI_FAILED, MB_OK | MB_ICONEXCLAMATION);
      capacity = v->neededSize * 2;
      continue;
    }
    if (v->stringSize > out.size() || v->stringOffset > out.size() - v->stringSize) return drop();
    config->assign(out.begin() + v->stringOffset, out.begin() + v->stringOffset + v->stringSize);
    // The terminator is not counted in size, so the vector is one byte longer than the value
    // returned.
    config->push_back(0);
    *size = v->stringSize;
    return TRUE;
  }
  return drop();
}
