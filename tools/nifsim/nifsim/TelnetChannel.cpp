/*
 * Sits between a socket channel and the dialogue and keeps Telnet commands out of the data.
 * Incoming bytes pass one by one through a state machine in feed(), which hands plain data to the
 * reader and sends options and subnegotiations to their handlers. Outgoing data has its 255 bytes
 * doubled, while commands go to the inner channel as they are. The sentWill_ and sentDo_ tables,
 * filled by greet() and onOption(), decide whether a request still needs an answer, so greet()
 * belongs before the first read.
 */
#include "nifsim/TelnetChannel.h"

#include <cstdio>

namespace nifsim {
namespace {

constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, GA = 249, SE = 240,
                        NOP = 241, BRK = 243;
constexpr unsigned char BINARY = 0, ECHO = 1, SGA = 3, TTYPE = 24;
// Bytes kept of one subnegotiation; the rest is read and dropped.
constexpr size_t kSbKeep = 256;

std::string Cmd(unsigned char verb, unsigned char option) {
  return std::string{static_cast<char>(IAC), static_cast<char>(verb), static_cast<char>(option)};
}

}  // namespace

TelnetChannel::TelnetChannel(Channel& socket, const TelnetSettings& settings, Note note)
    : inner_(socket), settings_(settings), note_(std::move(note)) {}

std::string TelnetChannel::Describe(std::string_view c) {
  auto name = [](unsigned char b) -> std::string {
    switch (b) {
      case IAC: return "IAC";
      case DONT: return "DONT";
      case DO: return "DO";
      case WONT: return "WONT";
      case WILL: return "WILL";
      case SB: return "SB";
      case SE: return "SE";
      case GA: return "GA";
      case NOP: return "NOP";
      case BRK: return "BRK";
      default: return std::to_string(b);
    }
  };
  auto option = [](unsigned char b) -> std::string {
    switch (b) {
      case BINARY: return "BINARY";
      case ECHO: return "ECHO";
      case SGA: return "SGA";
      case TTYPE: return "TTYPE";
      default: return std::to_string(b);
    }
  };
  std::string s;
  for (size_t i = 0; i < c.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(c[i]);
    if (!s.empty()) s += ' ';
    unsigned char prev = i > 0 ? static_cast<unsigned char>(c[i - 1]) : 0;
    // The same number means different things by position, so a byte after WILL to DONT (251 to
    // 254) or SB is named as an option: 255 251 1 reads "IAC WILL ECHO".
    bool optionByte = i > 0 && ((prev >= WILL && prev <= DONT) || prev == SB);
    s += optionByte ? option(b) : name(b);
  }
  return s;
}

bool TelnetChannel::sendCommand(std::string_view bytes) {
  note_("telnet> " + Describe(bytes));
  // Goes past write() to the inner channel, because doubling the IAC bytes would turn the command
  // into data.
  return inner_.write(bytes, true);
}

// Gathers the whole opening into one write. False means that the line was closed on purpose or
// that the write failed; with nothing to offer it returns true without writing.
bool TelnetChannel::greet() {
  if (settings_.closeAfterAccept) {
    note_("telnet: closing right after accepting");
    inner_.close();
    return false;
  }
  std::string burst;
  if (settings_.willEcho) {
    burst += Cmd(WILL, ECHO);
    // Marked as sent so that the client's DO ECHO is taken as the answer and gets no reply.
    sentWill_[ECHO] = true;
  }
  for (int i = 0; i < settings_.repeatDoBinary; ++i) burst += Cmd(DO, BINARY);
  if (settings_.repeatDoBinary > 0) sentDo_[BINARY] = true;
  for (int opt : settings_.unknownOptions) {
    burst += Cmd(DO, static_cast<unsigned char>(opt));
    burst += Cmd(WILL, static_cast<unsigned char>(opt));
    sentDo_[opt] = sentWill_[opt] = true;
  }
  if (settings_.longSb > 0) {
    burst += std::string{static_cast<char>(IAC), static_cast<char>(SB), static_cast<char>(200)};
    burst += std::string(static_cast<size_t>(settings_.longSb), 'x');
    burst += std::string{static_cast<char>(IAC), static_cast<char>(SE)};
  }
  if (burst.empty()) return true;
  return sendCommand(burst);
}

void TelnetChannel::onOption(unsigned char verb, unsigned char option) {
  note_("telnet< " + Describe(Cmd(verb, option)));
  std::string answer;
  if (verb == DO) {
    if (sentWill_[option]) return;  // the answer to our WILL, or a repeat
    bool accept = option == SGA || (option == BINARY && !settings_.neverAnswerBinary);
    if (option == BINARY && settings_.neverAnswerBinary) return;
    answer = Cmd(accept ? WILL : WONT, option);
    // Set after a refusal too: with willEcho off, a first DO ECHO gets WONT ECHO and a second one
    // gets silence.
    sentWill_[option] = true;
  } else if (verb == WILL) {
    if (sentDo_[option]) return;
    if (option == BINARY && settings_.neverAnswerBinary) return;
    bool accept = option == SGA || option == BINARY || option == TTYPE;
    answer = Cmd(accept ? DO : DONT, option);
    sentDo_[option] = true;
    // Agreeing to TTYPE is not enough to learn the type, so the request for it follows in the same
    // write. The reply arrives in onSubnegotiation().
    if (option == TTYPE)
      answer += std::string{static_cast<char>(IAC), static_cast<char>(SB), static_cast<char>(TTYPE), 1,
                            static_cast<char>(IAC), static_cast<char>(SE)};
  } else {
    // WONT and DONT are taken as they come; nothing is answered.
    return;
  }
  sendCommand(answer);
}

void TelnetChannel::onSubnegotiation() {
  note_("telnet< SB " + std::to_string(sb_.empty() ? 0 : static_cast<unsigned char>(sb_[0])) + " (" +
        std::to_string(sb_.size()) + (sbOverflow_ ? "+ bytes)" : " bytes)"));
  // A terminal type reply is the option byte, a 0 and then the name: 24 0 'v' 't' stores "vt".
  if (sb_.size() >= 2 && static_cast<unsigned char>(sb_[0]) == TTYPE && sb_[1] == 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    terminalType_ = sb_.substr(2);
    note_("telnet: terminal type " + terminalType_);
    // Runs with mutex_ held, so the callback must not call terminalType() or breaks() on this
    // channel.
    if (onTerminalType) onTerminalType(terminalType_);
  }
}

// The state lives in members, so a command split over two reads is still taken as one.
void TelnetChannel::feed(unsigned char b, std::string& out) {
  switch (state_) {
    case State::Data:
      if (b == IAC) state_ = State::Iac;
      else out += static_cast<char>(b);
      return;
    case State::Iac:
      // A doubled 255 stands for one data byte of that value.
      if (b == IAC) {
        out += static_cast<char>(IAC);
        state_ = State::Data;
      } else if (b >= WILL && b <= DONT) {
        verb_ = b;
        state_ = State::Option;
      } else if (b == SB) {
        sb_.clear();
        sbOverflow_ = false;
        state_ = State::Sb;
      } else {
        if (b == BRK) {
          {
            // The lock covers only the counter and is released before onBreak runs.
            std::lock_guard<std::mutex> lock(mutex_);
            ++breaks_;
          }
          if (onBreak) onBreak();
        }
        note_("telnet< IAC " + Describe(std::string(1, static_cast<char>(b))));
        state_ = State::Data;
      }
      return;
    case State::Option:
      onOption(verb_, b);
      state_ = State::Data;
      return;
    case State::Sb:
      // Bytes beyond the limit only set the overflow flag; scanning goes on, so the closing IAC SE
      // is still found.
      if (b == IAC) state_ = State::SbIac;
      else if (sb_.size() < kSbKeep) sb_ += static_cast<char>(b);
      else sbOverflow_ = true;
      return;
    case State::SbIac:
      if (b == SE) {
        onSubnegotiation();
        state_ = State::Data;
      } else {
        // Inside a subnegotiation only IAC SE ends it. After any other byte the IAC is dropped and
        // that byte kept, so IAC IAC stores a single 255.
        if (sb_.size() < kSbKeep) sb_ += static_cast<char>(b);
        state_ = State::Sb;
      }
      return;
  }
}

ReadStatus TelnetChannel::read(std::string& out, SteadyClock::time_point until) {
  while (true) {
    std::string raw;
    ReadStatus st = inner_.read(raw, until);
    if (st != ReadStatus::Data) return st;
    // The caller's string may already hold text, so growth, not size, shows whether data came. A
    // read of commands alone waits again with the same deadline.
    size_t before = out.size();
    for (unsigned char b : raw) feed(b, out);
    if (out.size() > before) return ReadStatus::Data;
    // Only Telnet commands came: keep waiting for data.
  }
}

bool TelnetChannel::write(std::string_view data, bool raw) {
  // Raw bytes and data without a 255 need no doubling and go out without a copy.
  if (raw || data.find(static_cast<char>(IAC)) == std::string_view::npos) return inner_.write(data, true);
  std::string doubled;
  doubled.reserve(data.size());
  for (char c : data) {
    doubled += c;
    if (static_cast<unsigned char>(c) == IAC) doubled += c;
  }
  return inner_.write(doubled, true);
}

void TelnetChannel::answerDone() {
  if (settings_.gaAfterPrompts) sendCommand(std::string{static_cast<char>(IAC), static_cast<char>(GA)});
  if (settings_.nopAfterPrompts) sendCommand(std::string{static_cast<char>(IAC), static_cast<char>(NOP)});
}

std::string TelnetChannel::terminalType() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return terminalType_;
}

int TelnetChannel::breaks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return breaks_;
}

}  // namespace nifsim
