// Reading 500 reserved board articles of 30 lines with one range command
// ("next>" between them) from the simulated host over the pseudo-terminal
// line, through the whole patrol (settle time 1 ms). Bound by round trips:
// the floor beside it is the same exchanges between two bare threads on a
// raw pty pair plus 1 ms for each must-end wait. Catches per-article costs
// of the client's own (a walk of the list, a reopened body file).
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "PatrolHarness.h"
#include "PtyRoundTrips.h"
#include "line/NifLine.h"
#include "nifsim/Sim.h"
#include "store/Item.h"
#include "store/ItemArray.h"

namespace {

constexpr int kArticles = 500;
constexpr int kLines = 30;
constexpr double kTarget = 3.0;
constexpr int kBoard = 16;  // the board of the forum added at 14

}  // namespace

int main() {
  nifsim::World w;
  w.user("ABC12345", "pw-1");
  nifsim::Forum& f = w.forum("FTEST", "FORUM").member("ABC12345");
  std::vector<nifsim::WText> body;
  for (int l = 0; l < kLines; ++l) body.emplace_back("line " + std::to_string(l) + " of an article on the board");
  for (int n = 1; n <= kArticles; ++n) f.boardArticle(n, "XYZ00001", "05/01", "article " + std::to_string(n), body);
  nifsim::SimOptions options;
  options.ptyLines = 1;
  options.bound = nifsim::Millis(600000);
  nifsim::Sim sim(std::move(w), options);

  patroltest::PatrolHarness h;
  h.doc->m_nIdleTime = 1;
  h.timeoutMs = 60000;
  h.Tree().AddForum(0, "FTEST", "FORUM");
  h.Reserve(kBoard, 0);
  h.UseRealLine(sim.ptyPath(0), 5);
  if (h.Run(true, 600000) != 0) return 2;
  {
    CItemArray* list = h.doc->OpenOrCreatePlaceList(h.Tree().GetAt(kBoard));
    for (int i = 1; i < list->GetCount(); ++i) list->SetReservation(i, ENTRY_RSV_READ);
    h.doc->ReleasePlaceList(list);
  }
  double measured = 0;
  h.UseRealLine(sim.ptyPath(0), 5);  // the steps afresh, the timed one below
  const auto read = h.steps.ReadReservedBoardArticles;
  h.steps.ReadReservedBoardArticles = [&](CPatrolSession& s, CItemRecord* r) {
    auto t0 = std::chrono::steady_clock::now();
    const int result = read(s, r);
    measured = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return result;
  };
  if (h.Run(true, 600000) != 0) return 2;
  int stored = 0;
  {
    CItemArray* list = h.doc->OpenOrCreatePlaceList(h.Tree().GetAt(kBoard));
    for (int i = 1; i < list->GetCount(); ++i) stored += list->GetSize(i) > 0 ? 1 : 0;
    h.doc->ReleasePlaceList(list);
  }
  // The range command, a CR after each "next>", the CR after the last.
  const size_t exchanges = kArticles + 1;
  const size_t answerBytes = kLines * 40;
  const double floor = benchtiming::Best(2, [&] { benchtiming::PtyRoundTrips(exchanges, 2, answerBytes); }) +
                       static_cast<double>(exchanges) * 1e-3;
  std::printf("reserved_articles: %d of %d articles stored\n", stored, kArticles);
  const int verdict = benchtiming::Report("reserved_articles", measured, floor, kTarget);
  benchtiming::ReportFloor("reserved_articles: the exchanges alone", exchanges, floor, floor);
  return stored == kArticles ? verdict : 1;
}
