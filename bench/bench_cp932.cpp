// The lenient CP932 to UTF-8 conversion of 16 MB of valid text against one
// direct iconv() call over the same buffer into a buffer large enough.
#include <iconv.h>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "platform/Cp932.h"

namespace {

std::string MakeText(size_t size) {
  static const char* const kPieces[] = {
      "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67",  // 日本語のテキスト
      " NIFTY-Serve FSOFT 12345\r\n",
      "\x95\x5c\x8e\xa6\x81\x40\x83\x5c\x83\x74\x83\x67",  // 表示　ソフト
      "\xb1\xb2\xb3\xb4\xb5 ",                             // half-width katakana
      "\x87\x40\xed\x40\xfa\x5c",                          // ①, NEC-selected and IBM extensions
  };
  const size_t pieces = sizeof kPieces / sizeof kPieces[0];
  std::string s;
  s.reserve(size + 64);
  for (size_t i = 0; s.size() < size; ++i) s += kPieces[i % pieces];
  return s;
}

}  // namespace

int main() {
  const std::string text = MakeText(16 * 1024 * 1024);
  std::vector<char> out(text.size() * 3 + 16);
  size_t directBytes = 0;
  const double baseline = benchtiming::Best(5, [&] {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    char* src = const_cast<char*>(text.data());
    size_t srcLeft = text.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1))
      std::printf("bench_cp932: direct iconv stopped (errno %d)\n", errno);
    directBytes = out.size() - dstLeft;
    iconv_close(cd);
  });
  size_t lenientBytes = 0;
  const double measured = benchtiming::Best(5, [&] { lenientBytes = qv::Cp932ToUtf8(text).size(); });
  if (lenientBytes != directBytes) {
    std::printf("bench_cp932: outputs differ (%zu vs %zu bytes)\n", lenientBytes, directBytes);
    return 2;
  }
  return benchtiming::Report("lenient CP932 to UTF-8 of 16 MB", measured, baseline, 1.3);
}
