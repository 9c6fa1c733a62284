// The main frame's own side of the private messages, as the router needs it:
// the connected flag, the patrol-status bar, the telephony restart, commands
// and the child frames for re-creating the browser. The Qt main frame
// implements it; tests record the calls.
#pragma once

#include "platform/Win32Types.h"

class MainFrameHooks {
 public:
  virtual ~MainFrameHooks() = default;

  // Set while the line is connected (the connect clock runs).
  virtual bool IsConnected() const = 0;
  // A patrol-state animation id (182, 183 or 185) for the patrol-status bar.
  virtual void SetPatrolState(int animationId) = 0;
  // Initialise the telephony lines again with the main window.
  virtual void RestartTelephony() = 0;
  // A command to the main frame (posted ones, and the new-browser command).
  virtual void OnCommand(UINT id) = 0;

  // The active child frame's placement and zoom state; false when there is none.
  virtual bool GetActiveChildPlacement(WINDOWPLACEMENT* placement, bool* zoomed) = 0;
  virtual void CloseActiveChild() = 0;
  // While set, the next child frame takes the stored placement.
  virtual void SetChildRestoring(bool restoring) = 0;
  virtual void SetNextChildPlacement(const WINDOWPLACEMENT& placement) = 0;
  // The zoom state the next browser frame takes.
  virtual void SetBrowserZoom(bool zoomed) = 0;
};
