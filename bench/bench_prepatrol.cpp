// The checks before a patrol over 5,000 places, 300 of them with pending
// posts, and 3,000 reservations with an attachment each; against opening and
// releasing the same 300 lists plus one stat() per attachment path
// (target: at most 3x).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "store/NifDoc.h"
#include "store/StoreDocument.h"

namespace {

// Fills a temporary user folder with places, reserved posts and one shared attachment file, then
// times the document's two reservation checks. The baseline opens and releases the same lists and
// calls stat() once per reservation, always on that one file. The document is registered as the
// open one for the whole measurement. Cleanup runs before the verdict, so the folder is removed
// even when a check has failed.
constexpr int kPlaces = 5000;
constexpr int kPending = 300;
constexpr int kPerPlace = 10;
constexpr int kRounds = 5;

}  // namespace

int main() {
  char folderTemplate[] = "/tmp/quorvel-bench-check-XXXXXX";
  if (!mkdtemp(folderTemplate)) return 2;
  const std::string folder = std::string(folderTemplate) + "/";
  CNifDoc doc;
  doc.SetUserFolder(folder);
  doc.DeleteContents();
  doc.SetFirstRunDefaults("secret12");
  SetOpenDocument(&doc);
  const std::string file = folder + "attachment.bin";
  std::ofstream(file, std::ios::binary) << std::string(2000, 'a');
  CItemArray& tree = doc.GetPlaceTree();
  std::vector<int> pending;
  std::vector<std::string> paths;
  for (int i = 0; i < kPlaces; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "F%05d", i);
    const int place = tree.AddItemDefaults(5, 3, 0, id, id, KIND_CONFERENCE, 0);
    // 5000 / 300 is 16 in whole numbers, which alone would pick 313 places; the size test stops at
    // 300, the last at i = 4784. The rest are only entries in the tree.
    if (i % (kPlaces / kPending) != 0 || static_cast<int>(pending.size()) == kPending) continue;
    pending.push_back(place);
    CItemArray* list = doc.OpenOrCreatePlaceListAt(place);
    for (int k = 0; k < kPerPlace; ++k) {
      const int index = list->AddItemDefaults(0, 0, 0, "", "title", KIND_POST_TO_SEND, 20);
      list->SetFilePath(index, file);
      list->SetReservation(index, 6);
      paths.push_back(file);
    }
    doc.ReleasePlaceList(list);  // saved: the checks read the index files
  }
  bool ok = true;
  const double checks = benchtiming::Best(kRounds, [&] {
    // ok stands last so that a failure in one round doesn't skip the checks, and their time, in
    // the next.
    ok = doc.CheckMailReservations() && doc.CheckPostReservations() && ok;
  });
  const double baseline = benchtiming::Best(kRounds, [&] {
    for (int place : pending) {
      CItemArray* list = doc.OpenPlaceListAt(place);
      // Stops the run rather than time a baseline that did less work.
      if (!list) std::abort();
      doc.ReleasePlaceList(list);
    }
    for (const std::string& path : paths) {
      struct stat st {};
      if (::stat(path.c_str(), &st) != 0) std::abort();
    }
  });
  // The document is a local of main, so it is withdrawn before it is destroyed.
  SetOpenDocument(nullptr);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (!ok) {
    std::printf("bench_prepatrol: a check stopped\n");
    return 1;
  }
  return benchtiming::Report("bench_prepatrol", checks, baseline, 3.0);
}
