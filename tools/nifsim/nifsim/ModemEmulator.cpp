/*
 * Answers AT commands on a Wire and turns a dial that connects into a Session. serve() loops over
 * input lines, checks each with Parse, answers OK or an error, and hands dial commands to dial(),
 * which waits out the fixture's delay and runs the session on the same thread. When only the
 * network went away, control returns to command mode; when the line is gone, LineClosed leaves
 * serve().
 */
#include "nifsim/ModemEmulator.h"

#include <cctype>

#include "nifsim/HostText.h"
#include "nifsim/Session.h"

namespace nifsim {
namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

void Result(Wire& w, Text t) {
  w.send("\r\n");
  w.send(T(t));
  w.send("\r\n");
}

}  // namespace

// Walks the line from left to right and writes dialString only when it meets a D, which takes the
// rest unchecked. "ATE0DT03-12" sets echo to 0, then stops at D with "T03-12".
bool ModemEmulator::Parse(std::string_view command, bool* dial, std::string* dialString, int* echo) {
  *dial = false;
  *echo = -1;
  if (command.size() < 2 || std::toupper(static_cast<unsigned char>(command[0])) != 'A' ||
      std::toupper(static_cast<unsigned char>(command[1])) != 'T')
    return false;
  size_t i = 2;
  auto number = [&] {
    while (i < command.size() && Digit(command[i])) ++i;
  };
  while (i < command.size()) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(command[i])));
    if (c == ' ') {
      ++i;
    } else if (c == 'D') {
      *dial = true;
      *dialString = std::string(command.substr(i + 1));
      return true;
    } else if (c == '+') {
      // An extended command runs to ';' or the end.
      size_t semi = command.find(';', i);
      i = semi == std::string::npos ? command.size() : semi + 1;
    } else if (c == '&' || c == '\\' || c == '%' || c == '*' || c == '#' || c == '$' || c == '-' || c == ')') {
      if (i + 1 >= command.size() || !std::isalpha(static_cast<unsigned char>(command[i + 1]))) return false;
      // Steps over the prefix and its letter; number() then takes optional digits, so "&F1" is
      // three characters in all.
      i += 2;
      number();
    } else if (c == 'S') {
      ++i;
      size_t start = i;
      number();
      // A register needs its number: "ATS0=1" passes, "ATS=1" is malformed.
      if (i == start) return false;
      if (i < command.size() && command[i] == '=') {
        ++i;
        number();
      } else if (i < command.size() && command[i] == '?') {
        ++i;
      }
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
      ++i;
      size_t start = i;
      number();
      // A bare E counts as E0, and just the first digit is looked at.
      if (c == 'E') *echo = i == start ? 0 : command[start] - '0';
    } else {
      return false;
    }
  }
  return true;
}

std::string ModemEmulator::DialDigits(std::string_view dial) {
  std::string digits;
  for (char c : dial)
    if (Digit(c)) digits += c;
  return digits;
}

void ModemEmulator::serve() {
  wire_.setPhase(Phase::Modem);
  while (true) {
    std::string command = wire_.readLine(echo_ ? Wire::Echo::Modem : Wire::Echo::Off).bytes;
    while (!command.empty() && command.front() == ' ') command.erase(0, 1);
    if (command.empty()) continue;
    bool dialling = false;
    std::string dialString;
    int echo = -1;
    bool wellFormed = Parse(command, &dialling, &dialString, &echo);
    // Parse fails for noise as well as for broken AT lines. Noise gets no answer, while a line
    // such as "AT!" goes on to the error reply.
    if (!wellFormed && !(command.size() >= 2 && std::toupper(static_cast<unsigned char>(command[0])) == 'A' &&
                         std::toupper(static_cast<unsigned char>(command[1])) == 'T'))
      continue;  // not a command: a modem ignores it
    bool bad = !wellFormed;
    {
      auto w = host_.world();
      std::string upper = UpperAscii(command);
      for (const auto& token : w->modem.bad)
        if (!token.empty() && upper.find(UpperAscii(token)) != std::string::npos) bad = true;
    }
    if (bad) {
      Result(wire_, Text::ModemError);
      continue;
    }
    // Reached only by accepted commands, so a refused line leaves the echo as it was. A value
    // other than 1, such as E2, turns it off.
    if (echo >= 0) echo_ = echo == 1;
    if (dialling) dial(command, dialString);
    else Result(wire_, Text::ModemOk);
  }
}

void ModemEmulator::dial(const std::string& command, const std::string& dialString) {
  host_.addDial(command);
  std::string s = dialString;
  if (!s.empty() &&
      (std::toupper(static_cast<unsigned char>(s[0])) == 'T' || std::toupper(static_cast<unsigned char>(s[0])) == 'P'))
    s.erase(0, 1);
  // A leading T or P is already gone here; "03-12" becomes "0312", the key for the fixture's
  // result.
  std::string digits = DialDigits(s);
  DialResult r;
  int route = 5;
  {
    auto w = host_.world();
    r = w->dialResult(digits);
    route = w->network.route;
  }
  wire_.note("dialling " + digits + ": " + r.result + " after " + std::to_string(r.delayMs) + " ms");
  if (wire_.inputWithin(r.delayMs)) {
    wire_.note("the call was aborted by input while dialling");
    Result(wire_, Text::ModemNoCarrier);
    return;
  }
  if (r.result != "CONNECT") {
    wire_.send("\r\n" + r.result + "\r\n");
    return;
  }
  Result(wire_, Text::ModemConnect);
  Session session(host_, wire_, true);
  // NetworkAway falls through to command mode with the line still open; Gone has to unwind serve()
  // as well.
  if (session.run(route) == Session::End::Gone) throw LineClosed{};
  wire_.setPhase(Phase::Modem);
}

}  // namespace nifsim
