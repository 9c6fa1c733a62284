// Whole patrols through the service areas outside the forums against the
// simulated host, over the pseudo-terminal and loopback Telnet: the usage
// statement is kept as a message once, and again only when it changed; the
// weekly notices the banner lists are read and kept with their dates.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "HostFront.h"
#include "PatrolHarness.h"
#include "line/NifLine.h"
#include "nifsim/FaultRule.h"
#include "nifsim/Sim.h"
#include "patrol/PatrolContext.h"
#include "patrol/areas/CapturedText.h"
#include "patrol/areas/ClipService.h"
#include "store/Dates.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {

using patroltest::Front;
using patroltest::HostFront;
using patroltest::PatrolHarness;
using qvtest::Sjis;
using Lines = std::vector<std::string>;

constexpr char kUser[] = "ABC12345";
constexpr char kPassword[] = "pw-1";

class ServicePatrol : public ::testing::TestWithParam<Front> {
 protected:
  void SetUp() override {
    nifsim::World w;
    w.user(kUser, kPassword).setHandle("テスト太郎");
    // The two rows are given as CP932 bytes. They come back as one message body, joined with a
    // line break.
    w.service.statement = {Sjis("  基本料金        1,000円"), Sjis("  合計            1,000円")};
    host = std::make_unique<HostFront>(std::move(w), GetParam());
    sim = &host->sim();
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
    // No host notice in these tests has the number 9. An entry that still shows 9 afterwards was
    // not touched by the patrol, while a matched or withdrawn one shows its new number or 0.
    item.m_nNumber = 9;
    // The age counts back from now, because the patrol compares a kept notice with the present day
    // when it decides whether a listed one is the same.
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
    host->ConnectHarness(h);
    return h.Run(true, 45000);
  }
  // The commands of the last patrol from `first` to its log-out.
  Lines From(const char* first) const {
    // The log covers all patrols, so the search runs backwards for the last occurrence. base() of
    // a reverse iterator points one past its element, hence the std::prev. If the last patrol did
    // not send the command, an earlier patrol's lines come back; if none did, the result is empty.
    // After a dropped line there may be no "BYE", and the range then runs to the end of the log.
    const Lines all = sim->commandLines();
    auto last = std::find(all.rbegin(), all.rend(), first);
    auto from = last == all.rend() ? all.end() : std::prev(last.base());
    auto to = std::find(from, all.end(), "BYE");
    return Lines(from, to);
  }
  // The bodies of the statements kept, oldest first.
  Lines Statements() {
    Lines out;
    CItemArray* list = h.doc->OpenPlaceListAt(bill);
    // A place without a list counts as one without statements, so a test can compare with an empty
    // result instead of handling null.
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

  // The clipping service below the root, with categories kept before.
  int AddClipService() {
    clip = h.Tree().AddItem(0, 0, 0, "CLIP", Sjis("クリッピング").c_str(), KIND_CLIP_SERVICE, 0, {}, "", "", 0, 0);
    h.Reserve(clip, 0);
    return clip;
  }
  int AddCategory(const std::string& name, int number, const char* id) {
    return h.Tree().AddItem(clip, number, 0, id, name.c_str(), KIND_CLIP_FOLDER, 1, {}, "", "", 0, 0);
  }
  // An article of a category kept before, reserved for reading.
  void KeepReservedArticle(int category, int number, const std::string& title) {
    CItemArray* list = h.doc->OpenOrCreatePlaceListAt(category);
    ASSERT_NE(list, nullptr);
    CItem item;
    item.m_nKind = KIND_MESSAGE;
    item.m_nNumber = number;
    item.m_time = ParseDateText("2026/12/01 10:00", 0);
    item.SetTitle(title.c_str());
    CItemRecord rec;
    rec.m_pItem = &item;
    rec.m_nIndex = 0;
    rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_NUMBER | ITEM_FIELD_TIME | ITEM_FIELD_TITLE;
    const int index = list->AppendItem(&rec);
    // The reservation is set through the list once the entry has its index, not through the
    // record's mask. The clipping test checks that this also marks the category as having pending
    // entries.
    list->SetReservation(index, ENTRY_RSV_READ);
    h.doc->ReleasePlaceList(list);
  }
  struct Article {
    std::string title;
    int number, reservation;
    std::string body;
  };
  // Starts at 1 because entry 0 is the list's head. The fields are copied out, so the list is
  // released before a test looks at them and a failed check there leaves nothing open.
  std::vector<Article> Articles(int category) {
    std::vector<Article> out;
    CItemArray* list = h.doc->OpenPlaceListAt(category);
    if (!list) return out;
    for (int i = 1; i < list->GetCount(); ++i) {
      std::string body;
      list->GetBodyText(&body, i);
      out.push_back({list->GetTitle(i), list->GetNumber(i), list->GetReservation(i), body});
    }
    h.doc->ReleasePlaceList(list);
    return out;
  }
  // Looks only at the direct children of the clipping service and returns the first with that
  // title, or -1. Names are CP932 bytes, as the tree holds them.
  int FindCategory(const std::string& name) {
    for (int c = h.Tree().GetFirstChild(clip); c >= 0; c = h.Tree().GetNextSibling(c))
      if (h.Tree().GetTitle(c) == name) return c;
    return -1;
  }

  PatrolHarness h;
  std::unique_ptr<HostFront> host;
  nifsim::Sim* sim = nullptr;
  int bill = 0, notices = 0, clip = 0;
};

TEST_P(ServicePatrol, TheUsageStatementIsKeptWhenItChanged) {
  qvtest::Watchdog watchdog("usage statement patrol", std::chrono::seconds(110));
  // A statement's body has a line break between its rows but none after the last one, unlike the
  // clipping articles further down, whose bodies end in "\r\n".
  const std::string first = Sjis("  基本料金        1,000円\r\n  合計            1,000円");
  ASSERT_EQ(Run(), PATROL_DONE);
  EXPECT_EQ(From("GO BILL"), (Lines{"GO BILL", "2"}));
  EXPECT_EQ(Statements(), (Lines{first}));

  ASSERT_EQ(Run(), PATROL_DONE);
  EXPECT_EQ(Statements(), (Lines{first})) << "the same statement adds nothing";

  // The third patrol meets a different statement. The old one is not replaced: the new one is
  // added behind it, so the list shows the charges in the order they were seen.
  sim->world()->service.statement = {Sjis("  合計            2,000円")};
  ASSERT_EQ(Run(), PATROL_DONE);
  EXPECT_EQ(Statements(), (Lines{first, Sjis("  合計            2,000円")}));
}

TEST_P(ServicePatrol, TheBannersWeeklyNoticesAreReadAndKeptWithTheirDates) {
  qvtest::Watchdog watchdog("weekly notices patrol", std::chrono::seconds(55));
  // The host numbers these 1, 2 and 3. The title kept 6 days ago is taken for the host's number 2.
  // The one kept 8 days ago is too old to be number 3, so it is withdrawn and number 3 is added as
  // a new entry. The list then holds the kept entries first and the new ones 1 and 3 behind them,
  // which gives the request "2,1,3".
  AddNotices({Sjis("料金改定"), Sjis("新サービス"), Sjis("休止")});
  KeepNotice(Sjis("新サービス"), 6);  // the same notice
  KeepNotice(Sjis("休止"), 8);        // an older notice of the same title
  KeepNotice(Sjis("取り下げ"), 2);    // no longer listed
  ASSERT_EQ(Run(), PATROL_DONE);
  const Lines all = sim->commandLines();
  // The password is the last line sent before the terminal options, so the comparison starts right
  // behind it and covers everything up to and including "BYE".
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
    // ITEM_LISTED must not stay behind on an entry after the patrol. A leftover mark could make a
    // notice look listed the next time, when the host no longer shows it.
    EXPECT_EQ(list->GetFlags(i) & ITEM_LISTED, 0u);
  }
  h.doc->ReleasePlaceList(list);
  // Three entries kept before plus the two new ones; the head is not counted because the loop
  // starts at 1.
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
  // The host sends a two-digit year, and 26 has to be read as 2026. Both sides pass through
  // FormatFileTime, so the check is on the date and not on how it is written.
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
  // The count of 2 is the head and the kept notice: even the row that did arrive is not added,
  // since the list never came to its end.
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(list->GetTitle(1), Sjis("取り下げ"));
  EXPECT_EQ(list->GetFlags(1) & ITEM_GONE, 0u) << "a list cut short withdraws nothing";
  EXPECT_EQ(list->GetNumber(1), 9);
  h.doc->ReleasePlaceList(list);
}

TEST_P(ServicePatrol, ClippingCategoriesAreListedReadAndDeletedAfterReading) {
  qvtest::Watchdog watchdog("clipping patrol", std::chrono::seconds(110));
  {
    auto w = sim->world();
    auto& economy = w->clipCategory(1, "経済");
    economy.mark = '*';  // the first row carries the mark
    economy.article(1, "12/20 09:15", "円相場", {"一行目", "二行目"}).article(2, "12/21 10:30", "株価", {"株価本文"});
    w->clipCategory(2, "政治").article(4, "12/22 08:00", "国会", {"国会本文"});
  }
  AddClipService();
  // The stored number 5 is out of date on purpose, because the host lists this category as 2. The
  // patrol has to find it by name and correct the number before asking for it.
  const int politics = AddCategory(Sjis("政治"), 5, "~C000050");
  h.Reserve(politics, 0, 0x2);  // read-all; "読んだら、削除する" cleared
  const int gone = AddCategory(Sjis("芸能"), 3, "~C000051");
  // The host does not list this category any more. Its number drops to 0, but the reserved article
  // must stay, or the reader's choice would be lost if the category came back.
  KeepReservedArticle(gone, 7, Sjis("古い記事"));
  ASSERT_TRUE(h.Tree().GetFlags(gone) & PLACE_HAS_PENDING);

  ASSERT_EQ(Run(), PATROL_DONE);
  EXPECT_EQ(From("GO CLIP"), (Lines{"GO CLIP", "3", "2", "4", "", ""}))
      << "a category no longer listed sends nothing; without the delete bit the question gets an empty line";
  const int economy = FindCategory(Sjis("経済"));
  ASSERT_GE(economy, 0) << "the '*' row is read";
  EXPECT_EQ(h.Tree().GetKind(economy), KIND_CLIP_FOLDER);
  EXPECT_EQ(h.Tree().GetNumber(economy), 1);
  EXPECT_EQ(h.Tree().GetLineCount(economy), 2);
  EXPECT_TRUE(h.Tree().GetFlags(economy) & PLACE_DELETE_AFTER_READ);
  const std::string id = h.Tree().GetId(economy);
  // Only the shape of the generated id is checked: "~C" and six digits, eight characters in all,
  // like the "~C000050" given by hand above.
  EXPECT_TRUE(id.size() == 8 && id.rfind("~C", 0) == 0 && id.find_first_not_of("0123456789", 2) == std::string::npos)
      << id;
  EXPECT_EQ(h.Tree().GetNumber(politics), 2);
  EXPECT_EQ(h.Tree().GetNumber(gone), 0);
  ASSERT_EQ(Articles(politics).size(), 1u);
  EXPECT_EQ(Articles(politics)[0].title, Sjis("国会"));
  EXPECT_EQ(Articles(politics)[0].body, Sjis("国会本文\r\n"));
  EXPECT_EQ(Articles(politics)[0].reservation, -1);
  ASSERT_EQ(Articles(gone).size(), 1u);
  EXPECT_EQ(Articles(gone)[0].reservation, ENTRY_RSV_READ) << "kept for when the category is listed again";

  // The new category reserved by the user: read, then deleted on the host.
  h.Reserve(economy, 0, 0x2);
  ASSERT_EQ(Run(), PATROL_DONE);
  // "1-2" asks for both articles in one line. The read now ends with "2" and "1", where the first
  // patrol, without the delete bit, ended with a second empty line.
  EXPECT_EQ(From("GO CLIP"), (Lines{"GO CLIP", "3", "2", "E", "1", "1-2", "", "", "2", "1"}))
      << "next> is answered with an empty line, then the delete question gets its own";
  const std::vector<Article> read = Articles(economy);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].title, Sjis("円相場"));
  EXPECT_EQ(read[0].number, 1);
  EXPECT_EQ(read[0].body, Sjis("一行目\r\n二行目\r\n"));
  EXPECT_EQ(read[1].body, Sjis("株価本文\r\n"));
  EXPECT_EQ(read[1].reservation, -1);
  EXPECT_TRUE(sim->world()->findClipCategory(1)->articles.empty()) << "deleted on the host";
  // The other category has no delete bit, so its article is still on the host after two patrols.
  EXPECT_EQ(sim->world()->findClipCategory(2)->articles.size(), 1u);
}

TEST_P(ServicePatrol, AClippingReadCutByADroppedLineKeepsTheArticlesNotStored) {
  qvtest::Watchdog watchdog("clipping cut", std::chrono::seconds(55));
  sim->world()
      ->clipCategory(1, "経済")
      .article(1, "12/20 09:15", "円相場", {"一"})
      .article(2, "12/21 10:30", "株価", {"二"});
  AddClipService();
  const int economy = AddCategory(Sjis("経済"), 1, "~C000050");
  h.Reserve(economy, 0, 0x2);
  // The line drops right after the answer to next>.
  sim->faults().add(nifsim::FaultRule::OnCommand("^$").drop(0));
  EXPECT_NE(Run(), PATROL_DONE);
  const std::vector<Article> read = Articles(economy);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].body, Sjis("一\r\n"));
  EXPECT_EQ(read[0].reservation, -1);
  EXPECT_TRUE(read[1].body.empty());
  EXPECT_EQ(read[1].reservation, ENTRY_RSV_READ) << "read again next time";
  EXPECT_EQ(sim->world()->findClipCategory(1)->articles.size(), 2u) << "nothing deleted on the host";
}

TEST_P(ServicePatrol, ACategoryWithoutItsListHeaderIsLeftByAFreshMove) {
  qvtest::Watchdog watchdog("clipping without header", std::chrono::seconds(55));
  {
    auto w = sim->world();
    // article() returns the category, so noHeader is set on the category and not on the article.
    w->clipCategory(1, "経済").article(1, "12/20 09:15", "円相場", {"一"}).noHeader = true;
    w->clipCategory(2, "政治").article(4, "12/22 08:00", "国会", {"二"});
  }
  AddClipService();
  const int economy = AddCategory(Sjis("経済"), 1, "~C000050");
  const int politics = AddCategory(Sjis("政治"), 2, "~C000051");
  h.Reserve(economy, 0, 0x2);
  h.Reserve(politics, 0, 0x2);
  ASSERT_EQ(Run(), PATROL_DONE);
  // From returns the last "GO CLIP", so these are only the lines after the second entry. The
  // attempt on the first category lies before it in the log, and the patrol still ends normally
  // with the second category read.
  EXPECT_EQ(From("GO CLIP"), (Lines{"GO CLIP", "2", "4", "", ""}))
      << "where the host stands is not known: the service is entered afresh";
  EXPECT_TRUE(Articles(economy).empty());
  ASSERT_EQ(Articles(politics).size(), 1u);
  EXPECT_EQ(Articles(politics)[0].body, Sjis("二\r\n"));
}

TEST_P(ServicePatrol, ARefusedClippingReadKeepsTheReservations) {
  qvtest::Watchdog watchdog("clipping refusal", std::chrono::seconds(55));
  sim->world()->clipCategory(1, "経済").article(1, "12/20 09:15", "円相場", {"本文"});
  AddClipService();
  const int economy = AddCategory(Sjis("経済"), 1, "~C000050");
  h.Reserve(economy, 0);
  KeepReservedArticle(economy, 9, Sjis("消えた記事"));  // a number the host no longer has
  ASSERT_EQ(Run(), PATROL_DONE);
  EXPECT_EQ(From("GO CLIP"), (Lines{"GO CLIP", "3", "1", "9"}));
  const std::vector<Article> kept = Articles(economy);
  // The list holds the kept article and the host's article 1, which was added when the category
  // was listed. The kept one was there first, so it is at index 0 of the result.
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].reservation, ENTRY_RSV_READ);
  EXPECT_TRUE(kept[0].body.empty());
  EXPECT_TRUE(h.HasEvent(IDS_CLIP_NUMBERS_REFUSED));
}

TEST_P(ServicePatrol, AForumOpeningIsKeptOnlyWhenItChangedAndWithoutTheStatusBlock) {
  qvtest::Watchdog watchdog("forum openings", std::chrono::seconds(110));
  {
    auto w = sim->world();
    w->forum("FTEST", "テスト").member(kUser, "Taro").openingLine("").openingLine("ようこそテストへ");
    w->findForum("FTEST")->realtimeStatus = Sjis("  会議室1  3人");
  }
  const int forum = h.Tree().AddForum(0, "FTEST", "FORUM");
  // The reservation goes on the forum's board entry, while the openings are kept in the list of
  // the forum entry itself, which the lambda below opens.
  h.Reserve(h.Tree().FindChildOfKind(forum, KIND_FORUM_BOARD), 0);
  auto openings = [&] {
    Lines out;
    CItemArray* list = h.doc->OpenPlaceListAt(forum);
    if (!list) return out;
    for (int i = 0; i < list->GetCount(); ++i) {
      if (list->GetKind(i) != KIND_MESSAGE) continue;
      EXPECT_EQ(list->GetTitle(i), kOpeningTextTitle);
      std::string body;
      list->GetBodyText(&body, i);
      out.push_back(body);
    }
    h.doc->ReleasePlaceList(list);
    return out;
  };
  ASSERT_EQ(Run(), PATROL_DONE);
  Lines kept = openings();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(kept[0].find(Sjis("ようこそテストへ")), std::string::npos) << kept[0];
  EXPECT_EQ(kept[0].find(Sjis("リアルタイム")), std::string::npos) << kept[0];
  EXPECT_EQ(kept[0].find(Sjis("会議室1")), std::string::npos) << kept[0];

  // Only the status block differs now. It is taken out before the opening is compared and stored;
  // if it were left in, each patrol would add another copy because the figures change constantly.
  sim->world()->findForum("FTEST")->realtimeStatus = Sjis("  会議室2  5人");
  ASSERT_EQ(Run(), PATROL_DONE);
  EXPECT_EQ(openings().size(), 1u) << "the same opening under another status adds nothing";

  // Replaces the last opening line, the greeting. The changed opening is added behind the first
  // one, so kept[1] is the new text.
  sim->world()->findForum("FTEST")->opening.back() = Sjis("新しいご案内");
  ASSERT_EQ(Run(), PATROL_DONE);
  kept = openings();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_NE(kept[1].find(Sjis("新しいご案内")), std::string::npos) << kept[1];
}

TEST_P(ServicePatrol, NoWeeklyNoticesOnTheHostLeaveTheKeptOnes) {
  qvtest::Watchdog watchdog("no notices", std::chrono::seconds(55));
  KeepNotice(Sjis("料金改定"), 2);
  // This world has no weekly notices for the banner to list, so the flag is set by hand to give
  // the place something to look for.
  h.Tree().SetFlagBits(notices, PLACE_NEW_NOTICES, PLACE_NEW_NOTICES);
  ASSERT_EQ(Run(), PATROL_DONE);
  EXPECT_EQ(From("GO NEW"), (Lines{"GO NEW"})) << "－現在情報はありません－: nothing is asked there";
  CItemArray* list = h.doc->OpenPlaceListAt(notices);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 2);
  // An answer saying that there is nothing is not taken as a list in which this notice is absent.
  // The entry keeps its number 9 and is not marked gone, unlike the withdrawn one in the banner
  // test.
  EXPECT_EQ(list->GetFlags(1) & ITEM_GONE, 0u);
  EXPECT_EQ(list->GetNumber(1), 9);
  h.doc->ReleasePlaceList(list);
}

TEST_P(ServicePatrol, ANoticeReadCutShortKeepsItsReservation) {
  qvtest::Watchdog watchdog("notice read cut", std::chrono::seconds(55));
  AddNotices({Sjis("料金改定"), Sjis("新サービス")});
  // The line drops in the middle of the second notice's text.
  sim->faults().add(nifsim::FaultRule::OnCommand("^$").drop(12));
  EXPECT_NE(Run(), PATROL_DONE);
  CItemArray* list = h.doc->OpenPlaceListAt(notices);
  ASSERT_NE(list, nullptr);
  // The head and both notices: the rows had arrived completely before the line dropped, so the
  // entries exist although the second has no text.
  ASSERT_EQ(list->GetCount(), 3);
  std::string body;
  list->GetBodyText(&body, 1);
  EXPECT_NE(body.find("line 1"), std::string::npos) << body;
  EXPECT_NE(list->GetReservation(1), ENTRY_RSV_READ);
  list->GetBodyText(&body, 2);
  // The part of the text that did arrive is thrown away. A half body with its reservation cleared
  // would pass for a notice that had been read.
  EXPECT_TRUE(body.empty());
  EXPECT_EQ(list->GetReservation(2), ENTRY_RSV_READ) << "not stored: read again next time";
  h.doc->ReleasePlaceList(list);
}

INSTANTIATE_TEST_SUITE_P(Fronts, ServicePatrol, patroltest::AllFronts(), patroltest::FrontName);

}  // namespace
