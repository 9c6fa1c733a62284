// A Hayes modem in front of the host on a pseudo-terminal or a loopback TCP
// line: AT commands answered "OK" (or "ERROR" for a command holding a token
// the fixture marks bad), echo while E1, and "ATD" dialling with the result
// and delay the fixture gives the number; after "CONNECT" the access network
// and the service follow. Any byte while dialling aborts the call.
#pragma once

#include <string>

#include "nifsim/HostState.h"
#include "nifsim/Wire.h"

namespace nifsim {

class ModemEmulator {
 public:
  ModemEmulator(HostState& host, Wire& wire) : host_(host), wire_(wire) {}

  // Command mode until the line goes away (throws LineClosed).
  [[noreturn]] void serve();

  // The digits of a dial string ("T", "P", blanks and dial modifiers dropped).
  static std::string DialDigits(std::string_view dial);
  // Splits "AT..." into its commands; false for a malformed one. *dial gets
  // what follows "D", *echo the last E0/E1.
  static bool Parse(std::string_view command, bool* dial, std::string* dialString, int* echo);

 private:
  void dial(const std::string& command, const std::string& dialString);

  HostState& host_;
  Wire& wire_;
  bool echo_ = true;
};

}  // namespace nifsim
