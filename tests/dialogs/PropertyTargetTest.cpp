/*
 * Drives a CPropertyTarget over one newly reserved mail in a temporary user folder and compares
 * the outcome with the place list itself. Show binds the target to an entry, the setters write
 * through it, and Resolve gives the entry's present index or -1 once it is gone. Successful writes
 * are also checked by the notices they post, which a channel collects without delivering. The
 * fixture keeps the list open from SetUp to TearDown, so the tests can read back through list_
 * what the target wrote.
 */
#include "dialogs/core/PropertyTarget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/File.h"
#include "platform/FrameMessages.h"
#include "platform/Message.h"
#include "platform/UiChannel.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"
#include "store/NifDoc.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"

namespace {

using qvtest::Sjis;

// Keeps what is posted; nothing is run.
class RecordingChannel final : public qv::UiChannel {
 public:
  intptr_t send(qv::Message) override { return 0; }
  void post(qv::PostedMessage message) override { posted.push_back(std::move(message)); }
  // Returns at once without calling the predicate, so nothing is served while a caller would wait.
  bool ServeWhile(const std::function<bool()>&, std::chrono::milliseconds) override { return false; }
  void Wake() override {}
  bool IsOwnerThread() const override { return true; }
  std::vector<qv::PostedMessage> posted;
};

class PropertyTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = dir_.path() + "/ABC12345/";
    qv::File::CreateFolder(folder);
    doc_.SetUserFolder(folder);
    doc_.DeleteContents();
    doc_.SetFirstRunDefaults("secret12");
    CNifDoc::NewMailRequest mail;
    mail.destinations = "ABC00001";
    mail.title = "subject";
    index_ = doc_.ReserveNewMail(mail);
    list_ = doc_.OpenPlaceListAt(3);
    ASSERT_NE(list_, nullptr);
    ASSERT_GE(index_, 0);
  }
  void TearDown() override {
    // TearDown also runs when an ASSERT in SetUp has failed, so list_ may still be null here.
    if (list_) doc_.ReleasePlaceList(list_);
  }
  // Built anew on each call, so item pointer and index always come from the list as it stands and
  // agree with each other.
  CItemRecord Request() const {
    CItemRecord request;
    request.m_pList = list_;
    request.m_pItem = list_->GetAt(index_);
    request.m_nIndex = index_;
    request.m_nMode = 1;
    return request;
  }

  qvtest::TempDir dir_;
  qvtest::RecordingUi ui_;
  CNifDoc doc_;
  RecordingChannel channel_;
  CItemArray* list_ = nullptr;
  int index_ = -1;
};

TEST_F(PropertyTargetTest, WritesLandAtTheirWidthsAndPostTheirNotices) {
  CPropertyTarget target(&doc_, &channel_);
  ASSERT_TRUE(target.Show(Request(), nullptr));
  EXPECT_EQ(target.Kind(), -6);
  // Cleared first, so that the flag found set further down can come only from the writes of this
  // test.
  list_->m_bDirty = FALSE;
  // 21 kanji: 42 bytes; an outgoing title keeps 40, whole pairs only.
  std::string kanji;
  for (int i = 0; i < 21; ++i) kanji += Sjis("漢");
  ASSERT_TRUE(target.SetTitle(kanji));
  EXPECT_EQ(list_->GetTitle(index_), kanji.substr(0, 40));
  EXPECT_TRUE(list_->m_bDirty);
  // "a" then kanji: the 9-byte key keeps 7 bytes rather than half a pair.
  ASSERT_TRUE(target.SetKey("a" + kanji));
  // One byte for the letter and three pairs make 7; an eighth byte would be the lead half of the
  // fourth pair.
  EXPECT_EQ(list_->GetKey(index_), "a" + kanji.substr(0, 6));
  ASSERT_TRUE(target.SetName("a" + kanji));
  // 1 + 19 x 2 = 39 bytes: the 40th would again split a pair.
  EXPECT_EQ(list_->GetName(index_).size(), 39u);
  ASSERT_TRUE(target.SetReservation(0));
  // One notice for each of the four writes, in call order: title, key, name, reservation. A key
  // edit is announced as a content change, a reservation as a state change.
  ASSERT_EQ(channel_.posted.size(), 4u);
  const UINT codes[] = {WM_ENTRY_EDITED, WM_ENTRY_CONTENT_EDITED, WM_ENTRY_EDITED, WM_ENTRY_STATE_EDITED};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(channel_.posted[i].code, codes[i]);
    const auto& ref = std::get<qv::EntryRef>(channel_.posted[i].payload);
    EXPECT_EQ(ref.index, index_);
    EXPECT_EQ(ref.placeUid, list_->m_pPlace->m_nUniqueId);
    EXPECT_EQ(ref.entryUid, list_->GetUniqueId(index_));
  }
}

TEST_F(PropertyTargetTest, AGoneEntryTakesNoWrite) {
  CPropertyTarget target(&doc_, &channel_);
  CItemRecord stale = Request();
  // The item pointer stays valid and only the index is wrong, so the refusal rests on the list not
  // holding that index.
  stale.m_nIndex = index_ + 100;
  EXPECT_FALSE(target.Show(stale, nullptr)) << "a request its list does not hold";
  stale = Request();
  stale.m_nMode = 5;
  EXPECT_FALSE(target.Show(stale, nullptr));

  ASSERT_TRUE(target.Show(Request(), nullptr));
  const int count = list_->GetCount();
  target.Clear();
  ASSERT_TRUE(target.Show(Request(), nullptr));
  // Deleted while shown (the UI thread holds the list, so this thread may).
  ASSERT_TRUE(list_->DeleteItem(index_));
  EXPECT_EQ(target.Resolve(), -1);
  EXPECT_FALSE(target.SetTitle("new"));
  EXPECT_FALSE(target.SetReservation(1));
  EXPECT_TRUE(channel_.posted.empty());
  EXPECT_EQ(list_->GetCount(), count - 1);
  // A refused write must not land on a neighbour that has taken over the freed index either.
  for (int i = 0; i < list_->GetCount(); ++i) EXPECT_NE(list_->GetTitle(i), "new");
}

TEST_F(PropertyTargetTest, TitlesWrittenWhileAnotherThreadAppends) {
  CPropertyTarget target(&doc_, &channel_);
  ASSERT_TRUE(target.Show(Request(), nullptr));
  std::atomic<bool> stop{false};
  std::thread patrol([&] {
    // The thread opens and releases the list on its own account, leaving the fixture's hold on
    // list_ untouched.
    CItemArray* list = doc_.OpenPlaceListAt(3);
    for (int i = 0; i < 2000 && !stop; ++i) {
      list->AddItemDefaults(0, 1000 + i, 0, "ABC00002", "appended", -13, 1);
    }
    doc_.ReleasePlaceList(list);
  });
  // Both titles fill the whole 40 bytes and share no letter, so a read that caught half of a write
  // would match neither.
  const std::string a(40, 'a');
  const std::string b(40, 'b');
  for (int i = 0; i < 2000; ++i) {
    ASSERT_TRUE(target.SetTitle(i % 2 ? a : b));
    const std::string title = list_->GetTitle(target.Resolve());
    ASSERT_TRUE(title == a || title == b) << title;
  }
  stop = true;
  patrol.join();
  // The other thread only appends, so the entry shown keeps its index however many entries were
  // added.
  EXPECT_EQ(target.Resolve(), index_);
}

}  // namespace
