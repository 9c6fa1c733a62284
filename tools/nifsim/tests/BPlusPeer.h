// A scripted B Plus client for the host's self-tests, written apart from the
// host's packet code: its own checksum, CRC, quoting and framing, and a
// reader that takes the host's bytes one unit at a time (a packet, an
// acknowledgement, ENQ, NAK, a wait). It decides nothing by itself: the
// tests say what it sends and check what it reads.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ScriptedClient.h"

namespace nifsim::test {

class BPlusPeer {
 public:
  // Which bytes go out as DLE + a letter.
  using Quote = std::function<bool(unsigned char)>;
  static Quote QuoteAll();
  static Quote QuoteOnly(std::string_view bytes);

  static unsigned Sum(std::string_view bytes);
  static unsigned Crc(std::string_view bytes);
  static std::string Frame(char digit, std::string_view data, bool crc, const Quote& quote);
  // Bytes as "10 42 31 ..." for readable failures.
  static std::string Hex(std::string_view bytes);

  struct Unit {
    enum Kind { Nothing, Packet, Ack, Enq, Nak, Wait, Other, Broken } kind = Nothing;
    char digit = 0;     // Packet, Ack
    std::string data;   // Packet: unquoted
    bool good = false;  // Packet: its check holds
    std::string raw;    // the bytes as they came
  };

  BPlusPeer(ScriptedClient& client, bool telnet) : c_(client), telnet_(telnet) {}

  // What the client sends, 0xFF doubled on Telnet.
  void send(std::string_view bytes);
  void sendPacket(char digit, std::string_view data) { send(Frame(digit, data, crc, quote)); }
  void ack(char digit) { send(std::string{'\x10', digit}); }

  // The next unit from the host; Nothing when none began within the time.
  Unit read(int timeoutMs = ScriptedClient::kWaitMs);
  // The next n bytes from the host, for exact comparisons.
  std::string take(size_t n, int timeoutMs = ScriptedClient::kWaitMs) { return c_.take(n, timeoutMs); }
  ScriptedClient& client() { return c_; }

  // How the host frames its packets from now on (the tests set what they expect).
  bool crc = false;
  Quote quote = QuoteAll();

 private:
  int byte(int timeoutMs);

  ScriptedClient& c_;
  bool telnet_;
};

}  // namespace nifsim::test
