// A log-in script of an access network turned into the steps the log-in
// carries out: "'" sends a CR, "*" pauses 500 ms, "[text]" waits for the
// text, LF is ignored and every other character (a Shift-JIS pair whole) is
// sent as it stands. Without its closing "]" a wait ends the script.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CLoginScript {
 public:
  struct Step {
    enum class Kind { send, pause, wait };
    Kind kind;
    std::string text;  // the bytes to send or to wait for
    int ms = 0;        // of a pause
    bool operator==(const Step&) const = default;
  };
  static constexpr int kPauseMs = 500;

  static std::vector<Step> Parse(std::string_view script);
};
