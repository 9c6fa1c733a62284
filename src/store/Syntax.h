// Syntax tests of user IDs, service passwords and forum short names, the dial
// string and the number-range text of host commands.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Win32Types.h"

// Message the callers of IsValidServicePassword show when it fails.
inline constexpr UINT IDS_BAD_SERVICE_PASSWORD = 18304;

BOOL IsValidUserID(std::string_view id);
BOOL IsValidServicePassword(std::string_view password);
// Shows message 1150 (exclamation icon) and answers FALSE when the name fails.
BOOL IsValidForumShortName(std::string_view name);
// The same test without the message box: digits and capitals only.
bool IsForumShortNameSyntax(std::string_view name);
// A patio's or home party's id becomes its file names and the command that
// enters it: 1 to 8 bytes of printable ASCII without '/', '\\' and '.'.
bool IsPatioIdSyntax(std::string_view id);

// nullopt when an input holds CR, LF or NUL (the text becomes part of a modem command).
std::optional<std::string> BuildDialNumber(std::string_view number, std::string_view areaCode, std::string_view prefix,
                                           std::string_view ownAreaCode);
std::string FormatNumberRanges(const int* numbers, int count);
