// A read-only profile file in the manner of GetPrivateProfileString: parsed
// once when loaded, then looked up as often as needed. Section and key names
// compare without regard to ASCII case; a key given twice in one section
// counts where it first stands; values keep their bytes (CP932) and are cut
// to the caller's buffer. A missing or unreadable file holds nothing.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace qv {

class IniFile {
 public:
  IniFile() = default;
  // Reads and parses path; false when it cannot be read (then empty).
  bool Load(const std::string& path);
  // The same from text in memory.
  void Parse(std::string_view text);

  // The value, or defaultValue when the section or key is missing; at most
  // size - 1 bytes (a buffer of size bytes with its NUL).
  std::string GetString(std::string_view section, std::string_view key, std::string_view defaultValue = {},
                        size_t size = kDefaultSize) const;
  bool Has(std::string_view section, std::string_view key) const;
  bool IsLoaded() const { return loaded_; }

  static constexpr size_t kDefaultSize = 256;

 private:
  static std::string Fold(std::string_view name);

  bool loaded_ = false;
  std::map<std::string, std::map<std::string, std::string>> sections_;
};

}  // namespace qv
