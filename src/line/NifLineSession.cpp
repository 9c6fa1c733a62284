// Starting and ending a session of the patrol thread.
#include "line/NifLine.h"
#include "line/PatrolThread.h"

#include <algorithm>
#include <string>

BOOL CNifLine::StartSession() {
  if (session_.Exists()) return FALSE;
  CAccessPoint accessPoint;
  if (!accessPointSource_ || !accessPointSource_(&accessPoint)) {
    context_.autoPatrol = 0;
    return FALSE;
  }
  SetAccessPoint(accessPoint);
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
