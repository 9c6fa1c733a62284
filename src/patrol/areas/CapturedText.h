// Free texts captured from the host (the opening text of a place, the usage
// statement) kept as messages of a place: the cutting of a captured text is
// pure text work; storing adds a message only when the text differs from the
// last one kept there.
#pragma once

#include <string>
#include <string_view>

#include "platform/Win32Types.h"

class CItemArray;

// The title of a stored opening text.
inline constexpr char kOpeningTextTitle[] = "\xb5\xb0\xcc\xdf\xc6\xdd\xb8\xde\x20\xd2\xaf\xbe\xb0\xbc\xde";
// The title of a stored usage statement.
inline constexpr char kUsageStatementTitle[] = "\x97\x98\x97\x70\x97\xbf\x8b\xe0\x96\xbe\x8d\xd7";

// The text as it is kept. For a forum the one or two leading empty lines and
// the real-time conference status line with the line after it are cut out.
// Then, only when the text has more line ends than skipHead + skipTail, its
// first line goes when skipHead is above 0 and its last skipTail lines go
// (the text then ends with CR LF); otherwise it stays whole.
std::string CutCapturedText(std::string_view text, bool forum, int skipHead, int skipTail);

// Keeps an already cut text in list (a place's message list with its head
// record, body file open for writing): compared with the last captured text
// of the list (its last entry; for a home party its last entry of number 0),
// a changed text is appended as a new top-level message (number 0, title,
// time now, the patrol's number). The new index; -1 when nothing was added
// (an empty or an unchanged text); -3 when the body could not be written.
int StoreCapturedTextIn(CItemArray* list, std::string_view text, bool homeParty, const char* title, FILETIME now,
                        int patrol);
