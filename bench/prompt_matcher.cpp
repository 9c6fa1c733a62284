// The prompt matcher: 16 MiB of host-like text fed by a producer thread in
// 1,460-byte chunks into the receive queue and matched against 8 prompts of
// 2 to 40 bytes (self-overlapping ones among them, and an adversarial
// "aaa...ab" stream), capture on; against the same producer, queue and events
// with a consumer that only copies each chunk out. Target: at most 3x.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "BenchTiming.h"
#include "patrol/PatrolContext.h"
#include "patrol/PatrolSession.h"

namespace {

constexpr size_t kTotal = 16u << 20;
constexpr int kChunk = 1460;

const std::string kLongPrompt = std::string(39, 'a') + "b";
const std::string kEnd = "\n<<END-OF-STREAM>>";

// Prompts as a host dialogue has them (most begin with a line end), a
// self-overlapping pair, and the adversarial one.
std::vector<std::string> Prompts() {
  return {"\nMAIL>", "\n\x81\x46", "\r\n\r\n", kLongPrompt, "\nLIB>", "a\na\na", "\n>", kEnd};
}

// Host-like lines (Japanese text, listings of numbers and IDs), near misses
// of the prompts, blank lines, and runs of a's that almost make the long
// prompt again and again: about a tenth of the bytes.
std::string Stream() {
  std::string text;
  text.reserve(kTotal + 64);
  uint32_t seed = 7;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  while (text.size() < kTotal - kEnd.size()) {
    const uint32_t pick = next() % 100;
    if (pick == 0) {
      for (int i = 0; i < 40; ++i) text.append(38, 'a') += 'c';
      text.append(39, 'a') += 'b';
    } else if (pick < 4) {
      text += "\r\nMAIL \r\nLI B>\r\n \r\na\na\nb";
    } else if (pick < 6) {
      text += "\r\n";  // a blank line: the paragraph prompt
    } else if (pick < 55) {
      const size_t pairs = 20 + next() % 20;
      for (size_t i = 0; i < pairs; ++i) {
        if (next() % 9 == 0) {
          text += ' ';
        } else {
          text += static_cast<char>(0x88 + next() % 0x17);
          text += static_cast<char>(0x40 + next() % 0x3F);
        }
      }
      text += "\r\n";
    } else {
      const size_t length = 40 + next() % 41;
      for (size_t i = 0; i < length; ++i) {
        const uint32_t k = next() % 40;
        text += static_cast<char>(k < 10 ? '0' + k : k < 36 ? 'A' + (k - 10) : k < 38 ? ' ' : k == 38 ? '/' : ':');
      }
      text += "\r\n";
    }
  }
  text.resize(kTotal - kEnd.size());
  return text + kEnd;
}

void Produce(CPatrolContext& c, const std::string& text) {
  for (size_t i = 0; i < text.size(); i += kChunk) {
    const int n = static_cast<int>(std::min<size_t>(kChunk, text.size() - i));
    c.QueueText(text.data() + i, n, [&c](int ms) { c.WaitForSpace(ms); });
  }
}

}  // namespace

int main() {
  const std::string text = Stream();
  const std::vector<std::string> prompts = Prompts();
  std::vector<std::string_view> views(prompts.begin(), prompts.end());
  uint64_t matches = 0;

  const double measured = benchtiming::Best(5, [&] {
    auto context = std::make_unique<CPatrolContext>();
    CPatrolSession session(context.get());
    std::thread producer([&] { Produce(*context, text); });
    std::string captured;
    for (;;) {
      const int index = session.MatchPrompts(8, views.data(), nullptr, TRUE, &captured);
      if (index < 0) std::abort();
      ++matches;
      if (index == 7) break;
    }
    producer.join();
  });

  const double baseline = benchtiming::Best(5, [&] {
    auto context = std::make_unique<CPatrolContext>();
    CPatrolContext& c = *context;
    c.sessionActive = 1;
    std::thread producer([&] { Produce(c, text); });
    std::vector<char> out(CPatrolContext::kQueueSize);
    size_t total = 0;
    while (total < text.size()) {
      bool wakeProducer = false;
      {
        qv::CriticalSectionLock lock(c.queueLock);
        const CPatrolContext::Pieces q = c.QueuedPieces();
        std::memcpy(out.data(), q.first, static_cast<size_t>(q.firstLength));
        std::memcpy(out.data() + q.firstLength, q.second, static_cast<size_t>(q.secondLength));
        total += static_cast<size_t>(c.count);
        wakeProducer = c.Consume(c.count);
        c.wake.Reset();
      }
      if (wakeProducer) c.WakeProducer();
      if (total < text.size()) c.wake.Wait(-1);
    }
    c.sessionActive = 0;
    producer.join();
  });
  std::printf("prompt_matcher: %zu bytes, %llu matches per run\n", text.size(),
              static_cast<unsigned long long>(matches / 5));
  return benchtiming::Report("prompt matcher, 16 MiB in 1,460-byte chunks vs a copying consumer", measured, baseline,
                             3.0);
}
