// One open line and its service thread, the modem engine: for each call it
// sends the initialisation and the dial command, turns the modem's result
// words into call states, then watches the carrier without reading the data,
// and drops the call by DTR (or the escape and "ATH"). It posts what happens
// to the application's notification path; it never calls the application.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/telephony/ModemPort.h"
#include "platform/telephony/ResultWordReader.h"
#include "platform/telephony/TelephonyApi.h"
#include "platform/telephony/TelephonyStore.h"

namespace qv {

class TelephonyLayer;

// A call; all fields under the layer's lock. The port is opened by
// lineMakeCall and closed by the service thread when the call ends.
struct CallRecord {
  HCALL handle = 0;
  HLINE line = 0;
  DWORD state = LINECALLSTATE_DIALING;
  DWORD mode = 0;
  DWORD makeRequest = 0;
  bool started = false;
  ModemPort port;
  DeviceConfig config;
  std::string dialable;
  bool pulse = false;
  bool dropByEscape = false;
  std::string escape;
  std::vector<DWORD> dropRequests;
};

class ModemLine : public std::enable_shared_from_this<ModemLine> {
 public:
  ModemLine(TelephonyLayer& layer, HLINE handle, HLINEAPP app, DWORD deviceId, TelephonyDevice device,
            uintptr_t instance);
  ~ModemLine();

  // Creates the wake descriptor and the thread: 0 or LINEERR_RESOURCEUNAVAIL.
  LONG Start();
  void Wake();
  // Waits until the thread has ended (closing must be set already). Not on the thread itself.
  void WaitStopped();

  // Under the layer's lock.
  const HLINE handle;
  const HLINEAPP app;
  const DWORD deviceId;
  TelephonyDevice device;
  const uintptr_t instance;
  DWORD lineStates = 0;
  DWORD addressStates = 0;
  std::vector<std::shared_ptr<CallRecord>> calls;
  bool closing = false;        // lineClose or lineShutdown: end without messages
  bool providerClose = false;  // closed under the application
  bool gone = false;           // the device failed
  std::shared_ptr<CallRecord> ActiveCallLocked() const;

 private:
  enum class Step { word, drop, close, gone, providerClose, stalled, carrierLost };
  enum class Phase { dialing, connected, ended };
  struct Outcome {
    Step step;
    ResultWord word = ResultWord::none;
  };

  void Run();
  void RunCall(const std::shared_ptr<CallRecord>& call);
  void Finish(CallRecord& call, Outcome o, Phase phase);

  // What asks the engine to stop waiting (under the lock); word when nothing.
  Step PendingLocked(const CallRecord& call) const;
  // Waits on the wake descriptor and (with events) the tty; 0 events watches
  // only for a hang-up. Returns the tty's revents (0 on time-out or wake).
  short Poll(int fd, short events, int timeoutMs);
  Outcome Write(CallRecord& call, std::string_view data);
  Outcome AwaitWord(CallRecord& call, std::initializer_list<ResultWord> accept);
  Outcome WatchCarrier(CallRecord& call);
  Outcome AwaitEnd(CallRecord& call);
  // Sleeps; FALSE when the line is closing meanwhile.
  bool Sleep(uint32_t ms);
  void SetStateLocked(CallRecord& call, DWORD state, DWORD mode);
  void Drop(CallRecord& call, Phase phase);
  void CloseQuietly(CallRecord& call);
  void EndUnderApplication(CallRecord* call, bool disconnect);

  TelephonyLayer& layer_;
  int wake_ = -1;
  int callFd_ = -1;  // the current call's tty, for the service thread's own use
  ResultWordReader reader_;
  std::mutex doneMutex_;
  std::condition_variable doneChanged_;
  bool done_ = false;
};

}  // namespace qv
