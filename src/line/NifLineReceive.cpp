// The document line's receive path: reads of the line in use, the receive
// filter into the terminal ring, the text-send window and the communication
// log, the patrol queue with its held-back wakes, and the ENQ that starts a
// transfer.
#include "line/NifLine.h"

#include <algorithm>
#include <chrono>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "line/LineStrings.h"
#include "line/TextSendSink.h"

namespace {

using Clock = std::chrono::steady_clock;

// A pause in a short busy wait.
inline void CpuRelax() {
#if defined(__SSE2__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// The answer to an ENQ: DLE '+' '+' DLE '0'.
constexpr char kEnquiryAnswer[] = {0x10, '+', '+', 0x10, '0'};

}  // namespace

BOOL CNifLine::ReadAndDispatch() {
  // Served again while this one waits for room in the queue: the outer call
  // reads on and sets reading-enabled when it is done.
  if (inReceive_) return TRUE;
  inReceive_ = true;
  bool queued = false;
  if (IsTelnet() && line_.socket.load() == -1) {
    // no socket: nothing to read
  } else if (IsTransferRunning()) {
    if (!line_.binaryMode.load()) {
      // The transfer is handing back what it did not read: these bytes come
      // after those and are read once its end has re-armed reading.
      inReceive_ = false;
      return TRUE;
    }
    // During a transfer the reader feeds it on a serial line.
    if (IsTelnet()) ReceiveBinaryTelnet();
  } else {
    // On Telnet the wake may wait for the end of the burst (below).
    ReceiveChunk(!IsTelnet(), &queued);
  }
  inReceive_ = false;
  line_.readingEnabled.Set();
  // A loss noticed while this receive waited for room in the queue is
  // declared behind the text it delivered.
  if (lossPending_) {
    lossPending_ = false;
    OnLineLost();
  }
  // The socket's next notice, also for one that came (and was passed over)
  // while this one waited for room in the queue.
  const bool nextPosted = telnet_.IsOpen() && IsConnected() && telnet_.ArmRead();
  // A stream in full flow wakes the patrol thread once for a few chunks: the
  // wake waits while the next chunk's notice is already on its way, but never
  // past a read that queues nothing, nor past kWakeBurst bytes.
  if (wakeOwedBytes_ > 0 && !(queued && nextPosted && wakeOwedBytes_ < kWakeBurst && !IsTransferRunning())) {
    SetOwedWake();
  }
  return TRUE;
}

bool CNifLine::DispatchReceived(const char* data, int length, bool setWake) {
  // Every input byte gives at most one output byte.
  static_assert(kReadBufferSize <= kOutputSize);
  bool queued = false;
  while (length > 0) {
    const int piece = std::min(length, kReadBufferSize);
    const int n = FilterReceived(output_, kOutputSize, data, piece);
    // A transfer's bytes release no text lines.
    if (textSend_ && !IsTransferRunning()) textSend_->OnReceivedText(output_, n);
    if (HasSessionThread() && n > 0) {
      QueueForSession(output_, n, setWake);
      queued = true;
    }
    data += piece;
    length -= piece;
  }
  return queued;
}

int CNifLine::ReceiveChunk(bool setWake, bool* queued) {
  const int n = ReadLineData(readBuffer_);
  const bool any = n > 0 && DispatchReceived(readBuffer_, n, setWake);
  if (queued) *queued = any;
  return n;
}

void CNifLine::ReadLineDry() {
  // A transfer takes its bytes through its own path.
  if (IsTransferRunning()) return;
  if (IsTelnet() ? !telnet_.IsOpen() : !line_.IsPortOpen()) return;
  inReceive_ = true;
  for (int round = 0; round < kReadDryRounds && ReceiveChunk() > 0; ++round) {}
  inReceive_ = false;
}

int CNifLine::ReadLineData(char* buffer) {
  if (IsTelnet()) return telnet_.Receive(buffer, kReadBufferSize);
  if (IsTapiBusy() || !line_.IsPortOpen()) return 0;
  const int available = line_.port->InputCount();
  // Without a count, whatever is there now is taken.
  const int want = available > 0 ? std::min(available, kReadBufferSize) : kReadBufferSize;
  const int n = line_.port->Read(buffer, want, available > 0 ? CCommLine::kReadTimeoutMs : 0);
  return n > 0 ? n : 0;
}

int CNifLine::FilterReceived(char* out, int outSize, const char* in, int length) {
  // What a transfer hands back has been through the Telnet parser already.
  ReceiveByteGate* gate = IsTelnet() && !handingBack_ ? telnetGate_ : nullptr;
  const int n = filter_.Filter(out, outSize, in, length, gate);
  if (log_.IsOpen()) WriteCommLog(out, n);
  return n;
}

void CNifLine::QueueReceivedText(const char* text, int length) { QueueForSession(text, length, true); }

void CNifLine::QueueForSession(const char* text, int length, bool setWake) {
  if (length <= 0) return;
  // Once the loss is declared the patrol reads only what came before it:
  // later text (what an aborted transfer hands back, the host's answer to
  // its cancel) would answer a wait that the loss has already ended. It
  // still reaches the terminal and the log.
  if (context_.result.load() == PATROL_LINE_LOST) return;
  const int piece = std::min(length, CPatrolContext::kQueueSize);
  CPatrolContext& c = context_;
  c.QueueText(
      text, length,
      [this, &c, piece](int ms) {
        if (SpinForRoom(piece)) return;
        WaitServing([&c, piece] { return c.sessionActive.load() && !c.HasRoom(piece); }, ms,
                    [&c](int left) { c.WaitForSpace(left); });
      },
      setWake);
  // A wake set now also covers what earlier chunks still owed.
  if (setWake) {
    wakeOwedBytes_ = 0;
  } else {
    wakeOwedBytes_ += length;
  }
}

void CNifLine::SetOwedWake() {
  if (wakeOwedBytes_ == 0) return;
  wakeOwedBytes_ = 0;
  context_.wake.Set();
}

bool CNifLine::SpinForRoom(int length) {
  CPatrolContext& c = context_;
  const auto start = Clock::now();
  do {
    if (!c.sessionActive.load() || c.HasRoom(length)) return true;
    for (int i = 0; i < 32; ++i) CpuRelax();
  } while (Clock::now() - start < std::chrono::microseconds(kRoomSpinMicros));
  return false;
}

void CNifLine::OnTermHint(uint32_t hint) { doc_.UpdateAllViews(hint, HintObject{}); }

void CNifLine::OnBell() { doc_.AddEvent(IDS_BELL); }

void CNifLine::OnEnquiry() {
  SendBytes(kEnquiryAnswer, sizeof kEnquiryAnswer);
  StartBPlus();
}
