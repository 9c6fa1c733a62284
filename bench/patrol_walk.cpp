// The patrol driver's two passes over a place tree of 20,000 places, none
// within the level and none reserved, with the steps that do nothing, against
// one loop over the same tree reading each place's kind, flags and
// reservation id. A per-place look-up that grows with the tree (handle-name
// copies, table searches, lists opened again) shows in the ratio.
#include <cstdio>
#include <string>

#include "BenchTiming.h"
#include "patrol/PatrolContext.h"
#include "patrol/PatrolRun.h"
#include "patrol/PatrolSession.h"
#include "platform/HeadlessUiChannel.h"
#include "shell/core/NifDocPatrolDocument.h"
#include "store/NifDoc.h"

int main() {
  CNifDoc doc;
  CItemArray& tree = doc.GetPlaceTree();
  tree.AddItemDefaults(-1, 0, 0, "", "NIFTY-Serve", KIND_ROOT, 0);
  const int forums = tree.AddItemDefaults(0, 0, 0, "", "FORUMS", KIND_FOLDER, 0);
  for (int f = 0; tree.GetCount() < 20000; ++f) {
    const std::string id = "F" + std::to_string(f);
    const int forum = tree.AddForum(forums, id.c_str(), "FORUM");
    const int rooms = tree.FindChildOfKind(forum, KIND_CONFERENCE_FOLDER);
    const int libraries = tree.FindChildOfKind(forum, KIND_LIBRARY_FOLDER);
    for (int r = 1; r <= 5; ++r) tree.AddItemDefaults(rooms, r, 0, id.c_str(), "ROOM", KIND_CONFERENCE, 0);
    for (int l = 1; l <= 3; ++l) tree.AddItemDefaults(libraries, l, 0, id.c_str(), "LIB", KIND_LIBRARY, 0);
  }
  const int count = tree.GetCount();

  qv::HeadlessUiChannel channel;  // no handler: the steps' requests answer 0
  NifDocPatrolDocument patrolDoc(doc, channel);
  doc.m_nPatrolLevel = 0;
  CPatrolContext context;
  context.placeTree = &tree;
  context.channel = &channel;
  context.patrolDocument = &patrolDoc;
  CPatrolSession session(&context);
  CPatrolRun run(session, CPatrolSteps::Defaults());
  CItemRecord record;

  constexpr int kRepeats = 20;
  volatile long sink = 0;
  const double baseline = benchtiming::Best(9, [&] {
    long s = 0;
    for (int k = 0; k < kRepeats; ++k)
      for (int i = 0; i < count; ++i)
        s += tree.GetKind(i) + static_cast<long>(tree.GetFlags(i)) + tree.GetReservation(i);
    sink = sink + s;
  });
  const double walk = benchtiming::Best(9, [&] {
    for (int k = 0; k < kRepeats; ++k) run.WalkPlaces(&record, false, false);
  });
  if (session.GetResult() != 0 || !run.DeferredHomeParties().empty()) {
    std::printf("patrol_walk: the walk ended with %d\n", session.GetResult());
    return 2;
  }
  std::printf("%d places\n", count);
  return benchtiming::Report("two passes of the patrol walk", walk, baseline, 3.0);
}
