// The host prompts of the announcements, the bulletin board and the home
// parties, as the CP932 bytes the host sends.
#pragma once

namespace boardprompt {

// "題名\r\n"
inline constexpr char kTitleHeader[] = "\x91\xe8\x96\xbc\r\n";
// "\nお知らせ"
inline constexpr char kNoticeMenu[] = "\n\x82\xa8\x92m\x82\xe7\x82\xb9";
// "\nFORUM>"
inline constexpr char kForum[] = "\nFORUM>";
// "＞"
inline constexpr char kGt[] = "\x81\x84";
// "\n＞"
inline constexpr char kTop[] = "\n\x81\x84";
// "more>"
inline constexpr char kMore[] = "more>";
// "next>"
inline constexpr char kNext[] = "next>";
// "BBS>"
inline constexpr char kBbs[] = "BBS>";
// "\nBBS>"
inline constexpr char kBbsLine[] = "\nBBS>";
// "\n◆"
inline constexpr char kDiamondLine[] = "\n\x81\x9f";
// "◆"
inline constexpr char kDiamond[] = "\x81\x9f";
// "◆番号又はコマンドを入力してください◆"
inline constexpr char kBoardRefusal[] =
    "\x81\x9f\x94\xd4\x8d\x86\x96\x94\x82\xcd\x83R\x83}"
    "\x83\x93\x83h\x82\xf0\x93\xfc\x97\xcd\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x9f";
// "HP>"
inline constexpr char kHp[] = "HP>";
// "\nHP>"
inline constexpr char kHpLine[] = "\nHP>";
// "ハンドルネームとタイトル"
inline constexpr char kHandleAndTitle[] =
    "\x83n\x83\x93\x83h\x83\x8b\x83l\x81[\x83\x80\x82\xc6\x83^\x83"
    "C\x83g\x83\x8b";
// "確認"
inline constexpr char kConfirm[] =
    "\x8am\x94"
    "F";
// "\n："
inline constexpr char kColonLine[] =
    "\n\x81"
    "F";
// "終了は行頭で/E)"
inline constexpr char kTextEntry[] = "\x8fI\x97\xb9\x82\xcd\x8ds\x93\xaa\x82\xc5/E)";
// "\n◆番号の選択に誤りがあります◆"
inline constexpr char kBadNumber[] =
    "\n\x81\x9f\x94\xd4\x8d\x86\x82\xcc\x91I\x91\xf0\x82\xc9\x8c\xeb\x82\xe8\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb7"
    "\x81\x9f";
// "\n"
inline constexpr char kLf[] = "\n";

}  // namespace boardprompt
