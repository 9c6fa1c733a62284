// A composition whose rows are its file's lines (CR LF apart): what the
// patrol sends of a reserved post, mail or upload description in the
// end-to-end tests, without the text editor's document.
#pragma once

#include <string>
#include <vector>

#include "store/ComposedDocument.h"
#include "support/TempDir.h"

namespace patroltest {

class FileComposition : public ComposedDocument {
 public:
  void OpenFromFile(const std::string& path) override {
    const std::string text = qvtest::ReadFileBytes(path);
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find("\r\n", at);
      if (end == std::string::npos) end = text.size();
      rows.push_back(text.substr(at, end - at));
      at = end + 2;
    }
  }
  int GetRowCount() const override { return static_cast<int>(rows.size()); }
  std::vector<std::string> GetRowSnapshot() const override { return rows; }
  bool IsEmpty() const override { return rows.empty(); }
  std::vector<std::string> rows;
};

}  // namespace patroltest
