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
  std::string GetString(const std::string& section, const std::string& key, const std::string& defaultValue = {}) const;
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

  // Several processes share the file: a save takes an flock on the file's folder,
  // reads the file again and applies only the changes this object made since
  // its last save, so that one process's values never undo another's.

 private:
  using SectionMap = std::map<std::string, std::map<std::string, Value>>;
  // One change since the last save: a value set, a value deleted (no value)
  // or a section deleted (no key).
  struct Change {
    std::string section;
    std::optional<std::string> key;
    std::optional<Value> value;
  };
  static bool ParseFile(const std::string& path, SectionMap* out);
  void Record(const std::string& section, const std::string& key, const Value& value);
  bool SaveLocked();
  bool LoadLocked();
  bool EndBatch();

  std::string path_;
  mutable std::mutex mutex_;
  int batchDepth_ = 0;
  bool batchDirty_ = false;
  SectionMap sections_;
  std::vector<Change> changes_;
};

}  // namespace qv
