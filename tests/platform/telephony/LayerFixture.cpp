/*
 * Brackets each test case with a known state of the one loaded library object that all cases
 * share. SetUp clears faults and dialog hooks and speeds up the layer's clock; TearDown shuts down
 * the applications still listed in apps and puts the same settings back. Init adds a handle to
 * that list and Shutdown takes it out, so a case may end without closing its application itself.
 * The remaining helpers write device settings and query the callback recorder.
 */
#include "platform/telephony/LayerFixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/telephony/TelephonyStore.h"

namespace qvtest {

void LayerFixture::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  watchdog_ = std::make_unique<qvtest::Watchdog>(std::string(info->test_suite_name()) + "." + info->name(),
                                                 std::chrono::duration_cast<std::chrono::seconds>(kWatchdog));
  // A fatal failure here skips the test body, but TearDown still runs.
  ASSERT_TRUE(lib.missing.empty()) << "unresolved: " << lib.missing.front();
  lib.setFaults(nullptr);
  lib.setDialogHooks(nullptr);
  lib.setClockScale(kClockScale);
}

void LayerFixture::TearDown() {
  // With a name missing, function pointers may be null, so nothing in the library is called. The
  // watchdog then goes with the fixture object.
  if (!lib.missing.empty()) return;
  for (qv::HLINEAPP app : apps) lib.lineShutdown(app);
  apps.clear();
  lib.setFaults(nullptr);
  lib.setDialogHooks(nullptr);
  lib.setClockScale(1.0);
  watchdog_.reset();
}

std::string LayerFixture::settingsPath() const { return qv::TelephonyStore::DefaultPath(); }

void LayerFixture::Declare(const std::vector<DeviceSpec>& devices) {
  qv::Settings s(settingsPath());
  s.Batch([&] {
    s.WriteInt(qv::TelephonyStore::kGeneral, "Devices", static_cast<int>(devices.size()));
    for (size_t i = 0; i < devices.size(); ++i) {
      const std::string sec = qv::TelephonyStore::DeviceSection(static_cast<int>(i));
      s.WriteString(sec, "Path", devices[i].path);
      // A nullopt name deletes the value, so one left by an earlier Declare does not stay in the
      // section.
      if (devices[i].name) s.WriteString(sec, "LineName", *devices[i].name);
      else s.DeleteValue(sec, "LineName");
      if (devices[i].extra) devices[i].extra(s, sec);
    }
  });
}

qv::HLINEAPP LayerFixture::Init(DWORD* numDevices) {
  qv::HLINEAPP app = 0;
  DWORD n = 0;
  LONG rc = lib.lineInitialize(&app, &CallbackRecorder::Callback, "Quorvel", &n);
  EXPECT_EQ(rc, 0);
  if (rc == 0) apps.push_back(app);
  if (numDevices) *numDevices = n;
  return app;
}

void LayerFixture::Shutdown(qv::HLINEAPP app) {
  EXPECT_EQ(lib.lineShutdown(app), 0);
  // The handle leaves the list even when the call above failed, so TearDown does not shut it down
  // a second time.
  std::erase(apps, app);
}

qv::HLINE LayerFixture::Open(qv::HLINEAPP app, DWORD device, uintptr_t instance) {
  qv::HLINE line = 0;
  EXPECT_EQ(
      lib.lineOpen(app, device, &line, 0x10004, instance, qv::LINECALLPRIVILEGE_NONE, qv::LINEMEDIAMODE_DATAMODEM), 0);
  return line;
}

// Finds the reply by its request number, also when it was recorded before this call. On a timeout
// *result keeps its old value.
bool LayerFixture::WaitReply(LONG request, LONG* result, std::chrono::milliseconds timeout) {
  CallbackMessage m{};
  bool ok = recorder.WaitFor(
      [&](const CallbackMessage& x) {
        return x.message == qv::LINE_REPLY && x.param1 == static_cast<uintptr_t>(request);
      },
      timeout, &m);
  if (ok && result) *result = static_cast<LONG>(static_cast<intptr_t>(m.param2));
  return ok;
}

int LayerFixture::Count(DWORD message) {
  auto all = recorder.Messages();
  return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const auto& m) { return m.message == message; }));
}

int DescriptorsOn(const std::string& path) {
  // Only descriptors naming the device count: other threads of the process
  // may open and close unrelated ones meanwhile.
  int n = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    // The link text must equal path exactly, so pass the device's real name and not a symlink to
    // it. A descriptor closed since the listing yields an empty path and an error code instead of
    // an exception.
    if (std::filesystem::read_symlink(e.path(), linkError) == path) ++n;
  }
  return n;
}

}  // namespace qvtest
