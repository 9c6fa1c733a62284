// Every byte the host received and sent, with time, connection and phase, and
// the command lines it took. Dumps it readably (CP932 as UTF-8, control bytes
// as <CR>, <LF>, <xNN>) and in a timeless dialogue form for golden files.
// It records data only; it does not decide anything about the dialogue.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "nifsim/Phase.h"

namespace nifsim {

enum class Direction { In, Out, Note };

struct TranscriptEvent {
  long ms = 0;         // since the host started
  int connection = 0;  // 1, 2, ... in order of arrival
  Direction dir = Direction::Note;
  Phase phase = Phase::Network;
  std::string bytes;  // CP932 data (In/Out) or an ASCII/UTF-8 note
};

struct CommandRecord {
  int connection = 0;
  Phase phase = Phase::Network;
  std::string bytes;    // the line as received, CP932, without its CR
  std::string utf8;     // the same line converted for matching and display
  bool secret = false;  // a password (kept: fixtures hold made-up ones only)
};

class Transcript {
 public:
  // Bytes beyond the limit are counted but not kept.
  static constexpr size_t kDefaultLimit = 256u << 20;
  explicit Transcript(size_t limit = kDefaultLimit) : limit_(limit) {}

  void record(int connection, Direction dir, Phase phase, long ms, std::string_view bytes);
  void command(const CommandRecord& c);

  std::vector<TranscriptEvent> events() const;
  std::vector<CommandRecord> commands() const;
  // The command lines only, as UTF-8.
  std::vector<std::string> commandLines() const;
  // All data bytes in one direction (connection 0 = all connections).
  std::string bytes(Direction dir, int connection = 0) const;

  // Timed, readable form of everything, for a failed test's log.
  std::string dump() const;
  // Timeless form of one connection's data from the first event of `from` on:
  // "> " lines for the host, "< " for the client, "# phase" when it changes.
  std::string dialogue(int connection, std::optional<Phase> from = std::nullopt) const;

  // One byte string made readable: CP932 as UTF-8, controls as <CR>, <LF>, <BEL>, <xNN>.
  static std::string Readable(std::string_view cp932);

 private:
  mutable std::mutex mutex_;
  std::vector<TranscriptEvent> events_;
  std::vector<CommandRecord> commands_;
  size_t limit_;
  size_t kept_ = 0;
  size_t dropped_ = 0;
};

}  // namespace nifsim
