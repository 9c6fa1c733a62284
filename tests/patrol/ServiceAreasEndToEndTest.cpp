// Whole patrols through the service areas outside the forums against the
// simulated host, over the pseudo-terminal and loopback Telnet: the usage
// statement is kept as a message once, and again only when it changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "PatrolHarness.h"
#include "line/NifLine.h"
#include "nifsim/Sim.h"
#include "nifsim/TranscriptOnFailure.h"
#include "patrol/PatrolContext.h"
#include "patrol/areas/CapturedText.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {

using patroltest::PatrolHarness;
using qvtest::Sjis;
using Lines = std::vector<std::string>;

constexpr char kUser[] = "ABC12345";
constexpr char kPassword[] = "pw-1";

enum class Front { pty, telnet };

class ServicePatrol : public ::testing::TestWithParam<Front> {
 protected:
  void SetUp() override {
    nifsim::World w;
    w.user(kUser, kPassword).setHandle("テスト太郎");
    w.service.statement = {Sjis("  基本料金        1,000円"), Sjis("  合計            1,000円")};
    nifsim::SimOptions options;
    options.telnet = GetParam() == Front::telnet;
    options.ptyLines = GetParam() == Front::pty ? 1 : 0;
    options.bound = nifsim::Millis(60000);
    sim = std::make_unique<nifsim::Sim>(std::move(w), options);
    dump = std::make_unique<nifsim::TranscriptOnFailure>(*sim);
    h.frame->Line().Context().timeDivisor = 20;
    h.doc->m_nPatrolLevel = PATROL_LEVEL_ALL;
    bill = h.Tree().AddItem(0, 0, 0, "BILL3M", Sjis("利用料金").c_str(), KIND_BILLING, 0, {}, "", "", 0, 0);
    h.Reserve(bill, 0);
  }
  int Run() {
    if (GetParam() == Front::pty) {
      h.UseRealLine(sim->ptyPath(0), 5);
    } else {
      h.UseTelnet("127.0.0.1", sim->telnetPort());
    }
    return h.Run(true, 45000);
  }
  Lines From(const char* first) const {
    const Lines all = sim->commandLines();
    auto from = std::find(all.begin(), all.end(), first);
    auto to = std::find(from, all.end(), "BYE");
    return Lines(from, to);
  }
  // The bodies of the statements kept, oldest first.
  Lines Statements() {
    Lines out;
    CItemArray* list = h.doc->OpenPlaceListAt(bill);
    if (!list) return out;
    for (int i = 0; i < list->GetCount(); ++i) {
      if (list->GetKind(i) != KIND_MESSAGE) continue;
      EXPECT_EQ(list->GetTitle(i), kUsageStatementTitle);
      EXPECT_EQ(list->GetNumber(i), 0);
      std::string body;
      list->GetBodyText(&body, i);
      out.push_back(body);
    }
    h.doc->ReleasePlaceList(list);
    return out;
  }

  PatrolHarness h;
  std::unique_ptr<nifsim::Sim> sim;
  std::unique_ptr<nifsim::TranscriptOnFailure> dump;
  int bill = 0;
};

TEST_P(ServicePatrol, TheUsageStatementIsKeptWhenItChanged) {
  qvtest::Watchdog watchdog("usage statement patrol", std::chrono::seconds(110));
  const std::string first = Sjis("  基本料金        1,000円\r\n  合計            1,000円");
  ASSERT_EQ(Run(), PATROL_DONE);
  EXPECT_EQ(From("GO BILL"), (Lines{"GO BILL", "2"}));
  EXPECT_EQ(Statements(), (Lines{first}));

  ASSERT_EQ(Run(), PATROL_DONE);
  EXPECT_EQ(Statements(), (Lines{first})) << "the same statement adds nothing";

  sim->world()->service.statement = {Sjis("  合計            2,000円")};
  ASSERT_EQ(Run(), PATROL_DONE);
  EXPECT_EQ(Statements(), (Lines{first, Sjis("  合計            2,000円")}));
}

INSTANTIATE_TEST_SUITE_P(Fronts, ServicePatrol, ::testing::Values(Front::pty, Front::telnet),
                         [](const auto& info) { return info.param == Front::pty ? "pty" : "telnet"; });

}  // namespace
