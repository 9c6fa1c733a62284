// 20,000 entries, each appended with AppendItem and a 2 KB body between one
// OpenDataFile and its CloseDataFile, against 20,000 write() calls of the
// same bodies to a file opened once.
#include "BodyBenchData.h"

int main() {
  constexpr int kEntries = 20000;
  bench::ScratchFolder folder;
  std::vector<std::string> bodies;
  for (int n = 1; n <= kEntries; ++n) bodies.push_back(bench::MakeBody(n, 2048));
  const std::string plain = folder.file("plain.bin");
  const double baseline = bench::Best(5, [&] {
    unlink(plain.c_str());
    int fd = open(plain.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    for (const auto& b : bodies)
      if (write(fd, b.data(), b.size()) != static_cast<ssize_t>(b.size())) std::abort();
    close(fd);
  });
  const std::string index = folder.file("FBENCH.MA0"), body = folder.file("FBENCH.NA0");
  int count = 0;
  const double measured = bench::Best(5, [&] {
    unlink(body.c_str());
    CItem place;
    CItemArray list;
    bench::AttachList(list, place, index);
    if (list.OpenDataFile() != 0) std::abort();
    for (int n = 1; n <= kEntries; ++n)
      if (bench::AppendBody(list, n, bodies[n - 1]) < 0) std::abort();
    list.CloseDataFile();
    count = list.GetCount() - 1;
  });
  std::printf("bench_body_append: %d entries of 2 KB\n", count);
  return bench::Report("AppendItem + WriteDataString", measured, baseline, 2.0);
}
