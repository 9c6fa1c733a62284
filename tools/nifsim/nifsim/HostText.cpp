/*
 * Turns a text id into the CP932 bytes to send. Table holds the UTF-8 rows; the first Get makes
 * Converted check the ids and encode all rows into a vector indexed by the enum value, and later
 * calls just look up that vector. Fill builds on Get and puts arguments into the placeholders,
 * while All hands out the unconverted rows. Both tables are function-local statics that stay
 * unchanged once built, so threads can read them without a lock.
 */
#include "nifsim/HostText.h"

#include <stdexcept>

#include "nifsim/Cp932.h"

namespace nifsim {
namespace {

// Row order is free, because Converted places each row by its id: MailListKey follows FileNameAsk
// in the enum but ReadRefused here. What counts is that an enumerator has exactly one row. The
// literals are plain char strings, so the compiler must read and keep them as UTF-8, or the
// conversion gets the wrong bytes.
const std::vector<HostTextInfo>& Table() {
  // Spaces at either end belong to the text, as in "login: ". Texts of several lines carry their
  // inner CR LF, but no row ends in one, so a line end after the text is up to the caller. A row
  // with "%s" is meant for Fill, as Get leaves the marker in; DataHeader takes six arguments,
  // MailUnread two. The last field decides whether a wording counts as the host's own, not the
  // group in the enum: ClipDelete is listed under own wording there and is false here.
  static const std::vector<HostTextInfo> table = {
      {Text::PromptTop, "PromptTop", "＞", false},
      {Text::PromptForum, "PromptForum", "FORUM>", false},
      {Text::PromptQuestion, "PromptQuestion", "：", false},
      {Text::PromptLib, "PromptLib", "LIB>", false},
      {Text::PromptMail, "PromptMail", "MAIL>", false},
      {Text::PromptHp, "PromptHp", "HP>", false},
      {Text::PromptCcsN, "PromptCcsN", "CCS(N)>", false},
      {Text::PromptCcsP, "PromptCcsP", "CCS(P)>", false},
      {Text::PromptPatioN, "PromptPatioN", "PATIO(N)>", false},
      {Text::PromptPatioP, "PromptPatioP", "PATIO(P)>", false},
      {Text::PromptMore, "PromptMore", "more>", false},
      {Text::PromptNext, "PromptNext", "next>", false},
      {Text::PromptTsuzuki, "PromptTsuzuki", "続き (改行で表示　E:終了)", false},
      {Text::PromptAction, "PromptAction", "action:", false},

      {Text::PasswordError, "PasswordError", " Password ERROR", false},
      {Text::DoubleLogin, "DoubleLogin", "◆二重ログインです◆", false},
      {Text::Crowded, "Crowded", "現在、サービスは大変混雑しています。後ほどのご利用をお願いします。", false},
      {Text::LastLogout, "LastLogout", "前回LOG OUT", false},
      {Text::NoticesNew, "NoticesNew", "今週のお知らせ    NEW", false},
      {Text::LogoutHead, "LogoutHead", "        LOG OUT －－－ ", false},
      {Text::Thanks, "Thanks", "ご利用誠にありがとうございました。", false},
      {Text::EnterService, "EnterService", "1. サービスに入る", false},
      {Text::JoinLast, "JoinLast", "3:入会手続き", false},
      {Text::JoinDone, "JoinDone", "－登録完了－", false},
      {Text::ReadOnly, "ReadOnly", "－この会議室はリードオンリーです－", false},
      {Text::NoInformation, "NoInformation", "－現在情報はありません－", false},
      {Text::PasswordAsk, "PasswordAsk", "パスワード", false},
      {Text::Agreement, "Agreement", "同意しますか (1: 同意する  2: しない)", false},
      {Text::WrongPassword, "WrongPassword", "◆パスワードが間違っています◆", false},
      {Text::PatioNotSet, "PatioNotSet", "あなたはパティオを設定していません (1: 設定する  2: しない)", false},
      {Text::HpNotSet, "HpNotSet", "あなたはまだHome Partyを設定していません。 (1:設定する  2:しない)", false},
      {Text::PasswordChanged, "PasswordChanged", "パスワードは変更されました", false},
      {Text::TitleLine, "TitleLine", "＜%s＞    %s", false},
      {Text::ForumEntryHead, "ForumEntryHead", "■%s（%s）", false},
      {Text::ListEndMaru, "ListEndMaru", "。", false},
      {Text::FileNameAsk, "FileNameAsk", "ファイル名", false},

      {Text::Welcome, "Welcome", "ようこそNIFTY-Serveへ", true},
      {Text::ServiceSelection, "ServiceSelection", "Service-Selection-ID  --->", true},
      {Text::UserIdPrompt, "UserIdPrompt", "User-ID  --->", true},
      {Text::PasswordPrompt, "PasswordPrompt", "Password --->", true},
      {Text::NetLogin, "NetLogin", "login: ", true},
      {Text::NetPassword, "NetPassword", "password: ", true},
      {Text::HostName, "HostName", "Host Name: ", true},
      {Text::NetPrompt, "NetPrompt", "*", true},
      {Text::FenicsPrompt, "FenicsPrompt", "01+", true},
      {Text::Disconnected, "Disconnected", "DISCONNECTED", true},
      {Text::MailCount, "MailCount", "電子メールが %s通届いています", true},
      {Text::MailUnread, "MailUnread", "電子メールが %s通届いています（未読分 %s通）", true},
      {Text::TopMenu, "TopMenu",
       "MAIL : 電子メール      GO 名前 : 各サービスへ\r\nTT   : トップへ戻る    BYE     : 終了", true},
      {Text::GateMenuHead, "GateMenuHead", "ＮＩＦＴＹ－Ｓｅｒｖｅ", true},
      {Text::GateMenuTail, "GateMenuTail", "2. ご利用の案内", true},
      {Text::ServiceTop, "ServiceTop", "NIFTY-Serve のトップです", true},
      {Text::UnknownCommand, "UnknownCommand", "◆コマンドが正しくありません◆", true},
      {Text::LineTooLong, "LineTooLong", "◆入力行が長すぎます◆", true},
      {Text::ConnectTime, "ConnectTime", "今回の接続時間    %s", true},
      {Text::ForumMenu, "ForumMenu",
       "1:電子会議室      2:データライブラリ\r\n3:お知らせ        4:掲示板\r\nTT:トップへ戻る   BYE:終了", true},
      {Text::GuestMenu, "GuestMenu", "1:フォーラムの紹介\r\n2:ゲストとして利用", true},
      {Text::NoSuchForum, "NoSuchForum", "◆指定されたフォーラムはありません◆", true},
      {Text::JoinName, "JoinName", "氏名（ハンドル名）を入力してください", true},
      {Text::JoinConfirm, "JoinConfirm", "確認 (1:はい  2:いいえ)", true},
      {Text::JoinRegister, "JoinRegister", "会員登録しますか (1:はい  2:いいえ)", true},
      {Text::RoomListHeader, "RoomListHeader", "番号　発言 (未読)   日付    会議室名", true},
      {Text::LibraryListHeader, "LibraryListHeader", "番号  登録数  新着   日付    ライブラリ名", true},
      {Text::RoomText, "RoomText", "会議室 %s  %s", true},
      {Text::LibraryText, "LibraryText", "ライブラリ %s  %s", true},
      {Text::NoLibraries, "NoLibraries", "◆ライブラリはありません◆", true},
      {Text::NoSuchLibrary, "NoSuchLibrary", "◆該当するライブラリはありません◆", true},
      {Text::NoSuchRoom, "NoSuchRoom", "◆該当する会議室はありません◆", true},
      {Text::PatioMenu, "PatioMenu", "1:パティオの案内\r\n2:パティオに入る", true},
      {Text::OwnerQuestion, "OwnerQuestion", "オーナーのIDを入力してください", true},
      {Text::NoPatio, "NoPatio", "◆パティオがありません◆", true},
      {Text::AgreementText, "AgreementText", "このパティオの利用規約をお読みください", true},
      {Text::HpMenu, "HpMenu", "1:ホームパーティに入る\r\n2:ホームパーティの案内", true},
      {Text::NoHomeParty, "NoHomeParty", "◆ホームパーティがありません◆", true},
      {Text::BillMenu, "BillMenu", "1:料金のご案内\r\n2:ご利用明細", true},
      {Text::ClipMenu, "ClipMenu", "1:クリッピングのご案内\r\n2:キーワードの設定\r\n3:ニュース", true},
      {Text::ClipCategoryText, "ClipCategoryText", "カテゴリ %s  %s", true},
      {Text::ClipDelete, "ClipDelete", "記事削除 (1:全記事削除  2:今読んだ記事  3:削除しない)", false},
      {Text::NoSuchCategory, "NoSuchCategory", "◆該当するカテゴリはありません◆", true},
      {Text::StatementHead, "StatementHead", "最近３か月のご利用明細は次のとおりです", false},
      {Text::NoticesHeader, "NoticesHeader", "番号  題名", true},
      {Text::NoticesMore, "NoticesMore", "続き (改行で次文書　E:終了)", false},
      {Text::NoticesEnd, "NoticesEnd", "表示終了", false},
      {Text::StatementSelect, "StatementSelect", "表示情報選択 (1:前月分  2:前々月分  E:終了)", false},
      {Text::CurrentPasswordAsk, "CurrentPasswordAsk", "現パスワードを入力してください", true},
      {Text::NewPasswordAsk, "NewPasswordAsk", "新パスワードを入力してください", true},
      {Text::NewPasswordAgain, "NewPasswordAgain", "確認のため新パスワードを再入力してください", true},
      {Text::PasswordRefused, "PasswordRefused", "◆パスワードが違います◆", true},
      {Text::PasswordNotChanged, "PasswordNotChanged", "◆パスワードを変更できませんでした◆", true},
      {Text::ForumListHeader, "ForumListHeader", "フォーラム一覧 (分野の番号を入力してください)", true},
      {Text::InfoCount, "InfoCount", "情報数：%s件", true},
      {Text::EntryChoice, "EntryChoice", "番号 (ALL:全部)＞", true},
      {Text::Keisai, "Keisai", "掲載数：%s/%s", true},
      {Text::NoSuchFile, "NoSuchFile", "◆該当するファイルはありません◆", true},
      {Text::ModemOk, "ModemOk", "OK", false},
      {Text::ModemError, "ModemError", "ERROR", false},
      {Text::ModemConnect, "ModemConnect", "CONNECT 9600", false},
      {Text::ModemNoCarrier, "ModemNoCarrier", "NO CARRIER", false},

      {Text::TitleHeader, "TitleHeader", "番号            日付        ID        TO    CO    題名", false},
      {Text::ReadPointerOutOfRange, "ReadPointerOutOfRange", "有効範囲外の番号なので", false},
      {Text::ReadPointerSet, "ReadPointerSet", "%s にセットしました", false},
      {Text::MarkedReadHead, "MarkedReadHead", "未読発言 ROOM:%s", true},
      {Text::DeleteAsk, "DeleteAsk", "発言 %s を削除します (改行で続行)", true},
      {Text::DeleteConfirm, "DeleteConfirm", "削除しますか (1:はい  2:いいえ)", true},
      {Text::NoSuchMessage, "NoSuchMessage", "◆該当する発言はありません◆", true},
      {Text::CannotDelete, "CannotDelete", "◆この発言は削除できません◆", true},
      {Text::PostAttribute, "PostAttribute", "属性 (1:通常  2:返信不要)", false},
      {Text::PostEntry, "PostEntry", "本文を入力してください (終了は行頭で/E  送信は/POST)", false},
      {Text::Posted, "Posted", "発言番号 %s で登録しました", true},
      {Text::PostRefused, "PostRefused", "◆発言できませんでした◆", true},
      {Text::TitleRefused, "TitleRefused", "◆題名一覧を表示できません◆", true},
      {Text::ReadRefused, "ReadRefused", "◆未読発言を表示できません◆", true},
      {Text::MailListKey, "MailListKey", "識別子", false},
      {Text::MailForwarded, "MailForwarded", "回送", false},
      {Text::MailNoSuchNumber, "MailNoSuchNumber", "◆番号の選択に誤りがあります◆", false},
      {Text::MailListHead, "MailListHead", "番号  差出人          日付   種 題名", true},
      {Text::MailSubject, "MailSubject", "    題名：", true},
      {Text::MailDeleteAsk, "MailDeleteAsk", "削除しますか (1:する  2:しない)", true},
      {Text::MailAfterDownload, "MailAfterDownload", "続けて操作しますか (1:もう一度  2:メールへ)", true},
      {Text::PromptBbs, "PromptBbs", "BBS>", false},
      {Text::AnnHeader, "AnnHeader", "番号  日付      題名", false},
      {Text::AnnMenu, "AnnMenu", "お知らせ\r\n1:お知らせ一覧  E:終了", false},
      {Text::ArticleChoice, "ArticleChoice", "読みたい番号を入力してください (E:終了)＞", true},
      {Text::BoardHeader, "BoardHeader", "番号  ID        日付          題名", false},
      {Text::BoardError, "BoardError", "◆掲示板は現在利用できません◆", false},
      {Text::BoardRefusal, "BoardRefusal", "◆番号又はコマンドを入力してください◆", false},
      {Text::HpReadHead, "HpReadHead", "【新着メッセージ】", true},
      {Text::HpComSubject, "HpComSubject", "ハンドルネームとタイトルを入力してください", false},
      {Text::HpComConfirm, "HpComConfirm", "確認 (1:書き込む  2:中止)", false},
      {Text::HpComText, "HpComText", "本文を入力してください (送信は行頭で/POST  終了は行頭で/E)", false},
      {Text::HpTooLong, "HpTooLong", "◆行数が超過しています◆", false},
      {Text::HpDelConfirm, "HpDelConfirm", "削除しますか (1:する  2:しない)", true},
      {Text::HpBadNumber, "HpBadNumber", "◆番号の選択に誤りがあります◆", false},
      {Text::FileListHeader, "FileListHeader", "番号  ID       登録日   バイト  参照 種 データ名", false},
      {Text::FileSearchHead, "FileSearchHead", "LIB:%s の検索結果", false},
      {Text::FileSearchKeyAsk, "FileSearchKeyAsk", "検索キーを入力してください (改行で全件)", false},
      {Text::FileListFooter, "FileListFooter", "以上のファイルが登録されています", true},
      {Text::DataHeader, "DataHeader",
       "データ名：%s\r\n　　　ID：%s\r\n登録日付：%s\r\n　　属性：%s\r\n　バイト：%s\r\n　参照数：%s", false},
      {Text::DownloadChoice, "DownloadChoice", "1:ダウンロード  E:終了", true},
      {Text::UploadNameAsk, "UploadNameAsk", "データ名を入力してください", false},
      {Text::UploadConfirm, "UploadConfirm", "確認 (1:はい  2:いいえ)", false},
      {Text::UploadKeyAsk, "UploadKeyAsk", "検索キーを入力してください", false},
      {Text::UploadDescription, "UploadDescription", "補足説明を入力してください (送信は/POST)", false},
      {Text::UploadItemAsk, "UploadItemAsk", "項目 (1:登録  2:中止)", false},
      {Text::FileProcessAsk, "FileProcessAsk", "処理を選んでください (E:終了)", false},
      {Text::ClipNewsHead, "ClipNewsHead", "カテゴリを選んでニュースを読む", false},
      {Text::ClipNoNews, "ClipNoNews", "◆現在お読みいただけるニュースはありません◆", true},
      {Text::ClipTitleHeader, "ClipTitleHeader", "番号  日付        題名", false},
      {Text::ClipDeleteConfirm, "ClipDeleteConfirm", "削除 (1:削除する  2:しない)", false},
      {Text::RealtimeStatusHead, "RealtimeStatusHead", "リアルタイム会議ステータスチャンネル (人数)", false},
      {Text::MailComText, "MailComText", "本文を入力してください (終了は行頭で/E  送信は/POST)", false},
      {Text::MailToAsk, "MailToAsk", "宛先IDを入力してください (改行で終了)", false},
      {Text::MailSubjectAsk, "MailSubjectAsk", "題名を入力してください", false},
      {Text::MailSendAsk, "MailSendAsk", "送信しますか\r\n (1:する  2:しない)", false},
      {Text::MailSent, "MailSent", "送信しました", true},
      {Text::MailOddAsk, "MailOddAsk", "速達にしますか (1:する  2:しない)", false},
      {Text::MailEditAsk, "MailEditAsk", "修正する項目を選んでください (1:本文  2:宛先)", false},
      {Text::MailAbsence, "MailAbsence", "不在通知：", false},
      {Text::SentLogHeader, "SentLogHeader", "送信日  受信日時      宛先ID        名前", false},
      {Text::SentLogCompactAsk, "SentLogCompactAsk", "編集処理 (1:圧縮  2:中止)", false},
      {Text::SentLogCompactConfirm, "SentLogCompactConfirm", "圧縮 (1:する  2:しない)", false},
      {Text::CancelHeader, "CancelHeader", "送信日　題名", false},
      {Text::CancelTextAsk, "CancelTextAsk", "削除メッセージの入力 (改行で省略)", false},
      {Text::CancelConfirm, "CancelConfirm", "削除 (1:削除する  2:しない)", false},
      {Text::CancelDone, "CancelDone", "－削除完了－", false},
      {Text::CancelNextId, "CancelNextId", "削除対象IDの入力 (改行で終了)", false},
  };
  return table;
}

// Converts the whole table at once, so a single bad row makes Get fail for every id, not just for
// its own. If the lambda throws, the static counts as not initialized and the next call runs it
// again. Threads that arrive during the first run wait for it to finish.
const std::vector<std::string>& Converted() {
  static const std::vector<std::string> converted = [] {
    // Sized before the loop so that rows can be stored by id in whatever order they come.
    std::vector<std::string> v(Table().size());
    // Remembers which slots are filled, so that a second row for the same id is caught instead of
    // replacing the first.
    std::vector<bool> seen(Table().size());
    for (const auto& t : Table()) {
      // The enumerators have no explicit values, so they count up from 0 in the order of the enum:
      // PromptTop is 0, PromptForum 1, PromptQuestion 2.
      size_t i = static_cast<size_t>(t.id);
      // The range test must come first, because seen[i] is not bounds-checked. An id past the end
      // means that some earlier enumerator has no row: with ids 0, 1 and 2 but rows for 0 and 2
      // only, the size is 2 and id 2 stops here, under the same message as a real duplicate.
      if (i >= v.size() || seen[i]) throw std::logic_error(std::string("host text listed twice: ") + t.name);
      seen[i] = true;
      // Byte lengths change here: "＞" is three bytes in UTF-8 and two in CP932, while "MAIL>"
      // stays at five. Lengths measured on the utf8 field therefore don't hold for what Get
      // returns.
      v[i] = Cp932::FromUtf8OrThrow(t.utf8);
    }
    // Getting here means that n rows went to n different slots below n, so no slot was left
    // without its text.
    return v;
  }();
  return converted;
}

}  // namespace

// The reference points into a vector that is not changed after it is built, so it stays valid
// until the statics are destroyed at exit. An enumerator added at the end of the enum without a
// row passes the checks in Converted, and at() then throws std::out_of_range when that text is
// asked for.
const std::string& HostText::Get(Text id) { return Converted().at(static_cast<size_t>(id)); }

// Knows only "%s": there is no "%%" escape and no other format. Arguments are appended without
// being scanned, so a "%s" inside a forum name or title is sent as it is. They must already be
// CP932, since nothing is converted here, and the views need to stay valid only during the call.
std::string HostText::Fill(Text id, std::initializer_list<std::string_view> args) {
  const std::string& pattern = Get(id);
  std::string out;
  // Moves forward only, so the first marker takes the first argument: MailUnread with {"3", "1"}
  // gets 3 as the total and 1 as the unread count.
  auto arg = args.begin();
  // Works on bytes, not characters. A '%' that is the last byte or has no 's' after it goes to the
  // else branch and is copied like any other byte.
  for (size_t i = 0; i < pattern.size(); ++i) {
    // "%s" never occurs inside a CP932 pair: '%' (0x25) is no trail byte.
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
      // Checked before the iterator is read, so a short list ends in an exception and never in a
      // read past its end. The partly built string is dropped.
      if (arg == args.end()) throw std::logic_error("too few arguments for a host text");
      out += *arg++;
      // Steps onto the 's', and the loop's own increment then passes it. In InfoCount the four
      // leading characters take 8 bytes, so '%' is at 8 and 's' at 9, and the scan goes on at 10
      // with "件".
      ++i;
    } else {
      // A two-byte character is copied in two passes; both halves go through unchanged and in
      // order, so the pair stays whole.
      out += pattern[i];
    }
  }
  // Arguments beyond the last marker are not used: Posted has one marker, so {"12", "13"} gives
  // the text with 12 only.
  return out;
}

// Rows come in table order, so don't index the result with a Text value; use the row's id, and
// Get(row.id) for its bytes. No conversion runs here, so the list can be read even when a text has
// no CP932 form, and a test can then name that row.
const std::vector<HostTextInfo>& HostText::All() { return Table(); }

}  // namespace nifsim
