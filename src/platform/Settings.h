// The settings store that takes the place of the registry: sections of typed
// values (integer, string, binary) in one file, written atomically after each
// change. Strings are CP932 bytes, kept exactly.
//
// The program's file lives in $QUORVEL_CONFIG_DIR, else $XDG_CONFIG_HOME/Quorvel,
// else ~/.config/Quorvel.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qv {

class Settings {
 public:
  using Binary = std::vector<uint8_t>;
  using Value = std::variant<int64_t, std::string, Binary>;

  // An empty path keeps the values in memory only.
  explicit Settings(std::string filePath);

  // The program's settings (created on first use from the environment).
  static Settings& App();
  // The folder App() uses, created 0700 when missing.
  static std::string ConfigFolder();
  // Re-reads the environment for App() (tests change QUORVEL_CONFIG_DIR).
  static void ResetAppForTesting();

  int GetInt(const std::string& section, const std::string& key, int defaultValue) const;
  std::string GetString(const std::string& section, const std::string& key,
                        const std::string& defaultValue = {}) const;
  std::optional<Binary> GetBinary(const std::string& section, const std::string& key) const;
  bool Has(const std::string& section, const std::string& key) const;

  bool WriteInt(const std::string& section, const std::string& key, int value);
  bool WriteString(const std::string& section, const std::string& key, const std::string& value);
  bool WriteBinary(const std::string& section, const std::string& key, const void* data, size_t size);
  bool DeleteValue(const std::string& section, const std::string& key);
  bool DeleteSection(const std::string& section);
  // Runs f with saving held back: the writes made meanwhile (by any thread)
  // change the values at once and reach the file in one replace when f
  // returns. The answer is that save's (TRUE when nothing changed).
  bool Batch(const std::function<void()>& f);

  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(const std::string& section) const;

  const std::string& FilePath() const { return path_; }
  bool Reload();  // FALSE when the file exists but cannot be read or parsed

 private:
  bool SaveLocked();
  bool LoadLocked();
  bool EndBatch();

  std::string path_;
  mutable std::mutex mutex_;
  int batchDepth_ = 0;
  bool batchDirty_ = false;
  std::map<std::string, std::map<std::string, Value>> sections_;
};

}  // namespace qv
