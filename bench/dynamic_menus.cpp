// Building the marked-messages menu over 2,000 places of which 200 carry
// marks, against opening and releasing the same 200 lists and reading their
// marks without a menu. Target: at most 2x.
#include "BodyBenchData.h"
#include "shell/core/DocumentMenus.h"
#include "store/NifDoc.h"

int main() {
  constexpr int kRooms = 2000;
  constexpr int kEntries = 50;
  bench::ScratchFolder folder;
  CNifDoc doc;
  doc.SetUserFolder(folder.file("USER"));
  qv::File::CreateFolder(folder.file("USER"));
  CItemArray& tree = doc.GetPlaceTree();
  tree.AddItemDefaults(-1, 0, 0, "", "NIFTY-Serve", KIND_ROOT, 0);
  std::vector<int> marked;
  int conference = -1;
  std::string forum;
  for (int n = 0; n < kRooms; ++n) {
    // 20 forums of 100 rooms each (room numbers stay within three digits).
    if (n % 100 == 0) {
      forum = "FBENCH" + std::to_string(n / 100);
      conference = tree.AddItemDefaults(0, 0, 0, forum.c_str(), "conference", KIND_CONFERENCE_FOLDER, 0);
    }
    const int room = tree.AddItemDefaults(conference, n % 100 + 1, 0, forum.c_str(), "room", KIND_CONFERENCE, 0);
    if (n % 10 != 9) continue;
    CItemArray* list = doc.OpenOrCreatePlaceListAt(room);
    if (!list) return 2;
    for (int e = 1; e <= kEntries; ++e) list->AddItemDefaults(0, e, 0, "", "entry", KIND_MESSAGE, 1);
    list->SetMark(kEntries / 2);
    doc.SavePlaceList(list);
    doc.ReleasePlaceList(list);
    marked.push_back(room);
  }
  DocumentMenus menus(doc);
  volatile size_t sink = 0;
  auto build = [&] {
    const auto items = menus.BuildMarked(256);
    if (items.size() != marked.size()) std::abort();
    sink = sink + items.size();
  };
  auto baselineRun = [&] {
    size_t found = 0;
    for (int room : marked) {
      CItemArray* list = doc.OpenPlaceListAt(room);
      if (!list) std::abort();
      for (int i = 1; i < list->GetCount(); ++i) found += list->IsMarked(i) ? 1 : 0;
      doc.ReleasePlaceList(list);
    }
    if (found != marked.size()) std::abort();
    sink = sink + found;
  };
  // Taken in turns, so that a busy machine slows both alike.
  double baseline = 1e30, measured = 1e30;
  for (int run = 0; run < 7; ++run) {
    baseline = std::min(baseline, bench::Best(1, baselineRun));
    measured = std::min(measured, bench::Best(1, build));
  }
  std::printf("dynamic_menus: the marked menu over %d places, %zu marked\n", kRooms, marked.size());
  return bench::Report("marked menu built against opening the marked lists", measured, baseline, 2.0);
}
