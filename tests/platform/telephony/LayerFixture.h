// A fixture for tests of the loaded telephony layer: its own settings folder
// with the declared devices, the callback recorder, a fast layer clock, no
// faults left over, every application shut down at the end, and a watchdog
// that fails a stuck case instead of letting it hang.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Settings.h"
#include "platform/telephony/TelephonyApi.h"
#include "platform/telephony/TelephonyLib.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace qvtest {

using namespace std::chrono_literals;

// How long a case waits for a message that must come.
constexpr auto kWait = 10s;
// The whole case.
constexpr auto kWatchdog = 60s;
// The layer's waits run at this fraction of real time.
constexpr double kClockScale = 0.05;

struct DeviceSpec {
  using Extra = std::function<void(qv::Settings&, const std::string& section)>;
  DeviceSpec(std::string path, std::optional<std::string> name = std::string("Test modem"), Extra extra = nullptr)
      : path(std::move(path)), name(std::move(name)), extra(std::move(extra)) {}
  std::string path;
  std::optional<std::string> name;  // nullopt: no LineName at all
  Extra extra;                      // further values of the device's section
};

class LayerFixture : public ::testing::Test {
 protected:
  LayerFixture() : lib(TelephonyLib::Get()) {}
  void SetUp() override;
  void TearDown() override;

  void Declare(const std::vector<DeviceSpec>& devices);
  std::string settingsPath() const;
  qv::HLINEAPP Init(DWORD* numDevices = nullptr);
  void Shutdown(qv::HLINEAPP app);
  qv::HLINE Open(qv::HLINEAPP app, DWORD device, uintptr_t instance = 7);
  // The LINE_REPLY of a request; FALSE when it does not come in time.
  bool WaitReply(LONG request, LONG* result, std::chrono::milliseconds timeout = kWait);
  // Messages of one kind so far.
  int Count(DWORD message);

  TelephonyLib& lib;
  TempDir temp;
  CallbackRecorder recorder;
  std::vector<qv::HLINEAPP> apps;

 private:
  std::unique_ptr<qvtest::Watchdog> watchdog_;
};

// Open descriptors of this process on the file at path.
int DescriptorsOn(const std::string& path);

}  // namespace qvtest
