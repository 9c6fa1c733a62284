/*
 * Implements a telephony API over modem ttys: applications, lines and calls are handles kept in
 * maps, and device ids are indexes into devices_. Public methods check arguments and take mutex_;
 * helpers ending in Locked expect it to be held already. Work that can block, such as opening a
 * port, running a dialog or waiting for a line to stop, is done with the mutex released, so
 * whatever was looked up before is looked up again afterwards. MakeCall and Drop only queue work
 * and wake the line, returning a positive request id. Programs are told of events through a
 * Notifier held per application.
 */
#include "platform/telephony/TelephonyLayer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>

#include "platform/telephony/AddressTranslator.h"
#include "platform/telephony/LayerClock.h"
#include "platform/telephony/ModemLine.h"
#include "platform/telephony/VarImage.h"

namespace qv {
namespace {

// How long a shutdown waits for a callback that is still running.
constexpr uint32_t kCallbackWaitMs = 3000;
// What a dialog hook may give back.
constexpr DWORD kHookBuffer = 4096;
// Counts the address alone, so a string of 120 characters passes IsDialable and one of 121 is
// refused.
constexpr size_t kMaxDialable = 120;

// What GetDevCaps reports as possible. Which states a line's program is told about is a separate
// choice, made through SetStatusMessages.
constexpr DWORD kLineStates = LINEDEVSTATE_OTHER | LINEDEVSTATE_CONNECTED | LINEDEVSTATE_DISCONNECTED |
                              LINEDEVSTATE_INSERVICE | LINEDEVSTATE_OUTOFSERVICE | LINEDEVSTATE_MAINTENANCE |
                              LINEDEVSTATE_OPEN | LINEDEVSTATE_CLOSE | LINEDEVSTATE_REINIT;

// Both ends are included. It guards the calls that take a version already agreed on in
// NegotiateVersion.
bool VersionOk(DWORD v) { return v >= kTelephonyVersionLow && v <= kTelephonyVersionHigh; }

// A null class gives false, so the configuration calls refuse it, whereas GetIcon accepts null.
bool IsModemClass(const char* c) { return c && std::strcmp(c, "comm/datamodem") == 0; }

// What may follow "ATD" + T/P: digits and the dial modifiers, nothing that
// ends the command or starts another.
bool IsDialable(const char* s) {
  size_t n = std::strlen(s);
  if (n == 0 || n > kMaxDialable) return false;
  for (size_t i = 0; i < n; ++i) {
    // strchr also matches the terminating zero, but i stops at strlen, so that match cannot let a
    // character through.
    if (!std::strchr("0123456789*#,WwPpTt!@ABCDabcd -()", s[i])) return false;
  }
  return true;
}

// stat follows symbolic links, so a link whose target has gone counts as a missing device.
bool PathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

// The object is allocated once and not deleted, so it outlives static destructors and threads that
// still use it while the process exits. Initialization of a local static is thread-safe in C++.
TelephonyLayer& TelephonyLayer::Get() {
  static TelephonyLayer* layer = new TelephonyLayer;
  return *layer;
}

// ---------------------------------------------------------------------------
// Helpers

bool TelephonyLayer::RefreshLocked() {
  if (!apps_.empty() && store_) return true;
  auto store = std::make_unique<TelephonyStore>(TelephonyStore::DefaultPath());
  bool ok = store->Load();
  // Configurations set by the program belong to the devices of one settings file.
  if (store->path() != configsPath_) {
    configs_.clear();
    configsPath_ = store->path();
  }
  // The new store is installed even when Load failed, so store_ is not null after this method,
  // whatever it returns. Callers that ignore the result rely on that.
  store_ = std::move(store);
  if (apps_.empty()) devices_ = store_->devices();
  return ok;
}

// An unknown handle is reported before a pending reinit. With allowNone, handle 0 passes, which
// lets the location and translation calls work without Initialize. Shutdown and Close don't go
// through this check, so a program told to reinit can still clean up.
LONG TelephonyLayer::CheckAppLocked(HLINEAPP app, bool allowNone) const {
  if (app == 0 && allowNone) return 0;
  auto it = apps_.find(app);
  if (it == apps_.end()) return LINEERR_INVALAPPHANDLE;
  if (it->second.reinit) return LINEERR_REINIT;
  return 0;
}

// Run this before DeviceUsableLocked or ConfigForLocked, since both index devices_ without
// checking the range. With two devices, ids 0 and 1 pass and 2 gives LINEERR_BADDEVICEID.
LONG TelephonyLayer::CheckDeviceLocked(DWORD device) const {
  return device < devices_.size() ? 0 : LINEERR_BADDEVICEID;
}

// The path is looked up on disk each time, so an unplugged modem is noticed without a rescan.
// Devices marked as gone are matched by permanent id, which does not depend on their position in
// the list.
LONG TelephonyLayer::DeviceUsableLocked(DWORD device) const {
  const TelephonyDevice& d = devices_[device];
  if (!d.valid || goneDevices_.count(d.defaults.permanentLineId) || !PathExists(d.path)) return LINEERR_NODEVICE;
  return 0;
}

// Compares tty paths and not device ids, so two configured devices that share one tty also exclude
// each other.
bool TelephonyLayer::DeviceInCallLocked(const std::string& path) const {
  for (const auto& [h, line] : lines_) {
    if (line->device.path == path && line->ActiveCallLocked()) return true;
  }
  return false;
}

// Settings given through SetDevConfig win over those from the file. The result is a copy, so a
// call that has taken its settings is not affected by a later change.
DeviceConfig TelephonyLayer::ConfigForLocked(DWORD device) const {
  const TelephonyDevice& d = devices_[device];
  auto it = configs_.find(d.defaults.permanentLineId);
  return it != configs_.end() ? it->second : d.defaults;
}

// The pointer belongs to store_, so use it only while the mutex is held and before anything
// replaces or reloads the store.
const TelephonyLocation* TelephonyLayer::CurrentLocationLocked() const {
  return store_ ? store_->FindLocation(store_->currentLocationId()) : nullptr;
}

// A message for an application that has already shut down is dropped silently.
void TelephonyLayer::PostLocked(HLINEAPP app, const Notifier::Message& m) {
  auto it = apps_.find(app);
  if (it != apps_.end()) it->second.notifier->Post(m);
}

// Ends a line from the layer's side: the program gets LINE_CLOSE and its line and call handles
// stop working at once. Nothing here waits for the line to stop, unlike in Close. The caller needs
// its own reference to the line, since the map's reference is given up here.
void TelephonyLayer::EndLineLocked(ModemLine& line) {
  // Not tied to the line, so that nothing purges it.
  PostLocked(line.app, {line.handle, LINE_CLOSE, line.instance, 0, 0, 0, 0});
  for (const auto& c : line.calls) calls_.erase(c->handle);
  line.calls.clear();
  auto app = apps_.find(line.app);
  if (app != apps_.end()) app->second.lines.erase(line.handle);
  line.closing = true;
  lines_.erase(line.handle);  // last: it may hold the last reference but one
}

// Takes the line out of all the maps first, so a second Close of the same handle gets
// LINEERR_INVALLINEHANDLE, and purges the notifications tied to it. The caller gets the reference
// and must call Wake and WaitStopped on it after releasing the mutex.
std::shared_ptr<ModemLine> TelephonyLayer::DetachLineLocked(HLINE handle) {
  auto it = lines_.find(handle);
  if (it == lines_.end()) return nullptr;
  std::shared_ptr<ModemLine> line = it->second;
  lines_.erase(it);
  line->closing = true;
  for (const auto& c : line->calls) calls_.erase(c->handle);
  auto app = apps_.find(line->app);
  if (app != apps_.end()) {
    app->second.lines.erase(handle);
    app->second.notifier->Purge(handle);
  }
  return line;
}

// A positive count is used up one reply at a time, zero means off, and a negative count stays in
// force until SetFaults changes it. With 2, the first two calls return true and the third returns
// false.
bool TelephonyLayer::TakeLostDropReplyLocked() {
  if (faults_.loseDropReplies == 0) return false;
  if (faults_.loseDropReplies > 0) --faults_.loseDropReplies;
  return true;
}

DWORD TelephonyLayer::NextRequestLocked() {
  DWORD r = nextRequest_++;
  // Ids are returned as a LONG beside the error codes, so they must stay positive: after
  // 0x7FFFFFFF is handed out the counter goes back to 1 and not on to 0x80000000, which would turn
  // negative.
  if (nextRequest_ > 0x7FFFFFFF) nextRequest_ = 1;
  return r;
}

// ---------------------------------------------------------------------------
// Applications

LONG TelephonyLayer::Initialize(HLINEAPP* app, LINECALLBACK callback, const char* appName, DWORD* numDevices) {
  if (!app || !callback || !numDevices) return LINEERR_INVALPOINTER;
  std::lock_guard lock(mutex_);
  // While one application still has to reinit, new ones are refused. Once the last of them has
  // shut down, apps_ is empty and RefreshLocked loads the new device list.
  for (const auto& [h, a] : apps_) {
    if (a.reinit) return LINEERR_REINIT;
  }
  if (!RefreshLocked()) return LINEERR_INIFILECORRUPT;
  if (devices_.empty()) return LINEERR_NODEVICE;
  auto notifier = std::make_shared<Notifier>(callback);
  // Started before the application is registered, so a failure leaves no half-made entry in apps_
  // and the output arguments untouched.
  if (!notifier->Start()) return LINEERR_RESOURCEUNAVAIL;
  HLINEAPP handle = NewHandleLocked();
  App& a = apps_[handle];
  a.notifier = std::move(notifier);
  a.name = appName ? appName : "";
  *app = handle;
  *numDevices = static_cast<DWORD>(devices_.size());
  return 0;
}

// Works in two steps: under the mutex it detaches the lines and removes the application, then it
// waits with the mutex free. The handle is therefore invalid to other threads before the waiting
// starts.
LONG TelephonyLayer::Shutdown(HLINEAPP app) {
  std::vector<std::shared_ptr<ModemLine>> lines;
  std::shared_ptr<Notifier> notifier;
  {
    std::lock_guard lock(mutex_);
    auto it = apps_.find(app);
    if (it == apps_.end()) return LINEERR_INVALAPPHANDLE;
    // Iterates over a copy of the set, because DetachLineLocked erases each handle from the
    // application's own set and would invalidate the iterator.
    for (HLINE h : std::set<HLINE>(it->second.lines)) {
      if (auto line = DetachLineLocked(h)) lines.push_back(std::move(line));
    }
    notifier = it->second.notifier;
    apps_.erase(it);
  }
  // The mutex is free here, so anything a line still has to do under it can finish; waiting with
  // it held could deadlock.
  for (auto& line : lines) {
    line->Wake();
    line->WaitStopped();
  }
  // Comes after the lines have stopped, so they are done before their notifier goes. The wait has
  // a limit, and a callback that is still running may call into this class, as the mutex is not
  // held.
  notifier->Stop(LayerClock::Scaled(kCallbackWaitMs));
  return 0;
}

// ---------------------------------------------------------------------------
// Devices

LONG TelephonyLayer::NegotiateVersion(HLINEAPP app, DWORD device, DWORD low, DWORD high, DWORD* version) {
  if (!version) return LINEERR_INVALPOINTER;
  std::lock_guard lock(mutex_);
  if (LONG e = CheckAppLocked(app, false)) return e;
  if (LONG e = CheckDeviceLocked(device)) return e;
  // Intersects the program's range with the supported one and answers with the top of the overlap.
  // If the program's high lies above kTelephonyVersionHigh, the answer is kTelephonyVersionHigh;
  // if the ranges do not meet, from ends up above to.
  DWORD from = std::max(low, kTelephonyVersionLow), to = std::min(high, kTelephonyVersionHigh);
  if (from > to) return LINEERR_INCOMPATIBLEAPIVERSION;
  *version = to;
  return 0;
}

LONG TelephonyLayer::GetDevCaps(HLINEAPP app, DWORD device, DWORD version, LineDevCaps* caps) {
  if (!caps) return LINEERR_INVALPOINTER;
  std::lock_guard lock(mutex_);
  if (LONG e = CheckAppLocked(app, false)) return e;
  if (LONG e = CheckDeviceLocked(device)) return e;
  if (!VersionOk(version)) return LINEERR_INCOMPATIBLEAPIVERSION;
  if (LONG e = DeviceUsableLocked(device)) return e;
  const TelephonyDevice& d = devices_[device];
  VarImage<LineDevCaps> img;
  LineDevCaps& h = img.head();
  h.permanentLineId = d.defaults.permanentLineId;
  h.stringFormat = LINESTRINGFORMAT_ASCII;
  h.numAddresses = 1;
  // Taken from the settings in force, so a speed set through SetDevConfig shows up here at once.
  h.maxDataRate = ConfigForLocked(device).speed;
  h.bearerModes = LINEBEARERMODE_VOICE;
  h.mediaModes = LINEMEDIAMODE_DATAMODEM;
  h.lineFeatures = LINEFEATURE_MAKECALL;
  h.lineStates = kLineStates;
  img.FreezeFixedPart();
  if (d.hasName) img.AppendString(d.lineName, &LineDevCaps::lineNameSize, &LineDevCaps::lineNameOffset);
  return img.CopyTo(caps);
}

LONG TelephonyLayer::GetAddressCaps(HLINEAPP app, DWORD device, DWORD address, DWORD version, LineAddressCaps* caps) {
  if (!caps) return LINEERR_INVALPOINTER;
  std::lock_guard lock(mutex_);
  if (LONG e = CheckAppLocked(app, false)) return e;
  if (LONG e = CheckDeviceLocked(device)) return e;
  if (!VersionOk(version)) return LINEERR_INCOMPATIBLEAPIVERSION;
  // Each device has a single address, number 0, matching numAddresses in GetDevCaps.
  if (address != 0) return LINEERR_INVALADDRESSID;
  if (LONG e = DeviceUsableLocked(device)) return e;
  VarImage<LineAddressCaps> img;
  LineAddressCaps& h = img.head();
  h.lineDeviceId = device;
  h.maxNumActiveCalls = 1;
  h.addressFeatures = LINEADDRFEATURE_MAKECALL;
  h.callFeatures = LINECALLFEATURE_DROP;
  img.FreezeFixedPart();
  return img.CopyTo(caps);
}

LONG TelephonyLayer::GetIcon(DWORD device, const char* deviceClass, DWORD* icon) {
  if (!icon) return LINEERR_INVALPOINTER;
  // A null class is accepted and treated like the two known ones.
  if (deviceClass && std::strcmp(deviceClass, "comm") != 0 && std::strcmp(deviceClass, "comm/datamodem") != 0)
    return LINEERR_INVALDEVICECLASS;
  std::lock_guard lock(mutex_);
  RefreshLocked();
  if (LONG e = CheckDeviceLocked(device)) return e;
  *icon = kTelephonyIconComm;
  return 0;
}

LONG TelephonyLayer::GetDevConfig(DWORD device, VarString* config, const char* deviceClass) {
  if (!config) return LINEERR_INVALPOINTER;
  if (!IsModemClass(deviceClass)) return LINEERR_INVALDEVICECLASS;
  std::lock_guard lock(mutex_);
  if (!RefreshLocked()) return LINEERR_INIFILECORRUPT;
  if (LONG e = CheckDeviceLocked(device)) return e;
  // Only the entry's own validity counts here, not whether the tty exists, so settings can be read
  // and edited while the modem is unplugged.
  if (!devices_[device].valid) return LINEERR_NODEVICE;
  std::string blob = ConfigForLocked(device).Format();
  VarImage<VarString> img;
  img.head().stringFormat = LINESTRINGFORMAT_BINARY;
  img.FreezeFixedPart();
  // The right side of an assignment is evaluated first since C++17, so head() is fetched after
  // Append has run and no reference to the head is held across it.
  img.head().stringOffset = img.Append(blob.data(), blob.size());
  img.head().stringSize = static_cast<DWORD>(blob.size());
  return img.CopyTo(config);
}

LONG TelephonyLayer::SetDevConfig(DWORD device, const void* config, DWORD size, const char* deviceClass) {
  if (!config && size) return LINEERR_INVALPOINTER;
  if (!IsModemClass(deviceClass)) return LINEERR_INVALDEVICECLASS;
  // Parsed before the mutex is taken, but a bad block is reported only after the settings file and
  // device id have been checked, so those errors come first.
  std::optional<DeviceConfig> parsed = DeviceConfig::Parse(config, size);
  std::lock_guard lock(mutex_);
  if (!RefreshLocked()) return LINEERR_INIFILECORRUPT;
  if (LONG e = CheckDeviceLocked(device)) return e;
  const TelephonyDevice& d = devices_[device];
  // The block carries the permanent id of the device it was made for. Requiring a match keeps one
  // modem's settings from being applied to another.
  if (!parsed || parsed->permanentLineId != d.defaults.permanentLineId) return LINEERR_INVALPARAM;
  // Held in memory under the permanent id, so it follows the device if a rescan moves it. A call
  // in progress keeps the settings it copied in MakeCall; the next call uses these.
  configs_[d.defaults.permanentLineId] = *parsed;
  return 0;
}

// Edits a block and hands the result back without storing it: the program must pass it to
// SetDevConfig for it to take effect. The hook runs without the mutex, so other telephony calls go
// on while the dialog is open.
LONG TelephonyLayer::ConfigDialogEdit(DWORD device, uintptr_t owner, const char* deviceClass, const void* in,
                                      DWORD size, VarString* out) {
  if (!out || (!in && size)) return LINEERR_INVALPOINTER;
  if (!IsModemClass(deviceClass)) return LINEERR_INVALDEVICECLASS;
  std::optional<DeviceConfig> parsed = DeviceConfig::Parse(in, size);
  TelephonyDialogHooks hooks{};
  bool haveHooks;
  uint32_t permanentId;
  {
    std::lock_guard lock(mutex_);
    if (!RefreshLocked()) return LINEERR_INIFILECORRUPT;
    if (LONG e = CheckDeviceLocked(device)) return e;
    permanentId = devices_[device].defaults.permanentLineId;
    if (!parsed || parsed->permanentLineId != permanentId) return LINEERR_INVALPARAM;
    // Copied so that SetDialogHooks can replace the hooks during the dialog without changing the
    // ones in use here.
    hooks = hooks_;
    haveHooks = haveHooks_ && hooks_.editConfig;
  }
  // Without an edit hook the program's block goes back byte for byte, not in the form Format would
  // write.
  std::string result(static_cast<const char*>(in), size);
  if (haveHooks) {
    std::string canonical = parsed->Format();
    std::string buffer(kHookBuffer, '\0');
    DWORD outSize = 0;
    LONG rc = hooks.editConfig(hooks.context, owner, device, canonical.c_str(), static_cast<DWORD>(canonical.size()),
                               buffer.data(), kHookBuffer, &outSize);
    if (rc != 0) return rc;
    // The size comes from the hook, so it is checked against the buffer before Parse reads that
    // many bytes. Exactly kHookBuffer is still accepted.
    if (outSize > kHookBuffer) return LINEERR_OPERATIONFAILED;
    std::optional<DeviceConfig> edited = DeviceConfig::Parse(buffer.data(), outSize);
    // The dialog may change settings but not the identity of the device, or SetDevConfig would
    // later refuse the block.
    if (!edited || edited->permanentLineId != permanentId) return LINEERR_OPERATIONFAILED;
    result = edited->Format();
  }
  VarImage<VarString> img;
  img.head().stringFormat = LINESTRINGFORMAT_BINARY;
  img.FreezeFixedPart();
  img.head().stringOffset = img.Append(result.data(), result.size());
  img.head().stringSize = static_cast<DWORD>(result.size());
  return img.CopyTo(out);
}

// ---------------------------------------------------------------------------
// Lines

LONG TelephonyLayer::Open(HLINEAPP app, DWORD device, HLINE* line, DWORD version, uintptr_t instance, DWORD privileges,
                          DWORD mediaModes) {
  if (!line) return LINEERR_INVALPOINTER;
  std::string path;
  {
    std::lock_guard lock(mutex_);
    if (LONG e = CheckAppLocked(app, false)) return e;
    if (LONG e = CheckDeviceLocked(device)) return e;
    if (!VersionOk(version)) return LINEERR_INCOMPATIBLEAPIVERSION;
    constexpr DWORD kPrivileges = LINECALLPRIVILEGE_NONE | LINECALLPRIVILEGE_MONITOR | LINECALLPRIVILEGE_OWNER;
    // At least one privilege bit is required and unknown bits are refused. Zero media modes, by
    // contrast, passes the next check.
    if (privileges == 0 || (privileges & ~kPrivileges)) return LINEERR_INVALPARAM;
    if (mediaModes & ~LINEMEDIAMODE_DATAMODEM) return LINEERR_INVALMEDIAMODE;
    if (LONG e = DeviceUsableLocked(device)) return e;
    path = devices_[device].path;
    // Only a call in progress blocks the open. Several lines may be open on one tty as long as
    // none of them has an active call.
    if (DeviceInCallLocked(path)) return LINEERR_ALLOCATED;
  }
  // Another program holding the tty: the device is in use.
  if (LONG e = ModemPort::Probe(path)) return e;

  // The mutex was free during the probe, so the application may have shut down and the device list
  // may have become shorter. Both are checked again before devices_ is indexed.
  std::lock_guard lock(mutex_);
  if (LONG e = CheckAppLocked(app, false)) return e;
  if (device >= devices_.size()) return LINEERR_BADDEVICEID;
  HLINE handle = NewHandleLocked();
  auto l = std::make_shared<ModemLine>(*this, handle, app, device, devices_[device], instance);
  // Started before it is entered in the maps, so on failure nothing has to be undone and the
  // program gets no handle.
  if (LONG e = l->Start()) return e;
  lines_[handle] = l;
  // The check above was made under this same lock, so the entry exists and operator[] does not
  // create an empty application.
  apps_[app].lines.insert(handle);
  *line = handle;
  return 0;
}

// The handle is invalid as soon as the mutex is released, and the method returns only after the
// line has stopped. Its calls are removed along with it, whatever state they are in.
LONG TelephonyLayer::Close(HLINE handle) {
  std::shared_ptr<ModemLine> line;
  {
    std::lock_guard lock(mutex_);
    line = DetachLineLocked(handle);
    if (!line) return LINEERR_INVALLINEHANDLE;
  }
  line->Wake();
  line->WaitStopped();
  return 0;
}

LONG TelephonyLayer::SetStatusMessages(HLINE handle, DWORD lineStates, DWORD addressStates) {
  std::lock_guard lock(mutex_);
  auto it = lines_.find(handle);
  if (it == lines_.end()) return LINEERR_INVALLINEHANDLE;
  // Both masks are replaced, not added to, so a program has to pass the full set it wants each
  // time.
  it->second->lineStates = lineStates;
  it->second->addressStates = addressStates;
  return 0;
}

LONG TelephonyLayer::GetAddressStatus(HLINE handle, DWORD address, LineAddressStatus* status) {
  if (!status) return LINEERR_INVALPOINTER;
  std::lock_guard lock(mutex_);
  auto it = lines_.find(handle);
  if (it == lines_.end()) return LINEERR_INVALLINEHANDLE;
  if (address != 0) return LINEERR_INVALADDRESSID;
  bool busy = it->second->ActiveCallLocked() != nullptr;
  VarImage<LineAddressStatus> img;
  img.head().numInUse = 1;
  img.head().numActiveCalls = busy ? 1 : 0;
  // A new call is offered only when the line is idle and its device is still there, in step with
  // the refusals in MakeCall.
  img.head().addressFeatures = busy || it->second->gone ? 0 : LINEADDRFEATURE_MAKECALL;
  img.FreezeFixedPart();
  return img.CopyTo(status);
}

// Answers with the tty path, preceded for "comm/datamodem" by a 32-bit descriptor. That descriptor
// is -1 when a line or address was asked for and no port is open; asking by call fails instead if
// its port is not open.
LONG TelephonyLayer::GetID(HLINE handle, DWORD address, HCALL callHandle, DWORD select, VarString* id,
                           const char* deviceClass) {
  if (!id || !deviceClass) return LINEERR_INVALPOINTER;
  const bool modem = std::strcmp(deviceClass, "comm/datamodem") == 0;
  if (!modem && std::strcmp(deviceClass, "comm") != 0) return LINEERR_INVALDEVICECLASS;
  std::lock_guard lock(mutex_);
  std::shared_ptr<ModemLine> line;
  int fd = -1;
  if (select == LINECALLSELECT_CALL) {
    auto c = calls_.find(callHandle);
    if (c == calls_.end()) return LINEERR_INVALCALLHANDLE;
    fd = c->second->port.fd();
    if (fd < 0) return LINEERR_INVALCALLSTATE;
    // at() relies on calls being removed from calls_ together with their line, as EndLineLocked
    // and DetachLineLocked do. Removing a line without its calls would make it throw.
    line = lines_.at(c->second->line);
  } else if (select == LINECALLSELECT_LINE || select == LINECALLSELECT_ADDRESS) {
    auto l = lines_.find(handle);
    if (l == lines_.end()) return LINEERR_INVALLINEHANDLE;
    if (select == LINECALLSELECT_ADDRESS && address != 0) return LINEERR_INVALADDRESSID;
    line = l->second;
    if (auto c = line->ActiveCallLocked()) fd = c->port.fd();
  } else {
    return LINEERR_INVALCALLSELECT;
  }
  const std::string& name = line->device.path;
  VarImage<VarString> img;
  img.head().stringFormat = modem ? LINESTRINGFORMAT_BINARY : LINESTRINGFORMAT_ASCII;
  img.FreezeFixedPart();
  // Reserves the descriptor's four bytes ahead of the path, so the total size is known before any
  // descriptor is duplicated.
  int32_t placeholder = -1;
  DWORD at = modem ? img.Append(&placeholder, sizeof placeholder) : img.Append(nullptr, 0);
  // The terminating zero is part of the answer: a path of 10 characters adds 11 bytes.
  img.Append(name.c_str(), name.size() + 1);
  img.head().stringOffset = at;
  img.head().stringSize = img.size() - at;
  // The duplicate is made only when the answer fits, so a too-small block leaks nothing.
  if (modem && img.Fits(id) && fd >= 0) {
    // The program gets a descriptor of its own, which stays open after the call closes its port.
    // The layer keeps no record of it, so the program has to close it. CLOEXEC keeps it from
    // leaking into programs started later.
    int dup = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (dup < 0) return LINEERR_RESOURCEUNAVAIL;
    int32_t value = dup;
    std::memcpy(img.At<char>(at), &value, sizeof value);
  }
  return img.CopyTo(id);
}

// ---------------------------------------------------------------------------
// Calls

LONG TelephonyLayer::MakeCall(HLINE handle, HCALL* callOut, const char* address, const LineCallParams* params) {
  if (!callOut || !address) return LINEERR_INVALPOINTER;
  if (!IsDialable(address)) return LINEERR_INVALADDRESS;
  if (params) {
    if (params->totalSize < sizeof(LineCallParams)) return LINEERR_INVALCALLPARAMS;
    if (params->mediaMode && params->mediaMode != LINEMEDIAMODE_DATAMODEM) return LINEERR_INVALMEDIAMODE;
    if (params->bearerMode && params->bearerMode != LINEBEARERMODE_VOICE) return LINEERR_INVALCALLPARAMS;
    // Added in 64 bits because a 32-bit sum can wrap: offset 0xFFFFFFF0 plus size 0x20 would
    // become 0x10 and pass the check against totalSize.
    uint64_t end = uint64_t{params->displayableAddressOffset} + params->displayableAddressSize;
    if (params->displayableAddressSize &&
        (params->displayableAddressOffset < sizeof(LineCallParams) || end > params->totalSize))
      return LINEERR_INVALCALLPARAMS;
  }
  auto call = std::make_shared<CallRecord>();
  std::string path;
  {
    std::lock_guard lock(mutex_);
    auto it = lines_.find(handle);
    if (it == lines_.end()) return LINEERR_INVALLINEHANDLE;
    ModemLine& line = *it->second;
    if (LONG e = CheckAppLocked(line.app, false)) return e;
    if (line.ActiveCallLocked()) return LINEERR_CALLUNAVAIL;
    if (line.gone || goneDevices_.count(line.device.defaults.permanentLineId)) return LINEERR_NODEVICE;
    // Settings, escape behaviour and pulse dialing are copied into the call here, so later changes
    // to the device or location do not reach a call already made.
    call->config = ConfigForLocked(line.deviceId);
    call->dialable = address;
    call->dropByEscape = line.device.dropByEscape;
    call->escape = line.device.escape;
    const TelephonyLocation* here = CurrentLocationLocked();
    // Without a current location the call uses tone dialing.
    call->pulse = here && here->pulse;
    path = line.device.path;
  }
  if (LONG e = call->port.Open(path)) return e;
  if (!call->port.Configure(call->config)) return LINEERR_OPERATIONFAILED;

  std::lock_guard lock(mutex_);
  // The port was opened without the mutex, so the line may have been closed or another thread may
  // have made a call on it. Both are checked again, and the call gets a handle only after that.
  auto it = lines_.find(handle);
  if (it == lines_.end()) return LINEERR_INVALLINEHANDLE;
  ModemLine& line = *it->second;
  if (line.ActiveCallLocked()) return LINEERR_CALLUNAVAIL;
  call->handle = NewHandleLocked();
  call->line = handle;
  call->makeRequest = NextRequestLocked();
  calls_[call->handle] = call;
  // The call has to be in both calls_ and line.calls: handles are looked up in the first, and
  // closing the line uses the second to remove them.
  line.calls.push_back(call);
  *callOut = call->handle;
  line.Wake();
  return static_cast<LONG>(call->makeRequest);
}

// Queues the drop and returns its request id at once. Each call to Drop adds an id of its own, so
// repeated drops of a call that is not yet idle are all accepted.
LONG TelephonyLayer::Drop(HCALL handle) {
  std::lock_guard lock(mutex_);
  auto it = calls_.find(handle);
  if (it == calls_.end()) return LINEERR_INVALCALLHANDLE;
  CallRecord& call = *it->second;
  if (call.state == LINECALLSTATE_IDLE) return LINEERR_INVALCALLSTATE;
  DWORD request = NextRequestLocked();
  call.dropRequests.push_back(request);
  lines_.at(call.line)->Wake();
  return static_cast<LONG>(request);
}

LONG TelephonyLayer::DeallocateCall(HCALL handle) {
  std::lock_guard lock(mutex_);
  auto it = calls_.find(handle);
  if (it == calls_.end()) return LINEERR_INVALCALLHANDLE;
  // A call must have reached idle first. Until then the program has to drop it, or close the line,
  // which removes its calls in any state.
  if (it->second->state != LINECALLSTATE_IDLE) return LINEERR_INVALCALLSTATE;
  auto line = lines_.find(it->second->line);
  // The line's reference goes first, because it->second is still needed for the comparison and
  // calls_.erase ends its life.
  if (line != lines_.end()) std::erase(line->second->calls, it->second);
  calls_.erase(it);
  return 0;
}

LONG TelephonyLayer::GetCallStatus(HCALL handle, LineCallStatus* status) {
  if (!status) return LINEERR_INVALPOINTER;
  std::lock_guard lock(mutex_);
  // Zero means no fault, a positive count fails that many queries, and a negative one fails them
  // until SetFaults is called again. The test comes before the handle lookup, so even an unknown
  // handle gets the injected error.
  if (faults_.failCallStatus != 0) {
    if (faults_.failCallStatus > 0) --faults_.failCallStatus;
    return faults_.callStatusError ? faults_.callStatusError : LINEERR_OPERATIONFAILED;
  }
  auto it = calls_.find(handle);
  if (it == calls_.end()) return LINEERR_INVALCALLHANDLE;
  const CallRecord& c = *it->second;
  VarImage<LineCallStatus> img;
  img.head().callState = c.state;
  img.head().callStateMode = c.mode;
  img.head().callPrivilege = LINECALLPRIVILEGE_OWNER;
  // Matches Drop, which refuses a call that is already idle.
  img.head().callFeatures = c.state == LINECALLSTATE_IDLE ? 0 : LINECALLFEATURE_DROP;
  img.FreezeFixedPart();
  return img.CopyTo(status);
}

// ---------------------------------------------------------------------------
// Locations and countries

LONG TelephonyLayer::GetTranslateCaps(HLINEAPP app, DWORD version, LineTranslateCaps* caps) {
  if (!caps) return LINEERR_INVALPOINTER;
  std::lock_guard lock(mutex_);
  if (LONG e = CheckAppLocked(app, true)) return e;
  if (!VersionOk(version)) return LINEERR_INCOMPATIBLEAPIVERSION;
  if (!RefreshLocked()) return LINEERR_INIFILECORRUPT;
  const auto& locations = store_->locations();
  VarImage<LineTranslateCaps> img;
  img.head().numLocations = static_cast<DWORD>(locations.size());
  img.head().currentLocationId = store_->currentLocationId();
  img.FreezeFixedPart();
  // Reserves the whole entry array first, aligned for the struct, so the entries are contiguous
  // and the strings follow them. With three locations, three entries come before the first name.
  DWORD list = img.Append(nullptr, sizeof(LineLocationEntry) * locations.size(), alignof(LineLocationEntry));
  img.head().locationListOffset = list;
  img.head().locationListSize = static_cast<DWORD>(sizeof(LineLocationEntry) * locations.size());
  for (size_t i = 0; i < locations.size(); ++i) {
    const TelephonyLocation& l = locations[i];
    const TelephonyCountry* country = store_->FindCountry(l.countryId);
    DWORD name = img.Append(l.name.c_str(), l.name.size() + 1);
    DWORD area = img.Append(l.areaCode.c_str(), l.areaCode.size() + 1);
    DWORD prefix = img.Append(l.outsidePrefix.c_str(), l.outsidePrefix.size() + 1);
    LineLocationEntry e{};
    e.permanentLocationId = l.id;
    e.locationNameSize = static_cast<DWORD>(l.name.size() + 1);
    e.locationNameOffset = name;
    e.countryId = l.countryId;
    // A location whose country is not in the store is still listed, with country code 0.
    e.countryCode = country ? country->code : 0;
    e.areaCodeSize = static_cast<DWORD>(l.areaCode.size() + 1);
    e.areaCodeOffset = area;
    e.outsidePrefixSize = static_cast<DWORD>(l.outsidePrefix.size() + 1);
    e.outsidePrefixOffset = prefix;
    e.options = l.pulse ? LINELOCATIONOPTION_PULSEDIAL : 0;
    // The slot is found from its offset after the strings were appended, so no pointer into the
    // image is kept across an Append.
    std::memcpy(img.At<char>(list + static_cast<DWORD>(i * sizeof e)), &e, sizeof e);
  }
  return img.CopyTo(caps);
}

LONG TelephonyLayer::SetCurrentLocation(HLINEAPP app, DWORD location) {
  std::lock_guard lock(mutex_);
  if (LONG e = CheckAppLocked(app, true)) return e;
  if (!RefreshLocked()) return LINEERR_INIFILECORRUPT;
  // Checked first so that an unknown id is told apart from a failure to store the choice.
  if (!store_->FindLocation(location)) return LINEERR_INVALLOCATION;
  return store_->SetCurrentLocation(location) ? 0 : LINEERR_OPERATIONFAILED;
}

LONG TelephonyLayer::TranslateAddress(HLINEAPP app, DWORD version, const char* address, LineTranslateOutput* out) {
  if (!address || !out) return LINEERR_INVALPOINTER;
  std::lock_guard lock(mutex_);
  if (LONG e = CheckAppLocked(app, true)) return e;
  if (!VersionOk(version)) return LINEERR_INCOMPATIBLEAPIVERSION;
  if (!RefreshLocked()) return LINEERR_INIFILECORRUPT;
  Translation t;
  if (LONG e = AddressTranslator::Translate(address, CurrentLocationLocked(), store_->countries(), &t)) return e;
  VarImage<LineTranslateOutput> img;
  img.head().currentCountry = t.currentCountryCode;
  img.head().destCountry = t.destCountryCode;
  img.head().translateResults = t.results;
  img.FreezeFixedPart();
  img.AppendString(t.dialable, &LineTranslateOutput::dialableStringSize, &LineTranslateOutput::dialableStringOffset);
  img.AppendString(t.displayable, &LineTranslateOutput::displayableStringSize,
                   &LineTranslateOutput::displayableStringOffset);
  return img.CopyTo(out);
}

// Runs the location dialog without the mutex, on copies of the hooks and the file path. With no
// hook set it does nothing and reports success.
LONG TelephonyLayer::TranslateDialog(HLINEAPP app, DWORD device, DWORD version, uintptr_t owner, const char* address) {
  TelephonyDialogHooks hooks{};
  std::string path;
  {
    std::lock_guard lock(mutex_);
    if (LONG e = CheckAppLocked(app, true)) return e;
    if (!VersionOk(version)) return LINEERR_INCOMPATIBLEAPIVERSION;
    RefreshLocked();
    if (!haveHooks_ || !hooks_.translateDialog) return 0;
    hooks = hooks_;
    path = store_->path();
  }
  LONG rc = hooks.translateDialog(hooks.context, owner, device, address ? address : "", path.c_str());
  // The file is read again whatever the hook returned, and a failed read replaces the hook's
  // result. The path is compared because another thread may have installed a different store
  // during the dialog.
  std::lock_guard lock(mutex_);
  // The dialog edited the file: read the locations again (the devices stay
  // as they are while applications are open).
  if (store_ && store_->path() == path && !store_->Load()) return LINEERR_INIFILECORRUPT;
  return rc;
}

LONG TelephonyLayer::GetCountry(DWORD country, DWORD version, LineCountryList* list) {
  if (!list) return LINEERR_INVALPOINTER;
  std::lock_guard lock(mutex_);
  if (!VersionOk(version)) return LINEERR_INCOMPATIBLEAPIVERSION;
  if (!RefreshLocked()) return LINEERR_INIFILECORRUPT;
  std::vector<const TelephonyCountry*> chosen;
  for (const auto& c : store_->countries()) {
    // Country 0 selects the whole list. The pointers refer into store_ and stay good because the
    // mutex is held to the end.
    if (country == 0 || c.id == country) chosen.push_back(&c);
  }
  if (country != 0 && chosen.empty()) return LINEERR_INVALCOUNTRYCODE;
  VarImage<LineCountryList> img;
  img.head().numCountries = static_cast<DWORD>(chosen.size());
  img.FreezeFixedPart();
  DWORD listAt = img.Append(nullptr, sizeof(LineCountryEntry) * chosen.size(), alignof(LineCountryEntry));
  img.head().countryListOffset = listAt;
  img.head().countryListSize = static_cast<DWORD>(sizeof(LineCountryEntry) * chosen.size());
  for (size_t i = 0; i < chosen.size(); ++i) {
    LineCountryEntry e{};
    e.countryId = chosen[i]->id;
    e.countryCode = chosen[i]->code;
    // Chains the entries by id and ends with 0: if countries 1, 44 and 49 are chosen, their next
    // ids are 44, 49 and 0.
    e.nextCountryId = i + 1 < chosen.size() ? chosen[i + 1]->id : 0;
    e.countryNameSize = static_cast<DWORD>(chosen[i]->name.size() + 1);
    e.countryNameOffset = img.Append(chosen[i]->name.c_str(), chosen[i]->name.size() + 1);
    std::memcpy(img.At<char>(listAt + static_cast<DWORD>(i * sizeof e)), &e, sizeof e);
  }
  return img.CopyTo(list);
}

// ---------------------------------------------------------------------------
// Hooks, rescans and seams

void TelephonyLayer::SetDialogHooks(const TelephonyDialogHooks* hooks) {
  std::lock_guard lock(mutex_);
  haveHooks_ = hooks != nullptr;
  // The struct is copied, but its context pointer is passed on as it is. A dialog already running
  // uses its own copy, so the context must stay valid until that dialog returns, even after the
  // hooks are cleared.
  hooks_ = hooks ? *hooks : TelephonyDialogHooks{};
}

// Reads the settings file while applications may be open. If the known devices keep their
// positions, new ones are added at the end and announced; otherwise the applications must reinit.
// From A, B to A, B, C, device C becomes id 2 and LINE_CREATE carries 2; from A, B to B, C, a
// reinit follows.
LONG TelephonyLayer::RescanDevices() {
  std::lock_guard lock(mutex_);
  if (apps_.empty()) return RefreshLocked() ? 0 : LINEERR_INIFILECORRUPT;
  auto store = std::make_unique<TelephonyStore>(TelephonyStore::DefaultPath());
  if (!store->Load()) return LINEERR_INIFILECORRUPT;
  // Refers into the object that store owns. Moving the unique_ptr into store_ below does not move
  // that object, so the reference stays valid.
  const auto& fresh = store->devices();
  bool appended = fresh.size() >= devices_.size();
  for (size_t i = 0; appended && i < devices_.size(); ++i) {
    appended =
        fresh[i].defaults.permanentLineId == devices_[i].defaults.permanentLineId && fresh[i].path == devices_[i].path;
  }
  store_ = std::move(store);
  // devices_ keeps the old list here, so ids still held by open lines go on meaning the same
  // devices until the applications have shut down.
  if (!appended) {
    // Ids of open devices would change: every application starts again.
    for (auto& [h, a] : apps_) {
      a.reinit = true;
      a.notifier->Post({0, LINE_LINEDEVSTATE, 0, LINEDEVSTATE_REINIT, 0, 0, 0});
    }
    return 0;
  }
  for (size_t i = 0; i < devices_.size(); ++i) devices_[i] = fresh[i];  // names and settings may change
  for (size_t i = devices_.size(); i < fresh.size(); ++i) {
    devices_.push_back(fresh[i]);
    for (auto& [h, a] : apps_) a.notifier->Post({0, LINE_CREATE, 0, i, 0, 0, 0});
  }
  return 0;
}

void TelephonyLayer::SetFaults(const TelephonyFaults* faults) {
  std::lock_guard lock(mutex_);
  faults_ = faults ? *faults : TelephonyFaults{};
  // Passing null also forgets the devices marked by InjectDeviceGone; passing a struct leaves them
  // marked.
  if (!faults) goneDevices_.clear();
}

LONG TelephonyLayer::InjectReinit(DWORD message, DWORD param1) {
  std::lock_guard lock(mutex_);
  for (auto& [h, a] : apps_) {
    // Only message 0 makes the application handles unusable until Shutdown. Any other value is
    // just passed along in the notification, and the program can carry on.
    if (message == 0) a.reinit = true;
    a.notifier->Post({0, LINE_LINEDEVSTATE, 0, LINEDEVSTATE_REINIT, message, param1, 0});
  }
  return 0;
}

LONG TelephonyLayer::InjectLineDevState(HLINE handle, DWORD state) {
  std::lock_guard lock(mutex_);
  auto it = lines_.find(handle);
  if (it == lines_.end()) return LINEERR_INVALLINEHANDLE;
  ModemLine& line = *it->second;
  // A reinit is reported even if the program did not ask for it; other states must be in the mask
  // from SetStatusMessages. The message carries the handle as its last field, so closing the line
  // purges it if it is still waiting.
  if (state == LINEDEVSTATE_REINIT || (line.lineStates & state))
    PostLocked(line.app, {handle, LINE_LINEDEVSTATE, line.instance, state, 0, 0, handle});
  return 0;
}

LONG TelephonyLayer::InjectClose(HLINE handle) {
  std::lock_guard lock(mutex_);
  auto it = lines_.find(handle);
  if (it == lines_.end()) return LINEERR_INVALLINEHANDLE;
  // Only sets the flag and wakes the line, so the handle stays valid when this returns.
  it->second->providerClose = true;
  it->second->Wake();
  return 0;
}

LONG TelephonyLayer::InjectDeviceGone(DWORD device) {
  std::lock_guard lock(mutex_);
  if (LONG e = CheckDeviceLocked(device)) return e;
  uint32_t id = devices_[device].defaults.permanentLineId;
  // The set makes later checks such as the one in Open fail for this device, while the loop below
  // tells the lines that are already open. Both match on the permanent id.
  goneDevices_.insert(id);
  for (auto& [h, line] : lines_) {
    if (line->device.defaults.permanentLineId == id) {
      line->gone = true;
      line->Wake();
    }
  }
  return 0;
}

}  // namespace qv
