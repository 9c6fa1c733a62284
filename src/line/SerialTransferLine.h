// The serial line (or a telephony call's comm handle) as a binary transfer
// sees it: received bytes from the reader thread's binary buffer, writes
// straight to the port from the transfer thread, the port's output queue,
// and the carrier: a line that hangs up or drops its carrier while the
// transfer writes sets the abort flag. The reader thread and the port
// itself stay the document's.
#pragma once

#include <chrono>

#include "bplus/TransferLine.h"
#include "line/CommLine.h"

class CSerialTransferLine final : public TransferLine {
 public:
  // How long one write may take in all, and how long an output queue that
  // does not drain at all is waited for.
  static constexpr int kWriteTimeoutMs = 5000;
  // One look for room in the output queue, before the carrier is looked at again.
  static constexpr int kRoomWaitMs = 50;

  // The port must stay open until the transfer has ended.
  explicit CSerialTransferLine(CCommLine& line) : line_(line) {}

  bool IsTelnet() const override { return false; }
  bool IsAborted() const override { return line_.abortFlag.load() != 0; }
  int Receive(char* buffer, int capacity, int timeoutMs) override;
  int OutputQueued() override;
  bool WaitForOutputRoom() override;
  bool Write(const char* data, int count) override;
  void SetLineState(int state) override { line_.lineState = state; }
  void EndBinary(std::string* rest) override { line_.EndBinary(rest); }

 private:
  // The carrier went (or the device did): the abort flag is set.
  bool LineGone();

  CCommLine& line_;
  // The least output count seen while waiting, and since when.
  int leastQueued_ = -1;
  std::chrono::steady_clock::time_point leastSince_{};
};
