// GetBodyText of 20,000 entries in random order against pread() of the same
// ranges on one open file.
#include <algorithm>
#include <random>

#include "BodyBenchData.h"

// Both readers follow one shuffled order, so they differ in how they fetch a range, not in which
// ranges they touch. Status 2 means that the setup failed or the byte count was wrong.
int main() {
  constexpr int kEntries = 20000;
  bench::ScratchFolder folder;
  const std::string index = folder.file("FBENCH.MA0"), body = folder.file("FBENCH.NA0");
  CItem place;
  CItemArray list;
  bench::AttachList(list, place, index);
  if (list.OpenDataFile() != 0) return 2;
  for (int n = 1; n <= kEntries; ++n)
    if (bench::AppendBody(list, n, bench::MakeBody(n, 2048)) < 0) return 2;
  list.CloseDataFile();
  std::vector<int> order(kEntries);
  for (int i = 0; i < kEntries; ++i) order[i] = i + 1;
  // The fixed seed gives the same order on every run of the program.
  std::shuffle(order.begin(), order.end(), std::mt19937(42));
  std::vector<std::pair<int, int>> ranges;
  // Offsets and sizes are looked up before the timing, so the baseline is charged for the reads
  // alone.
  for (int i : order) ranges.emplace_back(list.GetBodyOffset(i), list.GetSize(i));

  volatile size_t sink = 0;
  // Must hold the largest body, because pread is given the entry's size and not the buffer's.
  std::string buffer(4096, '\0');
  const int fd = open(body.c_str(), O_RDONLY);
  const double baseline = bench::Best(7, [&] {
    size_t total = 0;
    for (auto [offset, size] : ranges) total += static_cast<size_t>(pread(fd, buffer.data(), size, offset));
    sink = sink + total;
  });
  close(fd);
  std::string text;
  size_t total = 0;
  const double measured = bench::Best(7, [&] {
    // Cleared for each run, so the check below sees one run's bytes: 20,000 x 2048 = 40,960,000.
    total = 0;
    for (int i : order) {
      list.GetBodyText(&text, i);
      total += text.size();
    }
  });
  if (total != static_cast<size_t>(kEntries) * 2048) {
    std::printf("bench_body_read: read %zu bytes\n", total);
    return 2;
  }
  std::printf("bench_body_read: %d bodies in random order\n", kEntries);
  return bench::Report("GetBodyText", measured, baseline, 2.0);
}
