// Fetching a forum directory of 30 categories with 200 entries each from the
// simulated host over a pseudo-terminal, against receiving as many bytes
// through the same line as one opening text with one capture, in the same
// run. Catches per-entry costs of the fetch (moving the whole queue on every
// send, re-opening the file).
#include <cstdio>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "HostSession.h"
#include "PtyRoundTrips.h"
#include "patrol/PatrolSession.h"
#include "patrol/areas/ForumListFetch.h"
#include "store/Item.h"
#include "store/ItemRecord.h"

namespace {

constexpr int kCategories = 30;
constexpr int kEntries = 200;
constexpr double kTarget = 2.0;
const char* const kLine = "0123456789ABCDEFGHIJ0123456789ABCDEFGHIJ0123456789";  // 50 bytes

nifsim::World Directory() {
  nifsim::World w = linetest::StandardWorld();
  w.forumList.pageLines = 6;
  std::vector<nifsim::WText> lines(9, kLine);
  for (int c = 0; c < kCategories; ++c) {
    nifsim::ForumListCategory& cat = w.forumList.category("category" + std::to_string(c + 1));
    for (int e = 0; e < kEntries; ++e) cat.entry("forum" + std::to_string(e + 1), "FBENCH", lines);
  }
  return w;
}

}  // namespace

int main() {
  size_t listBytes = 0;
  size_t exchanges = 0;  // command lines the host took during the fetch
  double fetch = 0;
  {
    linetest::HostSession t(Directory(), 30, 60000);
    t.Run(
        [&](CPatrolSession& s) {
          CItemRecord root = t.Record("");
          t.Mark();
          fetch = benchtiming::Best(1, [&] { CForumListFetch(s).FetchForumList(&root); });
        },
        600000);
    listBytes = qvtest::ReadFileBytes(t.dir.file("FORUM.USR")).size();
    exchanges = t.CommandsSinceMark().size();
  }
  // The baseline: an opening of as many bytes, in one capture.
  nifsim::World w = linetest::StandardWorld();
  nifsim::Forum& big = w.forum("FBIG", "big").member(linetest::kUserId).menuAtEntry(false);
  for (size_t n = 0; n < listBytes; n += 52) big.openingLine(kLine);
  double baseline = 0;
  {
    linetest::HostSession t(std::move(w), 30, 60000);
    t.Run(
        [&](CPatrolSession& s) {
          baseline = benchtiming::Best(1, [&] {
            s.SendCommand("GO FBIG\r", TRUE);
            std::string captured;
            s.WaitAndCapture(&captured, "\r\nFORUM>");
          });
        },
        600000);
  }
  std::printf("forum list of %zu bytes\n", listBytes);
  const int verdict = benchtiming::Report("forum_list", fetch, baseline, kTarget);
  // Every page of an entry is answered before the host sends the next one,
  // so the fetch can go no faster than that many round trips.
  const size_t answerBytes = exchanges ? listBytes / exchanges : 1;
  const double floor = benchtiming::Best(2, [&] { benchtiming::PtyRoundTrips(exchanges, 1, answerBytes); });
  benchtiming::ReportFloor("forum_list: the host's pages alone", exchanges, floor, baseline);
  return verdict;
}
