// The plainest possible answer to "which plain prompt ends first in this
// text": try every end position from the left and every prompt in index
// order. The matcher's tests and its fuzz target compare against it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

struct Match {
  int index = -1;       // -1: none
  size_t end = 0;       // bytes up to and including the prompt's last one
  std::string capture;  // the text before the prompt, at most 49,999 bytes
};

inline Match FirstPlainMatch(std::string_view text, const std::vector<std::string>& prompts) {
  for (size_t end = 1; end <= text.size(); ++end) {
    for (size_t j = 0; j < prompts.size(); ++j) {
      const std::string& p = prompts[j];
      if (p.empty() || p.size() > end) continue;
      if (text.substr(end - p.size(), p.size()) == p) {
        Match m;
        m.index = static_cast<int>(j);
        m.end = end;
        const size_t before = end - p.size();
        m.capture = std::string(text.substr(0, before < 49999 ? before : 49999));
        return m;
      }
    }
  }
  return {};
}

}  // namespace reference
