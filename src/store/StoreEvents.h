// String ids of the events and messages the store's file work reports.
// The texts are in resources/strings/store.txt.
#pragma once

#include "platform/Win32Types.h"

inline constexpr UINT IDS_CANNOT_OPEN = 1025;         // "%1 がｵｰﾌﾟﾝできません"
inline constexpr UINT IDS_READ_FAILED = 1031;         // "%1 ﾌｧｲﾙの読み出しに失敗しました"
inline constexpr UINT IDS_WRITE_FAILED = 1032;        // "%1 ﾌｧｲﾙの書き込みに失敗しました"
inline constexpr UINT IDS_CLEAR_EVENT_LOG = 1059;     // the question of the clear command
inline constexpr UINT IDS_RENAME_FAILED = 1065;       // "ﾌｧｲﾙ名の変更に失敗しました"
inline constexpr UINT IDS_NOT_DURING_PATROL = 1075;   // not allowed during an auto patrol
inline constexpr UINT IDS_TRANSFER_PROGRESS = 16862;  // "%1 ﾊﾞｲﾄが転送されました"

// Project ids (50200-50299) for reports that have no number of their own.
inline constexpr UINT IDS_BODIES_BEYOND_END = 50200;  // %1: the body file
inline constexpr UINT IDS_BODY_FILE_FULL = 50201;     // %1: the body file
inline constexpr UINT IDS_BAD_PLACE_NAME = 50202;     // %1: the place id
inline constexpr UINT IDS_NO_FREE_NUMBER = 50203;     // %1: the name pattern
inline constexpr UINT IDS_PLACE_REFILED = 50204;      // %1: the place's title and its new id
