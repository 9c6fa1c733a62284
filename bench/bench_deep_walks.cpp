// HasUnread(0), GetPathText of the deepest record and a NextInThread walk
// over a reply chain 100,000 deep, against the same operations over a flat
// list of 100,000 entries. Finishing at all shows that no walk recurses.
#include <cstdio>
#include <string>

#include "ItemBenchData.h"

namespace {

constexpr int kEntries = 100000;

// deep: each entry answers the one before it; flat: all entries top level.
void Build(CItemArray& list, bool deep) {
  list.AddItemDefaults(-1, 0, 0, "FTEST", "HEAD", KIND_CONFERENCE, 0);
  for (int n = 1; n <= kEntries; ++n) {
    int index = list.AddItemDefaults(deep ? n - 1 : 0, n, 0, "ABC01234", bench::kTitles[n % 3], KIND_MESSAGE, 3);
    list.GetAt(index)->m_dwFlags |= ITEM_READ;  // nothing unread: the walk visits everything
  }
}

double Walks(CItemArray& list, size_t* work) {
  return bench::Best(5, [&] {
    list.m_bHasUnread = TRUE;
    size_t w = list.HasUnread(0) ? 1 : 0;
    w += list.GetPathText(list.GetCount() - 1).size();
    for (int i = 0, steps = 0; i != -1 && steps <= kEntries + 1; ++steps) {
      i = list.NextInThread(i, FALSE);
      ++w;
    }
    *work = w;
  });
}

}  // namespace

int main() {
  CItemArray deep, flat;
  Build(deep, true);
  Build(flat, false);
  size_t deepWork = 0, flatWork = 0;
  const double baseline = Walks(flat, &flatWork);
  const double measured = Walks(deep, &deepWork);
  std::printf("bench_deep_walks: path of the deepest record %zu bytes\n", deep.GetPathText(kEntries).size());
  return bench::Report("walks over a 100,000-deep chain", measured, baseline, 3.0);
}
