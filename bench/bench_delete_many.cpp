// Deleting 2,000 entries of a 100,000-entry list in one call, against one
// load of the same list from its index file. Target: at most 3x.
#include <chrono>
#include <cstdio>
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
  double load = 1e30, measured = 1e30;
  for (int run = 0; run < 5; ++run) {
    auto list = std::make_unique<CItemArray>();
    const auto t0 = std::chrono::steady_clock::now();
    if (list->Load(path, nullptr) != 1) return 2;
    const auto t1 = std::chrono::steady_clock::now();
    load = std::min(load, std::chrono::duration<double>(t1 - t0).count());
    // Whole threads of ten spread over the list, comments first.
    std::vector<int> gone;
    for (int thread = 0; thread < 200; ++thread)
      for (int k = 10; k >= 1; --k) gone.push_back(thread * 500 + k);
    const int before = list->GetCount();
    const auto t2 = std::chrono::steady_clock::now();
    const int deleted = list->DeleteItems(gone);
    const auto t3 = std::chrono::steady_clock::now();
    measured = std::min(measured, std::chrono::duration<double>(t3 - t2).count());
    if (deleted != 2000 || list->GetCount() != before - 2000) return 2;
  }
  std::printf("bench_delete_many: 2000 deletes in a list of 100000\n");
  return bench::Report("DeleteItems against one load of the list", measured, load, 3.0);
}
