/*
 * Reads lines from the session's wire into a Result, matching commands and header names in upper
 * case but storing the text as typed.
 */
#include "nifsim/TextEntry.h"

#include "nifsim/Session.h"

namespace nifsim {

TextEntry::Result TextEntry::Read(Session& s) {
  Result r;
  bool header = true;
  // Only body lines count; at the limit the result returns unposted.
  while (r.lines.size() < kMaxLines) {
    std::string line = s.wire().readLine().bytes;
    std::string upper = UpperAscii(line);
    if (upper == "/POST") {
      r.posted = true;
      return r;
    }
    if (upper == "/E") return r;
    if (header) {
      if (upper.rfind("SUB:", 0) == 0) {
        r.subject = line.substr(4);
        continue;
      }
      if (upper.rfind("FROM:", 0) == 0) {
        r.from = line.substr(5);
        continue;
      }
      if (upper.rfind("RE:", 0) == 0) {
        r.re = line.substr(3);
        continue;
      }
    }
    // One body line, even an empty one, ends the header for good.
    header = false;
    r.lines.push_back(line);
  }
  return r;
}

}  // namespace nifsim
