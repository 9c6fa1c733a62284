// CP932 (Shift-JIS) conversions for the simulated host: fixture and host texts
// are written in UTF-8 and turned into wire bytes once; wire bytes are turned
// back into UTF-8 only for display (transcripts, --utf8) and pattern matching.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nifsim {

class Cp932 {
 public:
  // 0x81-0x9F and 0xE0-0xFC start a two-byte character.
  static constexpr bool IsLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

  // Strict: nullopt when a character has no CP932 form or the input is not UTF-8;
  // *badOffset then holds the byte offset of the first bad character.
  static std::optional<std::string> FromUtf8(std::string_view utf8, size_t* badOffset = nullptr);

  // Strict conversion that throws std::runtime_error naming the text.
  static std::string FromUtf8OrThrow(std::string_view utf8);

  // Lenient: every byte that does not convert becomes "\xNN" (four ASCII characters).
  static std::string ToUtf8(std::string_view cp932);

  // Lenient UTF-8 to CP932 for a person's terminal: unmappable characters become '?'.
  static std::string FromUtf8Lenient(std::string_view utf8);
};

}  // namespace nifsim
