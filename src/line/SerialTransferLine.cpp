#include "line/SerialTransferLine.h"

#include <thread>

int CSerialTransferLine::Receive(char* buffer, int capacity, int timeoutMs) {
  return line_.TakeBinary(buffer, capacity, timeoutMs);
}

bool CSerialTransferLine::LineGone() {
  qv::CommPort& port = *line_.port;
  const bool gone = port.HungUp() || (!line_.ignoreCarrier && !port.CarrierOn());
  if (gone) line_.Abort();
  return gone;
}

int CSerialTransferLine::OutputQueued() { return line_.port->OutputCount(); }

bool CSerialTransferLine::WaitForOutputRoom() {
  if (IsAborted() || LineGone()) return false;
  const auto now = std::chrono::steady_clock::now();
  const int queued = line_.port->OutputCount();
  if (leastQueued_ < 0 || queued < leastQueued_) {
    leastQueued_ = queued;
    leastSince_ = now;
  } else if (now - leastSince_ > std::chrono::milliseconds(kWriteTimeoutMs)) {
    // Nothing has left the port for the whole write time-out (flow control
    // held for good): the write fails as a blocked write would.
    leastQueued_ = -1;
    return false;
  }
  // Room for the driver is not yet room below the limit.
  if (line_.port->WaitOutputRoom(kRoomWaitMs)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return !IsAborted() && !LineGone();
}

bool CSerialTransferLine::Write(const char* data, int count) {
  leastQueued_ = -1;
  int written = 0, error = 0;
  if (line_.port->Write(data, count, kWriteTimeoutMs, &written, &error)) return true;
  LineGone();
  return false;
}
