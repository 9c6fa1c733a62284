// The password change against the simulated host's password area: every
// outcome, with what the context, the document and the host hold afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "HostSession.h"
#include "patrol/PatrolSession.h"
#include "patrol/areas/Navigator.h"
#include "patrol/areas/NavigatorStrings.h"
#include "patrol/areas/PasswordChange.h"
#include "store/Item.h"
#include "store/ItemRecord.h"
#include "support/CaseName.h"
#include "support/Watchdog.h"

namespace {

using linetest::HostSession;
using linetest::kPassword;
using linetest::kUserId;

// The new password is also spliced into the regular expression of the line-lost case, so it must
// hold no character with a special meaning there; as it stands the pattern is ^new-pw-2$.
constexpr char kNew[] = "new-pw-2";

// The first four fields set a case up, the rest say what must hold afterwards. A result of 0
// covers refusal as well as success: two rows expect 0 together with IDS_PASSWORD_CHANGE_FAILED,
// so the event and the stored passwords are what tell the outcomes apart.
struct PasswordCase {
  const char* fault;
  // Runs on the world before HostSession takes it over; null leaves the standard world as it is.
  std::function<void(nifsim::World&)> change;
  const char* currentSent;  // what the context believes the password is
  // Needs the running simulator, so it is applied once HostSession is built and before the session
  // body runs.
  std::function<void(nifsim::Sim&)> faults;
  int result;
  UINT event;
  const char* hostPassword;  // afterwards
  const char* pending;       // the change still waiting
  const char* contextPassword;
  // Empty in the three cases that end without a confirmed change.
  std::vector<std::string> documentPasswords;
};

class PasswordChange : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(PasswordChange, EndsAsTheHostSays) {
  qvtest::Watchdog watchdog("password change", std::chrono::seconds(60));
  const PasswordCase& c = GetParam();
  nifsim::World world = linetest::StandardWorld();
  if (c.change) c.change(world);
  HostSession t(std::move(world));
  t.Place("bill", "", KIND_BILLING, 0, "", "利用明細");
  if (c.faults) c.faults(*t.sim);
  // 99 marks a value never assigned: if the session body does not reach an assignment, the
  // comparison with 0 further down fails instead of passing by chance.
  int result = 99, next = 99;
  std::string pending, contextPassword;
  // The context is read inside the session body and copied into strings, because the checks come
  // after Run has returned.
  ASSERT_TRUE(t.Run([&](CPatrolSession& s) {
    CPatrolContext& ctx = *s.GetContext();
    CPatrolContext::CopyField(ctx.password, sizeof ctx.password, c.currentSent);
    CPatrolContext::CopyField(ctx.newPassword, sizeof ctx.newPassword, kNew);
    result = CPasswordChange(s, t.nav).ChangePassword();
    pending = ctx.newPassword;
    contextPassword = ctx.password;
    // Walking on to the billing place after a result of 0, refusals included, shows that the
    // dialogue left the host where navigation can start again.
    if (result == 0) {
      CItemRecord bill = t.Record("bill");
      next = CNavigator(s, t.nav).GoToPlace(&bill);
    }
  }));
  EXPECT_EQ(result, c.result);
  // Tests the expected result, not the actual one: if a change that should give 0 gives something
  // else, next is still 99 and this check fails too.
  if (c.result == 0) {
    EXPECT_EQ(next, 0) << "the walk goes on";
  }
  EXPECT_EQ(t.h.doc.CountEvent(c.event), 1);
  EXPECT_EQ(t.sim->world()->findUser(kUserId)->password, c.hostPassword);
  EXPECT_EQ(pending, c.pending);
  EXPECT_EQ(contextPassword, c.contextPassword);
  EXPECT_EQ(t.nav.Passwords(), c.documentPasswords);
}

INSTANTIATE_TEST_SUITE_P(
    Host, PasswordChange,
    ::testing::Values(PasswordCase{"a change the host confirms reaches the context and the document",
                                   nullptr,
                                   kPassword,
                                   nullptr,
                                   0,
                                   IDS_PASSWORD_CHANGED,
                                   kNew,
                                   "",
                                   kNew,
                                   {kNew}},
                      PasswordCase{"a current password refused at once does not wait for the time-out",
                                   nullptr,
                                   "wrong-9",
                                   nullptr,
                                   0,
                                   IDS_PASSWORD_CHANGE_FAILED,
                                   kPassword,
                                   "",
                                   "wrong-9",
                                   {}},
                      PasswordCase{"a current password refused after the confirmation",
                                   [](nifsim::World& w) { w.service.refuseAtEnd = true; },
                                   "wrong-9",
                                   nullptr,
                                   0,
                                   IDS_PASSWORD_CHANGE_FAILED,
                                   kPassword,
                                   "",
                                   "wrong-9",
                                   {}},
                      PasswordCase{"a line lost after the new password keeps the change pending",
                                   nullptr,
                                   kPassword,
                                   [](nifsim::Sim& sim) {
                                     // Anchored at both ends, the pattern matches a command line
                                     // that is the new password and nothing else, so sending the
                                     // current password does not trip it.
                                     sim.faults().add(
                                         nifsim::FaultRule::OnCommand(std::string("^") + kNew + "$", 2).drop());
                                   },
                                   // The host took the new password before the line went.
                                   PATROL_LINE_LOST,
                                   IDS_PASSWORD_CHANGE_FAILED,
                                   kNew,
                                   kNew,
                                   kPassword,
                                   {}}),
    qvtest::ByFault());

}  // namespace
