// Decoders for the texts that arrive encoded in mail bodies: Base 64 and
// ISO-2022-JP (JIS) to Shift-JIS. Pure functions on byte strings; they read
// no settings and keep no state between calls.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Decodes Base 64 text into out. Blanks, tabs, CR and LF are skipped; any
// other byte outside the alphabet and '=' fails the whole text, and so does
// '=' in the first two places of a group (or in the third without the
// fourth). A group of four ending in '=' ends the data (two bytes, or one
// with "=="); fewer than four characters left over are ignored. Linear time. Returns the number of bytes, 0 on
// failure (out is then empty).
size_t DecodeBase64(std::string_view text, std::string* out);

// Converts ISO-2022-JP bytes to Shift-JIS. ESC $ B / ESC $ @ switch to the
// two-byte set, ESC ( B / J / H back to one byte, ESC ( I to the half-width
// katakana set until the next designation; SO and SI switch half-width
// katakana on and off. A pair cut short (by an escape, a line end or the end
// of the text) is dropped, so the output holds only whole pairs; a CR or LF
// in two-byte mode is kept and returns to one byte.
void JisToSjis(std::string* out, std::string_view in);
