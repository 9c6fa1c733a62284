// For a person at a UTF-8 terminal: what the host sends in CP932 is shown as
// UTF-8, and what the person types in UTF-8 reaches the host as CP932. Used by
// the executable's --utf8 switch only; tests never go through it.
#pragma once

#include "nifsim/Channel.h"

namespace nifsim {

class Utf8Channel : public Channel {
 public:
  explicit Utf8Channel(Channel& inner) : inner_(inner) {}

  ReadStatus read(std::string& out, SteadyClock::time_point until) override;
  bool write(std::string_view data, bool raw = false) override;
  void close() override { inner_.close(); }
  bool isOpen() const override { return inner_.isOpen(); }
  void wake() override { inner_.wake(); }
  void answerDone() override { inner_.answerDone(); }

 private:
  Channel& inner_;
  std::string partial_;  // an incomplete UTF-8 sequence at the end of the last read
};

}  // namespace nifsim
