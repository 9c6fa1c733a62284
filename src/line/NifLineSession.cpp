// Starting and ending a session of the patrol thread.
#include "line/NifLine.h"
#include "line/PatrolThread.h"

BOOL CNifLine::StartSession() {
  if (session_.Exists()) return FALSE;
  CAccessPoint accessPoint;
  if (!accessPointSource_ || !accessPointSource_(&accessPoint)) {
    context_.autoPatrol = 0;
    return FALSE;
  }
  SetAccessPoint(accessPoint);
  LoadSettings();
  context_.ResetQueue();
  return StartSessionThread([this] { return PatrolThreadProc(&context_); });
}

void CNifLine::OnSessionEnded() {
  if (!session_.Exists()) return;
  lastExitCode_ = session_.Join();
  context_.autoPatrol = 0;
  doc_.SaveDocument();
}
