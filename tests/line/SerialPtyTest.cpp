// The serial line on real pseudo-terminals: the test plays the modem on the
// master side and maps the port to the slave device.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "LineHarness.h"
#include "PtyPair.h"
#include "line/LineStrings.h"
#include "platform/FrameMessages.h"
#include "platform/Settings.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {

using linetest::Harness;

// A serial access point on port 1, mapped to the device.
CAccessPoint PortOne(const std::string& device, int baud = 38400, bool cdAlwaysOn = false) {
  // The mapping has to be in the application's settings before the line opens port 1, so each test
  // calls this ahead of OpenComLine.
  qv::Settings::App().WriteString("Settings", "ComDevice1", device);
  CAccessPoint ap;
  ap.m_nLine = ACCESS_LINE_SERIAL;
  ap.m_nPort = 1;
  ap.m_nBaudRate = baud;
  ap.m_nCdAlwaysOn = cdAlwaysOn ? 1 : 0;
  return ap;
}

TEST(SerialPty, OpensThroughTheDeviceMappingAndExchangesBytesBothWays) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("pty exchange");
  PtyPair pty;
  Harness h;
  h.line().SetAccessPoint(PortOne(pty.SlavePath(), 19200));
  ASSERT_TRUE(h.line().OpenComLine());
  ASSERT_TRUE(h.line().SendString("ATZ\r"));
  EXPECT_EQ(pty.Read(2000, 4), "ATZ\r");
  ASSERT_TRUE(pty.Write("OK\r\n"));
  ASSERT_TRUE(h.ServeUntil([&] { return h.doc.ring.GetCurrentLine() == 1; }));
  EXPECT_EQ(std::string(h.line().GetTerminalLine(0)), "OK");
  EXPECT_EQ(h.doc.EventIds(), std::vector<UINT>{}) << "a pseudo-terminal has no modem lines; nothing fails";

  // The settings in force on the device (root may open it beside the line).
  const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  // Both outcomes pass: a terminal held exclusive refuses an ordinary user's open with EBUSY, so
  // the settings can be read only where the open gets through.
  if (fd >= 0) {
    termios t{};
    // Terminal settings belong to the device, not to a descriptor, so this second descriptor sees
    // what the line has set.
    ASSERT_EQ(::tcgetattr(fd, &t), 0);
    // 19200 differs from the 38400 that Linux gives a new terminal, so a speed that was never
    // applied would show here.
    EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B19200));
    // The character size is a field of several bits, so it is masked out and compared as a whole.
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_TRUE(t.c_cflag & CRTSCTS) << "Flow 1 is hardware flow control";
    // In canonical mode the terminal would hold input back until a line ends.
    EXPECT_FALSE(t.c_lflag & ICANON);
    ::close(fd);
  } else {
    EXPECT_EQ(errno, EBUSY) << "held exclusive";
  }
}

TEST(SerialPty, ASecondOpenOfTheSamePortIsRefused) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("pty in use");
  PtyPair pty;
  Harness first;
  first.line().SetAccessPoint(PortOne(pty.SlavePath()));
  ASSERT_TRUE(first.line().OpenComLine());
  // The first harness stays in scope and keeps the port open while the second one tries the same
  // device.
  Harness second;
  second.line().SetAccessPoint(PortOne(pty.SlavePath()));
  EXPECT_FALSE(second.line().OpenComLine());
  EXPECT_EQ(second.doc.EventIds(), std::vector<UINT>{IDS_PORT_OPEN_FAILED});
}

TEST(SerialPty, BadDevicesAreRefusedWithTheirMessages) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("bad devices");
  PtyPair pty;
  {
    Harness h;
    h.line().SetAccessPoint(PortOne(dir.file("missing")));
    EXPECT_FALSE(h.line().OpenComLine());
    EXPECT_EQ(h.doc.EventIds(), std::vector<UINT>{IDS_PORT_OPEN_FAILED}) << "a missing path";
  }
  {
    // A regular file can be opened but has no terminal settings, so the failure comes one step
    // later than for the missing path and carries the other message.
    qvtest::WriteFileBytes(dir.file("plain"), "not a tty");
    Harness h;
    h.line().SetAccessPoint(PortOne(dir.file("plain")));
    EXPECT_FALSE(h.line().OpenComLine());
    EXPECT_EQ(h.doc.EventIds(), std::vector<UINT>{IDS_PORT_SETTINGS_FAILED}) << "a regular file";
    EXPECT_FALSE(h.line().Line().IsPortOpen());
  }
  {
    Harness h;
    // 12345 is not a standard termios speed. The message is the same as for the regular file, but
    // here the open succeeds and the message is only a warning.
    h.line().SetAccessPoint(PortOne(pty.SlavePath(), 12345));
    EXPECT_TRUE(h.line().OpenComLine()) << "the old settings were put back";
    EXPECT_EQ(h.doc.EventIds(), std::vector<UINT>{IDS_PORT_SETTINGS_FAILED}) << "an unsupported speed";
  }
}

// The CR itself is checked on the scripted port: a pseudo-terminal's purge
// discards what its other side has not read yet.
TEST(SerialPty, HangingUpWhileDiallingClosesThePortWithoutALoss) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("pty hang-up while dialling");
  PtyPair pty;
  Harness h;
  h.line().SetAccessPoint(PortOne(pty.SlavePath()));
  ASSERT_TRUE(h.line().OpenComLine());
  // Nothing dials here; the flag alone puts the context into the connecting state that HangUp
  // finds.
  h.context().connecting = 1;
  h.line().HangUp(FALSE);
  EXPECT_FALSE(h.line().Line().IsPortOpen());
  // No connection was ever reported, so there is no loss to report either.
  EXPECT_TRUE(h.doc.events.empty());
  // The port is free again.
  EXPECT_TRUE(h.line().OpenComLine());
}

TEST(SerialPty, WithAnAlwaysOnCarrierHangingUpReportsTheLossAtOnce) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("pty always-on hang-up");
  PtyPair pty;
  Harness h;
  h.line().SetAccessPoint(PortOne(pty.SlavePath(), 38400, true));
  ASSERT_TRUE(h.line().OpenComLine());
  h.line().SetAtDialPhase(false);
  // A pseudo-terminal has no carrier signal, so the test posts the carrier event itself, marked
  // with the document's serial.
  h.channel.post(qv::PostedMessage(WM_PORT_EVENT, h.doc.serial, qv::IntArgs{0, PORT_EVENT_CARRIER_ON}));
  ASSERT_TRUE(h.ServeUntil([&] { return h.line().IsConnected(); }));
  h.line().HangUp(FALSE);
  // Nothing is served between HangUp and this check, so the loss must be recorded by the time
  // HangUp returns, and in this order.
  EXPECT_EQ(h.doc.EventIds(), (std::vector<UINT>{IDS_CONNECTED, IDS_HANGING_UP, IDS_LINE_LOST}));
  EXPECT_FALSE(h.line().Line().IsPortOpen());
}

TEST(SerialPty, ADeviceThatGoesAwayLosesTheLineWithoutACrash) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("pty vanishes");
  PtyPair pty;
  Harness h;
  h.line().SetAccessPoint(PortOne(pty.SlavePath(), 38400, true));
  ASSERT_TRUE(h.line().OpenComLine());
  h.line().SetAtDialPhase(false);
  // Connects the line by a direct call, without the posted carrier event of the test above.
  h.line().OnConnectionState(true);
  // Closing the master hangs up the slave, which the line still holds open.
  pty.CloseMaster();
  ASSERT_TRUE(h.ServeUntil([&] { return !h.line().IsConnected(); }));
  EXPECT_EQ(h.doc.CountEvent(IDS_LINE_LOST), 1);
  // The loss must reach the patrol's result as well as the document's events.
  EXPECT_EQ(h.context().result.load(), PATROL_LINE_LOST);
  EXPECT_FALSE(h.line().Line().IsPortOpen());
  EXPECT_FALSE(h.line().SendString("x"));
}

}  // namespace
