// FindByNumber and FindByUniqueId for the 1,000 newest entries of a
// 100,000-entry list, against a reverse scan of plain int arrays of the same
// fields.
#include <cstdio>
#include <vector>

#include "ItemBenchData.h"

int main() {
  CItemArray list;
  bench::BuildThreads(list, 100000);
  const int count = list.GetCount();
  std::vector<int> numbers(count), ids(count);
  for (int i = 0; i < count; ++i) {
    numbers[i] = list.GetNumber(i);
    ids[i] = list.GetUniqueId(i);
  }
  // The loop tests i before decrementing it, so it goes from the last index down to 1 and leaves
  // out entry 0. An empty vector or a missing value gives -1.
  auto reverseScan = [](const std::vector<int>& values, int wanted) {
    for (size_t i = values.size(); i-- > 1;)
      if (values[i] == wanted) return static_cast<int>(i);
    return -1;
  };
  // Volatile, so that the compiler has to keep the baseline's scans.
  volatile long sink = 0;
  const double baseline = bench::Best(9, [&] {
    long s = 0;
    for (int i = count - 1000; i < count; ++i) s += reverseScan(numbers, numbers[i]) + reverseScan(ids, ids[i]);
    sink = sink + s;
  });
  long found = 0;
  const double measured = bench::Best(9, [&] {
    long s = 0;
    for (int i = count - 1000; i < count; ++i) s += list.FindByNumber(numbers[i]) + list.FindByUniqueId(ids[i]);
    found = s;
  });
  long expected = 0;
  // Each entry has to be found at its own index i, once by number and once by id, which adds 2i.
  // This needs numbers and ids that no later entry repeats.
  for (int i = count - 1000; i < count; ++i) expected += 2L * i;
  if (found != expected) {
    std::printf("bench_find: wrong answers\n");
    return 2;
  }
  return bench::Report("FindByNumber + FindByUniqueId", measured, baseline, 5.0);
}
