/*
 * Loads a telephony library at run time, places one data-modem call at a time through it and takes
 * that call down again on a thread of its own. The order is load, open the line application, dial,
 * then hang up. The dial only starts the call; its progress comes back through the library's
 * callback, which posts the connected descriptor or sends the end of the call to the notify
 * channel. The dialling code, the callback and the hang-up thread share atomic handles and flags,
 * and two events wake the hang-up thread when a reply, a new call state or a shutdown comes.
 */
#include "line/TapiLine.h"

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "line/LineStrings.h"
#include "platform/FrameMessages.h"
#include "platform/Settings.h"

using namespace qv;

// Callback finds its object through this pointer. LoadTapi claims it and UnloadTapi gives it up,
// so at most one instance has the library loaded at a time.
std::atomic<CTapiLine*> CTapiLine::current_{nullptr};

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the trailing slash so that a file name can be appended directly: "/opt/app/prog" gives
// "/opt/app/". On failure the result is empty, which leaves the caller with a bare file name.
// readlink writes no terminating NUL, so the string is built from the returned count.
std::string ProgramFolder() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string s(path, static_cast<size_t>(n));
  const size_t slash = s.rfind('/');
  return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

// The function type is deduced from the field that receives the address. A missing symbol leaves
// that field null and returns false, which ends the && chain in LoadTapi.
template <typename Fn>
bool Resolve(void* handle, const char* name, Fn** out) {
  *out = reinterpret_cast<Fn*>(::dlsym(handle, name));
  return *out != nullptr;
}

}  // namespace

CTapiLine::CTapiLine() = default;

CTapiLine::~CTapiLine() { UnloadTapi(); }

// ------------------------------------------------------------- loading

void* CTapiLine::Symbol(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

// Works on local copies and stores the table and the handle only after each step that can fail has
// passed, so a failed load leaves the object unloaded. A library that is already loaded gives TRUE
// without reading the setting again.
BOOL CTapiLine::LoadTapi() {
  if (handle_) return TRUE;
  if (Settings::App().GetInt("Load", "TAPI", 1) == 0) return FALSE;
  void* h = nullptr;
  // A path that was set is the only one tried; the two default places are not a fallback for it.
  if (!libraryPath_.empty()) {
    h = ::dlopen(libraryPath_.c_str(), RTLD_NOW | RTLD_LOCAL);
  } else {
    const std::string own = ProgramFolder() + kTelephonyLibraryName;
    h = ::dlopen(own.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) h = ::dlopen(kTelephonyLibraryName, RTLD_NOW | RTLD_LOCAL);
  }
  if (!h) return FALSE;
  Api a;
  const bool ok =
      Resolve(h, "lineClose", &a.lineClose) && Resolve(h, "lineConfigDialogEdit", &a.lineConfigDialogEdit) &&
      Resolve(h, "lineDeallocateCall", &a.lineDeallocateCall) && Resolve(h, "lineDrop", &a.lineDrop) &&
      Resolve(h, "lineGetAddressCaps", &a.lineGetAddressCaps) &&
      Resolve(h, "lineGetAddressStatus", &a.lineGetAddressStatus) &&
      Resolve(h, "lineGetCallStatus", &a.lineGetCallStatus) && Resolve(h, "lineGetDevCaps", &a.lineGetDevCaps) &&
      Resolve(h, "lineGetDevConfig", &a.lineGetDevConfig) && Resolve(h, "lineGetID", &a.lineGetID) &&
      Resolve(h, "lineGetIcon", &a.lineGetIcon) && Resolve(h, "lineGetTranslateCaps", &a.lineGetTranslateCaps) &&
      Resolve(h, "lineInitialize", &a.lineInitialize) && Resolve(h, "lineMakeCall", &a.lineMakeCall) &&
      Resolve(h, "lineNegotiateAPIVersion", &a.lineNegotiateAPIVersion) && Resolve(h, "lineOpen", &a.lineOpen) &&
      Resolve(h, "lineSetCurrentLocation", &a.lineSetCurrentLocation) &&
      Resolve(h, "lineSetStatusMessages", &a.lineSetStatusMessages) && Resolve(h, "lineShutdown", &a.lineShutdown) &&
      Resolve(h, "lineTranslateAddress", &a.lineTranslateAddress) &&
      Resolve(h, "lineTranslateDialog", &a.lineTranslateDialog) && Resolve(h, "lineSetDevConfig", &a.lineSetDevConfig);
  if (!ok) {
    ::dlclose(h);
    return FALSE;
  }
  // The result is ignored on purpose: the load succeeds without this entry point, and
  // HasCountryList tells callers whether it is there.
  Resolve(h, "lineGetCountry", &a.lineGetCountry);
  CTapiLine* expected = nullptr;
  // The claim is the last step that can fail, so closing the library again is all there is to
  // undo.
  if (!current_.compare_exchange_strong(expected, this)) {
    // Another instance owns the callback.
    ::dlclose(h);
    return FALSE;
  }
  api_ = a;
  handle_ = h;
  replyEvent_.Reset();
  stateEvent_.Reset();
  return TRUE;
}

// The order matters: the application is shut down, the hang-up thread is joined and running
// callbacks are given time to leave before dlclose, because all of them may be executing or
// calling library code that dlclose unmaps.
void CTapiLine::UnloadTapi() {
  if (!handle_) return;
  if (lineApp_.load()) LineShutdown();
  WaitForHangUp();
  {
    std::lock_guard lock(threadMutex_);
    if (hangUp_.Exists()) hangUp_.Join();
  }
  // A callback still on its way out of this object.
  const auto deadline = Clock::now() + std::chrono::milliseconds(kHangUpJoinMs);
  while (inCallback_.load() > 0 && Clock::now() < deadline) Pause(5);
  ::dlclose(handle_);
  // With a null handle LineInitialize and StartHangUp refuse to work, so nothing calls through the
  // emptied table from there.
  handle_ = nullptr;
  api_ = Api{};
  CTapiLine* self = this;
  // Clears the pointer only if it still names this instance.
  current_.compare_exchange_strong(self, nullptr);
  replyEvent_.Set();
  stateEvent_.Set();
}

// ------------------------------------------------------ line application

BOOL CTapiLine::LineInitialize(UiChannel* window) {
  // LoadTapi must have succeeded first. If the application is already open this returns TRUE at
  // once and keeps the present notify channel, even when another window is passed.
  if (!handle_) return FALSE;
  if (lineApp_.load()) return TRUE;
  // Turns away a second call that comes while the first is still busy, for instance with one of
  // its questions on the screen.
  if (initialising_.exchange(true)) return FALSE;
  // A null window keeps the channel set earlier; MakeCall relies on this when it opens the
  // application on demand.
  if (window) notify_ = window;
  HLINEAPP app = 0;
  DWORD devices = 0;
  bool ok = false;
  for (;;) {
    const LONG rc = api_.lineInitialize(&app, &CTapiLine::Callback, "Quorvel", &devices);
    if (rc == 0) {
      ok = true;
      break;
    }
    if (rc == LINEERR_NODEVICE) {
      OfferDeviceSettings();
      break;
    }
    bool retry = false;
    // CheckTapiError throws when the library reports that it is out of memory. Here that only
    // means no further try.
    try {
      retry = CheckTapiError(rc) != FALSE;
    } catch (const std::bad_alloc&) {
      retry = false;
    }
    if (!retry) break;
  }
  // A failed start also unloads the library, so LoadTapi has to run again before the next attempt.
  if (!ok) {
    initialising_ = false;
    UnloadTapi();
    return FALSE;
  }
  lineApp_ = app;
  numDevices_ = devices;
  ClearCallState();
  shuttingDown_ = false;
  initialising_ = false;
  return TRUE;
}

// Clearing callActive_ is what lets MakeCall accept the next dial. The application handle and the
// device count are left alone.
void CTapiLine::ClearCallState() {
  call_ = 0;
  line_ = 0;
  callActive_ = false;
  connectedReported_ = false;
  callState_ = 0;
  dropRequest_ = 0;
}

// May be called from the hang-up thread and again from within itself through CheckTapiError; the
// exchange on shuttingDown_ lets one caller through and the others return at once.
void CTapiLine::LineShutdown() {
  if (!lineApp_.load()) return;
  if (shuttingDown_.exchange(true)) return;
  replyEvent_.Set();
  stateEvent_.Set();
  StartHangUp();
  // Set a second time because the hang-up thread resets both events before it waits. The flag was
  // raised before either signal, so the thread sees the flag or is woken.
  replyEvent_.Set();
  stateEvent_.Set();
  // The hang-up thread may be inside the library; it ends before the
  // application goes (unless this is that thread).
  if (std::this_thread::get_id() != hangUpId_.load()) WaitForHangUp();
  const HLINEAPP app = lineApp_.load();
  for (;;) {
    const LONG rc = api_.lineShutdown(app);
    // Two errors end the loop before CheckTapiError sees them: LINEERR_REINIT would call back into
    // this method, and LINEERR_NOMEM would throw.
    if (rc == 0 || rc == LINEERR_REINIT || rc == LINEERR_NOMEM || !CheckTapiError(rc)) break;
  }
  lineApp_ = 0;
  numDevices_ = 0;
  ClearCallState();
  shuttingDown_ = false;
}

void CTapiLine::WaitForHangUp() {
  if (!hangUpRunning_.load()) return;
  // From here Ask answers "cancel" on the hang-up thread, so that thread does not put a question
  // to a UI thread that is itself waiting for it.
  joiningHangUp_ = true;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kHangUpJoinMs);
  while (hangUpRunning_.load() && Clock::now() < deadline) {
    // Repeated in every round, as the hang-up thread may reset the events between two of its
    // waits. After kHangUpJoinMs the method returns even if the thread still runs.
    replyEvent_.Set();
    stateEvent_.Set();
    Pause(10);
  }
  joiningHangUp_ = false;
}

void CTapiLine::Pause(int ms) {
  UiChannel* channel = notify_.load();
  // The UI thread keeps serving its channel while it waits, because other threads may be blocked
  // in a send to it. ServeWhile may return early, so the rest of the time is slept.
  if (channel && channel->IsOwnerThread()) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    channel->ServeWhile([end] { return Clock::now() < end; }, std::chrono::milliseconds(ms));
    const auto left = end - Clock::now();
    if (left > Clock::duration::zero()) std::this_thread::sleep_for(left);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// ---------------------------------------------------------- error policy

int CTapiLine::Ask(UINT id, UINT type) {
  // The low four bits of a message box type select the buttons and the icon lies above them:
  // MB_YESNO | MB_ICONQUESTION is 0x24, and 0x24 & 0x0F is 4, MB_YESNO.
  const UINT buttons = type & 0x0F;
  // The answer for when nobody can be asked: "no" for yes/no boxes, "OK" for a plain notice,
  // otherwise "cancel". CheckTapiError takes the first and the last as "do not retry", so its
  // callers' loops end.
  const int cancel = buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDNO : (buttons == MB_OK ? IDOK : IDCANCEL);
  if (joiningHangUp_.load() && std::this_thread::get_id() == hangUpId_.load()) return cancel;
  UiChannel* channel = notify_.load();
  if (!channel) return cancel;
  const intptr_t answer = channel->send(
      Message(WM_TAPI_QUESTION, kAnyDocument, IntArgs{static_cast<intptr_t>(id), static_cast<intptr_t>(type)}));
  // An answer of 0 is no button, so it counts as the cancelling one.
  return answer == 0 ? cancel : static_cast<int>(answer);
}

void CTapiLine::OfferDeviceSettings() {
  if (Ask(IDS_TAPI_NO_MODEM, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  if (!deviceEditor_ || !deviceEditor_()) Ask(IDS_TAPI_NO_MODEM_SETTINGS, MB_OK | MB_ICONEXCLAMATION);
}

// Most codes end in FALSE, and unknown ones do so without a message. Callers that can meet
// LINEERR_NOMEM must catch std::bad_alloc.
BOOL CTapiLine::CheckTapiError(LONG code) {
  switch (code) {
    case 0: return FALSE;
    case LINEERR_INIFILECORRUPT:
    case LINEERR_INVALCARD:
    case LINEERR_INVALLOCATION:
      if (Ask(IDS_TAPI_DIALING_PROPERTIES, MB_YESNO | MB_ICONQUESTION) != IDYES) return FALSE;
      if (api_.lineTranslateDialog) api_.lineTranslateDialog(lineApp_.load(), 0, kApiVersion, OwnerWindow(), "");
      // Asks for another try whatever the user did in the dialog; if the settings are still wrong,
      // the same error brings the question back.
      return TRUE;
    case LINEERR_NODRIVER:
    case LINEERR_NOMULTIPLEINSTANCE: Ask(IDS_TAPI_NOT_INSTALLED, MB_OK | MB_ICONSTOP); return FALSE;
    case LINEERR_NOMEM: throw std::bad_alloc();
    case LINEERR_OPERATIONFAILED: Ask(IDS_TAPI_FAILED, MB_OK | MB_ICONSTOP); return FALSE;
    case LINEERR_RESOURCEUNAVAIL: return Ask(IDS_TAPI_UNAVAILABLE, MB_RETRYCANCEL | MB_ICONEXCLAMATION) == IDRETRY;
    case LINEERR_REINIT:
      // The shutdown runs before the post, so that the application is not reopened on top of the
      // old one. When a shutdown is already under way this call returns at once.
      LineShutdown();
      Post(WM_TAPI_REINIT);
      return FALSE;
    default: return FALSE;
  }
}

// ---------------------------------------------------------------- dialling

LONG CTapiLine::AllocVarStruct(std::vector<char>* block, DWORD firstSize, const std::function<LONG(void*)>& ask) {
  // The block must begin with two DWORDs, the total size and the needed size, so firstSize is at
  // least 8. With 1048 bytes and an answer that needs 1500, the second round asks with 1500 zeroed
  // bytes and returns 0 once the needed size fits. After eight rounds that were all too small the
  // result is LINEERR_NOMEM.
  DWORD size = firstSize;
  for (int round = 0; round < 8; ++round) {
    block->assign(size, 0);
    auto* head = reinterpret_cast<DWORD*>(block->data());
    head[0] = size;  // totalSize
    const LONG rc = ask(block->data());
    if (rc != 0) return rc;
    const DWORD needed = head[1];
    if (needed <= size) return 0;
    size = needed;
  }
  return LINEERR_NOMEM;
}

// Device numbers run from 0 to the count less one and may change between runs, while the permanent
// id stays with the device. A device that fails the version or capability query is skipped, and
// *device is untouched when nothing matches.
bool CTapiLine::FindDeviceByPermanentId(DWORD* device, DWORD id) {
  if (!lineApp_.load()) return false;
  const DWORD n = numDevices_.load();
  for (DWORD d = 0; d < n; ++d) {
    DWORD version = 0;
    if (api_.lineNegotiateAPIVersion(lineApp_.load(), d, kTelephonyVersionLow, kApiVersion, &version) != 0) continue;
    std::vector<char> block;
    if (AllocVarStruct(&block, sizeof(LineDevCaps), [&](void* p) {
          return api_.lineGetDevCaps(lineApp_.load(), d, version, static_cast<LineDevCaps*>(p));
        }) != 0) {
      continue;
    }
    if (reinterpret_cast<const LineDevCaps*>(block.data())->permanentLineId == id) {
      if (device) *device = d;
      return true;
    }
  }
  return false;
}

LONG CTapiLine::TranslateAddress(DWORD device, const std::string& canonical, std::string* dialable,
                                 std::string* displayable) {
  if (!handle_) return LINEERR_UNINITIALIZED;
  std::vector<char> block;
  // The extra 256 bytes leave room for the strings behind the fixed part, so short ones need no
  // second round.
  const LONG rc = AllocVarStruct(&block, sizeof(LineTranslateOutput) + 256, [&](void* p) {
    return api_.lineTranslateAddress(lineApp_.load(), device, kApiVersion, canonical.c_str(),
                                     static_cast<LineTranslateOutput*>(p));
  });
  if (rc != 0) return rc;
  const auto* out = reinterpret_cast<const LineTranslateOutput*>(block.data());
  // The strings lie in the same block at offsets from its start. The size may include the NUL, so
  // the text is cut at the first one.
  auto text = [&](DWORD size, DWORD offset) {
    if (size == 0 || offset + size > block.size()) return std::string();
    std::string s(block.data() + offset, size);
    const size_t nul = s.find('\0');
    if (nul != std::string::npos) s.resize(nul);
    return s;
  };
  if (dialable) *dialable = text(out->dialableStringSize, out->dialableStringOffset);
  if (displayable) *displayable = text(out->displayableStringSize, out->displayableStringOffset);
  return 0;
}

// Searches from the end, so "Korea (South) (82)" gives "82". Empty brackets, a missing ")" or a
// non-digit as in "(1-809)" give "81".
std::string CTapiLine::CountryCodeOf(const std::string& countryName) {
  const size_t open = countryName.rfind('(');
  if (open == std::string::npos) return "81";
  const size_t close = countryName.find(')', open + 1);
  if (close == std::string::npos || close == open + 1) return "81";
  const std::string code = countryName.substr(open + 1, close - open - 1);
  for (char c : code) {
    if (c < '0' || c > '9') return "81";
  }
  return code;
}

// For example "日本 (81)", "3" and "1234-5678" give "+81 (3) 1234-5678". The area code and the
// number go in as they are, with no digits removed.
std::string CTapiLine::CanonicalNumber(const std::string& countryName, const std::string& areaCode,
                                       const std::string& phoneNumber) {
  if (phoneNumber.empty()) return {};
  std::string s = "+" + CountryCodeOf(countryName);
  if (!areaCode.empty()) s += " (" + areaCode + ")";
  s += " " + phoneNumber;
  return s;
}

// Use it only after callActive_ has been set, since StartHangUp does nothing otherwise. The
// hang-up thread closes whatever the dial had opened and clears the call state.
BOOL CTapiLine::FailCall() {
  StartHangUp();
  return FALSE;
}

BOOL CTapiLine::MakeCall(const std::string& dialable, const std::string& displayable, DWORD permanentLineId,
                         const char* config, DWORD configSize) {
  // callActive_ stays set until the hang-up thread or a shutdown has cleared the last call, so a
  // redial before that is refused. TRUE from this method means only that the call was started; the
  // connection is reported later through the callback.
  if (callActive_.load()) return FALSE;
  if (!lineApp_.load() && !LineInitialize(nullptr)) return FALSE;
  if (numDevices_.load() == 0) {
    OfferDeviceSettings();
    return FALSE;
  }
  callActive_ = true;
  connectedReported_ = false;
  callState_ = 0;
  const HLINEAPP app = lineApp_.load();
  DWORD device = 0;
  // An id that no device has falls back to the first device.
  if (!FindDeviceByPermanentId(&device, permanentLineId)) device = 0;

  DWORD version = 0;
  // Low and high are the same version here, so only a device that speaks exactly kApiVersion is
  // used, although the search above accepts older ones.
  if (api_.lineNegotiateAPIVersion(app, device, kApiVersion, kApiVersion, &version) != 0 || version != kApiVersion) {
    Ask(IDS_TAPI_VERSION, MB_OK | MB_ICONSTOP);
    return FailCall();
  }
  version_ = version;

  std::vector<char> caps;
  if (AllocVarStruct(&caps, sizeof(LineDevCaps), [&](void* p) {
        return api_.lineGetDevCaps(app, device, version, static_cast<LineDevCaps*>(p));
      }) != 0) {
    return FailCall();
  }
  const auto* dc = reinterpret_cast<const LineDevCaps*>(caps.data());
  // The same bearer and media mode are requested in the call parameters below, so a device without
  // them is given up before its line is opened.
  if (!(dc->bearerModes & LINEBEARERMODE_VOICE) || !(dc->mediaModes & LINEMEDIAMODE_DATAMODEM) ||
      !(dc->lineFeatures & LINEFEATURE_MAKECALL)) {
    return FailCall();
  }

  HLINE line = 0;
  for (;;) {
    const LONG rc = api_.lineOpen(app, device, &line, version, 0, LINECALLPRIVILEGE_NONE, LINEMEDIAMODE_DATAMODEM);
    if (rc == 0) break;
    bool retry = false;
    try {
      // A line that is already allocated is not retried and raises no question.
      retry = rc != LINEERR_ALLOCATED && CheckTapiError(rc);
    } catch (const std::bad_alloc&) {
      retry = false;
    }
    if (!retry) return FailCall();
  }
  // Stored at once, so that any failure from here on lets the hang-up thread close the line.
  line_ = line;
  if (api_.lineSetStatusMessages(line, kLineStates, kAddressStates) != 0) return FailCall();

  std::vector<char> status;
  if (AllocVarStruct(&status, sizeof(LineAddressStatus),
                     [&](void* p) { return api_.lineGetAddressStatus(line, 0, static_cast<LineAddressStatus*>(p)); }) !=
          0 ||
      !(reinterpret_cast<const LineAddressStatus*>(status.data())->addressFeatures & LINEADDRFEATURE_MAKECALL)) {
    return FailCall();
  }

  // The configuration is optional, but it has to be in place before the call is made, and a device
  // that refuses it ends the dial.
  if (config && configSize > 0 && api_.lineSetDevConfig(device, config, configSize, "comm/datamodem") != 0) {
    return FailCall();
  }

  // One block holds the fixed part and, behind it, the displayable number with its NUL. Ten
  // characters make 176 + 10 + 1 = 187 bytes, with a string size of 11 at offset 176.
  std::vector<char> params(kCallParamsSize + displayable.size() + 1, 0);
  auto* cp = reinterpret_cast<LineCallParams*>(params.data());
  cp->totalSize = static_cast<DWORD>(params.size());
  cp->bearerMode = LINEBEARERMODE_VOICE;
  cp->mediaMode = LINEMEDIAMODE_DATAMODEM;
  cp->callParamFlags = LINECALLPARAMFLAGS_IDLE;
  cp->addressMode = LINEADDRESSMODE_ADDRESSID;
  cp->addressId = 0;
  cp->displayableAddressSize = static_cast<DWORD>(displayable.size() + 1);
  cp->displayableAddressOffset = kCallParamsSize;
  std::memcpy(params.data() + kCallParamsSize, displayable.c_str(), displayable.size() + 1);

  LONG rc = 0;
  {
    // The first call state may come before the handle is stored.
    std::lock_guard lock(callMutex_);
    HCALL call = 0;
    rc = api_.lineMakeCall(line, &call, dialable.c_str(), 0, cp);
    // A positive result is the id of a request still under way. OnCallState takes the same mutex,
    // so it compares the first call state with the stored handle and does not discard it as
    // belonging to another call.
    if (rc > 0) call_ = call;
  }
  if (rc < 0) return FailCall();
  return TRUE;
}

// ---------------------------------------------------------------- callback

void CTapiLine::Callback(DWORD device, DWORD message, uintptr_t, uintptr_t param1, uintptr_t param2, uintptr_t param3) {
  // The count brackets the whole handling, so UnloadTapi can wait for callbacks that are still
  // inside the object.
  CTapiLine* self = current_.load();
  if (!self) return;
  ++self->inCallback_;
  self->OnCallback(device, message, param1, param2, param3);
  --self->inCallback_;
}

// Does not wait for the receiver, unlike SendCallState. Both do nothing when no channel is set.
void CTapiLine::Post(UINT code, intptr_t w, intptr_t l) {
  if (UiChannel* channel = notify_.load()) channel->post(PostedMessage(code, kAnyDocument, IntArgs{w, l}));
}

void CTapiLine::SendCallState(intptr_t busy) {
  if (UiChannel* channel = notify_.load()) channel->send(Message(WM_TAPI_CALLSTATE, kAnyDocument, IntArgs{0, busy}));
}

void CTapiLine::OnCallback(DWORD device, DWORD message, uintptr_t param1, uintptr_t param2, uintptr_t param3) {
  switch (message) {
    case LINE_CALLSTATE:
      OnCallState(device, static_cast<DWORD>(param1), static_cast<DWORD>(param2), static_cast<DWORD>(param3));
      break;
    case LINE_REPLY:
      // Only the reply to the pending lineDrop counts; others, such as the one for lineMakeCall,
      // are ignored. The result is stored before the event is set, so the woken thread reads the
      // right one.
      if (dropRequest_.load() != 0 && static_cast<LONG>(param1) == dropRequest_.load()) {
        dropResult_ = static_cast<LONG>(static_cast<intptr_t>(param2));
        replyEvent_.Set();
      }
      break;
    // The library has closed the line itself. Both handles are zeroed first, so the hang-up thread
    // neither drops the call nor closes the line again and only clears the state.
    case LINE_CLOSE: {
      bool hadCall = false;
      {
        std::lock_guard lock(callMutex_);
        hadCall = call_.exchange(0) != 0;
        line_ = 0;
      }
      Ask(IDS_TAPI_CLOSED, MB_OK | MB_ICONEXCLAMATION);
      // The document stops using the call's handle.
      if (hadCall) SendCallState(0);
      StartHangUp();
      break;
    }
    case LINE_LINEDEVSTATE:
      if (param1 == LINEDEVSTATE_REINIT) {
        // One that carries another message stands for it.
        if (param2 == LINE_LINEDEVSTATE) {
          OnLineDevState(static_cast<DWORD>(param3));
        } else if (param2 == LINE_CREATE) {
          // param3 carries the new device's number, which LINE_CREATE expects as its first
          // parameter.
          OnCallback(0, LINE_CREATE, param3, 0, 0);
        } else if (param2 == 0) {
          OnLineDevState(LINEDEVSTATE_REINIT);
        }
      } else {
        OnLineDevState(static_cast<DWORD>(param1));
      }
      break;
    case LINE_CREATE:
      // The number is zero-based: device 2 raises a count of 2 to 3, while a number already
      // covered changes nothing.
      if (param1 + 1 > numDevices_.load()) numDevices_ = static_cast<DWORD>(param1 + 1);
      Post(WM_TAPI_DEVICES_CHANGED);
      break;
    default: break;
  }
}

void CTapiLine::OnLineDevState(DWORD state) {
  switch (state) {
    case LINEDEVSTATE_DISCONNECTED:
    case LINEDEVSTATE_OUTOFSERVICE:
    case LINEDEVSTATE_MAINTENANCE: {
      // Read before the question, because the call may be cleared while it is on the screen.
      const bool hadCall = call_.load() != 0;
      Ask(IDS_TAPI_CLOSED, MB_OK | MB_ICONEXCLAMATION);
      if (hadCall) SendCallState(0);
      StartHangUp();
      break;
    }
    case LINEDEVSTATE_REINIT: {
      // Read first, because LineShutdown zeroes the call handle.
      const bool hadCall = call_.load() != 0;
      LineShutdown();
      Ask(IDS_TAPI_CLOSED, MB_OK | MB_ICONEXCLAMATION);
      if (hadCall) SendCallState(0);
      break;
    }
    default: break;
  }
}

void CTapiLine::OnCallState(DWORD call, DWORD state, DWORD mode, DWORD privilege) {
  {
    std::lock_guard lock(callMutex_);
    // States of an earlier call, or those that arrive after the handle was cleared, are dropped.
    if (call == 0 || call != call_.load()) return;
  }
  // Stored before the event is set, so the hang-up thread finds the new state when it wakes.
  callState_ = state;
  stateEvent_.Set();
  if (privilege & LINECALLPRIVILEGE_OWNER) {
    SendCallState(0);
    StartHangUp();
  }
  switch (state) {
    case LINECALLSTATE_IDLE:
    case LINECALLSTATE_SPECIALINFO:
      SendCallState(0);
      StartHangUp();
      break;
    case LINECALLSTATE_BUSY:
      SendCallState(1);
      StartHangUp();
      break;
    case LINECALLSTATE_DISCONNECTED:
      // Here mode is the reason for the disconnection; a busy far end is reported as 1, like
      // LINECALLSTATE_BUSY, and any other reason as 0.
      SendCallState(mode == LINEDISCONNECTMODE_BUSY ? 1 : 0);
      StartHangUp();
      break;
    case LINECALLSTATE_CONNECTED: {
      // Only the first connected state of a call is handed on; a repeated one would fetch and post
      // a second descriptor.
      if (connectedReported_.exchange(true)) break;
      std::vector<char> block;
      const LONG rc = AllocVarStruct(&block, kFirstIdSize, [&](void* p) {
        return api_.lineGetID(0, 0, call, LINECALLSELECT_CALL, static_cast<VarString*>(p), "comm/datamodem");
      });
      const int fd = rc == 0 ? CommDescriptorOf(reinterpret_cast<const VarString*>(block.data())) : -1;
      if (fd < 0) {
        StartHangUp();
        break;
      }
      // The descriptor belongs to this method until the message carries it to the receiver.
      // Without a channel nobody would take it over, so it is closed here.
      UiChannel* channel = notify_.load();
      if (!channel) {
        ::close(fd);
        StartHangUp();
        break;
      }
      channel->post(PostedMessage(WM_TAPI_CONNECTED, kAnyDocument, IntArgs{0, fd}));
      break;
    }
    default: break;
  }
}

// ---------------------------------------------------------------- hang-up

void CTapiLine::StartHangUp() {
  // The lock makes the test and the start one step, so two callers cannot start two threads.
  // Calling this again is harmless: it does nothing while the thread runs or once the call state
  // is cleared.
  std::lock_guard lock(threadMutex_);
  if (hangUpRunning_.load() || !callActive_.load() || !handle_) return;
  if (hangUp_.Exists()) hangUp_.Join();  // the last one has finished
  // Set before the thread starts, so that the thread's own reset at its end cannot be overwritten.
  hangUpRunning_ = true;
  if (!hangUp_.Start([this] { return HangUpProc(); }, false, Thread::Priority::belowNormal)) hangUpRunning_ = false;
}

// Drops the call, waits for it to become idle, deallocates it and then closes the line. If the
// dial failed before there was a call, only the line is closed, and without a line only the state
// is cleared.
int CTapiLine::HangUpProc() {
  hangUpId_ = std::this_thread::get_id();
  const HCALL call = call_.load();
  auto retrying = [this](LONG rc) {
    try {
      return CheckTapiError(rc) != FALSE;
    } catch (const std::bad_alloc&) {
      return false;
    }
  };
  if (call) {
    LineCallStatus status{};
    status.totalSize = sizeof status;
    LONG rc = api_.lineGetCallStatus(call, &status);
    // Makes three queries at most: at once, after 1.5 seconds and after 3 more, before any clock
    // scale.
    for (int delay : {kStatusRetry1Ms, kStatusRetry2Ms}) {
      if (rc == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(Scaled(delay)));
      status = LineCallStatus{};
      status.totalSize = sizeof status;
      rc = api_.lineGetCallStatus(call, &status);
    }
    if (rc != 0) {
      // The call cannot be reached any more, so the whole application is shut down, which also
      // clears the call state, and WM_TAPI_REINIT is posted after a pause. LineShutdown does not
      // wait for the hang-up when this thread calls it.
      LineShutdown();
      std::this_thread::sleep_for(std::chrono::milliseconds(Scaled(kReinitPauseMs)));
      Post(WM_TAPI_REINIT);
      hangUpId_ = std::thread::id();
      hangUpRunning_ = false;
      return 1;
    }
    if (status.callState != LINECALLSTATE_IDLE) {
      callState_ = status.callState;
      for (;;) {
        // Reset first and then test the flag: a shutdown that starts after the test sets the
        // events again and ends the waits below. In the other order its signal could be wiped out.
        // During a shutdown lineDrop is skipped.
        replyEvent_.Reset();
        stateEvent_.Reset();
        if (shuttingDown_.load()) break;
        dropResult_ = 0;
        const LONG request = api_.lineDrop(call);
        if (request < 0) {
          // LINEERR_INVALCALLSTATE means that the call is in no state to be dropped, so the thread
          // goes on to wait for idle without a question.
          if (request != LINEERR_INVALCALLSTATE && retrying(request)) continue;
          break;
        }
        dropRequest_ = request;
        const bool replied = replyEvent_.Wait(Scaled(kDropReplyMs));
        dropRequest_ = 0;
        // Without a reply in time the thread goes on as well, so that the call and the line are
        // still released.
        if (!replied || shuttingDown_.load()) break;
        const LONG result = dropResult_.load();
        if (result < 0 && result != LINEERR_INVALCALLSTATE && retrying(result)) continue;
        break;
      }
      // Each new state starts the wait afresh, and a full kIdleStepMs without one ends it.
      // callState_ is read after the reset, so a state that comes in between is not missed.
      while (callState_.load() != LINECALLSTATE_IDLE && !shuttingDown_.load()) {
        if (!stateEvent_.Wait(Scaled(kIdleStepMs))) break;
        stateEvent_.Reset();
      }
    }
    for (;;) {
      const LONG rc2 = api_.lineDeallocateCall(call);
      if (rc2 == 0 || !retrying(rc2)) break;
    }
  }
  if (const HLINE line = line_.load()) {
    for (;;) {
      const LONG rc = api_.lineClose(line);
      if (rc == 0 || !retrying(rc)) break;
    }
  }
  {
    // OnCallState compares call_ under the same mutex, so it sees the handle either before or
    // after the clearing.
    std::lock_guard lock(callMutex_);
    ClearCallState();
  }
  Post(WM_IDLEUPDATECMDUI);
  Post(WM_EVENT_LOG, IDS_LINE_LOST);
  hangUpId_ = std::thread::id();
  // Cleared last, because WaitForHangUp takes it as the sign that this thread has finished with
  // the library.
  hangUpRunning_ = false;
  return 0;
}
