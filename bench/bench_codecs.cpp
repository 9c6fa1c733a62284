// The codecs against the real single-threaded tools on a 64 MB random file
// with a warm cache: both sides read the same input file and write to
// /dev/null. Targets: uuencode, uudecode and base64 -d at most 1.5x the
// tool, ISO-2022-JP at most 0.5x iconv; the peak resident size of decoding
// grows by at most twice the decoded size.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "BenchTiming.h"
#include "store/Attachments.h"
#include "store/TextCodecs.h"
#include "store/UuCodec.h"

namespace {

// 64 MiB, or 67,108,864 bytes; a multiple of 8, which the generator loop below relies on.
constexpr size_t kSize = 64u << 20;

// The shell's "command -v" exits with 0 when it finds the tool; its output is discarded because
// only the status matters.
bool HaveTool(const char* tool, const char* package) {
  if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0) return true;
  std::fprintf(stderr, "bench_codecs: %s is missing; install the Debian package %s\n", tool, package);
  return false;
}

// The input file mapped: the read side of the codec, without a copy.
class Mapped {
 public:
  explicit Mapped(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) std::abort();
    size_ = static_cast<size_t>(st.st_size);
    // MAP_POPULATE reads the pages in during the call, so the codec does not fault on them one by
    // one. The mapping outlives the descriptor closed next.
    data_ = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    close(fd);
    if (data_ == MAP_FAILED) std::abort();
  }
  ~Mapped() { munmap(data_, size_); }
  std::string_view view() const { return {static_cast<const char*>(data_), size_}; }

 private:
  void* data_;
  size_t size_;
};

void WriteAll(const std::string& path, const std::string& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size()) std::abort();
  std::fclose(f);
}

void ToNull(const std::string& data) {
  // Opened on the first call and kept, so later runs pay only for the write.
  static const int fd = open("/dev/null", O_WRONLY);
  if (write(fd, data.data(), data.size()) < 0) std::abort();
}

void Shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "bench_codecs: failed: %s\n", command.c_str());
    // Status 2 sets a failed command apart from a missed target, which gives 1.
    std::exit(2);
  }
}

// The high-water mark of the process in KiB on Linux; it never falls, so only a difference between
// two readings tells anything about one step.
long PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main() {
  if (!HaveTool("uuencode", "sharutils") || !HaveTool("uudecode", "sharutils") || !HaveTool("base64", "coreutils") ||
      !HaveTool("iconv", "libc-bin"))
    return 2;
  // An empty TMPDIR is treated like an unset one.
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvel-bench-codecs-XXXXXX";
  // mkdtemp writes the final name into the string itself, so the paths below can be built only
  // after it.
  if (!mkdtemp(dir.data())) return 2;
  const std::string raw = dir + "/raw", uu = dir + "/raw.uu", b64 = dir + "/raw.b64", jis = dir + "/text.jis";

  std::mt19937_64 gen(42);
  {
    std::string bytes(kSize, '\0');
    for (size_t i = 0; i < kSize; i += 8) {
      // Each 64-bit value fills eight bytes, lowest byte first.
      const uint64_t v = gen();
      for (int k = 0; k < 8; ++k) bytes[i + k] = static_cast<char>(v >> (8 * k));
    }
    WriteAll(raw, bytes);
  }
  // The block as a stored body holds it: CR LF lines.
  Shell("uuencode " + raw + " raw | sed 's/$/\\r/' > " + uu);
  Shell("base64 -w 76 " + raw + " > " + b64);
  {
    // Level-1 kanji (rows 0x30-0x4E, all assigned) and ASCII, line by line.
    std::string text;
    // A line takes 3 + 60 + 12 = 75 bytes, so the text overshoots kSize by less than that and the
    // spare 256 bytes prevent a reallocation.
    text.reserve(kSize + 256);
    while (text.size() < kSize) {
      text += "\x1b$B";
      for (int i = 0; i < 30; ++i) {
        const uint64_t v = gen();
        // The remainder is 0 to 30, giving 0x30 to 0x4E; the second byte uses other bits of the
        // value and runs from 0x21 to 0x7E.
        text += static_cast<char>(0x30 + v % 0x1F);
        text += static_cast<char>(0x21 + (v >> 8) % 94);
      }
      // Switches back to ASCII before the line ends, so every line starts and ends in the same
      // state.
      text += "\x1b(B abc 123\n";
    }
    WriteAll(jis, text);
  }
  constexpr int kRuns = 5;
  int failed = 0;

  // The tool's time includes starting a shell and the process, as do the other tool timings.
  const double encTool = benchtiming::Best(kRuns, [&] { Shell("uuencode " + raw + " raw > /dev/null"); });
  const double encOurs = benchtiming::Best(kRuns, [&] { ToNull(UuencodeFile(raw)); });
  failed |= benchtiming::Report("UuencodeFile vs uuencode", encOurs, encTool, 1.5);

  const double decTool = benchtiming::Best(kRuns, [&] { Shell("uudecode -o /dev/null " + uu); });
  long growthKb = 0;
  const double decOurs = benchtiming::Best(kRuns, [&] {
    const Mapped in(uu);
    const std::string_view text = in.view();
    // Read after the mapping is populated, so the input's own pages are not counted as growth of
    // the decoder.
    const long before = PeakKb();
    std::string bytes;
    // The substr skips the "begin" line, as the decoder is handed the block from the first data
    // line on.
    if (!DecodeAttachment(text.substr(text.find('\n') + 1), ENCLOSURE_UUENCODE, &bytes)) std::abort();
    // Later runs may add nothing to a mark that is already high, so the largest difference is
    // kept.
    growthKb = std::max(growthKb, PeakKb() - before);
    ToNull(bytes);
  });
  failed |= benchtiming::Report("uuencoded block decoding vs uudecode", decOurs, decTool, 1.5);

  const double b64Tool = benchtiming::Best(kRuns, [&] { Shell("base64 -d " + b64 + " > /dev/null"); });
  const double b64Ours = benchtiming::Best(kRuns, [&] {
    std::string bytes;
    // The temporary mapping lives until the end of the full expression, so the view stays valid
    // throughout the call.
    if (DecodeBase64(Mapped(b64).view(), &bytes) != kSize) std::abort();
    ToNull(bytes);
  });
  failed |= benchtiming::Report("DecodeBase64 vs base64 -d", b64Ours, b64Tool, 1.5);

  const double jisTool =
      benchtiming::Best(kRuns, [&] { Shell("iconv -f ISO-2022-JP -t CP932 " + jis + " > /dev/null"); });
  const double jisOurs = benchtiming::Best(kRuns, [&] {
    std::string out;
    JisToSjis(&out, Mapped(jis).view());
    ToNull(out);
  });
  failed |= benchtiming::Report("JisToSjis vs iconv", jisOurs, jisTool, 0.5);

  // KiB to bytes, then relative to the decoded size: 65,536 KiB gives 1.0, and the limit of 2.0 is
  // reached at 131,072 KiB.
  const double growth = static_cast<double>(growthKb) * 1024.0 / static_cast<double>(kSize);
  std::printf("peak resident growth of decoding: %.2f x the decoded size, target <= 2.0: %s\n", growth,
              growth <= 2.0 ? "met" : "MISSED");
  if (growth > 2.0) failed = 1;

  Shell("rm -rf " + dir);
  return failed;
}
