/*
 * Moves received bytes from a producer to the matcher through a ring, and carries results and
 * transfer data between threads. QueueText copies under queueLock but waits for room outside it,
 * so that the matcher can get in. The matcher reads QueuedPieces and calls Consume under that
 * lock, then WakeProducer after leaving it if Consume returned true. Transfer outcome and upload
 * registration have a separate mutex.
 */
#include "patrol/PatrolContext.h"

#include <algorithm>
#include <cstring>

#include "platform/UiChannel.h"

CPatrolContext::CPatrolContext() = default;

void CPatrolContext::ResetQueue() {
  {
    qv::CriticalSectionLock lock(queueLock);
    count = 0;
    head = 0;
    std::memset(queue, 0, sizeof queue);
    wake.Reset();
  }
}

bool CPatrolContext::HasRoom(int length) {
  qv::CriticalSectionLock lock(queueLock);
  return kQueueSize - count >= length;
}

int CPatrolContext::QueuedCount() {
  qv::CriticalSectionLock lock(queueLock);
  return count;
}

bool CPatrolContext::QueueText(const char* text, int length, const RoomWait& waitForRoom, bool setWake) {
  while (length > 0) {
    // A chunk larger than the whole queue goes in queue-sized pieces.
    const int piece = std::min(length, kQueueSize);
    for (;;) {
      {
        qv::CriticalSectionLock lock(queueLock);
        roomWanted = 0;
        if (kQueueSize - count >= piece) {
          // Behind the queued bytes, wrapping at the end of the array.
          const int tail = (head + count) % kQueueSize;
          // With head 62000 and count 800 the tail is 62800: of a 20-byte piece, 8 bytes fill the
          // end of the array and 12 go to its start.
          const int toEnd = std::min(piece, kQueueSize - tail);
          std::memcpy(queue + tail, text, static_cast<size_t>(toEnd));
          std::memcpy(queue, text + toEnd, static_cast<size_t>(piece - toEnd));
          count += piece;
          break;
        }
        // Reset before the session is looked at: its end sets the event.
        roomWanted = piece;
        spaceFreed.Reset();
      }
      // Nobody will consume any more: the rest is dropped for the queue.
      if (!sessionActive.load()) {
        qv::CriticalSectionLock lock(queueLock);
        roomWanted = 0;
        return false;
      }
      // Only the matcher frees room: it must be awake, also for text whose
      // wake the caller still holds back.
      wake.Set();
      waitForRoom(kRoomWaitMs);
      wake.Set();
    }
    if (setWake) wake.Set();
    text += piece;
    length -= piece;
  }
  return true;
}

CPatrolContext::Pieces CPatrolContext::QueuedPieces() const {
  const int toEnd = std::min(count, kQueueSize - head);
  return Pieces{queue + head, toEnd, queue, count - toEnd};
}

bool CPatrolContext::Consume(int n) {
  n = std::clamp(n, 0, count);
  count -= n;
  // An emptied queue starts again at 0, so the next piece lies unbroken.
  head = count == 0 ? 0 : (head + n) % kQueueSize;
  const int room = kQueueSize - count;
  // With 100 bytes wanted and 5000 free this is still false, as kWakeRoom is 15702; roomWanted
  // stays set for the next call to test.
  if (roomWanted == 0 || room < roomWanted || room < kWakeRoom) return false;
  roomWanted = 0;
  return true;
}

void CPatrolContext::SetResult(int32_t code) {
  result = code;
  wake.Set();
}

void CPatrolContext::WakeProducer() {
  spaceFreed.Set();
  if (channel) channel->Wake();
}

void CPatrolContext::SetTimeouts(int64_t timeoutMs, int64_t settleMs) {
  // Clamped while still 64 bits wide, so 5,000,000,000 becomes 10,000,000 instead of being cut to
  // 32 bits first.
  defaultTimeout = static_cast<int32_t>(std::clamp<int64_t>(timeoutMs, kMinTimeout, kMaxTimeout));
  settleTime = static_cast<int32_t>(std::clamp<int64_t>(settleMs, kMinSettleTime, kMaxSettleTime));
}

void CPatrolContext::CopyField(char* field, size_t size, const char* text) {
  if (size == 0) return;
  const size_t n = text ? std::min(std::strlen(text), size - 1) : 0;
  if (n) std::memcpy(field, text, n);
  // Zeroing the whole rest ends the text and removes what a longer earlier one left; a null text
  // clears the field.
  std::memset(field + n, 0, size - n);
}

void CPatrolContext::SetTransferOutcome(bool succeeded, char direction, const std::string& path) {
  std::lock_guard<std::mutex> lock(transferMutex_);
  // Failures count too, so a step can tell a failed transfer from none.
  ++transfer_.serial;
  transfer_.succeeded = succeeded;
  transfer_.direction = direction;
  transfer_.lastDownload = succeeded && direction == 'D' ? path : std::string();
}

TransferOutcome CPatrolContext::GetTransferOutcome() const {
  std::lock_guard<std::mutex> lock(transferMutex_);
  return transfer_;
}

void CPatrolContext::RegisterUpload(const std::string& path) {
  std::lock_guard<std::mutex> lock(transferMutex_);
  uploadFile_ = path;
}

std::string CPatrolContext::TakeUploadRegistration() {
  std::lock_guard<std::mutex> lock(transferMutex_);
  std::string path;
  // The swap empties the registration under the lock, so a second take gets an empty path.
  path.swap(uploadFile_);
  return path;
}
