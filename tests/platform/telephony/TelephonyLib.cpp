/*
 * Loads the telephony library into a table of function pointers and records what its callback
 * delivers. Get does the loading on first use and lists the names it could not resolve instead of
 * failing itself. The callback is a static function, so it finds its recorder through one
 * process-wide pointer that the recorder's constructor sets and its destructor clears. Messages
 * are appended under the recorder's mutex, and waiting threads search that list again when they
 * are notified.
 */
#include "platform/telephony/TelephonyLib.h"

#include <dlfcn.h>
#include <atomic>

namespace qvtest {
namespace {

std::atomic<CallbackRecorder*> g_current{nullptr};

// dlsym knows nothing of types: F comes from the slot, so name must be the export that has that
// signature. A failed lookup leaves the slot null.
template <class F>
void Resolve(TelephonyLib& lib, F*& slot, const char* name) {
  slot = reinterpret_cast<F*>(::dlsym(lib.handle, name));
  if (!slot) lib.missing.push_back(name);
}

}  // namespace

TelephonyLib& TelephonyLib::Get() {
  // The static is initialised once, even with several threads calling, and a failed load is not
  // tried again.
  static TelephonyLib lib = [] {
    TelephonyLib l;
    // A full path: a bare name would be looked up from the caller's run
    // path, and under a sanitizer the caller of dlopen is its runtime.
    const std::string path = std::string(QUORVEL_TELEPHONY_DIR) + "/" + qv::kTelephonyLibraryName;
    // RTLD_NOW makes an undefined function in the library fail here and not at its first call.
    // RTLD_LOCAL keeps its symbols out of the lookup for libraries loaded later.
    l.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!l.handle) {
      l.missing.push_back(qv::kTelephonyLibraryName);
      return l;
    }
    Resolve(l, l.lineInitialize, "lineInitialize");
    Resolve(l, l.lineShutdown, "lineShutdown");
    Resolve(l, l.lineNegotiateAPIVersion, "lineNegotiateAPIVersion");
    Resolve(l, l.lineGetDevCaps, "lineGetDevCaps");
    Resolve(l, l.lineGetAddressCaps, "lineGetAddressCaps");
    Resolve(l, l.lineGetIcon, "lineGetIcon");
    Resolve(l, l.lineOpen, "lineOpen");
    Resolve(l, l.lineClose, "lineClose");
    Resolve(l, l.lineSetStatusMessages, "lineSetStatusMessages");
    Resolve(l, l.lineGetAddressStatus, "lineGetAddressStatus");
    Resolve(l, l.lineGetDevConfig, "lineGetDevConfig");
    Resolve(l, l.lineSetDevConfig, "lineSetDevConfig");
    Resolve(l, l.lineConfigDialogEdit, "lineConfigDialogEdit");
    Resolve(l, l.lineMakeCall, "lineMakeCall");
    Resolve(l, l.lineDrop, "lineDrop");
    Resolve(l, l.lineDeallocateCall, "lineDeallocateCall");
    Resolve(l, l.lineGetCallStatus, "lineGetCallStatus");
    Resolve(l, l.lineGetID, "lineGetID");
    Resolve(l, l.lineGetTranslateCaps, "lineGetTranslateCaps");
    Resolve(l, l.lineSetCurrentLocation, "lineSetCurrentLocation");
    Resolve(l, l.lineTranslateAddress, "lineTranslateAddress");
    Resolve(l, l.lineTranslateDialog, "lineTranslateDialog");
    Resolve(l, l.lineGetCountry, "lineGetCountry");
    // From here on the exported names carry a qvtel prefix that the members do not have.
    Resolve(l, l.setDialogHooks, "qvtelSetDialogHooks");
    Resolve(l, l.rescanDevices, "qvtelRescanDevices");
    Resolve(l, l.setFaults, "qvtelSetFaults");
    Resolve(l, l.setClockScale, "qvtelSetClockScale");
    Resolve(l, l.injectReinit, "qvtelInjectReinit");
    Resolve(l, l.injectLineDevState, "qvtelInjectLineDevState");
    Resolve(l, l.injectClose, "qvtelInjectClose");
    Resolve(l, l.injectDeviceGone, "qvtelInjectDeviceGone");
    return l;
  }();
  return lib;
}

CallbackRecorder::CallbackRecorder() { g_current.store(this); }

// Messages arriving after this are dropped. The fixture shuts its applications down in TearDown,
// while its recorder member still exists.
CallbackRecorder::~CallbackRecorder() { g_current.store(nullptr); }

void CallbackRecorder::Callback(DWORD device, DWORD message, uintptr_t instance, uintptr_t p1, uintptr_t p2,
                                uintptr_t p3) {
  CallbackRecorder* r = g_current.load();
  if (!r) return;
  CallbackMessage m{device, message, instance, p1, p2, p3, std::this_thread::get_id()};
  std::function<void(const CallbackMessage&)> hook;
  {
    std::lock_guard lock(r->mutex_);
    r->messages_.push_back(m);
    // The hook is copied under the lock and run without it, so it can call Messages or
    // SetOnMessage without a deadlock.
    hook = r->onMessage_;
  }
  if (hook) hook(m);
  // Notifying after the hook means a thread asleep in WaitFor is not woken for this message until
  // the hook has returned.
  std::lock_guard lock(r->mutex_);
  r->changed_.notify_all();
}

void CallbackRecorder::SetOnMessage(std::function<void(const CallbackMessage&)> f) {
  std::lock_guard lock(mutex_);
  onMessage_ = std::move(f);
}

std::vector<CallbackMessage> CallbackRecorder::Messages() {
  std::lock_guard lock(mutex_);
  return messages_;
}

// Looks at the messages already recorded first, so one that came before the call counts. pred runs
// with the mutex held and must not call back into the recorder.
bool CallbackRecorder::WaitFor(const std::function<bool(const CallbackMessage&)>& pred,
                               std::chrono::milliseconds timeout, CallbackMessage* found) {
  std::unique_lock lock(mutex_);
  // An index stays valid when the vector grows during a wait, and it saves testing a message
  // twice.
  size_t seen = 0;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    for (; seen < messages_.size(); ++seen) {
      if (pred(messages_[seen])) {
        if (found) *found = messages_[seen];
        return true;
      }
    }
    // A timeout ends the wait only if nothing is left to look at. With seen at 3 and four messages
    // recorded, the loop tests the fourth before it gives up.
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && seen == messages_.size()) return false;
  }
}

bool CallbackRecorder::WaitForState(uint32_t call, DWORD state, std::chrono::milliseconds timeout,
                                    CallbackMessage* found) {
  return WaitFor(
      [&](const CallbackMessage& m) {
        // For LINE_CALLSTATE the device field holds the call handle and param1 the state. A state
        // the call has already left still matches.
        return m.message == qv::LINE_CALLSTATE && m.device == call && m.param1 == state;
      },
      timeout, found);
}

std::vector<DWORD> CallbackRecorder::States(uint32_t call) {
  std::lock_guard lock(mutex_);
  std::vector<DWORD> out;
  for (const auto& m : messages_) {
    if (m.message == qv::LINE_CALLSTATE && m.device == call) out.push_back(static_cast<DWORD>(m.param1));
  }
  return out;
}

}  // namespace qvtest
