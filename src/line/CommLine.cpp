#include "line/CommLine.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/FrameMessages.h"
#include "platform/UiChannel.h"

namespace {

void Notify(CCommLine* line, int code, bool send) {
  if (!line->channel) return;
  const uint32_t serial = line->documentSerial.load();
  if (send) {
    line->channel->send(qv::Message(WM_PORT_EVENT, serial, qv::IntArgs{0, code}));
  } else {
    line->channel->post(qv::PostedMessage(WM_PORT_EVENT, serial, qv::IntArgs{0, code}));
  }
}

// In binary mode a full buffer waits for the transfer to take bytes.
void WaitForBinaryRoom(CCommLine* line) {
  for (;;) {
    {
      qv::CriticalSectionLock lock(line->binaryLock);
      if (line->binaryCount < CCommLine::kBinaryBufferSize) return;
      line->binaryRoom.Reset();
    }
    if (line->readerStop || !line->binaryMode) return;
    line->binaryRoom.Wait(CCommLine::kReadTimeoutMs);
  }
}

void ReadBinary(CCommLine* line, qv::CommPort& port) {
  line->readerIdle.Reset();
  // Looked at again once marked busy: EndBinary either sees the reader busy
  // or the reader sees binary mode off.
  if (line->binaryMode) {
    int added = 0;
    {
      qv::CriticalSectionLock lock(line->binaryLock);
      const int room = CCommLine::kBinaryBufferSize - line->binaryCount;
      const int want = std::min(room, port.InputCount());
      if (want > 0) {
        const int n = port.Read(line->binaryBuffer + line->binaryCount, want, CCommLine::kReadTimeoutMs);
        if (n > 0) {
          line->binaryCount += n;
          added = n;
        }
      }
    }
    if (added > 0) line->binaryData.Set();
  }
  line->readerIdle.Set();
}

}  // namespace

int SerialReaderProc(CCommLine* line) {
  using namespace std::chrono_literals;
  qv::CommPort& port = *line->port;
  if (!line->ignoreCarrier) Notify(line, port.CarrierOn() ? PORT_EVENT_CARRIER_ON : PORT_EVENT_CARRIER_OFF, true);
  if (!port.SetEventMask(CCommLine::kEventMask)) return 1;
  line->readingEnabled.Set();
  while (!line->readerStop) {
    line->readingEnabled.Wait(-1);
    if (line->readerStop) break;
    if (line->binaryMode) WaitForBinaryRoom(line);
    {
      qv::CriticalSectionLock lock(line->binaryLock);
      if (line->binaryCount == 0) line->binaryData.Reset();
    }
    line->inWait.Set();
    DWORD events = 0;
    const bool ok = port.WaitEvent(&events);
    line->inWait.Reset();
    if (line->readerStop) break;
    if (!ok) {
      std::this_thread::sleep_for(10ms);
      continue;
    }
    if (line->binaryMode) {
      ReadBinary(line, port);
    } else if (events & qv::EV_RXCHAR) {
      // The UI thread reads and sets reading-enabled again.
      line->readingEnabled.Reset();
      Notify(line, PORT_EVENT_DATA, false);
    }
    if (events & qv::EV_RLSD) {
      // A device that went away is reported even when the carrier line is not watched.
      if (!line->ignoreCarrier || port.HungUp()) {
        line->readingEnabled.Reset();
        Notify(line, port.CarrierOn() ? PORT_EVENT_CARRIER_ON : PORT_EVENT_CARRIER_OFF, false);
      }
    }
  }
  port.Purge();
  line->readerIdle.Set();
  return 0;
}

int CCommLine::TakeBinary(char* buffer, int capacity, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    {
      qv::CriticalSectionLock lock(binaryLock);
      if (binaryCount > 0) {
        const int n = std::min(binaryCount, capacity);
        std::memcpy(buffer, binaryBuffer, static_cast<size_t>(n));
        std::memmove(binaryBuffer, binaryBuffer + n, static_cast<size_t>(binaryCount - n));
        binaryCount -= n;
        if (binaryCount == 0) binaryData.Reset();
        binaryRoom.Set();
        return n;
      }
      binaryData.Reset();
    }
    if (abortFlag) return -1;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    // The reader resets the event whenever the buffer is empty, which can
    // take back the setting of an abort before this wait has seen it: the
    // abort flag is looked at again at least this often.
    binaryData.Wait(static_cast<int>(std::min<long long>(left.count(), kAbortLookMs)));
  }
}

void CCommLine::EndBinary(std::string* rest) {
  binaryMode = 0;
  binaryRoom.Set();
  // A binary read lasts at most kReadTimeoutMs.
  readerIdle.Wait(4 * kReadTimeoutMs);
  qv::CriticalSectionLock lock(binaryLock);
  if (rest) rest->assign(binaryBuffer, static_cast<size_t>(binaryCount));
  binaryCount = 0;
  binaryData.Reset();
}

void CCommLine::Abort() {
  abortFlag = 1;
  binaryData.Set();
}
