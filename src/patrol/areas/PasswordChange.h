// Changing the service password on the host when a change waits in the
// patrol context: the host's dialogue, the event, and the new password
// handed to the context and the document. Talks to the host only through
// the session's wait family and SendCommand.
#pragma once

class CPatrolSession;
class NavigatorDocument;

class CPasswordChange {
 public:
  CPasswordChange(CPatrolSession& session, NavigatorDocument& document);

  // Nothing when a result code is set. Reports 18301 or 18300. The pending
  // change is cleared when the host confirmed or refused it, and kept when
  // the dialogue ended with a result code after the new password went out
  // twice (the host may hold it already). Returns the result code.
  int ChangePassword();

 private:
  CPatrolSession& s_;
  NavigatorDocument& doc_;
};
