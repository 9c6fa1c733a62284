// The communication log: its path by mode, the exact bytes it keeps of a
// connection, appending at every connect, and failures that are told once
// while the line goes on.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "LineHarness.h"
#include "line/CommLog.h"
#include "line/LineStrings.h"
#include "platform/File.h"
#include "platform/FileTime.h"
#include "platform/FrameMessages.h"
#include "support/CaseName.h"
#include "support/TempDir.h"
#include "support/TestValues.h"
#include "support/Watchdog.h"

namespace {

using linetest::Harness;

// The local clock stands still on one day for a test.
class FixedClock {
 public:
  // The override is handed over as a function that returns the captured day and time, so each
  // reading of the local clock gives the same moment while this object lives.
  explicit FixedClock(SYSTEMTIME when) {
    qv::SetLocalClockForTesting([when] { return when; });
  }
  // Passes an empty function at the end of the scope. Without it the frozen day would stay set for
  // tests that run later in the same process.
  ~FixedClock() { qv::SetLocalClockForTesting({}); }
};

// One row of the path table. An empty expected value means that no path at all may come back, not
// the bare folder.
struct PathCase {
  const char* fault;
  int mode;
  std::string prefix;
  std::string fileName;
  std::string expected;  // relative to the folder "/logs"
};

class CommLogPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(CommLogPath, FollowsTheMode) {
  const PathCase& c = GetParam();
  // The last second of the day: a path built from a time shifted forward would read 970502 instead
  // of 970501.
  FixedClock clock(qvtest::MakeSystemTime(1997, 5, 1, 23, 59, 59));
  LineSettings s;
  s.logMode = c.mode;
  s.logFolder = "/logs";
  s.logPrefix = c.prefix;
  s.logFileName = c.fileName;
  SYSTEMTIME st;
  // MakePath takes a FILETIME, so the fixed clock is read as the program would read it and then
  // converted.
  qv::GetLocalTime(&st);
  FILETIME now;
  ASSERT_TRUE(qv::SystemTimeToFileTime(st, &now));
  EXPECT_EQ(CCommLog::MakePath(s, now), c.expected.empty() ? "" : "/logs/" + c.expected);
}

// In the last case 0x5C is the trail byte of a double-byte character but also the code of the
// backslash, so path code that works byte by byte would split the name there. The literal is
// written in two pieces because a hex escape takes in all hex digits that follow it: "\x5c970501"
// would be read as one escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommLogPath,
    ::testing::Values(PathCase{"mode 0 has no log file", 0, "NI", "NIFTY.LOG", ""},
                      PathCase{"mode 1 is the file name in the log folder", 1, "NI", "NIFTY.LOG", "NIFTY.LOG"},
                      PathCase{"mode 2 names the file by prefix and yymmdd", 2, "NI", "NIFTY.LOG", "NI970501.LOG"},
                      PathCase{"an empty prefix leaves the date alone", 2, "", "x", "970501.LOG"},
                      PathCase{"a prefix whose trail byte is 0x5C stays one name", 2, "\x95\x5c", "x",
                               "\x95\x5c"
                               "970501.LOG"}),
    qvtest::ByFault());

// A serial line on a scripted port whose carrier the test controls.
struct LoggedLine {
  // Mode 2 with the prefix NI is the default. Tests of mode 1 set logFileName themselves, and must
  // do so before Connect, which opens the log.
  explicit LoggedLine(const std::string& folder, int mode = 2) {
    h.doc.settings.logMode = mode;
    h.doc.settings.logFolder = folder;
    h.doc.settings.logPrefix = "NI";
    port = h.UseFakePort();
    h.line().SetAtDialPhase(false);
  }
  void Connect() { h.Connect(*port); }
  // Drops the carrier, serves the line until it reports the loss, then opens it again so that
  // Connect can be called a second time on the same port.
  void Lose() {
    port->SetCarrier(false);
    if (!h.ServeUntil([&] { return !h.line().IsConnected(); })) ADD_FAILURE() << "the line was not lost";
    // A new reader for the next connection.
    if (!h.line().OpenComLine()) ADD_FAILURE() << "reopen failed";
    h.line().SetAtDialPhase(false);
  }
  // Waits for both conditions, because bytes already taken from the port may still be pending in
  // the channel. Only when both are empty has the line handled the text, and a check of the log or
  // terminal makes sense.
  void Receive(const std::string& bytes) {
    port->Feed(bytes);
    if (!h.ServeUntil([&] { return port->Unread() == 0 && h.channel.PendingCount() == 0; }))
      ADD_FAILURE() << "not read";
  }
  Harness h;
  std::shared_ptr<FakePortState> port;
};

TEST(CommLog, ADailyLogOfAConnectionHoldsExactlyTheFilteredBytesAndGrowsAtTheNextConnect) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("daily log");
  FixedClock clock(qvtest::MakeSystemTime(1997, 5, 1, 10, 0, 0));
  LoggedLine line(dir.path());
  line.Connect();
  EXPECT_EQ(line.h.line().GetCommLogPath(), dir.file("NI970501.LOG"));
  // NUL and ESC dropped, BEL dropped, a pair whole, BS kept, CR LF as received.
  line.Receive(std::string("Hello\0\x1b[m\x07\r\n", 12));
  // The literal is split after the pair, or the "ab" would be read as further digits of the hex
  // escape.
  line.Receive(
      "\x82\xa0"
      "ab\b\r\n");
  // Received bytes are gathered before they are written. The loss writes out the rest, so it has
  // to come before the file is read.
  line.Lose();
  // Of the twelve bytes in the first block nine remain. Only the ESC byte itself is dropped, so
  // the "[m" behind it stays as plain text.
  const std::string first = std::string("Hello[m\r\n") +
                            "\x82\xa0"
                            "ab\b\r\n";
  EXPECT_EQ(qvtest::ReadFileBytes(dir.file("NI970501.LOG")), first);
  // The clock still shows the same day, so this connection gets the same file name and must append
  // to it.
  line.Connect();
  line.Receive("again\r\n");
  line.Lose();
  EXPECT_EQ(qvtest::ReadFileBytes(dir.file("NI970501.LOG")), first + "again\r\n") << "appended, not replaced";
  EXPECT_EQ(line.h.doc.CountEvent(IDS_LOG_OPEN_FAILED) + line.h.doc.CountEvent(IDS_LOG_WRITE_FAILED), 0);
}

TEST(CommLog, AFullDiskIsToldOnceAndLoggingStopsWhileTheLineGoesOn) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("full disk");
  // Mode 1 joins this folder and the name "full" to /dev/full, a Linux device that can be opened
  // but fails each write as a full disk does.
  LoggedLine line("/dev", 1);
  line.h.doc.settings.logFileName = "full";
  line.Connect();
  ASSERT_TRUE(line.h.line().IsCommLogOpen());
  line.Receive("one\r\n");
  // The line timer writes what the log gathered.
  line.h.line().OnTimer(ID_TIMER_LINE);
  // The log is closed by now, so this text and the next timer call must add no event. A log still
  // open would fail again and bring the count to 2.
  line.Receive("two\r\n");
  line.h.line().OnTimer(ID_TIMER_LINE);
  EXPECT_EQ(line.h.doc.CountEvent(IDS_LOG_WRITE_FAILED), 1);
  ASSERT_EQ(line.h.doc.events.back().id, IDS_LOG_WRITE_FAILED);
  EXPECT_EQ(line.h.doc.events.back().argument, "/dev/full");
  EXPECT_FALSE(line.h.line().IsCommLogOpen());
  EXPECT_TRUE(line.h.line().IsConnected());
  EXPECT_EQ(std::string(line.h.line().GetTerminalLine(1)), "two") << "the terminal still gets the text";
  // The next connection tries again; its loss writes the rest and tells it.
  line.Lose();
  line.Connect();
  line.Receive("three\r\n");
  line.Lose();
  EXPECT_EQ(line.h.doc.CountEvent(IDS_LOG_WRITE_FAILED), 2);
}

TEST(CommLog, TheLineTimerWritesTheGatheredBytesWithinASecond) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("log flush");
  LoggedLine line(dir.path(), 1);
  line.h.doc.settings.logFileName = "live.log";
  line.Connect();
  line.Receive("first\r\n");
  // The timer handler is called directly, so the test needs no waiting. The file is read with no
  // Lose or CloseCommLog before it, which leaves the timer as the one that wrote.
  line.h.line().OnTimer(ID_TIMER_LINE);
  EXPECT_EQ(qvtest::ReadFileBytes(dir.file("live.log")), "first\r\n") << "on disk while still connected";
}

struct OpenFailureCase {
  const char* fault;
  // A function rather than a string, because the temporary folder exists only inside the test. The
  // test calls it twice, so it must give the same path both times.
  std::function<std::string(const qvtest::TempDir&)> folder;
  bool needsNonRoot;
};

class CommLogOpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(CommLogOpenFailure, IsToldOnceWithThePathAndTheConnectionStands) {
  const OpenFailureCase& c = GetParam();
  // Root is not held back by permission bits, so the open would succeed and the case would prove
  // nothing.
  if (c.needsNonRoot && ::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("log open failure");
  FixedClock clock(qvtest::MakeSystemTime(1997, 5, 1));
  LoggedLine line(c.folder(dir));
  line.Connect();
  line.Receive("text\r\n");
  EXPECT_TRUE(line.h.line().IsConnected());
  EXPECT_EQ(line.h.doc.CountEvent(IDS_LOG_OPEN_FAILED), 1);
  EXPECT_EQ(line.h.doc.events.back().argument, c.folder(dir) + "/NI970501.LOG");
  EXPECT_EQ(line.h.doc.CountEvent(IDS_LOG_WRITE_FAILED), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommLogOpenFailure,
                         ::testing::Values(OpenFailureCase{"a missing log folder",
                                                           [](const qvtest::TempDir& d) { return d.file("nope"); },
                                                           false},
                                           OpenFailureCase{"a log folder that is a file",
                                                           [](const qvtest::TempDir& d) {
                                                             qvtest::WriteFileBytes(d.file("afile"), "x");
                                                             return d.file("afile");
                                                           },
                                                           false},
                                           OpenFailureCase{"a read-only log folder",
                                                           [](const qvtest::TempDir& d) {
                                                             ::mkdir(d.file("ro").c_str(), 0500);
                                                             // Mode 0500 lets the owner list and enter the folder
                                                             // but not create files in it. On the second call
                                                             // mkdir fails because the folder exists, and its
                                                             // result is ignored.
                                                             return d.file("ro");
                                                           },
                                                           true}),
                         qvtest::ByFault());

TEST(CommLog, ALogHeldByAnotherWriterIsNotOpened) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("log in use");
  LoggedLine line(dir.path(), 1);
  line.h.doc.settings.logFileName = "NIFTY.LOG";
  qv::File other;
  // Taken before Connect, since the connect is what opens the log, and held until the test ends.
  ASSERT_TRUE(other.Open(dir.file("NIFTY.LOG"), qv::File::modeWrite | qv::File::modeCreate | qv::File::shareDenyWrite));
  line.Connect();
  EXPECT_EQ(line.h.doc.CountEvent(IDS_LOG_OPEN_FAILED), 1);
  EXPECT_FALSE(line.h.line().IsCommLogOpen());
}

TEST(CommLog, TheLogCommandStartsAndStopsLoggingAndModeZeroNeverLogs) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("log command");
  LoggedLine line(dir.path(), 1);
  line.h.doc.settings.logFileName = "cmd.log";
  line.Connect();
  ASSERT_TRUE(line.h.line().IsCommLogOpen());
  line.h.line().OnCommLogCommand();
  EXPECT_FALSE(line.h.line().IsCommLogOpen());
  line.Receive("unlogged\r\n");
  line.h.line().OnCommLogCommand();
  EXPECT_TRUE(line.h.line().IsCommLogOpen());
  line.Receive("logged\r\n");
  line.h.line().CloseCommLog();
  EXPECT_EQ(qvtest::ReadFileBytes(dir.file("cmd.log")), "logged\r\n");

  // The log was closed just above, so the command would now start logging. With an open log it
  // would merely stop it, and the check would pass without testing mode 0.
  line.h.doc.settings.logMode = 0;
  line.h.line().OnCommLogCommand();
  EXPECT_FALSE(line.h.line().IsCommLogOpen());
}

}  // namespace
