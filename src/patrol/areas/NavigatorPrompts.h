// The host prompts of moving between places, the password change and the
// forum directory, as the CP932 bytes the host sends.
#pragma once

namespace navprompt {

// "\n＞"
inline constexpr char kTop[] = "\n\x81\x84";
// "\r\n＞"
inline constexpr char kTopCrLf[] = "\r\n\x81\x84";
// "\nFORUM>"
inline constexpr char kForum[] = "\nFORUM>";
// "\r\nFORUM>"
inline constexpr char kForumCrLf[] = "\r\nFORUM>";
// "3:入会手続き\r\n＞"
inline constexpr char kJoinMenu[] = "3:\x93\xfc\x89\xef\x8e\xe8\x91\xb1\x82\xab\r\n\x81\x84";
// "\r\nmore>"
inline constexpr char kMoreCrLf[] = "\r\nmore>";
// "\r\n続き (改行で表示　E:終了)"
inline constexpr char kTsuzukiCrLf[] =
    "\r\n\x91\xb1\x82\xab (\x89\xfc\x8ds\x82\xc5\x95\x5c\x8e\xa6\x81@E:\x8fI\x97\xb9)";
// "＞"
inline constexpr char kGt[] = "\x81\x84";
// "\n番号　発言 (未読)"
inline constexpr char kPatioRoomList[] = "\n\x94\xd4\x8d\x86\x81@\x94\xad\x8c\xbe (\x96\xa2\x93\xc7)";
// "\n同意しますか (1: 同意する  2: しない)"
inline constexpr char kPatioAgreement[] =
    "\n\x93\xaf\x88\xd3\x82\xb5\x82\xdc\x82\xb7\x82\xa9 (1: \x93\xaf\x88\xd3\x82\xb7\x82\xe9  2: "
    "\x82\xb5\x82\xc8\x82\xa2)";
// "\n◆パスワードが間違っています◆"
inline constexpr char kWrongPassword[] =
    "\n\x81\x9f\x83p\x83X\x83\x8f\x81[\x83h\x82\xaa\x8a\xd4\x88\xe1\x82\xc1\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x81\x9f";
// "\nmore>"
inline constexpr char kMore[] = "\nmore>";
// "\n続き (改行で表示　E:終了)"
inline constexpr char kTsuzuki[] = "\n\x91\xb1\x82\xab (\x89\xfc\x8ds\x82\xc5\x95\x5c\x8e\xa6\x81@E:\x8fI\x97\xb9)";
// "\nあなたはパティオを設定していません (1: 設定する  2: しない)"
inline constexpr char kPatioNotSetUp[] =
    "\n\x82\xa0\x82\xc8\x82\xbd\x82\xcd\x83p\x83"
    "e\x83"
    "B\x83I\x82\xf0\x90\xdd\x92\xe8\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1 (1: "
    "\x90\xdd\x92\xe8\x82\xb7\x82\xe9  2: \x82\xb5\x82\xc8\x82\xa2)";
// "\n："
inline constexpr char kColon[] =
    "\n\x81"
    "F";
// "\nHP>"
inline constexpr char kHomeParty[] = "\nHP>";
// "\nあなたはまだHome Partyを設定していません。 (1:設定する  2:しない)"
inline constexpr char kHomePartyNotSetUp[] =
    "\n\x82\xa0\x82\xc8\x82\xbd\x82\xcd\x82\xdc\x82\xbeHome "
    "Party\x82\xf0\x90\xdd\x92\xe8\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1\x81"
    "B (1:\x90\xdd\x92\xe8\x82\xb7\x82\xe9  2:\x82\xb5\x82\xc8\x82\xa2)";
// "パスワード\r\n："
inline constexpr char kPasswordQuestion[] =
    "\x83p\x83X\x83\x8f\x81[\x83h\r\n\x81"
    "F";
// "："
inline constexpr char kBareColon[] =
    "\x81"
    "F";
// "氏名"
inline constexpr char kName[] = "\x8e\x81\x96\xbc";
// "確認"
inline constexpr char kConfirm[] =
    "\x8am\x94"
    "F";
// "登録"
inline constexpr char kRegister[] = "\x93o\x98^";
// "－登録完了－"
inline constexpr char kRegistered[] = "\x81|\x93o\x98^\x8a\xae\x97\xb9\x81|";
// "\nCCS(N)>"
inline constexpr char kRoomN[] = "\nCCS(N)>";
// "\nCCS(P)>"
inline constexpr char kRoomP[] = "\nCCS(P)>";
// "\n－この会議室はリードオンリーです－\r\nCCS(N)>"
inline constexpr char kReadOnlyN[] =
    "\n\x81|\x82\xb1\x82\xcc\x89\xef\x8b"
    "c\x8e\xba\x82\xcd\x83\x8a\x81[\x83h\x83I\x83\x93\x83\x8a\x81[\x82\xc5\x82\xb7\x81|\r\nCCS(N)>";
// "\n－この会議室はリードオンリーです－\r\nCCS(P)>"
inline constexpr char kReadOnlyP[] =
    "\n\x81|\x82\xb1\x82\xcc\x89\xef\x8b"
    "c\x8e\xba\x82\xcd\x83\x8a\x81[\x83h\x83I\x83\x93\x83\x8a\x81[\x82\xc5\x82\xb7\x81|\r\nCCS(P)>";
// "\nPATIO(N)>"
inline constexpr char kPatioRoomN[] = "\nPATIO(N)>";
// "\nPATIO(P)>"
inline constexpr char kPatioRoomP[] = "\nPATIO(P)>";
// "\nLIB>"
inline constexpr char kLibrary[] = "\nLIB>";
// "\nMAIL>"
inline constexpr char kMail[] = "\nMAIL>";
// "今週のお知らせ    NEW\r\n"
inline constexpr char kWeeklyNew[] = "\x8d\xa1\x8fT\x82\xcc\x82\xa8\x92m\x82\xe7\x82\xb9    NEW\r\n";
// "－現在情報はありません－"
inline constexpr char kNoNews[] =
    "\x81|\x8c\xbb\x8d\xdd\x8f\xee\x95\xf1\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81|";
// "\n記事削除"
inline constexpr char kDeleteQuestion[] = "\n\x8bL\x8e\x96\x8d\xed\x8f\x9c";
// "＜"
inline constexpr char kTitleOpen[] = "\x81\x83";
// "＞    "
inline constexpr char kTitleClose[] = "\x81\x84    ";
// "現パスワード"
inline constexpr char kCurrentPassword[] = "\x8c\xbb\x83p\x83X\x83\x8f\x81[\x83h";
// "新パスワード"
inline constexpr char kNewPassword[] = "\x90V\x83p\x83X\x83\x8f\x81[\x83h";
// "パスワードは変更されました"
inline constexpr char kPasswordChanged[] =
    "\x83p\x83X\x83\x8f\x81[\x83h\x82\xcd\x95\xcf\x8dX\x82\xb3\x82\xea\x82\xdc\x82\xb5\x82\xbd";
// "情報数"
inline constexpr char kEntryCount[] = "\x8f\xee\x95\xf1\x90\x94";
// "掲載数："
inline constexpr char kPosted[] =
    "\x8c"
    "f\x8d\xda\x90\x94\x81"
    "F";
// "。＞"
inline constexpr char kMaruGt[] =
    "\x81"
    "B\x81\x84";
// "\nnext>"
inline constexpr char kNext[] = "\nnext>";
// "。\r\n"
inline constexpr char kMaruCrLf[] =
    "\x81"
    "B\r\n";

}  // namespace navprompt
