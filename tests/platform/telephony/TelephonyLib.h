// The telephony layer as the program meets it: loaded with dlopen by its
// name from the folder it was built in, every entry point resolved with
// dlsym; plus a recorder for what the callback receives.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/telephony/TelephonyApi.h"

namespace qvtest {

struct TelephonyLib {
  void* handle = nullptr;
  qv::LineInitializeFn* lineInitialize = nullptr;
  qv::LineShutdownFn* lineShutdown = nullptr;
  qv::LineNegotiateAPIVersionFn* lineNegotiateAPIVersion = nullptr;
  qv::LineGetDevCapsFn* lineGetDevCaps = nullptr;
  qv::LineGetAddressCapsFn* lineGetAddressCaps = nullptr;
  qv::LineGetIconFn* lineGetIcon = nullptr;
  qv::LineOpenFn* lineOpen = nullptr;
  qv::LineCloseFn* lineClose = nullptr;
  qv::LineSetStatusMessagesFn* lineSetStatusMessages = nullptr;
  qv::LineGetAddressStatusFn* lineGetAddressStatus = nullptr;
  qv::LineGetDevConfigFn* lineGetDevConfig = nullptr;
  qv::LineSetDevConfigFn* lineSetDevConfig = nullptr;
  qv::LineConfigDialogEditFn* lineConfigDialogEdit = nullptr;
  qv::LineMakeCallFn* lineMakeCall = nullptr;
  qv::LineDropFn* lineDrop = nullptr;
  qv::LineDeallocateCallFn* lineDeallocateCall = nullptr;
  qv::LineGetCallStatusFn* lineGetCallStatus = nullptr;
  qv::LineGetIDFn* lineGetID = nullptr;
  qv::LineGetTranslateCapsFn* lineGetTranslateCaps = nullptr;
  qv::LineSetCurrentLocationFn* lineSetCurrentLocation = nullptr;
  qv::LineTranslateAddressFn* lineTranslateAddress = nullptr;
  qv::LineTranslateDialogFn* lineTranslateDialog = nullptr;
  qv::LineGetCountryFn* lineGetCountry = nullptr;
  qv::QvtelSetDialogHooksFn* setDialogHooks = nullptr;
  qv::QvtelRescanDevicesFn* rescanDevices = nullptr;
  qv::QvtelSetFaultsFn* setFaults = nullptr;
  qv::QvtelSetClockScaleFn* setClockScale = nullptr;
  qv::QvtelInjectReinitFn* injectReinit = nullptr;
  qv::QvtelInjectLineDevStateFn* injectLineDevState = nullptr;
  qv::QvtelInjectCloseFn* injectClose = nullptr;
  qv::QvtelInjectDeviceGoneFn* injectDeviceGone = nullptr;

  // Loaded once per process; the names that did not resolve are listed.
  static TelephonyLib& Get();
  std::vector<std::string> missing;
};

// One callback message as delivered.
struct CallbackMessage {
  DWORD device;
  DWORD message;
  uintptr_t instance;
  uintptr_t param1;
  uintptr_t param2;
  uintptr_t param3;
  std::thread::id thread;
};

// Receives the layer's callback (one recorder is current at a time).
class CallbackRecorder {
 public:
  CallbackRecorder();
  ~CallbackRecorder();

  static void Callback(DWORD device, DWORD message, uintptr_t instance, uintptr_t p1, uintptr_t p2, uintptr_t p3);

  // Runs inside the callback, after the message is recorded.
  void SetOnMessage(std::function<void(const CallbackMessage&)> f);
  std::vector<CallbackMessage> Messages();
  // Waits until a message satisfies pred; it is returned.
  bool WaitFor(const std::function<bool(const CallbackMessage&)>& pred, std::chrono::milliseconds timeout,
               CallbackMessage* found = nullptr);
  bool WaitForState(uint32_t call, DWORD state, std::chrono::milliseconds timeout, CallbackMessage* found = nullptr);
  // The call states delivered for a call, in order.
  std::vector<DWORD> States(uint32_t call);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<CallbackMessage> messages_;
  std::function<void(const CallbackMessage&)> onMessage_;
};

}  // namespace qvtest
