// Logging in: the access network's route up to the service selection, then
// "SVC", the user ID and the password.
#include "patrol/HostPrompts.h"
#include "patrol/LoginScript.h"
#include "patrol/PatrolSession.h"
#include "patrol/PatrolStrings.h"
#include "platform/FrameMessages.h"
#include "platform/UiChannel.h"

namespace {

// Counts the first send too, so the command is repeated at most ten times.
constexpr int kCallNiftyMaxSends = 11;

}  // namespace

void CPatrolSession::CallNifty() {
  CPatrolContext& c = *context_;
  // The network prompt coming back (index 1) means the call was not taken, and the command is sent
  // again. On the last send any answer but the service selection leads to the hang-up below.
  for (int sends = 1;; ++sends) {
    SendCommand("C NIF\r", FALSE);
    const int answer = WaitFor(kPromptServiceSelection, kPromptNetwork, TRUE);
    if (answer == 0) return;
    if (answer < 0 && sends < kCallNiftyMaxSends) return;  // the log-in ends with its code
    if (sends >= kCallNiftyMaxSends) break;
  }
  // Refused every time: leave the network and hang up.
  SendCommand("off\r", TRUE);
  // The closing "\r" is sent only while no code is set; the short pause follows it because the
  // hang-up request is posted and would not wait.
  if (!c.result.load()) {
    SendCommand("\r", FALSE);
    Pause(200);
  }
  RequestHangUp();
  ReportEvent(IDS_LOGIN_FAILED);
  c.SetResult(PATROL_LINE_LOST);
}

// Runs the steps in order and stops at the first result code, which stays in the context for Login
// to test. A wait step without text is skipped.
void CPatrolSession::RunScript(std::string_view script) {
  for (const CLoginScript::Step& step : CLoginScript::Parse(script)) {
    if (context_->result.load()) return;
    switch (step.kind) {
      case CLoginScript::Step::Kind::send: SendCommand(step.text, FALSE); break;
      case CLoginScript::Step::Kind::pause: Pause(step.ms); break;
      case CLoginScript::Step::Kind::wait:
        if (!step.text.empty() && WaitFor(step.text) < 0) return;
        break;
    }
  }
}

int CPatrolSession::Login() {
  CPatrolContext& c = *context_;
  Post(qv::PostedMessage(WM_PATROL_STATE, c.documentSerial, qv::IntArgs{PATROL_STATE_LOGGING_IN, 0}));
  if (!c.accessPoint) return c.result.load();
  // The route and script are copied before the first wait; the route is needed again after the
  // switch.
  const int route = c.accessPoint->m_nRoute;
  const std::string script = c.accessPoint->m_strScript;

  // A failed wait only leaves the switch. Its code is tested once below, before anything more is
  // sent.
  switch (route) {
    case ROUTE_FENICS_1:
      Pause(3000);
      SendCommand(".00+", FALSE);
      WaitFor(kPromptServiceSelection, TRUE);
      break;
    case ROUTE_FENICS_2:
      Pause(3000);
      SendCommand("@P\r", FALSE);
      if (WaitFor(kPromptNetwork, TRUE) < 0) break;
      CallNifty();
      break;
    case ROUTE_NIFTY_ROAD_7:
      if (WaitFor("n: ") < 0) break;
      SendCommand("NIFTY\r", TRUE);
      if (WaitFor("d: ") < 0) break;
      SendCommand("\r", FALSE);
      WaitFor(kPromptServiceSelection);
      break;
    case ROUTE_CIS:
      Pause(2000);
      SendCommand("\r", FALSE);
      if (WaitFor("e") < 0) break;
      Pause(2000);
      SendCommand("NIFTY\r", FALSE);
      WaitFor(kPromptServiceSelection);
      break;
    case ROUTE_TELNET: WaitFor(kPromptServiceSelection); break;
    case ROUTE_SCRIPT_MODEM:
    case ROUTE_SCRIPT_TELNET:
      RunScript(script);
      if (!c.result.load()) Pause(2000);
      break;
    case ROUTE_RELOGIN:
      if (c.clearRememberedLogout) c.clearRememberedLogout();
      SendCommand("LOG\r", TRUE);
      // Stands in for the "SVC" of the other routes, which is why that is skipped for this route
      // below.
      break;
    default:  // ROUTE_FENICS_3_5, and what loads as it
      CallNifty();
      break;
  }
  if (c.result.load()) return c.result.load();

  if (route != ROUTE_RELOGIN) SendCommand("SVC\r", TRUE);
  // If the service selection appears again instead of the user ID prompt, "SVC" is repeated once;
  // the second wait accepts only the user ID prompt.
  int answer = WaitFor(kPromptUserId, kPromptServiceSelection);
  if (answer == 1) {
    SendCommand("SVC\r", TRUE);
    answer = WaitFor(kPromptUserId);
  }
  if (answer < 0) return c.result.load();
  SendCommand(c.userId, FALSE);
  SendCommand("\r", FALSE);
  answer = WaitFor(kPromptPassword, kTextServiceCrowded);
  if (answer == 1) {
    c.SetResult(PATROL_CROWDED);
    ReportEvent(IDS_LOGIN_FAILED);
  }
  if (answer != 0) return c.result.load();
  // Nothing here waits for the host's reply to the password, so a return without a code does not
  // mean that the log-in was accepted.
  SendCommand(c.password, FALSE);
  SendCommand("\r", FALSE);
  return c.result.load();
}
