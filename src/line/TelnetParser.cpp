#include "line/TelnetParser.h"

#include <cstring>

namespace {

// IAC SB TTYPE IS "UNKNOWN" IAC SE
constexpr char kTerminalTypeAnswer[] = {'\xFF', '\xFA', 24, 0, 'U', 'N', 'K', 'N', 'O', 'W', 'N', '\xFF', '\xF0'};
static_assert(sizeof kTerminalTypeAnswer == 13);

}  // namespace

void CTelnetParser::ResetTables() {
  std::memset(willTable_, 0, sizeof willTable_);
  std::memset(doTable_, 0, sizeof doTable_);
}

void CTelnetParser::ResetParser() {
  count_ = 0;
  stored_ = 0;
  sbIac_ = false;
  std::memset(buffer_, 0, sizeof buffer_);
}

void CTelnetParser::Record(BYTE command, BYTE option) {
  if (command == WILL || command == WONT) {
    willTable_[option] = command;
  } else if (command == DO || command == DONT) {
    doTable_[option] = command;
  }
}

BYTE CTelnetParser::AnswerFor(BYTE verb, BYTE option) {
  switch (verb) {
    case WILL:
    case WONT:
      if (option == OPT_BINARY || option == OPT_SGA) return DO;
      if (option == OPT_ECHO) return verb == WILL ? DO : DONT;
      return DONT;
    case DO:
    case DONT:
      if (option == OPT_TTYPE) return verb == DO ? WILL : WONT;
      if (option == OPT_BINARY || option == OPT_SGA) return WILL;
      return WONT;
    default: return 0;
  }
}

void CTelnetParser::Answer(BYTE verb, BYTE option) {
  const BYTE answer = AnswerFor(verb, option);
  BYTE& last = (answer == WILL || answer == WONT) ? willTable_[option] : doTable_[option];
  if (last == answer) {
    // An answer to our own request, or a repeat: once without an answer.
    last = 0;
    return;
  }
  sink_.SendTelnetOption(answer, option);
  last = answer;
}

void CTelnetParser::Keep(unsigned char byte) {
  if (stored_ < kBufferSize) buffer_[stored_++] = byte;
  ++count_;
  // The count only says "inside a command"; it never needs to grow past the buffer.
  if (count_ > kBufferSize + 1) count_ = kBufferSize + 1;
}

void CTelnetParser::EndSubnegotiation() {
  if (stored_ >= 3 && buffer_[1] == OPT_TTYPE && buffer_[2] == TTYPE_SEND) {
    sink_.SendTelnetCommand(kTerminalTypeAnswer, sizeof kTerminalTypeAnswer);
  }
  End();
}

ReceiveByteGate::Outcome CTelnetParser::Filter(unsigned char b) {
  if (count_ == 0) {
    if (b != IAC) return pass;
    count_ = 1;
    stored_ = 0;
    sbIac_ = false;
    return swallow;
  }
  if (stored_ == 0 && count_ == 1) {
    Keep(b);
    if (b == IAC) {
      End();
      return literalFF;
    }
    if (b >= WILL && b <= DONT) return swallow;  // the option byte follows
    if (b == SB) return swallow;
    // A two-byte command (SE, NOP, DM, BRK, IP, AO, AYT, EC, EL, GA) or any
    // other byte after IAC: the command ends here.
    End();
    return swallow;
  }
  const BYTE verb = buffer_[0];
  if (verb >= WILL && verb <= DONT) {
    Keep(b);
    End();
    Answer(verb, b);
    return swallow;
  }
  // Inside SB: collected until IAC SE; an escaped IAC is data.
  if (sbIac_) {
    sbIac_ = false;
    if (b == SE) {
      EndSubnegotiation();
      return swallow;
    }
    if (b == IAC) {
      Keep(b);
      return swallow;
    }
    End();
    return swallow;
  }
  if (b == IAC) {
    sbIac_ = true;
    return swallow;
  }
  Keep(b);
  return swallow;
}
