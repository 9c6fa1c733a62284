// CMyFile::ReadLine over a 64 MB CP932 log of lines of 20 to 200 bytes,
// against fgets() with a 4,096-byte buffer over the same file.
#include <cstdio>
#include <random>

#include "BodyBenchData.h"
#include "store/MyFile.h"

int main() {
  bench::ScratchFolder folder;
  const std::string path = folder.file("log.txt");
  {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::mt19937 rng(3);
    std::string text;  // double-byte characters only, so even cuts keep pairs whole
    while (text.size() < 4096) text += bench::kTitles[0];
    size_t written = 0;
    while (written < 64u << 20) {
      const size_t len = 20 + rng() % 181;
      const size_t at = (rng() % 1800) * 2;  // even: a pair is never cut
      std::fwrite(text.data() + at, 1, len, out);
      std::fwrite("\r\n", 1, 2, out);
      written += len + 2;
    }
    std::fclose(out);
  }
  static char buffer[4096];
  long lines = 0, expected = 0;
  const double baseline = bench::Best(5, [&] {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    long n = 0;
    while (std::fgets(buffer, sizeof buffer, in)) ++n;
    std::fclose(in);
    expected = n;
  });
  const double measured = bench::Best(5, [&] {
    CMyFile file;
    if (!file.Open(path, qv::File::modeRead | qv::File::shareDenyNone)) std::abort();
    long n = 0;
    while (file.ReadLine(buffer, sizeof buffer - 1) >= 0) ++n;
    file.Close();
    lines = n;
  });
  if (lines != expected) {
    std::printf("bench_readline: %ld lines, fgets found %ld\n", lines, expected);
    return 2;
  }
  std::printf("bench_readline: %ld lines, 64 MB\n", lines);
  return bench::Report("CMyFile::ReadLine", measured, baseline, 1.5);
}
