// The serial port as the line needs it, in place of the Win32 comm API: open
// exclusive, the settings of a DCB, DTR and break, purge, the carrier (RLSD),
// the comm-event wait of the reader thread, queue counts, reads and writes
// with time-outs. TermiosCommPort implements it on a tty; tests use a double.
// No knowledge of modems, AT commands or the document lives here.
#pragma once

#include <string>

#include "platform/Win32Types.h"

namespace qv {

// Comm events (the reader's event mask).
inline constexpr DWORD EV_RXCHAR = 0x0001;
inline constexpr DWORD EV_TXEMPTY = 0x0004;
inline constexpr DWORD EV_RLSD = 0x0020;

// The DCB fields the line sets; everything else keeps the port's values.
struct CommSettings {
  DWORD baudRate = 38400;
  BYTE byteSize = 8;
  BYTE parity = 0;       // none
  BYTE stopBits = 0;     // one
  bool ctsFlow = false;  // CTS output flow control with RTS handshake
  bool xonXoff = false;  // XON/XOFF both ways
  char xonChar = 17;
  char xoffChar = 19;
  WORD xonLim = 2560;       // no termios equivalent
  WORD xoffLim = 2560;      // no termios equivalent
  bool dtrControl = false;  // DTR is raised by hand
  bool rtsControl = true;
};

class CommPort {
 public:
  virtual ~CommPort() = default;

  // Opens the device for read and write, exclusive. False when it is missing,
  // cannot be opened or is in use; *error gets the errno.
  virtual bool Open(const std::string& device, int* error) = 0;
  // Ends a pending WaitEvent of another thread first is the caller's duty.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;

  // Remembers the port's current settings; false when they cannot be read
  // (the device is no serial port).
  virtual bool SaveSettings() = 0;
  // False when the port refuses them (an unsupported speed, no tty).
  virtual bool ApplySettings(const CommSettings& settings) = 0;
  // Puts back what SaveSettings read.
  virtual bool RestoreSettings() = 0;

  // A device without modem lines accepts these and does nothing.
  virtual bool SetDtr(bool on) = 0;
  virtual bool SetBreak(bool on) = 0;
  // Discards both queues.
  virtual void Purge() = 0;
  // RLSD. Off for a device without modem lines and once the device hung up.
  virtual bool CarrierOn() = 0;
  // The other side closed or the device went away.
  virtual bool HungUp() const = 0;

  // Any thread. A pending WaitEvent returns at once with no events; a mask of
  // 0 makes WaitEvent fail until a mask is set again.
  virtual bool SetEventMask(DWORD mask) = 0;
  // The reader thread: blocks until an event of the mask happens (*events
  // gets them) or the mask is set (*events 0). False while the mask is 0.
  // A hang-up is reported once as EV_RLSD; afterwards only the mask ends it.
  virtual bool WaitEvent(DWORD* events) = 0;

  // Bytes waiting to be read, and bytes not yet sent; 0 when unknown.
  virtual int InputCount() = 0;
  virtual int OutputCount() = 0;
  // Reads what is there, at most count bytes, waiting at most timeoutMs for a
  // first byte; -1 on an error (the device vanished).
  virtual int Read(char* buffer, int count, int timeoutMs) = 0;
  // Writes every byte within timeoutMs. False on an error or when bytes are
  // left when the time runs out; *error gets the errno (ETIMEDOUT then) and
  // *written the bytes that went out.
  virtual bool Write(const char* data, int count, int timeoutMs, int* written, int* error) = 0;
  // Waits until the port takes output again; false after timeoutMs.
  virtual bool WaitOutputRoom(int timeoutMs) = 0;
};

}  // namespace qv
