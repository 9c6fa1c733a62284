// The wait family on a patrol thread against text that the UI thread queues,
// with the session's sends, requests and notices served by the main frame's
// router on the UI thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "LineHarness.h"
#include "line/LineStrings.h"
#include "patrol/HostPrompts.h"
#include "patrol/PatrolSession.h"
#include "platform/FrameMessages.h"
#include "store/Dates.h"
#include "support/CaseName.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {

using linetest::Harness;
using namespace std::chrono_literals;

// Queues host text on the UI thread as the receive path does.
void Host(Harness& h, const std::string& text) {
  // This runs on the test's own thread, which plays the UI thread, while the session's thread
  // waits in a LineHarness session. Each call is one received chunk, so a test picks with its
  // calls where the text is split.
  h.line().QueueReceivedText(text.data(), static_cast<int>(text.size()));
}

// Serves until the session's thread has set *flag.
bool ServeUntilFlag(Harness& h, const std::atomic<bool>& flag) {
  // The flag is atomic because the session's thread writes it while this thread polls it. Callers
  // assert the result, so no host text is queued for a session that has not begun.
  return h.ServeUntil([&] { return flag.load(); });
}

// One row of the wait table: the call to make on the session's thread, the text the host gives it,
// and what must come back.
struct WaitCase {
  const char* fault;
  // The second argument is where the wait puts its capture. A wait without a capture ignores it,
  // and its row expects an empty string.
  std::function<int(CPatrolSession&, std::string*)> wait;
  // A prompt may be split over two chunks: "xx p" and "6" must still match "p6", so a wait has to
  // match across chunk borders.
  std::vector<std::string> host;  // chunks, queued one after the other
  // The zero-based place of the prompt among the arguments. ReadLine keeps 0 for a finished line
  // and counts its end prompts from 1, and a null prompt still takes its number: in (">>", "OK",
  // nullptr, "ZZ") the last one is 4.
  int index;
  std::string captured;
};

class WaitFamily : public ::testing::TestWithParam<WaitCase> {};

// Runs one row: the wait blocks on the session's thread while this thread queues the chunks, and
// both outputs are compared after the join.
TEST_P(WaitFamily, ReturnsThePromptIndexAndItsCapture) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("wait family");
  const WaitCase& c = GetParam();
  Harness h;
  // A prompt that must stand at the end matches only after this time without more text, so a short
  // value keeps those rows quick.
  h.context().settleTime = 50;
  // No row expects 99, so a wait that stored nothing shows up as a wrong index.
  int index = 99;
  std::string captured;
  std::atomic<bool> started{false};
  h.StartSession([&](CPatrolSession& s) {
    // Set before the wait is called, so the chunks may come before the wait begins or while it is
    // blocked. The result must be the same in both cases.
    started = true;
    index = c.wait(s, &captured);
  });
  ASSERT_TRUE(ServeUntilFlag(h, started));
  for (const std::string& chunk : c.host) Host(h, chunk);
  // index and captured are plain variables written by the other thread. They may be read only
  // after this join.
  ASSERT_TRUE(h.JoinSession());
  EXPECT_EQ(index, c.index);
  EXPECT_EQ(captured, c.captured);
}

// A std::string, so that the rows below can join it to a literal with +.
const std::string kColon = kPromptColon;
const std::string kNotice = kPromptAbsenceNotice;

// The captures show where a match starts. In the library row the colon after "title" has "more
// text" behind it, so it stays in the capture and "\nLIB>" matches as index 1. In the mail row the
// capture ends in "\r", because the line feed belongs to the prompt that matched, and the notice
// itself stays in the text. In the CR LF row neither line end byte is captured, and "second" is
// left over.
INSTANTIATE_TEST_SUITE_P(
    Cases, WaitFamily,
    ::testing::Values(
        WaitCase{"WaitFor with six prompts returns the sixth",
                 [](CPatrolSession& s, std::string*) { return s.WaitFor("p1", "p2", "p3", "p4", "p5", "p6", FALSE); },
                 {"xx p", "6"},
                 5,
                 ""},
        WaitCase{"WaitAndCapture with five prompts captures before the fifth",
                 [](CPatrolSession& s, std::string* c) { return s.WaitAndCapture(c, "a1", "a2", "a3", "a4", "a5"); },
                 {"listing ", "a5"},
                 4,
                 "listing "},
        WaitCase{"ReadLine gives one line at CR LF",
                 [](CPatrolSession& s, std::string* c) { return s.ReadLine(c, "\n\x81\x84"); },
                 {"first line\r", "\nsecond"},
                 0,
                 "first line"},
        WaitCase{"ReadLine gives the text before an end prompt that stands at the end",
                 [](CPatrolSession& s, std::string* c) { return s.ReadLine(c, ">>", "OK", nullptr, "ZZ"); },
                 {"part", "ial ZZ"},
                 4,
                 "partial "},
        WaitCase{"WaitLibraryPrompt takes a must-end colon only at the end",
                 [](CPatrolSession& s, std::string* c) { return s.WaitLibraryPrompt(c); },
                 {"title" + kColon, "more text", "\nLIB>"},
                 1,
                 "title" + kColon + "more text"},
        WaitCase{"WaitMailPrompt joins the texts around an absence notice",
                 [](CPatrolSession& s, std::string* c) { return s.WaitMailPrompt(c); },
                 {"before ", kNotice, " after\r\nMAIL>"},
                 1,
                 "before " + kNotice + " after\r"}),
    qvtest::ByFault());

// The first colon is followed by " more" before the settle time is over, so it becomes ordinary
// text. Only the second colon, with nothing behind it, ends the wait with index 0, and the capture
// holds all that came before it.
TEST(MatchPrompts, AnEndPromptFollowedByTextWithinTheSettleTimeDoesNotMatchButItsLaterEndDoes) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("settle time");
  Harness h;
  // Has to stay well above the 100 served after the first colon. With a shorter time that colon
  // would already count as the prompt and the check of done would fail.
  h.context().settleTime = 300;
  std::atomic<bool> started{false}, done{false};
  int index = 99;
  std::string captured;
  h.StartSession([&](CPatrolSession& s) {
    started = true;
    index = s.WaitLibraryPrompt(&captured);
    // Set after the wait returns, so a false value on the UI thread means that the wait is still
    // blocked.
    done = true;
  });
  ASSERT_TRUE(ServeUntilFlag(h, started));
  Host(h, "menu" + kColon);
  h.Serve(100);
  EXPECT_FALSE(done) << "the settle time has not passed";
  Host(h, " more");
  // The text now ends in " more", which is no prompt, so this pause cannot finish the wait either.
  h.Serve(100);
  Host(h, kColon);
  ASSERT_TRUE(h.JoinSession());
  EXPECT_EQ(index, 0);
  EXPECT_EQ(captured, "menu" + kColon + " more");
}

// A match uses up the bytes up to its own end and no further. The first chunk holds two whole
// lines and "thr", so the second call must find "two" already queued, and the third must join
// "thr" to the "ee" of the next chunk.
TEST(MatchPrompts, BytesAfterAPlainPromptStayQueuedForTheNextCall) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("bytes after a prompt");
  Harness h;
  std::vector<std::string> lines;
  std::atomic<bool> started{false};
  h.StartSession([&](CPatrolSession& s) {
    started = true;
    for (int i = 0; i < 3; ++i) {
      std::string line;
      // 0 means a line was read; 1 would be the ">" prompt and a negative value a code. Stopping
      // here makes a wrong result show as a list that is too short.
      if (s.ReadLine(&line, ">") != 0) break;
      lines.push_back(line);
    }
  });
  ASSERT_TRUE(ServeUntilFlag(h, started));
  Host(h, "one\r\ntwo\r\nthr");
  Host(h, "ee\r\n");
  ASSERT_TRUE(h.JoinSession());
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
}

// Two waits for text that never comes: the first has a limit and must set the time-out code, the
// second has none and must last until another thread sets a code.
TEST(MatchPrompts, ATimeOutSetsAndReturnsMinusTwoButNoLimitNeverDoes) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("time-outs");
  Harness h;
  int limited = 99, unlimited = 99, resultAfterLimited = 99;
  std::atomic<bool> waitingUnlimited{false};
  h.StartSession([&](CPatrolSession& s) {
    s.GetContext()->timeout = 100;
    limited = s.WaitFor("never");
    resultAfterLimited = s.GetResult();
    // A code stays set after the wait that met it, and a wait that begins with a time-out code
    // returns it at once. Without this reset the second wait would end before it tested anything.
    s.GetContext()->result = 0;
    s.GetContext()->timeout = -1;
    // Raised just before the call, so the serving below covers the unlimited wait and not the
    // limited one.
    waitingUnlimited = true;
    unlimited = s.WaitFor("never");
  });
  ASSERT_TRUE(ServeUntilFlag(h, waitingUnlimited));
  // Four times the limit of the first wait, so a limit left in force would have ended the session
  // by now.
  h.Serve(400);
  EXPECT_FALSE(h.line().SessionThread().HasEnded()) << "a time-out of -1 waits without limit";
  // Nothing else can end this wait: there is no host text and no limit. The code is set here on
  // the UI thread and must wake the session's thread.
  h.context().SetResult(PATROL_CANCELLED);
  ASSERT_TRUE(h.JoinSession());
  EXPECT_EQ(limited, PATROL_TIMEOUT);
  EXPECT_EQ(resultAfterLimited, PATROL_TIMEOUT);
  EXPECT_EQ(unlimited, PATROL_CANCELLED) << "a code set from outside is returned as it is";
}

// Three sends in a row: an empty one, one with an echo, and one after a code is set. The fake port
// records what was written and in which pieces.
TEST(SendCommand, SendsTheTextAndWaitsForItsEchoButNothingForAnEmptyTextOrAfterACode) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("send command");
  Harness h;
  auto port = h.UseFakePort();
  h.Connect(*port);
  std::atomic<int> step{0};
  int echoResult = 99;
  h.StartSession([&](CPatrolSession& s) {
    // Without a limit the echo wait cannot end by a time-out, so a result of 0 afterwards means
    // that the echo was found.
    s.GetContext()->timeout = -1;
    s.SendCommand("", TRUE);  // no echo to wait for: returns at once
    // The host has fed nothing yet, so reaching this line shows that the empty text did not wait
    // for an echo.
    step = 1;
    s.SendCommand("GO NIF\r", TRUE);
    echoResult = s.GetResult();
    step = 2;
    s.GetContext()->result = PATROL_UNEXPECTED;
    s.SendCommand("BYE\r", FALSE);
  });
  ASSERT_TRUE(h.ServeUntil([&] { return step >= 1; }));
  // The echo may be fed only after the command is written. SendCommand empties the queue before it
  // sends, so an earlier echo could be thrown away and the wait would have no end.
  ASSERT_TRUE(h.ServeUntil([&] { return port->Written() == "GO NIF\r"; }));
  port->Feed("GO NIF\r\n");
  ASSERT_TRUE(h.JoinSession());
  EXPECT_EQ(step, 2);
  EXPECT_EQ(echoResult, 0);
  EXPECT_EQ(port->Written(), "GO NIF\r") << "nothing for the empty text, nothing after the code";
  // "GO NIF\r" is 7 bytes, so a single entry of 7 means that the text was not written byte by
  // byte.
  EXPECT_EQ(port->WriteSizes(), std::vector<int>{7}) << "one batched write";
}

// Stale text must not be read as the answer to a new command, so it is queued first and must be
// gone when SendCommand returns.
TEST(SendCommand, EmptiesTheQueueBeforeSending) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("send empties the queue");
  Harness h;
  std::atomic<bool> ready{false};
  std::string line;
  int queuedBefore = -1, queuedAfter = -1;
  h.StartSession([&](CPatrolSession& s) {
    while (s.GetContext()->QueuedCount() == 0) std::this_thread::sleep_for(1ms);
    queuedBefore = s.GetContext()->QueuedCount();
    // FALSE asks for no echo wait, so this returns without any host text and the count below shows
    // only the emptying.
    s.SendCommand("x", FALSE);
    queuedAfter = s.GetContext()->QueuedCount();
    // Raised after the send, so "fresh" is queued when the emptying is over and cannot be dropped
    // with the stale text.
    ready = true;
    s.ReadLine(&line, ">");
  });
  Host(h, "stale text\r\n");
  ASSERT_TRUE(ServeUntilFlag(h, ready));
  Host(h, "fresh\r\n");
  ASSERT_TRUE(h.JoinSession());
  // Without this check, a queue that was empty from the start would let the next one pass for
  // nothing.
  EXPECT_GT(queuedBefore, 0);
  EXPECT_EQ(queuedAfter, 0);
  EXPECT_EQ(line, "fresh");
}

// The host's last text is queued, then a code is set, all before the waits
// begin: a lost line's text still answers them (a must-end prompt at its
// very end included) and the code comes once it is used up; every other
// code ends each wait at once.
struct CodeCase {
  // Used directly as the test name suffix, so it may hold only letters, digits and underscores,
  // with no blanks.
  const char* name;
  int code;
  // One result for each of the four waits in the test body, in call order.
  std::vector<int> results;
  // The captures of the two ReadLine calls; they stay empty when a code ends the call first.
  std::vector<std::string> lines;
};

class CodeWithQueuedText : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CodeWithQueuedText, EndsTheWaitsAsTheCodeAsks) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("code with queued text");
  const CodeCase& c = GetParam();
  Harness h;
  h.context().settleTime = 50;
  // ready tells the UI thread that the session runs; go holds the session back until both the text
  // and the code are in place.
  std::atomic<bool> ready{false}, go{false};
  std::vector<int> results;
  // Sized at once, because the session's thread writes through pointers to both elements.
  std::vector<std::string> lines(2);
  h.StartSession([&](CPatrolSession& s) {
    s.GetContext()->timeout = -1;
    ready = true;
    while (!go.load()) std::this_thread::sleep_for(1ms);
    results.push_back(s.WaitFor("one\r\n"));
    results.push_back(s.ReadLine(&lines[0], ">"));
    results.push_back(s.ReadLine(&lines[1], ">"));
    results.push_back(s.WaitFor("never"));
  });
  ASSERT_TRUE(ServeUntilFlag(h, ready));
  Host(h, "one\r\ntwo\r\nend>");
  // Must come after the text is queued, because text that arrives after a lost line is not taken.
  // It must also come before go, or the first wait could run without a code.
  h.context().SetResult(c.code);
  go = true;
  ASSERT_TRUE(h.JoinSession());
  EXPECT_EQ(results, c.results);
  EXPECT_EQ(lines, c.lines);
}

// With the lost line, "one\r\n" gives 0, ReadLine gives "two" with 0, then "end" with 1 at the ">"
// prompt, and only the fourth wait finds the queue used up and returns the code. With the other
// codes the same text is queued, but all four waits return the code.
INSTANTIATE_TEST_SUITE_P(
    Codes, CodeWithQueuedText,
    ::testing::Values(CodeCase{"LineLost", PATROL_LINE_LOST, {0, 0, 1, PATROL_LINE_LOST}, {"two", "end"}},
                      CodeCase{"Cancelled", PATROL_CANCELLED, {-1, -1, -1, -1}, {"", ""}},
                      CodeCase{"TimedOut", PATROL_TIMEOUT, {-2, -2, -2, -2}, {"", ""}},
                      CodeCase{"Skipped", PATROL_NEXT_ACCESS_POINT, {-21, -21, -21, -21}, {"", ""}}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

// Text left after a lost line answered the commands sent before it: a
// command that is not sent takes it away, so no later wait reads it as an answer.
TEST(SendCommand, AfterALostLineSendsNothingAndDropsTheTextLeft) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("send after a lost line");
  Harness h;
  std::atomic<bool> ready{false}, go{false};
  int first = 99, second = 99;
  h.StartSession([&](CPatrolSession& s) {
    s.GetContext()->timeout = -1;
    ready = true;
    while (!go.load()) std::this_thread::sleep_for(1ms);
    // Takes only the first "menu>" and leaves "\r\nmenu>" queued, which would satisfy the wait
    // below if the send did not drop it.
    first = s.WaitFor("menu>");
    s.SendCommand("LIST\r", FALSE);
    second = s.WaitFor("menu>");
  });
  ASSERT_TRUE(ServeUntilFlag(h, ready));
  Host(h, "menu>\r\nmenu>");
  h.context().SetResult(PATROL_LINE_LOST);
  go = true;
  ASSERT_TRUE(h.JoinSession());
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, PATROL_LINE_LOST);
  EXPECT_EQ(h.context().QueuedCount(), 0);
}

// Only what came before the loss answers the waits: text that comes after it
// (what an aborted transfer hands back, the host's answer to the cancel) is
// not queued, so the wait for a prompt that only it holds ends with the loss.
TEST(LostLine, TextThatComesAfterItAnswersNoWait) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("text after a lost line");
  Harness h;
  std::atomic<bool> ready{false}, go{false};
  int first = 99;
  h.StartSession([&](CPatrolSession& s) {
    s.GetContext()->timeout = -1;
    ready = true;
    while (!go.load()) std::this_thread::sleep_for(1ms);
    first = s.WaitFor("menu>");
  });
  ASSERT_TRUE(ServeUntilFlag(h, ready));
  // Holds no "menu>", so the wait uses it up and then has only the code to return.
  Host(h, "before\r\n");
  h.context().SetResult(PATROL_LINE_LOST);
  Host(h, "menu>");
  go = true;
  ASSERT_TRUE(h.JoinSession());
  EXPECT_EQ(first, PATROL_LINE_LOST);
  // Zero means both that the earlier text was used up and that the later text was not added.
  EXPECT_EQ(h.context().QueuedCount(), 0);
}

// Notices are posted and need no answer, while requests bring a value back to the session. The
// session's calls are made on its own thread, and the document of the harness records what reached
// the UI side.
TEST(PatrolRequests, EventsNoticesAndTheRequestsOfTheUiThreadArriveThere) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("requests");
  Harness h;
  CItemArray& tree = h.doc.tree;
  const int forum = tree.AddItemDefaults(0, 0, 0, "FTEST", "forum", -4, 0);
  CItemArray& list = h.doc.AddList(forum);
  for (int i = 0; i < 4; ++i) list.AddItemDefaults(-1, i + 1, 0, "", "entry", -5, 0);
  // The answer depends on the argument: kind 2 must give 42, which shows that the argument went
  // over and the answer came back.
  h.doc.onOpenSentLog = [](int kind) { return 40 + kind; };
  h.doc.beginBodyAnswer = 1;
  intptr_t sentLog = 0, begun = 0;
  const std::string longName(50, 'N');
  h.StartSession([&](CPatrolSession& s) {
    s.ReportEvent(IDS_BELL);
    s.ReportEventText(IDS_ROOM_ADDED, "room");
    s.NotifyEntryChanged(&list, 2);
    s.NotifyEntryAdded(&list, 3);
    sentLog = s.RequestOpenSentLog(2);
    s.RequestDeleteItem(&list, 1, 9);
    begun = s.BeginBodyText(&list, 2, longName.c_str());
  });
  ASSERT_TRUE(h.JoinSession());
  h.Serve(50);  // the posted notices
  ASSERT_EQ(h.doc.events.size(), 2u);
  EXPECT_EQ(h.doc.events[0].id, IDS_BELL);
  EXPECT_EQ(h.doc.events[1].id, IDS_ROOM_ADDED);
  EXPECT_EQ(h.doc.events[1].argument, "room");
  EXPECT_EQ(sentLog, 42);
  ASSERT_EQ(h.doc.deleteRequests.size(), 1u);
  EXPECT_EQ(h.doc.deleteRequests[0].m_pList, &list);
  EXPECT_EQ(h.doc.deleteRequests[0].m_nIndex, 1);
  EXPECT_EQ(h.doc.deleteRequests[0].m_nListValue, 9);
  EXPECT_EQ(begun, 1);
  ASSERT_EQ(h.doc.bodyRequests.size(), 1u);
  EXPECT_EQ(std::string(h.doc.bodyRequests[0].m_szText), std::string(39, 'N')) << "the handle name is cut to 39 bytes";
  std::vector<uint32_t> entryHints;
  // hints and hintObjects run in parallel by index. Only entries whose object is a CEntryHint are
  // kept, since other notices may stand between them, and each must name the place that owns the
  // list.
  for (size_t i = 0; i < h.doc.hints.size(); ++i) {
    if (const auto* e = std::get_if<CEntryHint>(&h.doc.hintObjects[i])) {
      entryHints.push_back(h.doc.hints[i]);
      EXPECT_EQ(e->place, tree.GetAt(forum));
    }
  }
  EXPECT_EQ(entryHints, (std::vector<uint32_t>{HINT_ENTRY_CHANGED, HINT_ENTRY_ADDED}));
}

// The UI thread sends one line for each request and returns its byte count, or 0 when none is
// left. The session adds up the counts: 11 + 7 + 6 bytes in 3 lines, and the closing 0 is not a
// line.
TEST(PatrolRequests, ReservedTextGoesLineByLineEachAfterTheHostsEcho) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("reserved text");
  Harness h;
  auto port = h.UseFakePort();
  h.Connect(*port);
  const std::vector<std::string> body = {"first line\r", "second\r", "third\r"};
  size_t next = 0;
  h.doc.onNextBodyLine = [&]() -> intptr_t {
    if (next == body.size()) return 0;
    const std::string& text = body[next++];
    h.line().SendString(text);
    // The session waits for this echo without a limit, so a line that is not echoed would stop the
    // transfer here.
    port->Feed(text + "\n");  // the host echoes the line
    return static_cast<intptr_t>(text.size());
  };
  int lines = -1, bytes = 0;
  h.StartSession([&](CPatrolSession& s) {
    s.GetContext()->timeout = -1;
    lines = s.SendReservedText(nullptr, 4, "handle", &bytes);
  });
  ASSERT_TRUE(h.JoinSession());
  EXPECT_EQ(lines, 3);
  EXPECT_EQ(bytes, 11 + 7 + 6);
  EXPECT_EQ(port->Written(), "first line\rsecond\rthird\r");
}

TEST(PatrolRequests, ReservedTextSendsNothingWhenTheUiRefusesOrACodeIsSet) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("reserved text refused");
  Harness h;
  int calls = 0;
  // The comma counts the call and then answers 0. The count must stay 0, as no line may be asked
  // for in either case.
  h.doc.onNextBodyLine = [&]() -> intptr_t { return ++calls, 0; };
  h.doc.beginBodyAnswer = 0;
  int refused = -1, withCode = -1;
  h.StartSession([&](CPatrolSession& s) {
    int bytes = 0;
    refused = s.SendReservedText(nullptr, 1, "h", &bytes);
    s.GetContext()->result = PATROL_TIMEOUT;
    withCode = s.SendReservedText(nullptr, 1, "h", &bytes);
  });
  ASSERT_TRUE(h.JoinSession());
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(withCode, 0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(h.doc.bodyRequests.size(), 1u) << "a set code does not even ask";
}

// A place is found again by its folder, number, kind and name, and then updated in place. The
// title is not part of the match, which is what makes a rename possible.
TEST(AddOrUpdatePlace, AddsRoomsAndLibrariesOnceAndReportsRenames) {
  qvtest::TempDir dir;
  qvtest::Watchdog watchdog("places");
  Harness h;
  CItemArray& tree = h.doc.tree;
  const int folder = tree.AddItemDefaults(0, 0, 0, "FTEST", "conference", 2, 0);
  FILETIME t1{1, 0}, t2{2, 0};
  // missing starts at 99 because -1 is the answer expected for it; the others start at -1, which
  // is no valid index.
  int added = -1, again = -1, renamed = -1, missing = 99, library = -1;
  h.StartSession([&](CPatrolSession& s) {
    added = s.AddOrUpdatePlace(folder, 3, 6, "FTEST", "Room three", 120, 7, t1, 0x100, FALSE);
    // The same title with new figures: the place must be updated with a change notice, but no
    // event is reported.
    again = s.AddOrUpdatePlace(folder, 3, 6, "FTEST", "Room three", 130, 8, t2, 0x200, FALSE);
    renamed = s.AddOrUpdatePlace(folder, 3, 6, "FTEST", "Room 3", 140, 9, t2, 0, FALSE);
    missing = s.AddOrUpdatePlace(folder, 4, 6, "FTEST", "Room four", 1, 0, t1, 0, TRUE);
    library = s.AddOrUpdatePlace(folder, 1, 7, "FTEST", "Lib one", 5, 0, t1, 0, FALSE);
    s.AddOrUpdatePlace(folder, 1, 7, "FTEST", "Lib 1", 5, 0, t1, 0, FALSE);
  });
  ASSERT_TRUE(h.JoinSession());
  h.Serve(50);
  EXPECT_GT(added, folder);
  EXPECT_EQ(again, added);
  EXPECT_EQ(renamed, added);
  EXPECT_EQ(missing, -1) << "noAdd does not add";
  EXPECT_EQ(tree.GetTitle(added), "Room 3");
  EXPECT_EQ(tree.GetLineCount(added), 140);
  EXPECT_EQ(tree.GetExtra(added), 9);
  // The three calls pass 0x100, 0x200 and 0. The bits are joined to 0x300, and the last call does
  // not take them away.
  EXPECT_EQ(tree.GetFlags(added) & 0x300, 0x300u) << "flag bits are added, never cleared";
  EXPECT_EQ(tree.GetParent(added), folder);
  EXPECT_EQ(tree.GetKind(library), 7);
  EXPECT_EQ(h.doc.EventIds(),
            (std::vector<UINT>{IDS_ROOM_ADDED, IDS_ROOM_RENAMED, IDS_LIBRARY_ADDED, IDS_LIBRARY_RENAMED}));
  EXPECT_EQ(h.doc.events[0].argument, "Room three");
  EXPECT_EQ(h.doc.events[1].argument, "Room 3");
  int addedHints = 0, changedHints = 0;
  for (uint32_t hint : h.doc.hints) {
    addedHints += hint == HINT_PLACE_ADDED;
    changedHints += hint == HINT_PLACE_CHANGED;
  }
  // Added are "Room three" and "Lib one". Changed are the second and third call for the room and
  // the second for the library, so 3; the call with noAdd gives no hint.
  EXPECT_EQ(addedHints, 2);
  EXPECT_EQ(changedHints, 3);
}

struct HeaderCase {
  const char* fault;
  std::string line;
  bool header;
};

class MessageHeaderLine : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(MessageHeaderLine, IsRecognisedByItsFixedColumns) {
  EXPECT_EQ(CPatrolSession::IsMessageHeaderLine(GetParam().line) != FALSE, GetParam().header);
}

// Counted from 0, the good line has "[" at 5, ":" at 17, "]" at 20 and blanks at 21 and 22. The
// second row has all of these but only 31 bytes. The third has an X at 22, and the fourth has its
// colon at 19.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageHeaderLine,
    ::testing::Values(
        HeaderCase{"a header line with its brackets and date marks", "00012[97/05/01 12:34]  SYSOP  Title", true},
        HeaderCase{"a line of 31 bytes is too short", "00012[97/05/01 12:34]  ABCDEFGH", false},
        HeaderCase{"one blank after the bracket is not enough", "00012[97/05/01 12:34] XSYSOP  Title", false},
        HeaderCase{"a colon out of its column", "00012[97/05/01 1234:]  SYSOP  Title", false}),
    qvtest::ByFault());

}  // namespace
