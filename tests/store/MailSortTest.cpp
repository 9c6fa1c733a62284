// Filing received mail by the rules, and the two sweeps of the mail list.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "DocFixture.h"
#include "store/Assist.h"
#include "store/Item.h"

namespace {

constexpr int kReceived = 2;
constexpr int kDeletedFolder = 999;

struct Mail {
  std::string title;
  std::string name = "NAME";
  std::string id = "ABC01234";
  DWORD flags = 0;       // content bits
  bool earlier = false;  // fetched by an earlier patrol
};

struct Rule {
  std::string title, name, id;
  DWORD kinds = CAssist::kAllKinds;
  int folder = 1;  // 1, 2: the fixture's folders; 0: none; kDeletedFolder
  bool enabled = true;
};

class SortFixture {
 public:
  SortFixture() {
    f.doc.DeleteContents();
    f.doc.SetFirstRunDefaults("secret12");
    // The welcome mail goes first: the tests name their own mails only.
    CItemArray* list = f.doc.OpenPlaceListAt(kReceived);
    while (list->GetCount() > 1) f.doc.DeleteEntry(list, 1, FALSE);
    f.doc.ReleasePlaceList(list);
    folders[1] = f.doc.InsertMailFolder(1);
    folders[2] = f.doc.InsertMailFolder(1);
    f.channel.ProcessPending();
  }
  int FolderNumber(int which) { return f.doc.GetPlaceLinkNumber(folders[which]); }
  void AddRule(const Rule& r) {
    auto rule = std::make_unique<CAssist>();
    rule->m_strTitle = r.title;
    rule->m_strName = r.name;
    rule->m_strID = r.id;
    rule->m_dwKinds = r.kinds;
    rule->m_nFolder = r.folder == 1 || r.folder == 2 ? FolderNumber(r.folder) : r.folder;
    rule->m_bEnabled = r.enabled ? TRUE : FALSE;
    f.doc.m_assistRules.push_back(std::move(rule));
  }
  int AddMail(const Mail& m, const std::string& body = "body\r\n") {
    CItemArray* list = f.doc.OpenPlaceListAt(kReceived);
    const int i = qvtest::AppendWithBody(*list, ++number, body + m.title + "\r\n", KIND_RECEIVED_MAIL);
    list->SetTitle(i, m.title.c_str());
    list->SetName(i, m.name.c_str());
    list->SetUserID(i, m.id);
    list->SetFlagBits(i, m.flags, m.flags);
    {
      qv::CriticalSectionLock lock(list->m_csItems);
      list->GetAt(i)->m_nPatrol = f.doc.GetPatrolCounter() - (m.earlier ? 1 : 0);
    }
    list->NotifyUnread();
    f.doc.SetPlaceUnread(f.Place(kReceived), TRUE);
    f.doc.ReleasePlaceList(list);
    return i;
  }
  // Where each title is now: 0 the received mail, 1 or 2 a folder; with the
  // body each carries.
  std::map<std::string, int> Places(std::map<std::string, std::string>* bodies = nullptr) {
    std::map<std::string, int> out;
    for (int where : {0, 1, 2}) {
      CItemArray* list = f.doc.OpenPlaceListAt(where == 0 ? kReceived : folders[where]);
      if (!list) continue;
      for (int i = 1; i < list->GetCount(); ++i) {
        const std::string title = list->GetTitle(i);
        EXPECT_EQ(out.count(title), 0u) << title << " twice";
        out[title] = where;
        if (bodies) list->GetBodyText(&(*bodies)[title], i);
      }
      f.doc.ReleasePlaceList(list);
    }
    return out;
  }
  qvtest::DocFixture f;
  std::map<int, int> folders;
  int number = 100;
};

struct SortCase {
  const char* name;
  std::vector<Rule> rules;
  std::vector<Mail> mails;
  bool thisPatrolOnly;
  std::map<std::string, int> expected;
};

std::vector<SortCase> SortCases() {
  const DWORD binary = CAssist::kKindBinary;
  return {
      {"EmptyTextsWithTheTextKindMoveEveryTextMail",
       {{"", "", "", CAssist::kKindText, 1}},
       {{"a"}, {"b"}, {"bin", "NAME", "ABC01234", binary}},
       false,
       {{"a", 1}, {"b", 1}, {"bin", 0}}},
      {"TheFirstMatchingRuleWins",
       {{"foo", "", "", CAssist::kAllKinds, 2}, {"", "", "", CAssist::kAllKinds, 1}},
       {{"foo bar"}, {"other"}},
       false,
       {{"foo bar", 2}, {"other", 1}}},
      {"FolderZeroKeepsTheMailBeforeALaterRule",
       {{"keep", "", "", CAssist::kAllKinds, 0}, {"", "", "", CAssist::kAllKinds, 1}},
       {{"keep me"}, {"move me"}},
       false,
       {{"keep me", 0}, {"move me", 1}}},
      {"ADeletedFolderMovesNothing",
       {{"", "", "", CAssist::kAllKinds, kDeletedFolder}, {"", "", "", CAssist::kAllKinds, 1}},
       {{"a"}},
       false,
       {{"a", 0}}},
      {"DisabledRulesAndKindMaskZeroAreSkipped",
       {{"", "", "", CAssist::kAllKinds, 1, false}, {"", "", "", 0, 1}, {"x", "", "", CAssist::kAllKinds, 2}},
       {{"x1"}, {"y1"}},
       false,
       {{"x1", 2}, {"y1", 0}}},
      {"NameAndIdMustHoldTheirTexts",
       {{"", "Taro", "", CAssist::kAllKinds, 1}, {"", "", "XYZ", CAssist::kAllKinds, 2}},
       {{"n", "Yamada Taro"}, {"i", "NAME", "XYZ00001"}, {"none", "Hanako", "ABC01234"}},
       false,
       {{"n", 1}, {"i", 2}, {"none", 0}}},
      {"ThisPatrolOnlyLeavesEarlierMail",
       {{"", "", "", CAssist::kAllKinds, 1}},
       {{"old", "NAME", "ABC01234", 0, true}, {"new"}},
       true,
       {{"old", 0}, {"new", 1}}},
      // "ア" (83 41) is in "ｃア" only from the trail byte of "ｃ" (82 83).
      {"ATextMatchingOnlyFromATrailByteMovesNothing",
       {{"\x83\x41", "", "", CAssist::kAllKinds, 1}},
       {{"\x82\x83\x41"}, {"\x83\x41!"}},
       false,
       {{"\x82\x83\x41", 0}, {"\x83\x41!", 1}}},
  };
}

void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

class MailSortTable : public testing::TestWithParam<SortCase> {};

TEST_P(MailSortTable, FilesEachMailWhereTheRulesSay) {
  const SortCase& c = GetParam();
  SortFixture s;
  for (const Rule& r : c.rules) s.AddRule(r);
  for (const Mail& m : c.mails) s.AddMail(m);
  s.f.doc.OpenAllMailFolders();
  s.f.doc.SortReceivedMail(c.thisPatrolOnly ? TRUE : FALSE);
  s.f.doc.ReleaseAllMailFolders();
  std::map<std::string, std::string> bodies;
  EXPECT_EQ(s.Places(&bodies), c.expected);
  for (const auto& [title, body] : bodies) EXPECT_EQ(body, "body\r\n" + title + "\r\n") << title;
  EXPECT_EQ(s.f.doc.GetCachedListCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(MailSort, MailSortTable, testing::ValuesIn(SortCases()),
                         [](const testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

TEST(MailSort, TheUnreadMarkGoesOnlyOnceNothingUnreadIsLeft) {
  SortFixture s;
  s.AddRule({"move", "", "", CAssist::kAllKinds, 1});
  s.AddMail({"move 1"});
  s.AddMail({"stay"});
  s.f.doc.SortReceivedMail(FALSE);
  EXPECT_TRUE(s.f.doc.PlaceHasUnread(kReceived));
  s.f.doc.m_assistRules.clear();
  s.AddRule({"", "", "", CAssist::kAllKinds, 2});
  s.f.doc.SortReceivedMail(FALSE);
  EXPECT_FALSE(s.f.doc.PlaceHasUnread(kReceived));
  EXPECT_EQ(s.Places(), (std::map<std::string, int>{{"move 1", 1}, {"stay", 2}}));
}

TEST(MailSort, TwoFoldersWithOneNumberTheFirstDepthFirstTakesTheMail) {
  SortFixture s;
  s.f.doc.GetPlaceTree().SetLink(s.folders[2], s.FolderNumber(1));
  s.AddRule({"", "", "", CAssist::kAllKinds, 1});
  s.AddMail({"a"});
  s.f.doc.SortReceivedMail(FALSE);
  EXPECT_EQ(s.Places()["a"], 1);
}

TEST(MailSort, MailThatCannotMoveStaysWhole) {
  SortFixture s;
  s.AddRule({"", "", "", CAssist::kAllKinds, 1});
  const int parent = s.AddMail({"with child"});
  s.AddMail({"beyond"});
  s.AddMail({"fine"});
  CItemArray* list = s.f.doc.OpenPlaceListAt(kReceived);
  // A child with text of its own keeps its parent; a body beyond the end of
  // the body file is not moved (MoveMessage refuses).
  qvtest::AppendWithBody(*list, 500, "child text\r\n", KIND_MESSAGE, parent);
  list->SetTitle(list->GetCount() - 1, "child");
  list->SetBodyOffset(2, 1 << 20);
  s.f.doc.ReleasePlaceList(list);
  s.f.doc.SortReceivedMail(FALSE);
  const auto places = s.Places();
  EXPECT_EQ(places.at("with child"), 0);
  EXPECT_EQ(places.at("child"), 0);
  EXPECT_EQ(places.at("beyond"), 0);
  EXPECT_EQ(places.at("fine"), 1);
}

TEST(MailSort, OtherKindsInTheReceivedMailAreSkipped) {
  SortFixture s;
  s.AddRule({"", "", "", CAssist::kAllKinds, 1});
  CItemArray* list = s.f.doc.OpenPlaceListAt(kReceived);
  const int i = qvtest::AppendWithBody(*list, 7, "notice\r\n", KIND_ABSENCE_NOTICE);
  list->SetTitle(i, "notice");
  s.f.doc.ReleasePlaceList(list);
  s.AddMail({"mail"});
  s.f.doc.SortReceivedMail(FALSE);
  EXPECT_EQ(s.Places(), (std::map<std::string, int>{{"notice", 0}, {"mail", 1}}));
}

TEST(MailSort, ReleaseDropsExactlyTheUsesTheOpenTook) {
  SortFixture s;
  s.f.doc.OpenAllMailFolders();
  // A folder without an index file yet is not opened; the move creates its
  // list later, and the release must not drop a use of it.
  s.AddRule({"", "", "", CAssist::kAllKinds, 2});
  s.AddMail({"a"});
  s.f.doc.SortReceivedMail(FALSE);
  CItemArray* created = s.f.doc.OpenPlaceListAt(s.folders[2]);
  ASSERT_NE(created, nullptr);
  s.f.doc.ReleaseAllMailFolders();
  EXPECT_EQ(created->GetTitle(1), "a");  // still in use, still whole
  s.f.doc.ReleasePlaceList(created);
  EXPECT_EQ(s.f.doc.GetCachedListCount(), 0);
}

TEST(MailSort, TheTwoSweepsMarkWhatTheHostNoLongerLists) {
  SortFixture s;
  CItemArray* list = s.f.doc.OpenOrCreatePlaceListAt(s.folders[1]);
  for (const char* key : {"KEY00001", "KEY00002"}) {
    const int i = qvtest::AppendWithBody(*list, 1, "x\r\n", KIND_RECEIVED_MAIL);
    CItem item;
    std::snprintf(item.m_szKey, sizeof item.m_szKey, "%s", key);
    CItemRecord rec;
    rec.m_nIndex = i;
    rec.m_pItem = &item;
    rec.m_dwMask = ITEM_FIELD_KEY;
    list->UpdateItem(&rec);
  }
  s.f.doc.ReleasePlaceList(list);
  EXPECT_TRUE(s.f.doc.FlagListedMail("KEY00001"));
  EXPECT_FALSE(s.f.doc.FlagListedMail("KEY00009"));
  s.f.doc.FlagMailGoneFromHost();
  list = s.f.doc.OpenPlaceListAt(s.folders[1]);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetKey(1), "KEY00001");
  EXPECT_EQ(list->GetFlags(1) & (ITEM_GONE | ITEM_LISTED), 0u);
  EXPECT_EQ(list->GetKey(2), "");
  EXPECT_EQ(list->GetFlags(2) & (ITEM_GONE | ITEM_LISTED), ITEM_GONE);
  s.f.doc.ReleasePlaceList(list);
}

}  // namespace
