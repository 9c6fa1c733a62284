// The telephony layer's interface: the types, constants and entry-point
// signatures of the shared library libquorvel_telephony.so, which drives
// modems over ttys. The program never links the library: it loads it with
// dlopen and resolves each entry point with dlsym under the name given here.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/Win32Types.h"

namespace qv {

inline constexpr const char kTelephonyLibraryName[] = "libquorvel_telephony.so";

using HLINEAPP = uint32_t;
using HLINE = uint32_t;
using HCALL = uint32_t;

// The layer speaks these two versions; lineNegotiateAPIVersion picks the
// highest one inside the caller's range.
inline constexpr DWORD kTelephonyVersionLow = 0x10003;
inline constexpr DWORD kTelephonyVersionHigh = 0x10004;

// ---------------------------------------------------------------------------
// Results. Entry points answer 0 for success or one of these; the ones that
// work asynchronously (lineMakeCall, lineDrop) answer a positive request id
// and later send LINE_REPLY with the request's result.

inline constexpr LONG LINEERR_ALLOCATED = -1;  // the device is in use
inline constexpr LONG LINEERR_BADDEVICEID = -2;
inline constexpr LONG LINEERR_CALLUNAVAIL = -3;  // the line already has a call in progress
inline constexpr LONG LINEERR_INCOMPATIBLEAPIVERSION = -4;
inline constexpr LONG LINEERR_INIFILECORRUPT = -5;  // the layer's settings file cannot be read
inline constexpr LONG LINEERR_INVALADDRESS = -6;
inline constexpr LONG LINEERR_INVALADDRESSID = -7;
inline constexpr LONG LINEERR_INVALAPPHANDLE = -8;
inline constexpr LONG LINEERR_INVALCALLHANDLE = -9;
inline constexpr LONG LINEERR_INVALCALLPARAMS = -10;
inline constexpr LONG LINEERR_INVALCALLSELECT = -11;
inline constexpr LONG LINEERR_INVALCALLSTATE = -12;
inline constexpr LONG LINEERR_INVALCARD = -13;  // never answered: the layer has no calling cards
inline constexpr LONG LINEERR_INVALCOUNTRYCODE = -14;
inline constexpr LONG LINEERR_INVALDEVICECLASS = -15;
inline constexpr LONG LINEERR_INVALLINEHANDLE = -16;
inline constexpr LONG LINEERR_INVALLOCATION = -17;  // the current location is missing or names no country
inline constexpr LONG LINEERR_INVALMEDIAMODE = -18;
inline constexpr LONG LINEERR_INVALPARAM = -19;  // e.g. a device configuration that is damaged or not the device's
inline constexpr LONG LINEERR_INVALPOINTER = -20;
inline constexpr LONG LINEERR_NODEVICE = -21;  // no devices declared, or the device's path is missing
inline constexpr LONG LINEERR_NODRIVER = -22;  // never answered by this layer
inline constexpr LONG LINEERR_NOMEM = -23;
inline constexpr LONG LINEERR_NOMULTIPLEINSTANCE = -24;  // never answered by this layer
inline constexpr LONG LINEERR_OPERATIONFAILED = -25;
inline constexpr LONG LINEERR_REINIT = -26;             // the application must shut down and initialise again
inline constexpr LONG LINEERR_RESOURCEUNAVAIL = -27;    // out of descriptors or threads for the moment
inline constexpr LONG LINEERR_STRUCTURETOOSMALL = -28;  // totalSize below the fixed part
inline constexpr LONG LINEERR_UNINITIALIZED = -29;

// ---------------------------------------------------------------------------
// Callback messages. The callback runs on the application's notification
// thread, one message at a time, never while the layer holds a lock of its
// own, so it may call any entry point.
//
//   message             device   instance          param1          param2            param3
//   LINE_CALLSTATE      HCALL    lineOpen's value  LINECALLSTATE_  state mode        privilege change (0)
//   LINE_REPLY          0        lineOpen's value  request id      result (0/LINEERR)  0
//   LINE_CLOSE          HLINE    lineOpen's value  0               0                 0
//   LINE_LINEDEVSTATE   HLINE    lineOpen's value  LINEDEVSTATE_   0                 0
//     (REINIT)          0        0                 REINIT          carried message   its param1
//   LINE_CREATE         0        0                 new device id   0                 0
//
// After LINE_CLOSE the line and its calls are gone: their handles are invalid.
// A REINIT that carries no message asks the application to shut down; until
// it does, its requests answer LINEERR_REINIT. One that carries LINE_CREATE or
// LINE_LINEDEVSTATE stands for that message.
inline constexpr DWORD LINE_CALLSTATE = 1;
inline constexpr DWORD LINE_REPLY = 2;
inline constexpr DWORD LINE_CLOSE = 3;
inline constexpr DWORD LINE_LINEDEVSTATE = 4;
inline constexpr DWORD LINE_CREATE = 5;

using LINECALLBACK = void (*)(DWORD device, DWORD message, uintptr_t instance, uintptr_t param1, uintptr_t param2,
                              uintptr_t param3);

// Call states (bits, one at a time).
inline constexpr DWORD LINECALLSTATE_IDLE = 0x0001;
inline constexpr DWORD LINECALLSTATE_DIALING = 0x0002;
inline constexpr DWORD LINECALLSTATE_PROCEEDING = 0x0004;
inline constexpr DWORD LINECALLSTATE_CONNECTED = 0x0008;
inline constexpr DWORD LINECALLSTATE_BUSY = 0x0010;
inline constexpr DWORD LINECALLSTATE_SPECIALINFO = 0x0020;
inline constexpr DWORD LINECALLSTATE_DISCONNECTED = 0x0040;

// Modes of LINECALLSTATE_DISCONNECTED.
inline constexpr DWORD LINEDISCONNECTMODE_NORMAL = 0x0001;  // the carrier went away
inline constexpr DWORD LINEDISCONNECTMODE_BUSY = 0x0002;
inline constexpr DWORD LINEDISCONNECTMODE_NOANSWER = 0x0004;    // NO CARRIER, NO ANSWER
inline constexpr DWORD LINEDISCONNECTMODE_NODIALTONE = 0x0008;  // NO DIALTONE
inline constexpr DWORD LINEDISCONNECTMODE_UNAVAIL = 0x0010;     // ERROR, FORBIDDEN, DELAYED, device lost

// Line device states (param1 of LINE_LINEDEVSTATE; all of them lie in 0xBFFFFF).
inline constexpr DWORD LINEDEVSTATE_OTHER = 0x0001;
inline constexpr DWORD LINEDEVSTATE_CONNECTED = 0x0002;
inline constexpr DWORD LINEDEVSTATE_DISCONNECTED = 0x0004;
inline constexpr DWORD LINEDEVSTATE_INSERVICE = 0x0008;
inline constexpr DWORD LINEDEVSTATE_OUTOFSERVICE = 0x0010;
inline constexpr DWORD LINEDEVSTATE_MAINTENANCE = 0x0020;
inline constexpr DWORD LINEDEVSTATE_OPEN = 0x0040;
inline constexpr DWORD LINEDEVSTATE_CLOSE = 0x0080;
inline constexpr DWORD LINEDEVSTATE_REINIT = 0x0100;  // always sent, whatever the status-message mask

// Bearer and media modes, features, privileges, call parameters.
inline constexpr DWORD LINEBEARERMODE_VOICE = 0x0001;
inline constexpr DWORD LINEMEDIAMODE_DATAMODEM = 0x0001;
inline constexpr DWORD LINEFEATURE_MAKECALL = 0x0001;
inline constexpr DWORD LINEADDRFEATURE_MAKECALL = 0x0001;
inline constexpr DWORD LINECALLFEATURE_DROP = 0x0001;
inline constexpr DWORD LINECALLPRIVILEGE_NONE = 0x0001;
inline constexpr DWORD LINECALLPRIVILEGE_MONITOR = 0x0002;
inline constexpr DWORD LINECALLPRIVILEGE_OWNER = 0x0004;
inline constexpr DWORD LINECALLPARAMFLAGS_IDLE = 0x0001;
inline constexpr DWORD LINEADDRESSMODE_ADDRESSID = 0x0001;
inline constexpr DWORD LINECALLSELECT_LINE = 0x0001;
inline constexpr DWORD LINECALLSELECT_ADDRESS = 0x0002;
inline constexpr DWORD LINECALLSELECT_CALL = 0x0004;
inline constexpr DWORD LINESTRINGFORMAT_ASCII = 0x0001;  // bytes ending in a NUL; names are CP932
inline constexpr DWORD LINESTRINGFORMAT_BINARY = 0x0002;
inline constexpr DWORD LINELOCATIONOPTION_PULSEDIAL = 0x0001;
inline constexpr DWORD LINETRANSLATERESULT_LOCAL = 0x0001;
inline constexpr DWORD LINETRANSLATERESULT_LONGDISTANCE = 0x0002;
inline constexpr DWORD LINETRANSLATERESULT_INTERNATIONAL = 0x0004;

// lineGetIcon's answer for the "comm" class: the GUI shows its modem icon.
inline constexpr DWORD kTelephonyIconComm = 1;

// ---------------------------------------------------------------------------
// Variable-size structures. The caller sets totalSize to the bytes it
// allocated. The layer fills the fixed part, sets neededSize to what the
// whole answer takes and usedSize to what it wrote; when totalSize is below
// neededSize only the fixed part is written (variable sizes and offsets 0)
// and the call still succeeds, so the caller grows the block and asks again.
// A totalSize below the fixed part answers LINEERR_STRUCTURETOOSMALL.
// Offsets count from the start of the structure that holds them.

struct VarString {
  DWORD totalSize;
  DWORD neededSize;
  DWORD usedSize;
  DWORD stringFormat;  // LINESTRINGFORMAT_
  DWORD stringSize;
  DWORD stringOffset;
};

struct LineDevCaps {
  DWORD totalSize;
  DWORD neededSize;
  DWORD usedSize;
  DWORD permanentLineId;
  DWORD lineNameSize;  // 0: the device has no name; 1: an empty name (just the NUL)
  DWORD lineNameOffset;
  DWORD stringFormat;  // LINESTRINGFORMAT_ASCII
  DWORD numAddresses;
  DWORD maxDataRate;
  DWORD bearerModes;
  DWORD mediaModes;
  DWORD lineFeatures;
  DWORD lineStates;  // the LINEDEVSTATE_ values the line can report
};

struct LineAddressCaps {
  DWORD totalSize;
  DWORD neededSize;
  DWORD usedSize;
  DWORD lineDeviceId;
  DWORD addressSize;
  DWORD addressOffset;
  DWORD maxNumActiveCalls;
  DWORD addressFeatures;  // LINEADDRFEATURE_
  DWORD callFeatures;     // LINECALLFEATURE_
};

struct LineAddressStatus {
  DWORD totalSize;
  DWORD neededSize;
  DWORD usedSize;
  DWORD numInUse;
  DWORD numActiveCalls;
  DWORD addressFeatures;  // LINEADDRFEATURE_MAKECALL while no call is in progress
};

struct LineCallStatus {
  DWORD totalSize;
  DWORD neededSize;
  DWORD usedSize;
  DWORD callState;
  DWORD callStateMode;
  DWORD callPrivilege;
  DWORD callFeatures;
};

// Fixed 176 bytes, followed in the same block by the displayable address.
struct LineCallParams {
  DWORD totalSize;
  DWORD bearerMode;
  DWORD minRate;
  DWORD maxRate;
  DWORD mediaMode;
  DWORD callParamFlags;
  DWORD addressMode;
  DWORD addressId;
  DWORD displayableAddressSize;
  DWORD displayableAddressOffset;
  DWORD reserved[34];  // zero
};
static_assert(sizeof(LineCallParams) == 176);

struct LineTranslateOutput {
  DWORD totalSize;
  DWORD neededSize;
  DWORD usedSize;
  DWORD dialableStringSize;
  DWORD dialableStringOffset;
  DWORD displayableStringSize;
  DWORD displayableStringOffset;
  DWORD currentCountry;  // country code of the current location
  DWORD destCountry;     // country code of the address
  DWORD translateResults;
};

struct LineLocationEntry {
  DWORD permanentLocationId;
  DWORD locationNameSize;
  DWORD locationNameOffset;
  DWORD countryId;
  DWORD countryCode;
  DWORD areaCodeSize;
  DWORD areaCodeOffset;
  DWORD outsidePrefixSize;
  DWORD outsidePrefixOffset;
  DWORD options;  // LINELOCATIONOPTION_
};

struct LineTranslateCaps {
  DWORD totalSize;
  DWORD neededSize;
  DWORD usedSize;
  DWORD numLocations;
  DWORD locationListSize;  // numLocations LineLocationEntry
  DWORD locationListOffset;
  DWORD currentLocationId;
};

struct LineCountryEntry {
  DWORD countryId;
  DWORD countryCode;
  DWORD nextCountryId;  // 0 after the last
  DWORD countryNameSize;
  DWORD countryNameOffset;
};

struct LineCountryList {
  DWORD totalSize;
  DWORD neededSize;
  DWORD usedSize;
  DWORD numCountries;
  DWORD countryListSize;  // numCountries LineCountryEntry
  DWORD countryListOffset;
};

// lineGetID "comm/datamodem" answers LINESTRINGFORMAT_BINARY: a 4-byte
// descriptor followed by the device's path and a NUL. The descriptor is a
// duplicate (close-on-exec) of the call's tty, now the caller's to read,
// write and close: raw 8N1 at the configured speed and flow, O_NONBLOCK,
// VMIN 0 and VTIME 0 (reads return at once), CLOCAL. It is -1 when the line
// has no call. The layer keeps a descriptor of its own to watch the carrier
// (without reading) and to drop the call. "comm" answers the path alone
// (LINESTRINGFORMAT_ASCII).
inline int CommDescriptorOf(const VarString* id) {
  int32_t fd = -1;
  if (id->stringSize >= sizeof(fd)) std::memcpy(&fd, reinterpret_cast<const char*>(id) + id->stringOffset, sizeof(fd));
  return fd;
}
inline const char* CommDeviceNameOf(const VarString* id) {
  if (id->stringSize <= sizeof(int32_t)) return "";
  return reinterpret_cast<const char*>(id) + id->stringOffset + sizeof(int32_t);
}

// ---------------------------------------------------------------------------
// The entry points (resolved by these names). "device" arguments are device
// ids 0 .. numDevices - 1 of lineInitialize. Functions taking an application
// handle accept 0 where noted; the layer then reads its settings itself.

using LineInitializeFn = LONG(HLINEAPP* lineApp, LINECALLBACK callback, const char* appName, DWORD* numDevices);
using LineShutdownFn = LONG(HLINEAPP lineApp);
using LineNegotiateAPIVersionFn = LONG(HLINEAPP lineApp, DWORD device, DWORD lowVersion, DWORD highVersion,
                                       DWORD* apiVersion);
using LineGetDevCapsFn = LONG(HLINEAPP lineApp, DWORD device, DWORD apiVersion, LineDevCaps* caps);
using LineGetAddressCapsFn = LONG(HLINEAPP lineApp, DWORD device, DWORD addressId, DWORD apiVersion,
                                  LineAddressCaps* caps);
// deviceClass "comm", "comm/datamodem" or null.
using LineGetIconFn = LONG(DWORD device, const char* deviceClass, DWORD* iconId);
using LineOpenFn = LONG(HLINEAPP lineApp, DWORD device, HLINE* line, DWORD apiVersion, uintptr_t callbackInstance,
                        DWORD privileges, DWORD mediaModes);
using LineCloseFn = LONG(HLINE line);
using LineSetStatusMessagesFn = LONG(HLINE line, DWORD lineStates, DWORD addressStates);
using LineGetAddressStatusFn = LONG(HLINE line, DWORD addressId, LineAddressStatus* status);
// The device configuration is a small text of the layer's own (DeviceConfig.h); class "comm/datamodem".
using LineGetDevConfigFn = LONG(DWORD device, VarString* config, const char* deviceClass);
using LineSetDevConfigFn = LONG(DWORD device, const void* config, DWORD size, const char* deviceClass);
using LineConfigDialogEditFn = LONG(DWORD device, uintptr_t owner, const char* deviceClass, const void* configIn,
                                    DWORD size, VarString* configOut);
// *call is valid as soon as this returns a request id; the first LINE_CALLSTATE follows.
using LineMakeCallFn = LONG(HLINE line, HCALL* call, const char* dialableAddress, DWORD countryCode,
                            const LineCallParams* params);
using LineDropFn = LONG(HCALL call);
using LineDeallocateCallFn = LONG(HCALL call);
using LineGetCallStatusFn = LONG(HCALL call, LineCallStatus* status);
using LineGetIDFn = LONG(HLINE line, DWORD addressId, HCALL call, DWORD select, VarString* deviceId,
                         const char* deviceClass);
// lineApp may be 0 for these four.
using LineGetTranslateCapsFn = LONG(HLINEAPP lineApp, DWORD apiVersion, LineTranslateCaps* caps);
using LineSetCurrentLocationFn = LONG(HLINEAPP lineApp, DWORD locationId);
using LineTranslateAddressFn = LONG(HLINEAPP lineApp, DWORD device, DWORD apiVersion, const char* addressIn,
                                    LineTranslateOutput* output);
using LineTranslateDialogFn = LONG(HLINEAPP lineApp, DWORD device, DWORD apiVersion, uintptr_t owner,
                                   const char* addressIn);
// countryId 0 lists every country.
using LineGetCountryFn = LONG(DWORD countryId, DWORD apiVersion, LineCountryList* list);

// ---------------------------------------------------------------------------
// Beyond the entry points above: hooks for the program's dialogs, a rescan of
// the device list, and seams for tests. All are optional to resolve.

// The two dialogs. Without hooks both return their input unchanged.
struct TelephonyDialogHooks {
  void* context;
  // Edits a device configuration (already checked to be the device's); writes
  // the result into out (capacity bytes) and its size into *outSize. Answers
  // 0, or an error the layer passes on. The result is checked again.
  LONG(*editConfig)
  (void* context, uintptr_t owner, DWORD device, const char* config, DWORD size, char* out, DWORD capacity,
   DWORD* outSize);
  // Edits the locations in the layer's settings file; the layer reads them
  // again afterwards.
  LONG(*translateDialog)
  (void* context, uintptr_t owner, DWORD device, const char* addressIn, const char* settingsPath);
};
using QvtelSetDialogHooksFn = void(const TelephonyDialogHooks* hooks);  // "qvtelSetDialogHooks"; null removes

// Reads the device list again (after the program's editor changed it). New
// devices at the end are announced with LINE_CREATE; any other change sends
// REINIT to every application. "qvtelRescanDevices"
using QvtelRescanDevicesFn = LONG();

// Test seams. "qvtelSetFaults" (null clears every fault and every lost device).
struct TelephonyFaults {
  int32_t loseDropReplies;  // this many lineDrop requests do their work but never send LINE_REPLY (-1: all)
  int32_t failCallStatus;   // this many lineGetCallStatus calls fail (-1: all)
  LONG callStatusError;     // what they answer (0: LINEERR_OPERATIONFAILED)
  DWORD slowModemMs;        // every modem answer is held this long before it counts
};
using QvtelSetFaultsFn = void(const TelephonyFaults* faults);
// Multiplies every wait of the layer (guard times, the DTR hold, the slow
// modem, the wait for a callback at shutdown). "qvtelSetClockScale"
using QvtelSetClockScaleFn = void(double scale);
// "qvtelInjectReinit": LINE_LINEDEVSTATE REINIT to every application (carried 0: a real one).
using QvtelInjectReinitFn = LONG(DWORD carriedMessage, DWORD carriedParam1);
// "qvtelInjectLineDevState": LINE_LINEDEVSTATE with this state on the line (as its mask allows).
using QvtelInjectLineDevStateFn = LONG(HLINE line, DWORD state);
// "qvtelInjectClose": the line is closed under the application: its call goes, LINE_CLOSE.
using QvtelInjectCloseFn = LONG(HLINE line);
// "qvtelInjectDeviceGone": the device vanishes as if its tty failed (EIO):
// a call in progress is DISCONNECTED, the open lines get LINE_CLOSE, and the
// device answers LINEERR_NODEVICE until the faults are cleared.
using QvtelInjectDeviceGoneFn = LONG(DWORD device);

}  // namespace qv
