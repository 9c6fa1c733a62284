// The serial line over a scripted port: opening and its settings, batched
// writes, the break, write failures, carrier reports with the AT-dial phase
// and an always-on carrier line, hang-up and line loss, the line timer, and
// the reader's binary mode.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "LineHarness.h"
#include "line/LineStrings.h"
#include "platform/FrameMessages.h"
#include "platform/Settings.h"
#include "support/CaseName.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {

using linetest::Harness;
using namespace std::chrono_literals;

TEST(OpenComLine, PortZeroAsksForAPortAndPortTenIsAnEvent) {
  qvtest::TempDir dir;
  Harness h;
  // With false the fake port is left closed, so OpenComLine has to do the opening. The tests that
  // pass nothing start with an open port.
  auto port = h.UseFakePort(false);
  CAccessPoint ap = *h.context().accessPoint;
  ap.m_nPort = 0;
  h.line().SetAccessPoint(ap);
  EXPECT_FALSE(h.line().OpenComLine());
  ASSERT_EQ(h.doc.boxes.size(), 1u);
  EXPECT_EQ(h.doc.boxes[0].first, IDS_PORT_NOT_GIVEN);
  EXPECT_EQ(h.doc.boxes[0].second, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
  // One past the highest port that has a device path checked in the next test.
  ap.m_nPort = 10;
  h.line().SetAccessPoint(ap);
  EXPECT_FALSE(h.line().OpenComLine());
  // A single event: port zero asked through a box and left no event, while port 10 shows no
  // further box.
  EXPECT_EQ(h.doc.EventIds(), std::vector<UINT>{IDS_PORT_NOT_GIVEN});
  // Both refusals come before the device is touched.
  EXPECT_EQ(port->opens, 0);
}

TEST(OpenComLine, OpensTheMappedDeviceOnceSetsItUpAndRaisesDtrAfterTheReaderStarts) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("open");
  // The mapping has to be in the settings before OpenComLine looks up the device for port 3.
  qv::Settings::App().WriteString("Settings", "ComDevice3", "/dev/ttyMODEM");
  Harness h;
  auto port = h.UseFakePort(false);
  CAccessPoint ap = *h.context().accessPoint;
  ap.m_nPort = 3;
  ap.m_nBaudRate = 57600;
  ap.m_nFlow = 2;
  h.line().SetAccessPoint(ap);
  ASSERT_TRUE(h.line().OpenComLine());
  EXPECT_TRUE(h.line().OpenComLine()) << "already open";
  EXPECT_EQ(port->opens, 1);
  EXPECT_EQ(port->device, "/dev/ttyMODEM");
  // The second OpenComLine reported success without opening the device or applying the settings
  // again.
  ASSERT_EQ(port->applied.size(), 1u);
  EXPECT_EQ(port->applied[0].baudRate, 57600u);
  // Flow setting 2 means XON/XOFF alone, without the CTS line.
  EXPECT_TRUE(port->applied[0].xonXoff);
  EXPECT_FALSE(port->applied[0].ctsFlow);
  EXPECT_EQ(port->applied[0].xonChar, 17);
  EXPECT_EQ(port->applied[0].xoffChar, 19);
  EXPECT_EQ(port->dtrChanges, std::vector<bool>{true});
  // A modem may hold its carrier line up already. Were the dial phase not on by then, the first
  // report could be taken for a connection.
  EXPECT_TRUE(h.line().IsAtDialPhase()) << "set before the reader's first report";
  // Ports count from 1 and the ttyS devices from 0, so port 9 is ttyS8.
  EXPECT_EQ(CNifLine::ComDevicePath(9), "/dev/ttyS8") << "the default mapping";
}

// The three switches prepare the fake port; opened and closed are what OpenComLine must return and
// leave behind.
struct SettingsCase {
  const char* fault;
  bool readable, applyFails, restoreFails;
  BOOL opened;
  bool closed;
};

class OpenSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(OpenSettings, ReportsAFailureAndKeepsThePortOnlyWithItsOldSettings) {
  const SettingsCase& c = GetParam();
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("settings");
  Harness h;
  auto port = h.UseFakePort(false);
  port->settingsReadable = c.readable;
  port->applyFails = c.applyFails;
  port->restoreFails = c.restoreFails;
  EXPECT_EQ(h.line().OpenComLine(), c.opened);
  // The three cases report the same single event, so only the return value and the port's state
  // tell them apart.
  EXPECT_EQ(h.doc.EventIds(), std::vector<UINT>{IDS_PORT_SETTINGS_FAILED});
  EXPECT_EQ(port->closes, c.closed ? 1 : 0);
  EXPECT_EQ(h.line().Line().IsPortOpen(), !c.closed);
}

// The port survives only if its old settings could be put back. When they could not be read there
// is nothing to go back to, so the device is closed although neither applying nor restoring was
// made to fail.
INSTANTIATE_TEST_SUITE_P(Cases, OpenSettings,
                         ::testing::Values(SettingsCase{"refused settings with the old ones put back keep the port",
                                                        true, true, false, TRUE, false},
                                           SettingsCase{"refused settings that cannot be put back close the port", true,
                                                        true, true, FALSE, true},
                                           SettingsCase{"a device whose settings cannot be read is no port", false,
                                                        false, false, FALSE, true}),
                         qvtest::ByFault());

TEST(OpenComLine, APortThatCannotBeOpenedIsReported) {
  qvtest::TempDir dir;
  Harness h;
  auto port = h.UseFakePort(false);
  port->openFails = true;
  EXPECT_FALSE(h.line().OpenComLine());
  // A failed open has an event of its own, apart from the one for refused settings.
  EXPECT_EQ(h.doc.EventIds(), std::vector<UINT>{IDS_PORT_OPEN_FAILED});
}

TEST(SerialWrites, AFiveThousandByteSendGoesOutAsTwoThousandTwoThousandAndOneThousand) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("batching");
  Harness h;
  auto port = h.UseFakePort();
  std::string data(5000, 'x');
  // The pattern repeats after 26 bytes, which does not divide 2000, so batches sent twice or in
  // the wrong order would not compare equal.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('A' + i % 26);
  EXPECT_TRUE(h.line().SendBytes(data.data(), static_cast<int>(data.size())));
  EXPECT_EQ(port->WriteSizes(), (std::vector<int>{2000, 2000, 1000}));
  EXPECT_EQ(port->Written(), data);
  // Sending nothing counts as a success as long as the port is open.
  EXPECT_TRUE(h.line().SendString(""));
  EXPECT_TRUE(h.line().SendByte('z'));
  EXPECT_EQ(port->WriteSizes().back(), 1) << "a single byte without batching is one write";
}

TEST(SerialWrites, WithoutAPortNothingIsWritten) {
  qvtest::TempDir dir;
  Harness h;
  h.UseFakePort(false);
  EXPECT_FALSE(h.line().SendByte('a'));
  EXPECT_FALSE(h.line().SendString("abc"));
  // A send without a port just returns FALSE. The write-failed event is kept for an open port
  // whose write goes wrong.
  EXPECT_TRUE(h.doc.events.empty());
}

// failWith is the error number the fake port gives, 0 for none. shortAfter cuts a write short,
// with -1 to switch that off. number is the error number as text in the event.
struct WriteFailureCase {
  const char* fault;
  int failWith;
  int shortAfter;
  const char* number;
};

class SerialWriteFailure : public ::testing::TestWithParam<WriteFailureCase> {};

TEST_P(SerialWriteFailure, FailsTheSendWithTheErrorNumber) {
  const WriteFailureCase& c = GetParam();
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("write failure");
  Harness h;
  auto port = h.UseFakePort();
  port->failWritesWith = c.failWith;
  port->shortWriteAfter = c.shortAfter;
  EXPECT_FALSE(h.line().SendString("GO FORUM\r"));
  ASSERT_EQ(h.doc.events.size(), 1u);
  EXPECT_EQ(h.doc.events[0].id, IDS_WRITE_FAILED);
  EXPECT_EQ(h.doc.events[0].argument, c.number);
}

// On Linux EIO is 5 and ETIMEDOUT is 110. In the second case the port reports no error at all: it
// takes only part of the nine bytes, and the line itself turns that into the time-out number.
INSTANTIATE_TEST_SUITE_P(Cases, SerialWriteFailure,
                         ::testing::Values(WriteFailureCase{"a write error fails the send", EIO, -1, "5"},
                                           WriteFailureCase{"a write cut short by the time-out is no success", 0, 3,
                                                            "110"}),
                         qvtest::ByFault());

TEST(SerialBreak, WritesFailDuringTheBreakAndWorkAgainAfterTimerTwo) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("break");
  Harness h;
  auto port = h.UseFakePort();
  // The port is open here, but that is not enough for a break.
  EXPECT_FALSE(h.line().SendBreak()) << "only while connected";
  h.Connect(*port);
  EXPECT_TRUE(h.line().CanSendBreak());
  ASSERT_TRUE(h.line().SendBreak());
  EXPECT_EQ(h.doc.CountEvent(IDS_BREAK_SENT), 1);
  EXPECT_EQ(h.doc.timersSet.back(), (std::pair<UINT, UINT>{ID_TIMER_BREAK, 600}));
  EXPECT_TRUE(port->breakOn);
  EXPECT_FALSE(h.line().CanSendBreak());
  // Sends during the break are refused at once and are not kept for later.
  EXPECT_FALSE(h.line().SendByte('a'));
  EXPECT_FALSE(h.line().SendString("text"));
  EXPECT_TRUE(port->Written().empty());
  // The break ends in the handler of its timer, so the loop has to serve until that has fired.
  ASSERT_TRUE(h.ServeUntil([&] { return !h.line().IsBreakInProgress(); }, 5000));
  EXPECT_FALSE(port->breakOn);
  EXPECT_FALSE(h.channel.HasTimer(ID_TIMER_BREAK)) << "timer 2 is killed once it fired";
  EXPECT_TRUE(h.line().SendString("text"));
  // Only the send made after the break is there, which shows that the refused ones were dropped.
  EXPECT_EQ(port->Written(), "text");
}

TEST(CarrierReports, DeclareTheConnectionAndItsLossOutsideTheDialPhaseOnly) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("carrier");
  Harness h;
  // With logging switched on, the comm log can be seen to open with the connection and to close
  // with the loss.
  h.doc.settings.logMode = 1;
  h.doc.settings.logFolder = dir.path();
  h.doc.settings.logFileName = "comm.log";
  auto port = h.UseFakePort();
  // The modem's carrier during initialisation is no connection.
  port->SetCarrier(true);
  // Gives the reader's report time to arrive and be ignored.
  h.Serve(100);
  EXPECT_FALSE(h.line().IsConnected());
  EXPECT_EQ(h.doc.CountEvent(IDS_CONNECTED), 0);
  // Lowers the carrier again, so that raising it below is a change the reader can report.
  port->SetCarrier(false);
  h.Serve(50);

  // From here on a carrier report counts as the start or the end of the connection.
  h.line().SetAtDialPhase(false);
  port->SetCarrier(true);
  ASSERT_TRUE(h.ServeUntil([&] { return h.line().IsConnected(); }));
  EXPECT_EQ(h.doc.CountEvent(IDS_CONNECTED), 1);
  EXPECT_TRUE(h.line().IsCommLogOpen());
  EXPECT_EQ(h.doc.clockStarts, 1);
  EXPECT_TRUE(h.line().IsCommLogCommandEnabled());

  // Reset first, so that the event found set below was set by the loss and not by something
  // earlier.
  h.context().wake.Reset();
  port->SetCarrier(false);
  ASSERT_TRUE(h.ServeUntil([&] { return !h.line().IsConnected(); }));
  EXPECT_EQ(h.doc.CountEvent(IDS_LINE_LOST), 1);
  EXPECT_EQ(h.context().result.load(), PATROL_LINE_LOST);
  EXPECT_TRUE(h.context().wake.IsSet()) << "a waiting patrol sees the loss at once";
  EXPECT_FALSE(h.line().IsCommLogOpen());
  EXPECT_FALSE(h.doc.clockRunning);
  EXPECT_FALSE(h.line().Line().IsPortOpen()) << "the reader is stopped and the port closed";
  EXPECT_EQ(port->purges, 2) << "the reader's purge at its end and the one before closing";
  // A default FILETIME is zero, so a later time means that the moment of the disconnect was noted.
  EXPECT_TRUE(qv::CompareFileTime(h.line().GetDisconnectTime(), FILETIME{}) > 0);
}

TEST(CarrierReports, AnAlwaysOnCarrierLineIsIgnoredAndTheConnectionComesFromConnect) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("always-on carrier");
  Harness h;
  auto port = h.UseFakePort(true, true);
  // With the dial phase off, only the always-on carrier can be the reason why the reports below
  // are ignored.
  h.line().SetAtDialPhase(false);
  port->SetCarrier(true);
  port->SetCarrier(false);
  port->SetCarrier(true);
  h.Serve(100);
  EXPECT_FALSE(h.line().IsConnected()) << "the modem's carrier line says nothing";
  // The patrol saw "CONNECT" and declares the connection.
  h.channel.post(qv::PostedMessage(WM_PORT_EVENT, h.doc.serial, qv::IntArgs{0, PORT_EVENT_CARRIER_ON}));
  ASSERT_TRUE(h.ServeUntil([&] { return h.line().IsConnected(); }));
  EXPECT_EQ(h.doc.CountEvent(IDS_CONNECTED), 1);
  EXPECT_EQ(h.doc.clockStarts, 1);

  // Nobody listens to this port's carrier, so waiting for it to drop would never end. HangUp
  // declares the loss itself, even without being told to.
  h.line().HangUp(FALSE);
  EXPECT_EQ(h.doc.EventIds(), (std::vector<UINT>{IDS_CONNECTED, IDS_HANGING_UP, IDS_LINE_LOST}))
      << "the loss is declared at once";
  EXPECT_EQ(port->dtrChanges.back(), false);
  EXPECT_FALSE(h.line().IsConnected());
  EXPECT_FALSE(h.line().Line().IsPortOpen());
}

TEST(HangUp, WithAWatchedCarrierTheLossWaitsForTheCarrierToDrop) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("hang-up");
  Harness h;
  auto port = h.UseFakePort();
  h.Connect(*port);
  // HangUp lowers DTR and leaves it there: the line counts as connected until the modem answers by
  // dropping its carrier.
  h.line().HangUp(FALSE);
  EXPECT_EQ(port->dtrChanges.back(), false);
  EXPECT_TRUE(h.line().IsConnected());
  EXPECT_EQ(h.doc.CountEvent(IDS_LINE_LOST), 0);
  port->SetCarrier(false);
  ASSERT_TRUE(h.ServeUntil([&] { return h.doc.CountEvent(IDS_LINE_LOST) == 1; }));
  // The loss is reported once, after the hanging-up event and not together with it.
  EXPECT_EQ(h.doc.EventIds(), (std::vector<UINT>{IDS_CONNECTED, IDS_HANGING_UP, IDS_LINE_LOST}));
}

TEST(HangUp, DeclaredTheLossIsImmediateEvenWithAWatchedCarrier) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("declared hang-up");
  Harness h;
  auto port = h.UseFakePort();
  h.Connect(*port);
  // The same port and connection as in the test before, but TRUE declares the loss without waiting
  // for the carrier, which is still up here.
  h.line().HangUp(TRUE);
  EXPECT_FALSE(h.line().IsConnected());
  EXPECT_EQ(h.doc.CountEvent(IDS_LINE_LOST), 1);
}

// The host says why it ends the call and drops the line: the code the patrol
// set from its words stays, however soon the carrier's drop is served.
TEST(CarrierReports, ALossAfterTheRunHasItsCodeKeepsThatCode) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("loss after a code");
  Harness h;
  auto port = h.UseFakePort();
  h.Connect(*port);
  // The code is set before the drop, and the loss must not overwrite it. With no code set, as in
  // the first carrier test, the same loss stores PATROL_LINE_LOST.
  h.context().SetResult(PATROL_CROWDED);
  port->SetCarrier(false);
  ASSERT_TRUE(h.ServeUntil([&] { return h.doc.CountEvent(IDS_LINE_LOST) == 1; }));
  EXPECT_FALSE(h.line().IsConnected());
  EXPECT_EQ(h.context().result.load(), PATROL_CROWDED);
}

TEST(HangUp, WhileDiallingSendsOneCrAndClosesThePortWithoutALoss) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("hang-up while dialling");
  Harness h;
  auto port = h.UseFakePort();
  // Puts the run into its dialling state by hand; no connection has been declared yet, so there is
  // none to lose.
  h.context().connecting = 1;
  // Through the patrol's request, as the skip command does it.
  h.channel.post(qv::PostedMessage(WM_LINE_REQUEST, h.doc.serial, qv::LineRequest{LINE_HANG_UP, 0, {}}));
  // Handles the posted request on this thread, so the results can be checked without waiting.
  h.channel.ProcessPending();
  // A Hayes modem gives up dialling when it receives a character, so one CR is enough to end the
  // call.
  EXPECT_EQ(port->Written(), "\r");
  EXPECT_FALSE(h.line().Line().IsPortOpen());
  EXPECT_EQ(port->closes, 1);
  EXPECT_TRUE(h.doc.events.empty()) << "no hanging-up and no loss report";
}

TEST(LineTimer, SendsTheDeferredCaretHintOnceAndRearmsAWaitingReader) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("line timer");
  Harness h;
  auto port = h.UseFakePort();
  h.Connect(*port);
  port->Feed("abc");
  // The received text has set the flag that makes the line timer send the caret hint.
  ASSERT_TRUE(h.ServeUntil([&] { return h.doc.ring.repaintPending; }));
  // The reader may still have a notice on its way (the carrier's, when it
  // came with the data) that the UI thread answers before the reader waits again.
  ASSERT_TRUE(h.ServeUntil([&] { return port->WaitForWaiter(0); }));
  // Read under the port's mutex because the reader thread works on the same port. The later check
  // asks only for a greater number, since the mask may have been set more than once by then.
  unsigned generation;
  {
    std::lock_guard<std::mutex> lock(port->mutex);
    generation = port->maskGeneration;
  }
  h.channel.SetTimer(ID_TIMER_LINE, std::chrono::milliseconds(1000));
  ASSERT_TRUE(h.ServeUntil([&] { return !h.doc.TermHints(TERM_HINT_SHOW_CARET).empty(); }, 5000));
  // Long enough for the timer to come round again, so a second caret hint would show up in the
  // count.
  h.Serve(1100);
  EXPECT_EQ(h.doc.TermHints(TERM_HINT_SHOW_CARET).size(), 1u) << "one caret hint for the burst";
  std::lock_guard<std::mutex> lock(port->mutex);
  EXPECT_GT(port->maskGeneration, generation) << "the event mask was set again";
}

TEST(ReaderBinaryMode, FillsTheBinaryBufferWaitsWhenItIsFullAndHandsTheRestBack) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("binary mode");
  Harness h;
  auto port = h.UseFakePort();
  h.Connect(*port);
  CCommLine& line = h.line().Line();
  // Both fields are set before any byte is fed; otherwise the first bytes could still go through
  // the text path.
  line.lineState = 3;
  line.binaryMode = 1;
  std::string data(13000, '\0');
  // Since 7 is odd, i * 7 runs through all 256 byte values before it repeats, so NUL, control
  // codes and 0xFF are among the data.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  port->Feed(data);
  std::string got;
  std::vector<char> buffer(CCommLine::kBinaryBufferSize);
  // The transfer's side, taking bytes while the UI thread goes on serving.
  ASSERT_TRUE(h.ServeUntil([&] {
    // A wait of 0 takes what is there and returns, so the loop goes on serving while the reader
    // waits for room.
    const int n = line.TakeBinary(buffer.data(), static_cast<int>(buffer.size()), 0);
    if (n > 0) got.append(buffer.data(), static_cast<size_t>(n));
    // Stops at 12,800 or more of the 13,000 bytes, so up to 200 may be left for EndBinary to hand
    // back.
    return got.size() >= 12800;
  }));
  // The reader must have emptied the port before binary mode ends, or bytes read later would be
  // missing from the rest.
  ASSERT_TRUE(h.ServeUntil([&] { return port->Unread() == 0; }));
  std::string rest;
  line.EndBinary(&rest);
  EXPECT_EQ(got + rest, data);
  EXPECT_EQ(h.doc.ring.GetCurrentLine(), 0);
  EXPECT_EQ(h.doc.ring.GetTerminalLine(0)[0], '\0') << "nothing went through the text path";
}

TEST(ReaderBinaryMode, AbortedTransferGetsNoBytes) {
  qvtest::TempDir dir;
  Harness h;
  auto port = h.UseFakePort();
  CCommLine& line = h.line().Line();
  line.abortFlag = 1;
  char b;
  // -1 tells an abort apart from a count of bytes.
  EXPECT_EQ(line.TakeBinary(&b, 1, 100), -1);
}

TEST(ReceivePath, ReceivedBytesGoThroughTheReaderIntoTheRingAndTheSession) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("receive path");
  Harness h;
  auto port = h.UseFakePort();
  h.Connect(*port);
  std::string line;
  h.StartSession([&](CPatrolSession& s) {
    s.GetContext()->timeout = -1;
    s.ReadLine(&line, ">");
  });
  // The line comes in two pieces, and ReadLine must return it as one, without its line end.
  port->Feed("Welcome ");
  port->Feed("home\r\n");
  ASSERT_TRUE(h.JoinSession());
  EXPECT_EQ(line, "Welcome home");
  EXPECT_EQ(std::string(h.line().GetTerminalLine(0)), "Welcome home");
}

// The carrier drops right behind a last screen longer than one read: what
// the port still holds goes through the receive path (log, ring, queue)
// before the loss, and the patrol's waits, which only begin after it, find it.
TEST(ReceivePath, BytesBeforeTheCarriersDropReachThePatrolBeforeTheLoss) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("carrier drop after text");
  Harness h;
  h.doc.settings.logMode = 1;
  h.doc.settings.logFolder = dir.path();
  h.doc.settings.logFileName = "comm.log";
  auto port = h.UseFakePort();
  h.Connect(*port);
  // 99 marks a wait that never ran, so a 0 below can only have come from WaitFor.
  int filler = 99, thanks = 99, after = 99;
  std::atomic<bool> ready{false};
  h.StartSession([&](CPatrolSession& s) {
    s.GetContext()->timeout = 5000;
    ready = true;
    while (s.GetResult() != PATROL_LINE_LOST) std::this_thread::sleep_for(1ms);
    // These waits begin when the loss is already known, so the first two can succeed only on text
    // that was queued before it. The third text was never sent, so that wait ends with the loss.
    filler = s.WaitFor("filler end\r\n");
    thanks = s.WaitFor("Thank you.");
    after = s.WaitFor("\n*");
  });
  std::string screen;
  while (screen.size() < 20000) screen += "a line of the host's last listing\r\n";
  screen += "filler end\r\nThank you.\r\n";
  ASSERT_TRUE(h.ServeUntil([&] { return ready.load(); }));
  // Text and drop come in one step, so the reader finds over 20,000 bytes to fetch with the
  // carrier already gone.
  port->FeedAndDropCarrier(screen);
  ASSERT_TRUE(h.JoinSession());
  EXPECT_EQ(filler, 0);
  EXPECT_EQ(thanks, 0);
  EXPECT_EQ(after, PATROL_LINE_LOST);
  EXPECT_EQ(h.doc.CountEvent(IDS_LINE_LOST), 1);
  EXPECT_FALSE(h.line().Line().IsPortOpen());
  const CTerminalRing& ring = h.doc.ring;
  // The screen ends with a line break, so its last text stands one row above the current one.
  EXPECT_EQ(std::string(ring.GetTerminalLine(ring.GetCurrentLine() - 1)), "Thank you.");
  const std::string log = qvtest::ReadFileBytes(dir.path() + "/comm.log");
  // The log has the length of what was fed, line ends included, so no part was cut off by the
  // loss.
  EXPECT_EQ(log.size(), screen.size());
}

// The telephony layer tells of the call's end before the port's own notice
// of the last bytes was served: those bytes still reach the patrol before
// the loss.
TEST(ReceivePath, BytesStillInThePortWhenTheCallDropsReachThePatrolBeforeTheLoss) {
  qvtest::Watchdog watchdog("telephony drop after text");
  Harness h;
  auto port = h.UseFakePort();
  h.Connect(*port);
  int thanks = 99, after = 99;
  std::atomic<bool> ready{false};
  h.StartSession([&](CPatrolSession& s) {
    s.GetContext()->timeout = 5000;
    ready = true;
    while (s.GetResult() != PATROL_LINE_LOST) std::this_thread::sleep_for(1ms);
    thanks = s.WaitFor("Thank you.");
    after = s.WaitFor("\n*");
  });
  ASSERT_TRUE(h.ServeUntil([&] { return ready.load(); }));
  {
    std::lock_guard<std::mutex> lock(port->mutex);
    port->input += "Connect time 00:12:34\r\nThank you.\r\n";  // no comm event yet
  }
  // No notice has told the reader of these bytes, so the drop's handler has to see that the port
  // is emptied before it declares the loss.
  h.line().OnTapiDropped(false);
  ASSERT_TRUE(h.JoinSession());
  EXPECT_EQ(thanks, 0);
  EXPECT_EQ(after, PATROL_LINE_LOST);
  EXPECT_EQ(h.doc.CountEvent(IDS_LINE_LOST), 1);
  EXPECT_EQ(port->Unread(), 0u);
}

// The carrier drops while the last chunk waits for room in a full queue:
// the loss is declared only once that chunk is queued, and declared once.
TEST(ReceivePath, ACarrierDropWhileTheLastChunkWaitsForRoomComesBehindIt) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("carrier drop while the queue is full");
  Harness h;
  auto port = h.UseFakePort();
  h.Connect(*port);
  // ready tells the UI side that the session runs; go lets the session begin to take text, and so
  // decides when the queue gets room.
  std::atomic<bool> ready{false}, go{false};
  int thanks = 99, after = 99;
  h.StartSession([&](CPatrolSession& s) {
    s.GetContext()->timeout = 5000;
    ready = true;
    while (!go.load()) std::this_thread::sleep_for(1ms);
    // Meanwhile the drop is served inside the receive that waits for room.
    std::this_thread::sleep_for(200ms);
    thanks = s.WaitFor("Thank you.");
    after = s.WaitFor("\n*");
  });
  ASSERT_TRUE(h.ServeUntil([&] { return ready.load(); }));
  const std::string listing(60000, 'x');
  port->Feed(listing);
  // The listing fits the queue whole. Waiting for its exact count fixes how full the queue is
  // before the last 5,012 bytes arrive.
  ASSERT_TRUE(h.ServeUntil([&] { return h.context().QueuedCount() == static_cast<int>(listing.size()); }));
  port->FeedAndDropCarrier(std::string(5000, 'y') + "Thank you.\r\n");
  // Given only after the tail was fed. The session then sleeps another 200 ms, so the drop is
  // served while the tail still waits.
  go = true;
  ASSERT_TRUE(h.JoinSession());
  EXPECT_EQ(thanks, 0);
  EXPECT_EQ(after, PATROL_LINE_LOST);
  // The drop was served inside the waiting receive, and finishing that receive must not report it
  // a second time.
  EXPECT_EQ(h.doc.CountEvent(IDS_LINE_LOST), 1);
  EXPECT_FALSE(h.line().IsConnected());
  EXPECT_FALSE(h.line().Line().IsPortOpen());
}

TEST(ReceivePath, TheDeviceGoingAwayLosesTheLineEvenWithAnAlwaysOnCarrier) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("device gone");
  Harness h;
  auto port = h.UseFakePort(true, true);
  h.line().SetAtDialPhase(false);
  // Declares the connection directly, because this port's carrier reports are ignored.
  h.line().OnConnectionState(true);
  ASSERT_TRUE(h.line().IsConnected());
  // This is the device going away, not a carrier report, so ignoring the carrier must not hide it.
  port->HangUp();
  ASSERT_TRUE(h.ServeUntil([&] { return !h.line().IsConnected(); }));
  EXPECT_EQ(h.doc.CountEvent(IDS_LINE_LOST), 1);
}

TEST(LineRoutes, ThePatrolOpensTheModemThroughTheRouterAndCarrierNoticesCountOnASerialLineOnly) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("routes");
  Harness h;
  auto port = h.UseFakePort(false);
  intptr_t opened = 0;
  h.StartSession([&](CPatrolSession& s) {
    // send returns the answer of the UI thread, which therefore has to go on serving while the
    // session is being joined.
    opened = s.GetContext()->channel->send(
        qv::Message(WM_LINE_REQUEST, s.GetContext()->documentSerial, qv::LineRequest{LINE_OPEN_MODEM, 0, {}}));
  });
  ASSERT_TRUE(h.JoinSession());
  EXPECT_EQ(opened, TRUE);
  EXPECT_TRUE(h.line().Line().IsPortOpen());
  // The reader's first carrier report (no carrier) is a send; it is served
  // before the notices below, as it would be before any connection.
  ASSERT_TRUE(h.ServeUntil([&] { return port->WaitForWaiter(0); }));
  // With the dial phase off, the notices below can be refused only for the kind of line or for the
  // document's number.
  h.line().SetAtDialPhase(false);

  // The same notice on a Telnet line changes nothing.
  CAccessPoint telnet = *h.context().accessPoint;
  telnet.m_nLine = ACCESS_LINE_TELNET;
  h.line().SetAccessPoint(telnet);
  h.channel.post(qv::PostedMessage(WM_PORT_EVENT, h.doc.serial, qv::IntArgs{0, PORT_EVENT_CARRIER_ON}));
  h.channel.ProcessPending();
  EXPECT_FALSE(h.line().IsConnected());
  // A notice for a document that was closed meanwhile is dropped.
  CAccessPoint serial = telnet;
  serial.m_nLine = ACCESS_LINE_SERIAL;
  // Back on a serial line, so the wrong document number is the only reason left to drop the next
  // notice.
  h.line().SetAccessPoint(serial);
  h.channel.post(qv::PostedMessage(WM_PORT_EVENT, h.doc.serial + 1000, qv::IntArgs{0, PORT_EVENT_CARRIER_ON}));
  h.channel.ProcessPending();
  EXPECT_FALSE(h.line().IsConnected());
  // The same notice with the right number on a serial line does connect, which shows that the two
  // before were refused for the reasons given.
  h.channel.post(qv::PostedMessage(WM_PORT_EVENT, h.doc.serial, qv::IntArgs{0, PORT_EVENT_CARRIER_ON}));
  h.channel.ProcessPending();
  EXPECT_TRUE(h.line().IsConnected());
}

}  // namespace
