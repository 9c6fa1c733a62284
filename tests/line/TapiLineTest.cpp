// The telephony line over the layer loaded from the build tree: loading, the
// error policy, dialling an access point to the simulated host's modem on a
// pseudo-terminal, the document adopting the call, the hang-up thread with
// its faults, and a call that connects while no document is open.
#include <fcntl.h>
#include <unistd.h>

#include <new>

#include "TapiFixture.h"
#include "nifsim/TranscriptOnFailure.h"

namespace {

using namespace tapitest;

// ------------------------------------------------------------------ loading

TEST_F(TapiLineTest, LoadingLeavesTheApiUnavailableWithoutTheLibraryOrARequiredEntryPoint) {
  struct Case {
    const char* name;
    std::string library;
    int loadSetting;
    bool loaded;
    bool countries;
  };
  const std::string dir = QUORVEL_TELEPHONY_DIR;
  const Case cases[] = {
      {"the layer loads with every entry point", kLayer, 1, true, true},
      {"Load TAPI 0 loads nothing", kLayer, 0, false, false},
      {"a missing library", dir + "/libquorvel_missing.so", 1, false, false},
      {"a library without lineDrop is refused", QUORVEL_PARTIAL_NO_DROP, 1, false, false},
      {"a library without lineGetCountry only has no country list", QUORVEL_PARTIAL_NO_COUNTRY, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qv::Settings::App().WriteInt("Load", "TAPI", c.loadSetting);
    CTapiLine line;
    line.SetLibraryPath(c.library);
    EXPECT_EQ(line.LoadTapi() != FALSE, c.loaded);
    EXPECT_EQ(line.IsLoaded(), c.loaded);
    EXPECT_EQ(line.HasCountryList(), c.countries);
    line.UnloadTapi();
    EXPECT_FALSE(line.IsLoaded());
  }
  qv::Settings::App().WriteInt("Load", "TAPI", 1);
}

TEST_F(TapiLineTest, WithoutTheLayerATelephonyAccessPointFailsToDialAndTheSerialLineStillWorks) {
  tapi->SetLibraryPath(std::string(QUORVEL_TELEPHONY_DIR) + "/libquorvel_missing.so");
  EXPECT_FALSE(tapi->LoadTapi());
  h.line().SetAccessPoint(TapiAccessPoint());
  StartDialSession();
  ASSERT_TRUE(h.JoinSession());
  EXPECT_EQ(dialAnswer.load(), 0) << "the connecting code takes this as -4";

  auto port = h.UseFakePort();
  EXPECT_TRUE(h.line().Line().IsPortOpen());
}

// ------------------------------------------------------------ error policy

TEST_F(TapiLineTest, ErrorPolicyTable) {
  Declare({Device("/dev/null")});
  struct Row {
    const char* name;
    LONG code;
    int answer;
    UINT box;  // 0: none
    bool retry;
  };
  const Row rows[] = {
      {"success", 0, IDOK, 0, false},
      {"damaged settings, yes opens the dialling properties", qv::LINEERR_INIFILECORRUPT, IDYES, IDS_TAPI_DIALING_PROPERTIES, true},
      {"calling card, no", qv::LINEERR_INVALCARD, IDNO, IDS_TAPI_DIALING_PROPERTIES, false},
      {"location, yes", qv::LINEERR_INVALLOCATION, IDYES, IDS_TAPI_DIALING_PROPERTIES, true},
      {"no driver", qv::LINEERR_NODRIVER, IDOK, IDS_TAPI_NOT_INSTALLED, false},
      {"no second instance", qv::LINEERR_NOMULTIPLEINSTANCE, IDOK, IDS_TAPI_NOT_INSTALLED, false},
      {"operation failed", qv::LINEERR_OPERATIONFAILED, IDOK, IDS_TAPI_FAILED, false},
      {"unavailable for now, retry", qv::LINEERR_RESOURCEUNAVAIL, IDRETRY, IDS_TAPI_UNAVAILABLE, true},
      {"unavailable for now, cancel", qv::LINEERR_RESOURCEUNAVAIL, IDCANCEL, IDS_TAPI_UNAVAILABLE, false},
      {"any other error fails quietly", qv::LINEERR_INVALPARAM, IDOK, 0, false},
  };
  Open();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const size_t before = ui.boxes().size();
    ui.SetAnswer(r.answer);
    EXPECT_EQ(tapi->CheckTapiError(r.code) != FALSE, r.retry);
    const auto boxes = ui.boxes();
    if (r.box) {
      ASSERT_EQ(boxes.size(), before + 1);
      EXPECT_EQ(boxes.back().text, qv::LoadString(r.box));
    } else {
      EXPECT_EQ(boxes.size(), before);
    }
  }
  EXPECT_THROW(tapi->CheckTapiError(qv::LINEERR_NOMEM), std::bad_alloc);

  // REINIT: the application is shut down and the main frame told to start again.
  EXPECT_FALSE(tapi->CheckTapiError(qv::LINEERR_REINIT));
  EXPECT_FALSE(tapi->IsLineAppOpen());
  EXPECT_TRUE(h.ServeUntil([&] { return spy->Count(WM_TAPI_REINIT) == 1; }));
}

TEST_F(TapiLineTest, InitialisationWithoutDevicesOffersTheDeviceSettingsAndUnloads) {
  Declare({});
  ASSERT_TRUE(tapi->LoadTapi());
  bool edited = false;
  tapi->SetDeviceEditor([&] { return edited = true; });
  ui.SetAnswer(IDYES);
  EXPECT_FALSE(tapi->LineInitialize(&h.channel));
  EXPECT_TRUE(Boxed(IDS_TAPI_NO_MODEM));
  EXPECT_TRUE(edited);
  EXPECT_FALSE(Boxed(IDS_TAPI_NO_MODEM_SETTINGS));
  EXPECT_FALSE(tapi->IsLoaded()) << "a failed initialisation unloads";

  // Without an editor, yes ends with the message that the settings could not be opened.
  CTapiLine other;
  tapi.reset();
  other.SetLibraryPath(kLayer);
  ASSERT_TRUE(other.LoadTapi());
  EXPECT_FALSE(other.LineInitialize(&h.channel));
  EXPECT_TRUE(Boxed(IDS_TAPI_NO_MODEM_SETTINGS));
}

// ------------------------------------------------------------- the number

TEST(TapiCanonicalNumber, CountryAreaAndNumber) {
  struct Case {
    const char* name;
    std::string country, area, number, want;
  };
  const std::string japan = "\x93\xfa\x96\x7b (81)";
  const Case cases[] = {
      {"country, area and number", japan, "3", "12345678", "+81 (3) 12345678"},
      {"no area code: no area part", japan, "", "12345678", "+81 12345678"},
      {"another country's code", "USA (1)", "212", "5550100", "+1 (212) 5550100"},
      {"the last parenthesis counts", "A (7) B (44)", "", "1", "+44 1"},
      {"no closing parenthesis: 81", "X (44", "", "1", "+81 1"},
      {"a closing one only before the last open: 81", "X (44) (", "", "1", "+81 1"},
      {"a code that is not a number: 81", "X (4a)", "", "1", "+81 1"},
      {"an empty code: 81", "X ()", "", "1", "+81 1"},
      {"no country at all: 81", "", "", "1", "+81 1"},
      {"no number: nothing to dial", japan, "3", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CTapiLine::CanonicalNumber(c.country, c.area, c.number), c.want);
  }
}

TEST_F(TapiLineTest, AnEmptyPhoneNumberFailsTheDialCleanly) {
  Declare({Device("/dev/null")});
  Open();
  h.line().SetAccessPoint(TapiAccessPoint("3", ""));
  EXPECT_FALSE(h.line().DialTapi());
  EXPECT_FALSE(tapi->IsCallActive());
  EXPECT_EQ(ui.boxes().size(), 0u);
}

// ------------------------------------------------------------ end to end

nifsim::World OneUser() {
  nifsim::World w;
  w.user("ABC12345", "pw-1");
  return w;
}

TEST_F(TapiLineTest, DialsThroughTheLayerAdoptsTheCallAndHangsUp) {
  nifsim::Sim sim(OneUser(), PtyOnly());
  nifsim::TranscriptOnFailure dump(sim);
  Declare({sim.ptyPath(0)});
  Open();
  h.line().SetAccessPoint(TapiAccessPoint());
  int login = -100;
  StartDialSession([&](CPatrolSession& s) {
    // The host's log-in over the adopted handle, through the receive path.
    login = LogIn(s);
    HangUpFromSession(s);
  });
  ASSERT_TRUE(h.JoinSession(20000));
  EXPECT_EQ(dialAnswer.load(), 1);
  EXPECT_EQ(login, 0);
  EXPECT_EQ(sim.dials(), (std::vector<std::string>{"ATDT0312345678"}));
  EXPECT_EQ(h.doc.CountEvent(IDS_CONNECTED), 1);
  EXPECT_EQ(h.doc.clockStarts, 1);
  EXPECT_TRUE(std::filesystem::exists(h.line().GetCommLogPath())) << "the log was opened at the connection";

  // The hang-up thread: drop, IDLE, deallocate, close, then 16833.
  ASSERT_TRUE(h.ServeUntil([&] { return HangUpDone() && h.doc.CountEvent(IDS_LINE_LOST) == 1; }));
  EXPECT_FALSE(h.line().IsConnected());
  EXPECT_FALSE(h.line().Line().IsPortOpen());
  EXPECT_EQ(tapi->GetCall(), 0u);
  EXPECT_EQ(tapi->GetLine(), 0u);
  EXPECT_GE(spy->Count(WM_IDLEUPDATECMDUI), 1);
  EXPECT_TRUE(sim.waitConnectionsEnded(1, nifsim::Millis(10000)));

  // The line can be dialled again.
  StartDialSession([&](CPatrolSession& s) { HangUpFromSession(s); });
  ASSERT_TRUE(h.JoinSession(20000));
  EXPECT_EQ(h.doc.CountEvent(IDS_CONNECTED), 2);
  ASSERT_TRUE(h.ServeUntil([&] { return HangUpDone(); }));
}

TEST_F(TapiLineTest, ABusyNumberEndsTheAttemptWithLineLost) {
  nifsim::World w = OneUser();
  w.dial("0312345678", "BUSY");
  nifsim::Sim sim(std::move(w), PtyOnly());
  Declare({sim.ptyPath(0)});
  Open();
  h.line().SetAccessPoint(TapiAccessPoint());
  StartDialSession();
  ASSERT_TRUE(h.JoinSession(20000));
  EXPECT_EQ(dialAnswer.load(), 1);
  EXPECT_EQ(h.context().result.load(), PATROL_LINE_LOST);
  EXPECT_EQ(spy->Count(WM_TAPI_CALLSTATE, 1), 1) << "BUSY is reported as busy";
  EXPECT_EQ(h.doc.CountEvent(IDS_CONNECTED), 0);
  ASSERT_TRUE(h.ServeUntil([&] { return HangUpDone(); }));
}

TEST_F(TapiLineTest, TheHostHangingUpMarksTheLineLost) {
  nifsim::Sim sim(OneUser(), PtyOnly());
  Declare({sim.ptyPath(0)});
  Open();
  h.line().SetAccessPoint(TapiAccessPoint());
  int login = -100;
  StartDialSession([&](CPatrolSession& s) {
    login = LogIn(s);
    s.SendCommand("BYE\r", FALSE);
    // The carrier goes: the line is lost under the session.
    s.WaitFor("never sent by the host");
  });
  ASSERT_TRUE(h.JoinSession(20000));
  EXPECT_EQ(login, 0);
  EXPECT_EQ(h.context().result.load(), PATROL_LINE_LOST);
  EXPECT_FALSE(h.line().IsConnected());
  ASSERT_TRUE(h.ServeUntil([&] { return HangUpDone() && h.doc.CountEvent(IDS_LINE_LOST) == 2; }))
      << "one from the document, one from the hang-up";
  EXPECT_EQ(spy->Count(WM_TAPI_CALLSTATE, 0), 2) << "DISCONNECTED, then IDLE";
}

TEST_F(TapiLineTest, HangingUpWhileTheModemStillDialsDropsTheCall) {
  nifsim::World w = OneUser();
  w.dial("0312345678", "CONNECT", 60000);  // no answer for a minute
  nifsim::Sim sim(std::move(w), PtyOnly());
  Declare({sim.ptyPath(0)});
  Open();
  h.line().SetAccessPoint(TapiAccessPoint());
  ASSERT_TRUE(h.line().DialTapi());
  ASSERT_TRUE(h.ServeUntil([&] { return sim.dials().size() == 1; }));
  // What the connecting code does when its wait ends without a connection.
  h.line().HangUp(FALSE);
  ASSERT_TRUE(h.ServeUntil([&] { return HangUpDone(); }));
  EXPECT_EQ(h.doc.CountEvent(IDS_CONNECTED), 0);
  EXPECT_FALSE(h.line().IsConnected());
  EXPECT_TRUE(sim.waitConnectionsEnded(1, nifsim::Millis(10000)));
}

TEST_F(TapiLineTest, ADeviceThatGoesAwayLosesTheLineAndClosesIt) {
  nifsim::Sim sim(OneUser(), PtyOnly());
  ConnectIdle(sim);
  ASSERT_EQ(lib.injectDeviceGone(0), 0);
  EXPECT_TRUE(h.ServeUntil([&] { return !h.line().IsConnected() && Boxed(IDS_TAPI_CLOSED) && HangUpDone(); }));
  EXPECT_GE(h.doc.CountEvent(IDS_LINE_LOST), 1);
  release.Set();
  ASSERT_TRUE(h.JoinSession(20000));
}

// ---------------------------------------------------------- fault injection

TEST_F(TapiLineTest, ADropReplyThatNeverComesEndsItsWaitAndTheCallIsStillDeallocated) {
  nifsim::Sim sim(OneUser(), PtyOnly());
  ConnectIdle(sim);
  qv::TelephonyFaults f{};
  f.loseDropReplies = -1;
  lib.setFaults(&f);
  release.Set();
  ASSERT_TRUE(h.JoinSession(20000));
  const auto start = Clock::now();
  h.line().HangUp(FALSE);
  ASSERT_TRUE(h.ServeUntil([&] { return HangUpDone(); }, 20000));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(static_cast<int>(CTapiLine::kDropReplyMs * kScale * 0.9)));
  EXPECT_EQ(tapi->GetCall(), 0u);
  EXPECT_TRUE(tapi->IsLineAppOpen());
  EXPECT_TRUE(h.ServeUntil([&] { return h.doc.CountEvent(IDS_LINE_LOST) == 1; }));
  EXPECT_TRUE(sim.waitConnectionsEnded(1, nifsim::Millis(10000))) << "the drop did its work";
}

TEST_F(TapiLineTest, FailingStatusReadsAreRetriedThenTheLineIsInitialisedAgain) {
  nifsim::Sim sim(OneUser(), PtyOnly());
  ConnectIdle(sim);
  qv::TelephonyFaults f{};
  f.failCallStatus = -1;
  lib.setFaults(&f);
  release.Set();
  ASSERT_TRUE(h.JoinSession(20000));
  const auto start = Clock::now();
  h.line().HangUp(FALSE);
  ASSERT_TRUE(h.ServeUntil([&] { return spy->Count(WM_TAPI_REINIT) == 1; }, 20000));
  const int least = static_cast<int>((CTapiLine::kStatusRetry1Ms + CTapiLine::kStatusRetry2Ms + CTapiLine::kReinitPauseMs) * kScale * 0.9);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(least));
  EXPECT_FALSE(tapi->IsLineAppOpen());
  ASSERT_TRUE(h.ServeUntil([&] { return HangUpDone(); }));
  lib.setFaults(nullptr);
  // WM_TAPI_REINIT: the main frame initialises again.
  EXPECT_TRUE(tapi->LineInitialize(&h.channel));
}

TEST_F(TapiLineTest, LineCloseTellsTheUserAndHangsUp) {
  nifsim::Sim sim(OneUser(), PtyOnly());
  ConnectIdle(sim);
  ASSERT_EQ(lib.injectClose(tapi->GetLine()), 0);
  EXPECT_TRUE(h.ServeUntil([&] { return Boxed(IDS_TAPI_CLOSED) && HangUpDone() && !h.line().IsConnected(); }))
      << "the document no longer uses the closed call";
  release.Set();
  ASSERT_TRUE(h.JoinSession(20000));
  EXPECT_EQ(tapi->GetLine(), 0u);
}

TEST_F(TapiLineTest, ReinitShutsTheLineApplicationDown) {
  nifsim::Sim sim(OneUser(), PtyOnly());
  ConnectIdle(sim);
  ASSERT_EQ(lib.injectReinit(0, 0), 0);
  EXPECT_TRUE(h.ServeUntil([&] {
    return !tapi->IsLineAppOpen() && Boxed(IDS_TAPI_CLOSED) && HangUpDone() && !h.line().IsConnected();
  }));
  release.Set();
  ASSERT_TRUE(h.JoinSession(20000));

  // One that carries LINE_CREATE stands for it: the device count grows.
  ASSERT_TRUE(tapi->LineInitialize(&h.channel));
  const DWORD before = tapi->GetDeviceCount();
  ASSERT_EQ(lib.injectReinit(qv::LINE_CREATE, before), 0);
  EXPECT_TRUE(h.ServeUntil([&] { return tapi->GetDeviceCount() == before + 1 && spy->Count(WM_TAPI_DEVICES_CHANGED) == 1; }));
  EXPECT_TRUE(tapi->IsLineAppOpen());
}

TEST_F(TapiLineTest, TheProgramExitsCleanlyWhileAHangUpWaits) {
  nifsim::Sim sim(OneUser(), PtyOnly());
  ConnectIdle(sim);
  qv::TelephonyFaults f{};
  f.loseDropReplies = -1;
  lib.setFaults(&f);
  tapi->SetClockScale(1.0);  // the full ten seconds for the lost reply
  release.Set();
  ASSERT_TRUE(h.JoinSession(20000));
  h.line().HangUp(FALSE);
  ASSERT_TRUE(h.ServeUntil([&] { return tapi->IsTapiBusy(); }));
  h.Serve(200);
  const auto start = Clock::now();
  tapi.reset();  // the exit step: shut down and unload
  EXPECT_LT(Clock::now() - start, 5s) << "the shutdown released the hang-up's waits";
  h.line().SetTelephony(nullptr);
  h.router.SetTelephony(nullptr);
}

TEST_F(TapiLineTest, ACallThatConnectsWithNoDocumentOpenIsHungUp) {
  nifsim::Sim sim(OneUser(), PtyOnly());
  const std::string tty = sim.ptyPath(0);
  Declare({tty});
  Open();
  MainFrameDocument* doc = h.router.GetDocument();
  h.router.SetDocument(nullptr);
  h.line().SetAccessPoint(TapiAccessPoint());
  ASSERT_TRUE(h.line().DialTapi());
  ASSERT_TRUE(h.ServeUntil([&] { return spy->Count(WM_TAPI_CONNECTED) == 1; }));
  ASSERT_TRUE(h.ServeUntil([&] { return HangUpDone(); }));
  EXPECT_FALSE(h.line().IsConnected());
  EXPECT_TRUE(h.ServeUntil([&] { return DescriptorsOn(tty) == 0; })) << "the call's handle was closed";
  EXPECT_TRUE(sim.waitConnectionsEnded(1, nifsim::Millis(10000)));
  h.router.SetDocument(doc);
}

}  // namespace
