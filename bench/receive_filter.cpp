// The receive path's filter: 16 MiB of host-like text (CR LF lines of 40 to
// 80 bytes, about half of them Shift-JIS pairs, some BS and BEL)
// in 12,800-byte chunks through the line's filter into a 3,000-line terminal
// ring with the communication log on, against passing the same chunks
// through a pipe (write, then read) and writing them to a log file of their
// own in 64 KiB blocks, as the communication log does, in the same run.
// Target: at most 3x.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchLineDocument.h"
#include "BenchTiming.h"
#include "HostTextData.h"
#include "line/LineDocument.h"
#include "line/NifLine.h"
#include "platform/UiChannel.h"
#include "store/TerminalRing.h"

namespace {

constexpr size_t kTotal = 16u << 20;
constexpr size_t kChunk = 12800;

std::string HostText() {
  std::string text = benchtext::HostLikeText(kTotal, [](std::string& line, auto& next) {
    if (next() % 1000 == 0) line += '\b';
    if (next() % 10000 == 0) line += '\a';
  });
  text.resize(kTotal);
  return text;
}

}  // namespace

int main() {
  const std::string text = HostText();
  const char* base = std::getenv("TMPDIR");
  std::string folder = std::string(base && *base ? base : "/tmp") + "/quorvel-bench-XXXXXX";
  if (!mkdtemp(folder.data())) return 2;

  bench::LineBenchDocument doc;
  doc.settings.logMode = 1;
  doc.settings.logFolder = folder;
  doc.settings.logFileName = "bench.log";
  CNifLine line(doc, qv::MainFrameChannel());
  std::vector<char> out(CNifLine::kOutputSize + 1);

  // Each run starts with a new, empty log; opening and removing it is not timed.
  double measured = 1e30;
  for (int run = 0; run < 7; ++run) {
    line.CloseCommLog();
    unlink((folder + "/bench.log").c_str());
    if (!line.OpenCommLog()) std::abort();
    measured = std::min(measured, benchtiming::Best(1, [&] {
                          for (size_t i = 0; i < text.size(); i += kChunk) {
                            const int n = static_cast<int>(std::min(kChunk, text.size() - i));
                            line.FilterReceived(out.data(), CNifLine::kOutputSize, text.data() + i, n);
                          }
                          line.FlushCommLog();
                        }));
  }
  line.CloseCommLog();

  int fds[2];
  if (pipe(fds) != 0) return 2;
  std::vector<char> back(kChunk);
  constexpr size_t kLogBlock = 64 * 1024;
  std::vector<char> block(kLogBlock);
  const std::string plainLog = folder + "/plain.log";
  double baseline = 1e30;
  for (int run = 0; run < 7; ++run) {
    unlink(plainLog.c_str());
    const int log = open(plainLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (log < 0) return 2;
    baseline = std::min(baseline, benchtiming::Best(1, [&] {
                          size_t used = 0;
                          for (size_t i = 0; i < text.size(); i += kChunk) {
                            const size_t n = std::min(kChunk, text.size() - i);
                            if (write(fds[1], text.data() + i, n) != static_cast<ssize_t>(n)) std::abort();
                            size_t got = 0;
                            while (got < n) {
                              const ssize_t r = read(fds[0], back.data() + got, n - got);
                              if (r <= 0) std::abort();
                              got += static_cast<size_t>(r);
                            }
                            if (used + n > kLogBlock) {
                              if (write(log, block.data(), used) != static_cast<ssize_t>(used)) std::abort();
                              used = 0;
                            }
                            std::copy(back.data(), back.data() + n, block.data() + used);
                            used += n;
                          }
                          if (used > 0 && write(log, block.data(), used) != static_cast<ssize_t>(used)) std::abort();
                        }));
    close(log);
  }
  close(fds[0]);
  close(fds[1]);
  unlink(plainLog.c_str());
  unlink((folder + "/bench.log").c_str());
  rmdir(folder.c_str());
  std::printf("receive_filter: %zu bytes, %llu hints\n", text.size(), static_cast<unsigned long long>(doc.hints / 7));
  return benchtiming::Report("receive filter, 16 MiB in 12,800-byte chunks vs a pipe and a log write", measured,
                             baseline, 3.0);
}
