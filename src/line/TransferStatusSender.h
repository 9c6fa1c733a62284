// The transfer thread's reports as WM_TRANSFER_STATUS sent to the main frame:
// each sent report waits until the UI thread has handled it. Progress and the
// file's size go into the line's counters first, where the handler reads them;
// texts and handed-back bytes travel as the sender's own bytes, which stay
// valid while it waits. Progress is coalesced: the first report of a file goes
// out at once, later ones at most once per kProgressInterval, and a report
// held back goes out before any other report, so the last figure is always
// shown and the transfer does not wait on the UI thread for every packet.
#pragma once

#include <chrono>
#include <cstdint>

#include "bplus/TransferStatusSink.h"

class CCommLine;

namespace qv {
class UiChannel;
}

// The codes of WM_TRANSFER_STATUS.
enum TransferStatusCode : int {
  TRANSFER_FILE_STARTED = 1,
  TRANSFER_PROGRESS = 2,
  TRANSFER_STATUS_TEXT = 3,
  TRANSFER_ENDED = 5,
  TRANSFER_FILE_SIZE = 6,
  TRANSFER_TERMINAL_BYTE = 7,
  TRANSFER_HAND_BACK_COUNT = 8,
  TRANSFER_HAND_BACK = 9,
  TRANSFER_CHOOSE_UPLOAD = 10,  // argument: UploadChoice*
};

// The question of TRANSFER_CHOOSE_UPLOAD: the host's name in, the chosen path out.
struct UploadChoice {
  std::string hostName;
  std::string path;
};

class CTransferStatusSender final : public TransferStatusSink {
 public:
  static constexpr std::chrono::milliseconds kProgressInterval{50};

  CTransferStatusSender(qv::UiChannel& channel, uint32_t documentSerial, CCommLine& line)
      : channel_(channel), serial_(documentSerial), line_(line) {}

  void FileStarted() override;
  void Progress(bool first, uint64_t position, uint64_t total) override;
  void StatusText(std::string_view text) override;
  void TransferEnded(bool failed) override;
  void FileSize(uint64_t total) override;
  void TerminalByte(char byte) override;
  void HandBack(const char* data, size_t count) override;
  std::string ChooseUploadFile(std::string_view hostName) override;

 private:
  intptr_t Send(int code, intptr_t argument);
  intptr_t SendBytes(int code, std::string_view bytes);
  void SendProgress(bool first, uint64_t position, uint64_t total);
  // Sends the progress report held back, if any.
  void FlushProgress();

  qv::UiChannel& channel_;
  uint32_t serial_;
  CCommLine& line_;

  bool held_ = false;
  uint64_t heldPosition_ = 0;
  uint64_t heldTotal_ = 0;
  std::chrono::steady_clock::time_point lastSent_{};
};
