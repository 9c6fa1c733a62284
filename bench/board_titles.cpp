// Storing a board's title list of 2,000 lines into a list of 20,000
// articles (every line looked up by title and date; half of them known,
// half new), against loading that list's index file once, in the same run.
// Catches a search of the whole list for every listed line.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "ItemBenchData.h"
#include "patrol/areas/BoardLines.h"
#include "patrol/areas/ForumBoards.h"
#include "store/Item.h"
#include "store/ItemArray.h"

namespace {

constexpr int kArticles = 20000;
constexpr int kListed = 2000;
constexpr double kTarget = 4.0;

std::string Title(int n) { return "article title " + std::to_string(n); }

// A board title line: number 0-2, ID 6-13, "MM/DD" 16-20, title from 30.
std::string Line(int number, int n) {
  char head[40];
  std::snprintf(head, sizeof head, "%3d   XYZ%05d  %02d/%02d         ", number % 1000, n % 100000, 1 + n % 4,
                1 + n % 28);
  return head + Title(n);
}

}  // namespace

int main() {
  bench::ScratchFolder folder;
  const std::string path = folder.file("board.idx");
  {
    CItemArray list;
    list.AddItemDefaults(-1, 0, 0, "", "head", KIND_FOLDER, 0);
    CArticleTitles known(&list);
    for (int n = 0; n < kArticles; ++n) {
      CBoardLines::Title t;
      if (!CBoardLines::ParseBoardTitle(Line(n, n), &t)) return 2;
      int index = -1;
      known.Store(t.number, t.time, t.title, t.id, true, 1, &index);
    }
    if (list.Save(path) != 1) return 2;
  }
  // The last 1,000 articles listed again, then 1,000 new ones.
  std::vector<std::string> lines;
  for (int n = kArticles - kListed / 2; n < kArticles + kListed / 2; ++n) lines.push_back(Line(n + 1, n));

  const double baseline = benchtiming::Best(5, [&] {
    CItemArray list;
    if (list.Load(path, nullptr) != 1) std::abort();
  });
  double measured = 1e30;
  int count = 0;
  for (int run = 0; run < 5; ++run) {
    auto list = std::make_unique<CItemArray>();
    if (list->Load(path, nullptr) != 1) std::abort();
    auto t0 = std::chrono::steady_clock::now();
    CArticleTitles known(list.get());
    for (const std::string& line : lines) {
      CBoardLines::Title t;
      if (!CBoardLines::ParseBoardTitle(line, &t)) continue;
      int index = -1;
      known.Store(t.number, t.time, t.title, t.id, true, 2, &index);
    }
    auto t1 = std::chrono::steady_clock::now();
    measured = std::min(measured, std::chrono::duration<double>(t1 - t0).count());
    count = list->GetCount();
  }
  std::printf("board_titles: %zu lines into %d articles, %d after\n", lines.size(), kArticles, count - 1);
  return benchtiming::Report("board_titles", measured, baseline, kTarget);
}
