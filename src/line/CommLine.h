// The line block that the serial reader thread and the B Plus thread share
// with the UI thread: the port, the reader's stop flag and handshake events,
// the binary buffer with its lock for transfers, the transfer counters and
// folders. SerialReaderProc is the reader thread; the UI side of the line
// (opening, writes, carrier handling) lives with the document's line.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/CommPort.h"
#include "platform/ManualResetEvent.h"
#include "platform/Sync.h"
#include "platform/Thread.h"

namespace qv {
class UiChannel;
}

class CCommLine {
 public:
  static constexpr int kBinaryBufferSize = 12800;
  // A binary read takes at most this long.
  static constexpr int kReadTimeoutMs = 500;
  // A transfer waiting for bytes looks at the abort flag at least this often.
  static constexpr int kAbortLookMs = 50;
  // The events the reader waits for.
  static constexpr DWORD kEventMask = qv::EV_RLSD | qv::EV_TXEMPTY | qv::EV_RXCHAR;

  CCommLine() = default;
  CCommLine(const CCommLine&) = delete;
  CCommLine& operator=(const CCommLine&) = delete;

  bool IsPortOpen() const { return port && port->IsOpen(); }

  // The transfer side: waits up to timeoutMs (0 no wait) for received bytes
  // and moves at most capacity of them out of the binary buffer. The count, 0
  // after the time-out, -1 when the transfer was aborted.
  int TakeBinary(char* buffer, int capacity, int timeoutMs);
  // Binary mode off; once the reader is outside a binary read, whatever is
  // left in the binary buffer goes into *rest.
  void EndBinary(std::string* rest);
  // Sets the abort flag (a lost carrier, a hang-up, the end of the line) and
  // wakes a transfer waiting for bytes: every further read and write fails.
  void Abort();

  // The serial port, or the telephony call's comm handle; null when closed.
  // Replaced only while no reader thread runs.
  std::unique_ptr<qv::CommPort> port;
  std::atomic<intptr_t> socket{-1};  // the Telnet socket
  std::atomic<int32_t> readerStop{0};
  std::atomic<int32_t> binaryMode{0};
  int32_t binaryCount = 0;  // under binaryLock
  qv::ManualResetEvent binaryData{false};
  qv::CriticalSection binaryLock;
  qv::ManualResetEvent inWait{false};
  std::atomic<int32_t> telnet{0};
  qv::ManualResetEvent readingEnabled{true};
  std::atomic<int32_t> abortFlag{0};
  std::atomic<int32_t> doneFlag{0};
  // The file's size (0 unknown) and the bytes of it transferred so far, the
  // resume offset included.
  std::atomic<uint64_t> transferTotal{0};
  std::atomic<uint64_t> transferProgress{0};
  qv::ManualResetEvent readerIdle{true};
  char binaryBuffer[kBinaryBufferSize] = {};
  // 0 text, 1 upload, 2 download, 3 a transfer runs.
  std::atomic<int32_t> lineState{0};
  // UI thread only.
  std::string downloadFolder;
  std::string uploadFolder;

  // Set when the transfer took bytes out of a full binary buffer.
  qv::ManualResetEvent binaryRoom{true};
  // The modem's carrier line is always on: the reader reports no carrier
  // changes, only a device that went away. Fixed while a reader runs.
  bool ignoreCarrier = false;
  // Where the reader's notices go, stamped with the document's serial (set
  // again at each session start while a reader from a log-in may run).
  qv::UiChannel* channel = nullptr;
  std::atomic<uint32_t> documentSerial{0};
  qv::Thread reader;
};

// The serial reader thread: reports the carrier, then hands the port to the
// UI thread whenever bytes arrive (text mode) or reads them into the binary
// buffer itself (binary mode), and reports carrier changes, until stopped.
int SerialReaderProc(CCommLine* line);
