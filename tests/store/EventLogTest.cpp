/*
 * Exercises the document's event log: its size limit, the texts and images of its entries, the
 * hints sent to views, and the route an event takes from another thread. Events added on the UI
 * thread go straight into the log, while those from elsewhere travel through the channel and the
 * fixture's router first. Whether the sender waits depends on its locks: without a store lock it
 * returns once the entry is in the log, under one the event is only queued. Queued events appear
 * when the test calls ProcessPending or ServeWhile.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "DocFixture.h"
#include "platform/FrameMessages.h"
#include "platform/StringTable.h"
#include "platform/UiChannel.h"
#include "store/StoreEvents.h"

namespace {

class EventLog : public ::testing::Test {
 protected:
  qvtest::DocFixture f;
};

}  // namespace

TEST_F(EventLog, TheOldestEntryGoesAtTheLimitAndTheHintSaysSo) {
  f.doc.SetEventLogLimit(10);
  for (int i = 0; i < 10; ++i) f.doc.AddEventFormatted(IDS_WRITE_FAILED, std::to_string(i));
  ASSERT_EQ(f.view.count(HINT_EVENT_APPENDED), 10);
  EXPECT_EQ(std::get<HintEventIndex>(f.view.hints[9].object).index, 9);
  // The eleventh entry. "0" is dropped to make room, so index 0 now holds "1" and the new entry
  // takes index 9 again. The different hint tells views that the older rows have moved up.
  f.doc.AddEvent(IDS_RENAME_FAILED);
  EXPECT_EQ(f.doc.GetEventCount(), 10);
  EXPECT_EQ(f.doc.GetEvent(0)->m_strText, CNifDoc::FormatString(IDS_WRITE_FAILED, "1"));
  EXPECT_EQ(f.doc.GetEvent(9)->m_strText, qv::LoadString(IDS_RENAME_FAILED));
  ASSERT_EQ(f.view.hints.back().hint, HINT_EVENT_APPENDED_DROPPED);
  EXPECT_EQ(std::get<HintEventIndex>(f.view.hints.back().object).index, 9);
  EXPECT_EQ(f.doc.GetEvent(10), nullptr);
  EXPECT_EQ(f.doc.GetEvent(-1), nullptr);
}

// Each row gives an event's image, whether it enters the log and whether it also shows in the
// patrol status. The status text is set for every row, even for IDS_TRANSFER_PROGRESS, which is
// not logged.
TEST_F(EventLog, ImagesStatusPaneAndPatrolStatus) {
  struct Case {
    UINT id;
    int image;
    bool logged, patrolStatus;
  } cases[] = {
      {IDS_READ_FAILED, 15, true, true},
      {16857, 14, true, true},
      {IDS_CANNOT_OPEN, 15, true, false},
      {IDS_NOT_DURING_PATROL, 14, true, false},
      {IDS_RENAME_FAILED, 14, true, false},
      {IDS_TRANSFER_PROGRESS, 14, false, true},
      {18318, 15, true, true},
      {16872, 15, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CNifDoc::GetEventImage(c.id), c.image) << c.id;
    const int before = f.doc.GetEventCount();
    // Sizes are taken before the call because the log and the recorded texts keep growing from row
    // to row.
    const size_t patrolBefore = f.ui.patrolStatusTexts().size();
    f.doc.AddEventFormatted(c.id, "ARG");
    const std::string text = CNifDoc::FormatString(c.id, "ARG");
    EXPECT_EQ(f.ui.statusTexts().back(), text) << c.id;
    EXPECT_EQ(f.doc.GetEventCount(), before + (c.logged ? 1 : 0)) << c.id;
    if (c.logged) {
      EXPECT_EQ(f.doc.GetEvent(f.doc.GetEventCount() - 1)->m_nImage, c.image) << c.id;
    }
    EXPECT_EQ(f.ui.patrolStatusTexts().size(), patrolBefore + (c.patrolStatus ? 1 : 0)) << c.id;
  }
}

// An argument may itself contain "%1" or printf marks. It must come out unchanged, neither
// expanded a second time nor cut for its length.
TEST_F(EventLog, ArgumentsFromHostTextAreInsertedLiterally) {
  const std::string big(5000, 'x');
  for (const std::string& arg : {std::string("%1"), std::string("%s%n%d"), std::string("%1%1") + big}) {
    f.doc.AddEventFormatted(IDS_READ_FAILED, arg);
    // substr(2) removes the leading "%1" of the string, so the argument followed by the rest is
    // the expected text.
    const std::string expected = arg + qv::LoadString(IDS_READ_FAILED).substr(2);
    EXPECT_EQ(f.doc.GetEvent(f.doc.GetEventCount() - 1)->m_strText, expected);
  }
}

TEST_F(EventLog, LoweringTheLimitKeepsTheNewestAndHintsOnce) {
  f.doc.SetEventLogLimit(100);  // unchanged: nothing happens
  EXPECT_EQ(f.ui.waitCursorsShown(), 0);
  for (int i = 0; i < 40; ++i) f.doc.AddEventFormatted(IDS_WRITE_FAILED, std::to_string(i));
  f.view.hints.clear();
  // Of the entries "0" to "39" the last ten stay, so "30" comes first. The 30 removals share one
  // hint and one wait cursor.
  f.doc.SetEventLogLimit(10);
  EXPECT_EQ(f.doc.GetEventCount(), 10);
  EXPECT_EQ(f.doc.GetEvent(0)->m_strText, CNifDoc::FormatString(IDS_WRITE_FAILED, "30"));
  EXPECT_EQ(f.view.count(HINT_EVENT_LOG_TRIMMED), 1);
  EXPECT_EQ(f.view.hints.size(), 1u);
  EXPECT_EQ(f.ui.waitCursorsShown(), 1);
  EXPECT_EQ(f.ui.waitDepth(), 0);
  // Raising the limit removes nothing, so the hint count stays at 1.
  f.doc.SetEventLogLimit(500);
  EXPECT_EQ(f.doc.GetEventCount(), 10);
  EXPECT_EQ(f.view.hints.size(), 1u);
  // Kept within 10 to 1,000, so a maximum of 0 never empties a full log.
  f.doc.SetEventLogLimit(0);
  EXPECT_EQ(f.doc.GetEventLogLimit(), 10);
  f.doc.SetEventLogLimit(100000);
  EXPECT_EQ(f.doc.GetEventLogLimit(), 1000);
  EXPECT_EQ(CNifDoc::ClampEventLogLimit(-5), 10);
}

TEST_F(EventLog, ClearingAsksFirst) {
  f.doc.AddEvent(IDS_RENAME_FAILED);
  f.ui.SetAnswer(IDNO);
  f.doc.OnClearEventLog();
  EXPECT_EQ(f.doc.GetEventCount(), 1);
  ASSERT_EQ(f.ui.boxes().size(), 1u);
  EXPECT_EQ(f.ui.boxes()[0].text, qv::LoadString(IDS_CLEAR_EVENT_LOG));
  EXPECT_EQ(f.ui.boxes()[0].type, MB_YESNO | MB_ICONEXCLAMATION);
  EXPECT_EQ(f.view.count(HINT_EVENT_LOG_CLEARED), 0);
  f.ui.SetAnswer(IDYES);
  f.doc.OnClearEventLog();
  EXPECT_EQ(f.doc.GetEventCount(), 0);
  EXPECT_EQ(f.view.count(HINT_EVENT_LOG_CLEARED), 1);
}

// The worker's post must not return before the UI thread has logged the event, which is why the
// worker reads the count straight afterwards and expects 1.
TEST_F(EventLog, AnotherThreadWaitsUntilItsEventIsInTheLog) {
  std::atomic<bool> done{false};
  int countWhenDone = -1;
  std::thread worker([&] {
    const std::string arg = "from the patrol";
    f.doc.PostEventToMainFrame(IDS_READ_FAILED, &arg);
    countWhenDone = f.doc.GetEventCount();
    f.doc.AddEvent(IDS_RENAME_FAILED);  // also goes to the UI thread
    done = true;
    // Wakes the serving thread so that it tests done again, even with no further message to
    // handle.
    f.channel.Wake();
  });
  // Serving has to come before join(): the worker waits for this thread, and a join first would
  // leave both waiting. The 30 seconds bound the wait if the worker gets stuck.
  EXPECT_TRUE(f.channel.ServeWhile([&] { return !done; }, std::chrono::seconds(30)));
  worker.join();
  EXPECT_EQ(countWhenDone, 1);
  EXPECT_TRUE(f.HasEvent(IDS_READ_FAILED, "from the patrol"));
  EXPECT_TRUE(f.HasEvent(IDS_RENAME_FAILED));
  for (const auto& seen : f.router.seen()) EXPECT_TRUE(seen.onOwnerThread);
}

TEST_F(EventLog, UnderAStoreLockTheEventIsPostedNotSent) {
  qv::CriticalSection cs;
  std::thread worker([&] {
    qv::CriticalSectionLock lock(cs);
    f.doc.PostEventToMainFrame(IDS_WRITE_FAILED, nullptr);  // returns without the UI thread
  });
  // This thread serves no messages while it joins, so the test would hang here if the worker's
  // event were sent and waited for.
  worker.join();
  EXPECT_EQ(f.doc.GetEventCount(), 0);
  {
    // On the UI thread too: the log and its views wait until the lock is gone.
    qv::CriticalSectionLock lock(cs);
    f.doc.AddEvent(IDS_RENAME_FAILED);
    const std::string arg = "x";
    f.doc.PostEventToMainFrame(IDS_READ_FAILED, &arg);
  }
  EXPECT_EQ(f.doc.GetEventCount(), 1);  // AddEvent on the UI thread adds at once
  f.channel.ProcessPending();
  // The entry added at once, plus the worker's event and the one posted under the lock here.
  EXPECT_EQ(f.doc.GetEventCount(), 3);
}

TEST_F(EventLog, EventsOfAClosedDocumentAreDropped) {
  {
    CNifDoc closed;
    std::thread([&] {
      // The lock makes the event queued, so it can outlive its document. The router then compares
      // the serial in the message with that of the fixture's document and drops it unrecorded,
      // hence the count of 0.
      qv::CriticalSection cs;
      qv::CriticalSectionLock lock(cs);
      closed.PostEventToMainFrame(IDS_WRITE_FAILED, nullptr);
    }).join();
  }
  f.channel.ProcessPending();
  EXPECT_EQ(f.doc.GetEventCount(), 0);
  EXPECT_EQ(f.router.count(WM_EVENT_LOG), 0);
}
