/*
 * Serves a line's calls one after another on a detached thread that keeps the line object alive
 * through its own reference. Run picks a call not yet started, RunCall takes it through dialling,
 * and the waiting functions report why they stopped as an Outcome, which Finish turns into the
 * matching ending. Requests from other threads arrive as flags and drop requests under the layer's
 * lock, followed by Wake; the waits recheck them through PendingLocked or, during a drop, through
 * Sleep. The lock is released before blocking in poll, and messages are posted while it is held,
 * so their order follows the state changes.
 */
#include "platform/telephony/ModemLine.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "platform/telephony/LayerClock.h"
#include "platform/telephony/TelephonyLayer.h"

namespace qv {
namespace {

using Clock = std::chrono::steady_clock;

// Carrier samples on a device with modem lines: at most five a second.
constexpr int kCarrierSampleMs = 200;
// A write the tty cannot take for this long (flow control held) ends the call.
constexpr uint32_t kStallMs = 10000;
// Silence kept on both sides of the escape, and also the longest that Drop spends on one write.
constexpr uint32_t kEscapeGuardMs = 1000;
constexpr uint32_t kHangUpSettleMs = 500;
constexpr uint32_t kDtrHoldMs = 500;

// The cast truncates, so one is added to keep poll from returning before the deadline: 2.6 ms left
// becomes 2, then 3. The cap keeps the value within int; callers loop, so a longer wait simply
// takes several polls.
int MsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > 1000000 ? 1000000 : static_cast<int>(left) + 1;
}

bool Accepts(std::initializer_list<ResultWord> accept, ResultWord w) {
  for (ResultWord a : accept) {
    if (a == w) return true;
  }
  return false;
}

// States in which losing the device is still news to the application; BUSY, DISCONNECTED and IDLE
// have already reported an ending.
bool IsActive(DWORD state) {
  return state == LINECALLSTATE_DIALING || state == LINECALLSTATE_PROCEEDING || state == LINECALLSTATE_CONNECTED;
}

}  // namespace

ModemLine::ModemLine(TelephonyLayer& layer, HLINE handle, HLINEAPP app, DWORD deviceId, TelephonyDevice device,
                     uintptr_t instance)
    : handle(handle), app(app), deviceId(deviceId), device(std::move(device)), instance(instance), layer_(layer) {}

// The service thread holds a reference while it runs, so the descriptor is not closed under a poll
// of its own.
ModemLine::~ModemLine() {
  if (wake_ >= 0) ::close(wake_);
}

// The line must already be owned by a shared_ptr, or shared_from_this throws. If the thread cannot
// be made, the wake descriptor stays with the object and the destructor closes it.
LONG ModemLine::Start() {
  wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_ < 0) return LINEERR_RESOURCEUNAVAIL;
  try {
    std::thread t([self = shared_from_this()] { self->Run(); });
    // Detached: WaitStopped waits on done_, and a line that ends under the
    // application has nobody to join it.
    t.detach();
  } catch (const std::system_error&) {
    return LINEERR_RESOURCEUNAVAIL;
  }
  return 0;
}

// Set the flag or queue the request first, then call this. The eventfd keeps its count, so a wake
// that comes before the thread reaches poll is not lost. The result can be ignored: a full counter
// is already readable.
void ModemLine::Wake() {
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
}

// The caller must not hold the layer's lock, because Run needs it to notice closing and finish.
void ModemLine::WaitStopped() {
  std::unique_lock lock(doneMutex_);
  doneChanged_.wait(lock, [this] { return done_; });
}

// A BUSY or DISCONNECTED call still counts as active here; only IDLE frees the line for another.
std::shared_ptr<CallRecord> ModemLine::ActiveCallLocked() const {
  for (const auto& c : calls) {
    if (c->state != LINECALLSTATE_IDLE) return c;
  }
  return nullptr;
}

void ModemLine::Run() {
  for (;;) {
    std::shared_ptr<CallRecord> call;
    {
      std::unique_lock lock(layer_.mutex());
      while (!closing) {
        if (gone || providerClose) {
          EndUnderApplication(nullptr, false);
          break;
        }
        for (const auto& c : calls) {
          if (!c->started && c->state != LINECALLSTATE_IDLE) {
            call = c;
            break;
          }
        }
        if (call) {
          // Marked under the same lock that found it, so a call is served once even if its record
          // stays in the list.
          call->started = true;
          callFd_ = call->port.fd();
          break;
        }
        // The lock must be free while waiting, or nobody could add a call or set a flag. A wake
        // between the unlock and the poll makes the poll return at once.
        lock.unlock();
        Poll(-1, 0, -1);
        lock.lock();
      }
    }
    if (!call) break;
    // Half a line left over from the previous call must not join the first answer of this one.
    reader_.Reset();
    RunCall(call);
  }
  std::lock_guard lock(doneMutex_);
  done_ = true;
  doneChanged_.notify_all();
}

// Takes one call from its first command to its end, and returns only when Finish has dealt with
// the outcome. The strings are built under the lock and sent without it, so a slow modem does not
// block the layer.
void ModemLine::RunCall(const std::shared_ptr<CallRecord>& callPtr) {
  CallRecord& call = *callPtr;
  std::vector<std::string> commands;
  std::string dial;
  {
    std::lock_guard lock(layer_.mutex());
    // The reply to lineMakeCall is queued before DIALING, so the application learns that its
    // request succeeded before the first call state.
    layer_.PostLocked(app, {0, LINE_REPLY, instance, call.makeRequest, 0, 0, handle});
    SetStateLocked(call, LINECALLSTATE_DIALING, 0);
    if (!call.config.init.empty()) commands.push_back(call.config.init + "\r");
    // A negative speaker setting sends no command; 1 sends "ATM1".
    if (call.config.speaker >= 0) commands.push_back("ATM" + std::to_string(call.config.speaker) + "\r");
    // With pulse set and the number 123 this gives "ATDP123" and a CR; without pulse, "ATDT123".
    dial = std::string("ATD") + (call.pulse ? "P" : "T") + call.dialable + "\r";
  }
  call.port.SetDtr(true);

  for (const std::string& cmd : commands) {
    Outcome o = Write(call, cmd);
    if (o.step == Step::word) o = AwaitWord(call, {ResultWord::ok, ResultWord::error});
    if (o.step != Step::word) return Finish(call, o, Phase::dialing);
    // A refused setup command ends the call before anything is dialled. The port stays open until
    // the application drops the call or the line ends.
    if (o.word == ResultWord::error) {
      {
        std::lock_guard lock(layer_.mutex());
        SetStateLocked(call, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_UNAVAIL);
      }
      return Finish(call, AwaitEnd(call), Phase::ended);
    }
  }

  Outcome o = Write(call, dial);
  if (o.step != Step::word) return Finish(call, o, Phase::dialing);
  {
    // PROCEEDING means only that the tty took the whole dial command; the modem has not answered
    // yet.
    std::lock_guard lock(layer_.mutex());
    SetStateLocked(call, LINECALLSTATE_PROCEEDING, 0);
  }
  o = AwaitWord(call, {ResultWord::connect, ResultWord::busy, ResultWord::noCarrier, ResultWord::noAnswer,
                       ResultWord::noDialtone, ResultWord::error, ResultWord::forbidden, ResultWord::delayed});
  if (o.step != Step::word) return Finish(call, o, Phase::dialing);

  // The defaults serve ERROR, FORBIDDEN and DELAYED, which have no case of their own below.
  DWORD state = LINECALLSTATE_DISCONNECTED, mode = LINEDISCONNECTMODE_UNAVAIL;
  switch (o.word) {
    case ResultWord::connect:
      state = LINECALLSTATE_CONNECTED;
      mode = 0;
      break;
    // Busy is a call state of its own, not a mode of DISCONNECTED, so the mode stays 0.
    case ResultWord::busy:
      state = LINECALLSTATE_BUSY;
      mode = 0;
      break;
    case ResultWord::noCarrier:
    case ResultWord::noAnswer: mode = LINEDISCONNECTMODE_NOANSWER; break;
    case ResultWord::noDialtone: mode = LINEDISCONNECTMODE_NODIALTONE; break;
    default: break;
  }
  {
    std::lock_guard lock(layer_.mutex());
    SetStateLocked(call, state, mode);
  }
  if (state != LINECALLSTATE_CONNECTED) return Finish(call, AwaitEnd(call), Phase::ended);
  return Finish(call, WatchCarrier(call), Phase::connected);
}

// Ends the call in the way the outcome asks for; phase matters only to Drop, which picks its
// commands by it.
void ModemLine::Finish(CallRecord& call, Outcome o, Phase phase) {
  switch (o.step) {
    case Step::drop: Drop(call, phase); return;
    case Step::close: CloseQuietly(call); return;
    case Step::gone:
    case Step::providerClose: {
      std::lock_guard lock(layer_.mutex());
      EndUnderApplication(&call, o.step == Step::gone);
      return;
    }
    case Step::stalled:
    case Step::carrierLost: {
      std::lock_guard lock(layer_.mutex());
      SetStateLocked(call, LINECALLSTATE_DISCONNECTED,
                     o.step == Step::stalled ? LINEDISCONNECTMODE_UNAVAIL : LINEDISCONNECTMODE_NORMAL);
    }
      // This goes one level deep at most: AwaitEnd returns only drop, close, gone or
      // providerClose, which are all handled above without another wait for the end.
      return Finish(call, AwaitEnd(call), Phase::ended);
    case Step::word: return;
  }
}

// The order is a priority: a closing line ends silently even if the device failed or a drop is
// queued, and a lost line takes precedence over a drop. The caller holds the layer's lock.
ModemLine::Step ModemLine::PendingLocked(const CallRecord& call) const {
  if (closing) return Step::close;
  if (providerClose) return Step::providerClose;
  if (gone) return Step::gone;
  if (!call.dropRequests.empty()) return Step::drop;
  return Step::word;
}

// A wake is drained here and not reported, so callers must recheck the flags after every return.
// Time-outs and failures of poll, EINTR included, also come back as 0.
short ModemLine::Poll(int fd, short events, int timeoutMs) {
  pollfd p[2] = {{wake_, POLLIN, 0}, {fd, events, 0}};
  int n = ::poll(p, fd >= 0 ? 2 : 1, timeoutMs);
  if (n <= 0) return 0;
  if (p[0].revents) {
    uint64_t count;
    [[maybe_unused]] ssize_t r = ::read(wake_, &count, sizeof count);
  }
  return fd >= 0 ? p[1].revents : 0;
}

// Sends the whole string or says why it could not. Partial writes are normal on the non-blocking
// tty: the sent part is cut off and the rest tried again. The deadline is set once for the whole
// string, so progress does not extend it, and it is checked only when the tty takes nothing.
ModemLine::Outcome ModemLine::Write(CallRecord& call, std::string_view data) {
  const auto deadline = LayerClock::After(kStallMs);
  while (!data.empty()) {
    {
      std::lock_guard lock(layer_.mutex());
      Step s = PendingLocked(call);
      if (s != Step::word) return {s};
    }
    ssize_t n = ::write(callFd_, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return {Step::gone};
    if (Clock::now() >= deadline) return {Step::stalled};
    short rev = Poll(callFd_, POLLOUT, MsUntil(deadline));
    if (rev & (POLLERR | POLLNVAL)) return {Step::gone};
  }
  return {Step::word};
}

// Waits without a time limit for one of the accepted words; others, such as a RING while dialling,
// are skipped. A partial line stays in reader_ between polls, so a word may arrive in pieces.
ModemLine::Outcome ModemLine::AwaitWord(CallRecord& call, std::initializer_list<ResultWord> accept) {
  for (;;) {
    {
      std::lock_guard lock(layer_.mutex());
      Step s = PendingLocked(call);
      if (s != Step::word) return {s};
    }
    short rev = Poll(callFd_, POLLIN, -1);
    if (rev & POLLNVAL) return {Step::gone};
    if (rev & POLLIN) {
      // One byte at a time, so that nothing behind the word is taken from
      // the tty: after CONNECT the data belongs to the program.
      for (;;) {
        char c;
        ssize_t n = ::read(callFd_, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return {Step::gone};
        // Nothing more to read for now: go back to poll, after the hang-up check below.
        if (n <= 0) break;
        ResultWord w = reader_.Push(c);
        if (w == ResultWord::none || !Accepts(accept, w)) continue;
        DWORD hold;
        {
          std::lock_guard lock(layer_.mutex());
          hold = layer_.slowModemMsLocked();
        }
        // The test delay keeps watching for requests, so a drop or close during it wins over the
        // word already read.
        if (hold) {
          const auto until = LayerClock::After(hold);
          while (Clock::now() < until) {
            {
              std::lock_guard lock(layer_.mutex());
              Step s = PendingLocked(call);
              if (s != Step::word) return {s};
            }
            Poll(-1, 0, MsUntil(until));
          }
        }
        return {Step::word, w};
      }
    }
    if (rev & (POLLHUP | POLLERR)) return {Step::gone};
  }
}

// Ends a connected call when the carrier goes. With modem lines, a hang-up on the descriptor means
// the device failed, and the carrier is sampled separately. Without them a hang-up is the only
// sign of a lost carrier, so the poll has no time limit.
ModemLine::Outcome ModemLine::WatchCarrier(CallRecord& call) {
  const bool lines = call.port.hasModemLines();
  bool seenOn = false;
  for (;;) {
    {
      std::lock_guard lock(layer_.mutex());
      Step s = PendingLocked(call);
      if (s != Step::word) return {s};
    }
    // Events 0: poll reports only a hang-up or an error; the data stays unread.
    short rev = Poll(callFd_, 0, lines ? kCarrierSampleMs : -1);
    if (rev & POLLNVAL) return {Step::gone};
    if (!lines) {
      if (rev & (POLLHUP | POLLERR)) return {Step::carrierLost};
      continue;
    }
    if (rev & (POLLHUP | POLLERR)) return {Step::gone};
    switch (call.port.ReadCarrier()) {
      case ModemPort::Carrier::on: seenOn = true; break;
      case ModemPort::Carrier::off:
        // Carrier detect may rise later than CONNECT arrives, so off counts as a loss only after
        // on has been seen once.
        if (seenOn) return {Step::carrierLost};
        break;
      case ModemPort::Carrier::noLines:
      case ModemPort::Carrier::failed: return {Step::gone};
    }
  }
}

// Holds a finished call until the application drops it or the line ends. The tty is not polled, so
// a hang-up at this stage goes unnoticed.
ModemLine::Outcome ModemLine::AwaitEnd(CallRecord& call) {
  for (;;) {
    {
      std::lock_guard lock(layer_.mutex());
      Step s = PendingLocked(call);
      if (s != Step::word) return {s};
    }
    Poll(-1, 0, -1);
  }
}

// Only closing cuts the wait short. Other wakes, such as a second drop request, just start another
// poll for the time that is left.
bool ModemLine::Sleep(uint32_t ms) {
  const auto until = LayerClock::After(ms);
  for (;;) {
    {
      std::lock_guard lock(layer_.mutex());
      if (closing) return false;
    }
    if (Clock::now() >= until) return true;
    Poll(-1, 0, MsUntil(until));
  }
}

// Record and message change under one hold of the lock, so a status query cannot lag behind a
// posted state.
void ModemLine::SetStateLocked(CallRecord& call, DWORD state, DWORD mode) {
  call.state = state;
  call.mode = mode;
  layer_.PostLocked(app, {call.handle, LINE_CALLSTATE, instance, state, mode, 0, handle});
}

void ModemLine::Drop(CallRecord& call, Phase phase) {
  // Best-effort writes: the drop goes on whatever the modem does with them.
  auto send = [this](std::string_view s) {
    const auto deadline = LayerClock::After(kEscapeGuardMs);
    while (!s.empty() && Clock::now() < deadline) {
      ssize_t n = ::write(callFd_, s.data(), s.size());
      if (n > 0) s.remove_prefix(static_cast<size_t>(n));
      else if (n < 0 && errno == EAGAIN) Poll(callFd_, POLLOUT, MsUntil(deadline));
      else if (!(n < 0 && errno == EINTR)) return;
    }
  };
  // Turns false once a Sleep is cut short by closing; the remaining commands are then skipped, but
  // DTR still falls.
  bool asked = true;
  if (phase == Phase::dialing) send("\r");  // any byte stops a modem that is dialling
  if (phase == Phase::connected && call.dropByEscape) {
    // The modem takes the escape for a command only when silence surrounds it, hence a guard time
    // before and after. ATH is sent after that, when the modem is listening for commands again.
    asked = Sleep(kEscapeGuardMs);
    if (asked) send(call.escape);
    asked = asked && Sleep(kEscapeGuardMs);
    if (asked) send("ATH\r");
    asked = asked && Sleep(kHangUpSettleMs);
  }
  call.port.SetDtr(false);
  // DTR stays low for a while before the port closes, so that the modem has time to notice it and
  // hang up.
  if (!asked || !Sleep(kDtrHoldMs)) return CloseQuietly(call);

  std::lock_guard lock(layer_.mutex());
  call.port.Close();
  callFd_ = -1;
  SetStateLocked(call, LINECALLSTATE_IDLE, 0);
  // Several lineDrop calls may have queued while the hang-up ran; each gets its own reply after
  // IDLE, except those the layer counts as lost for a test.
  for (DWORD request : call.dropRequests) {
    if (!layer_.TakeLostDropReplyLocked()) layer_.PostLocked(app, {0, LINE_REPLY, instance, request, 0, 0, handle});
  }
  call.dropRequests.clear();
}

// Sets IDLE directly instead of through SetStateLocked, so no message is posted, and pending drop
// requests are forgotten without a reply.
void ModemLine::CloseQuietly(CallRecord& call) {
  std::lock_guard lock(layer_.mutex());
  call.port.SetDtr(false);
  call.port.Close();
  callFd_ = -1;
  call.state = LINECALLSTATE_IDLE;
  call.dropRequests.clear();
}

// The caller holds the layer's lock. The call is null when the line ends between calls.
// DISCONNECTED is posted only for a lost device and a call still active, so a call that already
// reported its end does not do so twice. Waiting drops are answered with success, as the call is
// gone, before the layer ends the line.
void ModemLine::EndUnderApplication(CallRecord* call, bool disconnect) {
  if (call) {
    if (disconnect && IsActive(call->state))
      SetStateLocked(*call, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_UNAVAIL);
    for (DWORD request : call->dropRequests) layer_.PostLocked(app, {0, LINE_REPLY, instance, request, 0, 0, handle});
    call->dropRequests.clear();
    call->port.SetDtr(false);
    call->port.Close();
    callFd_ = -1;
  }
  layer_.EndLineLocked(*this);
}

}  // namespace qv
