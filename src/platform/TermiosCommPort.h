// CommPort on a Linux tty: opened non-blocking and exclusive (flock plus
// TIOCEXCL), raw 8N1 with the carrier taken from the modem status rather than
// the tty's own hang-up, the reader's comm-event wait as a poll of the port
// and an eventfd, and writes as non-blocking loops bounded by a time-out. A
// device without modem lines (a pseudo-terminal) has the carrier off.
#pragma once

#include <termios.h>

#include <atomic>
#include <string>

#include "platform/CommPort.h"

namespace qv {

class TermiosCommPort final : public CommPort {
 public:
  TermiosCommPort() = default;
  ~TermiosCommPort() override;
  TermiosCommPort(const TermiosCommPort&) = delete;
  TermiosCommPort& operator=(const TermiosCommPort&) = delete;

  bool Open(const std::string& device, int* error) override;
  // Serves a descriptor handed over by another layer (the telephony call's
  // comm handle); the port owns it from now on. Not locked.
  bool Adopt(int fd);
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }

  bool SaveSettings() override;
  bool ApplySettings(const CommSettings& settings) override;
  bool RestoreSettings() override;

  bool SetDtr(bool on) override;
  bool SetBreak(bool on) override;
  void Purge() override;
  bool CarrierOn() override;
  bool HungUp() const override { return hungUp_.load(); }

  bool SetEventMask(DWORD mask) override;
  bool WaitEvent(DWORD* events) override;

  int InputCount() override;
  int OutputCount() override;
  int Read(char* buffer, int count, int timeoutMs) override;
  bool Write(const char* data, int count, int timeoutMs, int* written, int* error) override;
  bool WaitOutputRoom(int timeoutMs) override;

  // The termios speed of a baud rate; false for a rate the table lacks.
  static bool SpeedOf(DWORD baudRate, speed_t* speed);

 private:
  bool Prepare(int fd);
  void DrainEventFd();

  int fd_ = -1;
  int eventFd_ = -1;
  termios saved_{};
  bool haveSaved_ = false;
  std::atomic<DWORD> mask_{0};
  std::atomic<bool> hungUp_{false};
  // Reader thread only.
  bool hangupReported_ = false;
  bool lastCarrier_ = false;
};

}  // namespace qv
