/*
 * Runs text through iconv in both directions, strictly or leniently. Converter does the work: Run
 * converts as far as it can and, at a bad byte, hands back what it has so far plus the offset. The
 * strict FromUtf8 turns that into nullopt, while the lenient functions write a substitute for the
 * bad spot and call Run again behind it.
 */
#include "nifsim/Cp932.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace nifsim {
namespace {

// One iconv descriptor per call: conversions happen at load time and for dumps only.
class Converter {
 public:
  // iconv_open reports failure as -1, not as null. The throw leaves the constructor, so the
  // destructor never hands that value to iconv_close.
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no CP932 converter");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts [in, in+n); returns false and leaves *consumed at the first bad byte on failure.
  bool Run(const char* in, size_t n, std::string& out, size_t* consumed) {
    // Puts the descriptor back into its initial state, since the lenient functions call Run again
    // on the same converter after a failure.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    size_t left = n;
    char buf[1024];
    while (left > 0) {
      char* dst = buf;
      size_t room = sizeof buf;
      size_t r = iconv(cd_, &src, &left, &dst, &room);
      out.append(buf, static_cast<size_t>(dst - buf));
      // E2BIG only means that buf is full; its bytes are already in out, so the loop goes on with
      // the rest. Other errors, such as input that ends inside a character, end the run.
      if (r == static_cast<size_t>(-1) && errno != E2BIG) {
        *consumed = n - left;
        return false;
      }
    }
    char* dst = buf;
    size_t room = sizeof buf;
    iconv(cd_, nullptr, nullptr, &dst, &room);
    out.append(buf, static_cast<size_t>(dst - buf));
    *consumed = n;
    return true;
  }

 private:
  iconv_t cd_;
};

size_t Utf8Length(unsigned char b) {
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

std::optional<std::string> Cp932::FromUtf8(std::string_view utf8, size_t* badOffset) {
  Converter c("CP932", "UTF-8");
  std::string out;
  size_t consumed = 0;
  if (!c.Run(utf8.data(), utf8.size(), out, &consumed)) {
    if (badOffset) *badOffset = consumed;
    return std::nullopt;
  }
  return out;
}

std::string Cp932::FromUtf8OrThrow(std::string_view utf8) {
  size_t bad = 0;
  auto r = FromUtf8(utf8, &bad);
  if (!r)
    throw std::runtime_error("no CP932 form for the text \"" + std::string(utf8) + "\" at byte " + std::to_string(bad));
  return *r;
}

std::string Cp932::ToUtf8(std::string_view cp932) {
  Converter c("UTF-8", "CP932");
  std::string out;
  size_t pos = 0;
  while (pos < cp932.size()) {
    size_t consumed = 0;
    std::string part;
    bool ok = c.Run(cp932.data() + pos, cp932.size() - pos, part, &consumed);
    out += part;
    pos += consumed;
    if (!ok) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(cp932[pos]));
      out += hex;
      ++pos;
    }
  }
  return out;
}

std::string Cp932::FromUtf8Lenient(std::string_view utf8) {
  Converter c("CP932", "UTF-8");
  std::string out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    size_t consumed = 0;
    std::string part;
    bool ok = c.Run(utf8.data() + pos, utf8.size() - pos, part, &consumed);
    out += part;
    pos += consumed;
    if (!ok) {
      out += '?';
      // A whole character gives one '?': for the lead byte 0xE3 pos moves 3 bytes. A stray byte
      // such as 0x80 counts as 1, so the loop always advances.
      pos += Utf8Length(static_cast<unsigned char>(utf8[pos]));
    }
  }
  return out;
}

}  // namespace nifsim
