// The window work that starting and ending a session asks of the main frame:
// the terminal windows, the patrol-status bar, and the close after a
// patrol-and-exit run. The main frames implement it; tests record it.
#pragma once

class SessionHooks {
 public:
  virtual ~SessionHooks() = default;

  virtual void MinimizeTerminals() = 0;
  virtual void ShowPatrolStatusBar() = 0;
  // Hides the bar; whether it was visible.
  virtual bool HidePatrolStatusBar() = 0;
  // After a log-in only: the terminal comes forward.
  virtual void BringTerminalForward() = 0;
  // The application's exit-after-patrol flag (set by the command line).
  virtual bool IsExitAfterPatrol() const = 0;
  virtual void ClearExitAfterPatrol() = 0;
  // Asks the application to close.
  virtual void RequestClose() = 0;
};
