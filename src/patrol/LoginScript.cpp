#include "patrol/LoginScript.h"

#include "platform/Cp932.h"

std::vector<CLoginScript::Step> CLoginScript::Parse(std::string_view script) {
  std::vector<Step> steps;
  size_t i = 0;
  while (i < script.size()) {
    const char c = script[i];
    if (c == '\'') {
      steps.push_back({Step::Kind::send, "\r"});
      ++i;
    } else if (c == '*') {
      steps.push_back({Step::Kind::pause, {}, kPauseMs});
      ++i;
    } else if (c == '\n') {
      ++i;
    } else if (c == '[') {
      // The closing bracket, never the trail byte of a pair.
      size_t j = i + 1;
      while (j < script.size() && script[j] != ']') j += qv::Cp932CharLength(script, j);
      if (j >= script.size()) break;  // no closing bracket: the rest is skipped
      steps.push_back({Step::Kind::wait, std::string(script.substr(i + 1, j - i - 1))});
      i = j + 1;
    } else {
      // A pair goes out whole; a lead byte at the very end alone.
      const size_t n = qv::IsDBCSLeadByte(c) && i + 1 < script.size() ? 2 : 1;
      steps.push_back({Step::Kind::send, std::string(script.substr(i, n))});
      i += n;
    }
  }
  return steps;
}
