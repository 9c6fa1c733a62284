// The host's texts of sending mail, the sent-mail log and cancelling, as the
// CP932 bytes the host sends.
#pragma once

namespace sentmail {

// "行頭で/E"
inline constexpr char kTextEntry[] = "\x8ds\x93\xaa\x82\xc5/E";
// "修正"
inline constexpr char kEditMenu[] =
    "\x8f"
    "C\x90\xb3";
// "宛先"
inline constexpr char kKeyDestination[] = "\x88\xb6\x90\xe6";
// "題名"
inline constexpr char kKeySubject[] = "\x91\xe8\x96\xbc";
// "確認"
inline constexpr char kKeyConfirm[] =
    "\x8am\x94"
    "F";
// "送信"
inline constexpr char kKeySend[] = "\x91\x97\x90M";
// "削除"
inline constexpr char kKeyDelete[] = "\x8d\xed\x8f\x9c";
// "また"
inline constexpr char kKeyAgain[] = "\x82\xdc\x82\xbd";
// "送信日  受信日時      宛先ID        名前\r\n"
inline constexpr char kSentLogHeader[] =
    "\x91\x97\x90M\x93\xfa  \x8e\xf3\x90M\x93\xfa\x8e\x9e      \x88\xb6\x90\xe6ID        \x96\xbc\x91O\r\n";
// "編集処理 (1:圧縮"
inline constexpr char kCompactMenu[] = "\x95\xd2\x8fW\x8f\x88\x97\x9d (1:\x88\xb3\x8fk";
// "圧縮 (1:する"
inline constexpr char kCompactAsk[] = "\x88\xb3\x8fk (1:\x82\xb7\x82\xe9";
// "送信日　題名\r\n"
inline constexpr char kCancelHeader[] = "\x91\x97\x90M\x93\xfa\x81@\x91\xe8\x96\xbc\r\n";
// "\n＞"
inline constexpr char kPromptTopLine[] = "\n\x81\x84";
// "削除メッセージの入力"
inline constexpr char kCancelText[] =
    "\x8d\xed\x8f\x9c\x83\x81\x83"
    "b\x83Z\x81[\x83W\x82\xcc\x93\xfc\x97\xcd";
// "削除 (1:削除する"
inline constexpr char kCancelAsk[] = "\x8d\xed\x8f\x9c (1:\x8d\xed\x8f\x9c\x82\xb7\x82\xe9";
// "－削除完了－"
inline constexpr char kCancelDone[] = "\x81|\x8d\xed\x8f\x9c\x8a\xae\x97\xb9\x81|";
// "削除対象IDの入力"
inline constexpr char kCancelNextId[] = "\x8d\xed\x8f\x9c\x91\xce\x8f\xdbID\x82\xcc\x93\xfc\x97\xcd";
// "ファイル名"
inline constexpr char kFileName[] =
    "\x83t\x83@\x83"
    "C\x83\x8b\x96\xbc";

}  // namespace sentmail
