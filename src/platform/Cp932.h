// Code page 932 (Shift-JIS) byte rules and conversions to and from UTF-8.
// The lead-byte test is a fixed table and never looks at the process locale.
// Stored text is never round-tripped through UTF-8: the conversions serve
// display, logs, dumps and file names only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// 0x81-0x9F and 0xE0-0xFC start a two-byte character.
constexpr bool IsDBCSLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool IsDBCSLeadByte(char b) { return IsDBCSLeadByte(static_cast<unsigned char>(b)); }
// Bytes of the character that starts at p (p < s.size()): a lead byte takes
// the next byte with it when there is one.
constexpr size_t Cp932CharLength(std::string_view s, size_t p) {
  return IsDBCSLeadByte(s[p]) && p + 1 < s.size() ? 2 : 1;
}

// Lenient: invalid and unmapped bytes (a dangling lead byte included) become U+FFFD.
// Never fails; the result is valid UTF-8.
std::string Cp932ToUtf8(std::string_view cp932);

// Strict: nullopt on the first byte that does not convert; *badOffset gets its offset.
std::optional<std::string> Cp932ToUtf8Strict(std::string_view cp932, size_t* badOffset = nullptr);
std::optional<std::string> Utf8ToCp932Strict(std::string_view utf8, size_t* badOffset = nullptr);

// Lenient: a character with no CP932 form (or invalid UTF-8) becomes '?';
// *replaced is set when that happened.
std::string Utf8ToCp932(std::string_view utf8, bool* replaced = nullptr);

}  // namespace qv
