// The block of the user document that the patrol thread works on: the
// receive queue that the UI thread fills and the prompt matcher empties, its
// lock and events, the result code, the time-outs, the log-in data and the
// working copy of the access point. The document creates it once; each
// session start clears the queue part. How the producer waits for room is
// given by the caller, so that the UI thread can keep serving meanwhile.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <netinet/in.h>

#include "patrol/AccessPoint.h"
#include "platform/ManualResetEvent.h"
#include "platform/Sync.h"
#include "platform/Win32Types.h"

class CItemArray;
class PatrolDocument;
struct CPatrolSteps;

namespace qv {
class UiChannel;
}

// PATROL_RESULT
enum PatrolResult : int32_t {
  PATROL_DONE = 0,
  PATROL_CANCELLED = -1,
  PATROL_TIMEOUT = -2,
  PATROL_LINE_LOST = -4,
  PATROL_UNEXPECTED = -5,
  PATROL_BUSY = -10,
  PATROL_NO_CONNECTION = -11,
  PATROL_MODEM_ERROR = -12,
  PATROL_PASSWORD_ERROR = -13,
  PATROL_DOUBLE_LOGIN = -14,
  PATROL_CROWDED = -15,
  PATROL_PLACE_SKIPPED = -20,
  PATROL_NEXT_ACCESS_POINT = -21,
  PATROL_FORUM_RENAMED = -22,
};

// How the last B Plus transfer ended, as the patrol step that asked for it
// reads it once the host's next prompt has come.
struct TransferOutcome {
  // Counts the transfers that have ended; a step compares it with the count
  // before its command to tell whether a transfer ran at all.
  uint32_t serial = 0;
  // The transfer ended with "TC" (and, for a download, its file was closed).
  bool succeeded = false;
  char direction = 0;  // 'D' download, 'U' upload, 0 none asked for
  // Where the downloaded file is; empty unless a download succeeded.
  std::string lastDownload;
};

// PATROL_LEVEL
enum PatrolLevel : int32_t {
  PATROL_LEVEL_A = 0,
  PATROL_LEVEL_AB = 1,
  PATROL_LEVEL_AC = 2,
  PATROL_LEVEL_AD = 3,
  PATROL_LEVEL_ALL = 4,
};

struct CPatrolContext {
  static constexpr int kQueueSize = 62808;
  static constexpr int kDefaultTimeout = 120000;  // ms
  static constexpr int kDefaultSettleTime = 800;  // ms
  // The ranges of the settings page: 10 to 10,000 s and 1 to 10,000 ms.
  static constexpr int kMinTimeout = 10 * 1000;
  static constexpr int kMaxTimeout = 10000 * 1000;
  static constexpr int kMinSettleTime = 1;
  static constexpr int kMaxSettleTime = 10000;
  // How long the producer waits for room before it looks again.
  static constexpr int kRoomWaitMs = 5000;
  // A waiting producer is woken once this much is free (and its chunk fits),
  // so that it appends several chunks per wake instead of one per prompt.
  static constexpr int kWakeRoom = kQueueSize / 4;

  CPatrolContext();
  CPatrolContext(const CPatrolContext&) = delete;
  CPatrolContext& operator=(const CPatrolContext&) = delete;

  // Session start: the queue emptied and zeroed, the wake event reset.
  void ResetQueue();
  // Appends a chunk of received text behind the queued bytes and sets the
  // wake event (unless setWake is false: the caller then sets it itself once
  // it has queued what it has at hand). While there is no room it sets the
  // wake event, calls waitForRoom (which should return once space was freed
  // or after the given milliseconds), sets the wake event and looks again,
  // for as long as a session exists. Returns false when the session ended
  // before the chunk fitted (it is dropped).
  using RoomWait = std::function<void(int ms)>;
  bool QueueText(const char* text, int length, const RoomWait& waitForRoom, bool setWake = true);
  // The default wait: the space-freed event, which is set once the waiting
  // chunk fits.
  void WaitForSpace(int ms) { spaceFreed.Wait(ms); }
  // Room for length more bytes now.
  bool HasRoom(int length);
  int QueuedCount();

  // The matcher's side, under queueLock: the queued bytes as at most two
  // pieces, oldest first, and dropping the oldest n of them.
  struct Pieces {
    const char* first;
    int firstLength;
    const char* second;
    int secondLength;
  };
  Pieces QueuedPieces() const;
  // True when a waiting producer's chunk fits now: call WakeProducer once the
  // lock is left.
  bool Consume(int n);

  // Sets the result code and wakes a waiting matcher.
  void SetResult(int32_t code);
  // A waiting producer looks again.
  void WakeProducer();

  // The time-outs from the user's settings, clamped to the page's ranges.
  void SetTimeouts(int64_t timeoutMs, int64_t settleMs);

  // Fixed text fields, cut to their width.
  static void CopyField(char* field, size_t size, const char* text);

  // Receive queue; the queue and count change only under queueLock. The
  // bytes stand in a ring from head on, so that taking a few bytes off the
  // front of a full queue never moves the rest.
  char queue[kQueueSize + 1] = {};
  int32_t count = 0;
  int32_t head = 0;
  qv::CriticalSection queueLock;
  char userId[9] = {};
  char password[25] = {};
  char newPassword[26] = {};
  std::atomic<int32_t> autoPatrol{0};
  std::atomic<int32_t> result{0};
  qv::ManualResetEvent wake{true};
  qv::ManualResetEvent abort{false};
  qv::ManualResetEvent spaceFreed{false};
  std::atomic<int32_t> timeout{-1};
  std::atomic<int32_t> defaultTimeout{kDefaultTimeout};
  std::atomic<int32_t> settleTime{kDefaultSettleTime};
  std::atomic<int32_t> connected{0};
  std::atomic<int32_t> connecting{0};
  CItemArray* placeTree = nullptr;
  std::string dataFolder;  // any length; set before the thread starts
  int32_t patrolLevel = PATROL_LEVEL_AC;
  std::atomic<int32_t> longMail{0};

  // B Plus. The outcome is published by the transfer thread before the
  // bytes behind the transfer (the host's next prompt) are handed back, so a
  // step that has seen its prompt always finds the outcome of its transfer.
  void SetTransferOutcome(bool succeeded, char direction, const std::string& path);
  TransferOutcome GetTransferOutcome() const;
  // The one file the next upload may send (the patrol step, or the user at
  // the terminal, chooses it); empty: every upload is refused. A transfer
  // takes the registration when it starts.
  void RegisterUpload(const std::string& path);
  std::string TakeUploadRegistration();
  // The working copy of the access point in use; null when none. Replaced
  // only on the UI thread while the patrol thread waits for its answer.
  std::unique_ptr<CAccessPoint> accessPoint;
  // The caller's area code and outside-line prefix, copied with it.
  std::string placeAreaCode;
  std::string prefixCode;
  // The IPv4 address the connect step resolved for the Telnet line.
  sockaddr_in telnetAddress{};
  // The route-8 log-in clears the run's remembered log-out time.
  std::function<void()> clearRememberedLogout;
  // The document's AT-dial phase (set while the modem is initialised).
  std::function<void(bool)> setAtDialPhase;
  // The log-in pauses, the wait between access points, the redial interval
  // and the connect waits are divided by this (tests run them scaled down).
  std::atomic<int32_t> timeDivisor{1};
  int ScaledMs(int64_t ms) const {
    const int32_t d = timeDivisor.load();
    return static_cast<int>(d > 1 ? ms / d : ms);
  }

  // Set from the start of the patrol thread (or the session's construction)
  // until the session is destroyed, so that a producer waiting for room stops
  // when the session has ended.
  std::atomic<int32_t> sessionActive{0};
  // The chunk a waiting producer needs room for (under queueLock), 0 none:
  // the matcher wakes it once it fits and kWakeRoom is free, not at every
  // prompt. A producer on the UI thread also looks by itself while it serves.
  int32_t roomWanted = 0;
  // The main frame's channel, for the session's requests; the document's
  // serial stamped on them.
  qv::UiChannel* channel = nullptr;
  uint32_t documentSerial = 0;
  // What the run needs of the user document; the step table a run uses in
  // place of the defaults (tests), null: the defaults.
  PatrolDocument* patrolDocument = nullptr;
  const CPatrolSteps* steps = nullptr;
  // Called on the patrol thread when the matcher has emptied the queue and
  // would wait for more: a host without a thread of its own (fuzzing) queues
  // its next text or sets a code here. Unset in the program.
  std::function<void()> onQueueEmpty;

 private:
  mutable std::mutex transferMutex_;
  TransferOutcome transfer_;  // under transferMutex_
  std::string uploadFile_;    // under transferMutex_
};
