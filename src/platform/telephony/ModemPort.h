// One modem's tty for the length of a call: opened exclusively (TIOCEXCL and
// an flock, which also holds against root), raw 8N1 at the configured speed
// and flow, non-blocking, CLOCAL and HUPCL; the carrier and DTR lines when the
// device has them (a pseudo-terminal has none). It neither reads nor writes.
#pragma once

#include <string>

#include "platform/Win32Types.h"
#include "platform/telephony/DeviceConfig.h"

namespace qv {

class ModemPort {
 public:
  enum class Carrier { on, off, noLines, failed };

  ModemPort() = default;
  ~ModemPort() { Close(); }
  ModemPort(const ModemPort&) = delete;
  ModemPort& operator=(const ModemPort&) = delete;

  // 0, LINEERR_ALLOCATED (someone holds it), LINEERR_NODEVICE (no such
  // device), LINEERR_RESOURCEUNAVAIL (out of descriptors) or
  // LINEERR_OPERATIONFAILED (not a tty, no access).
  LONG Open(const std::string& path);
  // Sets the line up; FALSE when the tty refuses.
  bool Configure(const DeviceConfig& config);
  // Whether another holder has the device, without keeping it: 0 when free.
  static LONG Probe(const std::string& path);

  int fd() const { return fd_; }
  bool hasModemLines() const { return hasLines_; }
  Carrier ReadCarrier() const;
  void SetDtr(bool on) const;
  // Discards unsent output and closes (a close never waits for a stalled queue).
  void Close();

 private:
  int fd_ = -1;
  bool hasLines_ = false;
};

}  // namespace qv
