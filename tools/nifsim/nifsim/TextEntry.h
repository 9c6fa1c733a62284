// Text typed at the host (a post or a mail): lines until "/POST" (sent) or
// "/E" (abandoned). Leading "SUB:", "FROM:" and "RE:" lines fill the subject,
// sender and reply fields; every later line is body. Bounded in lines.
#pragma once

#include <string>
#include <vector>

namespace nifsim {

class Session;

class TextEntry {
 public:
  static constexpr size_t kMaxLines = 10000;

  struct Result {
    bool posted = false;
    std::string subject;
    std::string from;
    std::string re;
    std::vector<std::string> lines;
  };

  static Result Read(Session& s);
};

}  // namespace nifsim
