#include "shell/core/AppIdle.h"

BOOL RunIdleStep(IdleState& s, IdleActions& a, long count, BOOL frameworkAnswer) {
  if (count == 10) {
    if (s.openPropertiesAtIdle) a.SendCommand(kCmdProperties);  // its handler clears the flag
    // No start can fail here, so drag and drop is simply switched on once.
    if (s.dropState == IdleState::kDropNotStarted) {
      s.dropState = IdleState::kDropStarted;
      a.InitDropTargets();
    }
    if (a.HasDocument()) a.DocumentIdle();
  } else if (count == 5) {
    if (a.HasDocument() && s.patrolMode != 0) {
      const bool exitAfter = s.patrolMode == 2;
      s.patrolMode = 0;
      a.StartCommandLinePatrol(exitAfter, s.patrolLevel, s.patternName);
    }
  } else if (count == 50) {
    if (a.HasDocument() && s.exitWhenIdle && !a.IsPatrolRunning() && !a.IsTelephonyBusy() &&
        !a.IsConnectedOrConnecting()) {
      s.exitWhenIdle = false;
      a.CloseMainWindow();
    }
  }
  if (count < 50) return TRUE;
  return frameworkAnswer;
}
