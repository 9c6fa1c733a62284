// 1,000,000 OpenPlaceList/ReleasePlaceList pairs on a cached list in one
// thread, against 1,000,000 lookups in an std::unordered_map of the same size
// with a mutex locked and unlocked for each.
#include <mutex>
#include <unordered_map>

#include "BodyBenchData.h"
#include "store/NifDoc.h"

// Opens every room's list once and keeps it open, then times repeated opens and releases of a
// single one. The map holds the same pointers under the index file names, which makes its lookup
// the counterpart of OpenPlaceList.
int main() {
  constexpr int kRooms = 100;
  constexpr int kPairs = 1000000;
  bench::ScratchFolder folder;
  CNifDoc doc;
  doc.SetUserFolder(folder.file("USER"));
  qv::File::CreateFolder(folder.file("USER"));
  CItemArray& tree = doc.GetPlaceTree();
  tree.AddItemDefaults(-1, 0, 0, "", "NIFTY-Serve", KIND_ROOT, 0);
  const int conference = tree.AddItemDefaults(0, 0, 0, "FBENCH", "conference", KIND_CONFERENCE_FOLDER, 0);
  std::vector<CItemArray*> held;
  std::unordered_map<std::string, CItemArray*> map;
  for (int n = 1; n <= kRooms; ++n) {
    const int room = tree.AddItemDefaults(conference, n, 0, "FBENCH", "room", KIND_CONFERENCE, 0);
    // Held until both timings are over, so the measured releases always leave this first open
    // outstanding.
    held.push_back(doc.OpenOrCreatePlaceListAt(room));
    if (!held.back()) return 2;
    std::string key;
    CNifDoc::MakeIndexFileName(&key, "FBENCH", KIND_CONFERENCE, n);
    map.emplace(key, held.back());
  }
  CItem* place = tree.GetAt(conference + 50);
  std::string key;
  // Built from the record's own number, so the map lookup and OpenPlaceList address the same room.
  CNifDoc::MakeIndexFileName(&key, "FBENCH", KIND_CONFERENCE, place->m_nNumber);
  std::mutex mutex;
  volatile intptr_t sink = 0;
  // The lookups dereference the result of find without comparing it to end(), so this key has to
  // be in the map.
  CItemArray* expected = map[key];
  auto lookups = [&] {
    intptr_t s = 0;
    for (int i = 0; i < kPairs; ++i) {
      std::lock_guard lock(mutex);
      s += reinterpret_cast<intptr_t>(map.find(key)->second);
    }
    // One volatile write per run keeps the summed lookups from being optimised away.
    sink = sink + s;
  };
  auto pairs = [&] {
    for (int i = 0; i < kPairs; ++i) {
      CItemArray* list = doc.OpenPlaceList(place);
      // A different pointer would mean that the pair was not served from the list held above, and
      // the timing would be worthless.
      if (list != expected) std::abort();
      doc.ReleasePlaceList(list);
    }
  };
  // Taken in turns, so that a busy machine slows both alike.
  double baseline = 1e30, measured = 1e30;
  for (int run = 0; run < 9; ++run) {
    baseline = std::min(baseline, bench::Best(1, lookups));
    measured = std::min(measured, bench::Best(1, pairs));
  }
  for (CItemArray* list : held) doc.ReleasePlaceList(list);
  std::printf("bench_cache: %d pairs on a cache of %d lists\n", kPairs, kRooms);
  return bench::Report("OpenPlaceList + ReleasePlaceList", measured, baseline, 5.0);
}
