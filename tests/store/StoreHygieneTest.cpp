// What a crash leaves in a user folder: the temporary files of saves cut
// short go at the next open of the store (and of a list for writing), while a
// save still running in another process keeps its file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "DocFixture.h"
#include "UserStoreHarness.h"
#include "platform/AbandonedFiles.h"
#include "platform/File.h"
#include "store/StoreEvents.h"
#include "store/UserIdPath.h"

namespace {

using qvtest::UserStoreHarness;

// The index in the place tree of the list whose files are named MAIL.
constexpr int kReceivedMail = 2;

// The password must match the store's; a test that wants a refusal overwrites it.
CNifDoc::OpenRequest Request(const UserStoreHarness& h) {
  CNifDoc::OpenRequest r;
  r.dataFolder = h.dataFolder;
  r.password = "Secret-1";
  return r;
}

// Selects by the form of the name alone, so it also lists files of that form that do not belong to
// the store.
std::vector<std::string> TempFilesIn(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (qv::AtomicTempTarget(name)) found.push_back(name);
  }
  return found;
}

}  // namespace

// The sweep has to weigh three things: the form of the name, whether the target is a file of the
// store, and whether a writer still has the file open.
TEST(AbandonedSaves, LeftoversOfEveryKindGoAtTheNextOpenAndALiveWriterKeepsItsFile) {
  UserStoreHarness h;
  {
    // This first open makes the store, and the document is gone at the end of the block, before
    // the leftovers are planted.
    auto doc = h.NewDoc();
    auto request = Request(h);
    ASSERT_TRUE(doc->OpenUserStore(h.path, request)) << h.LastBox();
  }
  // A temporary name is a dot, the target's name, another dot and six characters.
  const std::string leftovers[] = {
      ".ABC12345.NIF.a1B2c3",  // the archive
      ".MAIL.SA0.b2C3d4",      // an index file
      ".MAIL.TA0.c3D4e5",      // a body file
      ".MAIL.SA0.new.d4E5f6",  // the index file of a compaction
      ".~C000001.MSG.e5F6g7",  // a composition
      "..MF0.f6G7h8",          // a place filed under an empty id
  };
  // The first has the right form but a target that is not the store's, the second lacks the
  // leading dot, and the third ends in four characters instead of six.
  const std::string others[] = {".notes.txt.a1B2c3", "MAIL.SA0.a1B2c3", ".ABC12345.lock"};
  for (const std::string& name : leftovers) qvtest::WriteFileBytes(h.folder + "/" + name, "half a save");
  for (const std::string& name : others) qvtest::WriteFileBytes(h.folder + "/" + name, "not a save of ours");
  qv::AtomicFile live;
  // The text goes to a temporary file beside the target until Commit. Its name looks just like a
  // leftover's, so the name cannot tell the sweep to spare it.
  ASSERT_TRUE(live.Open(h.folder + "/FABC.MD0"));
  live.file().Write("live", 4);

  {
    auto refused = h.NewDoc();
    auto wrong = Request(h);
    wrong.password = "Wrong-1";
    EXPECT_FALSE(refused->OpenUserStore(h.path, wrong));
    // The two added to the six leftovers are the live writer's file and .notes.txt.a1B2c3. The
    // sweep must therefore come after the password check.
    EXPECT_EQ(TempFilesIn(h.folder).size(), std::size(leftovers) + 2) << "a refused open touches nothing";
  }
  auto doc = h.NewDoc();
  auto request = Request(h);
  ASSERT_TRUE(doc->OpenUserStore(h.path, request)) << h.LastBox();
  std::vector<std::string> left = TempFilesIn(h.folder);
  // A directory is listed in no fixed order. Sorted by bytes, the capital F comes before the small
  // n.
  std::sort(left.begin(), left.end());
  ASSERT_EQ(left.size(), 2u) << "the open writer's file and the one that is not the store's";
  EXPECT_TRUE(left[0].starts_with(".FABC.MD0.")) << left[0];
  EXPECT_EQ(left[1], ".notes.txt.a1B2c3");
  for (const std::string& name : others) EXPECT_TRUE(qv::File::Exists(h.folder + "/" + name)) << name;
  // Commit can still put the text in place, which shows that the sweep left the writer's file
  // usable.
  live.Commit();
  EXPECT_EQ(qvtest::ReadFileBytes(h.folder + "/FABC.MD0"), "live");

  // A list opened for writing sweeps its own files' leftovers.
  qvtest::WriteFileBytes(h.folder + "/.MAIL.SA0.g7H8i9", "half an index");
  // The store is already open, so the sweep made at its opening cannot take these two; opening the
  // list has to.
  qvtest::WriteFileBytes(h.folder + "/.MAIL.TA0.h8I9j0", "half a body");
  CItemArray* list = doc->OpenOrCreatePlaceListAt(kReceivedMail);
  ASSERT_NE(list, nullptr);
  doc->ReleasePlaceList(list);
  EXPECT_EQ(TempFilesIn(h.folder), std::vector<std::string>{".notes.txt.a1B2c3"});
}

// A child process saves without pause and is killed at a random moment. The parent then opens the
// store again, which must succeed, clear the temporary files and lose no entry that an earlier
// trial had already found.
TEST(AbandonedSaves, SavesKilledAtRandomLeaveNoTemporaryFileAfterTheNextOpen) {
  UserStoreHarness h;
  {
    auto doc = h.NewDoc();
    auto request = Request(h);
    ASSERT_TRUE(doc->OpenUserStore(h.path, request)) << h.LastBox();
  }
  // The fixed seed repeats the delays, though not where in a save the kill falls.
  std::mt19937 random(20);
  // From 0.5 to 25 milliseconds, so that some children may die while still opening the store and
  // others in the middle of saving.
  std::uniform_int_distribution<int> delayUs(500, 25000);
  int entries = 0, killedWithLeftovers = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int trials = 0;
  // Ends after 200 trials or three seconds, whichever comes first.
  for (; trials < 200 && std::chrono::steady_clock::now() < end; ++trials) {
    // The child must not come back into the test code: it would run the remaining trials itself
    // and destroy its copy of the harness.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Saves without end: new entries in a list, then the whole store.
      auto doc = h.NewDoc();
      auto request = Request(h);
      // _exit leaves without running destructors or exit handlers, which belong to the parent's
      // test run.
      if (!doc->OpenUserStore(h.path, request)) _exit(1);
      for (int n = 1;; ++n) {
        CItemArray* list = doc->OpenOrCreatePlaceListAt(kReceivedMail);
        qvtest::AppendWithBody(*list, n, "body " + std::to_string(n) + "\r\n", KIND_RECEIVED_MAIL);
        doc->SavePlaceList(list);
        doc->ReleasePlaceList(list);
        doc->OnSaveDocument(h.path);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    kill(pid, SIGKILL);
    int status = 0;
    // Waits until the child is really gone. Before that its files could still be open, and the
    // next open would have to treat them as a live writer's.
    waitpid(pid, &status, 0);
    // Counted before the next open, which removes them.
    if (!TempFilesIn(h.folder).empty()) ++killedWithLeftovers;

    auto doc = h.NewDoc();
    auto request = Request(h);
    ASSERT_TRUE(doc->OpenUserStore(h.path, request)) << "trial " << trials << ": " << h.LastBox();
    EXPECT_EQ(TempFilesIn(h.folder), std::vector<std::string>{}) << "trial " << trials;
    // There may be no list yet if the children so far died before making one.
    if (CItemArray* list = doc->OpenPlaceListAt(kReceivedMail)) {
      // The list's head is counted too, hence the minus one. The child may have saved more entries
      // since the last trial, so the number may grow but not shrink.
      EXPECT_GE(list->GetCount() - 1, entries) << "a saved entry was lost in trial " << trials;
      entries = list->GetCount() - 1;
      doc->ReleasePlaceList(list);
    }
  }
  // Guards against a run so slow that it proves little.
  EXPECT_GT(trials, 10);
  // Not asserted: how often a kill lands inside a save depends on the machine.
  RecordProperty("killed_with_leftovers", killedWithLeftovers);
}

// The ID becomes both a folder and a file name, so it is checked before a path is built. The two
// NUL cases pass their length of 8 explicitly, since a plain literal would end at the NUL, and so
// they have the right length and fail on their content. Literals are split where the next
// character would otherwise be read as part of the escape.
TEST(UserIdPath, OnlyTheServiceFormBecomesAPathAndAlwaysInCapitals) {
  struct Case {
    const char* fault;
    std::string text;
    const char* path;  // nullptr: refused
  } cases[] = {
      {"the plain form", "ABC12345", "/d/ABC12345/ABC12345.NIF"},
      {"lower case would make a second folder for the same user", "abc12345", "/d/ABC12345/ABC12345.NIF"},
      {"a parent step leaves the data folder", "../ABC12345", nullptr},
      {"a separator makes a folder of its own", "ABC/1234", nullptr},
      {"an empty ID names the data folder itself", "", nullptr},
      {"an over-long ID", "ABC123456", nullptr},
      {"a NUL cuts the path short", std::string("ABC1234\0", 8), nullptr},
      {"a NUL in the middle",
       std::string("ABC\0"
                   "1234",
                   8),
       nullptr},
      {"a two-byte character",
       "\x82\xa0"
       "C12345",
       nullptr},
      {"a lone lead byte", "ABC1234\x81", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    const std::optional<std::string> path = UserArchivePath("/d/", c.text);
    if (c.path) {
      ASSERT_TRUE(path.has_value());
      EXPECT_EQ(*path, c.path);
    } else {
      // The text behind the check is evaluated only when the check fails, and then there is a path
      // to print.
      EXPECT_FALSE(path.has_value()) << *path;
    }
  }
}

// The last path leads to the right file once its parent step is resolved and is refused all the
// same: the path must have the expected form as written.
TEST(UserIdPath, AnOpenOfAPathOutsideTheDataFolderIsRefusedAndCreatesNothing) {
  const char* const paths[] = {
      "/../ABC12345/ABC12345.NIF",   // beside the data folder
      "/sub/ABC12345/ABC12345.NIF",  // a folder deeper down
      "/XYZ99999/ABC12345.NIF",      // another user's folder
      "/ABC12345/../ABC12345/ABC12345.NIF",
  };
  for (const char* tail : paths) {
    SCOPED_TRACE(tail);
    UserStoreHarness h;
    // The folder exists, so the second path is not refused merely because its parent is missing.
    std::filesystem::create_directory(h.dataFolder + "/sub");
    auto doc = h.NewDoc();
    auto request = Request(h);
    EXPECT_FALSE(doc->OpenUserStore(h.dataFolder + tail, request));
    EXPECT_EQ(h.BoxCount(), 1u);
    std::vector<std::string> made;
    // Searches from the harness's top folder, so that a folder made beside the data folder is
    // found as well.
    for (const auto& e : std::filesystem::recursive_directory_iterator(h.dir.path()))
      if (e.path().filename().string().find("12345") != std::string::npos) made.push_back(e.path().string());
    EXPECT_EQ(made, std::vector<std::string>{});
  }
}

// An id that would be cut when stored could end up naming another place's files. It is therefore
// refused beforehand, both for a new place and for a new name.
TEST(PlaceIds, InsertAndRenameRefuseAnIdThePlaceRecordWouldCut) {
  qvtest::DocFixture f;
  f.BuildTree();  // 1 = the conference folder of FABC, 2 and 3 its rooms
  // Takes the id "AB", which is what "AB" with a trailing lead byte would be cut to.
  ASSERT_GT(f.doc.InsertPlace(0, "AB", "AB", KIND_FORUM, ""), 0);
  struct Case {
    const char* fault;
    std::string id;
    int kind;
    bool taken;
  } cases[] = {
      {"a lone lead byte is cut to an empty id, the hidden file .0A0", "\x81", KIND_FORUM, false},
      {"a trailing lead byte is cut to another place's id", "AB\x81", KIND_FORUM, false},
      {"a NUL cuts the id to its first part", std::string("X\0Y", 3), KIND_FORUM, false},
      {"an id longer than the field", "ABCDEFGHIJKLMN", KIND_CONFERENCE, false},
      {"a plain id", "FXYZ", KIND_FORUM, true},
      {"a two-byte character kept whole", "\x82\xa0", KIND_PATIO, true},
      {"a folder without an id", "", KIND_FOLDER, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // Taken before the insert to show that a refusal adds no place.
    const int count = f.doc.GetPlaceCount();
    const int index = f.doc.InsertPlace(0, c.id, "T", c.kind, "");
    if (c.taken) {
      ASSERT_GT(index, 0);
      EXPECT_EQ(f.doc.GetPlaceId(index), c.id);
    } else {
      EXPECT_EQ(index, -1);
      EXPECT_EQ(f.doc.GetPlaceCount(), count);
    }
    if (c.taken || c.kind == KIND_FOLDER) continue;
    // The same id as the new name of a room, and of a folder.
    for (int place : {2, 1}) {
      // Place 2 is a room and place 1 its folder. A refused name leaves the id FABC in both cases
      // and raises an event that carries the rejected id.
      f.doc.RenamePlaceFiles(place, c.id);
      EXPECT_EQ(f.doc.GetPlaceId(place), "FABC");
      EXPECT_TRUE(f.HasEvent(IDS_BAD_PLACE_NAME, std::string(c.id)));
    }
  }
}

// Two places with one id would share their files. On loading, the first in the tree keeps the id;
// the later forum and the patio with an empty id each get a fresh one, and the tree is then
// stable.
TEST(PlaceIds, ALoadedTreeWhosePlacesShareFilesGivesTheLaterOnesFreshIds) {
  UserStoreHarness h;
  {
    auto doc = h.NewDoc();
    auto request = Request(h);
    ASSERT_TRUE(doc->OpenUserStore(h.path, request)) << h.LastBox();
    // Places as an older program stored them after cutting their ids.
    CItemArray& tree = doc->GetPlaceTree();
    const int forums = 5;
    // The places go straight into the tree, because InsertPlace would refuse the ids they once
    // had.
    const int fabc = tree.AddForum(forums, "FABC", "ABC");
    const int cutAbc = tree.AddForum(forums, "FABC", "ABC CUT");                         // "FABC\x81" once
    const int hidden = tree.AddItemDefaults(forums, 0, 0, "", "HIDDEN", KIND_PATIO, 0);  // "\x81" once
    ASSERT_EQ(doc->GetPlaceItem(fabc + 1)->m_nKind, KIND_FORUM_NOTICES);
    // The first forum's notices have files; the hidden patio an index file
    // (a body file was never made under a hidden name).
    CItemArray* list = doc->OpenOrCreatePlaceListAt(fabc + 1);
    ASSERT_NE(list, nullptr);
    qvtest::AppendWithBody(*list, 1, "notice\r\n");
    // The body file is closed before the list is given back.
    list->CloseDataFile();
    doc->ReleasePlaceList(list);
    list = doc->OpenOrCreatePlaceListAt(hidden);
    ASSERT_NE(list, nullptr);
    list->AddItemDefaults(0, 7, 0, "ABC12345", "kept entry", KIND_MESSAGE, 0);
    doc->ReleasePlaceList(list);
    ASSERT_TRUE(qv::File::Exists(h.folder + "/.CA0"));
    ASSERT_TRUE(qv::File::Exists(h.folder + "/FABC.IA0"));
    ASSERT_TRUE(doc->OnSaveDocument(h.path));
    // A forum takes five places, itself and four below it, so the second starts five after the
    // first.
    ASSERT_EQ(cutAbc, fabc + 5);
  }
  auto doc = h.NewDoc();
  auto request = Request(h);
  ASSERT_TRUE(doc->OpenUserStore(h.path, request)) << h.LastBox();
  // The indexes are the same after loading: 14, then 14 + 5 = 19, then 19 + 5 = 24. The title
  // check below confirms it.
  const int fabc = 14, cutAbc = 19, hidden = 24;
  ASSERT_EQ(doc->GetPlaceTitle(cutAbc), "ABC CUT");
  EXPECT_EQ(doc->GetPlaceId(fabc), "FABC") << "the first of two keeps its id and files";
  EXPECT_EQ(doc->GetPlaceId(fabc + 1), "FABC");
  // The fresh id is read from the tree, as just its beginning "~M" is known in advance.
  const std::string fresh = doc->GetPlaceId(cutAbc);
  EXPECT_TRUE(fresh.starts_with("~M")) << fresh;
  for (int sub = cutAbc + 1; sub <= cutAbc + 4; ++sub)
    EXPECT_EQ(doc->GetPlaceId(sub), fresh) << "its sub-places follow";
  const std::string patio = doc->GetPlaceId(hidden);
  EXPECT_TRUE(patio.starts_with("~M")) << patio;
  EXPECT_NE(patio, fresh);
  // The files were moved to the new id, not copied; the entry numbered 7 is found there below.
  EXPECT_FALSE(qv::File::Exists(h.folder + "/.CA0")) << "the hidden place took its files along";
  CItemArray* list = doc->OpenPlaceListAt(hidden);
  ASSERT_NE(list, nullptr);
  // The head and the one kept entry.
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(list->GetNumber(1), 7);
  doc->ReleasePlaceList(list);
  list = doc->OpenPlaceListAt(fabc + 1);
  ASSERT_NE(list, nullptr);
  std::string text;
  list->GetBodyText(&text, 1);
  EXPECT_EQ(text, "notice\r\n") << "the first forum's files stay with it";
  doc->ReleasePlaceList(list);
  list = doc->OpenPlaceListAt(cutAbc + 1);
  // The files under FABC belong to the first forum, so the later one must not show its notice.
  EXPECT_EQ(list, nullptr) << "the later forum starts without files";
  // Events are matched by either fresh id in their text, and an event that names both would count
  // once.
  int refiled = 0;
  for (int i = 0; i < doc->GetEventCount(); ++i)
    if (doc->GetEvent(i)->m_strText.find(fresh) != std::string::npos ||
        doc->GetEvent(i)->m_strText.find(patio) != std::string::npos)
      ++refiled;
  // The later forum with its four sub-places makes five, and the patio is the sixth.
  EXPECT_EQ(refiled, 6) << "one event for each place given a new id";

  // Saved, the tree opens as it is.
  ASSERT_TRUE(doc->OnSaveDocument(h.path));
  auto again = h.NewDoc();
  auto second = Request(h);
  ASSERT_TRUE(again->OpenUserStore(h.path, second)) << h.LastBox();
  EXPECT_EQ(again->GetPlaceId(cutAbc), fresh);
  EXPECT_EQ(again->GetPlaceId(hidden), patio);
  // The events were saved with the store, so a second round of new ids would show up here as more
  // than one added event.
  EXPECT_EQ(again->GetEventCount(), doc->GetEventCount() + 1) << "only the open itself is new";
}
