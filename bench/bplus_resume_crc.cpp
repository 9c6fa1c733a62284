// The resume CRC of a 64 MiB file against reading it in 64 KiB blocks and
// summing its bytes, in the same run. Target: at most 4 times the baseline.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bplus/BPlusCheck.h"
#include "platform/File.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main() {
  constexpr size_t kSize = 64u << 20;
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/quorvel-bench-XXXXXX";
  // mkstemp writes the chosen name over the six X characters, so it needs a writable,
  // null-terminated buffer.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return 2;
  std::string path = name.data();
  {
    // The fixed seed gives the same bytes on each run, so the printed CRC and sum can be compared
    // between runs.
    std::mt19937_64 rng(1);
    std::vector<uint64_t> block(8192);
    // 8192 words of 8 bytes make 64 KiB, so 1024 writes give exactly kSize; a short write counts
    // as failure.
    for (size_t done = 0; done < kSize; done += block.size() * 8) {
      for (auto& w : block) w = rng();
      if (write(fd, block.data(), block.size() * 8) != static_cast<ssize_t>(block.size() * 8)) return 2;
    }
    close(fd);
  }

  double baseline = 1e9, crcTime = 1e9;
  unsigned long long sum = 0;
  uint16_t crc = 0;
  for (int round = 0; round < 3; ++round) {
    {
      qv::File f;
      if (!f.Open(path, qv::File::modeRead)) return 2;
      std::vector<unsigned char> block(64 * 1024);
      auto start = Clock::now();
      unsigned long long s = 0;
      for (;;) {
        size_t n = f.Read(block.data(), block.size());
        if (n == 0) break;
        for (size_t i = 0; i < n; ++i) s += block[i];
      }
      baseline = std::min(baseline, Seconds(start));
      sum = s;
    }
    {
      qv::File f;
      if (!f.Open(path, qv::File::modeRead)) return 2;
      uint64_t size = 0;
      // Opening stays outside the clock here, as in the baseline above.
      auto start = Clock::now();
      // Comparing the size keeps a pass that stopped early from counting as a fast one.
      if (!BPlusFileCrc(f, &size, &crc) || size != kSize) return 2;
      crcTime = std::min(crcTime, Seconds(start));
    }
  }
  unlink(path.c_str());

  double ratio = crcTime / baseline;
  // Printing both results also keeps the compiler from dropping the summing loop as unused.
  std::printf(
      "bplus_resume_crc: CRC of 64 MiB %.1f ms (crc %u), read and sum %.1f ms (sum %llu), ratio %.2f, target <= 4\n",
      crcTime * 1e3, crc, baseline * 1e3, sum, ratio);
  // Exit code 1 means a missed target, 2 a failed run.
  return ratio <= 4.0 ? 0 : 1;
}
