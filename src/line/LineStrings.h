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
inline constexpr UINT IDS_BPLUS_STARTED = 16855;        // "ﾊﾞｲﾅﾘ転送が開始しました"
inline constexpr UINT IDS_BPLUS_ENDED = 16856;          // "ﾊﾞｲﾅﾘ転送が終了しました"
inline constexpr UINT IDS_BPLUS_PROGRESS = 16862;       // "%1 ﾊﾞｲﾄが転送されました" (in the store's texts)
inline constexpr UINT IDS_BPLUS_STATUS = 16863;         // "B Plus: %1"
inline constexpr UINT IDS_BPLUS_FILE_SIZE = 16864;      // "ﾌｧｲﾙの大きさ: %1 ﾊﾞｲﾄ"
inline constexpr UINT IDS_HANGING_UP = 16880;           // "回線を切断しています"
inline constexpr UINT IDS_LOG_OPEN_FAILED = 18224;      // "%1\nのﾛｸﾞ用のﾌｧｲﾙがｵｰﾌﾟﾝできませんでした。..."
inline constexpr UINT IDS_ROOM_RENAMED = 18313;         // "電子会議名が '%1' に変更されました"
inline constexpr UINT IDS_ROOM_ADDED = 18314;           // "新しい電子会議 '%1' を追加しました"
inline constexpr UINT IDS_LIBRARY_RENAMED = 18315;      // "ﾗｲﾌﾞﾗﾘ名が '%1' に変更されました"
inline constexpr UINT IDS_LIBRARY_ADDED = 18316;        // "新しいﾗｲﾌﾞﾗﾘ '%1' を追加しました"
