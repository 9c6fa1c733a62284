/*
 * Keeps what passed over the connections as a list of events, next to a list of command lines, and
 * turns the events into readable text. Writers and readers share one mutex, and readers get
 * copies, so a dump works on a snapshot while recording goes on. Data is stored as raw bytes, and
 * Readable() converts it only when text is asked for.
 */
#include "nifsim/Transcript.h"

#include <cstdio>

#include "nifsim/Cp932.h"

namespace nifsim {

void Transcript::record(int connection, Direction dir, Phase phase, long ms, std::string_view bytes) {
  if (bytes.empty()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // A piece that does not fit is dropped whole, while notes are stored even past the limit. With a
  // limit of 10 and 8 bytes kept, a 3-byte piece is dropped but a later 2-byte one still fits.
  if (dir != Direction::Note && kept_ + bytes.size() > limit_) {
    dropped_ += bytes.size();
    return;
  }
  kept_ += bytes.size();
  // Consecutive pieces of one direction and phase are kept as one event.
  if (!events_.empty()) {
    TranscriptEvent& last = events_.back();
    // Connection and millisecond must match as well, so the merged event keeps a true time. Notes
    // stay separate.
    if (dir != Direction::Note && last.dir == dir && last.connection == connection && last.phase == phase &&
        last.ms == ms) {
      last.bytes.append(bytes);
      return;
    }
  }
  events_.push_back({ms, connection, dir, phase, std::string(bytes)});
}

void Transcript::command(const CommandRecord& c) {
  std::lock_guard<std::mutex> lock(mutex_);
  commands_.push_back(c);
}

std::vector<TranscriptEvent> Transcript::events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

std::vector<CommandRecord> Transcript::commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_;
}

std::vector<std::string> Transcript::commandLines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (const auto& c : commands_) out.push_back(c.utf8);
  return out;
}

std::string Transcript::bytes(Direction dir, int connection) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string out;
  for (const auto& e : events_)
    if (e.dir == dir && (connection == 0 || e.connection == connection)) out += e.bytes;
  return out;
}

std::string Transcript::Readable(std::string_view cp932) {
  std::string out;
  std::string text;  // pending printable run, converted as a whole
  auto flush = [&] {
    out += Cp932::ToUtf8(text);
    text.clear();
  };
  for (size_t i = 0; i < cp932.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(cp932[i]);
    // A lead byte forms a pair only with a possible second byte. In 0x82 0x0D the second is below
    // 0x40, so the CR is not swallowed and still shows as <CR>.
    if (Cp932::IsLead(b) && i + 1 < cp932.size() && static_cast<unsigned char>(cp932[i + 1]) >= 0x40 &&
        static_cast<unsigned char>(cp932[i + 1]) != 0x7F) {
      text += cp932.substr(i, 2);
      ++i;
      continue;
    }
    if (b >= 0x20 && b != 0x7F && b != 0xFF) {
      text += static_cast<char>(b);
      continue;
    }
    // The pending text goes out first to keep the order of text and control marks.
    flush();
    switch (b) {
      case '\r': out += "<CR>"; break;
      case '\n': out += "<LF>"; break;
      case 0x07: out += "<BEL>"; break;
      case 0x08: out += "<BS>"; break;
      case 0x00: out += "<NUL>"; break;
      case 0x05: out += "<ENQ>"; break;
      default: {
        char hex[8];
        std::snprintf(hex, sizeof hex, "<x%02X>", b);
        out += hex;
      }
    }
  }
  flush();
  return out;
}

std::string Transcript::dump() const {
  // events() takes the mutex itself, and it is not recursive, so the lock for dropped_ is taken
  // only after this call.
  auto evs = events();
  std::string out;
  char head[64];
  for (const auto& e : evs) {
    const char* d = e.dir == Direction::In ? "<" : e.dir == Direction::Out ? ">" : "#";
    std::snprintf(head, sizeof head, "[%7ld ms] c%d %-8s %s ", e.ms, e.connection,
                  std::string(PhaseName(e.phase)).c_str(), d);
    out += head;
    out += e.dir == Direction::Note ? e.bytes : Readable(e.bytes);
    out += '\n';
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (dropped_) out += "# " + std::to_string(dropped_) + " further bytes not kept (the transcript's limit)\n";
  return out;
}

std::string Transcript::dialogue(int connection, std::optional<Phase> from) const {
  auto evs = events();
  std::string out;
  bool started = !from;
  std::optional<Phase> shown;
  Direction lastDir = Direction::Note;
  bool lineOpen = false;
  for (const auto& e : evs) {
    if (e.connection != connection || e.dir == Direction::Note) continue;
    // started is false only when from has a value, so reading *from is valid here. Once a match is
    // found, later phases are shown as well.
    if (!started && e.phase != *from) continue;
    started = true;
    // shown starts empty and so differs from any phase, which gives the first event its heading.
    if (shown != e.phase) {
      if (lineOpen) out += '\n';
      lineOpen = false;
      out += "# " + std::string(PhaseName(e.phase)) + "\n";
      shown = e.phase;
    }
    // A prompt without an LF leaves its line open; when the other side then sends, that line is
    // closed so each line has one direction.
    if (lineOpen && e.dir != lastDir) {
      out += '\n';
      lineOpen = false;
    }
    lastDir = e.dir;
    // Break the display line after every LF so the dialogue reads line by line.
    size_t start = 0;
    while (start < e.bytes.size()) {
      size_t lf = e.bytes.find('\n', start);
      // The LF belongs to the piece it ends: "OK\r\nGO" from the host gives "> OK<CR><LF>" and
      // then "> GO". The second line stays open for the next event in the same direction.
      size_t end = lf == std::string::npos ? e.bytes.size() : lf + 1;
      if (!lineOpen) out += e.dir == Direction::In ? "< " : "> ";
      out += Readable(std::string_view(e.bytes).substr(start, end - start));
      lineOpen = lf == std::string::npos;
      if (!lineOpen) out += '\n';
      start = end;
    }
  }
  if (lineOpen) out += '\n';
  return out;
}

}  // namespace nifsim
