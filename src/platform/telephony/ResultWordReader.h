// Picks the modem's result words out of what it sends while it is in command
// mode: one byte at a time, a word only when a whole line holds it, so a word
// split across reads still counts and noise around it does not. It knows
// nothing of call states; the line's engine maps the words.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

enum class ResultWord {
  none,
  ok,
  connect,  // "CONNECT", alone or followed by a blank and more (the speed)
  ring,
  noCarrier,
  error,
  noDialtone,  // "NO DIALTONE" or "NO DIAL TONE"
  busy,
  noAnswer,
  forbidden,
  delayed,
};

class ResultWordReader {
 public:
  // Longer lines are noise: they are dropped up to their end.
  static constexpr size_t kMaxLine = 128;

  // Takes one byte. At a CR or LF that ends a line holding a result word,
  // that word; else none.
  ResultWord Push(char c);
  // The line that gave the last word, without its end and outer blanks.
  const std::string& lastLine() const { return last_; }
  // Forgets a partial line.
  void Reset();

  // The word a complete line stands for (blanks, tabs and NULs around it ignored).
  static ResultWord Classify(std::string_view line);

 private:
  std::string line_;
  std::string last_;
  bool overflow_ = false;
};

}  // namespace qv
