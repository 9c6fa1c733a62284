// Loading a 100,000-entry index file against one plain read() of the same
// file into a buffer reused across rounds, nothing else. Target: at most 4x.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "ItemBenchData.h"

int main() {
  bench::ScratchFolder folder;
  const std::string path = folder.file("list.idx");
  {
    CItemArray list;
    bench::BuildThreads(list, 100000);
    if (list.Save(path) != 1) return 2;
  }
  const int fd = open(path.c_str(), O_RDONLY);
  const off_t size = lseek(fd, 0, SEEK_END);
  std::vector<char> bytes(static_cast<size_t>(size));
  const double baseline = bench::Best(7, [&] {
    if (lseek(fd, 0, SEEK_SET) != 0 || read(fd, bytes.data(), bytes.size()) != size) std::abort();
  });
  close(fd);
  // Only the load is timed; each run gets a fresh list, freed afterwards.
  double measured = 1e30;
  int count = 0;
  for (int run = 0; run < 7; ++run) {
    auto list = std::make_unique<CItemArray>();
    auto t0 = std::chrono::steady_clock::now();
    if (list->Load(path, nullptr) != 1) std::abort();
    auto t1 = std::chrono::steady_clock::now();
    measured = std::min(measured, std::chrono::duration<double>(t1 - t0).count());
    count = list->GetCount();
  }
  std::printf("bench_index_load: %d records\n", count);
  return bench::Report("CItemArray::Load", measured, baseline, 4.0);
}
