// String-table ids of the events of moving between places, the password
// change and the forum directory.
#pragma once

#include "platform/Win32Types.h"

inline constexpr UINT IDS_FILE_OPEN_FAILED = 1025;  // "%1 がｵｰﾌﾟﾝできません" (in the store's texts)
inline constexpr UINT IDS_FILE_WRITE_FAILED = 1032;  // "%1 ﾌｧｲﾙの書き込みに失敗しました" (in the store's texts)
inline constexpr UINT IDS_FORUM_ENTERED = 16868;       // "ﾌｫｰﾗﾑ '%1' へ移動しました"
inline constexpr UINT IDS_PATIO_ENTERED = 16869;       // "ﾊﾟﾃｨｵ '%1' へ移動しました"
inline constexpr UINT IDS_HOME_PARTY_ENTERED = 16870;  // "ﾎｰﾑ ﾊﾟｰﾃｨｰ '%1' へ移動しました"
inline constexpr UINT IDS_MAIL_ENTERED = 16871;        // "ﾒｰﾙへ移動しました"
inline constexpr UINT IDS_FORUM_UNREACHABLE = 16874;   // "ﾌｫｰﾗﾑ '%1' へ移動できませんでした"
inline constexpr UINT IDS_PATIO_UNREACHABLE = 16875;   // "ﾊﾟﾃｨｵ '%1' へ移動できませんでした"
inline constexpr UINT IDS_HOME_PARTY_UNREACHABLE = 16876;  // "ﾎｰﾑ ﾊﾟｰﾃｨｰ '%1' へ移動できませんでした"
inline constexpr UINT IDS_ROOM_UNREACHABLE = 16881;     // "電子会議 '%1' へ移動できませんでした"
inline constexpr UINT IDS_LIBRARY_UNREACHABLE = 16882;  // "ﾗｲﾌﾞﾗﾘ '%1' へ移動できませんでした"
inline constexpr UINT IDS_PASSWORD_CHANGE_FAILED = 18300;  // "ﾊﾟｽﾜｰﾄﾞの変更に失敗しました"
inline constexpr UINT IDS_PASSWORD_CHANGED = 18301;        // "ﾊﾟｽﾜｰﾄﾞの変更に成功しました"
inline constexpr UINT IDS_FORUM_SHORT_NAME_CHANGED = 18312;  // "ﾌｫｰﾗﾑの略名が '%1' に変更されています。"
