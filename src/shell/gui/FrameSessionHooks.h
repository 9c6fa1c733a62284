// The main window's part in starting and ending a session: the patrol-status
// bar, the terminal windows and the close after a patrol-and-exit run.
#pragma once

#include <functional>

#include "line/SessionHooks.h"

class CMainFrame;
struct IdleState;

class FrameSessionHooks final : public SessionHooks {
 public:
  FrameSessionHooks(CMainFrame& frame, IdleState& idle) : frame_(frame), idle_(idle) {}

  // The terminal windows come with their own frames; until then these do nothing.
  std::function<void()> minimizeTerminals;
  std::function<void()> bringTerminalForward;

  void MinimizeTerminals() override {
    if (minimizeTerminals) minimizeTerminals();
  }
  void ShowPatrolStatusBar() override;
  bool HidePatrolStatusBar() override;
  void BringTerminalForward() override {
    if (bringTerminalForward) bringTerminalForward();
  }
  bool IsExitAfterPatrol() const override;
  void ClearExitAfterPatrol() override;
  // The application closes at its next idle time, once the line is down.
  void RequestClose() override;

 private:
  CMainFrame& frame_;
  IdleState& idle_;
};
