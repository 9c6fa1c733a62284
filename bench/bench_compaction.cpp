// Deleting the first entry of a 64 MB body file of 20,000 entries, the index
// save included, against copying the file's tail once with read() and
// write() in 64 KiB blocks to a new file, syncing it to the disk, renaming it
// over the old one and syncing the folder, as the compaction does for its
// body file. The peak resident size may grow by at most 4 MiB.
#include <sys/wait.h>

#include <cstdio>

#include "BodyBenchData.h"

namespace {

long ResidentKiB() {
  long pages = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f || std::fscanf(f, "%ld %ld", &pages, &resident) != 2) std::abort();
  std::fclose(f);
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main() {
  constexpr int kEntries = 20000;
  constexpr size_t kBody = (64u << 20) / kEntries;
  bench::ScratchFolder folder;
  const std::string index = folder.file("FBENCH.MA0"), body = folder.file("FBENCH.NA0");
  const std::string savedIndex = folder.file("saved.idx"), savedBody = folder.file("saved.body");
  // The files are made in a child, so that this process's peak stays low.
  if (pid_t pid = fork(); pid == 0) {
    CItem place;
    CItemArray list;
    bench::AttachList(list, place, index);
    if (list.OpenDataFile() != 0) _exit(2);
    const std::string text = bench::MakeBody(1, kBody);
    for (int n = 1; n <= kEntries; ++n)
      if (bench::AppendBody(list, n, text) < 0) _exit(2);
    list.CloseDataFile();
    _exit(list.Save(index) == 1 && bench::CopyFile(index, savedIndex) && bench::CopyFile(body, savedBody) ? 0 : 2);
  } else {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 2;
  }

  const std::string copy = folder.file("copy.bin");
  const double baseline = bench::Best(5, [&] {
    int in = open(savedBody.c_str(), O_RDONLY), out = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    lseek(in, static_cast<off_t>(kBody), SEEK_SET);
    std::vector<char> block(64 * 1024);
    ssize_t n;
    while ((n = read(in, block.data(), block.size())) > 0)
      if (write(out, block.data(), static_cast<size_t>(n)) != n) std::abort();
    if (fsync(out) != 0) std::abort();
    close(in);
    close(out);
    if (rename(copy.c_str(), folder.file("renamed.bin").c_str()) != 0) std::abort();
    const int dir = open(folder.file("").c_str(), O_RDONLY | O_DIRECTORY);
    if (dir < 0 || fsync(dir) != 0) std::abort();
    close(dir);
  });

  double measured = 1e30;
  long growth = 0;
  for (int run = 0; run < 5; ++run) {
    if (!bench::CopyFile(savedIndex, index) || !bench::CopyFile(savedBody, body)) return 2;
    CItem place;
    CItemArray list;
    if (list.Load(index, &place) != 1 || list.GetCount() != kEntries + 1) return 2;
    const long before = ResidentKiB();
    auto t0 = std::chrono::steady_clock::now();
    if (!list.DeleteItem(1)) return 2;
    auto t1 = std::chrono::steady_clock::now();
    if (run == 0) growth = std::max(0L, PeakKiB() - before);
    measured = std::min(measured, std::chrono::duration<double>(t1 - t0).count());
    if (list.GetBodyOffset(1) != 0 ||
        lseek(open(body.c_str(), O_RDONLY), 0, SEEK_END) != static_cast<off_t>(kBody * (kEntries - 1)))
      return 2;
  }
  std::printf("bench_compaction: 64 MB, %d entries; peak resident size grew by %ld KiB (target <= 4096)\n", kEntries,
              growth);
  const int timing = bench::Report("DeleteItem(first) with the index save", measured, baseline, 3.0);
  return timing != 0 || growth > 4096 ? 1 : 0;
}
