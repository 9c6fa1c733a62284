// The query on its own thread through the headless main frame: its end
// notice reaches the driver through the router, and a patrol-like thread
// that appends to the searched place and has the UI thread delete what it
// appended is never refused while the search reads the place.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/File.h"
#include "platform/FrameMessages.h"
#include "platform/UiChannel.h"
#include "shell/core/HeadlessMainFrame.h"
#include "shell/core/HeadlessQuery.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "store/StoreDocument.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"

namespace {

int Append(CItemArray& list, const std::string& title, const std::string& body) {
  if (list.OpenDataFile() != 0) return -1;
  const int offset = list.GetDataPosition();
  const int written = list.WriteDataString(body);
  list.CloseDataFile();
  CItem item(0, -1, 1, offset, "", title.c_str(), KIND_MESSAGE, 1, FILETIME{}, "", "NAME", 0, 0, 0);
  item.m_nSize = written;
  CItemRecord rec;
  rec.m_nIndex = 0;
  rec.m_pItem = &item;
  rec.m_dwMask = ITEM_FIELD_NUMBER | ITEM_FIELD_OFFSET | ITEM_FIELD_SIZE | ITEM_FIELD_LINES | ITEM_FIELD_KIND |
                 ITEM_FIELD_TITLE | ITEM_FIELD_NAME;
  return list.AppendItem(&rec);
}

class QueryFrameFixture {
 public:
  QueryFrameFixture() : folder(dir.path() + "/ABC12345/") {
    qv::File::CreateFolder(folder);
    doc.SetUserFolder(folder);
    doc.DeleteContents();
    doc.SetFirstRunDefaults("secret12");
    SetOpenDocument(&doc);
    frame = std::make_unique<HeadlessMainFrame>(doc);
    frame->Router().SetQuerySheet(&driver);
    place = doc.InsertPlace(0, "FTEST", "conference", KIND_CONFERENCE, "");
    CItemArray* list = doc.OpenOrCreatePlaceListAt(place);
    for (int i = 0; i < 3000; ++i) Append(*list, "t" + std::to_string(i), std::string(4000, 'x') + " word\r\n");
    doc.ReleasePlaceList(list);
    doc.m_strLastSearchWord = "word";
    doc.m_nQueryStartPlace = place;
  }
  ~QueryFrameFixture() {
    frame->Router().SetQuerySheet(nullptr);
    frame.reset();
    SetOpenDocument(nullptr);
  }
  bool Search() {
    if (!driver.Start()) return false;
    return frame->ServeUntil([&] { return driver.Result().has_value(); }, 20000);
  }

  qvtest::TempDir dir;
  std::string folder;
  qvtest::RecordingUi ui;
  CNifDoc doc;
  HeadlessQueryDriver driver{doc};
  std::unique_ptr<HeadlessMainFrame> frame;
  int place = -1;
};

TEST(QueryThread, TheEndNoticeReachesTheDriverThroughTheRouter) {
  QueryFrameFixture q;
  ASSERT_TRUE(q.Search());
  EXPECT_EQ(*q.driver.Result(), 1);
  EXPECT_EQ(q.doc.m_queryResults.size(), 3000u);
  EXPECT_FALSE(q.doc.IsQueryRunning());
}

TEST(QueryThread, ClosingTheDocumentEndsTheSearchFirst) {
  QueryFrameFixture q;
  ASSERT_TRUE(q.driver.Start());
  q.doc.DeleteContents();  // cancels and joins: the thread reads nothing freed
  EXPECT_FALSE(q.doc.IsQueryRunning());
  EXPECT_TRUE(q.doc.m_queryResults.empty());
  // A late end notice finds nothing to take.
  q.frame->ServeUntil([] { return false; }, 50);
  EXPECT_TRUE(q.doc.m_queryResults.empty());
}

TEST(QueryThread, APatrolsDeletionsAreNotRefusedWhileASearchReads) {
  QueryFrameFixture q;
  std::atomic<bool> stop{false};
  std::atomic<int> appended{0};
  std::thread patrol([&] {
    CItemArray* list = q.doc.OpenPlaceListAt(q.place);  // the patrol holds the list
    while (!stop.load()) {
      const int i = Append(*list, "patrol", "posted word\r\n");
      if (i < 0) break;
      ++appended;
      CItemRecord rec;
      rec.m_pList = list;
      rec.m_nIndex = i;
      rec.m_pItem = list->GetAt(i);
      qv::MainFrameChannel().send(
          qv::Message(WM_LINE_REQUEST, q.doc.GetDocumentSerial(), qv::LineRecordRequest{LINE_DELETE_ITEM, &rec}));
    }
    q.doc.ReleasePlaceList(list);
  });
  int searches = 0;
  bool saved = true;
  while (searches < 20) {
    ASSERT_TRUE(q.driver.Start());
    // A save meanwhile writes the hits as they stand: none yet.
    saved = saved && q.doc.SaveArchive(q.folder + "ABC12345.NIF");
    ASSERT_TRUE(q.frame->ServeUntil([&] { return q.driver.Result().has_value(); }, 20000));
    EXPECT_EQ(*q.driver.Result(), 1);
    EXPECT_GE(q.doc.m_queryResults.size(), 3000u);
    ++searches;
  }
  stop = true;
  q.frame->ServeUntil([&] { return false; }, 50);
  // The last send may still wait for the UI thread.
  std::atomic<bool> joined{false};
  std::thread joiner([&] {
    patrol.join();
    joined = true;
  });
  q.frame->ServeUntil([&] { return joined.load(); }, 20000);
  joiner.join();
  EXPECT_TRUE(saved);
  EXPECT_GT(appended.load(), 0);
  CItemArray* list = q.doc.OpenPlaceListAt(q.place);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetCount(), 3001);  // every appended entry was deleted again
  q.doc.ReleasePlaceList(list);
  const std::string refused = CNifDoc::FormatString(1075, "");
  int refusals = 0;
  for (int i = 0; i < q.doc.GetEventCount(); ++i) refusals += q.doc.GetEvent(i)->m_strText == refused;
  EXPECT_EQ(refusals, 0);
}

}  // namespace
