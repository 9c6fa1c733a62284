/*
 * Converts both ways between an inner CP932 channel and a UTF-8 terminal, holding back a character
 * that a read cut in two.
 */
#include "nifsim/Utf8Channel.h"

#include "nifsim/Cp932.h"

namespace nifsim {

ReadStatus Utf8Channel::read(std::string& out, SteadyClock::time_point until) {
  std::string raw;
  ReadStatus st = inner_.read(raw, until);
  if (st != ReadStatus::Data) return st;
  partial_ += raw;
  // Keep a trailing incomplete sequence for the next read.
  size_t end = partial_.size();
  size_t i = end;
  while (i > 0 && end - i < 4 && (static_cast<unsigned char>(partial_[i - 1]) & 0xC0) == 0x80) --i;
  if (i > 0) {
    unsigned char lead = static_cast<unsigned char>(partial_[i - 1]);
    size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // With just E3 81 in the buffer, the lead byte needs 3 bytes and has 2, so end becomes 0 and
    // both bytes wait in partial_.
    if (lead >= 0xC0 && end - (i - 1) < need) end = i - 1;
  }
  out += Cp932::FromUtf8Lenient(std::string_view(partial_).substr(0, end));
  partial_.erase(0, end);
  return ReadStatus::Data;
}

bool Utf8Channel::write(std::string_view data, bool raw) {
  if (raw) return inner_.write(data, true);
  return inner_.write(Cp932::ToUtf8(data));
}

}  // namespace nifsim
