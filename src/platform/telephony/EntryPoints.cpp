// The library's exported functions: each one hands over to the layer and
// turns an exception into a result code, since none may cross into the
// program. Only these symbols leave the library.
#include <new>
#include <type_traits>

#include "platform/telephony/LayerClock.h"
#include "platform/telephony/TelephonyApi.h"
#include "platform/telephony/TelephonyLayer.h"

// extern "C" keeps the plain function name as the symbol, so a lookup by name finds it; it also
// rules out overloads. The visibility attribute exports the function even when the library is
// built with hidden symbols as the default.
#define QV_EXPORT extern "C" __attribute__((visibility("default")))

using namespace qv;

namespace {

// Runs f at once and passes its result through unchanged when nothing is thrown. Running out of
// memory gets its own code, so that handler must stand before the catch-all. Since f finishes
// before Guard returns, the lambdas below can capture their arguments by reference.
template <class F>
LONG Guard(F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return LINEERR_NOMEM;
  } catch (...) {
    return LINEERR_OPERATIONFAILED;
  }
}

// Call this inside a Guard lambda, as the functions below do: if obtaining the layer throws, that
// too becomes a result code.
TelephonyLayer& L() { return TelephonyLayer::Get(); }

}  // namespace

// Guard resets no output parameter. If the layer throws midway, app and numDevices hold whatever
// had been written by then, and only the result code tells of the failure.
QV_EXPORT LONG lineInitialize(HLINEAPP* app, LINECALLBACK callback, const char* appName, DWORD* numDevices) {
  return Guard([&] { return L().Initialize(app, callback, appName, numDevices); });
}
QV_EXPORT LONG lineShutdown(HLINEAPP app) {
  return Guard([&] { return L().Shutdown(app); });
}
QV_EXPORT LONG lineNegotiateAPIVersion(HLINEAPP app, DWORD device, DWORD low, DWORD high, DWORD* version) {
  return Guard([&] { return L().NegotiateVersion(app, device, low, high, version); });
}
QV_EXPORT LONG lineGetDevCaps(HLINEAPP app, DWORD device, DWORD version, LineDevCaps* caps) {
  return Guard([&] { return L().GetDevCaps(app, device, version, caps); });
}
QV_EXPORT LONG lineGetAddressCaps(HLINEAPP app, DWORD device, DWORD address, DWORD version, LineAddressCaps* caps) {
  return Guard([&] { return L().GetAddressCaps(app, device, address, version, caps); });
}
// Takes no application handle, so the layer has only the device number and the class to go by.
QV_EXPORT LONG lineGetIcon(DWORD device, const char* deviceClass, DWORD* icon) {
  return Guard([&] { return L().GetIcon(device, deviceClass, icon); });
}
QV_EXPORT LONG lineOpen(HLINEAPP app, DWORD device, HLINE* line, DWORD version, uintptr_t instance, DWORD privileges,
                        DWORD mediaModes) {
  return Guard([&] { return L().Open(app, device, line, version, instance, privileges, mediaModes); });
}
QV_EXPORT LONG lineClose(HLINE line) {
  return Guard([&] { return L().Close(line); });
}
QV_EXPORT LONG lineSetStatusMessages(HLINE line, DWORD lineStates, DWORD addressStates) {
  return Guard([&] { return L().SetStatusMessages(line, lineStates, addressStates); });
}
QV_EXPORT LONG lineGetAddressStatus(HLINE line, DWORD address, LineAddressStatus* status) {
  return Guard([&] { return L().GetAddressStatus(line, address, status); });
}
QV_EXPORT LONG lineGetDevConfig(DWORD device, VarString* config, const char* deviceClass) {
  return Guard([&] { return L().GetDevConfig(device, config, deviceClass); });
}
// The config bytes go on as a bare pointer and size; nothing is checked or copied at this level.
QV_EXPORT LONG lineSetDevConfig(DWORD device, const void* config, DWORD size, const char* deviceClass) {
  return Guard([&] { return L().SetDevConfig(device, config, size, deviceClass); });
}
// The input is a pointer with a size, but the answer goes into a VarString, so the two cannot be
// swapped unnoticed: in is const and out is not.
QV_EXPORT LONG lineConfigDialogEdit(DWORD device, uintptr_t owner, const char* deviceClass, const void* in, DWORD size,
                                    VarString* out) {
  return Guard([&] { return L().ConfigDialogEdit(device, owner, deviceClass, in, size, out); });
}
// The country code stays in the signature for the caller's sake but is not passed on; the layer
// sees only the address text and the parameters.
QV_EXPORT LONG lineMakeCall(HLINE line, HCALL* call, const char* address, DWORD /*countryCode*/,
                            const LineCallParams* params) {
  return Guard([&] { return L().MakeCall(line, call, address, params); });
}
QV_EXPORT LONG lineDrop(HCALL call) {
  return Guard([&] { return L().Drop(call); });
}
QV_EXPORT LONG lineDeallocateCall(HCALL call) {
  return Guard([&] { return L().DeallocateCall(call); });
}
QV_EXPORT LONG lineGetCallStatus(HCALL call, LineCallStatus* status) {
  return Guard([&] { return L().GetCallStatus(call, status); });
}
// Line, address and call are all handed over along with select; which of them counts is left to
// the layer.
QV_EXPORT LONG lineGetID(HLINE line, DWORD address, HCALL call, DWORD select, VarString* id, const char* deviceClass) {
  return Guard([&] { return L().GetID(line, address, call, select, id, deviceClass); });
}
QV_EXPORT LONG lineGetTranslateCaps(HLINEAPP app, DWORD version, LineTranslateCaps* caps) {
  return Guard([&] { return L().GetTranslateCaps(app, version, caps); });
}
QV_EXPORT LONG lineSetCurrentLocation(HLINEAPP app, DWORD location) {
  return Guard([&] { return L().SetCurrentLocation(app, location); });
}
// The device is accepted but not passed on, so it cannot influence the translation.
// lineTranslateDialog below does forward its device.
QV_EXPORT LONG lineTranslateAddress(HLINEAPP app, DWORD /*device*/, DWORD version, const char* address,
                                    LineTranslateOutput* out) {
  return Guard([&] { return L().TranslateAddress(app, version, address, out); });
}
QV_EXPORT LONG lineTranslateDialog(HLINEAPP app, DWORD device, DWORD version, uintptr_t owner, const char* address) {
  return Guard([&] { return L().TranslateDialog(app, device, version, owner, address); });
}
QV_EXPORT LONG lineGetCountry(DWORD country, DWORD version, LineCountryList* list) {
  return Guard([&] { return L().GetCountry(country, version, list); });
}

// Guard needs a value to return, hence the 0 in the lambda. The function itself is void, so an
// exception is swallowed here and the caller gets no sign of it.
QV_EXPORT void qvtelSetDialogHooks(const TelephonyDialogHooks* hooks) {
  Guard([&] {
    L().SetDialogHooks(hooks);
    return 0;
  });
}
QV_EXPORT LONG qvtelRescanDevices() {
  return Guard([&] { return L().RescanDevices(); });
}
// Void like qvtelSetDialogHooks: a failure inside the layer stays unreported.
QV_EXPORT void qvtelSetFaults(const TelephonyFaults* faults) {
  Guard([&] {
    L().SetFaults(faults);
    return 0;
  });
}
// Goes straight to the clock without obtaining the layer. It is also outside Guard, so SetScale
// has to keep from throwing.
QV_EXPORT void qvtelSetClockScale(double scale) { LayerClock::SetScale(scale); }
// Reports the layer's result, unlike the void setters above, so a caller can tell whether the
// injection was accepted.
QV_EXPORT LONG qvtelInjectReinit(DWORD message, DWORD param1) {
  return Guard([&] { return L().InjectReinit(message, param1); });
}
QV_EXPORT LONG qvtelInjectLineDevState(HLINE line, DWORD state) {
  return Guard([&] { return L().InjectLineDevState(line, state); });
}
QV_EXPORT LONG qvtelInjectClose(HLINE line) {
  return Guard([&] { return L().InjectClose(line); });
}
// Addressed by device number, whereas the two injections before it take an open line's handle.
QV_EXPORT LONG qvtelInjectDeviceGone(DWORD device) {
  return Guard([&] { return L().InjectDeviceGone(device); });
}

// The definitions above must match the signatures the program resolves.
static_assert(std::is_same_v<decltype(lineInitialize), LineInitializeFn>);
// decltype gives the function's type without calling it, so these checks cost nothing at run time.
// A changed parameter or return type stops the build here instead of corrupting arguments in a
// call through a looked-up pointer.
static_assert(std::is_same_v<decltype(lineShutdown), LineShutdownFn>);
static_assert(std::is_same_v<decltype(lineNegotiateAPIVersion), LineNegotiateAPIVersionFn>);
static_assert(std::is_same_v<decltype(lineGetDevCaps), LineGetDevCapsFn>);
// Only types are compared. Device, address and version are all DWORD, so exchanging two of them
// would still pass; their order has to be kept by hand.
static_assert(std::is_same_v<decltype(lineGetAddressCaps), LineGetAddressCapsFn>);
static_assert(std::is_same_v<decltype(lineGetIcon), LineGetIconFn>);
static_assert(std::is_same_v<decltype(lineOpen), LineOpenFn>);
static_assert(std::is_same_v<decltype(lineClose), LineCloseFn>);
static_assert(std::is_same_v<decltype(lineSetStatusMessages), LineSetStatusMessagesFn>);
static_assert(std::is_same_v<decltype(lineGetAddressStatus), LineGetAddressStatusFn>);
static_assert(std::is_same_v<decltype(lineGetDevConfig), LineGetDevConfigFn>);
static_assert(std::is_same_v<decltype(lineSetDevConfig), LineSetDevConfigFn>);
// Constness behind a pointer is part of the type: dropping const from in would fail this check.
static_assert(std::is_same_v<decltype(lineConfigDialogEdit), LineConfigDialogEditFn>);
static_assert(std::is_same_v<decltype(lineMakeCall), LineMakeCallFn>);
static_assert(std::is_same_v<decltype(lineDrop), LineDropFn>);
static_assert(std::is_same_v<decltype(lineDeallocateCall), LineDeallocateCallFn>);
static_assert(std::is_same_v<decltype(lineGetCallStatus), LineGetCallStatusFn>);
static_assert(std::is_same_v<decltype(lineGetID), LineGetIDFn>);
static_assert(std::is_same_v<decltype(lineGetTranslateCaps), LineGetTranslateCapsFn>);
static_assert(std::is_same_v<decltype(lineSetCurrentLocation), LineSetCurrentLocationFn>);
static_assert(std::is_same_v<decltype(lineTranslateAddress), LineTranslateAddressFn>);
static_assert(std::is_same_v<decltype(lineTranslateDialog), LineTranslateDialogFn>);
static_assert(std::is_same_v<decltype(lineGetCountry), LineGetCountryFn>);
// The return type counts as well, so making this function return LONG needs the same change in
// QvtelSetDialogHooksFn.
static_assert(std::is_same_v<decltype(qvtelSetDialogHooks), QvtelSetDialogHooksFn>);
static_assert(std::is_same_v<decltype(qvtelRescanDevices), QvtelRescanDevicesFn>);
static_assert(std::is_same_v<decltype(qvtelSetFaults), QvtelSetFaultsFn>);
static_assert(std::is_same_v<decltype(qvtelSetClockScale), QvtelSetClockScaleFn>);
static_assert(std::is_same_v<decltype(qvtelInjectReinit), QvtelInjectReinitFn>);
static_assert(std::is_same_v<decltype(qvtelInjectLineDevState), QvtelInjectLineDevStateFn>);
static_assert(std::is_same_v<decltype(qvtelInjectClose), QvtelInjectCloseFn>);
// A new export needs its own function type and a line here, since nothing else in this list would
// notice a mismatch.
static_assert(std::is_same_v<decltype(qvtelInjectDeviceGone), QvtelInjectDeviceGoneFn>);
