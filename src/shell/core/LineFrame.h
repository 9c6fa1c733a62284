// The main frame's part in the line: the connect clock of the status bar and
// the timers (ID_TIMER_BREAK) whose WM_TIMER the frame hands to the line. The
// Qt main frame implements it; tests record the calls.
#pragma once

#include "platform/Win32Types.h"

class LineFrame {
 public:
  virtual ~LineFrame() = default;
  virtual void StartConnectTime() = 0;
  virtual void StopConnectTime() = 0;
  virtual void SetTimer(UINT id, UINT milliseconds) = 0;
  virtual void KillTimer(UINT id) = 0;
};
