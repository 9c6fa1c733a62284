// The receive filter over arbitrary bytes in arbitrary chunks, plain and with
// a Telnet-like gate in front. The first byte picks the ring size, the mode
// and the chunk sizes. Every chunk goes through two filters on two rings:
// the fast one used for plain lines and the byte-by-byte one a gate takes;
// both must leave the same rows, position, output and hints. Always: the
// column stays within a row, hints name rows of the ring, and the output is
// no longer than the input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "line/ReceiveFilter.h"
#include "store/TerminalRing.h"
#include "store/ViewHints.h"

namespace {

[[noreturn]] void Fail() { std::abort(); }

class CheckingSink : public ReceiveFilterSink {
 public:
  explicit CheckingSink(const CTerminalRing& ring) : ring_(ring) {}
  void OnTermHint(uint32_t hint) override {
    const uint32_t op = TermHintOperation(hint);
    if (op == TERM_HINT_LINE || op == TERM_HINT_LINE_BATCH || op == TERM_HINT_ERASE_CELL) {
      if (TermHintColumn(hint) >= CTerminalRing::kColumns) Fail();
      if (static_cast<int>(TermHintRow(hint)) >= ring_.GetLineCount()) Fail();
    }
    hints.push_back(hint);
  }
  void OnBell() override { ++bells; }
  void OnEnquiry() override { ++enquiries; }
  std::vector<uint32_t> hints;
  int bells = 0;
  int enquiries = 0;

 private:
  const CTerminalRing& ring_;
};

// Passes every byte: with it the filter takes its byte-by-byte way.
class PassGate : public ReceiveByteGate {
 public:
  Outcome Filter(unsigned char) override { return pass; }
};

// IAC IAC is a literal 0xFF; IAC and any other byte are swallowed. Saying
// when it is idle lets the filter take runs of bytes behind it; the other
// one is asked byte by byte.
class TelnetLikeGate : public ReceiveByteGate {
 public:
  explicit TelnetLikeGate(bool saysIdle) : saysIdle_(saysIdle) {}
  bool Idle() const override { return saysIdle_ && !inCommand_; }
  Outcome Filter(unsigned char b) override {
    if (inCommand_) {
      inCommand_ = false;
      return b == 0xFF ? literalFF : swallow;
    }
    if (b == 0xFF) {
      inCommand_ = true;
      return swallow;
    }
    return pass;
  }

 private:
  const bool saysIdle_;
  bool inCommand_ = false;
};

void Check(const CTerminalRing& ring) {
  if (ring.column < 0 || ring.column >= CTerminalRing::kColumns) Fail();
  if (ring.GetCurrentLine() < 0 || ring.GetCurrentLine() >= ring.GetLineCount()) Fail();
  if (ring.GetStart() < 0 || ring.GetStart() >= ring.GetLineCount()) Fail();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t mode = data[0];
  const int lines = CTerminalRing::kMinLines + (mode & 7);
  const bool telnet = (mode & 8) != 0;
  const size_t pieceBase = 1 + ((mode >> 4) & 15) * 7;
  data += 1;
  size -= 1;

  CTerminalRing fast(lines), slow(lines);
  CheckingSink fastSink(fast), slowSink(slow);
  CReceiveFilter fastFilter(fast, fastSink), slowFilter(slow, slowSink);
  PassGate pass;
  TelnetLikeGate gateA(true), gateB(false);
  std::vector<char> a(CReceiveFilter::kOutputSize + 1), b(CReceiveFilter::kOutputSize + 1);

  size_t at = 0, turn = 0;
  while (at < size) {
    // Chunk sizes vary with the data itself.
    const size_t piece = std::min(size - at, pieceBase + (data[at] % 13) * (turn++ % 3));
    const char* in = reinterpret_cast<const char*>(data + at);
    const int n = static_cast<int>(piece);
    int na, nb;
    if (telnet) {
      na = fastFilter.Filter(a.data(), CReceiveFilter::kOutputSize, in, n, &gateA);
      nb = slowFilter.Filter(b.data(), CReceiveFilter::kOutputSize, in, n, &gateB);
    } else {
      na = fastFilter.Filter(a.data(), CReceiveFilter::kOutputSize, in, n, nullptr);
      nb = slowFilter.Filter(b.data(), CReceiveFilter::kOutputSize, in, n, &pass);
    }
    if (na < 0 || na > n + 1 || na != nb || std::memcmp(a.data(), b.data(), static_cast<size_t>(na)) != 0) Fail();
    Check(fast);
    if (fast.column != slow.column || fast.GetCurrentLine() != slow.GetCurrentLine() ||
        fast.GetStart() != slow.GetStart() || fast.pendingLead != slow.pendingLead) {
      Fail();
    }
    at += piece;
  }
  for (int line = 0; line < lines; ++line) {
    if (std::memcmp(fast.GetTerminalLine(line), slow.GetTerminalLine(line), CTerminalRing::kColumns) != 0) Fail();
  }
  if (fastSink.hints != slowSink.hints || fastSink.bells != slowSink.bells ||
      fastSink.enquiries != slowSink.enquiries) {
    Fail();
  }
  return 0;
}
