// The terminal view while output streams: 10 MB of host-like text in
// 12,800-byte chunks through the receive filter into a 3,000-line ring,
// with the terminal view shown and taking the hints, the event loop turning
// after each chunk; against the same chunks and turns with the view not
// taking the hints but repainted whole once per chunk, in the same run.
// Target: at most 1.5x (the view paints once per turn, whatever the hints).
#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "HostTextData.h"
#include "line/ReceiveFilter.h"
#include "store/NifDoc.h"
#include "store/TerminalRing.h"
#include "textview/gui/TermView.h"

namespace {

constexpr size_t kTotal = 10u << 20;
constexpr size_t kChunk = 12800;

class RingHost final : public TermViewHost {
 public:
  explicit RingHost(CTerminalRing& ring) : ring_(ring) {}
  CTerminalRing* Ring() override { return &ring_; }
  qvtext::TermInputState InputState() const override { return {}; }
  bool SendByte(unsigned char) override { return false; }
  bool SendText(const std::string&, bool) override { return false; }
  void Execute(UINT) override {}

 private:
  CTerminalRing& ring_;
};

class Sink final : public ReceiveFilterSink {
 public:
  explicit Sink(CNifDoc* doc) : doc_(doc) {}
  void OnTermHint(uint32_t hint) override {
    if (doc_) doc_->UpdateAllViews(hint, HintObject{});
  }
  void OnBell() override {}
  void OnEnquiry() override {}

 private:
  CNifDoc* doc_;
};

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  std::string text = benchtext::HostLikeText(kTotal, [](std::string&, auto&) {});
  text.resize(kTotal);
  std::vector<char> out(CReceiveFilter::kOutputSize + 1);

  auto run = [&](bool attached) {
    CNifDoc doc;
    CTerminalRing ring(CTerminalRing::kDefaultLines);
    RingHost host(ring);
    Sink sink(attached ? &doc : nullptr);
    CReceiveFilter filter(ring, sink);
    CTermView view(attached ? &doc : nullptr, &host);
    view.resize(680, 420);
    view.show();
    QApplication::processEvents();
    return benchtiming::Best(1, [&] {
      for (size_t i = 0; i < text.size(); i += kChunk) {
        const int n = static_cast<int>(std::min(kChunk, text.size() - i));
        filter.Filter(out.data(), CReceiveFilter::kOutputSize, text.data() + i, n);
        if (!attached) {
          view.FollowEnd();
          view.viewport()->update();
        }
        QApplication::processEvents();
      }
    });
  };

  double measured = 1e30, baseline = 1e30;
  for (int i = 0; i < 3; ++i) {
    measured = std::min(measured, run(true));
    baseline = std::min(baseline, run(false));
  }
  std::printf("terminal view shown: %.1f MB/s\n", kTotal / measured / 1e6);
  return benchtiming::Report("terminal stream through the view", measured, baseline, 1.5);
}
