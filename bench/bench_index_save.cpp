// Saving a 100,000-entry list (atomic replace with fsync) against writing the
// same number of bytes to a new file with one write() and one fsync().
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ItemBenchData.h"

int main() {
  bench::ScratchFolder folder;
  const std::string path = folder.file("list.idx");
  CItemArray list;
  bench::BuildThreads(list, 100000);
  if (list.Save(path) != 1) return 2;
  struct stat st {};
  stat(path.c_str(), &st);
  const std::vector<char> bytes(static_cast<size_t>(st.st_size), 'x');
  int n = 0;
  const double baseline = bench::Best(7, [&] {
    std::string plain = folder.file("plain") + std::to_string(n++);
    int fd = open(plain.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    fsync(fd);
    close(fd);
    unlink(plain.c_str());
  });
  const double measured = bench::Best(7, [&] {
    if (list.Save(path) != 1) std::abort();
  });
  std::printf("bench_index_save: %lld bytes\n", static_cast<long long>(st.st_size));
  return bench::Report("CItemArray::Save", measured, baseline, 3.0);
}
