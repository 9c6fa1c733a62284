// The receive queue between the UI thread and the patrol thread when it runs
// full: nothing is lost while a session consumes, the producer serves the
// patrol's requests while it waits for room, and it stops waiting once the
// session has ended.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "LineHarness.h"
#include "line/LineStrings.h"
#include "line/TextSendSink.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {

using linetest::Harness;
using namespace std::chrono_literals;

constexpr int kQueue = CPatrolContext::kQueueSize;

// Numbered lines of about `width` bytes: "000042 xxxx...\r\n".
std::string NumberedLines(int first, int count, int width) {
  std::string text;
  for (int i = first; i < first + count; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%06d ", i);
    text += number;
    text.append(static_cast<size_t>(width - 9), static_cast<char>('a' + i % 26));
    text += "\r\n";
  }
  return text;
}

// The UI thread queues in chunks as the receive path would.
void QueueInChunks(Harness& h, const std::string& text, size_t chunk = 12800) {
  for (size_t i = 0; i < text.size(); i += chunk) {
    const std::string piece = text.substr(i, chunk);
    h.line().QueueReceivedText(piece.data(), static_cast<int>(piece.size()));
  }
}

// Reads numbered lines until "END"; false on a gap.
bool ReadNumbered(CPatrolSession& s, int* count, int delayEvery = 0) {
  for (;;) {
    std::string line;
    if (s.ReadLine(&line, "never-at-end") != 0) return false;
    if (line == "END") return true;
    if (line.size() < 6 || std::stoi(line.substr(0, 6)) != *count) return false;
    ++*count;
    if (delayEvery && *count % delayEvery == 0) std::this_thread::sleep_for(1ms);
  }
}

TEST(ReceiveQueue, AFloodBeyondTheQueueReachesABusySessionWhole) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("flood");
  Harness h;
  int count = 0;
  bool whole = false;
  h.StartSession([&](CPatrolSession& s) {
    s.GetContext()->timeout = -1;
    whole = ReadNumbered(s, &count, 50);
  });
  const std::string flood = NumberedLines(0, 3000, 100) + "END\r\n";
  ASSERT_GT(flood.size(), 4u * kQueue);
  QueueInChunks(h, flood);
  ASSERT_TRUE(h.JoinSession());
  EXPECT_TRUE(whole);
  EXPECT_EQ(count, 3000);
}

TEST(ReceiveQueue, TheProducerServesAPatrolRequestWhileItWaitsForRoom) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("request during the wait");
  Harness h;
  int count = 0;
  bool whole = false;
  h.StartSession([&](CPatrolSession& s) {
    s.GetContext()->timeout = -1;
    // The next 12,800-byte chunk no longer fits: the UI thread waits for room.
    while (s.GetContext()->QueuedCount() <= kQueue - 12800) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);
    // This send must still be answered.
    s.ReportEvent(IDS_BELL);
    whole = ReadNumbered(s, &count);
  });
  const std::string text = NumberedLines(0, 1200, 100) + "END\r\n";
  QueueInChunks(h, text);
  ASSERT_TRUE(h.JoinSession());
  EXPECT_EQ(h.doc.CountEvent(IDS_BELL), 1);
  EXPECT_TRUE(whole);
  EXPECT_EQ(count, 1200);
}

class RecordingSink : public TextSendSink {
 public:
  void OnReceivedText(const char* text, int length) override { received.append(text, static_cast<size_t>(length)); }
  std::string received;
};

TEST(ReceiveQueue, ASessionThatEndsWithAFullQueueLetsTheUiLoopReturn) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("session ends with a full queue");
  Harness h;
  h.doc.settings.logMode = 1;
  h.doc.settings.logFolder = dir.path();
  h.doc.settings.logFileName = "line.log";
  auto port = h.UseFakePort();
  h.Connect(*port);
  RecordingSink sink;
  h.line().SetTextSendSink(&sink);
  std::atomic<bool> full{false};
  h.StartSession([&](CPatrolSession& s) {
    while (s.GetContext()->QueuedCount() < kQueue) std::this_thread::sleep_for(1ms);
    full = true;
    std::this_thread::sleep_for(200ms);  // a cancel in the middle of a long listing
  });
  const std::string filler = std::string(kQueue - 2, 'f') + "\r\n";
  port->Feed(filler);
  ASSERT_TRUE(h.ServeUntil([&] { return full.load(); }));
  port->Feed("TAIL\r\n");
  // The receive path waits for room until the session is gone, then goes on.
  ASSERT_TRUE(h.ServeUntil([&] { return sink.received.size() == filler.size() + 6; }));
  ASSERT_TRUE(h.JoinSession());
  EXPECT_EQ(h.context().QueuedCount(), kQueue) << "the last chunk is dropped for the queue only";
  const int current = h.doc.ring.GetCurrentLine();
  EXPECT_EQ(std::string(h.line().GetTerminalLine(current - 1)), "TAIL");
  h.line().CloseCommLog();
  const std::string log = qvtest::ReadFileBytes(dir.file("line.log"));
  EXPECT_EQ(log, filler + "TAIL\r\n");
  // Later chunks are not held up either.
  port->Feed("more\r\n");
  ASSERT_TRUE(h.ServeUntil([&] { return sink.received.size() == filler.size() + 12; }));
}

}  // namespace
