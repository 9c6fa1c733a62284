/*
 * Moves bytes between a protocol and the line through two buffers: receive_ is refilled only when
 * used up, and send_ collects output until WriteBatch sends and empties it. An abort stops normal
 * reads and writes, and End then hands the unread input back to the sink.
 */
#include "bplus/BinaryTransfer.h"

CBinaryTransfer::CBinaryTransfer(TransferLine& line, TransferStatusSink& sink)
    : line_(line), sink_(sink), receive_(kReceiveBufferSize), telnet_(line.IsTelnet()) {
  // Room for a full batch with every byte doubled: 2 * 2000 + 2 = 4002.
  send_.reserve(2 * kBatchSize + 2);
}

CBinaryTransfer::~CBinaryTransfer() { End(); }

int CBinaryTransfer::GetByte(int timeoutMs) {
  // Checked before the buffer, so bytes already received are not consumed after an abort; End
  // hands them back.
  if (line_.IsAborted()) return kAborted;
  if (readPos_ < available_) return static_cast<unsigned char>(receive_[readPos_++]);
  int n = line_.Receive(receive_.data(), kReceiveBufferSize, timeoutMs);
  if (n < 0) return kAborted;
  if (n == 0) return kTimedOut;
  readPos_ = 0;
  available_ = static_cast<size_t>(n);
  return static_cast<unsigned char>(receive_[readPos_++]);
}

void CBinaryTransfer::AppendOutput(const char* data, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    send_.push_back(data[i]);
    if (telnet_ && static_cast<unsigned char>(data[i]) == 0xFF) send_.push_back(data[i]);
  }
}

bool CBinaryTransfer::WaitForQueueBelow(int limit) {
  while (line_.OutputQueued() > limit) {
    if (line_.IsAborted() || !line_.WaitForOutputRoom()) return false;
  }
  return !line_.IsAborted();
}

bool CBinaryTransfer::PutByte(uint8_t byte) {
  char c = static_cast<char>(byte);
  if (buffered_) {
    // One byte may become two on Telnet, so room for two is required.
    if (send_.size() + 2 > static_cast<size_t>(kBatchSize) && !WriteBatch()) return false;
    AppendOutput(&c, 1);
    return true;
  }
  if (line_.IsAborted()) return false;
  if (telnet_) {
    const char pair[2] = {c, c};
    return line_.Write(pair, byte == 0xFF ? 2 : 1);
  }
  if (!WaitForQueueBelow(kQueueLimitByte)) return false;
  return line_.Write(&c, 1);
}

bool CBinaryTransfer::WriteBlock(const char* data, size_t count) {
  // On a serial line the block joins the batch when both fit in 2000 bytes; on Telnet the batch
  // goes out first in its own write.
  if (buffered_ && !send_.empty() && (telnet_ || send_.size() + count > static_cast<size_t>(kBatchSize)) &&
      !WriteBatch())
    return false;
  AppendOutput(data, count);
  return WriteBatch();
}

bool CBinaryTransfer::WriteBatch() {
  if (line_.IsAborted()) {
    send_.clear();
    return false;
  }
  if (send_.empty()) return true;
  int n = static_cast<int>(send_.size());
  // The block's own length is taken off the limit: 2000 bytes wait until at most 10784 are queued,
  // so the total stays within 12784.
  bool ok = (telnet_ || WaitForQueueBelow(kQueueLimitBlock - n)) && line_.Write(send_.data(), n);
  send_.clear();
  return ok;
}

bool CBinaryTransfer::Flush() {
  bool ok = WriteBatch();
  buffered_ = false;
  return ok;
}

bool CBinaryTransfer::WriteBlockDespiteAbort(std::string_view data) {
  std::vector<char> out;
  out.reserve(data.size() * 2);
  for (char c : data) {
    out.push_back(c);
    if (telnet_ && static_cast<unsigned char>(c) == 0xFF) out.push_back(c);
  }
  // Goes straight to the line without the abort check or the queue wait, both of which would fail
  // here.
  return !out.empty() && line_.Write(out.data(), static_cast<int>(out.size()));
}

void CBinaryTransfer::End() {
  if (ended_) return;
  ended_ = true;
  send_.clear();
  buffered_ = false;
  std::string rest;
  line_.EndBinary(&rest);
  // These bytes arrived before anything still held by the line, so rest must follow them to keep
  // the stream in order.
  std::string back(receive_.data() + readPos_, available_ - readPos_);
  readPos_ = available_ = 0;
  back += rest;
  if (!back.empty()) sink_.HandBack(back.data(), back.size());
}

void CBinaryTransfer::ReportFileStarted() {
  total_ = 0;
  RestartProgress(0);
  sink_.FileStarted();
}

void CBinaryTransfer::ReportFileSize(uint64_t total) {
  total_ = total;
  sink_.FileSize(total);
}

void CBinaryTransfer::ReportStatus(std::string_view text) { sink_.StatusText(text); }

void CBinaryTransfer::ReportTerminalByte(char byte) { sink_.TerminalByte(byte); }

void CBinaryTransfer::AddProgress(uint64_t count) {
  done_ += count;
  // The position includes the resumed part: 1000 bytes on disk and 512 received report 1512.
  sink_.Progress(firstProgress_, resumeOffset_ + done_, total_);
  firstProgress_ = false;
}

void CBinaryTransfer::RestartProgress(uint64_t resumeOffset) {
  resumeOffset_ = resumeOffset;
  done_ = 0;
  firstProgress_ = true;
}
