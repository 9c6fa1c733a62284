// The serial line's byte I/O for a transfer: a carrier that drops (where it
// is watched) or a device that goes away sets the abort flag, which also
// wakes a transfer waiting for bytes; other write failures only fail.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "FakeCommPort.h"
#include "line/SerialTransferLine.h"
#include "support/Watchdog.h"

namespace {

struct PortCase {
  const char* name;
  bool ignoreCarrier;
  bool carrier;
  bool hungUp;
  bool aborts;
};

class SerialTransferLineCases : public ::testing::TestWithParam<PortCase> {};

TEST_P(SerialTransferLineCases, TheLineIsGoneOnlyWhenItReallyIs) {
  const PortCase& c = GetParam();
  auto state = std::make_shared<FakePortState>();
  state->carrier = c.carrier;
  state->hungUp = c.hungUp;
  CCommLine line;
  line.port = std::make_unique<FakeCommPort>(state);
  line.ignoreCarrier = c.ignoreCarrier;
  CSerialTransferLine io(line);
  EXPECT_EQ(io.WaitForOutputRoom(), !c.aborts);
  EXPECT_EQ(io.IsAborted(), c.aborts);

  // A write that fails: the same judgement.
  line.abortFlag = 0;
  state->failWritesWith = c.hungUp ? EIO : ETIMEDOUT;
  EXPECT_FALSE(io.Write("x", 1));
  EXPECT_EQ(io.IsAborted(), c.aborts);
}

INSTANTIATE_TEST_SUITE_P(Cases, SerialTransferLineCases,
                         ::testing::Values(PortCase{"carrier_on", false, true, false, false},
                                           PortCase{"carrier_dropped", false, false, false, true},
                                           PortCase{"carrier_not_watched", true, false, false, false},
                                           PortCase{"device_gone_though_not_watched", true, false, true, true}),
                         [](const ::testing::TestParamInfo<PortCase>& info) { return std::string(info.param.name); });

TEST(SerialTransferLine, AnAbortWakesATransferWaitingForBytes) {
  qvtest::Watchdog watchdog("abort wakes the receive");
  CCommLine line;
  line.port = std::make_unique<FakeCommPort>(std::make_shared<FakePortState>());
  CSerialTransferLine io(line);
  int got = 0;
  const auto start = std::chrono::steady_clock::now();
  std::thread transfer([&] {
    char buffer[16];
    got = io.Receive(buffer, sizeof buffer, 20000);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  line.Abort();
  transfer.join();
  EXPECT_EQ(got, -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
