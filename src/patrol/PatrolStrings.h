// String-table ids of the patrol's events: connecting, the log-in, the
// banner, the places the lists add or rename, and the end of a run.
#pragma once

#include "platform/Win32Types.h"

inline constexpr UINT IDS_CONNECTING_TO = 1061;     // "%1 に接続しています。..."
inline constexpr UINT IDS_NO_HOST_INFO = 1122;      // "%1 からﾎｽﾄ情報を取得できませんでした"
inline constexpr UINT IDS_NO_SERVICE_INFO = 1123;   // "%1 からｻｰﾋﾞｽ情報を取得できませんでした"
inline constexpr UINT IDS_LOGIN_FAILED = 1152;      // "ﾛｸﾞｲﾝできませんでした"
inline constexpr UINT IDS_BUSY = 16834;             // "話中でした"
inline constexpr UINT IDS_NO_CONNECTION = 16850;    // "接続できませんでした"
inline constexpr UINT IDS_MODEM_ERROR = 18203;      // "ﾓﾃﾞﾑでｴﾗｰが発生しました。..."
inline constexpr UINT IDS_ROOM_RENAMED = 18313;     // "電子会議名が '%1' に変更されました"
inline constexpr UINT IDS_ROOM_ADDED = 18314;       // "新しい電子会議 '%1' を追加しました"
inline constexpr UINT IDS_LIBRARY_RENAMED = 18315;  // "ﾗｲﾌﾞﾗﾘ名が '%1' に変更されました"
inline constexpr UINT IDS_LIBRARY_ADDED = 18316;    // "新しいﾗｲﾌﾞﾗﾘ '%1' を追加しました"
inline constexpr UINT IDS_PASSWORD_ERROR = 1036;  // "ﾊﾟｽﾜｰﾄﾞが間違っています" (in the store's texts)
inline constexpr UINT IDS_LOGOUT_TIME_MATCHES =
    1093;  // "実際の前回ﾛｸﾞｱｳﾄとQuorvelによる前回ﾛｸﾞｱｳﾄと時刻が一致しています。"
inline constexpr UINT IDS_LOGOUT_TIME_DIFFERS = 1094;  // "ﾛｸﾞｱｳﾄ時刻が一致していません。%1"
inline constexpr UINT IDS_LOGOUT_TIME_UNKNOWN = 1095;  // "前回自動巡回で終了していないので、..."
inline constexpr UINT IDS_HOST_TEXT_GARBLED = 1118;    // "通信ｴﾗｰによる文字落ちが発生したか、..."
inline constexpr UINT IDS_DOUBLE_LOGIN = 1151;         // "二重ﾛｸﾞｲﾝです"
inline constexpr UINT IDS_LOGIN_OK = 16858;            // "ﾛｸﾞｲﾝに成功しました"
inline constexpr UINT IDS_NEW_MAIL_ANNOUNCED = 16859;  // "新しいﾒｰﾙが届いています"
inline constexpr UINT IDS_LOGGED_OUT = 16860;          // "正常にﾛｸﾞｱｳﾄしました"
inline constexpr UINT IDS_PATROL_DONE = 16861;         // "自動巡回が終了しました"
inline constexpr UINT IDS_HOST_SILENT = 16867;  // "しばらくの間、文字を受信しませんでした。回線を切断します。"
inline constexpr UINT IDS_PATROL_STOPPED = 16873;     // "自動巡回が中断されました"
inline constexpr UINT IDS_CONNECT_CANCELLED = 16883;  // "接続は中止されました"
inline constexpr UINT IDS_LAST_LOGOUT_HOST = 64600;   // "実際の前回ﾛｸﾞｱｳﾄ: %s"
inline constexpr UINT IDS_LAST_LOGOUT_BOTH = 64601;  // "実際の前回ﾛｸﾞｱｳﾄ: %s, Quorvelによる前回ﾛｸﾞｱｳﾄ: %s"
