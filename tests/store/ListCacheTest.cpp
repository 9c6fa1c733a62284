/*
 * Tests the document's cache of place lists and of composed documents against real files in a user
 * folder. A place's list is read or created on first opening, shared and counted while held, and
 * saved and dropped at the last release, so the tests pair opens with releases and then look at
 * the files, the cached count and the logged events. Damaged, missing, blocked and unopenable
 * files get cases of their own, as do bad place names and a list held by a second thread. The last
 * test repeats the cycle over ten thousand places.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "DocFixture.h"
#include "platform/File.h"
#include "platform/FrameMessages.h"
#include "store/StoreEvents.h"
#include "store/TemplateLookup.h"

using qvtest::ReadFileBytes;
using qvtest::WriteFileBytes;

namespace {

// The tests share this small place tree; Room3 is tree index 2 and its index file is FABC.MD0.
// Places that a test adds come after the ones built here.
class ListCache : public ::testing::Test {
 protected:
  ListCache() { f.BuildTree(); }
  CItem* Room3() { return f.Place(2); }
  std::string Room3Index() const { return f.UserFile("FABC.MD0"); }

  qvtest::DocFixture f;
};

// A composition stand-in: keeps the bytes of its file.
class FileBytesDoc : public ComposedDocument {
 public:
  // Counts constructions through the caller's counter, so a test can tell a cached document from a
  // newly made one.
  explicit FileBytesDoc(int* made) { ++*made; }
  void OpenFromFile(const std::string& path) override {
    this->path = path;
    bytes = ReadFileBytes(path);
  }
  void SetKind(int k) override { kind = k; }
  void RecountRows() override { ++recounts; }
  std::string path, bytes;
  int kind = 0;
  int recounts = 0;
};

// While it lives no file can be opened: every descriptor is taken.
class NoFreeDescriptors {
 public:
  // Lowers only the soft limit. Descriptors already open go on working, and as the hard limit is
  // untouched the destructor may raise the soft one again.
  NoFreeDescriptors() {
    getrlimit(RLIMIT_NOFILE, &old_);
    rlimit none = old_;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_NOFILE, &none);
  }
  ~NoFreeDescriptors() { setrlimit(RLIMIT_NOFILE, &old_); }

 private:
  rlimit old_{};
};

// The sanitizers' own checks of memory open a pipe: with no descriptor free
// they report the object they could not look at as bad.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerNeedsDescriptors = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test of __has_feature is nested because a compiler that lacks it could not parse the call,
// even behind a defined() in the same condition.
constexpr bool kSanitizerNeedsDescriptors = true;
#else
constexpr bool kSanitizerNeedsDescriptors = false;
#endif
#else
constexpr bool kSanitizerNeedsDescriptors = false;
#endif

}  // namespace

TEST_F(ListCache, OneListIsSharedReleasedSavedAndDeleted) {
  CItemArray* a = f.doc.OpenOrCreatePlaceList(Room3());
  ASSERT_NE(a, nullptr);
  // The list has not been saved yet, so this plain open can succeed only by finding it in the
  // cache; the use count then goes to 2.
  CItemArray* b = f.doc.OpenPlaceList(Room3());
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->m_nUseCount.load(), 2);
  EXPECT_EQ(f.doc.GetCachedListCount(), 1);
  a->AddItemDefaults(0, 7, 0, "ID", "T", KIND_MESSAGE, 0);
  f.doc.ReleasePlaceList(b);
  // One holder is left, so nothing has been written. The release of the last one saves the file
  // and empties the cache.
  EXPECT_FALSE(qv::File::Exists(Room3Index()));
  f.doc.ReleasePlaceList(a);
  EXPECT_EQ(f.doc.GetCachedListCount(), 0);
  ASSERT_TRUE(qv::File::Exists(Room3Index()));
  // The cache is empty by now, so message 7 can only come from the saved file.
  CItemArray* again = f.doc.OpenPlaceList(Room3());
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->FindByNumber(7), -1);
  EXPECT_EQ(again->GetIndexFileName(), "FABC.MD0");
  f.doc.ReleasePlaceList(again);
}

TEST_F(ListCache, AMissingIndexFileGivesNullOrANewListWithItsHead) {
  // A plain open of a place without an index file is an ordinary case: null, and no event in the
  // log.
  EXPECT_EQ(f.doc.OpenPlaceList(Room3()), nullptr);
  EXPECT_EQ(f.doc.GetEventCount(), 0);
  CItemArray* list = f.doc.OpenOrCreatePlaceList(Room3());
  ASSERT_NE(list, nullptr);
  // A new list is not empty: item 0 is its head, with the index file's name as id, the place's
  // title and no parent. Messages added with parent 0 hang under it.
  ASSERT_EQ(list->GetCount(), 1);
  EXPECT_EQ(list->GetId(0), "FABC.MD0");
  EXPECT_EQ(list->GetTitle(0), "ROOM3");
  EXPECT_EQ(list->GetKind(0), KIND_SUBFOLDER);
  EXPECT_EQ(list->GetParent(0), -1);
  EXPECT_EQ(list->m_pPlace, Room3());
  // The main window is told, on its own thread and synchronously.
  ASSERT_EQ(f.router.count(WM_PLACE_LIST_RESET), 1);
  EXPECT_EQ(f.router.seen()[0].value, Room3()->m_nUniqueId);
  f.doc.ReleasePlaceList(list);
}

TEST_F(ListCache, AnUnreadableIndexFileIsKeptAsABackup) {
  WriteFileBytes(Room3Index(), "not an index file");
  // The plain open reports the file but leaves its bytes alone; only the creating open below moves
  // it out of the way.
  EXPECT_EQ(f.doc.OpenPlaceList(Room3()), nullptr);
  EXPECT_TRUE(f.HasEvent(IDS_READ_FAILED, Room3Index()));
  EXPECT_EQ(ReadFileBytes(Room3Index()), "not an index file");

  // The first round leaves ".bad" behind, so the second must pick ".bad2" and not overwrite the
  // earlier backup.
  for (const char* backup : {".bad", ".bad2"}) {
    SCOPED_TRACE(backup);
    WriteFileBytes(Room3Index(), std::string("unreadable ") + backup);
    CItemArray* list = f.doc.OpenOrCreatePlaceList(Room3());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_EQ(ReadFileBytes(Room3Index() + backup), std::string("unreadable ") + backup);
    EXPECT_TRUE(f.HasEvent(IDS_READ_FAILED, Room3Index() + " -> " + Room3Index() + backup));
    EXPECT_EQ(f.doc.GetEvent(f.doc.GetEventCount() - 1)->m_nImage, 15);
    list->AddItemDefaults(0, 1, 0, "ID", "T", KIND_MESSAGE, 0);
    f.doc.ReleasePlaceList(list);
    // The archive format stores the class name, so finding it shows that a real index has taken
    // the place of the unreadable text.
    EXPECT_NE(ReadFileBytes(Room3Index()).find("CItem"), std::string::npos);
  }
}

// A file that cannot be opened is not the same as one with unreadable content. If the creating
// open treated them alike, it would set a good file aside and save an empty list under its name,
// so here it must give null as well.
TEST_F(ListCache, AnIndexFileThatCannotBeOpenedForWantOfDescriptorsIsLeftWhole) {
  if (kSanitizerNeedsDescriptors) GTEST_SKIP() << "the sanitizer build needs free descriptors of its own";
  CItemArray* list = f.doc.OpenOrCreatePlaceList(Room3());
  ASSERT_NE(list, nullptr);
  list->AddItemDefaults(0, 7, 0, "ID", "T", KIND_MESSAGE, 0);
  f.doc.ReleasePlaceList(list);
  const std::string saved = ReadFileBytes(Room3Index());
  {
    // The block ends the shortage before the checks below, which have to read files themselves.
    NoFreeDescriptors none;
    EXPECT_EQ(f.doc.OpenPlaceList(Room3()), nullptr);
    EXPECT_EQ(f.doc.OpenOrCreatePlaceList(Room3()), nullptr) << "an empty list in its place would be saved over it";
  }
  EXPECT_EQ(f.doc.GetCachedListCount(), 0);
  EXPECT_TRUE(f.HasEvent(IDS_READ_FAILED, Room3Index()));
  EXPECT_EQ(f.doc.GetEvent(f.doc.GetEventCount() - 1)->m_nImage, 15);
  EXPECT_EQ(ReadFileBytes(Room3Index()), saved) << "not set aside as unreadable";
  EXPECT_FALSE(qv::File::Exists(Room3Index() + ".bad"));
  list = f.doc.OpenPlaceList(Room3());
  ASSERT_NE(list, nullptr);
  EXPECT_NE(list->FindByNumber(7), -1);
  f.doc.ReleasePlaceList(list);
}

TEST_F(ListCache, SavingWritesAChangedListAndReportsAFailure) {
  CItemArray* list = f.doc.OpenOrCreatePlaceList(Room3());
  ASSERT_NE(list, nullptr);
  f.doc.SavePlaceList(list);
  EXPECT_TRUE(qv::File::Exists(Room3Index()));
  list->AddItemDefaults(0, 1, 0, "ID", "T", KIND_MESSAGE, 0);
  // Only opens of this one path fail, so the event can still be logged and other files are
  // unaffected.
  qv::FileFaults::FailOpens([this](const std::string& p) { return p == Room3Index(); });
  f.doc.SavePlaceList(list);
  EXPECT_TRUE(f.HasEvent(IDS_WRITE_FAILED, Room3Index()));
  // Lifted before the release, which may save the list again.
  qv::FileFaults::Reset();
  f.doc.ReleasePlaceList(list);
}

TEST_F(ListCache, PlaceNamesThatCouldLeaveTheFolderGiveNoList) {
  CItemArray& tree = f.doc.GetPlaceTree();
  struct Case {
    const char* id;
    int number;
  } cases[] = {{"../../x", 1}, {"TOOLONGID", 1}, {"A\tB", 1}, {"FABC", 1144}};
  // The first three are refused for their id: one with path parts, one of nine characters and one
  // with a tab. "FABC" is the id that the rooms above use without trouble, so in the last case it
  // is the number 1144 that has no valid file name.
  for (const auto& c : cases) {
    const int i = tree.AddItemDefaults(1, c.number, 0, c.id, "bad", KIND_CONFERENCE, 0);
    EXPECT_EQ(f.doc.OpenOrCreatePlaceListAt(i), nullptr) << c.id;
    EXPECT_TRUE(f.HasEvent(IDS_BAD_PLACE_NAME, c.id)) << c.id;
  }
  EXPECT_EQ(f.doc.GetCachedListCount(), 0);
  EXPECT_EQ(f.router.count(WM_PLACE_LIST_RESET), 0);
  // Places without files have no list either, and say nothing.
  EXPECT_EQ(f.doc.OpenPlaceListAt(0), nullptr);
  EXPECT_EQ(f.doc.OpenOrCreatePlaceListAt(99), nullptr);
}

TEST_F(ListCache, ARemovedUserFolderOrADirectoryNeverCrashes) {
  // A directory under the index file's name can be neither read nor written. The creating open
  // still gives a usable list and leaves the directory where it is, and the failure is reported
  // again when the release tries to save.
  std::filesystem::create_directory(Room3Index());
  EXPECT_EQ(f.doc.OpenPlaceList(Room3()), nullptr);
  EXPECT_TRUE(f.HasEvent(IDS_READ_FAILED, Room3Index()));
  CItemArray* list = f.doc.OpenOrCreatePlaceList(Room3());
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(qv::File::IsDirectory(Room3Index()));
  f.doc.ReleasePlaceList(list);
  EXPECT_TRUE(f.HasEvent(IDS_WRITE_FAILED, Room3Index()));

  // With the whole folder gone the list still opens in memory, but a body has nowhere to go: the
  // append returns -1 and shows one message box, and the release logs the failed save.
  std::filesystem::remove_all(f.folder);
  list = f.doc.OpenOrCreatePlaceListAt(3);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(qvtest::AppendWithBody(*list, 1, "body\r\n"), -1);
  EXPECT_TRUE(f.ui.boxes().size() == 1);
  f.doc.ReleasePlaceList(list);
  EXPECT_TRUE(f.HasEvent(IDS_WRITE_FAILED, f.UserFile("FABC.ME0")));
}

TEST_F(ListCache, TheTemplateLookupsUseTheTemplatesPlace) {
  CItemArray& tree = f.doc.GetPlaceTree();
  // The templates place is tree index 4.
  ASSERT_EQ(tree.AddItemDefaults(0, 0, 0, "~MSGTMPL", "templates", KIND_TEMPLATE_PLACE, 0), 4);
  CItemArray* templates = f.doc.OpenOrCreatePlaceListAt(4);
  ASSERT_NE(templates, nullptr);
  const int t1 = templates->AddItemDefaults(0, 12, 0, "", "A", KIND_TEMPLATE, 0);
  const int t2 = templates->AddItemDefaults(0, 30, 0, "", "B", KIND_TEMPLATE, 0);
  templates->SetExtra(t2, 14);
  EXPECT_EQ(FindTemplateIndex(30), t2);
  // A combo index is one higher than the template's index in the list, in both directions.
  EXPECT_EQ(TemplateNumberAtComboIndex(t1 + 1), 12);
  EXPECT_EQ(ComboIndexOfTemplateNumber(30), t2 + 1);

  int made = 0;
  f.doc.SetComposedDocumentFactory([&made] { return std::make_unique<FileBytesDoc>(&made); });
  WriteFileBytes(f.UserFile("~T000030.MSG"), "template text");
  int extra = -1;
  auto* doc = static_cast<FileBytesDoc*>(f.doc.GetTemplateDoc(30, &extra));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(extra, 14);
  EXPECT_EQ(doc->bytes, "template text");
  // Number 0 and an unknown number both give null. The extra value is reset to 0, not left at 14,
  // and no document is built, so the count of made documents stays at 1.
  EXPECT_EQ(f.doc.GetTemplateDoc(0, &extra), nullptr);
  EXPECT_EQ(extra, 0);
  EXPECT_EQ(f.doc.GetTemplateDoc(99, &extra), nullptr);
  EXPECT_EQ(made, 1);
  f.doc.ReleasePlaceList(templates);
  // The lookups open the templates list for themselves; a count of 0 after the test's single
  // release shows that they also let go of it.
  EXPECT_EQ(f.doc.GetCachedListCount(), 0);
}

// 65537 is 0x10001, whose low 16 bits are 1, so a cache key cut to 16 bits would hand out document
// 1 for it. Templates use "~T" files and the other kinds here "~C" files, so number 1 exists once
// in each group.
TEST_F(ListCache, CompositionsAreCachedByTheirWholeNumber) {
  int made = 0;
  f.doc.SetComposedDocumentFactory([&made] { return std::make_unique<FileBytesDoc>(&made); });
  WriteFileBytes(f.UserFile("~C000001.MSG"), "one");
  WriteFileBytes(f.UserFile("~C065537.MSG"), "65537");
  WriteFileBytes(f.UserFile("~T000001.MSG"), "template one");
  auto* c1 = static_cast<FileBytesDoc*>(f.doc.OpenComposedDoc(1, KIND_POST_TO_SEND));
  auto* c65537 = static_cast<FileBytesDoc*>(f.doc.OpenComposedDoc(65537, KIND_MAIL_TO_SEND));
  auto* t1 = static_cast<FileBytesDoc*>(f.doc.OpenComposedDoc(1, KIND_TEMPLATE));
  ASSERT_TRUE(c1 && c65537 && t1);
  EXPECT_NE(c1, c65537);
  EXPECT_EQ(c1->bytes, "one");
  EXPECT_EQ(c65537->bytes, "65537");
  EXPECT_EQ(t1->bytes, "template one");
  // The kind matters only as template or not: asking for number 1 as an upload finds the document
  // opened as a post, and nothing new is made.
  EXPECT_EQ(f.doc.OpenComposedDoc(1, KIND_UPLOAD), c1);
  EXPECT_EQ(made, 3);
  // A missing file gives an empty document.
  auto* missing = static_cast<FileBytesDoc*>(f.doc.OpenComposedDoc(5, KIND_POST_TO_SEND));
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->bytes, "");

  // The result tells whether a cached document was dropped, not whether a file was removed; number
  // 2 below gives false although its file goes.
  EXPECT_TRUE(f.doc.DeleteComposedDoc(1, KIND_POST_TO_SEND));
  EXPECT_FALSE(qv::File::Exists(f.UserFile("~C000001.MSG")));
  EXPECT_TRUE(qv::File::Exists(f.UserFile("~T000001.MSG")));
  // Never opened: the file goes all the same.
  WriteFileBytes(f.UserFile("~C000002.MSG"), "two");
  EXPECT_FALSE(f.doc.DeleteComposedDoc(2, KIND_POST_TO_SEND));
  EXPECT_FALSE(qv::File::Exists(f.UserFile("~C000002.MSG")));
}

TEST_F(ListCache, DiscardingEmptiesThePlace) {
  CItemArray* list = f.doc.OpenOrCreatePlaceList(Room3());
  ASSERT_NE(list, nullptr);
  const int e = qvtest::AppendWithBody(*list, 1, "body\r\n");
  list->SetMark(e);
  list->SetReservation(e, ENTRY_RSV_READ);
  list->CloseDataFile();
  f.doc.SavePlaceList(list);
  // Makes sure that at least one of the flags is set beforehand, as the check that they are
  // cleared would otherwise prove nothing.
  ASSERT_TRUE(Room3()->GetFlags() & (PLACE_HAS_UNREAD | PLACE_HAS_MARKED | PLACE_HAS_PENDING));
  f.view.hints.clear();
  // Discarding also ends the caller's hold: the cached count is 0 below without a release, so the
  // pointer must not be used or released afterwards.
  f.doc.DiscardPlaceMessages(list);
  EXPECT_EQ(Room3()->GetFlags() & (PLACE_HAS_UNREAD | PLACE_HAS_MARKED | PLACE_HAS_PENDING | PLACE_HAS_OUTGOING), 0u);
  EXPECT_FALSE(qv::File::Exists(Room3Index()));
  EXPECT_FALSE(qv::File::Exists(f.UserFile("FABC.ND0")));
  EXPECT_EQ(f.doc.GetCachedListCount(), 0);
  // Views get a begin and an end around the change, the first naming the place, so that they can
  // let go of its items in time.
  ASSERT_EQ(f.view.hints.size(), 2u);
  EXPECT_EQ(f.view.hints[0].hint, HINT_PLACE_REBUILD_BEGIN);
  EXPECT_EQ(std::get<HintPlace>(f.view.hints[0].object).place, Room3());
  EXPECT_EQ(f.view.hints[1].hint, HINT_PLACE_REBUILD_END);
}

TEST_F(ListCache, StructuralChangesAreRefusedWhileAnotherThreadHoldsTheList) {
  CItemArray* list = f.doc.OpenOrCreatePlaceList(Room3());
  ASSERT_NE(list, nullptr);
  const int e = list->AddItemDefaults(0, 1, 0, "ID", "T", KIND_MESSAGE, 0);
  const int g = list->AddItemDefaults(0, 2, 0, "ID", "T", KIND_MESSAGE, 0);
  CItemArray* held = nullptr;
  // The thread ends without releasing, and its hold stays. Holds of another thread block
  // structural changes, while those of the calling thread do not.
  std::thread other([&] { held = f.doc.OpenPlaceList(Room3()); });
  other.join();
  ASSERT_EQ(held, list);
  EXPECT_FALSE(list->DeleteItem(e));
  EXPECT_FALSE(list->MoveItem(g, e));
  EXPECT_FALSE(list->RemoveAll());
  // When refused, discarding leaves the caller's hold in place, unlike a discard that goes
  // through, so the release at the end is still needed.
  f.doc.DiscardPlaceMessages(list);
  EXPECT_EQ(list->GetCount(), 3);
  EXPECT_EQ(f.doc.GetCachedListCount(), 1);
  // One beep for each refused call: delete, move, remove all and discard. The three items are the
  // head and the two messages.
  EXPECT_EQ(f.ui.beeps(), 4);
  EXPECT_TRUE(f.HasEvent(IDS_NOT_DURING_PATROL));
  // Once the other thread lets go, the change goes through.
  std::thread([&] { f.doc.ReleasePlaceList(held); }).join();
  EXPECT_TRUE(list->DeleteItem(e));
  f.doc.ReleasePlaceList(list);
}

TEST_F(ListCache, RecountCompositionsBreaksEveryCachedDocumentAgain) {
  int made = 0;
  f.doc.SetComposedDocumentFactory([&made] { return std::make_unique<FileBytesDoc>(&made); });
  auto* c = static_cast<FileBytesDoc*>(f.doc.OpenComposedDoc(1, KIND_POST_TO_SEND));
  auto* t = static_cast<FileBytesDoc*>(f.doc.OpenComposedDoc(1, KIND_TEMPLATE));
  ASSERT_TRUE(c && t);
  // The factory makes documents without a kind, so these values must have come through SetKind.
  EXPECT_EQ(c->kind, KIND_POST_TO_SEND) << "the cache tells a document what it holds";
  EXPECT_EQ(t->kind, KIND_TEMPLATE);
  f.doc.RecountCompositions();
  EXPECT_EQ(c->recounts, 1);
  EXPECT_EQ(t->recounts, 1);
}

TEST_F(ListCache, EditorSettingsAreReplacedWholeAndNormalised) {
  EditorSettings s = f.doc.m_editor;
  s.tabSpace = 0;  // would divide by zero in the tab stops
  s.marginNormal = 200;
  s.faceMarks = {"x", "(^^)"};
  f.doc.SetEditorSettings(s);
  const auto snapshot = f.doc.GetEditorSettings();
  // Values out of range are pulled to the nearest limit, 0 to 1 and 200 to 79, and the face mark
  // "x" is dropped from the list.
  EXPECT_EQ(snapshot->tabSpace, 1);
  EXPECT_EQ(snapshot->marginNormal, 79);
  EXPECT_EQ(snapshot->faceMarks, std::vector<std::string>{"(^^)"});
  EXPECT_EQ(f.doc.GetTabSpace(), 1);
  EXPECT_EQ(CurrentEditorSettings()->marginNormal, 79) << "the open document's set is the current one";
  // The current settings live outside the fixture, so the defaults are put back for the tests that
  // run after this one.
  SetCurrentEditorSettings(DefaultEditorSettings());
}

// Ten thousand places, ten forums of a thousand rooms each, whose index
// files are there (written here without syncing each to the disk).
TEST(ListCacheScale, TenThousandListsOpenInTurnAndTwoThousandAtOnce) {
  qvtest::DocFixture f;
  CItemArray& tree = f.doc.GetPlaceTree();
  tree.AddItemDefaults(-1, 0, 0, "", "NIFTY-Serve", KIND_ROOT, 0);
  std::vector<int> rooms;
  for (int forum = 0; forum < 10; ++forum) {
    const std::string id = "FS0" + std::to_string(forum);
    const int folder = tree.AddItemDefaults(0, 0, 0, id.c_str(), "CONF", KIND_CONFERENCE_FOLDER, 0);
    for (int n = 1; n <= 1000; ++n) {
      rooms.push_back(tree.AddItemDefaults(folder, n, 0, id.c_str(), "ROOM", KIND_CONFERENCE, 0));
      std::string key;
      ASSERT_TRUE(CNifDoc::MakeIndexFileName(&key, id, KIND_CONFERENCE, n));
      CItemArray list;
      list.AddItemDefaults(-1, 0, 0, key.c_str(), "ROOM", KIND_SUBFOLDER, 0);
      // The message number is the room's running number over all forums. The room at position 1500
      // holds message 1501, so a list read from the wrong file is noticed.
      list.AddItemDefaults(0, static_cast<int>(rooms.size()), 0, "ID", "T", KIND_MESSAGE, 0);
      std::string bytes;
      qv::CArchive ar(&bytes);
      list.Serialize(ar);
      // Closing flushes the archive; the string is complete only after this.
      ar.Close();
      WriteFileBytes(f.UserFile(key), bytes);
    }
  }
  // Held and released in turn, each opened for writing (which sweeps its
  // leftovers) and read from its file.
  for (size_t i = 0; i < rooms.size(); ++i) {
    CItemArray* list = f.doc.OpenOrCreatePlaceListAt(rooms[i]);
    ASSERT_NE(list, nullptr) << "room " << i;
    ASSERT_NE(list->FindByNumber(static_cast<int>(i) + 1), -1) << "room " << i;
    f.doc.ReleasePlaceList(list);
  }
  EXPECT_EQ(f.doc.GetCachedListCount(), 0);
  EXPECT_EQ(f.doc.GetEventCount(), 0) << f.EventTexts().front();
  // Two thousand held at once.
  std::vector<CItemArray*> held;
  for (size_t i = 0; i < 2000; ++i) {
    // A stride of 5 takes 2000 of the 10000 rooms, spread over all ten forums.
    CItemArray* list = f.doc.OpenPlaceListAt(rooms[i * 5]);
    ASSERT_NE(list, nullptr) << "room " << i * 5;
    EXPECT_NE(list->FindByNumber(static_cast<int>(i * 5) + 1), -1);
    held.push_back(list);
  }
  EXPECT_EQ(f.doc.GetCachedListCount(), 2000);
  for (CItemArray* list : held) f.doc.ReleasePlaceList(list);
  EXPECT_EQ(f.doc.GetCachedListCount(), 0);
  EXPECT_EQ(f.doc.GetEventCount(), 0);
}
