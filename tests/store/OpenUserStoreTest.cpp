// Opening a user's store: a new ID gets its folder, first-run store and
// archive at once; an existing one loads with its password checked before
// anything else happens; the refusals leave nothing behind. Saving replaces
// the archive only when the new one is complete; closing asks the line.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "ArchiveFixtures.h"
#include "UserStoreHarness.h"
#include "platform/File.h"
#include "platform/StringTable.h"
#include "store/DocumentShell.h"
#include "store/StoreTexts.h"
#include "support/TempDir.h"

namespace {

using qvtest::UserStoreHarness;

// Masks off the file type so the result compares directly with 0700 or 0600. A path that can't be
// read gives 0, which matches neither, so a missing folder or archive fails the check.
unsigned ModeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

// Fills in just the folder and the password; the other fields keep their defaults until a test
// sets them. Tests hold the result in a named variable because an open may write back into the
// request, as the patrol level reset to -1 shows.
CNifDoc::OpenRequest Request(const UserStoreHarness& h, const std::string& password) {
  CNifDoc::OpenRequest r;
  r.dataFolder = h.dataFolder;
  r.password = password;
  return r;
}

TEST(OpenUserStore, ANewIdGetsItsFolderAndArchiveAtOnce) {
  UserStoreHarness h;
  auto doc = h.NewDoc();
  auto request = Request(h, "Secret-1");
  ASSERT_TRUE(doc->OpenUserStore(h.path, request)) << h.LastBox();
  EXPECT_TRUE(doc->m_bNewUser);
  // The document still counts as modified although its archive has just been written to disk.
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(doc->GetPlaceCount(), 14);
  EXPECT_EQ(doc->GetTitle(), "ABC12345");
  EXPECT_EQ(ModeOf(h.folder), 0700u);
  EXPECT_EQ(ModeOf(h.path), 0600u);
  archivefx::KeepInBuildTree("archive-first-run.NIF", qvtest::ReadFileBytes(h.path));
  EXPECT_TRUE(doc->GetEventCount() > 0);
  // The opening message has to be the newest event, so the last index is read instead of searching
  // the whole log.
  EXPECT_EQ(doc->GetEvent(doc->GetEventCount() - 1)->m_strText, CNifDoc::FormatString(IDS_USER_OPENED, "ABC12345"));
  // The archive written at once opens with the same password.
  auto again = h.NewDoc();
  auto same = Request(h, "Secret-1");
  ASSERT_TRUE(again->OpenUserStore(h.path, same)) << h.LastBox();
  EXPECT_FALSE(again->m_bNewUser);
  EXPECT_EQ(again->GetPlaceCount(), 14);
  EXPECT_EQ(again->m_strPassword, "Secret-1");
}

// The first document creates the folder and its files, then a version 33 archive with the same
// password replaces the one it wrote. The open with Secret-2 must fail before any file, setting or
// document field changes, so the folder is compared as a whole, names and bytes, with its state
// just before.
TEST(OpenUserStore, AWrongPasswordChangesNoFileOfTheUser) {
  UserStoreHarness h;
  // A version 33 store whose received mail files exist.
  {
    auto doc = h.NewDoc();
    auto request = Request(h, "Secret-1");
    ASSERT_TRUE(doc->OpenUserStore(h.path, request));
  }
  archivefx::Spec spec;
  spec.version = 33;
  spec.password = "Secret-1";
  qvtest::WriteFileBytes(h.path, archivefx::Build(spec));
  const auto before = h.Snapshot(h.folder);
  // Guards the comparison below: without this file in the snapshot, the test could pass without
  // showing that received mail was left alone.
  ASSERT_TRUE(before.count("MAIL.TA0")) << "the received mail's index file";
  h.settings.WriteString("ABC12345", "DownPath", "/kept/");

  auto doc = h.NewDoc();
  auto request = Request(h, "Secret-2");
  EXPECT_FALSE(doc->OpenUserStore(h.path, request));
  EXPECT_EQ(h.LastBox(), qv::LoadString(IDS_WRONG_PASSWORD));
  EXPECT_EQ(h.Snapshot(h.folder), before);
  EXPECT_EQ(doc->GetPlaceCount(), 0);
  EXPECT_TRUE(doc->m_strPassword.empty());
  EXPECT_EQ(h.settings.GetString("ABC12345", "DownPath"), "/kept/") << "the settings stay as they were";
}

// Records the after-load calls and what the document holds at each.
class AfterLoadShell : public DocumentShell {
 public:
  // Each hook notes a count or name read from the document at the moment of the call. The list
  // therefore proves two things at once: the order of the calls, and that the loaded data was
  // already in place when the shell heard of it.
  void OnAddressBookReplaced() override {
    calls.push_back("address book " + std::to_string(doc->m_addressBook.size()));
  }
  void OnFontsChanged() override { calls.push_back(std::string("fonts ") + doc->m_lfText.lfFaceName); }
  void OnKeyTableChanged() override { calls.push_back("keys " + std::to_string(doc->m_accelerators.size())); }
  void OnWindowRecordsLoaded() override { calls.push_back("windows " + std::to_string(doc->m_windowRecords.size())); }
  // Not owned, and read by the hooks without a null check, so it must be set before the shell is
  // attached to a document.
  const CNifDoc* doc = nullptr;
  std::vector<std::string> calls;
};

// The same archive is opened twice, first with the wrong password and then with the right one,
// each time by a fresh document and shell, so the password alone makes the difference.
TEST(OpenUserStore, TheShellHearsOfTheLoadOnlyWhenTheOpenSucceeds) {
  UserStoreHarness h;
  // The folder is made by hand because the archive is written straight into it, which makes this
  // ID an existing user.
  qv::File::CreateFolder(h.folder);
  archivefx::Spec spec = archivefx::RichSpec(35);
  spec.password = "Secret-1";
  qvtest::WriteFileBytes(h.path, archivefx::Build(spec));
  for (const char* password : {"Secret-2", "Secret-1"}) {
    SCOPED_TRACE(password);
    auto doc = h.NewDoc();
    AfterLoadShell shell;
    shell.doc = doc.get();
    doc->SetDocumentShell(&shell);
    auto request = Request(h, password);
    const bool opened = doc->OpenUserStore(h.path, request) != FALSE;
    // The shell is declared after the document and so is destroyed before it. Detaching here keeps
    // the document from holding a pointer to a dead shell, and keeps calls made during teardown
    // out of the list.
    doc->SetDocumentShell(nullptr);
    EXPECT_EQ(opened, std::string(password) == "Secret-1");
    if (!opened) {
      EXPECT_TRUE(shell.calls.empty()) << "a refused open leaves the main window alone";
      continue;
    }
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"address book 1", "fonts FixedSys", "keys 2", "windows 2"}));
  }
}

// Each case breaks one condition for creating a user and names the message it must bring. A new
// harness per case means the single message box counted below belongs to that case alone.
TEST(OpenUserStore, RefusedOpensCreateNothing) {
  struct Case {
    const char* fault;
    std::string password;
    bool fromCommandLine;
    bool dataFolderMissing;
    std::string fileName;
    UINT message;
  } cases[] = {
      {"an ID named on the command line without a folder is never created", "Secret-1", true, false,
       "ABC12345/ABC12345.NIF", IDS_NO_USER_FILES},
      {"a new ID without a password", "", false, false, "ABC12345/ABC12345.NIF", IDS_NO_USER_FILES},
      {"a missing data folder", "Secret-1", false, true, "ABC12345/ABC12345.NIF", IDS_NO_DATA_FOLDER},
      {"an ID that is not a service ID", "Secret-1", false, false, "..x/..x.NIF", IDS_NO_USER_FILES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    UserStoreHarness h;
    auto doc = h.NewDoc();
    CNifDoc::OpenRequest request = Request(h, c.password);
    request.fromCommandLine = c.fromCommandLine;
    // Just the folder in the request is wrong; the path passed to the open still lies under the
    // real data folder, which must stay empty.
    if (c.dataFolderMissing) request.dataFolder = h.dataFolder + "/missing";
    EXPECT_FALSE(doc->OpenUserStore(h.dataFolder + "/" + c.fileName, request));
    ASSERT_EQ(h.BoxCount(), 1u);
    const std::string box = h.LastBox();
    // What stands before the first line break differs from case to case, so the comparison starts
    // at the break. Formatting the message with an empty argument gives the same text from there
    // on.
    EXPECT_EQ(box.substr(box.find('\n')), CNifDoc::FormatString(c.message, ""));
    EXPECT_TRUE(std::filesystem::is_empty(h.dataFolder));
    EXPECT_TRUE(h.settings.Sections().empty());
  }
}

// Capitals apply to the title alone: the folder and the archive keep the lower-case spelling they
// were opened with.
TEST(OpenUserStore, TheTitleIsTheIdInCapitals) {
  UserStoreHarness h;
  auto doc = h.NewDoc();
  auto request = Request(h, "Secret-1");
  const std::string folder = h.dataFolder + "/abc12345";
  ASSERT_TRUE(doc->OpenUserStore(folder + "/abc12345.NIF", request)) << h.LastBox();
  EXPECT_EQ(doc->GetTitle(), "ABC12345");
  EXPECT_TRUE(qv::File::Exists(folder + "/abc12345.NIF"));
}

TEST(OpenUserStore, AFailedFirstSaveRemovesTheNewFolder) {
  UserStoreHarness h;
  auto doc = h.NewDoc();
  auto request = Request(h, "Secret-1");
  // The archive reaches its final name by a move, so failing moves onto a .NIF name breaks the
  // first save at its last step, after the folder has been made.
  qv::FileFaults::FailMoves([](const std::string&, const std::string& to) { return to.ends_with(".NIF"); });
  EXPECT_FALSE(doc->OpenUserStore(h.path, request));
  qv::FileFaults::Reset();
  EXPECT_FALSE(qv::File::Exists(h.folder)) << "a folder without its archive would refuse every later open";
  // The next open creates the user as new.
  auto next = h.NewDoc();
  auto again = Request(h, "Secret-1");
  EXPECT_TRUE(next->OpenUserStore(h.path, again)) << h.LastBox();
  EXPECT_TRUE(next->m_bNewUser);
}

// The faults are set after the open, so a complete archive exists before the save that fails. Each
// one has to make the save return false and leave the old bytes in place.
TEST(SaveArchive, AFailedWriteOrRenameKeepsThePreviousArchive) {
  struct Case {
    const char* fault;
    void (*inject)();
  } cases[] = {
      {"the disk fills at the first write", [] { qv::FileFaults::FailNthWrite(1); }},
      {"the disk fills half way", [] { qv::FileFaults::FailAfterBytes(3000); }},
      {"the rename over the archive fails",
       [] { qv::FileFaults::FailMoves([](const std::string&, const std::string&) { return true; }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    UserStoreHarness h;
    auto doc = h.NewDoc();
    auto request = Request(h, "Secret-1");
    ASSERT_TRUE(doc->OpenUserStore(h.path, request));
    const std::string before = qvtest::ReadFileBytes(h.path);
    // Makes the new archive differ from the old one; otherwise equal bytes afterwards would not
    // show which of the two is on disk.
    doc->m_strLastSearchWord = "changed";
    c.inject();
    EXPECT_FALSE(doc->OnSaveDocument(h.path));
    qv::FileFaults::Reset();
    EXPECT_EQ(qvtest::ReadFileBytes(h.path), before);
    EXPECT_EQ(h.Snapshot(h.folder).size(), qvtest::UserStoreHarness().Snapshot(h.folder).size())
        << "no temporary file is left";
    // A null password loads the archive without comparing one, so this checks nothing but that the
    // file is whole.
    auto reopened = h.NewDoc();
    EXPECT_TRUE(reopened->LoadArchive(h.path, nullptr));
  }
}

TEST(SaveArchive, AProcessStoppedByTheFileSizeLimitLeavesTheArchiveLoadable) {
  UserStoreHarness h;
  auto doc = h.NewDoc();
  auto request = Request(h, "Secret-1");
  ASSERT_TRUE(doc->OpenUserStore(h.path, request));
  const std::string before = qvtest::ReadFileBytes(h.path);
  // Makes the archive far larger than the limit set below: 20000 lines of 80 characters are
  // 1,600,000 bytes against 4096. The current line is the last valid index, 19999.
  doc->m_nTermMaxLines = 20000;
  doc->m_terminalBuffer.assign(20000u * 80u, 'x');
  doc->m_nTermCurrentLine = 19999;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // With the default action the signal ends the process in the middle of a write. Were it
    // ignored, the write would return an error instead, and the test would exercise the ordinary
    // failure path.
    signal(SIGXFSZ, SIG_DFL);
    struct rlimit limit {
      4096, 4096
    };
    // Set in the child, so the parent can still write files of any size afterwards.
    setrlimit(RLIMIT_FSIZE, &limit);
    doc->SaveArchive(h.path);
    // Reached if the save returns after all; the child then exits normally and the signal check in
    // the parent fails. _exit skips destructors and exit handlers, so the child can't clean up the
    // folder the parent still uses.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the child was stopped mid-write";
  EXPECT_EQ(qvtest::ReadFileBytes(h.path), before);
  auto reopened = h.NewDoc();
  EXPECT_TRUE(reopened->LoadArchive(h.path, nullptr));
}

TEST(OnOpenDocument, TheCommandLineValuesApplyOnceAndTheFoldersAreMade) {
  UserStoreHarness h;
  {
    auto doc = h.NewDoc();
    auto request = Request(h, "Secret-1");
    ASSERT_TRUE(doc->OpenUserStore(h.path, request));
  }
  auto doc = h.NewDoc();
  auto request = Request(h, "Secret-1");
  // A fresh document without patterns asks for "x", so the check below that the name is empty has
  // something to see cleared.
  request.patternName = doc->m_patterns.empty() ? std::string("x") : std::string();
  // Zero is a real level and -1 means none given, so this also shows that 0 is not taken for a
  // missing value.
  request.patrolLevel = 0;
  ASSERT_TRUE(doc->OnOpenDocument(h.path, request));
  EXPECT_EQ(GetOpenDocument(), doc.get());
  EXPECT_EQ(doc->m_nPatrolLevel.load(), 0);
  EXPECT_EQ(request.patrolLevel, -1) << "forgotten once applied";
  EXPECT_TRUE(request.patternName.empty());
  EXPECT_TRUE(qv::File::IsDirectory(h.folder + "/DOWN"));
  EXPECT_TRUE(qv::File::IsDirectory(h.folder + "/LOG"));
}

// The mail depends on the year as well as the month. December 2024 followed by January 2025 brings
// one; November 2024 brings none, nor does December 2023, which is more than one turn of the year
// back, nor a second open within December 2024.
TEST(OnOpenDocument, TheNewYearMailComesWhenTheLastSaveWasInDecember) {
  struct Case {
    int savedYear, savedMonth, openYear, openMonth;
    int mails;
  } cases[] = {{2024, 12, 2025, 1, 1}, {2024, 11, 2025, 1, 0}, {2023, 12, 2025, 1, 0}, {2024, 12, 2024, 12, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.savedMonth);
    UserStoreHarness h;
    h.SetClock(c.savedYear, c.savedMonth, 28);
    int before = 0;
    {
      auto doc = h.NewDoc();
      auto request = Request(h, "Secret-1");
      // Opening a new ID writes its archive at once, so this call stamps the save with the clock
      // set above.
      ASSERT_TRUE(doc->OpenUserStore(h.path, request));
      CItemArray* list = doc->OpenPlaceListAt(2);
      // The list may already hold entries from the first run, so the result is measured as a
      // difference from this count.
      before = list->GetCount();
      doc->ReleasePlaceList(list);
    }
    h.SetClock(c.openYear, c.openMonth, 2);
    auto doc = h.NewDoc();
    auto request = Request(h, "Secret-1");
    ASSERT_TRUE(doc->OnOpenDocument(h.path, request));
    CItemArray* list = doc->OpenPlaceListAt(2);
    EXPECT_EQ(list->GetCount() - before, c.mails);
    doc->ReleasePlaceList(list);
  }
}

class FakeSession : public SessionState {
 public:
  // The order is patrol, connected, telephony, consent; just false, false, false, true describes a
  // line that may be closed.
  FakeSession(bool p, bool c, bool t, bool l) : patrol(p), connected(c), telephony(t), letGo(l) {}
  bool IsAutoPatrolRunning() const override { return patrol; }
  bool IsConnected() const override { return connected; }
  bool IsTelephonyBusy() const override { return telephony; }
  bool PrepareToClose() const override {
    ++asked;
    return letGo;
  }
  bool patrol, connected, telephony, letGo;
  mutable int asked = 0;
};

// The three busy cases all give consent, so the refusal must come from the busy state itself; the
// fourth is idle and is refused by the missing consent alone. The changed search word then shows
// in the archive whether closing saved.
TEST(SaveModified, ClosingIsRefusedWhileTheLineIsInUse) {
  struct Case {
    const char* state;
    FakeSession session;
    bool closes;
  } cases[] = {
      {"an auto patrol runs", FakeSession(true, false, false, true), false},
      {"the line is connected", FakeSession(false, true, false, true), false},
      {"the telephony layer is busy", FakeSession(false, false, true, true), false},
      {"the user keeps the line", FakeSession(false, false, false, false), false},
      {"an idle line", FakeSession(false, false, false, true), true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.state);
    UserStoreHarness h;
    auto doc = h.NewDoc();
    auto request = Request(h, "Secret-1");
    ASSERT_TRUE(doc->OpenUserStore(h.path, request));
    doc->m_strLastSearchWord = "saved at close";
    doc->SetSessionState(&c.session);
    EXPECT_EQ(doc->SaveModified() != FALSE, c.closes);
    doc->SetSessionState(nullptr);
    auto reopened = h.NewDoc();
    ASSERT_TRUE(reopened->LoadArchive(h.path, nullptr));
    // Works in both directions: a permitted close has written the new word, and a refused one has
    // left the archive without it.
    EXPECT_EQ(reopened->m_strLastSearchWord == "saved at close", c.closes) << "saved without asking";
  }
}

}  // namespace

namespace {

TEST(TakeChangedPassword, TheArchiveHoldsTheNewPasswordAtOnce) {
  UserStoreHarness h;
  auto doc = h.NewDoc();
  auto request = Request(h, "Secret-1");
  ASSERT_TRUE(doc->OpenUserStore(h.path, request)) << h.LastBox();
  ASSERT_TRUE(doc->TakeChangedPassword("Secret-2"));
  const std::string changed = "Secret-2";
  // A new document reads the file from disk, so the password held in memory by the first one can't
  // make this pass.
  EXPECT_TRUE(h.NewDoc()->LoadArchive(h.path, &changed)) << "the saved archive opens with the new password";
  const std::string old = "Secret-1";
  EXPECT_FALSE(h.NewDoc()->LoadArchive(h.path, &old));
}

}  // namespace
