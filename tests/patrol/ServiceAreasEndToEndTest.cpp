// Whole patrols through the service areas outside the forums against the
// simulated host, over the pseudo-terminal and loopback Telnet: the usage
// statement is kept as a message once, and again only when it changed; the
// weekly notices the banner lists are read and kept with their dates.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "PatrolHarness.h"
#include "line/NifLine.h"
#include "nifsim/FaultRule.h"
#include "nifsim/Sim.h"
#include "nifsim/TranscriptOnFailure.h"
#include "patrol/PatrolContext.h"
#include "patrol/areas/CapturedText.h"
#include "store/Dates.h"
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
    notices =
        h.Tree().AddItem(0, 0, 0, "NEW", Sjis("今週のお知らせ").c_str(), KIND_SERVICE_NOTICES, 0, {}, "", "", 0, 0);
    h.Reserve(notices, 0);
  }
  void AddNotices(const Lines& titles) {
    auto w = sim->world();
    for (size_t i = 0; i < titles.size(); ++i) {
      w->weeklyNotice(nifsim::WText::Raw(titles[i]));
      w->weeklyNotices.back().date = "26/01/0" + std::to_string(i + 1);
      w->weeklyNotices.back().lines = {"line " + std::to_string(i + 1)};
    }
  }
  // A notice kept before, listed `days` ago.
  void KeepNotice(const std::string& title, int days) {
    CItemArray* list = h.doc->OpenOrCreatePlaceListAt(notices);
    ASSERT_NE(list, nullptr);
    CItem item;
    item.m_nKind = KIND_MESSAGE;
    item.m_nNumber = 9;
    item.m_time = SubtractDays(GetLocalFileTimeNow(), days);
    item.SetTitle(title.c_str());
    CItemRecord rec;
    rec.m_pItem = &item;
    rec.m_nIndex = 0;
    rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_NUMBER | ITEM_FIELD_TIME | ITEM_FIELD_TITLE;
    list->AppendItem(&rec);
    h.doc->ReleasePlaceList(list);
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
  int bill = 0, notices = 0;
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

TEST_P(ServicePatrol, TheBannersWeeklyNoticesAreReadAndKeptWithTheirDates) {
  qvtest::Watchdog watchdog("weekly notices patrol", std::chrono::seconds(55));
  AddNotices({Sjis("料金改定"), Sjis("新サービス"), Sjis("休止")});
  KeepNotice(Sjis("新サービス"), 6);  // the same notice
  KeepNotice(Sjis("休止"), 8);        // an older notice of the same title
  KeepNotice(Sjis("取り下げ"), 2);    // no longer listed
  ASSERT_EQ(Run(), PATROL_DONE);
  const Lines all = sim->commandLines();
  auto options = std::find(all.begin(), all.end(), "pw-1");
  ASSERT_NE(options, all.end());
  // The kept entries come first in the list: the host is asked in list order.
  EXPECT_EQ(Lines(options + 1, all.end()),
            (Lines{"SET FF OFF", "SET MEN OFF", "SET PAG OFF", "SET DLM ON", "2,1,3", "", "", "GO BILL", "2", "BYE"}))
      << "the terminal options once, before the notices";
  EXPECT_TRUE(std::find(all.begin(), all.end(), "GO NEW") == all.end()) << "read once, in the banner";

  CItemArray* list = h.doc->OpenPlaceListAt(notices);
  ASSERT_NE(list, nullptr);
  struct Seen {
    std::string title;
    int number;
    bool gone;
    std::string date, body;
  };
  std::vector<Seen> seen;
  for (int i = 1; i < list->GetCount(); ++i) {
    std::string body;
    list->GetBodyText(&body, i);
    seen.push_back({list->GetTitle(i), list->GetNumber(i), (list->GetFlags(i) & ITEM_GONE) != 0,
                    FormatFileTime(list->GetTime(i), 0), body});
    EXPECT_EQ(list->GetFlags(i) & ITEM_LISTED, 0u);
  }
  h.doc->ReleasePlaceList(list);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].title, Sjis("新サービス"));
  EXPECT_EQ(seen[0].number, 2);
  EXPECT_NE(seen[0].body.find("line 2"), std::string::npos) << seen[0].body;
  EXPECT_TRUE(seen[1].gone) << "listed 8 days ago: another notice, withdrawn since";
  EXPECT_TRUE(seen[1].body.empty());
  EXPECT_TRUE(seen[2].gone);
  EXPECT_EQ(seen[2].number, 0);
  EXPECT_EQ(seen[3].title, Sjis("料金改定"));
  EXPECT_EQ(seen[3].number, 1);
  EXPECT_EQ(seen[3].date, FormatFileTime(ParseDateText("2026/01/01", 0), 0));
  EXPECT_NE(seen[3].body.find("line 1"), std::string::npos) << seen[3].body;
  EXPECT_EQ(seen[4].title, Sjis("休止"));
  EXPECT_EQ(seen[4].number, 3);
  EXPECT_NE(seen[4].body.find("line 3"), std::string::npos) << seen[4].body;
}

TEST_P(ServicePatrol, SilenceInTheMiddleOfTheNoticeRowsMarksNothingGone) {
  qvtest::Watchdog watchdog("weekly notices cut", std::chrono::seconds(55));
  AddNotices({Sjis("料金改定"), Sjis("新サービス")});
  KeepNotice(Sjis("取り下げ"), 2);
  // The banner stops after the first row.
  sim->faults().add(nifsim::FaultRule::OnCommand("^pw-1$").replace("\\r\\n   2  [\\s\\S]*", ""));
  h.doc->m_nTimeout = 800;
  EXPECT_EQ(Run(), PATROL_TIMEOUT);
  CItemArray* list = h.doc->OpenPlaceListAt(notices);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(list->GetTitle(1), Sjis("取り下げ"));
  EXPECT_EQ(list->GetFlags(1) & ITEM_GONE, 0u) << "a list cut short withdraws nothing";
  EXPECT_EQ(list->GetNumber(1), 9);
  h.doc->ReleasePlaceList(list);
}

INSTANTIATE_TEST_SUITE_P(Fronts, ServicePatrol, ::testing::Values(Front::pty, Front::telnet),
                         [](const auto& info) { return info.param == Front::pty ? "pty" : "telnet"; });

}  // namespace
