// The scripted far end of the fake port: a modem and host that see each
// command line the client writes (up to its CR) and answer it, on the
// writing thread, from the first of: a dialogue table of Client()/Host()
// steps taken in order, fixed answers by line, and a rule. It can echo what
// is typed, drop the line after a given command, and send unprompted bytes.
// Connect and log-in tests give it a modem rule; patrol runs give it the
// host's answers; a short dialogue is best written as a table.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FakeCommPort.h"

namespace linetest {

struct FarStep {
  enum class Kind { client, host };
  Kind kind;
  std::string bytes;
};
// The next command line the client must write, CR included.
inline FarStep Client(std::string line) { return {FarStep::Kind::client, std::move(line)}; }
// What the far side sends once the Client() step before it came.
inline FarStep Host(std::string bytes) { return {FarStep::Kind::host, std::move(bytes)}; }

class FarSide {
 public:
  // The answer to a command line (CR included); nullopt: no answer, the far
  // side stays silent.
  using Rule = std::function<std::optional<std::string>(const std::string& line)>;

  // Attaches to the port's writes; with echo every byte typed comes back (a
  // CR as CR LF) ahead of the answer.
  explicit FarSide(std::shared_ptr<FakePortState> port, Rule rule = {}, bool echo = false);
  // Detaches.
  ~FarSide();
  FarSide(const FarSide&) = delete;
  FarSide& operator=(const FarSide&) = delete;

  // A dialogue taken in order before the answers and the rule: a line equal
  // to the next Client() step gets the Host() steps that follow it.
  void Script(std::vector<FarStep> steps);
  // "" when every step of the table was used; else the first one left.
  std::string Unused() const;
  // A fixed answer to a line (without its CR), before the rule.
  void SetAnswer(const std::string& line, const std::string& reply);
  void RemoveAnswer(const std::string& line);
  void SetRule(Rule rule);
  // The line is dropped after the answer to this line (without its CR).
  void DropAt(const std::string& line);
  // Unprompted bytes from the far side.
  void Send(const std::string& bytes);

  // The lines received, in order: with their CR, and without it.
  std::vector<std::string> Taken() const;
  std::vector<std::string> Commands() const;

 private:
  void OnWrite(const std::string& bytes);
  std::optional<std::string> AnswerLocked(const std::string& line);

  std::shared_ptr<FakePortState> port_;
  const bool echo_;
  mutable std::mutex mutex_;
  Rule rule_;
  std::vector<FarStep> script_;
  size_t cursor_ = 0;
  std::map<std::string, std::string> answers_;
  std::vector<std::string> dropAt_;
  std::string pending_;
  std::vector<std::string> taken_;
};

}  // namespace linetest
