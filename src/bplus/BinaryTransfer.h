// Byte input and output of a binary transfer on a TransferLine: received bytes
// are taken from the line a whole buffer at a time, output is batched, 0xFF is
// doubled on Telnet, and the serial output queue is kept below its limit. The
// status helpers pass progress to the sink. No protocol lives here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bplus/TransferLine.h"
#include "bplus/TransferStatusSink.h"

class CBinaryTransfer {
 public:
  static constexpr int kAborted = -1;
  static constexpr int kTimedOut = -8;
  static constexpr int kReceiveBufferSize = 12800;
  static constexpr int kBatchSize = 2000;
  // The serial output queue holds 12800 bytes; writes keep it below these.
  static constexpr int kQueueLimitByte = 12782;
  static constexpr int kQueueLimitBlock = 12784;

  CBinaryTransfer(TransferLine& line, TransferStatusSink& sink);
  // Ends the transfer when End has not run yet.
  ~CBinaryTransfer();
  CBinaryTransfer(const CBinaryTransfer&) = delete;
  CBinaryTransfer& operator=(const CBinaryTransfer&) = delete;

  // The next received byte (0-255), kAborted or kTimedOut; 0 ms does not wait.
  int GetByte(int timeoutMs);
  // The bytes received and not taken yet (nothing is read from the line),
  // and taking n of them, for a reader that scans a run at once.
  std::string_view Ahead() const { return std::string_view(receive_.data() + readPos_, available_ - readPos_); }
  void Skip(size_t n) { readPos_ += n; }
  bool PutByte(uint8_t byte);
  // One block in one write (after any batched bytes).
  bool WriteBlock(const char* data, size_t count);
  bool WriteBlock(std::string_view data) { return WriteBlock(data.data(), data.size()); }
  // Batches the following PutByte calls until Flush.
  void BeginBatch() { buffered_ = true; }
  // Writes the batch; false when not everything was written or the transfer
  // is aborted (the batch is then discarded). Batching ends.
  bool Flush();
  // Writes a block even though the transfer is aborted: the one notice a
  // cancelled transfer still owes the other side. Never batched.
  bool WriteBlockDespiteAbort(std::string_view data);

  bool Aborted() const { return line_.IsAborted(); }
  bool IsTelnet() const { return telnet_; }

  // The end of the transfer: the line leaves binary mode and every received
  // byte not read yet goes back to the receive path. Runs once.
  void End();

  // Status helpers. A file start clears the counters.
  void ReportFileStarted();
  void ReportFileSize(uint64_t total);
  void ReportStatus(std::string_view text);
  void ReportTerminalByte(char byte);
  // Adds count to the bytes done and reports the position.
  void AddProgress(uint64_t count);
  // The file starts over at resumeOffset (the size stays known).
  void RestartProgress(uint64_t resumeOffset);
  uint64_t resumeOffset() const { return resumeOffset_; }

 protected:
  TransferLine& line_;
  TransferStatusSink& sink_;

 private:
  bool WaitForQueueBelow(int limit);
  // Writes and empties the batch; buffering stays as it is.
  bool WriteBatch();
  void AppendOutput(const char* data, size_t count);

  std::vector<char> receive_;
  size_t readPos_ = 0;
  size_t available_ = 0;
  std::vector<char> send_;
  bool buffered_ = false;
  bool telnet_;
  bool ended_ = false;

  uint64_t resumeOffset_ = 0;
  uint64_t done_ = 0;
  uint64_t total_ = 0;
  bool firstProgress_ = true;
};
