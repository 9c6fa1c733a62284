// The Qt channel in front of the real router: what workers post is handled on
// the GUI thread against the document that is open when it arrives.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "RouterDoubles.h"
#include "platform/FrameMessages.h"
#include "shell/core/MainFrameRouter.h"
#include "shell/gui/QtUiChannel.h"

namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

struct GuiFixture {
  qvtest::SmallStore store;
  qvtest::RecordingDocument doc{store};
  qvtest::RecordingFrame frame;
  qvtest::RecordingView view{store};
  MainFrameRouter router{frame};
  QtUiChannel channel{&router};

  GuiFixture() {
    doc.views.AddView(&view);
    router.SetDocument(&doc);
  }
  // Runs body on a worker and waits for it while serving the channel.
  void OnWorker(const std::function<void()>& body) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      body();
      done = true;
      channel.Wake();
    });
    const bool served = channel.ServeWhile([&] { return !done; }, 20s);
    if (!served) channel.Close();  // watchdog: release a worker stuck in a send
    worker.join();
    ASSERT_TRUE(served);
  }
};

TEST(QtRouter, WorkersSendGetsTheRoutersAnswerFromTheGuiThread) {
  GuiFixture f;
  std::string out;
  intptr_t answer = -1;
  f.OnWorker([&] {
    answer =
        f.channel.send(qv::Message(WM_RESOLVE_DESTINATIONS, f.doc.serial, qv::DestinationsRequest{"PFB01234", &out}));
  });
  EXPECT_EQ(answer, 2);
  EXPECT_EQ(out, "expanded:PFB01234");
  EXPECT_EQ(f.doc.calls, Strings{"ResolveDestinations(PFB01234)"});
}

TEST(QtRouter, NoticeOfAClosedDocumentDoesNothingAfterAnotherIsOpen) {
  GuiFixture f;
  const qv::EntryRef entry{f.store.PlaceUid(2), 3, f.store.EntryUid(2, 3)};
  std::thread([&] { f.channel.post(qv::PostedMessage{WM_ENTRY_CHANGED, f.doc.serial, entry}); }).join();
  // Open another ID before the GUI thread gets to the notice.
  qvtest::RecordingDocument other(f.store);
  other.views.AddView(&f.view);
  f.router.SetDocument(&other);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(f.view.hints, Strings{});

  std::thread([&] { f.channel.post(qv::PostedMessage{WM_ENTRY_CHANGED, other.serial, entry}); }).join();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(f.view.hints, Strings{"20 entry(p=2,i=3,keep=0)"});
}

TEST(QtRouter, EntryNoticeForAPlaceDeletedMeanwhileIsDropped) {
  GuiFixture f;
  const qv::EntryRef entry{f.store.PlaceUid(2), 3, f.store.EntryUid(2, 3)};
  std::thread([&] { f.channel.post(qv::PostedMessage{WM_ENTRY_ADDED, f.doc.serial, entry}); }).join();
  f.store.DeletePlace(2);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(f.view.hints, Strings{});
  EXPECT_EQ(f.view.invalid, Strings{});
}

}  // namespace
