// The host's side of Telnet on a socket: answers the client's option requests
// once (WILL SGA, DO TTYPE with SB TTYPE SEND, DO SGA, WILL BINARY, DO BINARY),
// offers WILL ECHO, never answers an answer, records the terminal type and
// IAC BRK, doubles 0xFF in data it sends and undoes IAC IAC in what it reads.
// The switches of TelnetSettings bend this for the client's option tests.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "nifsim/Channel.h"
#include "nifsim/World.h"

namespace nifsim {

class TelnetChannel : public Channel {
 public:
  using Note = std::function<void(const std::string&)>;

  TelnetChannel(Channel& socket, const TelnetSettings& settings, Note note);

  // What the host sends right after accepting (its offer and the test switches).
  bool greet();

  ReadStatus read(std::string& out, SteadyClock::time_point until) override;
  bool write(std::string_view data, bool raw = false) override;
  void close() override { inner_.close(); }
  bool isOpen() const override { return inner_.isOpen(); }
  void wake() override { inner_.wake(); }
  void answerDone() override;

  std::string terminalType() const;
  int breaks() const;
  // Called as the client tells its terminal type and sends IAC BRK.
  std::function<void(const std::string&)> onTerminalType;
  std::function<void()> onBreak;

  static std::string Describe(std::string_view command);

 private:
  void feed(unsigned char b, std::string& out);
  void onOption(unsigned char verb, unsigned char option);
  void onSubnegotiation();
  bool sendCommand(std::string_view bytes);

  Channel& inner_;
  TelnetSettings settings_;
  Note note_;
  enum class State { Data, Iac, Option, Sb, SbIac } state_ = State::Data;
  unsigned char verb_ = 0;
  std::string sb_;
  bool sbOverflow_ = false;
  // What this side has sent per option, so an answer is never answered.
  bool sentWill_[256] = {};
  bool sentDo_[256] = {};
  mutable std::mutex mutex_;
  std::string terminalType_;
  int breaks_ = 0;
};

}  // namespace nifsim
