// The connect and log-in steps on a patrol thread against a scripted far
// side on the fake port: a modem (and host) that answers each command the
// client writes, with the pauses and waits of the steps scaled down.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FakeCommPort.h"
#include "LineHarness.h"
#include "line/ConnectionSettings.h"

namespace linetest {

// Answers what the client wrote: reply gets the text since the last answered
// one and returns the bytes to send back, or nullopt to wait for more.
class FarSide {
 public:
  using Reply = std::function<std::optional<std::string>(const std::string& pending)>;
  FarSide(FakePortState& port, Reply reply) : port_(port), reply_(std::move(reply)) {}
  // Looks at what was written since the last call.
  void Poll();
  // The texts answered, in order.
  std::vector<std::string> taken;

 private:
  FakePortState& port_;
  Reply reply_;
  size_t seen_ = 0;
  std::string pending_;
};

// A Hayes modem: AT commands answered OK (or ERROR when bad says so), the
// dial command answered with dialResult(number).
FarSide::Reply HayesModem(std::function<std::string(const std::string& dial)> dialResult,
                          std::function<bool(const std::string& command)> bad = {});

class ConnectTest : public ::testing::Test {
 protected:
  ConnectTest();
  // A serial access point on port 1 with the fake port behind it.
  static CAccessPoint SerialPoint(const std::string& name, const std::string& number);
  // The list becomes the application's; the first enabled one is the working copy.
  void UseList(const std::vector<CAccessPoint>& list);
  // Runs body on a patrol thread while the far side answers; the result code.
  int RunSession(const std::function<void(CPatrolSession&)>& body, FarSide* far = nullptr, int ms = 20000);
  // The events' ids in order, without the connect notices (1061).
  std::vector<UINT> Outcomes() const;

  // The matcher's time-out in the sessions RunSession starts.
  int matcherTimeout = 3000;
  Harness h;
  std::shared_ptr<FakePortState> port;
  CConnectionSettings list;
};

}  // namespace linetest
