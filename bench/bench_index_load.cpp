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
  // What making these records costs on one thread before a byte is parsed:
  // as many records from the same allocator, each given a 30-byte string
  // and its fixed fields copied from the read bytes. Printed beside the
  // baseline (a long list's load makes its records on several threads).
  double oneThread = 1e30;
  for (int run = 0; run < 7; ++run) {
    std::vector<std::unique_ptr<CItem>> items;
    items.reserve(100001);
    const size_t stride = 180, span = bytes.size() - 200;
    auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < 100001; ++i) {
      auto item = std::make_unique<CItem>();
      const char* p = bytes.data() + (i * stride) % span;
      std::memcpy(&item->m_nParent, p, 15 * sizeof(int32_t));
      std::memcpy(item->m_szId, p + 60, sizeof item->m_szId + sizeof item->m_szTitle);
      item->m_strUserID.assign(p, 30);
      items.push_back(std::move(item));
    }
    auto t1 = std::chrono::steady_clock::now();
    oneThread = std::min(oneThread, std::chrono::duration<double>(t1 - t0).count());
  }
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
  std::printf("bench_index_load: %d records; making them unparsed on one thread takes %.3f ms, %.2f x the baseline\n",
              count, oneThread * 1e3, oneThread / baseline);
  return bench::Report("CItemArray::Load", measured, baseline, 4.0);
}
