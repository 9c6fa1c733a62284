// The texts of links once recognized: which link a cell of the shown line
// lies in, the library and file or message number a link names, and the
// status-bar and menu texts. Following a link is the message pane's work.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "textview/core/LinkScan.h"

struct LinkHit {
  std::string text;  // the link's bytes as shown
  int kind;          // ATTR_URL, ATTR_MAIL_ADDRESS, ATTR_MESSAGE_NUMBER or ATTR_LIBRARY_FILE
};

// The link whose run holds the column of the shown line (tabs expanded, not
// upper-cased) that the runs were made from; none off the links.
std::optional<LinkHit> LinkAt(std::string_view line, const LineRuns& runs, int column);

struct LibraryReference {
  int library;
  int file;
};

// "DL#" or "LIB#" (in any case), the library number, "-" and the file
// number. Numbers are decimal digits, from 1 to 2^31 - 1; anything else is none.
std::optional<LibraryReference> ParseLibraryReference(std::string_view text);

// "#" and a message number from 1 to 2^31 - 1; anything else is none.
std::optional<int> ParseMessageNumber(std::string_view text);

// The link with what a click does to it (" を表示" for a URL, and so on);
// empty for an attribute that is no link.
std::string LinkStatusText(std::string_view text, int kind);
// The label of the copy command for the link.
std::string LinkCopyLabel(std::string_view text);
