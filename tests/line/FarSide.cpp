/*
 * Plays the remote end of the fake port. The port's write hook hands over each chunk; OnWrite
 * gathers the bytes into lines ending in CR, records them, looks up a reply and feeds it back as
 * received input before the write returns. The object's own mutex guards the script, the answers
 * and the records, and it is released before the port is called.
 */
#include "FarSide.h"

#include <algorithm>

namespace linetest {

FarSide::FarSide(std::shared_ptr<FakePortState> port, Rule rule, bool echo)
    : port_(std::move(port)), echo_(echo), rule_(std::move(rule)) {
  std::lock_guard<std::mutex> lock(port_->mutex);
  // The hook holds a plain this pointer, so the destructor has to clear it. It is set under the
  // port's mutex because Write copies it under that mutex.
  port_->onWrite = [this](const std::string& bytes) { OnWrite(bytes); };
}

FarSide::~FarSide() {
  std::lock_guard<std::mutex> lock(port_->mutex);
  port_->onWrite = nullptr;
}

void FarSide::Script(std::vector<FarStep> steps) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_ = std::move(steps);
  cursor_ = 0;
}

std::string FarSide::Unused() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (cursor_ >= script_.size()) return "";
  const FarStep& s = script_[cursor_];
  return (s.kind == FarStep::Kind::client ? "Client(" : "Host(") + s.bytes + ")";
}

void FarSide::SetAnswer(const std::string& line, const std::string& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_[line] = reply;
}

void FarSide::RemoveAnswer(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.erase(line);
}

void FarSide::SetRule(Rule rule) {
  std::lock_guard<std::mutex> lock(mutex_);
  rule_ = std::move(rule);
}

void FarSide::DropAt(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  dropAt_.push_back(line);
}

void FarSide::Send(const std::string& bytes) { port_->Feed(bytes); }

std::vector<std::string> FarSide::Taken() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return taken_;
}

std::vector<std::string> FarSide::Commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> commands;
  // OnWrite stores a line only once its CR has come, so there is always one character to cut.
  for (const std::string& line : taken_) commands.push_back(line.substr(0, line.size() - 1));
  return commands;
}

// The caller holds mutex_, and the rule runs under it too, so a rule must not call back into
// methods that lock it. With the steps Client("A\r"), Host("x"), Host("y"), Client("B\r"), the
// line "A\r" returns "xy" and leaves the cursor at 3. A line that does not match the next step
// leaves the cursor alone and falls through to the answers.
std::optional<std::string> FarSide::AnswerLocked(const std::string& line) {
  if (cursor_ < script_.size() && script_[cursor_].kind == FarStep::Kind::client && script_[cursor_].bytes == line) {
    std::string out;
    for (++cursor_; cursor_ < script_.size() && script_[cursor_].kind == FarStep::Kind::host; ++cursor_) {
      out += script_[cursor_].bytes;
    }
    return out;
  }
  const auto answer = answers_.find(line.substr(0, line.size() - 1));
  if (answer != answers_.end()) return answer->second;
  if (rule_) return rule_(line);
  return std::nullopt;
}

void FarSide::OnWrite(const std::string& bytes) {
  std::string out;
  bool drop = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const char c : bytes) {
      // Kept between calls, so a command split over several writes still becomes one line.
      pending_ += c;
      if (c != '\r') {
        if (echo_) out += c;
        continue;
      }
      if (echo_) out += "\r\n";
      const std::string line = pending_;
      pending_.clear();
      taken_.push_back(line);
      if (std::optional<std::string> answer = AnswerLocked(line)) out += *answer;
      if (std::find(dropAt_.begin(), dropAt_.end(), line.substr(0, line.size() - 1)) != dropAt_.end()) {
        drop = true;
        // The rest of the chunk after the dropping line is neither echoed nor recorded.
        break;
      }
    }
  }
  // The reply goes in before the hang-up, so the last bytes are already in the input when the
  // carrier falls.
  if (!out.empty()) port_->Feed(out);
  if (drop) port_->HangUp();
}

}  // namespace linetest
