// Where a binary transfer reports its progress. Every call is synchronous: it
// returns once the receiver (the user interface) has handled it, except that
// a sink may hold a progress figure back and hand it on before its next
// report. The comment of each call gives the transfer-status code the line
// layer sends for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TransferStatusSink {
 public:
  virtual ~TransferStatusSink() = default;

  // 1: a file starts.
  virtual void FileStarted() = 0;
  // 2: bytes transferred so far (resume offset included) of total (0 unknown);
  // first is set on the first report of a file.
  virtual void Progress(bool first, uint64_t position, uint64_t total) = 0;
  // 3: a status text (CP932).
  virtual void StatusText(std::string_view text) = 0;
  // 5: the transfer is over.
  virtual void TransferEnded(bool failed) = 0;
  // 6: the size of the file (0 unknown).
  virtual void FileSize(uint64_t total) = 0;
  // 7: one received byte that belongs to the terminal, not to the transfer.
  virtual void TerminalByte(char byte) = 0;
  // 8 and 9: the received bytes left over at the end, handed back to the
  // receive path (8 carries the count, 9 the bytes).
  virtual void HandBack(const char* data, size_t count) = 0;
  // 10: the user chooses the file of an upload the host asks for by name
  // (CP932); empty when none was chosen. The transfer waits for the answer.
  virtual std::string ChooseUploadFile(std::string_view hostName) {
    (void)hostName;
    return {};
  }
};
