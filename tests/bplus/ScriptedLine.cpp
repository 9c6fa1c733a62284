/*
 * Plays the script against the engine one wait at a time: Receive compares the output so far
 * through Check, then acts on the step at the cursor. Write only collects bytes, so a wrong byte
 * is noticed at the next Receive that finds pending_ empty, or in Finish. The first difference
 * stays in mismatch_ and stops further delivery. Finish belongs after the run, because it demands
 * the whole expected output.
 */
#include "bplus/ScriptedLine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qvtest {

std::string Hex(const std::string& bytes) {
  std::string out;
  // Two digits, a space and the terminating null fill these four bytes exactly.
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

ScriptedLine::ScriptedLine(std::vector<LineStep> script, bool telnet) : script_(std::move(script)), telnet_(telnet) {}

void ScriptedLine::Check() {
  while (cursor_ < script_.size() && script_[cursor_].kind == LineStep::Kind::client)
    expected_ += script_[cursor_++].bytes;
  if (!mismatch_.empty()) return;
  // With no host step left to wait for (the end, or an endless stream) the
  // engine may still be writing: so far it must have written a beginning of
  // what is expected; Finish compares the whole.
  bool forever = cursor_ < script_.size() && script_[cursor_].kind == LineStep::Kind::hostForever;
  bool open = !finishing_ && (cursor_ >= script_.size() || forever);
  std::string ahead = expected_;
  // The cursor stays on an endless step, so the loop at the top cannot take the client steps
  // behind it; their bytes are added to a copy, leaving expected_ for Finish.
  for (size_t k = cursor_ + 1; forever && k < script_.size(); ++k) ahead += script_[k].bytes;
  if (open ? written_.size() <= ahead.size() && ahead.compare(0, written_.size(), written_) == 0
           : written_ == expected_)
    return;
  size_t at = 0;
  while (at < written_.size() && at < expected_.size() && written_[at] == expected_[at]) ++at;
  // Begins the dump up to eight bytes early for context: a difference at byte 20 is shown from
  // byte 12.
  size_t from = at > 8 ? at - 8 : 0;
  mismatch_ = "before step " + std::to_string(cursor_) + ", output differs at byte " + std::to_string(at) +
              "\n  expected: " + Hex(expected_.substr(from, 48)) + "\n  written:  " + Hex(written_.substr(from, 48));
}

int ScriptedLine::Receive(char* buffer, int capacity, int) {
  ++receives;
  if (aborted_) return -1;
  if (pending_.empty()) {
    Check();
    if (!mismatch_.empty() || cursor_ >= script_.size()) return 0;
    LineStep& step = script_[cursor_];
    switch (step.kind) {
      case LineStep::Kind::host:
        // The cursor moves on before the bytes are read. A 10-byte step read with capacity 4
        // arrives as 4, 4 and 2, and Check runs only before the first part.
        pending_ = step.bytes;
        ++cursor_;
        break;
      case LineStep::Kind::hostForever: pending_ = step.bytes; break;
      case LineStep::Kind::silence: ++cursor_; return 0;
      case LineStep::Kind::abort:
        ++cursor_;
        aborted_ = true;
        return -1;
      case LineStep::Kind::client: break;
    }
  }
  int n = static_cast<int>(std::min<size_t>(pending_.size(), static_cast<size_t>(capacity)));
  std::memcpy(buffer, pending_.data(), static_cast<size_t>(n));
  pending_.erase(0, static_cast<size_t>(n));
  return n;
}

bool ScriptedLine::Write(const char* data, int count) {
  written_.append(data, static_cast<size_t>(count));
  return true;
}

void ScriptedLine::EndBinary(std::string* rest) {
  ended = true;
  *rest = pending_ + endRest;
  pending_.clear();
}

std::string ScriptedLine::Finish() {
  finishing_ = true;
  // Stepping past the endless step lets Check gather the client steps after it, and keeps it from
  // counting as undelivered below.
  if (cursor_ < script_.size() && script_[cursor_].kind == LineStep::Kind::hostForever) ++cursor_;
  Check();
  if (!mismatch_.empty()) return mismatch_;
  if (cursor_ < script_.size())
    return "the run ended before step " + std::to_string(cursor_) + " of " + std::to_string(script_.size());
  return {};
}

}  // namespace qvtest
