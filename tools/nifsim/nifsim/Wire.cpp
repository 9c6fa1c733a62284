/*
 * Runs one connection's dialogue between the host and a channel. Text to send gathers in answer_
 * until flush() writes it, and the reading methods flush first, so the client gets what was
 * composed before more input is taken. Input lands in pending_ through fill() and is consumed from
 * the front. Fault rules act through arm(), which lowers dropBudget_, queues rules in armed_ or
 * blocks on a hold. When the line ends or the host stops, LineClosed unwinds the dialogue.
 */
#include "nifsim/Wire.h"

#include <algorithm>
#include <random>
#include <regex>

#include "nifsim/Cp932.h"

namespace nifsim {
namespace {

// An expression written in UTF-8 turned into one over CP932 bytes: each
// Japanese character becomes its two bytes, a trail byte that is an
// expression character escaped. '.' then stands for one byte.
std::string Cp932Pattern(std::string_view utf8) {
  static const std::string special = "\\^$.|?*+()[]{}";
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    std::string bytes = Cp932::FromUtf8OrThrow(utf8.substr(i, len));
    for (char c : bytes) {
      // The character ソ is 83 5C in CP932, and its second byte is a backslash to the regex, so it
      // goes out as 83 5C 5C.
      if (special.find(c) != std::string::npos) out += '\\';
      out += c;
    }
    i += len;
  }
  return out;
}

}  // namespace

Wire::Wire(Channel& channel, Transcript& transcript, FaultPlan& faults, Lifetime& life, int connection)
    : channel_(channel),
      transcript_(transcript),
      faults_(faults),
      life_(life),
      connection_(connection),
      connected_(SteadyClock::now()) {}

long Wire::msSinceConnect() const {
  return static_cast<long>(std::chrono::duration_cast<Millis>(SteadyClock::now() - connected_).count());
}

void Wire::setPhase(Phase p) {
  if (p == phase_) return;
  flush();  // what was composed so far belongs to the phase it was composed in
  phase_ = p;
  note("phase " + std::string(PhaseName(p)));
  arm(faults_.onPhase(p));
}

void Wire::note(const std::string& text) {
  transcript_.record(connection_, Direction::Note, phase_, life_.elapsedMs(), text);
}

void Wire::drop(const std::string& why) {
  note("line dropped: " + why);
  answer_.clear();
  channel_.close();
  throw LineClosed{};
}

void Wire::arm(const std::vector<std::shared_ptr<RuleState>>& rules) {
  for (const auto& r : rules) {
    note(r->rule.describe() + " fired");
    switch (r->rule.action) {
      case ActionKind::Drop:
        // A budget of -1 means no drop is pending. Otherwise the nearer drop wins: 100 left and a
        // new rule of 20 gives 20.
        dropBudget_ = dropBudget_ < 0 ? r->rule.bytes : std::min(dropBudget_, r->rule.bytes);
        break;
      case ActionKind::Hold: {
        flush();
        auto s = r;
        if (!life_.waitUntil([s] { return s->released.load(); }, life_.deadline())) throw LineClosed{};
        note("hold released");
        break;
      }
      default: armed_.push_back({r, r->rule.answers});
    }
  }
}

long Wire::pollFaults() {
  arm(faults_.takeApi());
  long next = -1;
  arm(faults_.due(msSinceConnect(), &next));
  // A budget of 0 has to be acted on here, since a host waiting for input writes nothing that
  // would trigger it.
  if (dropBudget_ == 0) drop("fault");
  return next;
}

// Echo, answers and binary data all pass here, so the drop budget counts them alike. With 10 left,
// a write of 4 leaves 6, and a following write of 8 sends 6 bytes and drops the line. A write that
// exactly uses up the budget also drops it.
void Wire::writeOut(std::string_view bytes, bool raw) {
  if (bytes.empty()) return;
  if (dropBudget_ == 0) drop("fault");
  if (dropBudget_ > 0 && static_cast<long>(bytes.size()) >= dropBudget_) {
    std::string_view part = bytes.substr(0, static_cast<size_t>(dropBudget_));
    if (channel_.write(part, raw)) transcript_.record(connection_, Direction::Out, phase_, life_.elapsedMs(), part);
    dropBudget_ = 0;
    drop("fault, after its byte count");
  }
  if (dropBudget_ > 0) dropBudget_ -= static_cast<long>(bytes.size());
  if (!channel_.write(bytes, raw)) {
    note("line gone while sending");
    throw LineClosed{};
  }
  transcript_.record(connection_, Direction::Out, phase_, life_.elapsedMs(), bytes);
}

void Wire::echoOut(std::string_view bytes) { writeOut(bytes, false); }

// Turns one answer into the pieces flush() writes, applying the armed rules in the order they were
// armed. Raw pieces hold injected bytes, which replacing and splitting leave alone. Slow rules are
// put aside until the pieces are joined, so they also cut injected bytes.
std::vector<Wire::Piece> Wire::shape(std::string answer) {
  std::vector<Piece> pieces;
  pieces.push_back({std::move(answer), false, 0});
  std::vector<Piece> before, after;
  long stallMs = 0;
  bool stallRelease = false;
  std::shared_ptr<RuleState> stallRule;
  std::vector<Armed> slows;

  for (auto& a : armed_) {
    const FaultRule& r = a.rule->rule;
    bool used = true;
    switch (r.action) {
      case ActionKind::Replace: {
        std::regex re(Cp932Pattern(r.regex));
        // A rule whose pattern is not found keeps its count and waits for a later answer.
        used = false;
        for (auto& p : pieces) {
          if (p.raw || !std::regex_search(p.bytes, re)) continue;
          p.bytes = std::regex_replace(p.bytes, re, r.data);
          used = true;
        }
        break;
      }
      case ActionKind::Inject:
      case ActionKind::Garbage: {
        std::string data = r.data;
        if (r.action == ActionKind::Garbage) {
          std::mt19937 gen(r.seed);
          data.clear();
          for (long i = 0; i < r.bytes; ++i) data += static_cast<char>(gen() & 0xFF);
        }
        if (r.where == Where::Instead) pieces = {{data, true, 0}};
        else (r.where == Where::Before ? before : after).push_back({data, true, 0});
        break;
      }
      case ActionKind::Split:
      case ActionKind::PauseAfter: {
        used = false;
        std::vector<Piece> out;
        for (auto& p : pieces) {
          if (p.raw || r.data.empty()) {
            out.push_back(p);
            continue;
          }
          size_t start = 0;
          size_t pos;
          while ((pos = p.bytes.find(r.data, start)) != std::string::npos) {
            // Splitting "a more> b" at "more>" with offset 2 gives "a mo" and "re> b". The offset
            // is capped at the match's length, and one cut is made per piece, while a pause cuts
            // after each match.
            size_t cut = r.action == ActionKind::Split ? pos + std::min(r.offset, r.data.size()) : pos + r.data.size();
            out.push_back({p.bytes.substr(start, cut - start), false, r.ms});
            start = cut;
            used = true;
            if (r.action == ActionKind::Split) break;
          }
          out.push_back({p.bytes.substr(start), false, p.pauseAfter});
        }
        pieces = std::move(out);
        break;
      }
      case ActionKind::Slow: slows.push_back(a); break;
      case ActionKind::Stall:
        stallRule = a.rule;
        if (r.ms < 0) stallRelease = true;
        else stallMs = std::max(stallMs, r.ms);
        a.answersLeft = 0;
        break;
      default: break;
    }
    if (used && r.action != ActionKind::Stall) --a.answersLeft;
  }

  before.insert(before.end(), pieces.begin(), pieces.end());
  before.insert(before.end(), after.begin(), after.end());
  pieces = std::move(before);

  for (const auto& s : slows) {
    std::vector<Piece> out;
    size_t k = static_cast<size_t>(s.rule->rule.chunk);
    for (const auto& p : pieces) {
      for (size_t i = 0; i < p.bytes.size(); i += k) {
        bool last = i + k >= p.bytes.size();
        // Ten bytes in chunks of 4 go out as 4, 4 and 2, and the last chunk keeps a longer pause
        // the piece already had.
        out.push_back(
            {p.bytes.substr(i, k), p.raw, last ? std::max(p.pauseAfter, s.rule->rule.gapMs) : s.rule->rule.gapMs});
      }
    }
    pieces = std::move(out);
  }

  if (stallRule) {
    note(stallRelease ? "stalling until released" : "stalling " + std::to_string(stallMs) + " ms");
    auto s = stallRule;
    if (stallRelease) {
      if (!life_.waitUntil([s] { return s->released.load(); }, life_.deadline())) throw LineClosed{};
    } else if (!life_.sleepFor(stallMs)) {
      throw LineClosed{};
    }
  }

  armed_.erase(std::remove_if(armed_.begin(), armed_.end(), [](const Armed& a) { return a.answersLeft <= 0; }),
               armed_.end());
  return pieces;
}

// Sends the composed answer with its faults. An empty answer returns early and gets no
// end-of-answer mark, though due faults are still taken up.
void Wire::flush() {
  pollFaults();
  if (answer_.empty()) return;
  // The rules see the answer before it is shaped, so one that matches can change the same answer.
  if (faults_.watchesOutput()) arm(faults_.onOutput(Cp932::ToUtf8(answer_)));
  if (dropBudget_ == 0) drop("fault");
  if (armed_.empty()) {
    // The common case: straight from the buffer, which keeps its capacity for the next answer.
    writeOut(answer_, false);
    answer_.clear();
  } else {
    std::string answer = std::move(answer_);
    answer_.clear();
    for (const auto& p : shape(std::move(answer))) {
      writeOut(p.bytes, p.raw);
      if (p.pauseAfter > 0 && !life_.sleepFor(p.pauseAfter)) throw LineClosed{};
    }
  }
  channel_.answerDone();
}

void Wire::pause(long ms) {
  flush();
  if (!life_.sleepFor(ms)) throw LineClosed{};
}

// Waits for input and appends it to pending_. The wait is cut short at the next timed fault: with
// until 2000 ms away and a fault due in 500, the read ends at 500, the loop takes up the fault and
// reads on. With untilIsHard false, reaching until does not end the loop; input or LineClosed
// does.
void Wire::fill(SteadyClock::time_point until, bool untilIsHard) {
  while (true) {
    long next = pollFaults();
    if (life_.stopping()) throw LineClosed{};
    auto wait = until;
    if (next >= 0) wait = std::min(wait, connected_ + Millis(next));
    std::string data;
    ReadStatus st = channel_.read(data, wait);
    if (st == ReadStatus::Closed) {
      note("line closed by the client");
      throw LineClosed{};
    }
    if (st == ReadStatus::Data && !data.empty()) {
      transcript_.record(connection_, Direction::In, phase_, life_.elapsedMs(), data);
      pending_ += data;
      return;
    }
    if (untilIsHard && SteadyClock::now() >= until) return;
  }
}

Wire::Line Wire::readLine(Echo mode) {
  flush();
  Line line;
  std::string echo;
  while (true) {
    while (!pending_.empty()) {
      unsigned char b = static_cast<unsigned char>(pending_.front());
      pending_.erase(0, 1);
      // CR LF and CR NUL count as one line end. The flag is a member because the second byte may
      // arrive after this line was returned.
      if (skipLf_ && (b == '\n' || b == 0)) {
        skipLf_ = false;
        continue;
      }
      skipLf_ = false;
      if (b == '\r') {
        echo += mode == Echo::Modem ? "\r" : mode == Echo::Off ? "" : "\r\n";
        echoOut(echo);
        skipLf_ = true;
        std::string utf8 = Cp932::ToUtf8(line.bytes);
        transcript_.command({connection_, phase_, line.bytes, utf8, mode == Echo::Secret});
        // Armed before returning, so the rules can act on the answer to this command.
        arm(faults_.onCommand(utf8));
        return line;
      }
      if (b == 0x08 || b == 0x7F) {
        if (!line.bytes.empty()) {
          // Take back one character, a double-byte one whole.
          size_t i = 0, lastStart = 0;
          // CP932 cannot be read backwards reliably, so the walk starts at the front: for 41 82 A0
          // lastStart ends at 1 and both bytes of the last character go.
          while (i < line.bytes.size()) {
            lastStart = i;
            i += Cp932::IsLead(static_cast<unsigned char>(line.bytes[i])) && i + 1 < line.bytes.size() ? 2 : 1;
          }
          line.bytes.erase(lastStart);
          if (mode == Echo::On || mode == Echo::Modem) echo += "\b \b";
        }
        continue;
      }
      if (b < 0x20) continue;  // other control bytes are neither kept nor echoed
      // Excess bytes are dropped without echo, but reading goes on to the CR so that the rest is
      // not taken for the next command.
      if (line.bytes.size() >= kMaxLine) {
        line.tooLong = true;
        continue;
      }
      line.bytes += static_cast<char>(b);
      if (mode == Echo::On || mode == Echo::Modem) echo += static_cast<char>(b);
    }
    echoOut(echo);
    echo.clear();
    fill(life_.deadline(), false);
  }
}

std::string Wire::readUntil(std::string_view token) {
  flush();
  std::string got;
  while (true) {
    std::string echo;
    while (!pending_.empty()) {
      char c = pending_.front();
      pending_.erase(0, 1);
      got += c;
      if (static_cast<unsigned char>(c) >= 0x20) echo += c;
      if (got.size() >= token.size() && got.compare(got.size() - token.size(), token.size(), token) == 0) {
        echoOut(echo);
        return got;
      }
      if (got.size() > kMaxLine) got.erase(0, got.size() - token.size());
    }
    echoOut(echo);
    fill(life_.deadline(), false);
  }
}

bool Wire::expectBytes(std::string_view expect, std::string* got) {
  flush();
  for (char want : expect) {
    while (pending_.empty()) fill(life_.deadline(), false);
    char c = pending_.front();
    pending_.erase(0, 1);
    if (c == '\r') echoOut("\r\n");
    else if (static_cast<unsigned char>(c) >= 0x20) echoOut(std::string_view(&c, 1));
    // The wrong byte is already taken and echoed; what follows it stays queued.
    if (c != want) {
      if (got) *got = std::string(1, c);
      return false;
    }
  }
  return true;
}

void Wire::sendNow(std::string_view bytes) {
  flush();
  writeOut(bytes, false);
}

bool Wire::readSome(std::string& out, SteadyClock::time_point until) {
  flush();
  if (pending_.empty()) fill(until, true);
  if (pending_.empty()) return false;
  out += pending_;
  pending_.clear();
  return true;
}

bool Wire::inputWithin(long ms) {
  flush();
  // The time runs from after the flush, so pauses in the answer do not use it up.
  auto until = SteadyClock::now() + Millis(ms);
  while (pending_.empty()) {
    if (SteadyClock::now() >= until) return false;
    fill(until, true);
  }
  pending_.clear();
  return true;
}

}  // namespace nifsim
