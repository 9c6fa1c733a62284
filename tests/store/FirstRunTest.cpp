/*
 * Checks what a new user's store contains after SetFirstRunDefaults, both in memory and in the
 * user folder. The expected places, reservation definitions and templates stand in tables that are
 * compared row by row, with the titles passed through Sjis to match the stored bytes. The FirstRun
 * fixture rebuilds the defaults before each test, always emptying the document first and handling
 * the queued messages last. The FirstRunStore tests make their own document, because they need
 * another password or file errors in place before the defaults are written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "DocFixture.h"
#include "platform/FrameMessages.h"
#include "platform/StringTable.h"
#include "store/DefaultAccelerators.h"
#include "store/StoreTexts.h"
#include "support/TempDir.h"

using qvtest::Sjis;

namespace {

class FirstRun : public ::testing::Test {
 protected:
  void SetUp() override {
    f.doc.DeleteContents();
    f.doc.SetFirstRunDefaults("secret12");
    f.channel.ProcessPending();
  }
  qvtest::DocFixture f;
};

// The names come back as a set, so the order of the directory does not matter and an unexpected
// file fails the comparison as much as a missing one.
std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

}  // namespace

// A row's position is its place index, and parent refers to such an index: "受信ﾒｰﾙ" at 2 lies below
// "電子ﾒｰﾙ" at 1. The last row shows that children need not follow their parent directly, as place
// 13 also belongs to place 1.
TEST_F(FirstRun, FourteenPlaces) {
  struct Row {
    int parent;
    const char* id;
    const char* title;
    int kind;
  };
  const Row rows[] = {
      {-1, "", "NIFTY-Serve", -15},   {0, "", "電子ﾒｰﾙ", -1},
      {1, "MAIL", "受信ﾒｰﾙ", 9},      {1, "MAIL", "送信ﾒｰﾙ", 10},
      {0, "~MSGTMPL", "ﾃﾝﾌﾟﾚｰﾄ", 11}, {0, "", "ﾌｫｰﾗﾑ", -1},
      {0, "", "ﾊﾟﾃｨｵ", -1},           {0, "", "ﾎｰﾑ ﾊﾟｰﾃｨｰ", -1},
      {0, "", "ｻｰﾋﾞｽ案内", -1},       {8, "BILL3M", "利用料金明細（過去3ヶ月）", 12},
      {8, "NEW", "お知らせ", 13},     {8, "CLIP", "ｸﾘｯﾋﾟﾝｸﾞ ｻｰﾋﾞｽ", 16},
      {0, "", "お気に入り", -24},     {1, "MAIL", "送信簿", 15},
  };
  ASSERT_EQ(f.doc.GetPlaceCount(), 14);
  for (int i = 0; i < 14; ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(f.doc.GetPlaceParent(i), r.parent) << i;
    EXPECT_EQ(f.doc.GetPlaceId(i), r.id) << i;
    EXPECT_EQ(f.doc.GetPlaceTitle(i), Sjis(r.title)) << i;
    EXPECT_EQ(f.doc.GetPlaceKind(i), r.kind) << i;
    const int reservation = f.doc.GetPlaceReservation(i);
    // The condition covers both comparisons, so places 2 and 10 expect 257 and the others -1,
    // meaning no reservation.
    EXPECT_EQ(reservation, i == 2 || i == 10 ? 257 : -1) << i;
  }
  // Place 2's reservation reads its unread mail, place 10's reads every time.
  EXPECT_EQ(f.doc.GetReserveArrayForKind(9)->FindById(f.doc.GetPlaceReservation(2))->m_dwActions, 0x90u);
  EXPECT_EQ(f.doc.GetReserveArrayForKind(13)->FindById(f.doc.GetPlaceReservation(10))->m_dwActions, 0x10u);
}

// Kinds 0 to 17 make eighteen tables, of which 10, 11 and 14 are empty; the fifteen others hold at
// least one definition.
TEST_F(FirstRun, FifteenDefinitionTables) {
  struct Def {
    const char* title;
    int image, priority;
    DWORD bits;
  };
  struct Table {
    int kind;
    std::vector<Def> defs;
  };
  const std::vector<Table> tables = {
      {0, {{"毎回読む", 0, 2, 0x10}}},
      {1, {{"電子会議の一覧取得", 0, 2, 0x1}}},
      {2, {{"電子会議の一覧取得", 0, 2, 0x1}}},
      {3, {{"ﾗｲﾌﾞﾗﾘの一覧取得", 0, 2, 0x2}}},
      {4, {{"お知らせの一覧取得", 0, 2, 0x1}}},
      {5, {{"掲示板の一覧取得", 0, 2, 0x1}}},
      {6, {{"毎回読む", 0, 2, 0x10}, {"発言とｺﾒﾝﾄの題名のみ取得", 1, 2, 0x20}}},
      {7, {{"このﾗｲﾌﾞﾗﾘの一覧の取得", 0, 2, 0x20}}},
      {8, {{"毎回読む", 0, 2, 0x10}, {"発言とｺﾒﾝﾄの題名のみ取得", 1, 2, 0x20}}},
      {9, {{"未読ﾒｰﾙを読む", 0, 1, 0x90}, {"ﾒｰﾙの一覧取得", 1, 2, 0xA0}}},
      {10, {}},
      {11, {}},
      {12, {{"明細を取得", 0, 2, 0x1}}},
      {13, {{"毎回読む", 0, 2, 0x10}}},
      {14, {}},
      {15, {{"送信簿を取得", 0, 2, 0x1}}},
      {16, {{"一覧の取得", 0, 2, 0x1}}},
      {17, {{"毎回読む", 0, 2, 0x2}, {"一覧の取得", 1, 2, 0x1}}},
  };
  for (const Table& t : tables) {
    const CReserveArray* a = f.doc.GetReserveArrayForKind(t.kind);
    ASSERT_NE(a, nullptr) << t.kind;
    ASSERT_EQ(a->GetCount(), static_cast<int>(t.defs.size())) << t.kind;
    for (size_t i = 0; i < t.defs.size(); ++i) {
      const CReserve* r = a->GetAt(static_cast<int>(i));
      EXPECT_EQ(r->m_strTitle, Sjis(t.defs[i].title)) << t.kind << "/" << i;
      EXPECT_EQ(r->m_nImage, t.defs[i].image) << t.kind << "/" << i;
      EXPECT_EQ(r->m_nPriority, t.defs[i].priority) << t.kind << "/" << i;
      EXPECT_EQ(r->m_dwActions, t.defs[i].bits) << t.kind << "/" << i;
      // Ids start again at 257 in each table, so an id means something only together with its
      // kind: 257 is 0x90 for kind 9 but 0x10 for kind 13.
      EXPECT_EQ(r->m_nId, 257 + static_cast<int>(i)) << t.kind << "/" << i;
    }
  }
  // Kinds just outside 0 to 17 give null, so a caller has to check the result before using it.
  EXPECT_EQ(f.doc.GetReserveArrayForKind(-1), nullptr);
  EXPECT_EQ(f.doc.GetReserveArrayForKind(18), nullptr);
}

TEST_F(FirstRun, SevenTemplatesWithTheirFiles) {
  struct Row {
    const char* title;
    int bodyLine;
    bool quote;
  };
  const Row rows[] = {
      {"ﾒｰﾙの送信用", 2, false}, {"ﾒｰﾙの返信用", 2, true},        {"ﾒｰﾙの転送用", 2, false},       {"発言用", 2, false},
      {"ｺﾒﾝﾄ用", 2, true},       {"ﾗｲﾌﾞﾗﾘ補足説明用", 14, false}, {"発言者へのﾒｰﾙ送信用", 2, true}};
  CItemArray* list = f.doc.OpenTemplateList();
  ASSERT_NE(list, nullptr);
  // The head and seven templates; template n sits at index n and also carries n as its number.
  ASSERT_EQ(list->GetCount(), 8);
  for (int n = 1; n <= 7; ++n) {
    const Row& r = rows[n - 1];
    EXPECT_EQ(list->GetParent(n), 0) << n;
    EXPECT_EQ(list->GetKind(n), KIND_TEMPLATE) << n;
    EXPECT_EQ(list->GetNumber(n), n) << n;
    EXPECT_EQ(list->GetTitle(n), Sjis(r.title)) << n;
    EXPECT_EQ(list->GetExtra(n), r.bodyLine) << n;
    // The flags are compared whole. A template that quotes has 0x800 on top of the common 0x2,
    // which gives 0x802.
    EXPECT_EQ(list->GetFlags(n), r.quote ? 0x802u : 0x2u) << n;

    char name[32];
    // The file name is built from the template number in six digits, so 3 becomes ~T000003.MSG.
    std::snprintf(name, sizeof name, "~T%06d.MSG", n);
    const std::string bytes = qvtest::ReadFileBytes(f.UserFile(name));
    // The texts have consecutive string ids, 24576 for template 1 up to 24582 for template 7.
    std::string want = qv::LoadString(24576 + n - 1);
    // In the string table a field name stands in parentheses; in the file 0x01 opens it and 0x02
    // closes it. Replacing single bytes cannot damage a two-byte Shift-JIS character, because its
    // second byte is 0x40 or higher and '(' and ')' lie below that.
    std::replace(want.begin(), want.end(), '(', '\x01');
    std::replace(want.begin(), want.end(), ')', '\x02');
    EXPECT_EQ(bytes, want) << name;
    EXPECT_EQ(bytes.find_first_of("()"), std::string::npos) << name;
    EXPECT_LE(bytes.size(), 600u) << name;
    // Each opened field name must be closed again, so both marks occur equally often.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\x01'), std::count(bytes.begin(), bytes.end(), '\x02')) << name;
    // The body row is the first row of the footer: the header holds that many lines.
    EXPECT_GE(std::count(bytes.begin(), bytes.end(), '\n'), r.bodyLine) << name;
  }
  f.doc.ReleasePlaceList(list);
  // The first template, byte for byte: field names between 0x01 and 0x02.
  EXPECT_EQ(qvtest::ReadFileBytes(f.UserFile("~T000001.MSG")),
            Sjis("\x01相手ID\x02さんへ\n\n\n\x01私のﾊﾝﾄﾞﾙ名\x02（\x01私のID\x02）"));
}

TEST_F(FirstRun, SlotsPatternKeysAndTheWelcomeMail) {
  // Eleven slots share seven templates, numbered from 1: templates 4 and 5 serve three slots each,
  // the others one.
  EXPECT_EQ(f.doc.m_nDefaultTemplates, (std::array<int, 11>{1, 2, 3, 4, 5, 4, 5, 4, 5, 6, 7}));
  EXPECT_EQ(f.doc.m_bOpenProperties, (std::array<BOOL, 11>{1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1}));
  ASSERT_EQ(f.doc.m_patterns.size(), 1u);
  EXPECT_EQ(f.doc.m_patterns[0]->m_strName, Sjis("標準の予約ﾊﾟﾀｰﾝ"));
  EXPECT_EQ(f.doc.m_patterns[0]->GetCount(), 0u);
  EXPECT_EQ(f.doc.m_nCurrentPattern, 0);
  const auto defaults = DefaultAcceleratorTable();
  ASSERT_EQ(f.doc.m_accelerators.size(), defaults.size());
  ASSERT_TRUE(f.doc.GetDefaultAccelerator());
  EXPECT_EQ(f.doc.GetDefaultAccelerator()->size(), defaults.size());
  EXPECT_EQ(f.doc.m_strPassword, "secret12");
  // 3000 rows of 80 bytes, 240,000 in all, and the next check wants each of them zero.
  EXPECT_EQ(f.doc.m_terminalBuffer.size(), 3000u * 80u);
  EXPECT_EQ(std::count(f.doc.m_terminalBuffer.begin(), f.doc.m_terminalBuffer.end(), '\0'), 3000 * 80);
  EXPECT_TRUE(f.doc.m_bNewUser);

  // One unread built-in mail in MAIL.SA0 / MAIL.TA0, the place marked unread once.
  EXPECT_TRUE(f.doc.PlaceHasUnread(2));
  // The message is queued, and is counted here only because SetUp has already run ProcessPending.
  EXPECT_EQ(f.router.count(WM_PLACE_NEW_CHANGED), 1);
  CItemArray* mail = f.doc.OpenPlaceListAt(2);
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(mail->GetIndexPath(), f.UserFile("MAIL.SA0"));
  ASSERT_EQ(mail->GetCount(), 2);
  EXPECT_EQ(mail->GetKind(1), KIND_RECEIVED_MAIL);
  EXPECT_EQ(mail->GetFlags(1), ITEM_GONE);
  EXPECT_FALSE(mail->IsRead(1));
  EXPECT_EQ(mail->GetTitle(1), Sjis("Quorvel へようこそ"));
  EXPECT_EQ(mail->GetName(1), Sjis("ドルヴィク"));
  EXPECT_EQ(mail->GetUserID(1), qv::LoadString(IDS_MAKER_USER_ID));
  EXPECT_EQ(mail->GetAt(1)->m_nPatrol, 1);
  const std::string text = qv::LoadString(IDS_WELCOME_TEXT);
  EXPECT_EQ(mail->GetBodyOffset(1), 0);
  // Size is in bytes and the line count is the number of '\n', so both follow from the string
  // itself. With offset 0 the body must fill MAIL.TA0 exactly.
  EXPECT_EQ(mail->GetSize(1), static_cast<int>(text.size()));
  EXPECT_EQ(mail->GetLineCount(1), static_cast<int>(std::count(text.begin(), text.end(), '\n')));
  EXPECT_EQ(qvtest::ReadFileBytes(f.UserFile("MAIL.TA0")), text);
  f.doc.ReleasePlaceList(mail);

  // The full listing also shows that places without entries, such as the outgoing mail, have no
  // files of their own yet.
  EXPECT_EQ(Listing(f.folder),
            (std::set<std::string>{"MAIL.SA0", "MAIL.TA0", "~MSGTMPL.WA0", "~T000001.MSG", "~T000002.MSG",
                                   "~T000003.MSG", "~T000004.MSG", "~T000005.MSG", "~T000006.MSG", "~T000007.MSG"}));
}

TEST(FirstRunStore, PasswordKeepsTwentyFourBytesAndLaterMailsFollow) {
  qvtest::DocFixture f;
  f.doc.DeleteContents();
  f.doc.SetFirstRunDefaults("abcdefghijklmnopqrstuvwxyz0123");
  // The password given has 30 characters, and the 24 kept end at "x".
  EXPECT_EQ(f.doc.m_strPassword, "abcdefghijklmnopqrstuvwx");

  f.doc.InsertThanksMessage();
  f.doc.InsertNewYearMessage(1998);
  CItemArray* mail = f.doc.OpenPlaceListAt(2);
  ASSERT_NE(mail, nullptr);
  // The head, the welcome mail and the two added here, in the order of the calls: thanks at 2, New
  // Year at 3.
  ASSERT_EQ(mail->GetCount(), 4);
  EXPECT_EQ(mail->GetTitle(2), Sjis("Quorvelβテスターの皆さんへ感謝"));
  EXPECT_EQ(mail->GetTitle(3), Sjis("あけましておめでとうございます"));
  std::string body;
  mail->GetBodyText(&body, 3);
  EXPECT_NE(body.find(Sjis("1998年元旦")), std::string::npos);
  EXPECT_NE(body.find("H A P P Y    N E W   Y E A R"), std::string::npos);
  EXPECT_EQ(mail->GetBodyOffset(2), mail->GetBodyOffset(1) + mail->GetSize(1)) << "appended at the file's end";
  f.doc.ReleasePlaceList(mail);
}

TEST(FirstRunStore, FilesThatCannotBeMadeAreSkippedAndTheStoreStaysUsable) {
  qvtest::DocFixture f;
  // Set before the defaults are written and reset right after, so only the making of these two
  // files fails and the checks below open files normally.
  qv::FileFaults::FailOpens([](const std::string& path) {
    return path.find("~T000003.MSG") != std::string::npos || path.find("MAIL.TA0") != std::string::npos;
  });
  f.doc.DeleteContents();
  f.doc.SetFirstRunDefaults("pw");
  qv::FileFaults::Reset();
  EXPECT_FALSE(std::filesystem::exists(f.UserFile("~T000003.MSG")));
  EXPECT_TRUE(std::filesystem::exists(f.UserFile("~T000004.MSG")));
  EXPECT_EQ(f.doc.GetPlaceCount(), 14);
  CItemArray* templates = f.doc.OpenTemplateList();
  ASSERT_NE(templates, nullptr);
  EXPECT_EQ(templates->GetCount(), 8) << "the template item stays without its file";
  f.doc.ReleasePlaceList(templates);
  // The two failures end differently: a template keeps its entry without a file, whereas the
  // welcome mail is left out altogether.
  EXPECT_FALSE(f.doc.PlaceHasUnread(2)) << "no welcome mail without its body file";

  // A long template text is cut at 600 bytes on a character boundary.
  f.doc.WriteDefaultTemplate(50, IDS_WELCOME_TEXT);
  const std::string cut = qvtest::ReadFileBytes(f.UserFile("~T000050.MSG"));
  EXPECT_LE(cut.size(), 600u);
  // A Shift-JIS character takes at most two bytes, so keeping the last one whole costs one byte at
  // most: the result has 600 or 599.
  EXPECT_GE(cut.size(), 599u);
  const std::string whole = qv::LoadString(IDS_WELCOME_TEXT);
  // Without a source text longer than 600 bytes nothing would be cut, and the size checks would
  // prove nothing.
  ASSERT_GT(whole.size(), 600u);
  EXPECT_EQ(whole.compare(0, cut.size(), cut), 0);
}
