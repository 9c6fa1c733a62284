// A scratch folder and a 20 MB composition text of 200,000 lines for the
// composition file, template and undo benches.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>

#include "TextModelBenchData.h"

namespace compbench {

inline std::string ScratchFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorvel-bench-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

// Removes the folder when the bench ends.
struct FolderGuard {
  std::string path;
  ~FolderGuard() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

// 200,000 lines of about 100 bytes.
inline std::vector<std::string> Lines() { return textbench::MakeParagraphs(20u << 20, 60, 140); }

inline std::string Joined(const std::vector<std::string>& lines, const char* separator) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += separator;
    text += lines[i];
  }
  return text;
}

}  // namespace compbench
