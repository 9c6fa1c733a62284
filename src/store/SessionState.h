// What the user document asks of the line side before it lets the user
// change the store's structure or close: whether an auto patrol runs, the
// line is connected or the telephony layer is still busy, and whether the
// user lets an open line go. Until a line exists the session is idle.
#pragma once

class SessionState {
 public:
  virtual ~SessionState() = default;
  virtual bool IsAutoPatrolRunning() const { return false; }
  virtual bool IsConnected() const { return false; }
  virtual bool IsTelephonyBusy() const { return false; }
  // ACCESS_LINE of the session's access point, -1 without one.
  virtual int GetLineType() const { return -1; }
  // The session's access point is a serial-port modem line with CdAlwaysOn.
  virtual bool IsSerialCdAlwaysOn() const { return false; }
  // Before the document closes: asks the user whether an open line may be
  // disconnected and, when it may, stops the serial reader. FALSE: the user
  // declined and the document stays open.
  virtual bool PrepareToClose() const { return true; }
};

// Starts an auto patrol's session for the document's own commands.
class AutoPatrolStarter {
 public:
  virtual ~AutoPatrolStarter() = default;
  // Neither an auto patrol nor a session runs, and one may start.
  virtual bool CanStartAutoPatrol() const = 0;
  // The auto-patrol mode and the session; false (the mode cleared again)
  // when the session did not start.
  virtual bool StartAutoPatrolSession() = 0;
};
