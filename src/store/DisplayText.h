// The text of a stored body as the query engine searches it: uuencoded blocks
// and non-text MIME parts are left out, and Base 64 ISO-2022-JP text (MIME
// text parts, or a whole mail marked for conversion) is decoded to Shift-JIS.
// A pure function of the body bytes and the entry's flags.
#pragma once

#include <string>
#include <string_view>

#include "platform/Win32Types.h"

// flags: the entry's flag word (ITEM_HAS_UUENCODE, ITEM_HAS_MIME and the
// conversion field are read); filePath: the entry's file path, which holds
// the MIME boundary when ITEM_HAS_MIME is set.
std::string MakeDisplayText(std::string_view raw, DWORD flags, std::string_view filePath);

// "begin", blanks, octal digits, a blank, more blanks and a name.
bool IsUuBeginText(std::string_view line);
