/*
 * Joins the socket to the Telnet command parser. Create comes before Connect, since it closes any
 * earlier socket and makes the one that Connect uses. Receive hands bytes on raw, while
 * ReceiveBinary passes each through the parser.
 */
#include "line/TelnetLine.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

bool CTelnetLine::Create(int* error) {
  parser_.ResetTables();
  socket_.Close();
  return socket_.Create(error);
}

bool CTelnetLine::Connect(qv::UiChannel& channel, uint32_t documentSerial, int* error) {
  return socket_.Connect(address, channel, documentSerial, error) == qv::AsyncSocket::ConnectResult::started;
}

bool CTelnetLine::SendAll(const char* data, int length, int timeoutMs, int* error) {
  if (!socket_.IsOpen()) {
    *error = EBADF;
    return false;
  }
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  int sent = 0;
  while (sent < length) {
    *error = 0;
    const int n = socket_.Send(data + sent, length - sent, error);
    if (n > 0) {
      sent += n;
      continue;
    }
    if (n < 0 && *error == EAGAIN) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      // The limit covers the whole call: of 5000 ms with 3200 spent, the next wait gets at most
      // 1800.
      const int left = timeoutMs - static_cast<int>(spent);
      if (left > 0 && socket_.WaitWritable(left)) continue;
    }
    return false;
  }
  return true;
}

void CTelnetLine::MakeOption(BYTE command, BYTE option, char out[3]) {
  out[0] = static_cast<char>(CTelnetParser::IAC);
  out[1] = static_cast<char>(command);
  out[2] = static_cast<char>(option);
  // Recorded so that the host's agreement is not answered again: after DO for an option, its WILL
  // maps to the same DO and is dropped.
  parser_.Record(command, option);
}

int CTelnetLine::Receive(char* buffer, int capacity) {
  int error = 0;
  const int n = socket_.Receive(buffer, capacity, &error);
  return n > 0 ? n : 0;
}

int CTelnetLine::ReceiveBinary(char* out, int room) {
  if (!socket_.IsOpen() || room <= 0) return 0;
  char chunk[kMaxBinaryRead];
  int error = 0;
  const int n = socket_.Receive(chunk, std::min(room, kMaxBinaryRead), &error);
  int kept = 0;
  // A failed read skips the loop and returns 0. The parser keeps its state, so a command may be
  // split between reads.
  for (int i = 0; i < n; ++i) {
    const int outcome = parser_.Filter(static_cast<BYTE>(chunk[i]));
    if (outcome == ReceiveByteGate::pass) {
      out[kept++] = chunk[i];
    } else if (outcome == ReceiveByteGate::literalFF) {
      out[kept++] = static_cast<char>(0xFF);
    }
  }
  return kept;
}
