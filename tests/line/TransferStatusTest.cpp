// The transfer statuses on the UI thread: the events of progress, texts and
// sizes, bytes handed back through the receive filter into the terminal and
// the patrol queue (all of them), the end of a transfer, and an ENQ among
// the handed-back bytes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "LineHarness.h"
#include "line/CommLine.h"
#include "line/LineStrings.h"
#include "line/TransferStatusSender.h"
#include "patrol/PatrolSession.h"
#include "platform/FrameMessages.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {

using linetest::Harness;

static_assert(!qv::kPostable<qv::TransferBytes>, "a transfer's bytes live on its stack: never posted");

intptr_t Bytes(const std::string_view& view) { return reinterpret_cast<intptr_t>(&view); }

std::string CurrentRow(Harness& h) { return h.line().GetTerminalLine(h.doc.ring.GetCurrentLine()); }

TEST(TransferStatus, ReportsBecomeEventsAndTerminalBytes) {
  qvtest::TempDir dir;
  Harness h;
  h.line().Line().transferProgress = 1500;
  h.line().Line().transferTotal = 4000;
  h.line().OnTransferStatus(TRANSFER_FILE_STARTED, 0);
  EXPECT_TRUE(h.doc.events.empty()) << "a file start shows nothing";
  h.line().OnTransferStatus(TRANSFER_PROGRESS, 1);
  h.line().OnTransferStatus(TRANSFER_FILE_SIZE, 0);
  const std::string_view text = "Disk write error";
  h.line().OnTransferStatus(TRANSFER_STATUS_TEXT, Bytes(text));
  ASSERT_EQ(h.doc.events.size(), 3u);
  EXPECT_EQ(h.doc.events[0].id, IDS_BPLUS_PROGRESS);
  EXPECT_EQ(h.doc.events[0].argument, "1500/4000");
  EXPECT_EQ(h.doc.events[1].id, IDS_BPLUS_FILE_SIZE);
  EXPECT_EQ(h.doc.events[1].argument, "4000");
  EXPECT_EQ(h.doc.events[2].id, IDS_BPLUS_STATUS);
  EXPECT_EQ(h.doc.events[2].argument, "Disk write error");

  for (char c : std::string("LIB>")) h.line().OnTransferStatus(TRANSFER_TERMINAL_BYTE, static_cast<unsigned char>(c));
  EXPECT_EQ(CurrentRow(h), "LIB>") << "bytes the transfer did not take go to the terminal";
}

TEST(TransferStatus, EverythingHandedBackReachesThePatrolNotOnlyItsFirstBytes) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("hand-back");
  Harness h;
  std::string captured;
  int index = -100;
  h.StartSession([&](CPatrolSession& s) {
    s.GetContext()->timeout = 10000;
    index = s.WaitAndCapture(&captured, "\r\nLIB>");
  });
  // A long listing the host sent right behind the last packet, its prompt at the end.
  std::string back;
  while (back.size() < 30000) back += "12345 ABC01234 file listing line of the host\r\n";
  const std::string listing = back;
  back += "\r\nLIB>";
  h.line().OnTransferStatus(TRANSFER_HAND_BACK_COUNT, static_cast<intptr_t>(back.size()));
  const std::string_view view(back);
  h.line().OnTransferStatus(TRANSFER_HAND_BACK, Bytes(view));
  ASSERT_TRUE(h.JoinSession());
  EXPECT_EQ(index, 0);
  EXPECT_EQ(captured, listing);
  EXPECT_EQ(CurrentRow(h), "LIB>");
}

TEST(TransferStatus, TheEndWakesThePatrolWithItsTimeoutBackAndReadsTextAgain) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("end of transfer");
  Harness h;
  auto port = h.UseFakePort();
  h.Connect(*port);
  int index = -100;
  std::atomic<bool> waiting{false};
  h.StartSession([&](CPatrolSession& s) {
    waiting = true;  // the session has set its own time-out by now
    index = s.WaitFor("\r\n>");
  });
  ASSERT_TRUE(h.ServeUntil([&] { return waiting.load(); }));
  // What the start of a transfer left behind.
  h.context().timeout = -1;
  h.line().Line().lineState = 3;
  h.line().Line().readingEnabled.Reset();
  h.line().OnTransferStatus(TRANSFER_ENDED, 1);
  EXPECT_EQ(h.doc.EventIds(), (std::vector<UINT>{IDS_CONNECTED, IDS_BPLUS_ENDED}));
  EXPECT_EQ(h.context().timeout.load(), h.context().defaultTimeout.load());
  EXPECT_FALSE(h.line().IsTransferRunning());
  // Text mode: what the host sends now reaches the patrol.
  port->Feed("\r\n>");
  ASSERT_TRUE(h.JoinSession());
  EXPECT_EQ(index, 0);

  // Without a session the time-out is left alone.
  h.context().timeout = -1;
  h.line().Line().lineState = 3;
  h.line().OnTransferStatus(TRANSFER_ENDED, 0);
  EXPECT_EQ(h.context().timeout.load(), -1);
}

TEST(TransferStatus, TextBehindADownloadWaitsUntilTheBytesHandedBackAreThrough) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("text behind a download");
  Harness h;
  auto port = h.UseFakePort();
  h.Connect(*port);
  // A download ending: its direction is the line state, binary mode is off
  // and its unread bytes are still to be handed back.
  h.line().Line().lineState = 2;
  h.line().Line().binaryMode = 0;
  port->Feed("later");
  h.Serve(100);
  EXPECT_EQ(port->Unread(), 5u) << "not read before the hand-back";
  const std::string back = "\r\nLIB>";
  h.line().OnTransferStatus(TRANSFER_HAND_BACK_COUNT, static_cast<intptr_t>(back.size()));
  const std::string_view view(back);
  h.line().OnTransferStatus(TRANSFER_HAND_BACK, Bytes(view));
  h.line().OnTransferStatus(TRANSFER_ENDED, 0);
  ASSERT_TRUE(h.ServeUntil([&] { return CurrentRow(h) == "LIB>later"; }));
}

TEST(TransferStatus, APatrolWaitBegunBeforeTheEnqWaitsForTheTransferWithoutALimit) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("wait begun before the enq");
  Harness h;
  auto port = h.UseFakePort();
  h.Connect(*port);
  int index = -100;
  std::atomic<bool> waiting{false};
  h.StartSession([&](CPatrolSession& s) {
    s.GetContext()->timeout = 300;
    waiting = true;
    index = s.WaitFor("\r\n>");
  });
  ASSERT_TRUE(h.ServeUntil([&] { return waiting.load(); }));
  port->Feed("name\r\n");  // the echo: the patrol's wait runs with 300 ms from here
  h.Serve(100);
  port->Feed("\x05");  // the ENQ on its own
  ASSERT_TRUE(h.ServeUntil([&] { return h.doc.CountEvent(IDS_BPLUS_STARTED) == 1; }));
  h.Serve(600);
  EXPECT_EQ(index, -100) << "still waiting for the prompt behind the transfer";
  EXPECT_EQ(h.context().result.load(), 0);
  // The transfer gives up; the prompt that follows ends the wait.
  h.line().Line().Abort();
  ASSERT_TRUE(h.ServeUntil([&] { return !h.line().IsTransferRunning(); }));
  port->Feed("\r\n>");
  ASSERT_TRUE(h.JoinSession());
  EXPECT_EQ(index, 0);
}

TEST(TransferStatus, AnEnqAmongTheHandedBackBytesStartsTheNextTransferAfterTheEnd) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("enq in the hand-back");
  Harness h;
  auto port = h.UseFakePort();
  h.Connect(*port);
  const std::string answer(
      "\x10++\x10"
      "0",
      5);
  port->Feed("\x05");
  ASSERT_TRUE(h.ServeUntil([&] { return h.doc.CountEvent(IDS_BPLUS_STARTED) == 1; }));
  ASSERT_TRUE(h.line().IsTransferRunning());

  // The host asks again right behind the transfer; those bytes come back at its end.
  const std::string back = "\r\nFILE>\x05";
  h.line().OnTransferStatus(TRANSFER_HAND_BACK_COUNT, static_cast<intptr_t>(back.size()));
  const std::string_view view(back);
  h.line().OnTransferStatus(TRANSFER_HAND_BACK, Bytes(view));
  EXPECT_EQ(port->Written(), answer + answer) << "answered at once";
  EXPECT_EQ(h.doc.CountEvent(IDS_BPLUS_STARTED), 1) << "not while the first one runs";

  // The first one ends (here by an abort); the second starts behind its end.
  h.line().Line().Abort();
  ASSERT_TRUE(h.ServeUntil([&] { return h.doc.CountEvent(IDS_BPLUS_STARTED) == 2; }));
  EXPECT_EQ(h.doc.CountEvent(IDS_BPLUS_ENDED), 1);
  EXPECT_TRUE(h.line().IsTransferRunning());
  EXPECT_EQ(h.line().Line().abortFlag.load(), 0) << "the new transfer starts clean";
  // The harness's end stops the second one.
}

// A channel that answers every send at once and writes down the transfer
// statuses as "code" or, for progress, "first position/total" as the
// handler would read them from the line.
class StatusRecorder final : public qv::UiChannel {
 public:
  explicit StatusRecorder(CCommLine& line) : line_(line) {}
  intptr_t send(qv::Message message) override {
    if (message.code != WM_TRANSFER_STATUS) return 0;
    int code = 0;
    intptr_t argument = 0;
    if (const auto* args = std::get_if<qv::IntArgs>(&message.payload)) {
      code = static_cast<int>(args->w);
      argument = args->l;
    } else if (const auto* bytes = std::get_if<qv::TransferBytes>(&message.payload)) {
      code = bytes->status;
    }
    if (code == TRANSFER_PROGRESS)
      reports.push_back(std::string(argument ? "first " : "") + std::to_string(line_.transferProgress.load()) + "/" +
                        std::to_string(line_.transferTotal.load()));
    else reports.push_back(std::to_string(code));
    return 0;
  }
  void post(qv::PostedMessage) override {}
  bool ServeWhile(const std::function<bool()>&, std::chrono::milliseconds) override { return false; }
  void Wake() override {}
  bool IsOwnerThread() const override { return true; }

  std::vector<std::string> reports;

 private:
  CCommLine& line_;
};

TEST(TransferStatus, ProgressIsCoalescedButItsFirstAndLastFiguresAlwaysGoOut) {
  CCommLine line;
  StatusRecorder channel(line);
  CTransferStatusSender sender(channel, 1, line);
  using std::chrono::steady_clock;

  // A burst of packets: the first figure at once, the rest held back at most
  // one interval, the last sent before whatever report comes next.
  const auto start = steady_clock::now();
  sender.FileStarted();
  sender.FileSize(1000 * 1024);
  for (uint64_t n = 1; n <= 1000; ++n) sender.Progress(n == 1, n * 1024, 1000 * 1024);
  const auto burst = steady_clock::now() - start;
  sender.TransferEnded(false);
  const auto& r = channel.reports;
  ASSERT_GE(r.size(), 5u);
  EXPECT_EQ(r[0], "1");
  EXPECT_EQ(r[1], "6");
  EXPECT_EQ(r[2], "first 1024/1024000");
  EXPECT_EQ(r[r.size() - 2], "1024000/1024000") << "the last figure is never swallowed";
  EXPECT_EQ(r.back(), "5");
  const auto intervals = static_cast<size_t>(burst / CTransferStatusSender::kProgressInterval);
  EXPECT_LE(r.size() - 3, intervals + 2) << "at most one report per interval besides the first and the last";

  // A report held back goes out before a status text and before a restarted
  // file's first figure; a packet after a quiet interval is sent at once.
  channel.reports.clear();
  sender.Progress(true, 0, 3000);
  sender.Progress(false, 1000, 3000);
  sender.StatusText("Can not resume transfer");
  sender.Progress(false, 2000, 3000);
  sender.Progress(true, 0, 3000);
  std::this_thread::sleep_for(CTransferStatusSender::kProgressInterval + std::chrono::milliseconds(10));
  sender.Progress(false, 500, 3000);
  const std::vector<std::string> expected = {"first 0/3000", "1000/3000", "3", "2000/3000", "first 0/3000", "500/3000"};
  EXPECT_EQ(channel.reports, expected);
}

}  // namespace
