// A TransferStatusSink that writes down every report in order.
#pragma once

#include <string>
#include <vector>

#include "bplus/TransferStatusSink.h"

namespace qvtest {

class RecordingSink : public TransferStatusSink {
 public:
  void FileStarted() override { events.push_back("file"); }
  void Progress(bool first, uint64_t position, uint64_t total) override;
  void StatusText(std::string_view text) override;
  void TransferEnded(bool failed) override { events.push_back(failed ? "ended failed" : "ended ok"); }
  void FileSize(uint64_t total) override { events.push_back("size " + std::to_string(total)); }
  void TerminalByte(char byte) override { terminal += byte; }
  void HandBack(const char* data, size_t count) override;

  // "file", "size N", "progress [first] position/total", "status TEXT", "ended ok|failed".
  std::vector<std::string> events;
  std::vector<std::string> statuses;
  std::string terminal;
  std::string handedBack;
  int handBacks = 0;
  uint64_t lastPosition = 0;
};

}  // namespace qvtest
