// A text line source over CP932 lines written in UTF-8 in the test source and
// converted strictly, so that a line the test cannot spell fails loudly.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/Cp932.h"
#include "textview/core/TextGrid.h"

namespace qvtest {

inline std::string Sjis(std::string_view utf8) {
  auto bytes = qv::Utf8ToCp932Strict(utf8);
  EXPECT_TRUE(bytes.has_value()) << "no CP932 form: " << utf8;
  return bytes.value_or(std::string());
}

class VectorLineSource : public qvtext::TextLineSource {
 public:
  VectorLineSource() = default;
  // Each line from UTF-8; raw byte lines go through `lines` directly.
  static VectorLineSource FromUtf8(std::initializer_list<std::string_view> utf8) {
    VectorLineSource s;
    for (auto u : utf8) s.lines.push_back(Sjis(u));
    return s;
  }
  std::string GetLine(int line) const override {
    return line >= 0 && line < static_cast<int>(lines.size()) ? lines[line] : std::string();
  }
  int GetLineCount() const override { return static_cast<int>(lines.size()); }
  std::vector<std::string> lines;
};

}  // namespace qvtest
