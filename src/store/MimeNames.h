// MIME encoded words and the file names of MIME parts.
#pragma once

#include <string>
#include <string_view>

// Decodes every "=?ISO-2022-JP?B?...?=" word of text (the charset and the
// encoding letter in any case) to Shift-JIS. Any other "=?" loses those two
// bytes and keeps the rest.
void DecodeEncodedWords(std::string* out, std::string_view text);

// The file name of a MIME part from its header value (CP932): blanks, CR and
// LF left out, at most 259 bytes, encoded words decoded, trimmed, the name
// part only (no environment expansion), cleaned for a file name and trimmed
// again. Always one non-empty name component.
void DecodeMimeFileName(std::string* out, std::string_view value);
