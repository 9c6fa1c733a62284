// The password change against the simulated host over Telnet: a change reserved by the
// command is carried out by the next patrol and the log-in after it needs
// the new password; a change recorded as already made is used at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PatrolHarness.h"
#include "dialogs/core/PasswordChange.h"
#include "line/NifLine.h"
#include "nifsim/Sim.h"
#include "nifsim/TranscriptOnFailure.h"
#include "store/NifDoc.h"
#include "support/RecordingUi.h"
#include "support/Watchdog.h"

namespace {

using patroltest::PatrolHarness;

constexpr char kUser[] = "ABC12345";
constexpr char kPassword[] = "pw-1";
constexpr char kNewPassword[] = "new-pw-2";

// Joins a patrol harness to a simulated host that knows one user. The password then exists in
// three places that must agree for a log-in: the host's user record, the document and, while a
// change is waiting, the line context's newPassword.
class PasswordChangeEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // The user has to be in the world before it is moved into the simulator; later changes go
    // through sim->world().
    nifsim::World world;
    world.user(kUser, kPassword);
    nifsim::SimOptions options;
    options.telnet = true;
    options.ptyLines = 0;
    options.bound = nifsim::Millis(60000);
    sim = std::make_unique<nifsim::Sim>(std::move(world), options);
    dump = std::make_unique<nifsim::TranscriptOnFailure>(*sim);
    h.frame->Line().Context().timeDivisor = 20;
    // The port is known only once the simulator exists, so the harness is connected last.
    h.UseTelnet("127.0.0.1", sim->telnetPort());
  }
  void TearDown() override { qvdialogs::SetPasswordChangeDialogs({}); }

  qvdialogs::PasswordChangeResult Change(bool alreadyChanged) {
    qvdialogs::SetPasswordChangeDialogs({[=](qvdialogs::PasswordChangeInput& in) {
                                           in = {kPassword, kNewPassword, alreadyChanged};
                                           return true;
                                         },
                                         [](std::string& text) {
                                           text = kNewPassword;
                                           return true;
                                         }});
    // The reservation is written into the line context itself, the same buffer the patrol reads,
    // so no further step is needed to hand it over.
    CPatrolContext& context = h.frame->Line().Context();
    qvdialogs::PasswordChangeTarget target{app, *h.doc, context.newPassword, sizeof context.newPassword};
    return qvdialogs::ChangeServicePassword(target);
  }

  qvtest::RecordingUi ui;
  PatrolHarness h;
  std::unique_ptr<nifsim::Sim> sim;
  // Refers to *sim and is declared after it, so it is destroyed first.
  std::unique_ptr<nifsim::TranscriptOnFailure> dump;
  std::string app = kPassword;
};

TEST_F(PasswordChangeEndToEnd, AReservedChangeIsMadeByTheNextPatrolAndNeededAfterIt) {
  qvtest::Watchdog watchdog("reserved change", std::chrono::seconds(55));
  ASSERT_EQ(Change(false), qvdialogs::PasswordChangeResult::reserved);
  EXPECT_EQ(h.doc->m_strPassword, kPassword) << "the next log-in still needs the old one";
  // This patrol logs in with the old password, has the host change it and then brings the document
  // in line. Both sides are checked, since a change on only one of them would lock out the next
  // log-in.
  ASSERT_EQ(h.Run(true, 20000), PATROL_DONE);
  EXPECT_EQ(sim->world()->findUser(kUser)->password, kNewPassword);
  EXPECT_EQ(h.doc->m_strPassword, kNewPassword);
  // The log-in after it goes through with the new password.
  ASSERT_EQ(h.Run(true, 20000), PATROL_DONE);
}

TEST_F(PasswordChangeEndToEnd, AlreadyChangedIsUsedByTheNextLogIn) {
  qvtest::Watchdog watchdog("already changed", std::chrono::seconds(55));
  // The host is given the new password first, because recording a change as already made sends
  // nothing to it. The patrol then succeeds only if the document was updated too.
  sim->world()->findUser(kUser)->password = kNewPassword;
  ASSERT_EQ(Change(true), qvdialogs::PasswordChangeResult::changed);
  EXPECT_EQ(app, kNewPassword);
  ASSERT_EQ(h.Run(true, 20000), PATROL_DONE);
  // Nothing may be left reserved, or a later patrol would try to change the password again.
  EXPECT_EQ(std::string(h.frame->Line().Context().newPassword), "");
}

}  // namespace
