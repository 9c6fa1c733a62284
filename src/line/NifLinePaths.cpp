// The line kinds' own halves of sending, the break, the hang-up and the
// line's loss (see CNifLine::LinePath).
#include "line/LineStrings.h"
#include "line/NifLine.h"
#include "platform/FrameMessages.h"

// ---------------------------------------------------------------- the serial handle

bool CNifLine::PortPath::CanSend() const { return line_.line_.IsPortOpen(); }

BOOL CNifLine::PortPath::Write(const char* data, int length) {
  if (line_.IsTapiBusy() || !line_.line_.IsPortOpen() || line_.breakInProgress_) return FALSE;
  line_.WaitForOutputRoom(length);
  return line_.WriteToPort(data, length);
}

BOOL CNifLine::PortPath::Break() {
  if (!line_.line_.IsPortOpen()) return FALSE;
  line_.line_.port->SetBreak(true);
  line_.breakInProgress_ = true;
  line_.doc_.SetTimer(ID_TIMER_BREAK, kBreakMs);
  return TRUE;
}

void CNifLine::PortPath::HangUp(BOOL declare) {
  const int type = line_.GetLineType();
  if (type == ACCESS_LINE_SERIAL) {
    if (line_.line_.IsPortOpen()) line_.line_.port->SetDtr(false);
    // Without a carrier line to report the drop, the loss is declared now.
    if (declare || (line_.context_.accessPoint && line_.context_.accessPoint->m_nCdAlwaysOn)) {
      line_.MarkLineLost();
      line_.doc_.AddEvent(IDS_LINE_LOST);
    }
  } else if (type == ACCESS_LINE_TAPI) {
    line_.MarkLineLost();
    line_.StartTapiHangUp();
  }
}

// The reader ends with the line; the port closes with it.
void CNifLine::PortPath::OnMarkedLost() { line_.StopReader(); }

// ---------------------------------------------------------------- the Telnet socket

BOOL CNifLine::SocketPath::Write(const char* data, int length) { return line_.SendOnSocket(data, length); }

BOOL CNifLine::SocketPath::Break() {
  static constexpr char kBreak[] = {static_cast<char>(CTelnetParser::IAC), static_cast<char>(CTelnetParser::BRK)};
  line_.SendRawBytes(kBreak, 2);
  return TRUE;
}

void CNifLine::SocketPath::HangUp(BOOL) {
  line_.MarkLineLost();
  line_.CloseSocket();
}

void CNifLine::SocketPath::OnEndedByPeer() { line_.CloseSocket(); }
