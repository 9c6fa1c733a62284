// The telephony line of the process: the telephony library loaded by name at
// run time with its entry points, the line application, the one call with its
// line, the callback on the library's notification thread, the hang-up thread
// and the error policy. It never touches a window: it posts and sends to the
// notify channel (the main frame), and asks its questions there too. The
// document's side (dialling an access point, adopting the connected call's
// handle) lives with the document's line.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ManualResetEvent.h"
#include "platform/Thread.h"
#include "platform/UiChannel.h"
#include "platform/Win32Types.h"
#include "platform/telephony/TelephonyApi.h"

class CTapiLine {
 public:
  static constexpr DWORD kApiVersion = 0x10004;
  static constexpr DWORD kLineStates = 0xBFFFFF;
  static constexpr DWORD kAddressStates = 0x1FF;
  static constexpr DWORD kCallParamsSize = 176;
  static constexpr DWORD kFirstIdSize = 1048;
  static constexpr int kDropReplyMs = 10000;
  static constexpr int kIdleStepMs = 10000;
  static constexpr int kStatusRetry1Ms = 1500;
  static constexpr int kStatusRetry2Ms = 3000;
  static constexpr int kReinitPauseMs = 1000;
  // How long a shutdown or the unload waits for the hang-up thread.
  static constexpr int kHangUpJoinMs = 40000;

  // The entry points, resolved by name.
  struct Api {
    qv::LineCloseFn* lineClose = nullptr;
    qv::LineConfigDialogEditFn* lineConfigDialogEdit = nullptr;
    qv::LineDeallocateCallFn* lineDeallocateCall = nullptr;
    qv::LineDropFn* lineDrop = nullptr;
    qv::LineGetAddressCapsFn* lineGetAddressCaps = nullptr;
    qv::LineGetAddressStatusFn* lineGetAddressStatus = nullptr;
    qv::LineGetCallStatusFn* lineGetCallStatus = nullptr;
    qv::LineGetDevCapsFn* lineGetDevCaps = nullptr;
    qv::LineGetDevConfigFn* lineGetDevConfig = nullptr;
    qv::LineGetIDFn* lineGetID = nullptr;
    qv::LineGetIconFn* lineGetIcon = nullptr;
    qv::LineGetTranslateCapsFn* lineGetTranslateCaps = nullptr;
    qv::LineInitializeFn* lineInitialize = nullptr;
    qv::LineMakeCallFn* lineMakeCall = nullptr;
    qv::LineNegotiateAPIVersionFn* lineNegotiateAPIVersion = nullptr;
    qv::LineOpenFn* lineOpen = nullptr;
    qv::LineSetCurrentLocationFn* lineSetCurrentLocation = nullptr;
    qv::LineSetStatusMessagesFn* lineSetStatusMessages = nullptr;
    qv::LineShutdownFn* lineShutdown = nullptr;
    qv::LineTranslateAddressFn* lineTranslateAddress = nullptr;
    qv::LineTranslateDialogFn* lineTranslateDialog = nullptr;
    qv::LineGetCountryFn* lineGetCountry = nullptr;  // optional
    qv::LineSetDevConfigFn* lineSetDevConfig = nullptr;
  };

  CTapiLine();
  // Unloads (waiting for a hang-up that runs).
  ~CTapiLine();
  CTapiLine(const CTapiLine&) = delete;
  CTapiLine& operator=(const CTapiLine&) = delete;

  // The library file; by default the one in the program's own folder, else
  // the loader's search by name.
  void SetLibraryPath(std::string path) { libraryPath_ = std::move(path); }
  // What a "yes" to the offer of the device settings opens; true when it
  // could. Without one the offer ends with the message that it could not.
  void SetDeviceEditor(std::function<bool()> editor) { deviceEditor_ = std::move(editor); }
  // Multiplies the hang-up thread's waits (tests).
  void SetClockScale(double scale) { clockScale_ = scale; }

  // Start-up: when Load/TAPI is not 0 (default 1), loads the library and
  // resolves its entry points; TRUE when the telephony API is available.
  BOOL LoadTapi();
  void UnloadTapi();
  bool IsLoaded() const { return handle_ != nullptr; }
  // One more entry point of the loaded layer (its hooks and rescan); null when absent.
  void* Symbol(const char* name) const;
  bool HasCountryList() const { return api_.lineGetCountry != nullptr; }
  const Api& api() const { return api_; }

  // UI thread. Opens the line application; window becomes the notify and
  // owner window.
  BOOL LineInitialize(qv::UiChannel* window);
  void LineShutdown();
  bool IsLineAppOpen() const { return lineApp_.load() != 0; }
  qv::HLINEAPP GetLineApp() const { return lineApp_.load(); }
  // The open line and the call, 0 when none.
  qv::HLINE GetLine() const { return line_.load(); }
  qv::HCALL GetCall() const { return call_.load(); }
  bool IsCallActive() const { return callActive_.load(); }
  // Shutting down, or the hang-up thread runs.
  bool IsTapiBusy() const { return shuttingDown_.load() || hangUpRunning_.load(); }
  DWORD GetDeviceCount() const { return numDevices_.load(); }
  // Starts the hang-up thread unless it runs or no call is active.
  void StartHangUp();

  // TRUE to try again. 0 is success.
  BOOL CheckTapiError(LONG code);

  // UI thread. Places the data-modem call; FALSE (with the hang-up started)
  // when it cannot be made.
  BOOL MakeCall(const std::string& dialable, const std::string& displayable, DWORD permanentLineId, const char* config,
                DWORD configSize);
  // The device whose permanent line id is id; false when there is none.
  bool FindDeviceByPermanentId(DWORD* device, DWORD id);
  // lineTranslateAddress at the version of the dial: 0 with the dialable and
  // displayable strings, or the error.
  LONG TranslateAddress(DWORD device, const std::string& canonical, std::string* dialable, std::string* displayable);

  // The country code between the last "(" and the ")" after it in a country
  // entry ("日本 (81)"): its digits, or "81" when there are none.
  static std::string CountryCodeOf(const std::string& countryName);
  // "+CC (AREA) NUMBER" (no area part without an area code); empty without a number.
  static std::string CanonicalNumber(const std::string& countryName, const std::string& areaCode,
                                     const std::string& phoneNumber);

  // A message box on the UI thread through the notify channel (any thread);
  // while a shutdown waits for the hang-up thread, "cancel" without asking.
  int Ask(UINT id, UINT type);
  // Offers the device settings (18290) and opens them on yes.
  void OfferDeviceSettings();
  uintptr_t OwnerWindow() const { return reinterpret_cast<uintptr_t>(notify_.load()); }

  // A variable-size structure of at least firstSize bytes with its total size
  // set, grown to the needed size and asked again while the answer says so.
  // The call's result, the block in *block.
  static LONG AllocVarStruct(std::vector<char>* block, DWORD firstSize, const std::function<LONG(void*)>& ask);

  // The one instance that receives the library's callback.
  static CTapiLine* Current() { return current_.load(); }

 private:
  static void Callback(DWORD device, DWORD message, uintptr_t instance, uintptr_t param1, uintptr_t param2,
                       uintptr_t param3);
  void OnCallback(DWORD device, DWORD message, uintptr_t param1, uintptr_t param2, uintptr_t param3);
  void OnCallState(DWORD call, DWORD state, DWORD mode, DWORD privilege);
  void OnLineDevState(DWORD state);
  void SendCallState(intptr_t busy);
  void Post(UINT code, intptr_t w = 0, intptr_t l = 0);
  // Fails the dial: the hang-up starts.
  BOOL FailCall();
  int HangUpProc();
  void WaitForHangUp();
  // Waits ms (scaled), serving the UI when called on its thread.
  void Pause(int ms);
  int Scaled(int ms) const { return static_cast<int>(ms * clockScale_); }
  void ClearCallState();

  std::string libraryPath_;
  std::function<bool()> deviceEditor_;
  double clockScale_ = 1.0;

  void* handle_ = nullptr;
  Api api_;
  std::atomic<qv::HLINEAPP> lineApp_{0};
  std::atomic<DWORD> numDevices_{0};
  std::atomic<qv::HLINE> line_{0};
  std::atomic<qv::HCALL> call_{0};
  std::atomic<DWORD> version_{0};
  qv::ManualResetEvent replyEvent_{false};
  qv::ManualResetEvent stateEvent_{false};
  std::atomic<LONG> dropRequest_{0};
  std::atomic<LONG> dropResult_{0};
  std::atomic<DWORD> callState_{0};
  std::atomic<bool> initialising_{false};
  std::atomic<bool> shuttingDown_{false};
  std::atomic<bool> hangUpRunning_{false};
  std::atomic<bool> callActive_{false};
  std::atomic<bool> connectedReported_{false};
  // Set while a shutdown or the unload waits for the hang-up thread.
  std::atomic<bool> joiningHangUp_{false};
  std::atomic<int> inCallback_{0};
  std::atomic<qv::UiChannel*> notify_{nullptr};

  // Held while the call handle is being made, so the callback sees it.
  std::mutex callMutex_;
  std::mutex threadMutex_;
  qv::Thread hangUp_;
  std::atomic<std::thread::id> hangUpId_{};

  static std::atomic<CTapiLine*> current_;
};
