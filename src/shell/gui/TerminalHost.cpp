/*
 * Passes the terminal view's requests on to the line, the command router and the user's command
 * target, and reports their state back. It holds references only, so all of those objects must
 * outlive it.
 */
#include "shell/gui/TerminalHost.h"

#include "line/NifLine.h"
#include "shell/core/TextSendSession.h"
#include "shell/gui/FloatingFrames.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/UserCommandTarget.h"
#include "shell/gui/base/CommandRouter.h"
#include "store/NifDoc.h"

// Reads every flag afresh on each call, so the result is a snapshot that goes stale once the line
// or the text send changes state.
qvtext::TermInputState TerminalHost::InputState() const {
  qvtext::TermInputState s;
  s.autoPatrol = line_.IsAutoPatrolRunning();
  s.typingAllowed = doc_.m_bTermTypingDuringPatrol != FALSE;
  s.lineOpen = line_.IsLineOpen();
  s.transfer = line_.IsTransferRunning();
  s.textSend = send_.IsRunning();
  return s;
}

bool TerminalHost::SendByte(unsigned char byte) { return line_.SendByte(byte) != FALSE; }

bool TerminalHost::SendText(const std::string& cp932, bool fromClipboard) {
  return target_.SendBytes(cp932, fromClipboard);
}

// Clearing goes straight to the line and bypasses the router, so IsEnabled has to special-case the
// same id.
void TerminalHost::Execute(UINT id) {
  if (id == ID_TERM_CLEAR) line_.OnClearTerminal();
  else router_.Execute(id);
}

bool TerminalHost::IsEnabled(UINT id) { return id == ID_TERM_CLEAR || router_.Query(id).enabled; }

// Does nothing when the application, main frame, properties window or its sheet does not exist.
void TerminalHost::ShowTerminalProperties() {
  CQuorvelApp* app = CQuorvelApp::Instance();
  CMainFrame* main = app ? app->MainFrame() : nullptr;
  CPropertyFrame* window = main ? main->PropertiesWindow() : nullptr;
  if (window && window->Sheet()) window->Sheet()->ShowTerminalProperties();
}
