// What a binary transfer needs of the line it runs on: received bytes with a
// timed wait, writes, the abort flag, the Telnet flag and the output queue.
// The serial and Telnet lines implement it; it knows nothing of the protocol.
#pragma once

#include <string>

class TransferLine {
 public:
  virtual ~TransferLine() = default;

  // The transfer runs over Telnet: every 0xFF sent is doubled.
  virtual bool IsTelnet() const = 0;
  // Set by a carrier loss, a cancel or a hang-up; every read and write then fails.
  virtual bool IsAborted() const = 0;

  // Waits up to timeoutMs (0: no wait) until received bytes are there, then
  // moves all of them (at most capacity) into buffer in one go. Returns the
  // count, 0 after the time-out, -1 when the transfer is aborted.
  virtual int Receive(char* buffer, int capacity, int timeoutMs) = 0;

  // Bytes still waiting in the line's output queue (always 0 on Telnet).
  virtual int OutputQueued() = 0;
  // Waits for the next sign of room in the output queue. false when the
  // carrier was lost meanwhile (the line has set the abort flag then).
  virtual bool WaitForOutputRoom() = 0;
  // Writes every byte (retrying short and would-block writes); false when not
  // all of them could be written.
  virtual bool Write(const char* data, int count) = 0;

  // 1 while an upload runs, 2 while a download runs.
  virtual void SetLineState(int state) = 0;

  // The end of binary delivery: binary mode off, waits until the reader is
  // idle, then moves whatever is left in the binary buffer into *rest.
  virtual void EndBinary(std::string* rest) = 0;
};
