// The receive filter: writes each chunk of received bytes into the terminal
// ring (Shift-JIS pairs kept whole, a pending lead byte carried to the next
// chunk, CR, LF, BS, BEL and ENQ handled, other control bytes dropped) and
// produces the filtered text for the log and the patrol queue, with the view
// hints that say what changed. Telnet commands are taken out beforehand by a
// gate when there is one. It neither reads nor writes the line.
#pragma once

#include <cstdint>

class CTerminalRing;

// Where the filter's side effects go.
class ReceiveFilterSink {
 public:
  virtual ~ReceiveFilterSink() = default;
  // A terminal hint (the packed number).
  virtual void OnTermHint(uint32_t hint) = 0;
  // BEL was received.
  virtual void OnBell() = 0;
  // ENQ was the last byte of the chunk: answer it and start a transfer.
  virtual void OnEnquiry() = 0;
};

// The Telnet command parser as the filter sees it.
class ReceiveByteGate {
 public:
  enum Outcome { pass = 0, swallow = 1, literalFF = 2 };
  virtual ~ReceiveByteGate() = default;
  virtual Outcome Filter(unsigned char byte) = 0;
  // Outside any command: every byte but 0xFF would pass, so the filter may
  // take a run of them without asking byte by byte.
  virtual bool Idle() const { return false; }
};

class CReceiveFilter {
 public:
  static constexpr int kOutputSize = 25600;

  CReceiveFilter(CTerminalRing& ring, ReceiveFilterSink& sink) : ring_(ring), sink_(sink) {}

  // Filters n bytes; the output length (never more than outSize; the output
  // is NUL-terminated when there is room).
  int Filter(char* out, int outSize, const char* in, int n, ReceiveByteGate* gate = nullptr);

 private:
  template <bool kGate, bool kCheckRoom>
  int Run(char* out, int outSize, const char* in, int n, ReceiveByteGate* gate);
  void DirtyHint(int column);
  char* Wrap(int column);

  CTerminalRing& ring_;
  ReceiveFilterSink& sink_;
};
