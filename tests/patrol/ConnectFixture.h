// The connect and log-in steps on a patrol thread against the scripted far
// side of the fake port (FarSide.h): a modem (and host) that answers each
// command the client writes, with the pauses and waits of the steps scaled
// down.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FakeCommPort.h"
#include "FarSide.h"
#include "LineHarness.h"
#include "line/ConnectionSettings.h"

namespace linetest {

// A Hayes modem: AT commands answered OK (or ERROR when bad says so), the
// dial command answered with dialResult(number).
FarSide::Rule HayesModem(std::function<std::string(const std::string& dial)> dialResult,
                         std::function<bool(const std::string& command)> bad = {});

class ConnectTest : public ::testing::Test {
 protected:
  ConnectTest();
  // A serial access point on port 1 with the fake port behind it.
  static CAccessPoint SerialPoint(const std::string& name, const std::string& number);
  // The list becomes the application's; the first enabled one is the working copy.
  void UseList(const std::vector<CAccessPoint>& list);
  // Runs body on a patrol thread while the UI thread serves (a FarSide on the
  // port answers meanwhile); the result code.
  int RunSession(const std::function<void(CPatrolSession&)>& body, int ms = 20000);
  // The events' ids in order, without the connect notices (1061).
  std::vector<UINT> Outcomes() const;

  // The matcher's time-out in the sessions RunSession starts.
  int matcherTimeout = 3000;
  Harness h;
  std::shared_ptr<FakePortState> port;
  CConnectionSettings list;
};

}  // namespace linetest
