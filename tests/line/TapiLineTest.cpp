// The telephony line over the layer loaded from the build tree: loading, the
// error policy, dialling an access point to the simulated host's modem on a
// pseudo-terminal, the document adopting the call, the hang-up thread with
// its faults, and a call that connects while no document is open.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <thread>

#include "TapiFixture.h"
#include "nifsim/TranscriptOnFailure.h"

namespace {

using namespace tapitest;

nifsim::World OneUser() {
  nifsim::World w;
  w.user(kUser, kPassword);
  return w;
}

// The access network of route 2 in front of the service.
nifsim::World RouteTwo() {
  // Built on OneUser, so the account stays behind the access network: a session passes the route's
  // "C NIF" and "SVC" first and then gives kUser and kPassword.
  nifsim::World w = OneUser();
  w.network.route = 2;
  return w;
}

// ------------------------------------------------------------------ loading

TEST_F(TapiLineTest, LoadingLeavesTheApiUnavailableWithoutTheLibraryOrARequiredEntryPoint) {
  // Here loaded is what both LoadTapi and IsLoaded must say, and countries is what HasCountryList
  // must say. The rows separate a required entry point from an optional one: without lineDrop the
  // library does not load, without lineGetCountry it loads with countries false.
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
    // Written before LoadTapi, and again in each row, so the 0 of the second row does not reach
    // the third. That second row names the complete layer, so its refusal comes from the setting
    // alone.
    qv::Settings::App().WriteInt("Load", "TAPI", c.loadSetting);
    CTapiLine line;
    line.SetLibraryPath(c.library);
    EXPECT_EQ(line.LoadTapi() != FALSE, c.loaded);
    EXPECT_EQ(line.IsLoaded(), c.loaded);
    EXPECT_EQ(line.HasCountryList(), c.countries);
    // Called for the refused rows too, so UnloadTapi has to cope with a line that loaded nothing.
    line.UnloadTapi();
    EXPECT_FALSE(line.IsLoaded());
  }
  // The setting belongs to the application and outlives the test. A 0 left here would keep later
  // tests from loading the layer; the last row already leaves 1, so this line matters once rows
  // are added or reordered.
  qv::Settings::App().WriteInt("Load", "TAPI", 1);
}

TEST_F(TapiLineTest, WithoutTheLayerATelephonyAccessPointIsLostAndTheNextSerialOrTelnetOneConnects) {
  // The telephony object stays attached but unloaded, so the access point fails inside the
  // patrol's own connect loop and the loop has to move on to the next point.
  tapi->SetLibraryPath(std::string(QUORVEL_TELEPHONY_DIR) + "/libquorvel_missing.so");
  EXPECT_FALSE(tapi->LoadTapi());
  for (const int kind : {ACCESS_LINE_SERIAL, ACCESS_LINE_TELNET}) {
    SCOPED_TRACE(kind == ACCESS_LINE_SERIAL ? "serial" : "telnet");
    nifsim::SimOptions options = PtyOnly();
    options.telnet = kind == ACCESS_LINE_TELNET;
    nifsim::Sim sim(RouteTwo(), options);
    nifsim::TranscriptOnFailure dump(sim);
    // The list and the events belong to the fixture and outlive a pass. Without clearing both, the
    // second pass would see the first one's points and announcements, and the attempts would no
    // longer be exactly "tapi", "next".
    list.m_accessPoints.clear();
    h.doc.events.clear();
    AddPoint("tapi", "12345678");
    CAccessPoint next;
    next.m_nLine = kind;
    next.m_strAPName = "next";
    if (kind == ACCESS_LINE_SERIAL) {
      // Port 1 of the access point is looked up as ComDevice1, so the pty path has to be stored
      // under that number.
      qv::Settings::App().WriteString("Settings", "ComDevice1", sim.ptyPath(0));
      next.m_nPort = 1;
      next.m_nCdAlwaysOn = 1;  // a pty has no carrier line
      next.m_strPhoneNumber = "0312345678";
    } else {
      next.m_nRoute = ROUTE_TELNET;
      next.m_strTelnetName = "127.0.0.1";
      // The simulated host's port is known once sim runs, so it is read from there and not fixed
      // here.
      next.m_strTelnetPort = std::to_string(sim.telnetPort());
    }
    list.Add(next);
    UseList();
    StartPatrolSession([&](CPatrolSession& s) {
      s.WaitFor(qvtest::Sjis("＞"));  // the host took the password
      HangUpFromSession(s);
    });
    ASSERT_TRUE(h.JoinSession(20000));
    EXPECT_EQ(connectResult, PATROL_DONE);
    EXPECT_EQ(loginResult, PATROL_DONE);
    const std::vector<std::string> lines = sim.commandLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), kPassword), lines.end()) << "logged in";
    EXPECT_EQ(sim.dials(),
              kind == ACCESS_LINE_SERIAL ? std::vector<std::string>{"ATDT0312345678"} : std::vector<std::string>{})
        << "only a serial modem dialled";
    // IDS_CONNECTING_TO is announced for the telephony point as well, although it cannot dial, so
    // the list shows both that it was tried and that it came first.
    std::vector<std::string> attempts;
    for (const auto& e : h.doc.events) {
      if (e.id == IDS_CONNECTING_TO) attempts.push_back(e.argument);
    }
    EXPECT_EQ(attempts, (std::vector<std::string>{"tapi", "next"}));
    // The hang-up has to be finished here, because sim is destroyed at the end of the pass and the
    // next pass uses the same line.
    ASSERT_TRUE(h.ServeUntil([&] { return !h.line().IsConnected(); }));
  }
}

// ------------------------------------------------------------ error policy

TEST_F(TapiLineTest, ErrorPolicyTable) {
  Declare({Device("/dev/null")});
  // One call of CheckTapiError: code goes in, answer is what the user clicks in the message box,
  // and retry is the expected return value. LINEERR_RESOURCEUNAVAIL, for example, shows the same
  // box twice, but IDRETRY gives TRUE and IDCANCEL gives FALSE.
  struct Row {
    const char* name;
    LONG code;
    int answer;
    UINT box;  // 0: none
    bool retry;
  };
  const Row rows[] = {
      {"success", 0, IDOK, 0, false},
      {"damaged settings, yes opens the dialling properties", qv::LINEERR_INIFILECORRUPT, IDYES,
       IDS_TAPI_DIALING_PROPERTIES, true},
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
    // The recorded boxes pile up over the rows, so each row compares with the count before its own
    // call: before + 1 for a row with a box, before for a quiet one.
    const size_t before = ui.boxes().size();
    ui.SetAnswer(r.answer);
    EXPECT_EQ(tapi->CheckTapiError(r.code) != FALSE, r.retry);
    const auto boxes = ui.boxes();
    if (r.box) {
      // An ASSERT, since the next line takes back() of the list, which must not be empty.
      ASSERT_EQ(boxes.size(), before + 1);
      EXPECT_EQ(boxes.back().text, qv::LoadString(r.box));
    } else {
      EXPECT_EQ(boxes.size(), before);
    }
  }
  // Kept out of the table because running out of memory leaves by an exception and not by a return
  // value.
  EXPECT_THROW(tapi->CheckTapiError(qv::LINEERR_NOMEM), std::bad_alloc);

  // REINIT: the application is shut down and the main frame told to start again.
  EXPECT_FALSE(tapi->CheckTapiError(qv::LINEERR_REINIT));
  // The shutdown happens inside CheckTapiError and is complete when it returns. The restart is a
  // posted message, so it shows up once the queue has been served.
  EXPECT_FALSE(tapi->IsLineAppOpen());
  EXPECT_TRUE(h.ServeUntil([&] { return spy->Count(WM_TAPI_REINIT) == 1; }));
}

TEST_F(TapiLineTest, InitialisationWithoutDevicesOffersTheDeviceSettingsAndUnloads) {
  Declare({});
  ASSERT_TRUE(tapi->LoadTapi());
  bool edited = false;
  // The lambda returns the value it assigns, true, so this editor reports success. Initialisation
  // fails all the same: the devices are not tried again within the same call.
  tapi->SetDeviceEditor([&] { return edited = true; });
  ui.SetAnswer(IDYES);
  EXPECT_FALSE(tapi->LineInitialize(&h.channel));
  EXPECT_TRUE(Boxed(IDS_TAPI_NO_MODEM));
  EXPECT_TRUE(edited);
  EXPECT_FALSE(Boxed(IDS_TAPI_NO_MODEM_SETTINGS));
  EXPECT_FALSE(tapi->IsLoaded()) << "a failed initialisation unloads";

  // Without an editor, yes ends with the message that the settings could not be opened.
  CTapiLine other;
  // From here on just the second line works on the harness's channel. The IDYES set above still
  // answers its box, and it has no editor to run.
  tapi.reset();
  other.SetLibraryPath(kLayer);
  ASSERT_TRUE(other.LoadTapi());
  EXPECT_FALSE(other.LineInitialize(&h.channel));
  EXPECT_TRUE(Boxed(IDS_TAPI_NO_MODEM_SETTINGS));
}

// ------------------------------------------------------------- the number

TEST(TapiCanonicalNumber, CountryAreaAndNumber) {
  // CanonicalNumber is static and works on strings alone, which is why this table needs neither
  // the fixture nor a loaded layer.
  struct Case {
    const char* name;
    std::string country, area, number, want;
  };
  // The name may hold bytes outside ASCII; the number takes nothing from it but the code in
  // parentheses. The space after \x7b also ends that escape.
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
    // The result is "+", the code, the area in parentheses if there is one, and the number. The
    // code is read between the last "(" and a ")" behind it: "A (7) B (44)" gives 44, while "X
    // (44) (" has nothing behind its last "(" and falls back to 81. An empty number overrides all
    // of this and gives an empty string.
    EXPECT_EQ(CTapiLine::CanonicalNumber(c.country, c.area, c.number), c.want);
  }
}

TEST_F(TapiLineTest, AnEmptyPhoneNumberFailsTheDialCleanly) {
  Declare({Device("/dev/null")});
  Open();
  // An empty number has no canonical form, so DialTapi has to give up before a call exists. No
  // modem needs to answer, so /dev/null will do as the device, and the user sees no box.
  h.line().SetAccessPoint(TapiAccessPoint("3", ""));
  EXPECT_FALSE(h.line().DialTapi());
  EXPECT_FALSE(tapi->IsCallActive());
  EXPECT_EQ(ui.boxes().size(), 0u);
}

// ------------------------------------------------------------ end to end

TEST_F(TapiLineTest, ConnectsThroughTheLayerLogsInAndHangsUp) {
  nifsim::Sim sim(RouteTwo(), PtyOnly());
  nifsim::TranscriptOnFailure dump(sim);
  // The order matters: the simulated host owns the pty, the device entry names that pty, and Open
  // then works with the entry.
  Declare({sim.ptyPath(0)});
  Open();
  // The number is stored without its area and reaches the modem as 0312345678: trunk prefix 0,
  // area 3, then the eight digits.
  AddPoint("tapi", "12345678");
  UseList();
  StartPatrolSession([&](CPatrolSession& s) {
    // Past the password: the host's menu over the adopted handle.
    s.WaitFor(qvtest::Sjis("＞"));
    HangUpFromSession(s);
  });
  ASSERT_TRUE(h.JoinSession(20000));
  EXPECT_EQ(connectResult, PATROL_DONE);
  EXPECT_EQ(loginResult, PATROL_DONE);
  EXPECT_EQ(sim.dials(), (std::vector<std::string>{"ATDT0312345678"}));
  const std::vector<std::string> lines = sim.commandLines();
  const auto dial = std::find(lines.begin(), lines.end(), "ATDT0312345678");
  // Stops the test if the dial command was not seen; otherwise dial + 1 below would step past the
  // end of the list.
  ASSERT_NE(dial, lines.end());
  EXPECT_EQ(std::vector<std::string>(dial + 1, lines.end()),
            (std::vector<std::string>{"C NIF", "SVC", kUser, kPassword}))
      << "the route's log-in, and nothing of the serial modem's init strings";
  EXPECT_EQ(h.frame.patrolStates, (std::vector<int>{PATROL_STATE_CONNECTING, PATROL_STATE_LOGGING_IN}));
  EXPECT_EQ(h.doc.CountEvent(IDS_CONNECTED), 1);
  EXPECT_EQ(h.doc.clockStarts, 1);
  EXPECT_TRUE(std::filesystem::exists(h.line().GetCommLogPath())) << "the log was opened at the connection";

  // The hang-up thread: drop, IDLE, deallocate, close, then 16833.
  ASSERT_TRUE(h.ServeUntil([&] { return HangUpDone() && h.doc.CountEvent(IDS_LINE_LOST) == 1; }));
  // Both layers have to let go: the document's line reports no connection and no open port, and
  // the telephony object has no call and no line handle left.
  EXPECT_FALSE(h.line().IsConnected());
  EXPECT_FALSE(h.line().Line().IsPortOpen());
  EXPECT_EQ(tapi->GetCall(), 0u);
  EXPECT_EQ(tapi->GetLine(), 0u);
  EXPECT_GE(spy->Count(WM_IDLEUPDATECMDUI), 1);
  EXPECT_TRUE(sim.waitConnectionsEnded(1, nifsim::Millis(10000)));

  // The line can be dialled again.
  StartDialSession([&](CPatrolSession& s) { HangUpFromSession(s); });
  ASSERT_TRUE(h.JoinSession(20000));
  // The events were not cleared since the first call, so the second connection brings the total to
  // two.
  EXPECT_EQ(h.doc.CountEvent(IDS_CONNECTED), 2);
  ASSERT_TRUE(h.ServeUntil([&] { return HangUpDone(); }));
}

TEST_F(TapiLineTest, ABusyNumberIsLostAndTheNextAccessPointFollows) {
  nifsim::World w = RouteTwo();
  // The host knows the number as dialled: the point's "11111111" arrives as 0311111111.
  w.dial("0311111111", "BUSY");
  nifsim::Sim sim(std::move(w), PtyOnly());
  nifsim::TranscriptOnFailure dump(sim);
  Declare({sim.ptyPath(0)});
  Open();
  AddPoint("busy", "11111111");
  UseList();
  // Alone in the list: the attempt's -4 ends the connect loop.
  StartPatrolSession();
  ASSERT_TRUE(h.JoinSession(20000));
  EXPECT_EQ(connectResult, PATROL_LINE_LOST);
  EXPECT_EQ(spy->Count(WM_TAPI_CALLSTATE, 1), 1) << "BUSY is reported as busy";
  EXPECT_EQ(h.doc.CountEvent(IDS_CONNECTED), 0);
  // Even a call that was never answered goes through the hang-up thread. Its end is awaited so
  // that the next session finds the line free.
  ASSERT_TRUE(h.ServeUntil([&] { return HangUpDone(); }));

  // With another point behind it, that one is dialled after the wait.
  AddPoint("free", "22222222");
  // The new point goes behind "busy", which is still in the list, so the second session meets the
  // busy number once more before it gets to the free one.
  UseList();
  h.doc.events.clear();
  StartPatrolSession([&](CPatrolSession& s) { HangUpFromSession(s); });
  ASSERT_TRUE(h.JoinSession(20000));
  // The spy counts over the whole test, hence two, and the dial list below likewise holds the
  // first session's attempt. The document's events were cleared, so they show the second session
  // alone.
  EXPECT_EQ(spy->Count(WM_TAPI_CALLSTATE, 1), 2);
  EXPECT_EQ(connectResult, PATROL_DONE);
  EXPECT_EQ(loginResult, PATROL_DONE);
  EXPECT_EQ(sim.dials(), (std::vector<std::string>{"ATDT0311111111", "ATDT0311111111", "ATDT0322222222"}));
  std::vector<std::pair<UINT, std::string>> events;
  for (const auto& e : h.doc.events) {
    if (e.id == IDS_CONNECTING_TO || e.id == IDS_CONNECTED) events.emplace_back(e.id, e.argument);
  }
  EXPECT_EQ(events, (std::vector<std::pair<UINT, std::string>>{
                        {IDS_CONNECTING_TO, "busy"}, {IDS_CONNECTING_TO, "free"}, {IDS_CONNECTED, ""}}));
  ASSERT_TRUE(h.ServeUntil([&] { return HangUpDone(); }));
}

TEST_F(TapiLineTest, TheHostHangingUpMarksTheLineLost) {
  nifsim::Sim sim(RouteTwo(), PtyOnly());
  Declare({sim.ptyPath(0)});
  Open();
  AddPoint("tapi", "12345678");
  UseList();
  // A value that WaitFor is not expected to give, so a session body that never got to its last
  // wait cannot pass for a success.
  int thanks = 99;
  StartPatrolSession([&](CPatrolSession& s) {
    s.WaitFor(qvtest::Sjis("＞"));
    s.SendCommand("BYE\r", FALSE);
    // The carrier goes: the line is lost under the session. The host's last
    // screen, sent right before it hung up, was read before the loss was
    // declared, whichever notice of the drop came first.
    while (s.GetResult() != PATROL_LINE_LOST) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    thanks = s.WaitFor(qvtest::Sjis("ご利用誠にありがとうございました。"));
  });
  // The loop in the session has no time limit of its own; this join is what turns a loss that is
  // never declared into a failure.
  ASSERT_TRUE(h.JoinSession(20000));
  // The log-in was over before the carrier went, so its result stays PATROL_DONE while the
  // context's result turns to PATROL_LINE_LOST.
  EXPECT_EQ(loginResult, PATROL_DONE);
  EXPECT_EQ(thanks, 0);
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
  // The line is dialled directly, without a patrol or session thread, so the hang-up below meets
  // nothing but the call itself.
  h.line().SetAccessPoint(TapiAccessPoint());
  ASSERT_TRUE(h.line().DialTapi());
  // The host must have seen the dial command first. From then on CONNECT is a minute away, so the
  // hang-up surely falls into the dialling.
  ASSERT_TRUE(h.ServeUntil([&] { return sim.dials().size() == 1; }));
  // The user hangs up.
  h.line().HangUp(FALSE);
  ASSERT_TRUE(h.ServeUntil([&] { return HangUpDone(); }));
  EXPECT_EQ(h.doc.CountEvent(IDS_CONNECTED), 0);
  EXPECT_FALSE(h.line().IsConnected());
  EXPECT_TRUE(sim.waitConnectionsEnded(1, nifsim::Millis(10000)));
}

TEST_F(TapiLineTest, ADialThatNeverConnectsIsLostAfterItsWaitAndTheCallIsDropped) {
  nifsim::World w = OneUser();
  w.dial("0312345678", "CONNECT", 60000);  // no answer for a minute
  nifsim::Sim sim(std::move(w), PtyOnly());
  Declare({sim.ptyPath(0)});
  Open();
  AddPoint("tapi", "12345678");
  UseList();
  const auto start = Clock::now();
  // The second argument divides the waits: 120000 ms / 200 = 600 ms. The check below asks for 550
  // ms, which leaves some room for the clock and still shows that the wait took place.
  StartPatrolSession(nullptr, 200);  // the two minutes' wait: 600 ms
  ASSERT_TRUE(h.JoinSession(20000));
  EXPECT_EQ(connectResult, PATROL_LINE_LOST);
  EXPECT_GE(Clock::now() - start, 550ms);
  // The limit of five seconds is far below the host's minute, so the call can end in time by being
  // dropped but not by being answered.
  ASSERT_TRUE(h.ServeUntil([&] { return HangUpDone(); }, 5000)) << "the call that still dialled was dropped";
  EXPECT_EQ(sim.dials().size(), 1u);
  EXPECT_EQ(h.doc.CountEvent(IDS_CONNECTED), 0);
  EXPECT_TRUE(sim.waitConnectionsEnded(1, nifsim::Millis(10000)));
}

TEST_F(TapiLineTest, ACallThatConnectsWhileItIsHungUpIsNotAdopted) {
  nifsim::Sim sim(OneUser(), PtyOnly());
  const std::string tty = sim.ptyPath(0);
  Declare({tty});
  Open();
  h.line().SetAccessPoint(TapiAccessPoint());
  ASSERT_TRUE(h.line().DialTapi());
  // The connection's notice waits in the main frame's queue while the call is hung up.
  const auto deadline = Clock::now() + 10s;
  while (h.channel.PendingCount() == 0 && Clock::now() < deadline) std::this_thread::sleep_for(2ms);
  // The wait above sleeps and does not serve the queue, because serving would deliver the notice
  // and let the document adopt the call. Exactly one message must be waiting.
  ASSERT_EQ(h.channel.PendingCount(), 1u);
  // The hang-up starts first and the queue is served after it, so WM_TAPI_CONNECTED is still
  // delivered, but too late: no connected event, no clock and no open line may follow from it.
  h.line().HangUp(FALSE);
  ASSERT_TRUE(h.ServeUntil([&] { return HangUpDone(); }));
  EXPECT_EQ(spy->Count(WM_TAPI_CONNECTED), 1);
  EXPECT_EQ(h.doc.CountEvent(IDS_CONNECTED), 0);
  EXPECT_EQ(h.doc.clockStarts, 0);
  EXPECT_FALSE(h.line().IsConnected());
  // A handle that nobody adopts still has to be closed, or the pty would stay open after the call.
  EXPECT_TRUE(h.ServeUntil([&] { return DescriptorsOn(tty) == 0; })) << "the call's handle was closed";
}

TEST_F(TapiLineTest, ADeviceThatGoesAwayLosesTheLineAndClosesIt) {
  nifsim::Sim sim(OneUser(), PtyOnly());
  // After ConnectIdle the session thread stays until release is set. Setting it after the checks
  // lets the device vanish under a running session.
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
  // Set once the call is up, so connecting is not disturbed and the fault meets the hang-up.
  lib.setFaults(&f);
  release.Set();
  ASSERT_TRUE(h.JoinSession(20000));
  const auto start = Clock::now();
  h.line().HangUp(FALSE);
  ASSERT_TRUE(h.ServeUntil([&] { return HangUpDone(); }, 20000));
  // The wait is shortened by the fixture's clock scale, so the limit is scaled as well; the factor
  // 0.9 allows for timer inaccuracy. A hang-up that skipped the wait would end well before it.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(static_cast<int>(CTapiLine::kDropReplyMs * kScale * 0.9)));
  EXPECT_EQ(tapi->GetCall(), 0u);
  // A lost reply costs the wait and nothing more. The line application stays open, unlike after
  // status reads that keep failing, where it is shut down.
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
  // The two retry pauses and the pause before the new start follow one another, so their scaled
  // sum is the least time that can pass before WM_TAPI_REINIT.
  const int least = static_cast<int>(
      (CTapiLine::kStatusRetry1Ms + CTapiLine::kStatusRetry2Ms + CTapiLine::kReinitPauseMs) * kScale * 0.9);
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
  // The box, the end of the hang-up thread and the document letting go of the call come at
  // different moments, so they are awaited together and not checked in a fixed order.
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
  EXPECT_TRUE(h.ServeUntil(
      [&] { return !tapi->IsLineAppOpen() && Boxed(IDS_TAPI_CLOSED) && HangUpDone() && !h.line().IsConnected(); }));
  release.Set();
  ASSERT_TRUE(h.JoinSession(20000));

  // One that carries LINE_CREATE stands for it: the device count grows.
  ASSERT_TRUE(tapi->LineInitialize(&h.channel));
  // Device ids count from 0, so the present count is the id of the device to be added: with one
  // device the new id is 1 and the count becomes 2.
  const DWORD before = tapi->GetDeviceCount();
  ASSERT_EQ(lib.injectReinit(qv::LINE_CREATE, before), 0);
  EXPECT_TRUE(
      h.ServeUntil([&] { return tapi->GetDeviceCount() == before + 1 && spy->Count(WM_TAPI_DEVICES_CHANGED) == 1; }));
  // With LINE_CREATE the same injected message means a new device, so in contrast to the plain one
  // above it must leave the line application open.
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
  // Busy can be reported before the hang-up gets to its wait; another 200 ms of serving lets it
  // arrive there, so the shutdown meets a thread that is really waiting.
  h.Serve(200);
  const auto start = Clock::now();
  tapi.reset();  // the exit step: shut down and unload
  // The lost reply would be waited for for ten seconds, so finishing within five shows that the
  // shutdown woke the thread.
  EXPECT_LT(Clock::now() - start, 5s) << "the shutdown released the hang-up's waits";
  // The line and the router were given the object that has just been destroyed, so both are told
  // to forget it before the harness is used or torn down again.
  h.line().SetTelephony(nullptr);
  h.router.SetTelephony(nullptr);
}

TEST_F(TapiLineTest, WhileAHangUpRunsNoCommandStartsASession) {
  nifsim::Sim sim(OneUser(), PtyOnly());
  ConnectIdle(sim);
  qv::TelephonyFaults f{};
  f.loseDropReplies = -1;
  lib.setFaults(&f);
  tapi->SetClockScale(1.0);  // the hang-up waits its full ten seconds
  release.Set();
  ASSERT_TRUE(h.JoinSession(20000));
  h.line().HangUp(FALSE);
  // The checks below hold just while the hang-up runs. At full clock scale that leaves about ten
  // seconds, ample for all of them.
  ASSERT_TRUE(h.ServeUntil([&] { return tapi->IsTapiBusy(); }));
  CNifLine& line = h.line();
  EXPECT_FALSE(line.IsLoginOnlyEnabled());
  EXPECT_FALSE(line.CanStartSession());
  // The patrol is announced but does not start, and leaves no flag behind.
  line.OnAutoPatrol();
  EXPECT_EQ(h.doc.CountEvent(IDS_AUTO_PATROL_STARTED), 1);
  EXPECT_FALSE(line.IsAutoPatrol());
  EXPECT_FALSE(line.HasSessionThread());
  line.LoginOnlyOrDisconnect();
  // Skipping has no session to act on: no event is shown and the result stays 0, so nothing is
  // left behind that a later session would take for its own.
  line.SkipAccessPoint();
  EXPECT_FALSE(line.HasSessionThread());
  EXPECT_EQ(h.doc.CountEvent(IDS_SKIPPED), 0);
  EXPECT_EQ(h.context().result.load(), 0);
  // Cancelling is the one command here that leaves a mark, PATROL_CANCELLED in the context's
  // result, yet it starts no thread either.
  line.OnAbortCommand();
  EXPECT_EQ(h.context().result.load(), PATROL_CANCELLED);
  EXPECT_FALSE(line.HasSessionThread());
  // Ends the waiting hang-up early, as the program's exit does; the pointers are then cleared
  // because their object is gone.
  tapi.reset();
  h.line().SetTelephony(nullptr);
  h.router.SetTelephony(nullptr);
}

TEST_F(TapiLineTest, ACallThatConnectsWithNoDocumentOpenIsHungUp) {
  nifsim::Sim sim(OneUser(), PtyOnly());
  const std::string tty = sim.ptyPath(0);
  Declare({tty});
  Open();
  // Kept so that the router has its document back at the end of the test.
  MainFrameDocument* doc = h.router.GetDocument();
  h.router.SetDocument(nullptr);
  h.line().SetAccessPoint(TapiAccessPoint());
  ASSERT_TRUE(h.line().DialTapi());
  // The notice does reach the main frame, but there is no document to take over the handle, so the
  // call has to be hung up and the handle closed on the telephony side.
  ASSERT_TRUE(h.ServeUntil([&] { return spy->Count(WM_TAPI_CONNECTED) == 1; }));
  ASSERT_TRUE(h.ServeUntil([&] { return HangUpDone(); }));
  EXPECT_FALSE(h.line().IsConnected());
  EXPECT_TRUE(h.ServeUntil([&] { return DescriptorsOn(tty) == 0; })) << "the call's handle was closed";
  EXPECT_TRUE(sim.waitConnectionsEnded(1, nifsim::Millis(10000)));
  h.router.SetDocument(doc);
}

}  // namespace
