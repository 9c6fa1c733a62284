// Test commands that start a B Plus transfer at any service prompt, while
// the world's B Plus test switch is on (else they are unknown commands):
// "BPLDOW <file>" sends one of the world's files, "BPLUPL" takes one. Both
// first ask "ファイル名" like the real areas do; the name typed goes into
// "TD"/"TU". The real mail and library commands call BPlusHost themselves.
#pragma once

#include <string>

namespace nifsim {

class Session;

class BPlusTestCommand {
 public:
  static void Download(Session& s, const std::string& file);
  static void Upload(Session& s, const std::string& arg);
};

}  // namespace nifsim
