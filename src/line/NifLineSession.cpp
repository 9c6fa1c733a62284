// Starting and ending a session of the patrol thread.
#include "line/LineStrings.h"
#include "line/NifLine.h"
#include "line/SessionHooks.h"
#include "line/TextSendSink.h"
#include "patrol/PatrolDocument.h"
#include "patrol/PatrolThread.h"

#include <algorithm>
#include <string>

BOOL CNifLine::StartSession() {
  if (session_.Exists()) return FALSE;
  // The file's lines must not reach the host inside the patrol's dialogue.
  if (textSend_) textSend_->CancelSend();
  if (!SelectFirstAccessPoint()) return FALSE;
  const CAccessPoint* selected = GetSelectedAccessPoint();
  if (!selected) return FALSE;
  if (hooks_) {
    if (doc_.GetMinimizeTerminals()) hooks_->MinimizeTerminals();
    if (doc_.GetShowPatrolStatusBar()) hooks_->ShowPatrolStatusBar();
  }
  SetAccessPoint(*selected);
  loginOnly_ = context_.autoPatrol.load() == 0;
  context_.longMail = doc_.GetLongMail();
  // A re-login over a line that is up forgets the log-out time it remembered.
  if (PatrolDocument* patrol = context_.patrolDocument) {
    context_.clearRememberedLogout = [patrol] { patrol->SetRememberedLogout(FILETIME{}); };
  }
  LoadSettings();
  std::string userId;
  std::string password;
  doc_.GetLoginData(&userId, &password);
  CPatrolContext::CopyField(context_.userId, sizeof context_.userId, userId.c_str());
  CPatrolContext::CopyField(context_.password, sizeof context_.password, password.c_str());
  // The copy on the stack goes as soon as the context has its own.
  std::fill(password.begin(), password.end(), '\0');
  context_.ResetQueue();
  // The code is reset here, before the thread runs: a cancel from now on stands.
  context_.result = 0;
  return StartSessionThread([this] { return PatrolThreadProc(&context_); });
}

void CNifLine::OnSessionEnded() {
  if (!session_.Exists()) return;
  // The thread's post of its end is its last act: the join waits for nothing
  // of the UI thread.
  lastExitCode_ = session_.Join();
  if (loginOnly_ && hooks_) hooks_->BringTerminalForward();
  context_.autoPatrol = 0;
  doc_.SaveDocument();
  if (hooks_) {
    doc_.SetShowPatrolStatusBar(hooks_->HidePatrolStatusBar());
    if (hooks_->IsExitAfterPatrol() && lastExitCode_ != PATROL_CANCELLED) {
      hooks_->ClearExitAfterPatrol();
      // The application closes only once the line is down: an unattended run
      // must not keep the line.
      HangUp(TRUE);
      hooks_->RequestClose();
    }
  }
}

void CNifLine::StartAutoPatrol() {
  if (IsAutoPatrol() || HasSessionThread()) return;
  context_.result = 0;
  doc_.SaveDocument();
  if (!doc_.CheckReservationsForPatrol()) return;
  doc_.AddEvent(IDS_AUTO_PATROL_STARTED);
  context_.autoPatrol = 1;
  // A patrol that does not start must not leave its flag behind.
  if (IsTapiBusy() || !StartSession()) context_.autoPatrol = 0;
}

void CNifLine::LoginOnlyOrDisconnect() {
  const bool connecting = IsConnecting();
  if (IsConnected() || connecting) {
    ConfirmDisconnect();
    if (connecting) context_.wake.Set();
    return;
  }
  if (!CanStartSession()) return;
  context_.result = 0;
  context_.autoPatrol = 0;
  StartSession();
}

void CNifLine::SkipAccessPoint() {
  if (!IsConnecting()) return;
  HangUp(FALSE);
  context_.result = PATROL_NEXT_ACCESS_POINT;
  if (GetLineType() == ACCESS_LINE_SERIAL) context_.wake.Set();
  doc_.AddEvent(IDS_SKIPPED);
}

BOOL CNifLine::ConfirmDisconnect() {
  const bool connecting = IsConnecting();
  if (!IsConnected() && !connecting) return TRUE;
  if (!connecting && doc_.MessageBox(IDS_CONFIRM_DISCONNECT, {}, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
    return FALSE;
  }
  context_.connecting = 0;
  context_.result = PATROL_CANCELLED;
  context_.autoPatrol = 0;
  HangUp(TRUE);
  context_.connected = 0;
  context_.abort.Set();
  return TRUE;
}

void CNifLine::OnAbortCommand() {
  if (IsConnecting() && !ConfirmDisconnect()) return;
  AbortSession();
}

void CNifLine::AbortSession() {
  if (IsTransferRunning()) line_.Abort();
  // SetResult wakes the waiting matcher with the code.
  context_.SetResult(PATROL_CANCELLED);
  context_.abort.Set();
}
