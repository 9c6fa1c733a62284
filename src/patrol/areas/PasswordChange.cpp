#include "patrol/areas/PasswordChange.h"

#include <string>

#include "patrol/PatrolContext.h"
#include "patrol/PatrolSession.h"
#include "patrol/areas/NavigatorDocument.h"
#include "patrol/areas/NavigatorPrompts.h"
#include "patrol/areas/NavigatorStrings.h"

using namespace navprompt;

CPasswordChange::CPasswordChange(CPatrolSession& session, NavigatorDocument& document) : s_(session), doc_(document) {}

int CPasswordChange::ChangePassword() {
  if (const int code = s_.GetResult()) return code;
  CPatrolContext& c = *s_.GetContext();
  const std::string current(c.password);
  const std::string wanted(c.newPassword);
  if (wanted.empty()) return 0;

  auto refused = [&] {
    s_.ReportEvent(IDS_PASSWORD_CHANGE_FAILED);
    c.newPassword[0] = '\0';
    return s_.GetResult();
  };

  s_.SendCommand("GO PASSWORD\r", FALSE);
  s_.WaitFor(kCurrentPassword);
  s_.WaitFor(kColon);
  s_.SendCommand(current, FALSE);
  s_.SendCommand("\r", FALSE);
  // The new password twice (the second time to confirm). A host that
  // refuses the current one at once comes back to its prompt instead.
  for (int i = 0; i < 2; ++i) {
    if (s_.WaitFor(kNewPassword, kTop) != 0) return refused();
    if (s_.WaitFor(kColon, kTop) != 0) return refused();
    s_.SendCommand(wanted, FALSE);
    s_.SendCommand("\r", FALSE);
  }
  const int w = s_.WaitFor(kPasswordChanged, kTop);
  if (w < 0) {
    // The host may have taken the new password: the change stays pending.
    s_.ReportEvent(IDS_PASSWORD_CHANGE_FAILED);
    return w;
  }
  if (w == 1) return refused();
  s_.WaitFor(kTop);
  s_.ReportEvent(IDS_PASSWORD_CHANGED);
  CPatrolContext::CopyField(c.password, sizeof c.password, wanted.c_str());
  c.newPassword[0] = '\0';
  doc_.OnServicePasswordChanged(wanted);
  return s_.GetResult();
}
