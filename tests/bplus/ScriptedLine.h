// A TransferLine that plays a dialogue table: what the host sends, and what
// the engine must have written by the time it next waits for input, bytes
// exactly. Time-outs happen at once; nothing here sleeps.
#pragma once

#include <string>
#include <vector>

#include "bplus/TransferLine.h"

namespace qvtest {

struct LineStep {
  enum class Kind { host, client, silence, abort, hostForever };
  Kind kind;
  std::string bytes;
};

// The host sends bytes (delivered by the next wait for input).
inline LineStep Host(std::string bytes) { return {LineStep::Kind::host, std::move(bytes)}; }
// The engine writes bytes before it waits for input again.
inline LineStep Client(std::string bytes) { return {LineStep::Kind::client, std::move(bytes)}; }
// One wait for input times out.
inline LineStep Silence() { return {LineStep::Kind::silence, {}}; }
// The abort flag is set (a cancel or a lost carrier) at this point.
inline LineStep AbortHere() { return {LineStep::Kind::abort, {}}; }
// The host sends bytes again at every wait, for ever; only client steps, which
// are compared at the end, may follow.
inline LineStep HostForever(std::string bytes) { return {LineStep::Kind::hostForever, std::move(bytes)}; }

class ScriptedLine : public TransferLine {
 public:
  explicit ScriptedLine(std::vector<LineStep> script, bool telnet = false);

  bool IsTelnet() const override { return telnet_; }
  bool IsAborted() const override { return aborted_; }
  int Receive(char* buffer, int capacity, int timeoutMs) override;
  int OutputQueued() override { return 0; }
  bool WaitForOutputRoom() override { return true; }
  bool Write(const char* data, int count) override;
  void SetLineState(int state) override { states.push_back(state); }
  void EndBinary(std::string* rest) override;

  // After the run: "" when the engine wrote exactly what the script says and
  // every host step was delivered; else where and how they differ.
  std::string Finish();
  const std::string& written() const { return written_; }

  // Left in the line's binary buffer at the end.
  std::string endRest;
  bool ended = false;
  int receives = 0;
  std::vector<int> states;

 private:
  // Takes the client steps at the cursor and compares what was written.
  void Check();

  std::vector<LineStep> script_;
  size_t cursor_ = 0;
  std::string pending_;  // the undelivered rest of a host step
  std::string written_;
  std::string expected_;
  std::string mismatch_;
  bool telnet_;
  bool aborted_ = false;
  bool finishing_ = false;
};

std::string Hex(const std::string& bytes);

}  // namespace qvtest
