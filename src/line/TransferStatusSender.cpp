/*
 * Turns each transfer event into a message stamped with the document's serial and passes it to the
 * channel. Progress goes through a one-entry slot: a report inside the interval overwrites it, and
 * the other events empty it first, so reports keep their order. The slot has no lock, so calls
 * must not overlap.
 */
#include "line/TransferStatusSender.h"

#include "line/CommLine.h"
#include "platform/FrameMessages.h"
#include "platform/UiChannel.h"

intptr_t CTransferStatusSender::Send(int code, intptr_t argument) {
  return channel_.send(qv::Message(WM_TRANSFER_STATUS, serial_, qv::IntArgs{code, argument}));
}

intptr_t CTransferStatusSender::SendBytes(int code, std::string_view bytes) {
  return channel_.send(qv::Message(WM_TRANSFER_STATUS, serial_, qv::TransferBytes{code, bytes}));
}

void CTransferStatusSender::SendProgress(bool first, uint64_t position, uint64_t total) {
  // Whatever goes out now is the newest figure; a slot left full would later send an older
  // position.
  held_ = false;
  line_.transferProgress = position;
  line_.transferTotal = total;
  Send(TRANSFER_PROGRESS, first ? 1 : 0);
  // Measured after the answer: the interval is time the transfer runs free.
  lastSent_ = std::chrono::steady_clock::now();
}

void CTransferStatusSender::FlushProgress() {
  if (held_) SendProgress(false, heldPosition_, heldTotal_);
}

void CTransferStatusSender::FileStarted() {
  // Flushed before the zeroing, because sending a held report writes the previous file's figures
  // into the counters.
  FlushProgress();
  line_.transferProgress = 0;
  line_.transferTotal = 0;
  Send(TRANSFER_FILE_STARTED, 0);
}

void CTransferStatusSender::Progress(bool first, uint64_t position, uint64_t total) {
  if (first) {
    // A file (or its restart) begins: what was held of the one before first.
    FlushProgress();
    SendProgress(true, position, total);
    return;
  }
  // After a send at 0 ms, reports at 20 and 40 ms are held, the second replacing the first; one at
  // 60 ms goes out directly.
  if (std::chrono::steady_clock::now() - lastSent_ >= kProgressInterval) {
    SendProgress(false, position, total);
    return;
  }
  held_ = true;
  heldPosition_ = position;
  heldTotal_ = total;
}

void CTransferStatusSender::StatusText(std::string_view text) {
  FlushProgress();
  SendBytes(TRANSFER_STATUS_TEXT, text);
}

void CTransferStatusSender::TransferEnded(bool failed) {
  FlushProgress();
  Send(TRANSFER_ENDED, failed ? 1 : 0);
}

void CTransferStatusSender::FileSize(uint64_t total) {
  FlushProgress();
  line_.transferTotal = total;
  Send(TRANSFER_FILE_SIZE, 0);
}

void CTransferStatusSender::TerminalByte(char byte) {
  FlushProgress();
  // Through unsigned char, byte 0x81 travels as 129 and not as a negative number.
  Send(TRANSFER_TERMINAL_BYTE, static_cast<unsigned char>(byte));
}

void CTransferStatusSender::HandBack(const char* data, size_t count) {
  FlushProgress();
  Send(TRANSFER_HAND_BACK_COUNT, static_cast<intptr_t>(count));
  SendBytes(TRANSFER_HAND_BACK, std::string_view(data, count));
}

std::string CTransferStatusSender::ChooseUploadFile(std::string_view hostName) {
  FlushProgress();
  UploadChoice choice{std::string(hostName), {}};
  Send(TRANSFER_CHOOSE_UPLOAD, reinterpret_cast<intptr_t>(&choice));
  return choice.path;
}
