// The Telnet command parser of the receive path: takes IAC commands out of
// the received bytes (a doubled IAC is a literal 0xFF), answers the option
// requests by its table with the rule that an answer equal to the one last
// sent for that option is not sent again, collects a subnegotiation and
// answers a terminal-type request with "UNKNOWN". It keeps its state across
// chunks and holds the two tables of the answers last sent. It writes nothing
// itself: answers go to its sink.
#pragma once

#include <cstdint>

#include "line/ReceiveFilter.h"
#include "platform/Win32Types.h"

class TelnetAnswerSink {
 public:
  virtual ~TelnetAnswerSink() = default;
  // IAC, command, option: sent and recorded.
  virtual BOOL SendTelnetOption(BYTE command, BYTE option) = 0;
  // A command sequence sent as it stands.
  virtual void SendTelnetCommand(const char* data, int length) = 0;
};

class CTelnetParser final : public ReceiveByteGate {
 public:
  static constexpr BYTE IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240, BRK = 243;
  static constexpr BYTE OPT_BINARY = 0, OPT_ECHO = 1, OPT_SGA = 3, OPT_TTYPE = 24;
  static constexpr BYTE TTYPE_IS = 0, TTYPE_SEND = 1;
  static constexpr int kBufferSize = 80;

  explicit CTelnetParser(TelnetAnswerSink& sink) : sink_(sink) {}

  // Both answer tables to zero (at each open).
  void ResetTables();
  // Outside any command, the buffer zeroed (at each connect).
  void ResetParser();
  // Records a command sent for an option in its table (WILL/WONT or DO/DONT).
  void Record(BYTE command, BYTE option);
  BYTE LastWillWont(BYTE option) const { return willTable_[option]; }
  BYTE LastDoDont(BYTE option) const { return doTable_[option]; }

  Outcome Filter(unsigned char byte) override;
  bool Idle() const override { return count_ == 0; }

  // For checks: 0 outside a command, else 1 + the bytes kept after IAC.
  int Count() const { return count_; }
  int Stored() const { return stored_; }

  // The answer to a request, by the table (never 0 for the four verbs).
  static BYTE AnswerFor(BYTE verb, BYTE option);

 private:
  void Answer(BYTE verb, BYTE option);
  void EndSubnegotiation();
  void Keep(unsigned char byte);
  void End() {
    count_ = 0;
    sbIac_ = false;
  }

  TelnetAnswerSink& sink_;
  BYTE willTable_[256] = {};
  BYTE doTable_[256] = {};
  int count_ = 0;
  int stored_ = 0;
  bool sbIac_ = false;
  unsigned char buffer_[kBufferSize] = {};
};
