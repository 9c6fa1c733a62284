// The application's staged idle work, by idle count: at 10 the properties
// window asked for by the restored windows, the late drag-and-drop start and
// the document's idle step; at 5 the patrol asked for on the command line; at
// 50 the close after such a patrol, once the line is idle. It decides; the
// application does the work through IdleActions.
#pragma once

#include <string>

#include "platform/Win32Types.h"

class IdleActions {
 public:
  virtual ~IdleActions() = default;
  virtual bool HasDocument() const = 0;
  virtual void SendCommand(UINT id) = 0;  // to the main frame
  // Drag and drop is up: every view registers as a drop target.
  virtual void InitDropTargets() = 0;
  virtual void DocumentIdle() = 0;
  virtual void StartCommandLinePatrol(bool exitAfterPatrol, int level, const std::string& pattern) = 0;
  virtual bool IsPatrolRunning() const = 0;
  virtual bool IsTelephonyBusy() const = 0;
  virtual bool IsConnectedOrConnecting() const = 0;
  virtual void CloseMainWindow() = 0;
};

struct IdleState {
  enum DropState : int { kDropNotStarted = 0, kDropStarted = 1, kDropOff = 2 };
  bool openPropertiesAtIdle = false;
  int dropState = kDropNotStarted;
  bool exitWhenIdle = false;
  int patrolMode = 0;  // 0 none, 1 patrol, 2 patrol then exit
  int patrolLevel = -1;
  std::string patternName;
};

inline constexpr UINT kCmdProperties = 32829;

// One idle pass; frameworkAnswer is what the idle processing before it said.
// Counts below 50 always answer TRUE.
BOOL RunIdleStep(IdleState& state, IdleActions& actions, long count, BOOL frameworkAnswer);
