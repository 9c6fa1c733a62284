// The host's own wording must stay out of the client's way: no text of the
// host's own may hold a prompt the client waits for at that step, and each
// text that is the prompt of its step carries what the client waits for, at
// its end where the client's wait is must-end. Every own text has a row here.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ScriptedClient.h"
#include "nifsim/HostText.h"

namespace nifsim::test {
namespace {

using List = std::vector<std::string>;

// Prompts are written here as the source's own text and go through S() when they are compared,
// since the host's texts are held in CP932.
const List kBanner = {"＞",
                      " Password ERROR",
                      "◆二重ログインです◆",
                      "現在、サービスは大変混雑しています。後ほどのご利用をお願いします。",
                      "通届いています",
                      "ようこそNIFTY-Serveへ",
                      "前回LOG OUT",
                      "今週のお知らせ    NEW"};
const List kLogin = {"r-ID  --->", "n-ID  --->", "d --->", "*",
                     "現在、サービスは大変混雑しています。後ほどのご利用をお願いします。"};
const List kNetwork = {"n-ID  --->", "*", "n: ", "d: ", "r-ID  --->"};
// The last two entries carry a line feed because "*" and "01+" count as prompts at the start of a
// line; the same characters further along a line are harmless here.
const List kLogout = {"\n        LOG OUT －－－ ", "ご利用誠にありがとうございました。", "\n*", "\n01+"};
const List kTop = {"\n＞", "＞", "1. "};
// Entries that begin with a line end also match at the very start of a text, because the test puts
// "\r\n" before it. A text that opens with "FORUM>" is therefore caught by "\r\nFORUM>".
const List kOpening = {"\r\nFORUM>",
                       "3:入会手続き\r\n＞",
                       "\r\n＞",
                       "\r\nmore>",
                       "\r\n続き (改行で表示　E:終了)",
                       "\nFORUM>",
                       "\n＞",
                       "＞",
                       "＜"};
// These are matched anywhere in a text, not just at the start of a line, so even a help sentence
// that quotes "MAIL>" or uses a full-width colon breaks the rule.
const List kPlaces = {"＞",         "FORUM>",
                      "CCS(N)>",    "CCS(P)>",
                      "LIB>",       "MAIL>",
                      "HP>",        "PATIO(N)>",
                      "PATIO(P)>",  "：",
                      "more>",      "next>",
                      "パスワード", "番号　発言 (未読)",
                      "記事削除",   "－この会議室はリードオンリーです－"};
const List kPatioOpening = {"\n番号　発言 (未読)",
                            "同意しますか",
                            "◆パスワードが間違っています◆",
                            "more>",
                            "続き",
                            "あなたはパティオ",
                            "＞",
                            "："};
const List kList = {"\n＞", "。＞", "more>", "next>", "掲載数：", "情報数"};

// What one text must and must not hold. An empty waits list means that the text is no prompt, and
// then endsWithLast has no effect. With exactly one wait the text must hold it once and no more;
// with several, each is looked for behind the one before.
struct Hygiene {
  List waits;  // what the client waits for here, in this order
  bool endsWithLast;
  List forbidden;  // other prompts of the step
};

// Takes the first list by value, so the shared constants stay as they are while a row extends its
// copy.
List Plus(List a, const List& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One row for each text. The waits are often just the tail of a prompt: "Service-Selection-ID
// --->" satisfies "n-ID  --->". Some rows keep two neighbours apart: MailCount forbids "（未読分",
// which MailUnread must hold, and CurrentPasswordAsk forbids the words that NewPasswordAsk waits
// for. HostName waits for the single letter "e", so its text may hold that byte once. Give each id
// one row: the map keeps the first of two equal keys and drops the other without a word.
const std::map<Text, Hygiene>& Table() {
  static const std::map<Text, Hygiene> t = {
      {Text::Welcome,
       {{"ようこそNIFTY-Serveへ"}, true, {"＞", " Password ERROR", "通届いています", "前回LOG OUT", "今週のお知らせ"}}},
      {Text::ServiceSelection, {{"n-ID  --->"}, true, {"r-ID  --->", "d --->", "*", "n: ", "d: "}}},
      {Text::UserIdPrompt, {{"r-ID  --->"}, true, {"n-ID  --->", "d --->", "*"}}},
      {Text::PasswordPrompt, {{"d --->"}, true, {"r-ID  --->", "n-ID  --->", "現在、サービス"}}},
      {Text::NetLogin, {{"n: "}, true, {"d: ", "n-ID  --->", "*"}}},
      {Text::NetPassword, {{"d: "}, true, {"n: ", "n-ID  --->", "*"}}},
      {Text::HostName, {{"e"}, false, {"n-ID  --->", "*"}}},
      {Text::NetPrompt, {{"*"}, true, {"n-ID  --->", "01+"}}},
      {Text::FenicsPrompt, {{"01+"}, true, {"n-ID  --->", "*"}}},
      {Text::Disconnected, {{}, false, Plus(kNetwork, {"01+", "NO CARRIER"})}},
      {Text::MailCount,
       {{"通届いています"}, false, {"（未読分", "＞", " Password ERROR", "ようこそ", "前回LOG OUT", "今週のお知らせ"}}},
      {Text::MailUnread,
       {{"通届いています（未読分"}, false, {"＞", " Password ERROR", "ようこそ", "前回LOG OUT", "今週のお知らせ"}}},
      {Text::TopMenu, {{}, false, Plus(kBanner, kTop)}},
      {Text::GateMenuHead, {{}, false, kTop}},
      {Text::GateMenuTail, {{}, false, kTop}},
      {Text::ServiceTop, {{}, false, kTop}},
      {Text::UnknownCommand, {{}, false, kPlaces}},
      {Text::ArticleChoice, {{"＞"}, true, {"more>", "next>", "FORUM>", "BBS>", "題名"}}},
      {Text::HpReadHead, {{}, false, {"HP>", "＞", "："}}},
      {Text::HpDelConfirm, {{}, false, {"HP>", "＞", "◆"}}},
      {Text::LineTooLong, {{}, false, kPlaces}},
      {Text::ConnectTime, {{}, false, kLogout}},
      {Text::ForumMenu, {{}, false, kOpening}},
      {Text::GuestMenu, {{}, false, kOpening}},
      {Text::NoSuchForum, {{}, false, kOpening}},
      {Text::JoinName, {{"氏名"}, false, {"確認", "登録", "：", "＞"}}},
      {Text::JoinConfirm, {{"確認"}, false, {"登録", "－登録完了－", "：", "＞"}}},
      {Text::JoinRegister, {{"登録"}, false, {"－登録完了－", "：", "＞"}}},
      {Text::RoomListHeader, {{"番号　発言 (未読)", "会議室名"}, true, {"\n＞", "CCS(", "PATIO(", "同意しますか"}}},
      {Text::LibraryListHeader, {{"ライブラリ名"}, true, {"\n＞", "LIB>", "FORUM>"}}},
      {Text::RoomText, {{}, false, kPlaces}},
      {Text::LibraryText, {{}, false, kPlaces}},
      {Text::NoLibraries, {{}, false, kPlaces}},
      {Text::NoSuchLibrary, {{}, false, kPlaces}},
      {Text::NoSuchRoom, {{}, false, kPlaces}},
      {Text::PatioMenu, {{}, false, Plus(kTop, {"："})}},
      {Text::OwnerQuestion, {{}, false, {"パスワード", "：", "＞"}}},
      {Text::NoPatio, {{}, false, kPlaces}},
      {Text::AgreementText, {{}, false, kPatioOpening}},
      {Text::HpMenu, {{}, false, Plus(kTop, {"："})}},
      {Text::NoHomeParty, {{}, false, kPlaces}},
      {Text::BillMenu, {{}, false, Plus(kTop, {"："})}},
      {Text::ClipMenu, {{}, false, Plus(kTop, {"：", "記事削除", "ニュースを読む"})}},
      {Text::ClipCategoryText, {{}, false, Plus(kPlaces, {"記事削除"})}},
      {Text::ClipDelete, {{"記事削除 (1:全記事削除  2:今読んだ記事"}, false, {"＞", "："}}},
      {Text::NoSuchCategory, {{}, false, kPlaces}},
      {Text::ClipNoNews, {{}, false, {"ニュースを読む", "題名\r\n", "＞", "："}}},
      {Text::NoticesHeader, {{}, false, kPlaces}},
      {Text::CurrentPasswordAsk, {{"現パスワード"}, false, {"新パスワード", "パスワードは変更されました", "：", "＞"}}},
      {Text::NewPasswordAsk, {{"新パスワード"}, false, {"パスワードは変更されました", "：", "＞"}}},
      {Text::NewPasswordAgain, {{"新パスワード"}, false, {"パスワードは変更されました", "：", "＞"}}},
      {Text::PasswordRefused, {{}, false, {"パスワードは変更されました", "新パスワード", "＞", "："}}},
      {Text::PasswordNotChanged, {{}, false, {"パスワードは変更されました", "新パスワード", "＞", "："}}},
      {Text::ForumListHeader, {{}, false, {"1. ", "2. ", "\n＞", "＞"}}},
      {Text::InfoCount, {{"情報数"}, false, {"\n＞", "掲載数："}}},
      {Text::EntryChoice, {{"＞"}, true, {"\n＞", "掲載数：", "情報数"}}},
      {Text::Keisai, {{"掲載数："}, false, {"\n＞", "。＞", "more>", "next>", "■"}}},
      {Text::NoSuchFile, {{}, false, Plus(kPlaces, {"ファイル名"})}},
      {Text::MarkedReadHead, {{":"}, false, Plus(kPlaces, {"\n◆", " \b"})}},
      {Text::DeleteAsk, {{}, false, Plus(kPlaces, {"\n◆"})}},
      {Text::DeleteConfirm, {{}, false, Plus(kPlaces, {"\n◆"})}},
      {Text::NoSuchMessage, {{"\n◆"}, false, kPlaces}},
      {Text::CannotDelete, {{"\n◆"}, false, kPlaces}},
      {Text::Posted, {{}, false, Plus(kPlaces, {"◆"})}},
      {Text::PostRefused, {{"\n◆"}, false, kPlaces}},
      {Text::TitleRefused, {{"\n◆"}, false, Plus(kPlaces, {"\n番号"})}},
      {Text::ReadRefused, {{"\n◆"}, false, Plus(kPlaces, {":"})}},
      {Text::MailListHead, {{}, false, {"識別子", "MAIL>", "more>", "action:", "："}}},
      {Text::MailSubject, {{}, false, {"action:", "more>", "MAIL>", "回送"}}},
      {Text::MailDeleteAsk, {{}, false, {"：", "MAIL>", "◆番号の選択に誤りがあります◆"}}},
      {Text::MailAfterDownload, {{}, false, {"：", "MAIL>", "ファイル名"}}},
      {Text::MailSent, {{}, false, {"：", "MAIL>", "不在通知：", "修正"}}},
      {Text::DownloadChoice, {{}, false, Plus(kPlaces, {"ファイル名", "\n："})}},
      {Text::FileListFooter, {{}, false, Plus(kPlaces, {"＞", "\n番号", "more>"})}},
  };
  return t;
}

// Counts overlapping matches too, since the search resumes one byte after each hit: "aa" is found
// twice in "aaa". The comparison is by byte and knows nothing of two-byte characters, so a hit may
// begin at a trail byte.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Runs over the full list of texts, the host's own and the others, so a newly added text is
// covered without a change here.
TEST(HostText, EveryTextHasACp932Form) {
  for (const auto& t : HostText::All()) EXPECT_NO_THROW(HostText::Get(t.id)) << t.name;
}

// Guards the table against a forgotten row: the next test walks the table, so an own text without
// a row would pass it unseen. A text not marked as own needs none.
TEST(HostText, EveryOwnTextHasAHygieneRow) {
  for (const auto& t : HostText::All())
    if (t.own) {
      EXPECT_TRUE(Table().count(t.id)) << t.name << " is the host's own wording but has no row here";
    }
}

// Rebuilds each text as the client would receive it, then checks it against its row: nothing
// forbidden, the waits in order, the last one at the end where the row asks for it, and no stray
// control bytes. A failed ASSERT leaves the whole test, so the rows after it go unchecked in that
// run.
TEST(HostText, OwnTextsKeepOutOfThePromptsOfTheirStep) {
  for (const auto& [id, rule] : Table()) {
    const HostTextInfo* info = nullptr;
    // Looks the id up for its name, which the trace prints with each failure. A row whose id is
    // not in the list of texts stops the test here.
    for (const auto& t : HostText::All())
      if (t.id == id) info = &t;
    ASSERT_NE(info, nullptr);
    SCOPED_TRACE(info->name);
    // Fill the placeholders the way the host does: with numbers.
    std::string text = HostText::Get(id);
    // Ends because the replacement holds no "%s" itself, so each round leaves one placeholder
    // fewer.
    for (size_t at; (at = text.find("%s")) != std::string::npos;) text.replace(at, 2, "3");
    // As sent: the host puts a line end before each of these texts.
    std::string sent = "\r\n" + text;
    for (const auto& f : rule.forbidden) EXPECT_EQ(Count(sent, S(f)), 0u) << "holds \"" << f << "\"";
    // from is the end of the last match. Each wait is searched from there, so RoomListHeader must
    // have its column heading first and "会議室名" somewhere behind it; the reverse order fails.
    size_t from = 0;
    for (const auto& w : rule.waits) {
      size_t at = sent.find(S(w), from);
      ASSERT_NE(at, std::string::npos) << "lacks \"" << w << "\"";
      from = at + S(w).size();
    }
    // from now stands behind the first match of the last wait. If that prompt also occurs earlier
    // in the text, from stops there and falls short of the end, so this fails as well.
    if (rule.endsWithLast && !rule.waits.empty()) {
      EXPECT_EQ(from, sent.size()) << "does not end with its prompt";
    }
    // A client that waits for a single string goes on at its first occurrence, so a second one
    // would be left over for a later wait. Rows with several waits are not counted this way.
    if (rule.waits.size() == 1) {
      EXPECT_EQ(Count(sent, S(rule.waits[0])), 1u) << "holds its prompt more than once";
    }
    // The bytes are read as unsigned because CP932 lead bytes are 0x80 and above; as signed values
    // they would be negative and fail the comparison. This loop goes over the text without the
    // line end added above.
    for (unsigned char b : text)
      EXPECT_TRUE(b >= 0x20 || b == '\r' || b == '\n') << "control byte " << static_cast<int>(b);
    // A line that starts with "*" or "01+" reads as the network's prompt during the log-out.
    if (id != Text::NetPrompt && id != Text::FenicsPrompt) {
      EXPECT_EQ(Count(sent, "\n*"), 0u);
      EXPECT_EQ(Count(sent, "\n01+"), 0u);
    }
  }
}

// Two line ends separate three lines. The text is taken as stored, without the line end sent
// before it, so one added at its end would raise the count to 3 and fail.
TEST(HostText, TheForumMenuHasExactlyThreeLines) {
  // The title line is then the fourth line from the end of the opening.
  EXPECT_EQ(Count(HostText::Get(Text::ForumMenu), "\r\n"), 2u);
}

}  // namespace
}  // namespace nifsim::test
