#include "platform/Cp932.h"

#include <iconv.h>
#include <algorithm>
#include <cerrno>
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

  // Converts as much as possible straight into *out from offset *used on
  // (out's size is the room it has; it grows when iconv asks for more).
  // Returns false at the first bad input, leaving *consumed at its offset.
  bool Run(std::string_view in, size_t* consumed, std::string* out, size_t* used) {
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    while (srcLeft > 0) {
      char* dst = out->data() + *used;
      size_t dstLeft = out->size() - *used;
      size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      *used = out->size() - dstLeft;
      if (r == static_cast<size_t>(-1)) {
        if (errno == E2BIG) {
          Room(out, *used, 64);
          continue;
        }
        *consumed = in.size() - srcLeft;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset shift state
        return false;
      }
    }
    *consumed = in.size();
    return true;
  }

  // Makes room for at least more bytes after used, doubling the buffer.
  static void Room(std::string* out, size_t used, size_t more) {
    if (out->size() - used >= more) return;
    out->resize(std::max(out->size() * 2, used + more));
  }

 private:
  iconv_t cd_;
};

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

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
  std::string out(in.size() + in.size() / 2 + 16, '\0');
  size_t used = 0;
  size_t pos = 0;
  while (pos < in.size()) {
    size_t consumed = 0;
    if (conv.Run(in.substr(pos), &consumed, &out, &used)) break;
    pos += consumed;
    // A lead byte whose trail byte does not form a character: the lead byte
    // alone is bad, the next byte is looked at again on its own.
    size_t skip = Cp932CharLength(in, pos);
    if (skip == 2) {
      unsigned char t = static_cast<unsigned char>(in[pos + 1]);
      if (t < 0x40 || t == 0x7F || t > 0xFC) skip = 1;
    }
    Converter::Room(&out, used, kReplacement.size());
    out.replace(used, kReplacement.size(), kReplacement);
    used += kReplacement.size();
    pos += skip;
  }
  out.resize(used);
  return out;
}

std::optional<std::string> Cp932ToUtf8Strict(std::string_view in, size_t* badOffset) {
  Converter conv("UTF-8", "CP932");
  std::string out(in.size() + in.size() / 2 + 16, '\0');
  size_t used = 0, consumed = 0;
  if (!conv.Run(in, &consumed, &out, &used)) {
    if (badOffset) *badOffset = consumed;
    return std::nullopt;
  }
  out.resize(used);
  return out;
}

std::optional<std::string> Utf8ToCp932Strict(std::string_view in, size_t* badOffset) {
  Converter conv("CP932", "UTF-8");
  std::string out(in.size() + 16, '\0');
  size_t used = 0, consumed = 0;
  if (!conv.Run(in, &consumed, &out, &used)) {
    if (badOffset) *badOffset = consumed;
    return std::nullopt;
  }
  out.resize(used);
  return out;
}

std::string Utf8ToCp932(std::string_view in, bool* replaced) {
  Converter conv("CP932", "UTF-8");
  std::string out(in.size() + 16, '\0');
  size_t used = 0;
  if (replaced) *replaced = false;
  size_t pos = 0;
  while (pos < in.size()) {
    size_t consumed = 0;
    if (conv.Run(in.substr(pos), &consumed, &out, &used)) break;
    pos += consumed;
    Converter::Room(&out, used, 1);
    out[used++] = '?';
    if (replaced) *replaced = true;
    pos += Utf8CharLength(in, pos);
  }
  out.resize(used);
  return out;
}

}  // namespace qv
