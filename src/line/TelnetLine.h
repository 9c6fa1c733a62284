// The Telnet line: the socket to the host, the command parser that takes
// Telnet commands out of the received bytes and answers the host's option
// requests, the options this side asks for at connect, reads in text and
// binary mode, and sends that wait for room while the peer's window is full.
// What a failure means for the session (the events, the line's loss) is the
// document line's business; this class only reports it.
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "line/TelnetParser.h"
#include "platform/AsyncSocket.h"
#include "platform/Win32Types.h"

namespace qv {
class UiChannel;
}

class CTelnetLine {
 public:
  // What the line asks for at connect, in this order.
  static constexpr BYTE kConnectRequests[][2] = {
      {CTelnetParser::DO, CTelnetParser::OPT_SGA},      {CTelnetParser::WILL, CTelnetParser::OPT_TTYPE},
      {CTelnetParser::WILL, CTelnetParser::OPT_SGA},    {CTelnetParser::DO, CTelnetParser::OPT_BINARY},
      {CTelnetParser::WILL, CTelnetParser::OPT_BINARY},
  };
  // The most a binary-mode read takes at once.
  static constexpr int kMaxBinaryRead = 12800;

  // Answers to the host's requests go to answers.
  explicit CTelnetLine(TelnetAnswerSink& answers) : parser_(answers) {}
  CTelnetLine(const CTelnetLine&) = delete;
  CTelnetLine& operator=(const CTelnetLine&) = delete;

  // A fresh socket (closing any earlier one), the option tables reset; false
  // with errno in *error.
  bool Create(int* error);
  // The connect to address; its outcome comes as FD_CONNECT.
  bool Connect(qv::UiChannel& channel, uint32_t documentSerial, int* error);
  // Connected: the parser starts outside any command.
  void OnConnected() { parser_.ResetParser(); }
  void Close() { socket_.Close(); }
  bool IsOpen() const { return socket_.IsOpen(); }
  intptr_t Handle() const { return socket_.Handle(); }
  uint32_t Generation() const { return socket_.Generation(); }
  // The next FD_READ; true when it was posted at once.
  bool ArmRead() { return socket_.ArmRead(); }

  // All of data. While the peer's window is full it waits for room, up to
  // timeoutMs in all, without running anything else, so that no other send
  // comes in between. False with the error number in *error.
  bool SendAll(const char* data, int length, int timeoutMs, int* error);
  // An option request's bytes (IAC, command, option) into out, recorded in
  // the parser's table as sent.
  void MakeOption(BYTE command, BYTE option, char out[3]);

  // Text mode: the bytes as received (the receive filter runs them through
  // the parser); 0 when nothing came.
  int Receive(char* buffer, int capacity);
  // Binary mode: up to room bytes into out with the Telnet commands taken
  // out (a doubled IAC kept as one 0xFF); the bytes kept.
  int ReceiveBinary(char* out, int room);

  CTelnetParser& Parser() { return parser_; }
  const CTelnetParser& Parser() const { return parser_; }
  // For the transfer's byte I/O, which sends on the socket itself.
  qv::AsyncSocket& Socket() { return socket_; }

  // The host's address, stored by the patrol thread before it asks for the connect.
  sockaddr_in address{};

 private:
  qv::AsyncSocket socket_;
  CTelnetParser parser_;
};
