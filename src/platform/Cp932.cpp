#include "platform/Cp932.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace qv {
namespace {

// One converter per call: iconv_t is never shared between threads.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no CP932 converter");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts as much as possible; returns false at the first bad input,
  // leaving *consumed at its offset. out receives what was converted.
  bool Run(std::string_view in, size_t* consumed, std::string* out) {
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char chunk[4096];
    while (srcLeft > 0) {
      char* dst = chunk;
      size_t dstLeft = sizeof chunk;
      size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out->append(chunk, sizeof chunk - dstLeft);
      if (r == static_cast<size_t>(-1)) {
        if (errno == E2BIG) continue;
        *consumed = in.size() - srcLeft;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset shift state
        return false;
      }
    }
    *consumed = in.size();
    return true;
  }

 private:
  iconv_t cd_;
};

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the CP932 character at p (1 or 2), for skipping a bad one.
size_t Cp932CharLength(std::string_view s, size_t p) {
  if (IsDBCSLeadByte(s[p]) && p + 1 < s.size()) return 2;
  return 1;
}

// Length of the UTF-8 sequence at p, at least 1.
size_t Utf8CharLength(std::string_view s, size_t p) {
  unsigned char b = static_cast<unsigned char>(s[p]);
  size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  if (p + n > s.size()) return 1;
  for (size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(s[p + i]) & 0xC0) != 0x80) return 1;
  return n;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view in) {
  Converter conv("UTF-8", "CP932");
  std::string out;
  out.reserve(in.size() + in.size() / 2);
  size_t pos = 0;
  while (pos < in.size()) {
    size_t used = 0;
    if (conv.Run(in.substr(pos), &used, &out)) break;
    pos += used;
    // A lead byte whose trail byte does not form a character: the lead byte
    // alone is bad, the next byte is looked at again on its own.
    size_t skip = Cp932CharLength(in, pos);
    if (skip == 2) {
      unsigned char t = static_cast<unsigned char>(in[pos + 1]);
      if (t < 0x40 || t == 0x7F || t > 0xFC) skip = 1;
    }
    out += kReplacement;
    pos += skip;
  }
  return out;
}

std::optional<std::string> Cp932ToUtf8Strict(std::string_view in, size_t* badOffset) {
  Converter conv("UTF-8", "CP932");
  std::string out;
  size_t used = 0;
  if (!conv.Run(in, &used, &out)) {
    if (badOffset) *badOffset = used;
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> Utf8ToCp932Strict(std::string_view in, size_t* badOffset) {
  Converter conv("CP932", "UTF-8");
  std::string out;
  size_t used = 0;
  if (!conv.Run(in, &used, &out)) {
    if (badOffset) *badOffset = used;
    return std::nullopt;
  }
  return out;
}

std::string Utf8ToCp932(std::string_view in, bool* replaced) {
  Converter conv("CP932", "UTF-8");
  std::string out;
  if (replaced) *replaced = false;
  size_t pos = 0;
  while (pos < in.size()) {
    size_t used = 0;
    if (conv.Run(in.substr(pos), &used, &out)) break;
    pos += used;
    out += '?';
    if (replaced) *replaced = true;
    pos += Utf8CharLength(in, pos);
  }
  return out;
}

}  // namespace qv
