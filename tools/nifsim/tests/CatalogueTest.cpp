// Every row of the host's dialogue catalogue, driven by a plain scripted client
// over the Telnet front and over a pseudo-terminal through the modem emulator.
// Each step sends what the client sends and waits for what the client waits
// for; the whole dialogue must then equal the row's golden transcript.
#include <gtest/gtest.h>

#include <functional>

#include "ScriptedClient.h"
#include "TestSupport.h"

namespace nifsim::test {
namespace {

// One turn of the dialogue. With an empty send the step only waits, so a long answer can be
// followed in several pieces: first its text, then the prompt after it.
struct Step {
  std::string send;    // UTF-8, sent as CP932
  std::string expect;  // UTF-8, awaited as CP932 (empty: nothing)
};

// Who ends the line after the last step. The test body picks its closing sequence from this, and
// also whether a modem line must finish with NO CARRIER.
enum class End { HostCloses, NetworkAway, ClientCloses };
// Which fronts a row can run on. Both yields two test cases that must match the same golden
// transcript.
enum class Fronts { Both, PtyOnly, TelnetOnly };
enum class Front { Telnet, Pty };

// The constructor's defaults cover the common row: the host closes, both fronts run and the world
// is not checked. A row that needs a check must therefore spell out its end and fronts too.
struct Row {
  Row(std::string n, std::function<void(World&)> s, std::vector<Step> st, End e = End::HostCloses,
      Fronts f = Fronts::Both, std::function<void(const World&)> c = nullptr)
      : name(std::move(n)), setup(std::move(s)), steps(std::move(st)), end(e), fronts(f), check(std::move(c)) {}
  // It also becomes part of the gtest case name, so it must be unique and hold only ASCII letters,
  // digits and underscores.
  std::string name;  // the golden file, and what goes wrong without the row
  // Changes the world before the Sim takes it over; null leaves BaseWorld as it is.
  std::function<void(World&)> setup;
  std::vector<Step> steps;
  End end;
  Fronts fronts;
  // Looks at the world after the connection has ended, for effects the dialogue cannot prove, such
  // as a stored password; null checks nothing.
  std::function<void(const World&)> check;
};

// The first step sends nothing because the host speaks first. The last wait ends at the first
// full-width prompt, so a row can go on from there with its own commands.
std::vector<Step> Login() {
  return {{"", "n-ID  --->"}, {"SVC\r", "r-ID  --->"}, {"ABC12345\r", "d --->"}, {"pw-1\r", "＞"}};
}

// For rows whose network steps have already waited for "n-ID  --->". Waiting for it again would
// hang, since that text is consumed by then.
std::vector<Step> LoginNoWait() { return {{"SVC\r", "r-ID  --->"}, {"ABC12345\r", "d --->"}, {"pw-1\r", "＞"}}; }

const Step kBye{"BYE\r", "ご利用誠にありがとうございました。\r\n"};

// The first list is taken by value, so it can be extended and returned without touching the
// caller's.
std::vector<Step> Join(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Login, the row's own steps, then BYE. It suits rows where the host closes the line, which is the
// default end.
std::vector<Step> Session(const std::vector<Step>& middle) { return Join(Join(Login(), middle), {kBye}); }

// Builds the whole table. Expected texts are kept short because they only pace the client; the
// golden file pins every byte in between. A wait usually begins with \n so that a prompt is
// matched at the start of a line and not inside an echo or a text.
std::vector<Row> Rows() {
  std::vector<Row> rows;
  auto add = [&rows](Row r) { rows.push_back(std::move(r)); };

  // BYE is followed in three pieces, the log-out line, its time and the thanks, instead of with
  // kBye.
  add({"banner_holds_welcome_last_logout_mail_and_notices",
       [](World& w) {
         w.findUser("ABC12345")->mail("事務局", "ようこそ", true).mail("山田", "例会", false);
         w.weeklyNotice("今週の催し");
       },
       Join(Login(), {{"", ""},
                      {"SET FF OFF\r", "\n＞"},
                      {"SET MEN OFF\r", "\n＞"},
                      {"SET PAG OFF\r", "\n＞"},
                      {"SET DLM ON\r", "\n＞"},
                      {"GO NEW\r", "今週のお知らせ    NEW\r\n"},
                      {"", "＞"},
                      {"BYE\r", "\n        LOG OUT －－－ "},
                      {"", "1997/05/01 21:00:00\r"},
                      {"", "ご利用誠にありがとうございました。\r\n"}}),
       End::HostCloses, Fronts::Both,
       [](const World& w) {
         // The time printed in the log-out line must also be the one stored for the user.
         EXPECT_EQ(w.findUser("ABC12345")->lastLogout, (DateTime{1997, 5, 1, 21, 0, 0}));
       }});

  // The session starts one level further out here: GO NIF shows a menu, and 1 enters the service
  // before GO NEW is tried. No weekly notice is set, hence the answer that there is none.
  add({"banner_without_welcome_needs_go_nif_and_short_dates",
       [](World& w) {
         w.service.welcome = false;
         w.service.dateStyle = DateStyle::Short;
         w.findUser("ABC12345")->mail("事務局", "一", false).mail("事務局", "二", false).mail("事務局", "三", false);
       },
       Session({{"GO NIF\r", "1. サービスに入る"},
                {"", "\n＞"},
                {"1\r", "\n＞"},
                {"GO NEW\r", "－現在情報はありません－"},
                {"", "＞"}})});

  // Login() does not fit, because it waits for the user id prompt after the first SVC. Here that
  // SVC gets its own prompt again, and the second one moves on.
  add({"svc_twice_answers_the_first_svc_with_service_selection",
       [](World& w) { w.service.svcTwice = true; },
       {{"", "n-ID  --->"},
        {"SVC\r", "n-ID  --->"},
        {"SVC\r", "r-ID  --->"},
        {"ABC12345\r", "d --->"},
        {"pw-1\r", "＞"},
        kBye}});

  // pw-1 is the right password, but the fixture refuses it. After the first two refusals the id
  // prompt is awaited again; after the third nothing is, and the line must close.
  add({"wrong_password_repeats_the_user_id_prompt_and_closes_after_three",
       [](World& w) { w.findUser("ABC12345")->refusePassword(); },
       {{"", "n-ID  --->"},
        {"SVC\r", "r-ID  --->"},
        {"ABC12345\r", "d --->"},
        {"pw-1\r", " Password ERROR"},
        {"", "r-ID  --->"},
        {"ABC12345\r", "d --->"},
        {"pw-1\r", " Password ERROR"},
        {"", "r-ID  --->"},
        {"ABC12345\r", "d --->"},
        {"pw-1\r", " Password ERROR"}}});

  // There is no BYE in this row: the host ends the line by itself after the message, which the
  // default end then checks.
  add({"double_login_closes_the_line_after_its_text",
       [](World& w) { w.findUser("ABC12345")->loggedInElsewhere(); },
       {{"", "n-ID  --->"}, {"SVC\r", "r-ID  --->"}, {"ABC12345\r", "d --->"}, {"pw-1\r", "◆二重ログインです◆"}}});

  // The refusal arrives in place of the password prompt, so the password is never sent.
  add({"crowded_before_the_password_closes_the_line",
       [](World& w) { w.service.crowded = Crowded::BeforePassword; },
       {{"", "n-ID  --->"},
        {"SVC\r", "r-ID  --->"},
        {"ABC12345\r", "現在、サービスは大変混雑しています。後ほどのご利用をお願いします。"}}});

  // The same text as in the row above, but after the password has been taken.
  add({"crowded_in_the_banner_closes_the_line",
       [](World& w) { w.service.crowded = Crowded::Banner; },
       {{"", "n-ID  --->"},
        {"SVC\r", "r-ID  --->"},
        {"ABC12345\r", "d --->"},
        {"pw-1\r", "現在、サービスは大変混雑しています。後ほどのご利用をお願いします。"}}});

  // With the menu on, the forum ends in the full-width prompt; once SET MEN OFF is given inside
  // it, the same forum answers with FORUM>. TT leads back to the top prompt.
  add({"forum_with_menu_has_its_title_four_lines_up", nullptr,
       Session({{"GO FPCUG\r", "＜パソコン通信フォーラム＞    FPCUG\r\n"},
                {"", "\r\n＞"},
                {"SEND OFF\r", "\n＞"},
                {"SET MEN OFF\r", "\nFORUM>"},
                {"SET PAG OFF\r", "\nFORUM>"},
                {"TT\r", "\n＞"}})});

  // Menus are switched off before entering, so FORUM> is the first prompt the forum gives.
  add({"forum_with_menu_off_ends_in_forum_prompt", nullptr,
       Session({{"SET MEN OFF\r", "\n＞"}, {"GO FQUIET\r", "\r\nFORUM>"}, {"SEND OFF\r", "\nFORUM>"}})});

  // The wait spans the end of the title line, so it succeeds only if NEWSHORT is printed there
  // although OLDSHORT was typed. The new name must then work as a command as well.
  add({"old_short_name_enters_the_renamed_forum_with_the_new_short_name", nullptr,
       Session({{"SET MEN OFF\r", "\n＞"},
                {"GO OLDSHORT\r", "＞    NEWSHORT\r\nFORUM>"},
                {"TT\r", "\n＞"},
                {"GO NEWSHORT\r", "\r\nFORUM>"}})});

  // The error is followed directly by the top prompt, which shows that the user has not moved.
  add({"unknown_forum_gives_no_title_line", nullptr,
       Session({{"SET MEN OFF\r", "\n＞"}, {"GO NOSUCH\r", "◆指定されたフォーラムはありません◆\r\n＞"}})});

  // Three questions follow the 3: the handle name, its confirmation and the registration itself.
  // Each is awaited as its text and then its colon, so no answer goes out before the host asks for
  // it.
  add({"join_registers_the_member_with_the_handle_name", nullptr,
       Session({{"SET MEN OFF\r", "\n＞"},
                {"GO FNEW\r", "3:入会手続き\r\n＞"},
                {"3\r", "氏名"},
                {"", "\n："},
                {"新人\r", "確認"},
                {"", "\n："},
                {"1\r", "登録"},
                {"", "\n："},
                {"1\r", "－登録完了－"},
                {"", "\r\n＞"}}),
       End::HostCloses, Fronts::Both, [](const World& w) {
         // The pointer is asserted before it is used. The handle is compared through S() because
         // the client sent it as CP932 and the world holds those bytes.
         const Member* m = w.findForum("FNEW")->findMember("ABC12345");
         ASSERT_NE(m, nullptr);
         EXPECT_EQ(m->handle, S("新人"));
       }});

  // GO FPAGE stops at more> twice. A bare CR releases each page, and the second one reaches the
  // forum prompt.
  add({"paged_opening_waits_at_more", nullptr,
       Session({{"SET PAG OFF\r", "\n＞"}, {"GO FPAGE\r", "\r\nmore>"}, {"\r", "\r\nmore>"}, {"\r", "\r\nFORUM>"}})});

  // The pager here is a Japanese question that ends in the full-width prompt, so a client must not
  // take that prompt for the end of the opening.
  add({"paged_opening_waits_at_tsuzuki", nullptr,
       Session({{"GO FTSUZU\r", "\r\n続き (改行で表示　E:終了)"}, {"", "＞"}, {"\r", "\r\nFORUM>"}})});

  // Room 1 is entered with MES and a number, room 2 with RX from inside a room, and a third one by
  // typing 12 at the list. The unknown room 9 ends at the plain prompt and not at CCS(N)>, so the
  // list is then opened from there.
  add({"rooms_by_mes_number_rx_and_folder_number", nullptr,
       Session({{"SET MEN OFF\r", "\n＞"},
                {"GO FPCUG\r", "\n＞"},
                {"SET MEN OFF\r", "\nFORUM>"},
                {"MES 1\r", "MES 1\r\n"},
                {"", "\nCCS(N)>"},
                {"RX 2\r", "\n－この会議室はリードオンリーです－\r\nCCS(P)>"},
                {"MES 9\r", "◆該当する会議室はありません◆"},
                {"", "\n＞"},
                {"MES\r", "会議室名\r\n"},
                {"", "\r\n＞"},
                {"12\r", "\nCCS(N)>"}})});

  // Posts 1 and 2 come from the fixture, so the one written with SAY gets number 3, and RD 3
  // deletes that same post. In room 2 the text is taken as usual and refused only at /POST.
  add({"room_titles_pointer_reads_posts_deletes_and_the_common_read",
       [](World& w) {
         // A reference into the world, so that the posts land in the forum itself and not in a
         // copy.
         Room& r = *w.findForum("FPCUG")->findRoom(1);
         r.post(1, "はじめまして").line("こんにちは");
         r.post(2, "Re: はじめまして", "返信者", 1).line("よろしく");
       },
       Session({{"SET MEN OFF\r", "\n＞"},
                {"GO FPCUG\r", "\n＞"},
                {"SET MEN OFF\r", "\nFORUM>"},
                {"MES 1\r", "\nCCS(N)>"},
                {"RTN\r", "\nCCS(N)>"},
                {"E\r", "\nCCS(N)>"},
                {"RM 1\r", "\nCCS(N)>"},
                {"RC 0\r", "\nCCS(N)>"},
                {"MRE ROOM:1\r", "\nCCS(N)>"},
                {"RC 9\r", "にセットしました"},
                {"", "\nCCS(N)>"},
                {"#1\r", "next>"},
                {"E\r", "\nCCS(N)>"},
                {"#7\r", "◆該当する発言はありません◆"},
                {"", "\nCCS(N)>"},
                {"SAY\r", "\n："},
                {"1\r", "送信は/POST)\r\n"},
                {"SUB:題\r", "SUB:題\r\n"},
                {"本文\r", "本文\r\n"},
                {"/POST\r", "\nCCS(N)>"},
                {"RD 3\r", "\n："},
                {"\r", "\n："},
                {"1\r", "\nCCS(N)>"},
                {"RX 2\r", "\nCCS(P)>"},
                {"SAY\r", "\n："},
                {"1\r", "送信は/POST)\r\n"},
                {"/POST\r", "◆発言できませんでした◆"},
                {"", "\nCCS(P)>"}}),
       End::HostCloses, Fronts::Both,
       [](const World& w) {
         const Room* r = w.findForum("FPCUG")->findRoom(1);
         ASSERT_NE(r, nullptr);
         EXPECT_EQ(r->findPost(3), nullptr) << "posted, then deleted";
         // The refused post must leave nothing behind in the read-only room.
         EXPECT_EQ(w.findForum("FPCUG")->findRoom(2)->posts.size(), 0u);
       }});

  // LIB alone lists the libraries and waits for a number, while LIB 2 goes straight in. An unknown
  // number falls back to the full-width prompt. In FQUIET, which has none, the user stays at
  // FORUM>.
  add({"libraries_by_lib_and_number_and_a_forum_without_them", nullptr,
       Session({{"SET MEN OFF\r", "\n＞"},
                {"GO FPCUG\r", "\n＞"},
                {"LIB\r", "ライブラリ名\r\n"},
                {"", "\r\n＞"},
                {"1\r", "\nLIB>"},
                {"LIB 2\r", "\nLIB>"},
                {"LIB 7\r", "◆該当するライブラリはありません◆"},
                {"", "\n＞"},
                {"GO FQUIET\r", "\nFORUM>"},
                {"LIB\r", "◆ライブラリはありません◆"},
                {"", "\nFORUM>"}})});

  // Leaving folder 1 with E gives the prompt at once. Leaving folder 2 asks about deleting first,
  // and a bare CR answers that question.
  add({"mail_bill_and_clipping_with_and_without_the_delete_question", nullptr,
       Session({{"SET MEN OFF\r", "\n＞"},
                {"MAIL\r", "\nMAIL>"},
                {"GO BILL\r", "\n＞"},
                {"GO CLIP\r", "\n＞"},
                {"1\r", "\n＞"},
                {"E\r", "\n＞"},
                {"2\r", "\n＞"},
                {"E\r", "\n記事削除"},
                {"", "："},
                {"\r", "\n＞"}})});

  // In category 1 the range 1-2 reads both articles, so deleting what was read empties it. In
  // category 2 number 7 is refused, nothing is read, and the CR at the delete question keeps the
  // article.
  add({"clipping_news_lists_reads_ranges_refuses_and_deletes_what_was_read",
       [](World& w) {
         for (ClipCategory& c : w.clipCategories) {
           if (c.number == 1) {
             // The step after 3 waits for a line that starts with this star, so the row depends on
             // category 1 being the marked one.
             c.mark = '*';
             c.article(1, "12/20 09:15", "円相場", {"一行目", "二行目"}).article(2, "12/21 10:30", "株価", {"本文"});
           } else {
             // Categories other than 1 get a single article, numbered 4 and not 1, so typed
             // numbers are seen to be article numbers and not positions.
             c.article(4, "12/22 08:00", "決勝", {"結果"});
           }
         }
       },
       Session({{"SET MEN OFF\r", "\n＞"},
                {"GO CLIP\r", "\n＞"},
                {"3\r", "ニュースを読む\r\n*"},
                {"", "\r\n＞"},
                {"1\r", "題名\r\n"},
                {"", "＞"},
                {"1-2\r", "next>"},
                {"\r", "＞"},
                {"\r", "記事削除 (1:全記事削除  2:今読んだ記事"},
                {"", "\n："},
                {"2\r", "削除 (1:削除する"},
                {"", "\n："},
                {"1\r", "\n＞"},
                {"2\r", "題名\r\n"},
                {"", "＞"},
                {"7\r", "◆番号又はコマンドを入力してください◆"},
                {"", "＞"},
                {"E\r", "\n記事削除"},
                {"", "："},
                {"\r", "\n＞"}}),
       End::HostCloses, Fronts::Both,
       [](const World& w) {
         // Both deletions show up only here: category 1 lost its two articles, category 2 kept its
         // one.
         EXPECT_TRUE(w.findClipCategory(1)->articles.empty());
         EXPECT_EQ(w.findClipCategory(2)->articles.size(), 1u);
       }});

  // DIR ends at the full-width prompt, not at LIB>, so LIB 1 is sent again before downloading. DOW
  // 1 stops at a question that E declines; for the unknown file 9 the library prompt comes back
  // without a question.
  add({"library_listing_with_a_footer_then_a_data_header_and_an_unknown_file",
       [](World& w) {
         Library& l = w.findForum("FPCUG")->libraries.front();
         // file() hands back the new entry, so its description and content are filled in on the
         // same line.
         l.file(1, "説明書.TXT", "ABC00001", "97/04/01", 'T').line("使い方です。").content = "readme";
         l.file(2, "画像.JPG", "ABC00002", "", 'J').star = true;
         // The footer shows only in the golden transcript; the wait after DIR passes with or
         // without it.
         l.listFooter = true;
       },
       Session({{"SET MEN OFF\r", "\n＞"},
                {"GO FPCUG\r", "\n＞"},
                {"LIB 1\r", "\nLIB>"},
                {"DIR\r", "\r\n＞"},
                {"LIB 1\r", "\nLIB>"},
                {"DOW 1\r", "\n："},
                {"E\r", "\nLIB>"},
                {"DOW 9\r", "\nLIB>"}})});

  // Three mails on pages of two lines stop the first LIS at more> once. After BIN00003 is deleted,
  // two are left and the second LIS runs through to MAIL>. Deleting the same key again must be
  // refused, as must reading a key that does not exist.
  add({"mail_list_pages_reads_forwarded_and_internet_mail_and_deletes",
       [](World& w) {
         User& u = *w.findUser("ABC12345");
         u.mailPagerForced = true;
         u.mailPageLines = 2;
         // mail() returns the user and lastMail() the mail just added, so the key, sender and text
         // belong to that one. The flags set through lastMail() on the next line must come before
         // another mail is added.
         u.mail("山田", "例会のお知らせ").lastMail().setKey("RKI00001").fromId("YMD00001").line("例会は土曜日です。");
         u.lastMail().forwarded = true;
         u.mail("x", "Hello").lastMail().setKey("INT00002").fromId("INETGATE").line("From: a@b.jp").line("hi");
         u.lastMail().internet = true;
         u.mail("佐藤", "設定").lastMail().setKey("BIN00003").fromId("STO00003").attach("A.INI", "x");
       },
       Session({{"SET MEN OFF\r", "\n＞"},
                {"MAIL\r", "\nMAIL>"},
                {"LIS\r", "\nmore>"},
                {"\r", "\nMAIL>"},
                {"REA RKI00001\r", "action:"},
                {"SAV\r", "\nMAIL>"},
                {"REA INT00002\r", "action:"},
                {"SAV\r", "\nMAIL>"},
                {"REA NONE0000\r", "\nMAIL>"},
                {"DEL BIN00003\r", "："},
                {"1\r", "\nMAIL>"},
                {"DEL BIN00003\r", "◆番号の選択に誤りがあります◆"},
                {"", "\nMAIL>"},
                {"LIS\r", "\nMAIL>"},
                {"TT\r", "\n＞"}}),
       End::HostCloses, Fronts::Both,
       [](const World& w) {
         const User& u = *w.findUser("ABC12345");
         // A failed size check has to stop here, because the two lines below index into the
         // mailbox. Both remaining mails were opened with REA and so must no longer be unread.
         ASSERT_EQ(u.mailbox.size(), 2u);
         EXPECT_FALSE(u.mailbox[0].unread);
         EXPECT_FALSE(u.mailbox[1].unread);
       }});

  // One text is sent three ways: COM writes it, EDI sends it on to a second destination, and FOR
  // passes on a mail already in the box. COM and EDI go from one destination straight to the final
  // 1, while FOR takes a blank line in between.
  add({"mail_sent_with_an_absence_notice_more_destinations_by_edi_and_a_forward",
       [](World& w) {
         User& u = *w.findUser("ABC12345");
         u.mail("x", "Listed", false).lastMail().setKey("LIST0001");
         // Notices are stored as CP932 lines, so the text is converted here and not given as
         // UTF-8.
         u.absenceNotices["XYZ00001"] = {WText("旅行中です").bytes()};
         u.mailDestinationLimit = 1;
       },
       Session({{"SET MEN OFF\r", "\n＞"},
                {"MAIL\r", "\nMAIL>"},
                {"MEXP\r", "\nMAIL>"},
                {"COM\r", "/POST)\r\n"},
                {"SUB:Hi\r", "\r\n"},
                {"line\r", "\r\n"},
                {"/POST\r", "："},
                {"XYZ00001\r", "："},
                {"1\r", "\nMAIL>"},
                {"EDI\r", "："},
                {"2\r", "："},
                {"ABC01234\r", "："},
                {"1\r", "\nMAIL>"},
                {"FOR LIST0001\r", "/POST)\r\n"},
                {"/POST\r", "："},
                {"ABC01234\r", "："},
                {"\r", "："},
                {"1\r", "\nMAIL>"},
                {"TT\r", "\n＞"}}),
       End::HostCloses, Fronts::Both,
       [](const World& w) {
         const User& u = *w.findUser("ABC12345");
         // Three sendings leave three records in order. The second has the subject of the first
         // although EDI never asked for one, and the third carries the key of the forwarded mail.
         ASSERT_EQ(u.sentBox.size(), 3u);
         EXPECT_EQ(u.sentBox[0].to, "XYZ00001");
         EXPECT_EQ(u.sentBox[1].to, "ABC01234");
         EXPECT_EQ(u.sentBox[1].subject, "Hi");
         EXPECT_EQ(u.sentBox[2].forwardOf, "LIST0001");
       }});

  // CON SDL drops the entry already marked as deleted, leaving two. CAN then picks the unread mail
  // to ABC01234 from a list. For XYZ00001, whose mail was read, it returns straight to MAIL>.
  add({"sent_log_lists_compacts_and_cancels_an_unread_mail",
       [](World& w) {
         User& u = *w.findUser("ABC12345");
         SentMail read;
         read.to = "XYZ00001";
         read.subject = "Read";
         read.date = "12/20";
         read.readAt = "12/21 09:30";
         read.name = "Yamada";
         // The copies take over date and name, so only the fields that matter for each case are
         // changed. Clearing readAt makes an entry unread.
         SentMail gone = read;
         gone.subject = "Gone";
         gone.readAt.clear();
         gone.deleted = true;
         SentMail open = read;
         open.to = "ABC01234";
         open.subject = "Open";
         open.readAt.clear();
         u.sentBox = {read, gone, open};
       },
       Session({{"SET MEN OFF\r", "\n＞"},
                {"MAIL\r", "\nMAIL>"},
                {"SDL\r", "\nMAIL>"},
                {"CON SDL\r", "："},
                {"1\r", "："},
                {"1\r", "\nMAIL>"},
                {"CAN ABC01234\r", "\n＞"},
                {"1\r", "："},
                {"\r", "："},
                {"1\r", "："},
                {"\r", "\nMAIL>"},
                {"CAN XYZ00001\r", "\nMAIL>"},
                {"TT\r", "\n＞"}}),
       End::HostCloses, Fronts::Both,
       [](const World& w) {
         const User& u = *w.findUser("ABC12345");
         // Three entries minus the compacted one. The cancelled mail stays in the log at index 1
         // and is only marked as deleted.
         ASSERT_EQ(u.sentBox.size(), 2u);
         EXPECT_TRUE(u.sentBox[1].deleted);
         EXPECT_EQ(u.sentLogCompactions, 1);
       }});

  // A bare CR at the owner question stands for the user's own patio, which opens without a
  // password. An unknown room number leads out of the room to the full-width prompt.
  add({"own_patio_lists_its_rooms_and_enters_one", nullptr,
       Session({{"SET MEN OFF\r", "\n＞"},
                {"GO PATIO\r", "\n＞"},
                {"2\r", "\n："},
                {"\r", "\n番号　発言 (未読)"},
                {"", "\r\n＞"},
                {"1\r", "\nPATIO(N)>"},
                {"RX 9\r", "◆該当する会議室はありません◆"},
                {"", "\n＞"}})});

  // Another owner's id brings the password question before the room list, and the prompt inside
  // the room shows P where the user's own patio shows N.
  add({"other_patio_takes_its_password", nullptr,
       Session({{"SET MEN OFF\r", "\n＞"},
                {"GO PATIO\r", "\n＞"},
                {"2\r", "\n："},
                {"XYZ00001\r", "パスワード\r\n："},
                {"ppw\r", "\n番号　発言 (未読)"},
                {"", "\r\n＞"},
                {"1\r", "\nPATIO(P)>"}})});

  // After the refusal the host is back at its ordinary prompt and not at a password question, so
  // five blank lines bring that prompt five times. The home party row further down behaves
  // differently.
  add({"wrong_patio_password_answers_each_cr_with_the_prompt", nullptr,
       Session({{"SET MEN OFF\r", "\n＞"},
                {"GO PATIO\r", "\n＞"},
                {"2\r", "\n："},
                {"XYZ00001\r", "パスワード\r\n："},
                {"bad\r", "\n◆パスワードが間違っています◆"},
                {"", "\r\n＞"},
                {"\r", "\n＞"},
                {"\r", "\n＞"},
                {"\r", "\n＞"},
                {"\r", "\n＞"},
                {"\r", "\n＞"}})});

  // No password is asked for an owner without a patio; the error comes at once.
  add({"unknown_patio_owner_answers_with_the_prompt", nullptr,
       Session({{"SET MEN OFF\r", "\n＞"},
                {"GO PATIO\r", "\n＞"},
                {"2\r", "\n："},
                {"NOBODY\r", "◆パティオがありません◆"},
                {"", "\n＞"}})});

  // The first patio in BaseWorld must be the one of ABC12345. If the fixture's order changes, this
  // removes another one and the row no longer reaches the question.
  add({"own_patio_not_set_up_asks_to_set_one_up", [](World& w) { w.patios.pop_front(); },
       Session({{"SET MEN OFF\r", "\n＞"},
                {"GO PATIO\r", "\n＞"},
                {"2\r", "\n："},
                {"\r", "\nあなたはパティオを設定していません (1: 設定する  2: しない)"},
                {"", "\n："},
                {"2\r", "\n＞"}})});

  // Agreeing is not enough to get in: the handle name is asked for and confirmed before the room
  // list appears.
  add({"patio_agreement_takes_the_handle_name_first", nullptr,
       Session({{"SET MEN OFF\r", "\n＞"},
                {"GO PATIO\r", "\n＞"},
                {"2\r", "\n："},
                {"AGR00001\r", "パスワード\r\n："},
                {"apw\r", "\n同意しますか (1: 同意する  2: しない)"},
                {"", "："},
                {"1\r", "氏名"},
                {"", "："},
                {"ハンドル\r", "確認"},
                {"", "："},
                {"1\r", "\n番号　発言 (未読)"},
                {"", "\r\n＞"}}),
       End::HostCloses, Fronts::Both, [](const World& w) {
         // The const is cast away just to call the lookup; the check changes nothing. Agreement
         // must have entered the user as a member.
         EXPECT_NE(const_cast<World&>(w).findPatio("AGR00001")->findMember("ABC12345"), nullptr);
       }});

  // CR opens the user's own party at once. MOV goes to another one from inside, and there the
  // password is asked.
  add({"own_home_party_needs_no_password_and_mov_moves", nullptr,
       Session({{"SET MEN OFF\r", "\n＞"},
                {"GO HP\r", "\n＞"},
                {"1\r", "\n："},
                {"\r", "\nHP>"},
                {"MOV XYZ00001\r", "パスワード\r\n："},
                {"hpw\r", "\r"},
                {"", "\nHP>"}})});

  // The wrong password brings the question back, and so do the first four blank lines, which makes
  // five repeats. The fifth blank line ends at the ordinary prompt.
  add({"wrong_home_party_password_asks_again_five_times", nullptr,
       Session({{"SET MEN OFF\r", "\n＞"},
                {"GO HP\r", "\n＞"},
                {"1\r", "\n："},
                {"XYZ00001\r", "パスワード\r\n："},
                {"bad\r", "\n◆パスワードが間違っています◆"},
                {"", "\n："},
                {"\r", "\n："},
                {"\r", "\n："},
                {"\r", "\n："},
                {"\r", "\n："},
                {"\r", "\n＞"}})});

  // As with the patios, this counts on the party of ABC12345 being first in BaseWorld. Both
  // failures return to the menu prompt, so 1 can be typed again between them.
  add({"unknown_and_not_set_up_home_parties", [](World& w) { w.homeParties.pop_front(); },
       Session({{"SET MEN OFF\r", "\n＞"},
                {"GO HP\r", "\n＞"},
                {"1\r", "\n："},
                {"NOBODY\r", "◆ホームパーティがありません◆"},
                {"", "\n＞"},
                {"1\r", "\n："},
                {"\r", "\nあなたはまだHome Partyを設定していません。 (1:設定する  2:しない)"},
                {"", "\n："},
                {"2\r", "\n＞"}})});

  // Reading the range 1-2 pauses at next> between the two articles. The CR that shows the second
  // one ends at the number prompt, and E then leaves for the forum.
  add({"announcements_list_then_ranges_with_next_between_articles",
       [](World& w) {
         Forum& f = *w.findForum("FQUIET");
         f.announcement(1, "97/04/28", "総会のお知らせ", {"五月の総会は", "十日です。"});
         f.announcement(2, "97/04/30", "休止のお知らせ", {"休みます。"});
       },
       Session({{"SET MEN OFF\r", "\n＞"},
                {"GO FQUIET\r", "\r\nFORUM>"},
                {"ANN\r", "題名\r\n"},
                {"", "＞"},
                {"1-2\r", "next>"},
                {"\r", "＞"},
                {"E\r", "\nFORUM>"}})});

  // With this flag ANN answers with a menu first, so one more choice is needed before the list.
  add({"announcement_menu_and_the_category_column",
       [](World& w) {
         Forum& f = *w.findForum("FQUIET");
         f.announcementMenu = true;
         // The last argument fills the category column, which the row above leaves out. The waits
         // do not mention it, so only the golden transcript notices a change.
         f.announcement(3, "97/04/28", "総会", {"本文"}, "■会");
       },
       Session({{"SET MEN OFF\r", "\n＞"},
                {"GO FQUIET\r", "\r\nFORUM>"},
                {"ANN\r", "\nお知らせ"},
                {"", "＞"},
                {"1\r", "＞"},
                {"E\r", "\nFORUM>"}})});

  // A refused number leaves the reader at the same prompt, where REA is still accepted as a
  // command and shows the list again. A CR after the article returns to BBS>.
  add({"board_refuses_an_unknown_number_and_takes_commands_after",
       [](World& w) {
         Forum& f = *w.findForum("FQUIET");
         f.boardArticle(1, "XYZ00001", "04/29", "売ります", {"中古の本"});
         f.boardArticle(2, "XYZ00002", "12/24", "買います", {"古い雑誌", "を探しています"});
       },
       Session({{"SET MEN OFF\r", "\n＞"},
                {"GO FQUIET\r", "\r\nFORUM>"},
                {"BUL\r", "\nBBS>"},
                {"REA\r", "題名\r\n"},
                {"", "＞"},
                {"7\r", "◆番号又はコマンドを入力してください◆"},
                {"", "＞"},
                {"REA\r", "題名\r\n"},
                {"", "＞"},
                {"2\r", "＞"},
                {"\r", "\nBBS>"}})});

  // The wait is only for the start of an error line. What matters is the prompt after it: FORUM>,
  // because the board was not entered.
  add({"board_error_after_bul_stays_in_the_forum", [](World& w) { w.findForum("FQUIET")->boardError = true; },
       Session({{"SET MEN OFF\r", "\n＞"}, {"GO FQUIET\r", "\r\nFORUM>"}, {"BUL\r", "\n◆"}, {"", "\nFORUM>"}})});

  // The new message gets number 3 after the two from the fixture. Deleting number 9 is refused,
  // number 1 goes, and a later REA 1 comes back to HP>.
  add({"home_party_reads_posts_and_deletes",
       [](World& w) {
         HomeParty& hp = *w.findHomeParty("ABC12345");
         hp.message(1, "97/04/30 20:15", "XYZ00001", "こんにちは", {"はじめまして。"});
         hp.message(2, "97/05/01 08:00", "XYZ00002", "RE:1 どうも", {"よろしく。"});
       },
       Session({{"SET MEN OFF\r", "\n＞"},
                {"GO HP\r", "\n＞"},
                {"1\r", "\n："},
                {"\r", "\nHP>"},
                {"REA NEW\r", "\nHP>"},
                {"COM\r", "ハンドルネームとタイトル"},
                {"", "\n："},
                {"太郎/RE:2 こちらこそ\r", "確認"},
                {"", "\n："},
                {"1\r", "終了は行頭で/E)"},
                {"本文です\r", "\n"},
                {"/POST\r", "\nHP>"},
                {"DEL 9\r", "\n◆番号の選択に誤りがあります◆"},
                {"", "\nHP>"},
                {"DEL 1\r", "\n："},
                {"1\r", "\nHP>"},
                {"REA NEW\r", "\nHP>"},
                {"REA 1\r", "\nHP>"}}),
       End::HostCloses, Fronts::Both,
       [](const World& w) {
         const auto& messages = const_cast<World&>(w).findHomeParty("ABC12345")->messages;
         // Messages 2 and 3 remain. The second keeps number 3, so deleting does not renumber, and
         // its id is that of the user who wrote it.
         ASSERT_EQ(messages.size(), 2u);
         EXPECT_EQ(messages[1].number, 3);
         EXPECT_EQ(messages[1].id, "ABC12345");
       }});

  // Two lines against a limit of one. Both are accepted while typing, and the refusal comes only
  // at /POST.
  add({"home_party_post_over_the_line_limit_is_refused", [](World& w) { w.findHomeParty("ABC12345")->lineLimit = 1; },
       Session({{"SET MEN OFF\r", "\n＞"},
                {"GO HP\r", "\n＞"},
                {"1\r", "\n："},
                {"\r", "\nHP>"},
                {"COM\r", "ハンドルネームとタイトル"},
                {"", "\n："},
                {"長い話\r", "確認"},
                {"", "\n："},
                {"1\r", "終了は行頭で/E)"},
                {"一\r", "\n"},
                {"二\r", "\n"},
                {"/POST\r", "◆行数が超過しています◆"},
                {"", "\nHP>"}})});

  // The question for the new password appears twice, and both answers must agree before the change
  // is made.
  add({"password_change_is_recorded_in_the_world", nullptr,
       Session({{"GO PASSWORD\r", "現パスワード"},
                {"", "\n："},
                {"pw-1\r", "新パスワード"},
                {"", "\n："},
                {"pw-2\r", "新パスワード"},
                {"", "\n："},
                {"pw-2\r", "パスワードは変更されました"},
                {"", "\n＞"}}),
       End::HostCloses, Fronts::Both, [](const World& w) { EXPECT_EQ(w.findUser("ABC12345")->password, "pw-2"); }});

  // The bad password is refused before a new one is asked for. The next row has the same mistake
  // refused at the end.
  add({"wrong_current_password_is_refused_at_once", nullptr,
       Session({{"GO PASSWORD\r", "現パスワード"}, {"", "\n："}, {"bad\r", "◆パスワードが違います◆"}, {"", "\n＞"}}),
       End::HostCloses, Fronts::Both, [](const World& w) { EXPECT_EQ(w.findUser("ABC12345")->password, "pw-1"); }});

  // refuseAtEnd lets all three questions run although the first answer was wrong. The message
  // differs from the early refusal, and the stored password must still be the old one.
  add({"wrong_current_password_is_refused_after_the_confirmation", [](World& w) { w.service.refuseAtEnd = true; },
       Session({{"GO PASSWORD\r", "現パスワード"},
                {"", "\n："},
                {"bad\r", "新パスワード"},
                {"", "\n："},
                {"pw-2\r", "新パスワード"},
                {"", "\n："},
                {"pw-2\r", "◆パスワードを変更できませんでした◆"},
                {"", "\n＞"}}),
       End::HostCloses, Fronts::Both, [](const World& w) { EXPECT_EQ(w.findUser("ABC12345")->password, "pw-1"); }});

  // Here the current password is right and the two new ones differ. The text is the same as in the
  // late refusal above, so a client cannot tell the two causes apart by it.
  add({"different_new_passwords_change_nothing", nullptr,
       Session({{"GO PASSWORD\r", "現パスワード"},
                {"", "\n："},
                {"pw-1\r", "新パスワード"},
                {"", "\n："},
                {"pw-2\r", "新パスワード"},
                {"", "\n："},
                {"pw-3\r", "◆パスワードを変更できませんでした◆"},
                {"", "\n＞"}}),
       End::HostCloses, Fronts::Both, [](const World& w) { EXPECT_EQ(w.findUser("ABC12345")->password, "pw-1"); }});

  // ALL shows two entries. The first is long enough to stop at more>, and next> separates it from
  // the second. The short waits for a line end between prompts keep the client in step with the
  // output.
  add({"forum_list_pages_long_entries_and_ends_in_the_prompt", nullptr,
       Session({{"SET MEN OFF\r", "\n＞"},
                {"GO FLIST\r", "GO FLIST\r\n"},
                {"", "1. "},
                {"", "2. "},
                {"", "\n＞"},
                {"2\r", "－現在情報はありません－"},
                {"", "\n＞"},
                {"1\r", "情報数"},
                {"", "＞"},
                {"ALL\r", "掲載数："},
                {"", "\n"},
                {"", "\nmore>"},
                {"\r", "\r\n"},
                {"", "\nnext>"},
                {"\r", "\r\n"},
                {"", "掲載数："},
                {"", "\n＞"},
                {"\r", "\n＞"}})});

  // The last entry runs into the prompt without a line break, so a client that looks for a prompt
  // at the start of a line would wait here for ever. Hence the wait for the full stop and prompt
  // together.
  add({"forum_list_can_end_in_maru", [](World& w) { w.forumList.endWithMaru = true; },
       Session({{"SET MEN OFF\r", "\n＞"},
                {"GO FLIST\r", "GO FLIST\r\n"},
                {"", "\n＞"},
                {"1\r", "情報数"},
                {"", "＞"},
                {"ALL\r", "\nmore>"},
                {"\r", "\nnext>"},
                {"\r", "。＞"},
                {"\r", "\n＞"}})});

  // off is sent without its CR and its echo awaited first, so the CR goes out as a step of its own
  // and the network's goodbye follows it.
  add({"log_out_to_the_network_prompt_and_off", [](World& w) { w.service.afterLogout = AfterLogout::NetPrompt; },
       Join(Login(),
            {{"BYE\r", "ご利用誠にありがとうございました。"}, {"", "\n*"}, {"off", "off"}, {"\r", "DISCONNECTED\r\n"}}),
       End::NetworkAway});

  // Nothing is sent at this prompt, so the host has no reason to end the line and the client must
  // hang up.
  add({"log_out_to_the_fenics_prompt", [](World& w) { w.service.afterLogout = AfterLogout::FenicsPrompt; },
       Join(Login(), {{"BYE\r", "ご利用誠にありがとうございました。"}, {"", "\n01+"}}), End::ClientCloses});

  // LOG leads straight to the user id, without SVC. The second login shows the last log-out in its
  // banner. No second BYE follows, so the client closes.
  add({"log_out_that_stays_logs_in_again_with_log", [](World& w) { w.service.afterLogout = AfterLogout::Stay; },
       Join(Login(), {{"BYE\r", "ご利用誠にありがとうございました。"},
                      {"LOG\r", "r-ID  --->"},
                      {"ABC12345\r", "d --->"},
                      {"pw-1\r", "前回LOG OUT 1997/05/01 21:00:00"},
                      {"", "＞"}}),
       End::ClientCloses});

  // LOG in the middle of a session asks for id and password again, and the ordinary BYE still ends
  // it.
  add({"log_at_a_service_prompt_logs_in_again", nullptr,
       Session({{"LOG\r", "r-ID  --->"}, {"ABC12345\r", "d --->"}, {"pw-1\r", "＞"}})});

  // The error is awaited at the top prompt. In the forum only the prompt is, since the point there
  // is that FORUM> comes back and not the top prompt.
  add({"unknown_command_answers_with_the_current_prompt", nullptr,
       Session({{"SET MEN OFF\r", "\n＞"},
                {"XYZZY\r", "◆コマンドが正しくありません◆"},
                {"", "\n＞"},
                {"\r", "\n＞"},
                {"GO FQUIET\r", "\nFORUM>"},
                {"XYZZY\r", "\nFORUM>"}})});

  // The access networks in front of the service (after CONNECT on a modem line).
  add({"route_0_answers_dot_00_plus_with_service_selection", [](World& w) { w.network.route = 0; },
       Join({{".00+", "n-ID  --->"}}, Join(LoginNoWait(), {kBye})), End::HostCloses, Fronts::PtyOnly});

  // The two network steps end with the service's own first prompt, so the login that follows must
  // not wait for it again.
  add({"route_1_answers_at_p_with_star_then_c_nif", [](World& w) { w.network.route = 1; },
       Join({{"@P\r", "*"}, {"C NIF\r", "n-ID  --->"}}, Join(LoginNoWait(), {kBye})), End::HostCloses,
       Fronts::PtyOnly});

  // Two refusals answer with the star, and the third C NIF gets through.
  add({"route_2_refuses_c_nif_as_often_as_the_fixture_says",
       [](World& w) {
         w.network.route = 2;
         w.network.cNifRefusals = 2;
       },
       Join({{"C NIF\r", "*"}, {"C NIF\r", "*"}, {"C NIF\r", "n-ID  --->"}}, Join(LoginNoWait(), {kBye})),
       End::HostCloses, Fronts::PtyOnly});

  add({"route_2_off_at_the_star_leaves_the_network",
       [](World& w) {
         w.network.route = 2;
         // More refusals than the single C NIF this row sends, so the network is still at its star
         // when off is typed.
         w.network.cNifRefusals = 11;
       },
       {{"C NIF\r", "*"}, {"off\r", "DISCONNECTED\r\n"}},
       End::NetworkAway,
       Fronts::PtyOnly});

  // NIFTY answers the login, and a bare CR the password. Only the tails of both prompts are
  // awaited.
  add({"route_3_asks_login_and_password", [](World& w) { w.network.route = 3; },
       Join({{"", "n: "}, {"NIFTY\r", "d: "}, {"\r", "n-ID  --->"}}, Join(LoginNoWait(), {kBye})), End::HostCloses,
       Fronts::PtyOnly});

  // The single letter is enough to pace the client; the full question is pinned by the golden
  // transcript.
  add({"route_4_asks_the_host_name", [](World& w) { w.network.route = 4; },
       Join({{"\r", "e"}, {"NIFTY\r", "n-ID  --->"}}, Join(LoginNoWait(), {kBye})), End::HostCloses, Fronts::PtyOnly});

  // The same script runs on both fronts, but under two names and so against two golden files. That
  // is why these are two rows and not one with Fronts::Both.
  for (Fronts f : {Fronts::PtyOnly, Fronts::TelnetOnly}) {
    add({f == Fronts::PtyOnly ? "route_6_script_expects_its_bytes_in_order"
                              : "route_7_script_expects_its_bytes_in_order",
         [](World& w) {
           w.network.route = 6;
           w.network.telnetRoute = 7;
           // Each pair is a text the host sends and the bytes it then expects. The client types
           // NIFTY letter by letter and waits for each echo, so a byte that is not accepted shows
           // at its own step.
           w.network.script = {{S("\r\nID:"), "NIFTY\r"}, {S("\r\nService-Selection-ID  --->"), ""}};
         },
         Join({{"", "ID:"}, {"N", "N"}, {"I", "I"}, {"F", "F"}, {"T", "T"}, {"Y", "Y"}, {"\r", "n-ID  --->"}},
              Join(LoginNoWait(), {kBye})),
         End::HostCloses, f});
  }
  return rows;
}

struct Case {
  Row row;
  Front front;
};

// A row for both fronts becomes two cases, the others one each. The rows are copied, since the
// table is gone once this returns.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const Row& r : Rows()) {
    if (r.fronts != Fronts::PtyOnly) cases.push_back({r, Front::Telnet});
    if (r.fronts != Fronts::TelnetOnly) cases.push_back({r, Front::Pty});
  }
  return cases;
}

// gtest finds this by its name and argument type. Without it a failing case would be printed as a
// dump of raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.row.name << (c.front == Front::Pty ? " (pty)" : " (telnet)"); }

class Catalogue : public ::testing::TestWithParam<Case> {};

// Runs one row on one front: prepare the world, connect, play the steps, end the line as the row
// says, then compare the transcript and check the world. The order at the end matters, because
// both are read only after the session is over.
TEST_P(Catalogue, RowMatchesItsGoldenTranscript) {
  Watchdog dog;
  const Row& row = GetParam().row;
  bool pty = GetParam().front == Front::Pty;
  // The setup must run before the world is moved into the Sim. Afterwards the local is empty, and
  // the check has to go through sim.world().
  World w = BaseWorld();
  if (row.setup) row.setup(w);
  SimOptions o;
  o.bound = std::chrono::seconds(30);
  // Only the front under test is opened, so the row's connection is number 1 in the transcript on
  // either front.
  o.telnet = !pty;
  o.ptyLines = pty ? 1 : 0;
  Sim sim(std::move(w), o);
  TranscriptOnFailure dump(sim);

  auto client = pty ? ScriptedClient::Pty(sim.ptyPath(0)) : ScriptedClient::Tcp(sim.telnetPort());
  if (pty) {
    // A modem line must be set up and dialled first. V1 makes the emulator answer in words, which
    // the waits for OK here and for NO CARRIER below rely on.
    for (Step s :
         std::vector<Step>{{"ATZ\r", "\nOK"}, {"ATE1Q0V1&C1&D2&S1S0=0\r", "\nOK"}, {"ATDT0312345678\r", "CONNECT"}}) {
      client->send(s.send);
      ASSERT_TRUE(client->expect(s.expect)) << "modem: " << s.send;
    }
  }
  for (size_t i = 0; i < row.steps.size(); ++i) {
    const Step& s = row.steps[i];
    // S() turns the table's UTF-8 into the CP932 bytes that go over the line.
    if (!s.send.empty()) client->send(S(s.send));
    if (s.expect.empty()) continue;
    // Stops at the first step that fails. The later ones would be sent into the wrong state, and
    // each would have to run into its own time-out.
    ASSERT_TRUE(client->expect(S(s.expect)))
        << "step " << i << " waits for " << s.expect << "; unconsumed: " << Transcript::Readable(client->unconsumed());
  }
  switch (row.end) {
    case End::HostCloses:
      EXPECT_TRUE(client->waitClosed()) << "the host should have closed the line";
      client->close();
      break;
    case End::NetworkAway:
      // The modem stays there after the call and reports its end in words; a Telnet client just
      // sees the connection close.
      if (pty) {
        EXPECT_TRUE(client->expect("NO CARRIER\r\n"));
      } else {
        EXPECT_TRUE(client->waitClosed());
      }
      client->close();
      break;
    case End::ClientCloses:
      // Takes in what still arrives after the last awaited text before hanging up.
      client->drain(100);
      client->close();
      break;
  }
  // Until the session has ended it may still write to the transcript and the world, so nothing
  // below may move above this.
  ASSERT_TRUE(sim.waitConnectionsEnded(1, std::chrono::seconds(5)));
  // Taken from the network phase on, so the modem commands stay out and both fronts can share one
  // golden file.
  std::string dialogue = sim.transcript().dialogue(1, Phase::Network);
  // A modem line reports the end of a call the host ended; the rest is the same on both fronts.
  const std::string noCarrier = "> <CR><LF>\n> NO CARRIER<CR><LF>\n";
  if (pty && row.end != End::ClientCloses) {
    // Guards the subtraction below: with a shorter dialogue the unsigned difference would wrap
    // round and substr would throw.
    ASSERT_GE(dialogue.size(), noCarrier.size());
    EXPECT_EQ(dialogue.substr(dialogue.size() - noCarrier.size()), noCarrier);
    // Cut off only after it has been checked, so the golden file holds the dialogue without the
    // modem's report.
    dialogue.resize(dialogue.size() - noCarrier.size());
  }
  ExpectGolden(row.name, dialogue);
  if (row.check) row.check(*sim.world());
}

// The suffix keeps the two cases of a row apart, since gtest needs unique names. It uses an
// underscore because spaces and brackets, as PrintTo writes them, are not allowed in a name.
INSTANTIATE_TEST_SUITE_P(Rows, Catalogue, ::testing::ValuesIn(Cases()), [](const auto& info) {
  return info.param.row.name + (info.param.front == Front::Pty ? "_pty" : "_telnet");
});

}  // namespace
}  // namespace nifsim::test
