// Marking 10,000 entries of a 100,000-entry list read in one call, against
// one load of the same list from its index file. Target: at most 3x.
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
  CItem place;
  place.m_nKind = KIND_CONFERENCE;
  double load = 1e30, measured = 1e30;
  for (int run = 0; run < 5; ++run) {
    auto list = std::make_unique<CItemArray>();
    const auto t0 = std::chrono::steady_clock::now();
    if (list->Load(path, &place) != 1) return 2;
    const auto t1 = std::chrono::steady_clock::now();
    load = std::min(load, std::chrono::duration<double>(t1 - t0).count());
    // Every tenth entry, from the end of the list towards its top (the order
    // in which a walk from the top finds the most read records first).
    std::vector<int> marks;
    for (int i = list->GetCount() - 1; i > 0 && marks.size() < 10000; i -= 10) marks.push_back(i);
    const auto t2 = std::chrono::steady_clock::now();
    list->MarkReadMany(marks);
    const auto t3 = std::chrono::steady_clock::now();
    measured = std::min(measured, std::chrono::duration<double>(t3 - t2).count());
    if (!list->IsRead(marks.front()) || !list->IsRead(marks.back())) return 2;
  }
  std::printf("bench_mark_read: 10000 marks in a list of 100000\n");
  return bench::Report("MarkReadMany against one load of the list", measured, load, 3.0);
}
