// String-table ids of the line's messages and events.
#pragma once

#include "platform/Win32Types.h"

inline constexpr UINT IDS_LOG_WRITE_FAILED = 1032;      // "%1 ﾌｧｲﾙの書き込みに失敗しました" (in the store's texts)
inline constexpr UINT IDS_PORT_OPEN_FAILED = 1033;      // "通信ﾎﾟｰﾄがｵｰﾌﾟﾝできません"
inline constexpr UINT IDS_PORT_SETTINGS_FAILED = 1034;  // "通信条件の設定に失敗しました"
inline constexpr UINT IDS_PORT_NOT_GIVEN = 1049;        // "ﾎﾟｰﾄを指定してください。"
inline constexpr UINT IDS_WRITE_FAILED = 1051;          // "通信書き込み中に致命的なｴﾗｰ ..."
inline constexpr UINT IDS_CLEAR_TERMINAL = 1054;        // "本当にﾀｰﾐﾅﾙのﾛｸﾞを消去してもよろしいですか?"
inline constexpr UINT IDS_CONNECTED = 16832;            // "正常に接続しました"
inline constexpr UINT IDS_LINE_LOST = 16833;            // "回線が切断されました"
inline constexpr UINT IDS_BELL = 16845;                 // "ﾋﾞｰﾌﾟ音を受信しました"
inline constexpr UINT IDS_BREAK_SENT = 16846;           // "ﾌﾞﾚｰｸ信号を送信しました"
inline constexpr UINT IDS_HANGING_UP = 16880;           // "回線を切断しています"
inline constexpr UINT IDS_LOG_OPEN_FAILED = 18224;      // "%1\nのﾛｸﾞ用のﾌｧｲﾙがｵｰﾌﾟﾝできませんでした。..."
inline constexpr UINT IDS_ROOM_RENAMED = 18313;         // "電子会議名が '%1' に変更されました"
inline constexpr UINT IDS_ROOM_ADDED = 18314;           // "新しい電子会議 '%1' を追加しました"
inline constexpr UINT IDS_LIBRARY_RENAMED = 18315;      // "ﾗｲﾌﾞﾗﾘ名が '%1' に変更されました"
inline constexpr UINT IDS_LIBRARY_ADDED = 18316;        // "新しいﾗｲﾌﾞﾗﾘ '%1' を追加しました"
// The patrol run.
inline constexpr UINT IDS_PASSWORD_ERROR = 1036;        // "ﾊﾟｽﾜｰﾄﾞが間違っています" (in the store's texts)
inline constexpr UINT IDS_LOGOUT_TIME_MATCHES = 1093;   // "実際の前回ﾛｸﾞｱｳﾄとQuorvelによる前回ﾛｸﾞｱｳﾄと時刻が一致しています。"
inline constexpr UINT IDS_LOGOUT_TIME_DIFFERS = 1094;   // "ﾛｸﾞｱｳﾄ時刻が一致していません。%1"
inline constexpr UINT IDS_LOGOUT_TIME_UNKNOWN = 1095;   // "前回自動巡回で終了していないので、..."
inline constexpr UINT IDS_HOST_TEXT_GARBLED = 1118;     // "通信ｴﾗｰによる文字落ちが発生したか、..."
inline constexpr UINT IDS_DOUBLE_LOGIN = 1151;          // "二重ﾛｸﾞｲﾝです"
inline constexpr UINT IDS_LOGIN_FAILED = 1152;          // "ﾛｸﾞｲﾝできませんでした"
inline constexpr UINT IDS_LOGIN_OK = 16858;             // "ﾛｸﾞｲﾝに成功しました"
inline constexpr UINT IDS_NEW_MAIL_ANNOUNCED = 16859;   // "新しいﾒｰﾙが届いています"
inline constexpr UINT IDS_LOGGED_OUT = 16860;           // "正常にﾛｸﾞｱｳﾄしました"
inline constexpr UINT IDS_PATROL_DONE = 16861;          // "自動巡回が終了しました"
inline constexpr UINT IDS_HOST_SILENT = 16867;          // "しばらくの間、文字を受信しませんでした。回線を切断します。"
inline constexpr UINT IDS_PATROL_STOPPED = 16873;       // "自動巡回が中断されました"
inline constexpr UINT IDS_CONNECT_CANCELLED = 16883;    // "接続は中止されました"
inline constexpr UINT IDS_LAST_LOGOUT_HOST = 64600;     // "実際の前回ﾛｸﾞｱｳﾄ: %s"
inline constexpr UINT IDS_LAST_LOGOUT_BOTH = 64601;     // "実際の前回ﾛｸﾞｱｳﾄ: %s, Quorvelによる前回ﾛｸﾞｱｳﾄ: %s"
