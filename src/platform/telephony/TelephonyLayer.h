// The state behind the library's entry points (one per process): the
// applications with their notification paths, the open lines with their
// service threads, the calls, the device snapshot and the tables from the
// settings, the device configurations set by the program, the dialog hooks
// and the test faults. One lock guards it all; it is never held while a
// callback, a dialog hook or a wait for another thread runs.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/telephony/DeviceConfig.h"
#include "platform/telephony/Notifier.h"
#include "platform/telephony/TelephonyApi.h"
#include "platform/telephony/TelephonyStore.h"

namespace qv {

class ModemLine;
struct CallRecord;

class TelephonyLayer {
 public:
  // Never destroyed: service threads may still be finishing at exit.
  static TelephonyLayer& Get();

  LONG Initialize(HLINEAPP* app, LINECALLBACK callback, const char* appName, DWORD* numDevices);
  LONG Shutdown(HLINEAPP app);
  LONG NegotiateVersion(HLINEAPP app, DWORD device, DWORD low, DWORD high, DWORD* version);
  LONG GetDevCaps(HLINEAPP app, DWORD device, DWORD version, LineDevCaps* caps);
  LONG GetAddressCaps(HLINEAPP app, DWORD device, DWORD address, DWORD version, LineAddressCaps* caps);
  LONG GetIcon(DWORD device, const char* deviceClass, DWORD* icon);
  LONG Open(HLINEAPP app, DWORD device, HLINE* line, DWORD version, uintptr_t instance, DWORD privileges,
            DWORD mediaModes);
  LONG Close(HLINE line);
  LONG SetStatusMessages(HLINE line, DWORD lineStates, DWORD addressStates);
  LONG GetAddressStatus(HLINE line, DWORD address, LineAddressStatus* status);
  LONG GetDevConfig(DWORD device, VarString* config, const char* deviceClass);
  LONG SetDevConfig(DWORD device, const void* config, DWORD size, const char* deviceClass);
  LONG ConfigDialogEdit(DWORD device, uintptr_t owner, const char* deviceClass, const void* in, DWORD size,
                        VarString* out);
  LONG MakeCall(HLINE line, HCALL* call, const char* address, const LineCallParams* params);
  LONG Drop(HCALL call);
  LONG DeallocateCall(HCALL call);
  LONG GetCallStatus(HCALL call, LineCallStatus* status);
  LONG GetID(HLINE line, DWORD address, HCALL call, DWORD select, VarString* id, const char* deviceClass);
  LONG GetTranslateCaps(HLINEAPP app, DWORD version, LineTranslateCaps* caps);
  LONG SetCurrentLocation(HLINEAPP app, DWORD location);
  LONG TranslateAddress(HLINEAPP app, DWORD version, const char* address, LineTranslateOutput* out);
  LONG TranslateDialog(HLINEAPP app, DWORD device, DWORD version, uintptr_t owner, const char* address);
  LONG GetCountry(DWORD country, DWORD version, LineCountryList* list);

  void SetDialogHooks(const TelephonyDialogHooks* hooks);
  LONG RescanDevices();
  void SetFaults(const TelephonyFaults* faults);
  LONG InjectReinit(DWORD message, DWORD param1);
  LONG InjectLineDevState(HLINE line, DWORD state);
  LONG InjectClose(HLINE line);
  LONG InjectDeviceGone(DWORD device);

  // For the lines' service threads (the caller holds mutex()).
  std::mutex& mutex() { return mutex_; }
  void PostLocked(HLINEAPP app, const Notifier::Message& m);
  // The line ends under the application: LINE_CLOSE, handles forgotten.
  void EndLineLocked(ModemLine& line);
  bool TakeLostDropReplyLocked();
  DWORD slowModemMsLocked() const { return faults_.slowModemMs; }
  DWORD NextRequestLocked();

 private:
  struct App {
    std::shared_ptr<Notifier> notifier;
    std::string name;
    bool reinit = false;
    std::set<HLINE> lines;
  };

  TelephonyLayer() = default;

  // Reads the settings again when no application is open; FALSE when the file is damaged.
  bool RefreshLocked();
  LONG CheckAppLocked(HLINEAPP app, bool allowNone) const;
  LONG CheckDeviceLocked(DWORD device) const;
  // 0 when the device can be used now, else LINEERR_NODEVICE.
  LONG DeviceUsableLocked(DWORD device) const;
  bool DeviceInCallLocked(const std::string& path) const;
  DeviceConfig ConfigForLocked(DWORD device) const;
  const TelephonyLocation* CurrentLocationLocked() const;
  // Takes the line out of the tables; the caller stops its thread.
  std::shared_ptr<ModemLine> DetachLineLocked(HLINE line);
  HLINE NewHandleLocked() { return nextHandle_++; }

  std::mutex mutex_;
  std::unique_ptr<TelephonyStore> store_;
  std::vector<TelephonyDevice> devices_;
  std::map<HLINEAPP, App> apps_;
  std::map<HLINE, std::shared_ptr<ModemLine>> lines_;
  std::map<HCALL, std::shared_ptr<CallRecord>> calls_;
  std::map<uint32_t, DeviceConfig> configs_;  // by permanent line id
  std::string configsPath_;                   // the settings file they belong to
  std::set<uint32_t> goneDevices_;            // by permanent line id
  TelephonyFaults faults_{};
  TelephonyDialogHooks hooks_{};
  bool haveHooks_ = false;
  uint32_t nextHandle_ = 1;
  DWORD nextRequest_ = 1;

  friend class ModemLine;
};

}  // namespace qv
