// A worker thread appends to a room the way the patrol does (the body and
// the record under the list's locks, then a posted WM_ENTRY_ADDED) while the
// test thread, as the UI thread of the headless main frame, turns the notices
// into hints for a view that reads each new entry as the subject tree does.
// Run under ThreadSanitizer too (label tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gui/SubjectRoom.h"
#include "platform/File.h"
#include "platform/FrameMessages.h"
#include "platform/UiChannel.h"
#include "shell/core/HeadlessMainFrame.h"
#include "store/DocumentView.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "store/StoreDocument.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"

namespace {

// What the subject tree reads of an added entry: its parent, kind, title,
// icon and the list's unread state.
struct ReadingView final : DocumentView {
  CItemArray* list = nullptr;
  std::vector<int> added;
  std::vector<std::string> titles;
  int badParents = 0;
  void OnHint(uint32_t hint, const HintObject& object) override {
    const auto* entry = std::get_if<CEntryHint>(&object);
    if (hint != HINT_ENTRY_ADDED || !entry || !list || entry->place != list->m_pPlace) return;
    const int index = entry->index;
    if (index <= 0 || index >= list->GetCount()) return;
    added.push_back(index);
    titles.push_back(list->GetTitle(index));
    const int parent = list->GetParent(index);
    if (parent < 0 || parent >= index || list->GetKind(index) != KIND_MESSAGE) ++badParents;
    (void)list->GetIconIndex(index, FALSE, TRUE);
    (void)list->HasUnread(0);
  }
};

TEST(SubjectAppendsTest, EveryAppendReachesTheViewInOrderWhileTheWorkerWrites) {
  qvtest::TempDir dir;
  qvtest::RecordingUi ui;
  const std::string folder = dir.path() + "/ABC12345/";
  qv::File::CreateFolder(folder);
  CNifDoc doc;
  doc.SetUserFolder(folder);
  doc.DeleteContents();
  doc.SetFirstRunDefaults("secret12");
  SetOpenDocument(&doc);
  {
    HeadlessMainFrame frame(doc);
    const int forum = doc.InsertPlace(5, "FTEST", "forum", KIND_FORUM, "");
    CItemArray& tree = doc.GetPlaceTree();
    const int conference = tree.FindChildOfKind(forum, KIND_CONFERENCE_FOLDER);
    const int room = tree.AddItem(conference, 3, 0, "FTEST", "room", KIND_CONFERENCE, 0, FILETIME{}, "", "", 0, 0);
    CItemArray* list = doc.OpenOrCreatePlaceListAt(room);
    ASSERT_NE(list, nullptr);
    subjectroom::Fill(*list, 500, 0);
    ReadingView view;
    view.list = list;
    doc.Views().AddView(&view);
    const int placeUid = list->m_pPlace->m_nUniqueId;
    const uint32_t serial = doc.GetDocumentSerial();
    constexpr int kAppends = 2000;
    std::atomic<bool> done{false};
    std::thread worker([&] {
      if (list->OpenDataFile() == 0) {
        subjectroom::Writer w{*list, 100000};
        for (int i = 0; i < kAppends; ++i) {
          const int parent = i % 2 == 0 ? 0 : list->GetCount() - 1;
          const int index = w.Add(parent, KIND_MESSAGE, "fetched " + std::to_string(i), "text\r\n");
          qv::MainFrameChannel().post(
              qv::PostedMessage(WM_ENTRY_ADDED, serial, qv::EntryRef{placeUid, index, list->GetUniqueId(index)}));
        }
        list->CloseDataFile();
      }
      done.store(true);
    });
    EXPECT_TRUE(
        frame.ServeUntil([&] { return done.load() && static_cast<int>(view.added.size()) >= kAppends; }, 60000));
    worker.join();
    frame.Channel().ProcessPending();
    doc.Views().RemoveView(&view);
    ASSERT_EQ(static_cast<int>(view.added.size()), kAppends);
    for (int i = 0; i < kAppends; ++i) {
      EXPECT_EQ(view.added[i], 501 + i);
      EXPECT_EQ(view.titles[i], "fetched " + std::to_string(i));
    }
    EXPECT_EQ(view.badParents, 0);
    doc.ReleasePlaceList(list);
  }
  SetOpenDocument(nullptr);
}

}  // namespace
