// Host-like text for the receive-path benches: lines of 40 to 80 cells, about
// half of them Japanese (Shift-JIS pairs with a blank now and then), the
// others plain ASCII, each ended by CR LF. After every cell `extra` may append
// the bench's own bytes (control bytes, Telnet commands); it is given the
// text and the generator, so that one seed gives one stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace benchtext {

template <typename Extra>
std::string HostLikeText(size_t total, Extra extra) {
  std::string text;
  text.reserve(total + 256);
  uint32_t seed = 2024;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  while (text.size() < total) {
    const size_t length = 40 + next() % 41;
    const size_t start = text.size();
    const bool japanese = next() % 2;
    while (text.size() - start < length) {
      if (japanese && next() % 8) {
        text += static_cast<char>(0x88 + next() % 8);     // a lead byte
        text += static_cast<char>(0x40 + next() % 0x3F);  // a trail byte
      } else {
        text += static_cast<char>(japanese ? ' ' : 'a' + next() % 26);
      }
      extra(text, next);
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace benchtext
