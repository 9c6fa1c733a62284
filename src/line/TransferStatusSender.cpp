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

void CTransferStatusSender::FileStarted() {
  line_.transferProgress = 0;
  line_.transferTotal = 0;
  Send(TRANSFER_FILE_STARTED, 0);
}

void CTransferStatusSender::Progress(bool first, uint64_t position, uint64_t total) {
  line_.transferProgress = position;
  line_.transferTotal = total;
  Send(TRANSFER_PROGRESS, first ? 1 : 0);
}

void CTransferStatusSender::StatusText(std::string_view text) { SendBytes(TRANSFER_STATUS_TEXT, text); }

void CTransferStatusSender::TransferEnded(bool failed) { Send(TRANSFER_ENDED, failed ? 1 : 0); }

void CTransferStatusSender::FileSize(uint64_t total) {
  line_.transferTotal = total;
  Send(TRANSFER_FILE_SIZE, 0);
}

void CTransferStatusSender::TerminalByte(char byte) {
  Send(TRANSFER_TERMINAL_BYTE, static_cast<unsigned char>(byte));
}

void CTransferStatusSender::HandBack(const char* data, size_t count) {
  Send(TRANSFER_HAND_BACK_COUNT, static_cast<intptr_t>(count));
  SendBytes(TRANSFER_HAND_BACK, std::string_view(data, count));
}
