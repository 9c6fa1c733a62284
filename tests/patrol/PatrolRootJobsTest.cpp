// The root's two jobs in a whole patrol against the simulated host over a
// pseudo-terminal: a pending password change and the forum directory, both
// reached through the driver's step table.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "PatrolHarness.h"
#include "line/NifLine.h"
#include "nifsim/Sim.h"
#include "nifsim/TranscriptOnFailure.h"
#include "patrol/areas/NavigatorStrings.h"
#include "store/Item.h"
#include "store/NifDoc.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {

using patroltest::PatrolHarness;

constexpr char kUser[] = "ABC12345";
constexpr char kPassword[] = "pw-1";
constexpr char kNewPassword[] = "new-pw-2";

TEST(PatrolRootJobs, APendingPasswordChangeAndTheForumListAreDoneInTheFirstPass) {
  // Longer than the 45 s given to Run, so a session that hangs is first reported by the harness,
  // with its own message.
  qvtest::Watchdog watchdog("root jobs", std::chrono::seconds(55));
  nifsim::World world;
  world.user(kUser, kPassword);
  world.forumList.category("パソコン").entry("パソコン通信フォーラム", "FPCUG", {"通信の話題"});
  nifsim::SimOptions options;
  options.telnet = false;
  options.ptyLines = 1;
  options.bound = nifsim::Millis(60000);
  nifsim::Sim sim(std::move(world), options);
  nifsim::TranscriptOnFailure dump(sim);
  // Declared after the simulated host and therefore destroyed before it, so the line is torn down
  // while its far end still exists.
  PatrolHarness h;
  h.frame->Line().Context().timeDivisor = 20;
  h.Tree().SetFlagBits(0, ROOT_FETCH_FORUM_LIST, ROOT_FETCH_FORUM_LIST);
  CPatrolContext& context = h.frame->Line().Context();
  // A non-empty newPassword is what makes a change pending; the run must empty it again once the
  // host has accepted it.
  CPatrolContext::CopyField(context.newPassword, sizeof context.newPassword, kNewPassword);
  h.UseRealLine(sim.ptyPath(0), 5);
  ASSERT_EQ(h.Run(true, 45000), PATROL_DONE);

  const std::vector<std::string> lines = sim.commandLines();
  // A line that was never sent gives lines.size(), so a missing GO PASSWORD or GO FLIST fails the
  // comparison in which it stands on the left.
  const auto at = [&](const char* line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
  EXPECT_LT(at("GO PASSWORD"), at("GO FLIST")) << "the password first, both before the log-out";
  EXPECT_LT(at("GO FLIST"), at("BYE"));
  EXPECT_TRUE(h.HasEvent(IDS_PASSWORD_CHANGED));
  EXPECT_EQ(sim.world()->findUser(kUser)->password, kNewPassword);
  EXPECT_EQ(std::string(context.newPassword), "") << "no change pending any more";
  // The store was opened with the old password, so loading the archive with the new one shows that
  // the change reached the saved file too.
  const std::string changed = kNewPassword;
  CNifDoc saved;
  EXPECT_TRUE(saved.LoadArchive(h.doc->GetPathName(), &changed)) << "the archive holds the new password";
  EXPECT_EQ(h.Tree().GetAt(0)->GetFlags() & ROOT_FETCH_FORUM_LIST, 0u);
  std::string list;
  ASSERT_TRUE(h.doc->GetUserFilePath(&list, "FORUM.USR"));
  // The file holds CP932 bytes, so the expected text is converted before comparing. Only the first
  // category's heading is checked, not the entries below it.
  const std::string head = qvtest::Sjis("[パソコン]\r\n");
  EXPECT_EQ(qvtest::ReadFileBytes(list).substr(0, head.size()), head);
}

}  // namespace
