/*
 * Collects bytes into a line, and at its end matches the trimmed text against the known words.
 * Push keeps the partial line and the overflow mark between calls; Classify keeps nothing and can
 * be used alone.
 */
#include "platform/telephony/ResultWordReader.h"

namespace qv {
namespace {

bool IsPad(char c) { return c == ' ' || c == '\t' || c == '\0'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsPad(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsPad(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

ResultWord ResultWordReader::Classify(std::string_view line) {
  std::string_view s = Trim(line);
  struct Entry {
    std::string_view text;
    ResultWord word;
  };
  static constexpr Entry kExact[] = {
      {"OK", ResultWord::ok},
      {"RING", ResultWord::ring},
      {"NO CARRIER", ResultWord::noCarrier},
      {"ERROR", ResultWord::error},
      {"NO DIALTONE", ResultWord::noDialtone},
      {"NO DIAL TONE", ResultWord::noDialtone},
      {"BUSY", ResultWord::busy},
      {"NO ANSWER", ResultWord::noAnswer},
      {"FORBIDDEN", ResultWord::forbidden},
      {"DELAYED", ResultWord::delayed},
  };
  for (const Entry& e : kExact) {
    if (s == e.text) return e.word;
  }
  constexpr std::string_view kConnect = "CONNECT";
  // "CONNECT 9600" matches, "CONNECTED" does not: the word must end there or be followed by a
  // space.
  if (s.substr(0, kConnect.size()) == kConnect && (s.size() == kConnect.size() || s[kConnect.size()] == ' '))
    return ResultWord::connect;
  return ResultWord::none;
}

ResultWord ResultWordReader::Push(char c) {
  if (c != '\r' && c != '\n') {
    if (overflow_) return ResultWord::none;
    // 128 characters fit; the 129th discards the line, and the rest is skipped until a CR or LF,
    // so the tail of a long line cannot pass for a word.
    if (line_.size() >= kMaxLine) {
      overflow_ = true;
      line_.clear();
      return ResultWord::none;
    }
    line_ += c;
    return ResultWord::none;
  }
  bool wasOverflow = overflow_;
  overflow_ = false;
  // With CR LF the CR ends the line, and the LF finds it empty and yields nothing.
  if (wasOverflow || line_.empty()) {
    line_.clear();
    return ResultWord::none;
  }
  ResultWord w = Classify(line_);
  if (w != ResultWord::none) last_ = std::string(Trim(line_));
  line_.clear();
  return w;
}

// The last matched line is kept.
void ResultWordReader::Reset() {
  line_.clear();
  overflow_ = false;
}

}  // namespace qv
