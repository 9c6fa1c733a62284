// A fresh folder under TMPDIR for one test, removed with everything in it
// afterwards. It also points QUORVEL_CONFIG_DIR into itself so no test touches
// the user's settings.
#pragma once

#include <string>

namespace qvtest {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string oldConfig_;
  bool hadConfig_ = false;
};

// Whole-file helpers for fixtures.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// UTF-8 source text to CP932 bytes (strict; fails the test on an unmappable text).
std::string Sjis(const char* utf8);

}  // namespace qvtest
