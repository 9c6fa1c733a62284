// A telephony library that exports the entry points by name but does nothing:
// built once without one required entry point (lineDrop) and once without the
// optional one (lineGetCountry), for the loader's tests; and once with a
// configuration editor that first asks for a bigger buffer and records the
// buffer sizes it was given, for the editor's buffer rule.
#include <cstring>

#include "platform/telephony/TelephonyApi.h"

// C linkage keeps the plain function name that a lookup by name needs, and default visibility
// exports it even when the build hides symbols.
#define QV_EXPORT extern "C" __attribute__((visibility("default")))

using namespace qv;

namespace {
constexpr LONG kFail = LINEERR_OPERATIONFAILED;
}

#ifdef QV_CONFIG_EDIT_PROBE
// The editor probe has to get past initialisation, so this variant succeeds. It reports two
// devices, numbered 0 and 1, which gives the tests one whose editor works and one whose editor
// fails.
QV_EXPORT LONG lineInitialize(HLINEAPP* app, LINECALLBACK, const char*, DWORD* devices) {
  *app = 1;
  *devices = 2;
  return 0;
}
#else
QV_EXPORT LONG lineInitialize(HLINEAPP*, LINECALLBACK, const char*, DWORD*) { return kFail; }
#endif
QV_EXPORT LONG lineShutdown(HLINEAPP) { return 0; }
QV_EXPORT LONG lineNegotiateAPIVersion(HLINEAPP, DWORD, DWORD, DWORD, DWORD*) { return kFail; }
QV_EXPORT LONG lineGetDevCaps(HLINEAPP, DWORD, DWORD, LineDevCaps*) { return kFail; }
QV_EXPORT LONG lineGetAddressCaps(HLINEAPP, DWORD, DWORD, DWORD, LineAddressCaps*) { return kFail; }
QV_EXPORT LONG lineGetIcon(DWORD, const char*, DWORD*) { return kFail; }
QV_EXPORT LONG lineOpen(HLINEAPP, DWORD, HLINE*, DWORD, uintptr_t, DWORD, DWORD) { return kFail; }
QV_EXPORT LONG lineClose(HLINE) { return kFail; }
QV_EXPORT LONG lineSetStatusMessages(HLINE, DWORD, DWORD) { return kFail; }
QV_EXPORT LONG lineGetAddressStatus(HLINE, DWORD, LineAddressStatus*) { return kFail; }
QV_EXPORT LONG lineSetDevConfig(DWORD, const void*, DWORD, const char*) { return kFail; }
#ifdef QV_CONFIG_EDIT_PROBE
namespace {
constexpr char kDeviceConfig[] = "device-config";
constexpr char kEdited[] = "edited-config";
// Far more than the header and text that are really returned, so a caller gets the result only if
// it sizes its buffer by neededSize.
constexpr DWORD kNeeded = 12000;
}  // namespace
// The buffer sizes the editor was given, in order (0 after the last); device 1 fails.
QV_EXPORT DWORD qvtestEditSizes[8] = {};
QV_EXPORT LONG lineGetDevConfig(DWORD, VarString* out, const char*) {
  // The terminating NUL is not part of the data: "device-config" counts as 13 bytes after the
  // header.
  const DWORD need = sizeof(VarString) + sizeof kDeviceConfig - 1;
  out->neededSize = need;
  out->stringFormat = LINESTRINGFORMAT_BINARY;
  // A buffer that is too small is not an error here. The call returns 0, and the caller has to
  // compare neededSize with its totalSize to see that no data came.
  if (out->totalSize < need) return 0;
  out->usedSize = need;
  out->stringSize = sizeof kDeviceConfig - 1;
  // The offset counts from the start of the structure, so the data begins directly behind the
  // header.
  out->stringOffset = sizeof(VarString);
  std::memcpy(reinterpret_cast<char*>(out) + sizeof(VarString), kDeviceConfig, sizeof kDeviceConfig - 1);
  return 0;
}
QV_EXPORT LONG lineConfigDialogEdit(DWORD device, uintptr_t, const char*, const void*, DWORD, VarString* out) {
  // Zero marks a free slot, so each call fills the next one; after eight calls further sizes are
  // not recorded.
  for (DWORD& s : qvtestEditSizes) {
    if (s == 0) {
      s = out->totalSize;
      break;
    }
  }
  // Comes after the recording, so the size given for the failing device is still seen by the test.
  if (device == 1) return kFail;
  out->neededSize = kNeeded;
  // A first call with 4096 bytes returns 0 with neededSize 12000 and no text; a second one with
  // 12000 gets the edited configuration. Both sizes are then in the record.
  if (out->totalSize < kNeeded) return 0;
  // Counts only the bytes written, the header and 13 characters, and so stays well below
  // neededSize.
  out->usedSize = sizeof(VarString) + sizeof kEdited - 1;
  out->stringFormat = LINESTRINGFORMAT_BINARY;
  out->stringSize = sizeof kEdited - 1;
  out->stringOffset = sizeof(VarString);
  std::memcpy(reinterpret_cast<char*>(out) + sizeof(VarString), kEdited, sizeof kEdited - 1);
  return 0;
}
#else
QV_EXPORT LONG lineGetDevConfig(DWORD, VarString*, const char*) { return kFail; }
QV_EXPORT LONG lineConfigDialogEdit(DWORD, uintptr_t, const char*, const void*, DWORD, VarString*) { return kFail; }
#endif
QV_EXPORT LONG lineMakeCall(HLINE, HCALL*, const char*, DWORD, const LineCallParams*) { return kFail; }
#ifndef QV_WITHOUT_LINE_DROP
// Left out by the preprocessor instead of returning an error, because the loader's test needs the
// lookup of the name itself to fail.
QV_EXPORT LONG lineDrop(HCALL) { return kFail; }
#endif
QV_EXPORT LONG lineDeallocateCall(HCALL) { return kFail; }
QV_EXPORT LONG lineGetCallStatus(HCALL, LineCallStatus*) { return kFail; }
QV_EXPORT LONG lineGetID(HLINE, DWORD, HCALL, DWORD, VarString*, const char*) { return kFail; }
QV_EXPORT LONG lineGetTranslateCaps(HLINEAPP, DWORD, LineTranslateCaps*) { return kFail; }
QV_EXPORT LONG lineSetCurrentLocation(HLINEAPP, DWORD) { return kFail; }
QV_EXPORT LONG lineTranslateAddress(HLINEAPP, DWORD, DWORD, const char*, LineTranslateOutput*) { return kFail; }
QV_EXPORT LONG lineTranslateDialog(HLINEAPP, DWORD, DWORD, uintptr_t, const char*) { return kFail; }
#ifndef QV_WITHOUT_LINE_GET_COUNTRY
// When it is present it still fails like its neighbours; the loader's test depends only on whether
// the name can be found.
QV_EXPORT LONG lineGetCountry(DWORD, DWORD, LineCountryList*) { return kFail; }
#endif
