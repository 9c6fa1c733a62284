// String ids of the link texts; the texts are in resources/strings/links.txt.
#pragma once

#include "platform/Win32Types.h"

inline constexpr UINT IDS_LINK_SHOW_URL = 67100;      // " を表示"
inline constexpr UINT IDS_LINK_JUMP_NUMBER = 67101;   // " へｼﾞｬﾝﾌﾟ"
inline constexpr UINT IDS_LINK_RESERVE_MAIL = 67102;  // " へﾒｰﾙ予約"
inline constexpr UINT IDS_LINK_RESERVE_FILE = 67103;  // " をﾀﾞｳﾝﾛｰﾄﾞ予約"
inline constexpr UINT IDS_LINK_COPY = 67104;          // " をｺﾋﾟｰ"
