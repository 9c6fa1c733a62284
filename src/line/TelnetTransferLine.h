// The Telnet line as a binary transfer sees it: received bytes from the
// binary buffer that the UI thread's socket receive fills (Telnet commands
// already taken out), and sends on the socket from the transfer thread, a
// full socket buffer waited out and any other failure taken as the end of
// the line (the abort flag). There is no output queue to watch.
#pragma once

#include "bplus/TransferLine.h"
#include "line/CommLine.h"
#include "platform/AsyncSocket.h"

class CTelnetTransferLine final : public TransferLine {
 public:
  // How long one write may wait for room in the socket buffer in all.
  static constexpr int kWriteTimeoutMs = 5000;

  // The socket must stay open until the transfer has ended.
  CTelnetTransferLine(CCommLine& line, qv::AsyncSocket& socket) : line_(line), socket_(socket) {}

  bool IsTelnet() const override { return true; }
  bool IsAborted() const override { return line_.abortFlag.load() != 0; }
  int Receive(char* buffer, int capacity, int timeoutMs) override {
    return line_.TakeBinary(buffer, capacity, timeoutMs);
  }
  int OutputQueued() override { return 0; }
  bool WaitForOutputRoom() override { return !IsAborted(); }
  bool Write(const char* data, int count) override;
  void SetLineState(int state) override { line_.lineState = state; }
  void EndBinary(std::string* rest) override { line_.EndBinary(rest); }

 private:
  CCommLine& line_;
  qv::AsyncSocket& socket_;
};
