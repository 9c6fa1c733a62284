// Reading a forum list of 10,000 entries (descriptions of 1 to 5 lines, full-
// and half-width brackets) as the forum wizard does each time it opens,
// against reading the same file line by line with CMyFile and doing nothing
// else; and one filter refill of the entries against a plain find of the
// filter over the same upper-cased names. Prints both ratios; never fails.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ItemBenchData.h"
#include "dialogs/core/ForumList.h"
#include "platform/Cp932.h"
#include "store/MyFile.h"

namespace {

constexpr int kEntries = 10000;

std::string Sjis(const char* utf8) { return qv::Utf8ToCp932(utf8); }

}  // namespace

int main() {
  bench::ScratchFolder folder;
  const std::string path = folder.file("FORUM.USR");
  std::mt19937 rng(7);
  const std::string names[] = {Sjis("パソコン通信フォーラム"), Sjis("趣味の釣りフォーラム"), Sjis("Software Forum"),
                               Sjis("写真と旅のフォーラム")};
  const std::string line = Sjis("このフォーラムでは様々な話題を取り上げています。");
  std::string text;
  for (int e = 0; e < kEntries; ++e) {
    if (e % 200 == 0) text += "[" + Sjis("分類") + std::to_string(e / 200) + "]\r\n";
    const bool wide = rng() % 2 == 0;
    char shortName[16];
    std::snprintf(shortName, sizeof shortName, "F%05d", e);
    text += Sjis("■") + names[rng() % 4] + std::to_string(e) + (wide ? Sjis("（") : "(") + shortName +
            (wide ? Sjis("）") : ")") + "\r\n";
    const int lines = 1 + static_cast<int>(rng() % 5);
    for (int l = 0; l < lines; ++l) text += line + "\r\n";
    text += "\r\n";
  }
  {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  }

  static char buffer[5000];
  long lines = 0;
  const double baseline = bench::Best(5, [&] {
    CMyFile file;
    if (!file.Open(path, qv::File::modeRead | qv::File::shareDenyNone)) std::abort();
    long n = 0;
    while (file.ReadLine(buffer, 4998) >= 0) ++n;
    file.Close();
    lines = n;
  });
  // Each run keeps its entries: freeing the last run's is not timed.
  std::vector<qvdialogs::ForumListRead> runs(5);
  size_t run = 0;
  const double measured = bench::Best(5, [&] { runs[run++] = qvdialogs::ReadForumListFile(path); });
  const qvdialogs::ForumListRead& read = runs.back();
  if (read.entries.size() != static_cast<size_t>(kEntries)) {
    std::printf("bench_forum_list_parse: %zu entries, %d written\n", read.entries.size(), kEntries);
    return 2;
  }
  std::printf("bench_forum_list_parse: %d entries, %ld lines, %zu bytes\n", kEntries, lines, text.size());
  bench::Report("forum list read", measured, baseline, 3.0);

  // The filter: the wizard's refill against a plain find over upper-cased names.
  const std::string filter = Sjis("釣り");
  std::vector<std::string> upper;
  for (const qvdialogs::ForumEntry& e : read.entries) {
    std::string name(e.name);
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
    upper.push_back(name);
  }
  size_t found = 0, shown = 0;
  const double plain = bench::Best(20, [&] {
    size_t n = 0;
    for (const std::string& name : upper) n += name.find(filter) != std::string::npos;
    found = n;
  });
  // The page makes its index once per reading and refills from it.
  const qvdialogs::ForumListIndex index(read.entries);
  (void)index.Filter("", 0);
  const double refill = bench::Best(20, [&] { shown = index.Filter(filter, 0).size(); });
  std::printf("filter: %zu shown, %zu found by find\n", shown, found);
  bench::Report("forum list filter refill", refill, plain, 4.0);
  return 0;
}
