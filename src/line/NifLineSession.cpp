// Starting and ending a session of the patrol thread.
#include "line/NifLine.h"
#include "patrol/PatrolDocument.h"
#include "patrol/PatrolThread.h"

#include <algorithm>
#include <string>

BOOL CNifLine::StartSession() {
  if (session_.Exists()) return FALSE;
  if (!SelectFirstAccessPoint()) return FALSE;
  const CAccessPoint* selected = GetSelectedAccessPoint();
  if (!selected) return FALSE;
  SetAccessPoint(*selected);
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
  return StartSessionThread([this] { return PatrolThreadProc(&context_); });
}

void CNifLine::OnSessionEnded() {
  if (!session_.Exists()) return;
  lastExitCode_ = session_.Join();
  context_.autoPatrol = 0;
  doc_.SaveDocument();
}

void CNifLine::AbortSession() {
  if (IsTransferRunning()) line_.Abort();
  context_.SetResult(PATROL_CANCELLED);
  context_.abort.Set();
}
