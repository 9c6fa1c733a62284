// Sending 50 reserved text mails of 100 lines to the simulated host over the
// pseudo-terminal line, through the whole patrol (settle time 1 ms). Bound by
// round trips: each line waits for its echo and each line is a request to
// the UI thread; the floor beside it is the same number of exchanges (the
// lines the host took) between two bare threads on a raw pty pair. Catches
// per-line costs of the client's own (a walk of the list, a reopened file).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "PatrolHarness.h"
#include "PtyRoundTrips.h"
#include "line/NifLine.h"
#include "nifsim/Sim.h"
#include "store/ComposedDocument.h"
#include "store/Item.h"
#include "store/ItemArray.h"

namespace {

constexpr int kMails = 50;
constexpr int kLines = 100;
constexpr double kTarget = 4.0;
constexpr int kOutgoing = 3;

// A composition whose rows are its file's lines.
class FileComposition : public ComposedDocument {
 public:
  void OpenFromFile(const std::string& path) override {
    std::ifstream in(path, std::ios::binary);
    std::string row;
    while (std::getline(in, row)) {
      if (!row.empty() && row.back() == '\r') row.pop_back();
      rows.push_back(row);
    }
  }
  int GetRowCount() const override { return static_cast<int>(rows.size()); }
  std::vector<std::string> GetRowSnapshot() const override { return rows; }
  bool IsEmpty() const override { return rows.empty(); }
  std::vector<std::string> rows;
};

}  // namespace

int main() {
  nifsim::World w;
  w.user("ABC12345", "pw-1");
  nifsim::SimOptions options;
  options.ptyLines = 1;
  options.bound = nifsim::Millis(600000);
  nifsim::Sim sim(std::move(w), options);

  patroltest::PatrolHarness h;
  h.doc->m_nIdleTime = 1;
  h.timeoutMs = 60000;
  h.doc->SetComposedDocumentFactory([] { return std::make_unique<FileComposition>(); });
  std::string text;
  for (int l = 0; l < kLines; ++l) text += "line " + std::to_string(l) + " of a mail to send\r\n";
  for (int m = 0; m < kMails; ++m) {
    CNifDoc::NewMailRequest r;
    r.destinations = "XYZ00001";
    r.title = "mail " + std::to_string(m);
    r.treeIndex = kOutgoing;
    const int index = h.doc->ReserveNewMail(r);
    CItemArray* list = h.doc->OpenPlaceListAt(kOutgoing);
    if (index < 1 || !list) return 2;
    list->SetUserID(index, r.destinations);
    list->SetName(index, "");
    list->SetLineCount(index, kLines);
    list->SetReservation(index, ENTRY_RSV_MAIL);
    char name[32];
    std::snprintf(name, sizeof name, "/ABC12345/~C%06d.MSG", list->GetNumber(index));
    std::ofstream(h.dataFolder + name, std::ios::binary) << text;
    h.doc->ReleasePlaceList(list);
  }

  double measured = 0;
  size_t before = 0, after = 0;
  h.UseRealLine(sim.ptyPath(0), 5);
  const auto send = h.steps.SendReservedMail;
  h.steps.SendReservedMail = [&](CPatrolSession& s, CItemRecord* r) {
    before = sim.commandLines().size();
    auto t0 = std::chrono::steady_clock::now();
    const int result = send(s, r);
    measured = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    after = sim.commandLines().size();
    return result;
  };
  if (h.Run(true, 600000) != 0) return 2;
  int sent = 0;
  {
    CItemArray* list = h.doc->OpenPlaceListAt(kOutgoing);
    for (int i = 1; i < list->GetCount(); ++i) sent += list->GetKind(i) == KIND_SENT_MAIL ? 1 : 0;
    h.doc->ReleasePlaceList(list);
  }
  const size_t exchanges = after - before;
  const double floor = benchtiming::Best(2, [&] { benchtiming::PtyRoundTrips(exchanges, 24, 26); });
  std::printf("mail_send: %d of %d mails sent, %zu lines taken by the host\n", sent, kMails, exchanges);
  const int verdict = benchtiming::Report("mail_send", measured, floor, kTarget);
  benchtiming::ReportFloor("mail_send: the exchanges alone", exchanges, floor, floor);
  return sent == kMails ? verdict : 1;
}
