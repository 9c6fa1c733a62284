// The telephony line's tests: the layer loaded from the build tree into a
// line harness on one UI thread, a spy on what reaches the main frame, the
// layer's own settings file with the declared devices, and the simulated host.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LineHarness.h"
#include "line/ConnectionSettings.h"
#include "line/LineStrings.h"
#include "line/TapiLine.h"
#include "nifsim/Sim.h"
#include "platform/FrameMessages.h"
#include "platform/Settings.h"
#include "platform/StringTable.h"
#include "platform/telephony/TelephonyLib.h"
#include "platform/telephony/TelephonyStore.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"

namespace tapitest {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

inline constexpr double kScale = 0.05;
// The patrol's waits: the 5 s before the next access point become 250 ms,
// longer than the layer's scaled hang-up of the call before.
inline constexpr int kTimeDivisor = 20;
inline constexpr char kUser[] = "ABC12345";
inline constexpr char kPassword[] = "pw-1";
inline const std::string kLayer = std::string(QUORVEL_TELEPHONY_DIR) + "/" + qv::kTelephonyLibraryName;

// Records the codes of what reaches the main frame, then hands it on.
class Spy final : public qv::UiMessageHandler {
 public:
  explicit Spy(qv::UiMessageHandler& next) : next_(next) {}
  intptr_t OnMessage(const qv::Message& m) override {
    {
      std::lock_guard lock(mutex_);
      const auto* args = std::get_if<qv::IntArgs>(&m.payload);
      seen_.push_back({m.code, args ? args->l : 0});
    }
    return next_.OnMessage(m);
  }
  int Count(UINT code, std::optional<intptr_t> l = std::nullopt) {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& [c, v] : seen_) n += c == code && (!l || *l == v);
    return n;
  }

 private:
  qv::UiMessageHandler& next_;
  std::mutex mutex_;
  std::vector<std::pair<UINT, intptr_t>> seen_;
};

// The descriptors of this process open on a path.
inline int DescriptorsOn(const std::string& path) {
  int n = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code ignored;
    if (std::filesystem::read_symlink(e.path(), ignored) == path) ++n;
  }
  return n;
}

class TapiLineTest : public ::testing::Test {
 protected:
  TapiLineTest() : lib(qvtest::TelephonyLib::Get()) { qv::Settings::ResetAppForTesting(); }

  void SetUp() override {
    ASSERT_TRUE(lib.missing.empty()) << "unresolved: " << lib.missing.front();
    lib.setFaults(nullptr);
    lib.setClockScale(kScale);
    tapi->SetLibraryPath(kLayer);
    tapi->SetClockScale(kScale);
    h.line().SetTelephony(tapi.get());
    h.router.SetTelephony(tapi.get());
    spy = std::make_unique<Spy>(h.timers);
    h.channel.SetHandler(spy.get());
    h.doc.settings.logMode = 1;
    h.doc.settings.logFolder = temp.path() + "/";
  }

  void TearDown() override {
    tapi.reset();
    h.line().SetTelephony(nullptr);
    h.router.SetTelephony(nullptr);
    h.line().SetConnectionSettings(nullptr);
    h.channel.SetHandler(&h.timers);
    lib.setFaults(nullptr);
    lib.setClockScale(1.0);
  }

  struct Device {
    Device(std::string p,
           std::optional<std::string> n = std::string("Simulated modem"))  // NOLINT: implicit from a path
        : path(std::move(p)), name(std::move(n)) {}
    std::string path;
    std::optional<std::string> name;  // nullopt: no LineName at all
  };
  void Declare(const std::vector<Device>& devices) {
    qv::Settings s(qv::TelephonyStore::DefaultPath());
    s.Batch([&] {
      s.WriteInt(qv::TelephonyStore::kGeneral, "Devices", static_cast<int>(devices.size()));
      for (size_t i = 0; i < devices.size(); ++i) {
        const std::string sec = qv::TelephonyStore::DeviceSection(static_cast<int>(i));
        s.WriteString(sec, "Path", devices[i].path);
        if (devices[i].name) s.WriteString(sec, "LineName", *devices[i].name);
        else s.DeleteValue(sec, "LineName");
      }
    });
  }

  // A telephony access point to "+81 (3) 12345678".
  static CAccessPoint TapiAccessPoint(const std::string& area = "3", const std::string& number = "12345678") {
    CAccessPoint ap;
    ap.m_nLine = ACCESS_LINE_TAPI;
    ap.m_strAreaCode = area;
    ap.m_strPhoneNumber = number;
    return ap;
  }

  // Loads the layer and opens the line application on the main frame's channel.
  void Open() {
    ASSERT_TRUE(tapi->LoadTapi());
    ASSERT_TRUE(tapi->LineInitialize(&h.channel));
  }

  // What the connecting code does for a telephony access point: LINE_TAPI_DIAL
  // from the patrol thread, then the wait for the connection or a result; then
  // body while connected.
  void StartDialSession(std::function<void(CPatrolSession&)> body = nullptr) {
    h.StartSession([this, body](CPatrolSession& s) {
      CPatrolContext& c = *s.GetContext();
      c.connecting = 1;
      dialAnswer =
          c.channel->send(qv::Message(WM_LINE_REQUEST, c.documentSerial, qv::LineRequest{LINE_TAPI_DIAL, 0, {}}));
      const auto deadline = Clock::now() + 10s;
      while (dialAnswer && !c.connected.load() && c.result.load() == 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
      }
      c.connecting = 0;
      if (c.connected.load() && body) body(s);
    });
  }

  void HangUpFromSession(CPatrolSession& s) {
    CPatrolContext& c = *s.GetContext();
    c.channel->send(qv::Message(WM_LINE_REQUEST, c.documentSerial, qv::LineRequest{LINE_HANG_UP, 0, {}}));
  }

  // A patrol's first two steps on its thread: the connect loop over the
  // working copy (and the list behind it) and, once connected, the log-in
  // along its route; then body while the line is up. The waits run scaled.
  void StartPatrolSession(std::function<void(CPatrolSession&)> body = nullptr, int timeDivisor = kTimeDivisor) {
    CPatrolContext& c = h.context();
    CPatrolContext::CopyField(c.userId, sizeof c.userId, kUser);
    CPatrolContext::CopyField(c.password, sizeof c.password, kPassword);
    c.timeDivisor = timeDivisor;
    h.StartSession([this, body](CPatrolSession& s) {
      s.GetContext()->timeout = 5000;
      s.GetContext()->settleTime = 100;
      connectResult = s.Connect();
      if (connectResult == PATROL_DONE) loginResult = s.Login();
      if (s.GetContext()->connected.load() && body) body(s);
    });
  }
  // A telephony access point in the application's list (route 2).
  CAccessPoint& AddPoint(const std::string& name, const std::string& number) {
    CAccessPoint ap = TapiAccessPoint("3", number);
    ap.m_strAPName = name;
    list.Add(ap);
    return *list.GetAt(list.GetCount() - 1);
  }
  // The list becomes the application's; its first enabled point the working copy.
  void UseList() {
    h.line().SetConnectionSettings(&list);
    ASSERT_TRUE(h.line().SelectFirstAccessPoint());
    h.line().SetAccessPoint(*h.line().GetSelectedAccessPoint());
  }

  bool HangUpDone() { return !tapi->IsCallActive() && !tapi->IsTapiBusy(); }

  bool Boxed(UINT id) {
    const std::string text = qv::LoadString(id);
    for (const auto& b : ui.boxes()) {
      if (b.text == text) return true;
    }
    return false;
  }

  // Connects a session to the simulated modem and leaves it connected and idle.
  void ConnectIdle(nifsim::Sim& sim) {
    Declare({sim.ptyPath(0)});
    Open();
    h.line().SetAccessPoint(TapiAccessPoint());
    release.Reset();
    StartDialSession([this](CPatrolSession& s) {
      s.WaitFor("n-ID  --->");
      release.Wait(20000);
    });
    // Connected, and the connecting step is over.
    ASSERT_TRUE(h.ServeUntil([&] { return h.line().IsConnected() && h.context().connecting.load() == 0; }));
  }

  static nifsim::SimOptions PtyOnly() {
    nifsim::SimOptions o;
    o.telnet = false;
    o.ptyLines = 1;
    o.bound = 30s;
    return o;
  }

  qvtest::TempDir temp;
  qvtest::RecordingUi ui;
  linetest::Harness h;
  qvtest::TelephonyLib& lib;
  std::unique_ptr<Spy> spy;
  std::unique_ptr<CTapiLine> tapi = std::make_unique<CTapiLine>();
  std::atomic<intptr_t> dialAnswer{-1};
  CConnectionSettings list;
  int connectResult = -100;
  int loginResult = -100;
  qv::ManualResetEvent release{false};
};

}  // namespace tapitest
