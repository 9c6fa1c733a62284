// Walks of the place tree on 10,000 places (forums with their sub-places and
// rooms): FindPlace of the last place, HasUnreadPlaceBelow(0) with nothing
// unread, and the record-to-index search of SetPlaceUnread, each against one
// linear pass over the records reading kind and flags.
#include <cstdio>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "store/NifDoc.h"

// Builds a tree through CNifDoc, then times three place operations and a plain pass over the same
// records, with 200 repeats in each timing. The answers of the first two operations are summed and
// checked before any ratio is reported, so a fast but wrong search gives no result. The record
// pointers are collected once the tree is complete, and the tree must not change shape after that.
int main() {
  CNifDoc doc;
  CItemArray& tree = doc.GetPlaceTree();
  tree.AddItemDefaults(-1, 0, 0, "", "NIFTY-Serve", KIND_ROOT, 0);
  const int forums = tree.AddItemDefaults(0, 0, 0, "", "FORUMS", KIND_FOLDER, 0);
  for (int f = 0; f < 1000; ++f) {
    const std::string id = "F" + std::to_string(f);
    const int forum = doc.InsertPlace(forums, id.c_str(), "FORUM", KIND_FORUM, "");
    // InsertPlace has to bring this folder with it. The check for 10,000 places needs at least 10
    // records per forum, so besides the 5 rooms added here it must supply 5, the forum included.
    const int rooms = tree.FindChildOfKind(forum, KIND_CONFERENCE_FOLDER);
    for (int r = 1; r <= 5; ++r) tree.AddItemDefaults(rooms, r, 0, id.c_str(), "ROOM", KIND_CONFERENCE, 0);
  }
  // The 5 is the number of rooms per forum in the loop above; change both together.
  const int last = tree.AddItemDefaults(tree.GetCount() - 1 - 5, 6, 0, "LAST", "ROOM", KIND_CONFERENCE, 0);
  const int count = tree.GetCount();
  std::vector<CItem*> records(count);
  for (int i = 0; i < count; ++i) records[i] = tree.GetAt(i);
  CItem* lastRecord = records[last];

  constexpr int kRepeats = 200;
  volatile long sink = 0;
  const double baseline = benchtiming::Best(9, [&] {
    long s = 0;
    for (int k = 0; k < kRepeats; ++k)
      for (const CItem* r : records) s += r->m_nKind + static_cast<long>(r->GetFlags() & PLACE_HAS_UNREAD);
    sink = sink + s;
  });

  long found = 0;
  const double find = benchtiming::Best(9, [&] {
    long s = 0;
    for (int k = 0; k < kRepeats; ++k) s += doc.FindPlace(0, "LAST", KIND_CONFERENCE);
    found = s;
  });
  long unread = 0;
  const double below = benchtiming::Best(9, [&] {
    long s = 0;
    for (int k = 0; k < kRepeats; ++k) s += doc.HasUnreadPlaceBelow(0);
    unread = s;
  });
  const double setUnread = benchtiming::Best(9, [&] {
    // Starts with TRUE and ends with FALSE (k = 199), so each run leaves the place read for the
    // next one.
    for (int k = 0; k < kRepeats; ++k) doc.SetPlaceUnread(lastRecord, k % 2 == 0 ? TRUE : FALSE);
  });
  if (found != static_cast<long>(last) * kRepeats || unread != 0 || count < 10000) {
    std::printf("bench_placetree: wrong answers (%ld, %ld, %d places)\n", found, unread, count);
    return 2;
  }
  std::printf("%d places\n", count);
  int failed = 0;
  failed |= benchtiming::Report("FindPlace of the last place", find, baseline, 3.0);
  failed |= benchtiming::Report("HasUnreadPlaceBelow(0), nothing unread", below, baseline, 3.0);
  failed |= benchtiming::Report("SetPlaceUnread of the last place", setUnread, baseline, 3.0);
  return failed;
}
